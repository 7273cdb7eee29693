#pragma once

#include "KolmarVisualExport.h"

#include <koApplicationServices.h>
#include <koModulePackage.h>

#include <SqlStatementGuard.h>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QLibrary;
class TkoCustomFunction;
class TkoDatabaseServer;
class TkoInstallTransaction;
class TkoLoginAndRights;
class TkoMessageDispatcher;
struct TkoModuleClass;

// One loaded module package.
struct TkoModuleItem
{
    std::unique_ptr<TkoCustomModule> Module; // none once its package unregistered the class
    const TkoModuleClass *ModuleClass = nullptr;
    QString FileName;                         // the full path the package was loaded from
    std::unique_ptr<QLibrary> PackageHandle;
    TkoModuleFinalizeProc Finalize = nullptr;
};

// The loaded modules, in load order.
class KOLMARVISUAL_EXPORT TkoModuleCollection
{
public:
    TkoModuleCollection();
    ~TkoModuleCollection();

    int Count() const { return int(m_items.size()); }
    TkoModuleItem &Item(int aIndex) const { return *m_items.at(aIndex); }
    TkoModuleItem &Add(std::unique_ptr<TkoModuleItem> aItem);
    void Delete(int aIndex);

    TkoCustomModule *GetkoModules(int aIndex) const { return m_items.at(aIndex)->Module.get(); }
    // The first main module, or none.
    TkoMainModule *GetkoMainModule() const;
    bool IsMainModuleInstalled() const { return GetkoMainModule() != nullptr; }
    // The first module whose Name equals the name exactly (case-sensitive), or none.
    TkoCustomModule *GetModuleByName(const QString &aName) const;
    // Some package was loaded from exactly that full file name.
    bool IsModuleInstalled(const QString &aFileName) const;
    // The loaded modules in load order.
    QList<TkoCustomModule *> Modules() const;

private:
    std::vector<std::unique_ptr<TkoModuleItem>> m_items;
};

// What the package being loaded has registered so far.
struct TkoCurrentModuleInfo
{
    std::unique_ptr<TkoCustomModule> Module; // until the loaded package's item takes it
    const TkoModuleClass *ModuleClass = nullptr;
    QString FileName;
    bool Installing = false; // the load is an installation
    bool Registered = false; // the package registered a module class that was accepted
    bool Loading = false;    // a package is being loaded now
};

// The kind rule and the link rule of an installation: whether aModule fits beside the loaded modules.
KOLMARVISUAL_EXPORT bool koCheckInstallRules(const TkoCustomModule *aModule, const QList<TkoCustomModule *> &aLoaded);

// The framework's application services: loads the installed module packages, logs the user in and out,
// installs and removes packages, and answers every service a module asks of koAppServices.
//
// The shell wires a database server, a login component and a message dispatcher to it, makes it koAppServices
// and runs Initialize; Finalize (also run by the destructor) logs out, unloads the packages last loaded first
// and disconnects. Package files live in ModulesFolder(); the installed-modules table names them by plain file
// name only, so no stored value can make the manager load code from anywhere else.
class KOLMARVISUAL_EXPORT TkoModuleManager : public TkoApplicationServices
{
    Q_OBJECT

public:
    explicit TkoModuleManager(QObject *aParent = nullptr);
    ~TkoModuleManager() override;

    // --- wiring and settings ---
    // Out of line, so that the header needs none of the three classes.
    TkoDatabaseServer *koDatabaseServer() const;
    void SetDatabaseServer(TkoDatabaseServer *aServer);
    TkoLoginAndRights *koLoginAndRights() const;
    void SetLoginAndRights(TkoLoginAndRights *aLogin);
    TkoMessageDispatcher *koMessageDispatcher() const;
    void SetMessageDispatcher(TkoMessageDispatcher *aDispatcher);
    // The installed-modules table; a name that is not an identifier (koSystemTables.h) makes loading,
    // installing and removing raise koException before any SQL runs.
    QString SznModuluTableName = QStringLiteral("tblSznModulu");
    // When true the stored size of a package file is not compared with the file.
    bool Debug = false;
    // The folder of the packages: "Modules" beside the program unless set (tests).
    QString ModulesFolder() const;
    void SetModulesFolder(const QString &aFolder) { m_modulesFolder = aFolder; }

