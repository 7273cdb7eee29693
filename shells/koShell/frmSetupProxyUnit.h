#pragma once

#include "koShellExport.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The proxy settings of the workstation's user: whether a proxy is used, its server and port, and whether it asks
// for a user name and password. It closes only through "OK" or "&Storno" (Escape is Storno). The settings belong to
// the user of this computer (the password is encrypted with that user's key), which the dialog says.
class KOSHELL_EXPORT TfrmSetupProxy : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmSetupProxy(QWidget *aParent = nullptr);

    void SetUseProxy(bool aValue);
    bool GetUseProxy() const;
    void SetProxyServer(const QString &aValue);
    QString GetProxyServer() const;
    void SetProxyPort(int aValue);
    int GetProxyPort() const;
    void SetProxyAuthentication(bool aValue);
    bool GetProxyAuthentication() const;
    void SetProxyUserName(const QString &aValue);
    QString GetProxyUserName() const;
    void SetProxyPassword(const QString &aValue);
    QString GetProxyPassword() const;
    // Where the settings are kept, for the line that tells the user.
    void SetStorage(const QString &aUserName, const QString &aFileName);

    QCheckBox *dtUseProxy() const { return m_useProxy; }
    QLineEdit *dtProxyServer() const { return m_server; }
    QSpinBox *dtProxyPort() const { return m_port; }
    QCheckBox *dtProxyAthentication() const { return m_authentication; }
    QLineEdit *dtProxyUserName() const { return m_userName; }
    QLineEdit *dtProxyPassword() const { return m_password; }
    QLabel *lblStorage() const { return m_storage; }
    QPushButton *btnOK() const { return m_ok; }
    QPushButton *btnStorno() const { return m_storno; }

protected:
    void showEvent(QShowEvent *aEvent) override;
    void closeEvent(QCloseEvent *aEvent) override;
    void keyPressEvent(QKeyEvent *aEvent) override;

private:
    void ProxyRule();
    void AuthenticationRule();

    QCheckBox *m_useProxy = nullptr;
    QLineEdit *m_server = nullptr;
    QSpinBox *m_port = nullptr;
    QCheckBox *m_authentication = nullptr;
    QLineEdit *m_userName = nullptr;
    QLineEdit *m_password = nullptr;
    QLabel *m_storage = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_storno = nullptr;
    bool m_buttonPressed = false;
};

// The name the administration knows the dialog by.
using TfrmProxySettings = TfrmSetupProxy;
