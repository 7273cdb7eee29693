/*
 * Builds the login-name dialog: a header, a labelled name field, and OK/Storno. OK is enabled
 * while the trimmed text is non-empty; this is recomputed on every text change and once at the end
 * of the constructor, and the click tests the same condition again. A form saver gets the
 * application name and version through a callback, and koFormLoaded runs only after the whole
 * window exists. Callers set the name before exec and read it afterwards; GetLoginName returns the
 * text untrimmed.
 */
#include "frmSetUserNameUnit.h"

#include "koResStrShell.h"
#include "koShellDialog.h"
#include "koShellPictures.h"

#include <koFormHeader.h>
#include <koFormSaver.h>
#include <koLoadable.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmSetUserName::TfrmSetUserName(QWidget *aParent)
    : QDialog(aParent)
{
    setObjectName(QStringLiteral("frmSetUserName"));
    setWindowTitle(koShellText(_STR_SetUserNameCaption));
    auto *layout = koShellDialogLayout(this, 6);

    m_header = koShellDialogHeader(this, QStringLiteral("hdrSetUserName"), _STR_SetUserNameHeader,
                                   koShellPicture(TkoShellPicture::User));
    layout->addWidget(m_header);

    m_dtUserName = new QLineEdit(this);
    m_dtUserName->setObjectName(QStringLiteral("dtUserName"));
    auto *label = new QLabel(koShellText(_STR_SetUserNameLabel), this);
    // The label's buddy is the field, so a mnemonic in the label text moves focus to it.
    label->setBuddy(m_dtUserName);
    auto *field = new QVBoxLayout;
    field->setContentsMargins(16, 6, 16, 6);
    field->addWidget(label);
    field->addWidget(m_dtUserName);
    layout->addLayout(field);

    layout->addLayout(koShellDialogButtons(this, m_btnOK, m_btnStorno));

    connect(m_dtUserName, &QLineEdit::textChanged, this, &TfrmSetUserName::UpdateOK);
    connect(m_btnOK, &QPushButton::clicked, this, [this] {
        if (!GetLoginName().trimmed().isEmpty())
            accept();
    });
    connect(m_btnStorno, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(koShellDialogWidth(m_header, 360));

    m_formSaver = new TkoFormSaver(this);
    m_formSaver->setObjectName(QStringLiteral("koFormSaver"));
    // The saver's object argument is ignored; both outputs come from the shell's text resources.
    m_formSaver->OnGetApplication = [](QObject *, QString &aAppName, QString &aVersion) {
        aAppName = koShellText(_STR_AppNameKlient);
        aVersion = koShellText(_STR_ShellVersion);
    };
    // Needed because textChanged has not fired yet: the empty field leaves OK disabled, and a
    // later SetLoginName re-enables it through textChanged.
    UpdateOK();
    // Runs last, once the header, field, buttons and form saver all exist.
    koFormLoaded(this);
}

void TfrmSetUserName::SetLoginName(const QString &aName)
{
    m_dtUserName->setText(aName);
}

QString TfrmSetUserName::GetLoginName() const
{
    return m_dtUserName->text();
}

void TfrmSetUserName::UpdateOK()
{
    // A name of blanks alone is no name either.
    m_btnOK->setEnabled(!m_dtUserName->text().trimmed().isEmpty());
}