    // Progress texts while connecting, loading and installing (the shells show them on the splash).
    std::function<void(TkoModuleManager *aSender, const QString &aInfo)> OnUpdateInitializationInfo;
    std::function<void(TkoModuleManager *aSender)> OnRefreshAvailableProcedures;

    // --- life cycle ---
    // Connects, loads every installed package and logs the user in; true when a user is logged in.
    bool Initialize();
    void Finalize();
    void LoadModulePackages();
    // Loads one package; the module it registered, or none when it was refused or failed (reported).
    TkoCustomModule *LoadModulePackage(const QString &aFullFileName, qint64 aExpectedSize);
    void UnloadModulePackages();
    void UnloadModulePackage(int aIndex);
    bool Login();
    void Logout();
    // Tells every loaded module, the last loaded first, that the shell is about to end.
    virtual void TriggerToBeDestroyed();
    // ModulesFolder()/aFileName.
    QString BuildFullModuleFileName(const QString &aFileName) const;
    // The size in bytes of the file, -1 when there is none.
    static qint64 GetFileSize(const QString &aPath);
    // A file name without any folder part: no separator, not "." or "..", not absolute.
    static bool IsPlainFileName(const QString &aFileName);
    bool CheckModuleFile(const QString &aFullFileName, qint64 aExpectedSize);
    // koException without a server or when it is not connected.
    void ServerCheck() const;

    const TkoModuleCollection &koModuleCollection() const { return m_modules; }
    const TkoCurrentModuleInfo &CurrentModuleInfo() const { return m_current; }

    // --- install and removal ---
    // Installs the package of that plain file name from the Modules folder; true when it was recorded. All or
    // nothing (koInstallTransaction.h): the tables, the default groups, the record and the module's
    // AfterSuccessfullyInstalled run in one transaction on each database; on any failure both roll back,
    // the package is unloaded, the failure is shown (a refusal by the kind and link rules silently) and the
    // result is false. Raises koException only before anything is done: no connected server, no usable
    // installed-modules table, or a transaction that cannot start.
    bool InstallModule(const QString &aFileName);
    // Removes the package's record and the records of every package installed after it (no module may be loaded).
    void UninstallModule(const QString &aFileName);
    virtual bool ModuleCanBeInstalled(TkoCustomModule *aModule);
    bool InstallModuleTables(TkoCustomModule *aModule);
    void AddModuleIntoSzn(const QString &aModuleName, const QString &aFileName, qint64 aSize);
    // Finishes or undoes an installation that ended between its two commits (the start and every installation).
    void RecoverHalfDoneInstalls();
    bool BuildDefaultGroupAndRights(TkoMainModule *aMainModule);

