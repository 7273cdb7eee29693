/*
 * Wires the shell's framework components to its windows, starts them and shuts them down. The
 * constructor creates the database server, login and rights, message dispatcher, module manager
 * and proxy loader, and routes each component's events to member handlers. Start reads the system
 * ini, publishes the module manager as koAppServices and the proxy loader as koProxyInfo, then
 * initializes. The destructor undoes this in a fixed order: it tells the modules, closes the local
 * database, finalizes and clears the globals. Script mode, m_closing and m_started are read by the
 * handlers to choose between dialogs, the script log and silence.
 */
#include "dmModuleManagerUnit.h"

#include "frmExportProgress.h"
#include "frmLoginUnit.h"
#include "frmSetCommProtUnit.h"
#include "frmSetupProxyUnit.h"
#include "frmSplashUnit.h"
#include "frmTextProgressUnit.h"
#include "koConstUnit.h"
#include "koResStrShell.h"
#include "koResStrUpdate.h"
#include "koScriptMessagePresenter.h"
#include "koShellErrors.h"
#include "koShellText.h"

#include <koApplicationServices.h>
#include <koDatabaseServer.h>
#include <koErrorDialog.h>
#include <koException.h>
#include <koLoginAndRights.h>
#include <koModuleManager.h>
#include <koMsgDisp.h>
#include <koPasswordSource.h>
#include <koProxyInfo.h>
#include <koProxyLoader.h>

#include <SqlConnection.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QtDebug>

// The destructor clears this only while it still points at the instance being destroyed.
TdmModuleManager *dmModuleManager = nullptr;

namespace {

// The administrator's password of an unattended run, from where the set-up step takes it.
bool scriptPassword(QString &aPassword, QString &aError)
{
    const QString file = qEnvironmentVariable("KOLMAR_ADMIN_PASSWORD_FILE");
    if (!file.isEmpty())
        return koReadPasswordFromFile(file, aPassword, aError);
    if (qEnvironmentVariableIsSet("KOLMAR_ADMIN_PASSWORD"))
        return koReadPasswordFromEnvironment(QStringLiteral("KOLMAR_ADMIN_PASSWORD"), aPassword, aError);
    aError = koShellText(_STR_ScriptNoPassword);
    return false;
}

// The shell's module manager remembers that the modules were told that the program ends, so that the shut-down
// tells them once whatever ended the run: the main window closing, or a script ending the event loop.
class TkoShellModuleManager : public TkoModuleManager
{
public:
    // Set before the base call, so a base call that throws still counts as told and the destructor
    // does not repeat it.
    bool Told = false;

    void TriggerToBeDestroyed() override
    {
        Told = true;
        TkoModuleManager::TriggerToBeDestroyed();
    }
};

} // namespace

