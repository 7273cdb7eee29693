/*
 * A dialog for editing the stored database server name and IPv4 address. Each time it appears,
 * showEvent loads both values with LoadTCPIPServerName, keeps the raw address in m_storedAddress
 * and spreads a four-part address over an input mask. OK runs Save and then accepts. Save writes
 * the trimmed name and either the normalised typed address or the stored one back with
 * SaveTCPIPServerName. Storno only rejects and writes nothing.
 */
#include "frmSetCommProtUnit.h"

#include "koResStrShell.h"
#include "koShellDialog.h"
#include "koShellPictures.h"

#include <koDatabaseServer.h>
#include <koFormHeader.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmSetCommProt::TfrmSetCommProt(QWidget *aParent)
    : QDialog(aParent)
{
    setObjectName(QStringLiteral("frmSetCommProt"));
    setWindowTitle(koShellText(_STR_SetCommProtCaption));
    auto *layout = koShellDialogLayout(this, 4);

    m_header = koShellDialogHeader(this, QStringLiteral("hdrSetCommProt"), _STR_SetCommProtHeader,
                                   koShellPicture(TkoShellPicture::Server));
    layout->addWidget(m_header);
    layout->addSpacing(6);

    auto *fields = new QVBoxLayout;
    fields->setContentsMargins(16, 0, 16, 0);
    fields->setSpacing(4);
    m_efServerName = new QLineEdit(this);
    m_efServerName->setObjectName(QStringLiteral("efServerName"));
    auto *nameLabel = new QLabel(koShellText(_STR_SetCommProtServerName), this);
    nameLabel->setBuddy(m_efServerName);
    m_efServerAddress = new QLineEdit(this);
    m_efServerAddress->setObjectName(QStringLiteral("efServerAddress"));
    auto *addressLabel = new QLabel(koShellText(_STR_SetCommProtServerAddress), this);
    addressLabel->setBuddy(m_efServerAddress);
    fields->addWidget(nameLabel);
    fields->addWidget(m_efServerName);
    fields->addSpacing(6);
    fields->addWidget(addressLabel);
    fields->addWidget(m_efServerAddress);
    layout->addLayout(fields);
    layout->addSpacing(8);

    layout->addLayout(koShellDialogButtons(this, m_btnOK, m_btnStorno));

    // Save runs before accept, so the values are written before exec returns to the caller.
    connect(m_btnOK, &QPushButton::clicked, this, [this] {
        Save();
        accept();
    });
    connect(m_btnStorno, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(koShellDialogWidth(m_header, 400));
}

void TfrmSetCommProt::showEvent(QShowEvent *aEvent)
{
    // Four groups of up to three optional digits, with a space as the blank character.
    m_efServerAddress->setInputMask(QStringLiteral("999.999.999.999; "));
    QString serverName;
    QString address;
    LoadTCPIPServerName(serverName, address);
    m_storedAddress = address;
    m_efServerName->setText(serverName);
    // Each part in its three places of the mask.
    QStringList parts = address.split(QLatin1Char('.'));
    if (parts.size() == 4) {
        for (QString &part : parts)
            part = part.trimmed().leftJustified(3, QLatin1Char(' '));
        m_efServerAddress->setText(parts.join(QLatin1Char('.')));
    } else {
        m_efServerAddress->clear();
    }
    // Save tells a typed address from the loaded one by this flag, so it must start false on every
    // showing.
    m_efServerAddress->setModified(false);
    m_efServerName->setFocus();
    QDialog::showEvent(aEvent);
}

QString TfrmSetCommProt::ServerAddress() const
{
    QStringList parts = m_efServerAddress->text().split(QLatin1Char('.'));
    bool any = false;
    for (QString &part : parts) {
        part = part.trimmed();
        if (part.isEmpty())
            continue;
        any = true;
        part = QString::number(part.toInt());
    }
    return any ? parts.join(QLatin1Char('.')) : QString();
}

void TfrmSetCommProt::Save()
{
    // An address the mask cannot show (a host name) stays as it was unless another one was typed.
    const QString address = m_efServerAddress->isModified() ? ServerAddress() : m_storedAddress;
    SaveTCPIPServerName(m_efServerName->text().trimmed(), address);
}
