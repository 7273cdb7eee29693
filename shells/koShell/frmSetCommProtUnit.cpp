#include "frmSetCommProtUnit.h"

#include "koResStrShell.h"
#include "koShellPictures.h"

#include <koDatabaseServer.h>
#include <koFormHeader.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString text(const char *aUtf8)
{
    return QString::fromUtf8(aUtf8);
}

} // namespace

TfrmSetCommProt::TfrmSetCommProt(QWidget *aParent)
    : QDialog(aParent)
{
    setObjectName(QStringLiteral("frmSetCommProt"));
    setWindowTitle(text(_STR_SetCommProtCaption));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(4);

    m_header = new TkoFormHeader(this);
    m_header->setObjectName(QStringLiteral("hdrSetCommProt"));
    m_header->SetHeaderCaption(text(_STR_SetCommProtHeader));
    m_header->SetHeaderPicture(koShellPicture(TkoShellPicture::Server));
    layout->addWidget(m_header);
    layout->addSpacing(6);

    auto *fields = new QVBoxLayout;
    fields->setContentsMargins(16, 0, 16, 0);
    fields->setSpacing(4);
    m_efServerName = new QLineEdit(this);
    m_efServerName->setObjectName(QStringLiteral("efServerName"));
    auto *nameLabel = new QLabel(text(_STR_SetCommProtServerName), this);
    nameLabel->setBuddy(m_efServerName);
    m_efServerAddress = new QLineEdit(this);
    m_efServerAddress->setObjectName(QStringLiteral("efServerAddress"));
    auto *addressLabel = new QLabel(text(_STR_SetCommProtServerAddress), this);
    addressLabel->setBuddy(m_efServerAddress);
    fields->addWidget(nameLabel);
    fields->addWidget(m_efServerName);
    fields->addSpacing(6);
    fields->addWidget(addressLabel);
    fields->addWidget(m_efServerAddress);
    layout->addLayout(fields);
    layout->addSpacing(8);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 0, 16, 0);
    buttons->addStretch();
    m_btnOK = new QPushButton(text(_STR_ButtonOK), this);
    m_btnOK->setObjectName(QStringLiteral("btnOK"));
    m_btnOK->setDefault(true);
    m_btnStorno = new QPushButton(text(_STR_ButtonStornoAccel), this);
    m_btnStorno->setObjectName(QStringLiteral("btnStorno"));
    m_btnStorno->setAutoDefault(false);
    buttons->addWidget(m_btnOK);
    buttons->addWidget(m_btnStorno);
    layout->addLayout(buttons);

    connect(m_btnOK, &QPushButton::clicked, this, [this] {
        Save();
        accept();
    });
    connect(m_btnStorno, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(qMax(400, m_header->NeededWidth() + 24));
}

void TfrmSetCommProt::showEvent(QShowEvent *aEvent)
{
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