// The module manager is made as TkoShellModuleManager so that the destructor can read Told through
// a static_cast.
TdmModuleManager::TdmModuleManager(QObject *aParent)
    : QObject(aParent)
    , m_databaseServer(std::make_unique<TkoDatabaseServer>())
    , m_loginAndRights(std::make_unique<TkoLoginAndRights>())
    , m_messageDispatcher(std::make_unique<TkoMessageDispatcher>())
    , m_moduleManager(std::make_unique<TkoShellModuleManager>())
    , m_proxyLoader(TkoProxyInfo::Create<TkoProxyLoader>())
{
    setObjectName(QStringLiteral("dmModuleManager"));

    // Remote engine with alias names is only the default until Start replaces it with the ini's
    // choice.
    m_databaseServer->SetUseRemoteServerEngine(true);
    m_databaseServer->AliasNameData = QStringLiteral("Kolmar - Data");
    m_databaseServer->AliasNameSystem = QStringLiteral("Kolmar - Internal");
    // Every handler captures this. The components are owned through unique_ptr members of this
    // object, so they go with it.
    m_databaseServer->OnConnectionFailed = [this](TkoDatabaseServer &) { koNXDatabaseServerConnectionFailed(); };
    m_databaseServer->OnGetCustomTCPIPConnectionInfo = [this](TkoDatabaseServer &) {
        return koNXDatabaseServerGetCustomTCPIPConnectionInfo();
    };
    m_databaseServer->OnUpdateConnectionInfo = [this](TkoDatabaseServer &, const QString &aInfo) { UpdateSplashInfo(aInfo); };

    // Login and rights and the module manager get raw pointers to the server; the server member is
    // declared first, so it is destroyed after them.
    m_loginAndRights->SetDatabaseServer(m_databaseServer.get());
    m_loginAndRights->SznGroupsTableName = QStringLiteral("tblSznGroups");
    m_loginAndRights->SznUsersTableName = QStringLiteral("tblSznUsers");
    m_loginAndRights->OnCurrentUserChanged = [this](TkoLoginAndRights &) { koLoginAndRightsCurrentUserChanged(); };
    m_loginAndRights->OnUserGetLoginAndPass = [this](const QString &aMessage, QString &aUserName, QString &aUserPass,
                                                     bool &aCancelled) {
        koLoginAndRightsUserGetLoginAndPass(aMessage, aUserName, aUserPass, aCancelled);
    };

    m_messageDispatcher->OnShowMsgEvent = [this](TkoMessageDispatcher *, const QString &aCaption, const QString &aText) {
        koMessageDispatcherShowMsgEvent(aCaption, aText);
    };
    m_messageDispatcher->OnShowMsgDlgEvent = [this](TkoMessageDispatcher *, const QString &aCaption,
                                                    const QString &aText, TkoMsgDlgType aType,
                                                    TkoMsgDlgButtons aButtons) {
        return koMessageDispatcherShowMsgDlgEvent(aCaption, aText, aType, aButtons);
    };

    // Package sizes are not compared with the installed-modules table: packages are rebuilt in place.
    m_moduleManager->Debug = true;
    m_moduleManager->SznModuluTableName = QStringLiteral("tblSznModulu");
    m_moduleManager->SetModulesFolder(ModulesFolderName());
    m_moduleManager->SetDatabaseServer(m_databaseServer.get());
    m_moduleManager->SetLoginAndRights(m_loginAndRights.get());
    m_moduleManager->SetMessageDispatcher(m_messageDispatcher.get());
    m_moduleManager->OnUpdateInitializationInfo = [this](TkoModuleManager *, const QString &aInfo) { UpdateSplashInfo(aInfo); };
    m_moduleManager->OnRefreshAvailableProcedures = [](TkoModuleManager *) {};

    m_proxyLoader->setObjectName(QStringLiteral("koProxyLoader"));
    m_proxyLoader->OnProxyEditEvent = [this](TkoProxyLoader *, bool &aUseProxy, QString &aServer, int32_t &aPort,
                                             bool &aAuthenticate, QString &aUserName, QString &aPassword) {
        return koProxyLoaderProxyEditEvent(aUseProxy, aServer, aPort, aAuthenticate, aUserName, aPassword);
    };
}

TdmModuleManager::~TdmModuleManager()
{
    // The status texts of the shut-down (logout, disconnect) open no window any more.
    m_closing = true;
    // Valid only because the constructor created the module manager as TkoShellModuleManager.
    auto *manager = static_cast<TkoShellModuleManager *>(m_moduleManager.get());
    // m_started is true only after Initialize returned true, so a failed or never-called Start
    // tells the modules nothing. The notice goes to the script log in script mode, otherwise to
    // qInfo.
    if (m_started && !manager->Told) {
        const QString told = koShellText(_STR_ModulesToldProgramEnds);
        if (m_scriptMode)
            koWriteScriptLog(told);
        else
            qInfo().noquote() << told;
        koRunShellGuarded([manager] {
            manager->TriggerToBeDestroyed();
            return true;
        });
    }
    // The shell's own local connection is closed before the framework is finalized.
    CloseSaveDatabase();
    // Exceptions from Finalize are caught here and only logged, so none leaves the destructor.
    try {
        m_moduleManager->Finalize();
    } catch (const std::exception &error) {
        qWarning().noquote() << "The shut-down of the module manager failed:" << koErrorText(error);
    }
    // Each global is cleared only if it still points at this object's component, so a value set by
    // someone else is left alone.
    if (koAppServices == m_moduleManager.get())
        koAppServices = nullptr;
    // The proxy loader goes with this data module; nothing may keep pointing at it.
    if (koProxyInfo == m_proxyLoader.get())
        koProxyInfo = nullptr;
    if (dmModuleManager == this)
        dmModuleManager = nullptr;
}

void TdmModuleManager::SetScriptMode(const QString &aScriptFileName)
{
    m_scriptMode = true;
    m_scriptFileName = aScriptFileName;
    // With AutoAdminLogin set, the login request is answered by ScriptLogin instead of a dialog.
    m_loginAndRights->AutoAdminLogin = true;
}

TkoSystemIni TdmModuleManager::ReadSystemIni() const
{
    // Kolmar.ini in the program folder, with relative paths based on ProgramFolder().
    return koReadSystemIni(SystemIniFileName(), ProgramFolder());
}

