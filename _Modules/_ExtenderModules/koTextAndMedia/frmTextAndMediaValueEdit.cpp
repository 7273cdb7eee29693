/*
 * A base dialog for the small value editors, with a header, a panel that takes one editor, and an
 * OK/Cancel panel. Each derived constructor creates its editor and hands it to SetEditor, which
 * places it, sets the tab order and runs koFormLoaded and koPlaceForm. A TkoFormSaver tied to
 * koTextAndMedia is created in the base constructor. Closing by any route goes through done, which
 * settles pending spin-box input before QDialog::done.
 */
#include "frmTextAndMediaValueEdit.h"

#include "koTextAndMediaResUnit.h"
#include "koTextAndMediaUnit.h"

#include <koButtons.h>
#include <koDateEdit.h>
#include <koFormHeader.h>
#include <koFormSaver.h>
#include <koLoadable.h>
#include <koPanel.h>
#include <koSpinEdit.h>
#include <koTextEdit.h>

#include <QAbstractSpinBox>
#include <QHBoxLayout>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

TfrmTextAndMediaValueEdit::TfrmTextAndMediaValueEdit(const QString &aCaption, QWidget *aParent)
    : QDialog(aParent)
{
    setWindowTitle(aCaption);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(380, 150);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new TkoFormHeader(this);
    m_header->SetHeaderCaption(QString::fromUtf8(_STR_TAM_EditorHeader));
    m_header->SetHeaderPicture(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(24, 24).toImage());
    layout->addWidget(m_header);

    m_editorPanel = new TkoPanel(this);
    auto *editorLayout = new QVBoxLayout(m_editorPanel);
    editorLayout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(m_editorPanel, 1);

    m_buttonPanel = new TkoPanel(this);
    // StrongFocus lets the button panel take the focus in done(); without it, setFocus there would
    // have no effect.
    m_buttonPanel->setFocusPolicy(Qt::StrongFocus);
    auto *buttons = new QHBoxLayout(m_buttonPanel);
    buttons->setContentsMargins(8, 6, 8, 8);
    buttons->addStretch(1);
    m_ok = new TkoButton(QString::fromUtf8(_STR_TAM_OK), m_buttonPanel);
    m_ok->setToolTip(QString::fromUtf8(_STR_TAM_OKHint));
    m_ok->setDefault(true);
    m_cancel = new TkoButton(QString::fromUtf8(_STR_TAM_Cancel), m_buttonPanel);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addWidget(m_buttonPanel);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Return is the main keyboard key and Enter is the keypad key, so both Ctrl combinations
    // accept the dialog.
    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &QDialog::accept);

    m_saver = new TkoFormSaver(this);
    // The saver is told koTextAndMedia whenever it asks for the module.
    m_saver->OnGetModule = [](QObject *, TkoCustomModule *&aModule) { aModule = koTextAndMedia; };
}

// These steps run here rather than in the base constructor because the form is complete only once
// the editor is in it. The tab order then runs editor, OK, Cancel.
void TfrmTextAndMediaValueEdit::SetEditor(QWidget *aEditor)
{
    m_editor = aEditor;
    m_editorPanel->layout()->addWidget(aEditor);
    setTabOrder(aEditor, m_ok);
    setTabOrder(m_ok, m_cancel);
    koFormLoaded(this);
    koPlaceForm(this, m_saver);
}

void TfrmTextAndMediaValueEdit::showEvent(QShowEvent *aEvent)
{
    QDialog::showEvent(aEvent);
    // m_editor stays null until SetEditor has run, and then nothing takes the focus.
    if (m_editor)
        m_editor->setFocus();
}

void TfrmTextAndMediaValueEdit::done(int aResult)
{
    // Leaving the editor makes its pending input (a half-typed number or date) its value.
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(m_editor))
        spin->interpretText();
    // Moving the focus to the button panel takes it away from the editor before the result is set.
    m_buttonPanel->setFocus();
    QDialog::done(aResult);
}

TfrmTextAndMediaTextEdit::TfrmTextAndMediaTextEdit(QWidget *aParent)
    : TfrmTextAndMediaValueEdit(QString::fromUtf8(_STR_TAM_TextEditCaption), aParent)
    , m_text(new TkoTextEdit(this))
{
    m_text->setObjectName(QStringLiteral("dtText"));
    SetEditor(m_text);
}

TfrmTextAndMediaDateEdit::TfrmTextAndMediaDateEdit(QWidget *aParent)
    : TfrmTextAndMediaValueEdit(QString::fromUtf8(_STR_TAM_DateEditCaption), aParent)
    , m_date(new TkoDateEdit(this))
{
    m_date->setObjectName(QStringLiteral("dtDate"));
    SetEditor(m_date);
}

TfrmTextAndMediaIntegerEdit::TfrmTextAndMediaIntegerEdit(QWidget *aParent)
    : TfrmTextAndMediaValueEdit(QString::fromUtf8(_STR_TAM_IntegerEditCaption), aParent)
    , m_integer(new TkoSpinEdit(this))
{
    m_integer->setObjectName(QStringLiteral("dtInteger"));
    SetEditor(m_integer);
}
