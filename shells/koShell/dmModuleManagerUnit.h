#pragma once

#include "koShellExport.h"
#include "koSystemIni.h"

#include <koMsgDlg.h>

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class SqlConnection;
class TkoDatabaseServer;
class TkoLoginAndRights;
class TkoMessageDispatcher;
class TkoModuleManager;
class TkoProxyLoader;

// The shell data module of koAdmin and koKlient: it holds the framework's components (database server, login
// and rights, message dispatcher, module manager, proxy loader), wires their events to the shell's windows
// and dialogs, starts the framework and ends it in order. One per program, in the global dmModuleManager,
// made by the program entry; the destructor is the shut-down.
class KOSHELL_EXPORT TdmModuleManager : public QObject
{
    Q_OBJECT

public:
    explicit TdmModuleManager(QObject *aParent = nullptr);
    // Tells the modules that the program ends when a started program has not told them yet, closes the local
    // database, finalizes the module manager (logout, packages unloaded last first, database
    // disconnected) and clears the services and proxy globals it had set.
    ~TdmModuleManager() override;

    TkoModuleManager *koModuleManager() const { return m_moduleManager.get(); }
    TkoLoginAndRights *koLoginAndRights() const { return m_loginAndRights.get(); }
    TkoMessageDispatcher *koMessageDispatcher() const { return m_messageDispatcher.get(); }
    TkoDatabaseServer *koDatabaseServer() const { return m_databaseServer.get(); }
    TkoProxyLoader *koProxyLoader() const { return m_proxyLoader.get(); }

    // The program's command-line arguments without the program itself; the first one holding an at sign
    // names the database server ("name@address") to try first.
    QStringList Arguments;

    // --- command-script mode of the administrator program ---
    bool ScriptMode() const { return m_scriptMode; }
    QString ScriptFileName() const { return m_scriptFileName; }
    // Turns script mode on for that script: the login is answered without a person (user 1 by its name, the
    // administrator's password from KOLMAR_ADMIN_PASSWORD_FILE or KOLMAR_ADMIN_PASSWORD) and every message goes
    // to standard error instead of a dialog.
    void SetScriptMode(const QString &aScriptFileName);

    // --- start-up ---
    // Reads the system ini, configures the database server, makes the module manager the application services
    // and the proxy loader the proxy settings, and initializes the module manager (connect, load the
    // installed packages, log in). False when there is no connection, loading raised or the login was
    // cancelled; an exception is shown once with the message dialog and gives False.
    bool Start();
    // The [MAIN] values of Kolmar.ini in the program folder (a missing file reads as empty).
    TkoSystemIni ReadSystemIni() const;
    // Points the proxy loader at the user's proxy settings (ProxyIniFileName, section [PROXY], the password
    // encrypted with the user's key ProxyKeyFileName) and loads them. A user without settings of his own starts
    // from the system ini's [PROXY] without its password (no other user's key opens it); the next save is his own.
    void SetupProxyLoader();

    // --- the data backup and the local database ---
    // Saves a copy of the Data and the Internal database into the folder (koBackupData).
    void BackupData(const QString &aFolder);
    // The shell's own embedded database in the folder, a second connection apart from the framework's; none,
    // after a message, when the folder does not exist. Stays open until CloseSaveDatabase.
    SqlConnection *GetLocalDatabase(const QString &aFolder);
    void CloseSaveDatabase();

    // --- status texts ---
    // On the splash window while it is shown, afterwards in the text progress window (closed by the operation
    // that caused it); only logged in script mode and during the shut-down.
    void UpdateSplashInfo(const QString &aText);

    // Set by the module-list data module: refreshes the catalogue after a user logged in.
    std::function<void()> OnRefreshModuleData;

    // The handlers of the components' events (public so that tests fire them as the components do).
    void koNXDatabaseServerConnectionFailed();
    QString koNXDatabaseServerGetCustomTCPIPConnectionInfo() const;
    void koMessageDispatcherShowMsgEvent(const QString &aCaption, const QString &aText);
    TkoModalResult koMessageDispatcherShowMsgDlgEvent(const QString &aCaption, const QString &aText,
                                                      TkoMsgDlgType aType, TkoMsgDlgButtons aButtons);
    void koLoginAndRightsUserGetLoginAndPass(const QString &aMessage, QString &aUserName, QString &aUserPass,
                                            bool &aCancelled);
    void koLoginAndRightsCurrentUserChanged();
    // The proxy loader's edit: administrators only (others get a warning); the dialog with the six values, taken
    // back on OK. True when they were accepted.
    bool koProxyLoaderProxyEditEvent(bool &aUseProxy, QString &aServer, int32_t &aPort, bool &aAuthenticate,
                                     QString &aUserName, QString &aPassword);

private:
    // The script login: user 1 by its current name and the password of the unattended set-up; a failed round
    // cancels.
    void ScriptLogin(const QString &aMessage, QString &aUserName, QString &aUserPass, bool &aCancelled);

    std::unique_ptr<TkoDatabaseServer> m_databaseServer;
    std::unique_ptr<TkoLoginAndRights> m_loginAndRights;
    std::unique_ptr<TkoMessageDispatcher> m_messageDispatcher;
    std::unique_ptr<TkoModuleManager> m_moduleManager;
    std::unique_ptr<TkoProxyLoader> m_proxyLoader;
    std::unique_ptr<SqlConnection> m_saveDatabase;
    bool m_scriptMode = false;
    bool m_closing = false;
    // Start succeeded: the modules are told that the program ends before the shut-down.
    bool m_started = false;
    QString m_scriptFileName;
};

// The shell data module of the program, or none.
extern KOSHELL_EXPORT TdmModuleManager *dmModuleManager;