void TdmModuleManager::SetupProxyLoader()
{
    const QString userFile = ProxyIniFileName();
    // Whether the user already has settings of his own decides both where they are loaded from and
    // whether the password survives.
    const bool own = QFileInfo::exists(userFile);
    m_proxyLoader->KeyFileName = ProxyKeyFileName();
    m_proxyLoader->INIFileName = own ? userFile : SystemIniFileName();
    m_proxyLoader->INISection = QStringLiteral("PROXY");
    m_proxyLoader->ININameUseProxy = QStringLiteral("UseProxy");
    m_proxyLoader->ININameServer = QStringLiteral("ProxyServer");
    m_proxyLoader->ININamePort = QStringLiteral("ProxyPort");
    m_proxyLoader->ININameAuthenticate = QStringLiteral("ProxyAuthenticate");
    m_proxyLoader->ININameUserName = QStringLiteral("ProxyUserName");
    m_proxyLoader->ININamePassword = QStringLiteral("ProxyPassword");
    m_proxyLoader->LoadInfo();
    // This has to follow LoadInfo. Switching INIFileName first would load nothing from the system
    // ini; switching it afterwards makes the next save go to the user's own file.
    if (!own) {
        m_proxyLoader->Password.clear();
        m_proxyLoader->INIFileName = userFile;
    }
}

bool TdmModuleManager::koProxyLoaderProxyEditEvent(bool &aUseProxy, QString &aServer, int32_t &aPort,
                                                   bool &aAuthenticate, QString &aUserName, QString &aPassword)
{
    // Before Start, koAppServices is null, and that is treated like a user who is not an
    // administrator.
    if (!koAppServices || !koAppServices->GetCurrentUserIsAdmin()) {
        koMessageDispatcherShowMsgDlgEvent(koApplicationTitle(), koShellText(_STR_PRX_OnlyAdmin), mtWarning, {mbOK});
        return false;
    }
    TfrmSetupProxy dialog;
    dialog.SetUseProxy(aUseProxy);
    dialog.SetProxyServer(aServer);
    dialog.SetProxyPort(aPort);
    dialog.SetProxyAuthentication(aAuthenticate);
    dialog.SetProxyUserName(aUserName);
    dialog.SetProxyPassword(aPassword);
    // The dialog is told whose settings they are, from USER or else the home folder's name, and
    // the file they are stored in.
    dialog.SetStorage(qEnvironmentVariable("USER", QDir::home().dirName()), m_proxyLoader->INIFileName);
    // On cancel the six values are left as they came in and false is returned.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    aUseProxy = dialog.GetUseProxy();
    aServer = dialog.GetProxyServer();
    aPort = dialog.GetProxyPort();
    aAuthenticate = dialog.GetProxyAuthentication();
    aUserName = dialog.GetProxyUserName();
    aPassword = dialog.GetProxyPassword();
    return true;
}

bool TdmModuleManager::Start()
{
    try {
        const TkoSystemIni ini = ReadSystemIni();
        // A local engine is configured with folder paths; a remote one with alias names. The other
        // pair keeps its earlier values.
        m_databaseServer->SetUseRemoteServerEngine(ini.UseRemoteServerEngine);
        if (ini.UseRemoteServerEngine) {
            m_databaseServer->AliasNameData = ini.AliasNameData;
            m_databaseServer->AliasNameSystem = ini.AliasNameInternal;
        } else {
            m_databaseServer->AliasPathData = ini.AliasData;
            m_databaseServer->AliasPathSystem = ini.AliasInternal;
        }
        // Set before SetupProxyLoader and Initialize; the proxy edit's administrator check reads
        // this global.
        koAppServices = m_moduleManager.get();
        SetupProxyLoader();
        // Published only after SetupProxyLoader has loaded the values.
        koProxyInfo = m_proxyLoader.get();
        // The destructor relies on this flag to decide whether the modules must be told that the
        // program ends.
        m_started = m_moduleManager->Initialize();
        return m_started;
    } catch (const std::exception &error) {
        koShowShellError(error);
    }
    return false;
}

void TdmModuleManager::BackupData(const QString &aFolder)
{
    // The active window, possibly none, becomes the parent of any window the backup shows.
    koBackupData(*m_databaseServer, aFolder, QApplication::activeWindow());
}

