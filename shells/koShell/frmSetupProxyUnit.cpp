/*
 * Builds the proxy-settings dialog: use-proxy checkbox, server, port, authentication checkbox,
 * user name, password, and a label saying where the settings are stored. Enabling cascades.
 * ProxyRule enables server, port and the authentication box from the use-proxy box, then calls
 * AuthenticationRule. AuthenticationRule enables the credentials only when both boxes are checked.
 * Closing is gated by m_buttonPressed: each button sets it before accepting or rejecting, and
 * closeEvent refuses any close without it. Escape is routed through Storno, and showEvent resets
 * the flag and reapplies the rules. The getters and setters are thin wrappers over the widgets.
 */
#include "frmSetupProxyUnit.h"

#include "koResStrUpdate.h"
#include "koShellCommands.h"
#include "koShellDialog.h"

#include <koErrorDialog.h>
#include <koFormHeader.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TfrmSetupProxy::TfrmSetupProxy(QWidget *aParent)
    : QDialog(aParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmSetupProxy"));
    auto *layout = koShellDialogLayout(this);
    auto *header = koShellDialogHeader(this, QStringLiteral("koFormHeader"), _STR_PRX_Header, koShellHeaderPicture());
    layout->addWidget(header);

    auto *form = new QFormLayout;
    form->setContentsMargins(12, 6, 12, 0);
    m_useProxy = new QCheckBox(koShellText(_STR_UPD_UseProxy), this);
    m_useProxy->setObjectName(QStringLiteral("dtUseProxy"));
    m_server = new QLineEdit(this);
    m_server->setObjectName(QStringLiteral("dtProxyServer"));
    m_port = new QSpinBox(this);
    m_port->setObjectName(QStringLiteral("dtProxyPort"));
    // The full TCP port range; QSpinBox::setValue clamps, so SetProxyPort(70000) shows 65535.
    m_port->setRange(0, 65535);
    m_authentication = new QCheckBox(koShellText(_STR_UPD_ProxyAuthenticate), this);
    m_authentication->setObjectName(QStringLiteral("dtProxyAthentication"));
    m_userName = new QLineEdit(this);
    m_userName->setObjectName(QStringLiteral("dtProxyUserName"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("dtProxyPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(m_useProxy);
    form->addRow(koShellText(_STR_UPD_ProxyServer), m_server);
    form->addRow(koShellText(_STR_UPD_ProxyPort), m_port);
    form->addRow(m_authentication);
    form->addRow(koShellText(_STR_UPD_ProxyUserName), m_userName);
    form->addRow(koShellText(_STR_UPD_ProxyPassword), m_password);
    layout->addLayout(form);
    m_storage = new QLabel(this);
    m_storage->setObjectName(QStringLiteral("lblStorage"));
    m_storage->setWordWrap(true);
    m_storage->setContentsMargins(12, 0, 12, 0);
    m_storage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_storage);
    layout->addStretch(1);
    layout->addLayout(koShellDialogButtons(this, m_ok, m_storno));
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_storno->setObjectName(QStringLiteral("btnStorno"));
    // The flag records that the dialog ends through a button; closeEvent checks it before letting
    // a close through.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        m_buttonPressed = true;
        accept();
    });
    connect(m_storno, &QPushButton::clicked, this, [this] {
        m_buttonPressed = true;
        reject();
    });
    // toggled fires only on an actual change, so the initial state is applied by showEvent
    // instead.
    connect(m_useProxy, &QCheckBox::toggled, this, &TfrmSetupProxy::ProxyRule);
    connect(m_authentication, &QCheckBox::toggled, this, &TfrmSetupProxy::AuthenticationRule);
    setMinimumWidth(koShellDialogWidth(header, 440));
    resize(minimumWidth(), sizeHint().height());
}

void TfrmSetupProxy::SetUseProxy(bool aValue) { m_useProxy->setChecked(aValue); }
bool TfrmSetupProxy::GetUseProxy() const { return m_useProxy->isChecked(); }
void TfrmSetupProxy::SetProxyServer(const QString &aValue) { m_server->setText(aValue); }
// Only the server is trimmed; the user name and password are returned exactly as typed.
QString TfrmSetupProxy::GetProxyServer() const { return m_server->text().trimmed(); }
void TfrmSetupProxy::SetProxyPort(int aValue) { m_port->setValue(aValue); }
int TfrmSetupProxy::GetProxyPort() const { return m_port->value(); }
void TfrmSetupProxy::SetProxyAuthentication(bool aValue) { m_authentication->setChecked(aValue); }
bool TfrmSetupProxy::GetProxyAuthentication() const { return m_authentication->isChecked(); }
void TfrmSetupProxy::SetProxyUserName(const QString &aValue) { m_userName->setText(aValue); }
QString TfrmSetupProxy::GetProxyUserName() const { return m_userName->text(); }
void TfrmSetupProxy::SetProxyPassword(const QString &aValue) { m_password->setText(aValue); }
QString TfrmSetupProxy::GetProxyPassword() const { return m_password->text(); }

void TfrmSetupProxy::SetStorage(const QString &aUserName, const QString &aFileName)
{
    // %1 takes the user name and %2 the file path, shown with the platform's separators (a/b.ini
    // becomes a\b.ini on Windows).
    m_storage->setText(koShellText(_STR_PRX_PerUser).arg(aUserName, QDir::toNativeSeparators(aFileName)));
    // The label wraps, so the height is taken from heightForWidth at the current width. If that
    // returns -1 (no height-for-width), the size hint is used.
    resize(width(), heightForWidth(width()) > 0 ? heightForWidth(width()) : sizeHint().height());
}

void TfrmSetupProxy::showEvent(QShowEvent *aEvent)
{
    // Reset on each showing, so a button press from an earlier run cannot let a later close
    // through.
    m_buttonPressed = false;
    setWindowTitle(koApplicationTitle());
    // Applies the rules to whatever the setters left. The widgets start enabled, so without this
    // call the fields would stay editable while use-proxy is unchecked.
    ProxyRule();
    QDialog::showEvent(aEvent);
}

void TfrmSetupProxy::ProxyRule()
{
    const bool use = m_useProxy->isChecked();
    // The casts give the initializer list a single element type.
    for (QWidget *field : {static_cast<QWidget *>(m_server), static_cast<QWidget *>(m_port),
                           static_cast<QWidget *>(m_authentication)})
        field->setEnabled(use);
    AuthenticationRule();
}

void TfrmSetupProxy::AuthenticationRule()
{
    // A user name without a proxy would be a field whose value nobody uses.
    const bool authenticate = m_useProxy->isChecked() && m_authentication->isChecked();
    // With use-proxy off and authentication on, the credentials are still disabled.
    m_userName->setEnabled(authenticate);
    m_password->setEnabled(authenticate);
}

void TfrmSetupProxy::closeEvent(QCloseEvent *aEvent)
{
    // Ignores closes from the title bar or the system menu until a button has been pressed.
    if (!m_buttonPressed) {
        aEvent->ignore();
        return;
    }
    QDialog::closeEvent(aEvent);
}

void TfrmSetupProxy::keyPressEvent(QKeyEvent *aEvent)
{
    // Escape is "&Storno"; the dialog never closes without one of its buttons.
    if (aEvent->key() == Qt::Key_Escape) {
        // Going through click() runs the Storno lambda, so the flag is set just as by a mouse
        // click.
        m_storno->click();
        return;
    }
    QDialog::keyPressEvent(aEvent);
}
