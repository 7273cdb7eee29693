#pragma once

#include "koShellExport.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class TkoFormHeader;

// The connection-parameters dialog shown when no database server is reached: the server name and the IPv4
// address stored per user (the settings store) for the next start. "OK" saves them; nothing is retried now.
class KOSHELL_EXPORT TfrmSetCommProt : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmSetCommProt(QWidget *aParent = nullptr);

    QLineEdit *efServerName() const { return m_efServerName; }
    QLineEdit *efServerAddress() const { return m_efServerAddress; }
    QPushButton *btnOK() const { return m_btnOK; }
    QPushButton *btnStorno() const { return m_btnStorno; }

    // The address as it is stored: empty when no digit was typed, each part without leading zeros (a client
    // library would read "010" as octal).
    QString ServerAddress() const;

protected:
    void showEvent(QShowEvent *aEvent) override;

private:
    void Save();

    TkoFormHeader *m_header = nullptr;
    QLineEdit *m_efServerName = nullptr;
    QLineEdit *m_efServerAddress = nullptr;
    QPushButton *m_btnOK = nullptr;
    QPushButton *m_btnStorno = nullptr;
    QString m_storedAddress;
};