// One connection is kept at a time. Asking again for the same folder returns the same pointer.
// Asking for folder B after folder A closes A's connection and opens B's.
SqlConnection *TdmModuleManager::GetLocalDatabase(const QString &aFolder)
{
    // The error path returns nullptr and leaves an already open connection untouched.
    if (aFolder.isEmpty() || !QFileInfo(aFolder).isDir()) {
        koMessageDispatcherShowMsgDlgEvent(koApplicationTitle(), koShellText(_STR_LocalFolderMissing).arg(aFolder),
                                           mtError, {mbOK});
        return nullptr;
    }
    const QString fileName = TkoDatabaseServer::EmbeddedFileName(aFolder, QStringLiteral("Kolmar - Local"));
    // Both sides are absolute paths, so a relative and an absolute spelling of the same folder
    // reuse one connection.
    if (m_saveDatabase && m_saveDatabase->databaseName() == QFileInfo(fileName).absoluteFilePath())
        return m_saveDatabase.get();
    CloseSaveDatabase();
    m_saveDatabase = SqlConnection::openSqlite(QFileInfo(fileName).absoluteFilePath());
    return m_saveDatabase.get();
}

void TdmModuleManager::CloseSaveDatabase()
{
    m_saveDatabase.reset();
}

// In script mode the text is logged first. It still reaches the splash if one is shown. The text
// progress window opens only outside script mode and outside the shut-down.
void TdmModuleManager::UpdateSplashInfo(const QString &aText)
{
    // Script mode keeps a log of the steps: nobody watches its windows.
    if (m_scriptMode)
        koWriteScriptLog(aText);
    if (IsSplashShown()) {
        UpdateSplash(aText);
        return;
    }
    if (m_scriptMode || m_closing)
        return;
    ShowTextProgress(aText);
}

void TdmModuleManager::koNXDatabaseServerConnectionFailed()
{
    // A script cannot answer the protocol dialog, so it gets an error message instead.
    if (m_scriptMode) {
        koMessageDispatcherShowMsgDlgEvent(koApplicationTitle(), koShellText(_STR_ScriptNoConnection), mtError, {mbOK});
        return;
    }
    // The splash would cover the dialog.
    CloseSplash();
    TfrmSetCommProt dialog;
    dialog.exec();
}

QString TdmModuleManager::koNXDatabaseServerGetCustomTCPIPConnectionInfo() const
{
    // Only the first argument is considered, e.g. "name@address" is returned and "name" gives an
    // empty string.
    if (!Arguments.isEmpty() && Arguments.first().contains(QLatin1Char('@')))
        return Arguments.first();
    return QString();
}

void TdmModuleManager::koMessageDispatcherShowMsgEvent(const QString &aCaption, const QString &aText)
{
    koMessagePresenter().ShowMessage(aCaption, aText);
}

TkoModalResult TdmModuleManager::koMessageDispatcherShowMsgDlgEvent(const QString &aCaption, const QString &aText,
                                                                    TkoMsgDlgType aType, TkoMsgDlgButtons aButtons)
{
    return koMessagePresenter().ShowMessageDialog(aCaption, aText, aType, aButtons);
}

void TdmModuleManager::koLoginAndRightsUserGetLoginAndPass(const QString &aMessage, QString &aUserName,
                                                           QString &aUserPass, bool &aCancelled)
{
    if (m_scriptMode) {
        ScriptLogin(aMessage, aUserName, aUserPass, aCancelled);
        return;
    }
    TfrmLogin dialog;
    // The dialog is built before the splash closes; Ask returning false means the person
    // cancelled.
    CloseSplash();
    aCancelled = !dialog.Ask(aMessage, aUserName, aUserPass);
}

void TdmModuleManager::ScriptLogin(const QString &aMessage, QString &aUserName, QString &aUserPass, bool &aCancelled)
{
    CloseSplash();
    // A second round means the password did not match: asking again would give the same answer.
    if (!aMessage.isEmpty()) {
        koMessageDispatcherShowMsgDlgEvent(koApplicationTitle(), koShellText(_STR_ScriptLoginFailed).arg(aMessage),
                                           mtError, {mbOK});
        aCancelled = true;
        return;
    }
    QString error;
    if (!scriptPassword(aUserPass, error)) {
        koMessageDispatcherShowMsgDlgEvent(koApplicationTitle(), koShellText(_STR_ScriptLoginFailed).arg(error),
                                           mtError, {mbOK});
        aCancelled = true;
        return;
    }
    // The administrator is user 1, whatever login name it has been given since the set-up.
    aUserName = m_loginAndRights->UserNameOf(1);
}

void TdmModuleManager::koLoginAndRightsCurrentUserChanged()
{
    // Only a change to a logged-in user refreshes the catalogue; a logout does not.
    if (OnRefreshModuleData && m_loginAndRights->GetIsUserLogged())
        OnRefreshModuleData();
}
