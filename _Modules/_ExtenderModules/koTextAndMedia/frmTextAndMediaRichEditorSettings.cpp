/*
 * A settings dialog that keeps the font family the symbol dialog uses. It has a form header, one
 * font combo and a bottom OK/Cancel panel. Showing the dialog loads the stored family name from
 * koValueStoreIntf under koTextAndMedia. OK runs Save inside koRunGuarded, which writes the
 * combo's family and accepts the dialog. Both steps skip the store when the interface is missing
 * or not installed.
 */
#include "frmTextAndMediaRichEditorSettings.h"

#include "koTextAndMediaResUnit.h"
#include "koTextAndMediaUnit.h"

#include <koButtons.h>
#include <koFormHeader.h>
#include <koGuard.h>
#include <koPanel.h>
#include <koValueStoreIntfUnit.h>

#include <QFontComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

TfrmTextAndMediaRichEditorSettings::TfrmTextAndMediaRichEditorSettings(QWidget *aParent)
    : QDialog(aParent)
{
    setObjectName(QStringLiteral("frmTextAndMediaRichEditorSettings"));
    setWindowTitle(QString::fromUtf8(_STR_TAM_DateEditCaption));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *header = new TkoFormHeader(this);
    header->SetHeaderCaption(QString::fromUtf8(_STR_RE_SettingsHeader));
    // The header picture is a standard style icon drawn at 24×24.
    header->SetHeaderPicture(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(24, 24).toImage());
    layout->addWidget(header);

    auto *body = new TkoPanel(this);
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(12, 12, 12, 12);
    auto *label = new QLabel(QString::fromUtf8(_STR_RE_SymbolFontLabel), body);
    m_fontName = new QFontComboBox(body);
    m_fontName->setObjectName(QStringLiteral("dtInsertSymbolDefaultFontName"));
    // Making the combo the label's buddy lets the label's mnemonic move the focus to it.
    label->setBuddy(m_fontName);
    bodyLayout->addWidget(label);
    bodyLayout->addWidget(m_fontName);
    layout->addWidget(body, 1);

    auto *buttonPanel = new TkoPanel(this);
    auto *buttons = new QHBoxLayout(buttonPanel);
    buttons->setContentsMargins(8, 6, 8, 8);
    buttons->addStretch(1);
    m_ok = new TkoButton(QString::fromUtf8(_STR_TAM_OK), buttonPanel);
    m_ok->setDefault(true);
    auto *cancel = new TkoButton(QString::fromUtf8(_STR_TAM_Cancel), buttonPanel);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    layout->addWidget(buttonPanel);
    // Save accepts the dialog itself, so the dialog closes only if Save gets that far inside
    // koRunGuarded.
    connect(m_ok, &QPushButton::clicked, this, [this] { koRunGuarded([this] { Save(); }); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(360, 170);
    // The dialog is resized first so that rect() is 360×170, with its centre at (179, 84). It is
    // then moved so that this centre meets the centre of the parent's geometry; for a parent
    // centred at (500, 400) the dialog moves to (321, 316).
    if (aParent)
        move(aParent->geometry().center() - rect().center());
}

void TfrmTextAndMediaRichEditorSettings::showEvent(QShowEvent *aEvent)
{
    // The stored value is read on every show, not only once, so a dialog that is reused picks up
    // changes made elsewhere.
    QDialog::showEvent(aEvent);
    koRunGuarded([this] {
        if (!koValueStoreIntf || !koValueStoreIntf->IsInstalled())
            return;
        const QString name = koValueStoreIntf->LoadString(koTextAndMedia, QString::fromUtf8(_STR_RE_SymbolFontKey));
        // When the stored name is empty or missing, the combo keeps its current font.
        if (!name.isEmpty())
            m_fontName->setCurrentFont(QFont(name));
    });
}

void TfrmTextAndMediaRichEditorSettings::Save()
{
    // The focus leaves the combo first, so that a name still being typed in it is taken.
    m_ok->setFocus();
    // Only the family name is stored; the combo's size and style are not kept.
    if (koValueStoreIntf && koValueStoreIntf->IsInstalled())
        koValueStoreIntf->SaveString(koTextAndMedia, QString::fromUtf8(_STR_RE_SymbolFontKey),
                                 m_fontName->currentFont().family());
    accept();
}