    // --- services ---
    void UnregisterModuleClass(const TkoModuleClass &aModuleClass) override;
    void RegisterModuleClass(const TkoModuleClass &aModuleClass) override;
    QString GetCurrentUserFullName() override;
    int32_t GetCurrentUserID() override;
    int32_t GetQueryOpenCount() override;
    int32_t GetTableOpenCount() override;
    bool GetServerIsConnected() override;
    int32_t GetModuleCount() override;
    bool GetCurrentUserIsAdmin() override;
    QString GetMainModuleName() override;
    bool GetServerIsUsedRemote() override;
    void ModuleShowInfo(const QString &aModuleName) override;
    QString UserFullName(int32_t aUserID) override;
    void QueryExec(TkoCustomModule *aCaller, const QString &aSQL) override;
    void QueryExec(TkoCustomModule *aCaller, const QString &aSQL, const QVariantList &aParams) override;
    void QueryExec(TkoCustomModule *aCaller, const QString &aSQL, const QVariantMap &aNamedParams) override;
    std::unique_ptr<DataSet> QueryOpen(TkoCustomModule *aCaller, const QString &aSQL) override;
    std::unique_ptr<DataSet> QueryOpen(TkoCustomModule *aCaller, const QString &aSQL,
                                       const QVariantList &aParams) override;
    std::unique_ptr<DataSet> QueryOpen(TkoCustomModule *aCaller, const QString &aSQL,
                                       const QVariantMap &aNamedParams) override;
    // Writable only for the loaded module that declares the table and names itself; read-only otherwise.
    std::unique_ptr<DataSet> TableOpen(TkoCustomModule *aCaller, const QString &aModuleName,
                                       const QString &aTableName) override;
    bool CallBooleanFunction(TkoCustomModule *aCaller, const QString &aModuleName, const QString &aFunctionName,
                             const TkoArgs &aParams) override;
    int32_t CallIntegerFunction(TkoCustomModule *aCaller, const QString &aModuleName, const QString &aFunctionName,
                                const TkoArgs &aParams) override;
    QObject *CallObjectFunction(TkoCustomModule *aCaller, const QString &aModuleName, const QString &aFunctionName,
                                const TkoArgs &aParams) override;
    void CallProcedure(TkoCustomModule *aCaller, const QString &aModuleName, const QString &aFunctionName,
                       const TkoArgs &aParams) override;
    QString CallStringFunction(TkoCustomModule *aCaller, const QString &aModuleName, const QString &aFunctionName,
                               const TkoArgs &aParams) override;
    QVariant CallVariantFunction(TkoCustomModule *aCaller, const QString &aModuleName, const QString &aFunctionName,
                                 const TkoArgs &aParams) override;
    void ShowMsg(const QString &aCaption, const QString &aText) override;
    TkoModalResult ShowMsgDlg(const QString &aCaption, const QString &aText, TkoMsgDlgType aType,
                              TkoMsgDlgButtons aButtons) override;
    // The loaded module's version; -1, -1 when no module of that name is loaded.
    void ModuleGetVersion(const QString &aModuleName, int32_t &aMajor, int32_t &aMinor) override;
    // A module of that name is loaded.
    bool ModuleIsInstalled(const QString &aModuleName) override;
    void CurrentUserShowInfo() override;
    std::unique_ptr<DataSet> TableOpenSznGroups(TkoMainModule *aMainModule) override;
    void UserAccountChangeGroup(TkoMainModule *aMainModule, int32_t aUserID, int32_t aGroupID) override;
    int32_t UserAccountCreate(TkoMainModule *aMainModule, const QString &aBaseName, int32_t aGroupID,
                              QString &aUserName, QString &aPassword) override;
    void UserAccountDelete(TkoMainModule *aMainModule, int32_t aUserID) override;
    void ChangeDataSetIndex(DataSet *aDataSet, const QString &aIndexName) override;
    void CloseLocalDatabase() override;
    void SetMasterDataSourceRelation(DataSet *aDataSet, DataSource *aMasterDataSource, const QString &aIndexName,
                                     const QString &aMasterFields) override;
    int32_t UserAccountCreate(TkoMainModule *aMainModule, const QString &aUserName, const QString &aPassword,
                              int32_t aGroupID) override;
    void UserAccountChangeNameAndPass(TkoMainModule *aMainModule, int32_t aUserID, const QString &aUserName,
                                      const QString &aPassword) override;
    void UserAccountChangePass(TkoMainModule *aMainModule, int32_t aUserID, const QString &aPassword) override;
    bool UserAccountExists(TkoMainModule *aMainModule, int32_t aUserID) override;
    int32_t AdministratorsGroupID(TkoMainModule *aMainModule) override;
    bool UserAccountResetPass(TkoMainModule *aMainModule, int32_t aUserID, QString &aUserName,
                              QString &aPassword) override;
    QList<int32_t> UserAccountsCreate(TkoMainModule *aMainModule, const QStringList &aBaseNames, int32_t aGroupID,
                                      QStringList &aUserNames, QStringList &aPasswords,
                                      const std::function<bool(int)> &aWaiting) override;
    bool UserAccountMayManage(TkoMainModule *aMainModule, int32_t aUserID) override;
    bool GroupMayBeGiven(TkoMainModule *aMainModule, int32_t aGroupID) override;
    bool FunctionExists(const QString &aModuleName, const QString &aFunctionName, const QString &aClassName) override;
    bool FunctionIsAllowed(TkoCustomModule *aCaller, const QString &aModuleName,
                           const QString &aFunctionName) override;
    void RefreshAvailableProcedures() override;
    std::unique_ptr<DataSet> TableLocalOpen(TkoCustomModule *aCaller, const QString &aFileName) override;
    bool TableLocalCreate(TkoCustomModule *aCaller, TkoTableDef *aTableDef, const QString &aFileName) override;
    // Only for the loaded module that declares the table and names itself; nothing otherwise.
    void TablePack(TkoCustomModule *aCaller, const QString &aModuleName, const QString &aTableName) override;
    void TransactionStart() override;
    void TransactionCommit() override;
    void TransactionRollback() override;
    bool TransactionInrogress() override;

private:
    void Report(const QString &aInfo);
    void ShowError(const QString &aText);
    void LoginCheck() const;
    // Refuses (koException) what the logged-in user may not do with accounts; an administrator may do all of
    // it. aUserID: the existing account worked on (-1: none; an ID without an account is not concerned);
    // aGroupID: the group given (NoGroupGiven: none); aCreating: a new account is made.
    static constexpr int32_t NoGroupGiven = INT32_MIN;
    void AccountRightsCheck(int32_t aUserID, int32_t aGroupID, bool aCreating);
    // What statements a module hands over may touch (see SqlStatementGuard).
    SqlStatementGuard ServiceGuard(TkoCustomModule *aCaller);
    // The narrowing rights of the loaded main module as keys.
    QHash<QString, QString> NarrowingKeys() const;
    // Accounts the logged-in user was found to manage, or made, during this login.
    QSet<int32_t> &ManagedAccounts();
    void RequireModulesTable();
    // The checked and quoted name of the installed-modules table for statements on the Internal database.
    QString ModulesTable() const;
    void ClearCurrentLoad();
    bool RunInstallSteps(TkoCustomModule *aModule);
    // Tells the loaded module it goes and unloads its package.
    void UnloadModule(TkoCustomModule *aModule);
    // The tables declared by the loaded modules other than aModule.
    QStringList TablesOfOtherModules(const TkoCustomModule *aModule) const;
    // Gives the server the declared form of every table of the module that no other loaded module declares,
    // so that its tables open with the declared field kinds; forgetting leaves the tables of other modules.
    void RegisterModuleTables(const TkoCustomModule *aModule);
    void ForgetModuleTables(const TkoCustomModule *aModule);
    // The function to run for a call by name: found, of that kind and allowed; none otherwise (a refusal is shown).
    TkoCustomFunction *PrepareCall(const QString &aModuleName, const QString &aFunctionName, const QString &aKind);
    TkoCustomFunction *FindFunction(const QString &aModuleName, const QString &aFunctionName) const;
    bool IsAllowed(const TkoCustomFunction *aFunction);
    // The caller names itself and is the loaded module that declares the table.
    bool CallerOwnsTable(TkoCustomModule *aCaller, const QString &aModuleName, const QString &aTableName) const;

    QPointer<TkoDatabaseServer> m_server;
    QPointer<TkoLoginAndRights> m_login;
    QPointer<TkoMessageDispatcher> m_dispatcher;
    QString m_modulesFolder;
    TkoModuleCollection m_modules;
    TkoCurrentModuleInfo m_current;
    // The tables of the Internal database, read once.
    QStringList m_internalTables;
    QSet<int32_t> m_managedAccounts;
    int32_t m_managedAccountsUser = -1;
    // The transaction of the installation running now, if any.
    TkoInstallTransaction *m_install = nullptr;
};
