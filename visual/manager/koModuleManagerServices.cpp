// The services a module asks of koAppServices, answered by the module manager.
#include "koModuleManager.h"

#include "koMsgDisp.h"

#include <koCustomModule.h>
#include <koDatabaseServer.h>
#include <koErrorDialog.h>
#include <koException.h>
#include <koFunctions.h>
#include <koLoginAndRights.h>
#include <koModuleKinds.h>
#include <koResStrVisual.h>
#include <koTableDefs.h>

#include <SqlConnection.h>
#include <SqlQuery.h>
#include <SqlStatementGuard.h>
#include <SqlTable.h>

#include <QtDebug>

namespace {

// Writes the service name and the exception's text to the info log. It is used where a service
// answers with a default value instead of passing the error on to the calling module.
void logIgnored(const char *aService, const std::exception &aError)
{
    qInfo().noquote() << aService << "answers its default:" << QString::fromUtf8(aError.what());
}

} // namespace

// Goes through UserFullName with the current ID, so the main module's lookup and the fallback
// apply here too. Without a login component the ID is -1.
QString TkoModuleManager::GetCurrentUserFullName()
{
    return UserFullName(GetCurrentUserID());
}

int32_t TkoModuleManager::GetCurrentUserID()
{
    // The QPointer is null both when no login component was wired and after it was destroyed, so
    // either case gives -1.
    return m_login ? m_login->GetCurrentUserID() : -1;
}

int32_t TkoModuleManager::GetQueryOpenCount()
{
    // ServerCheck raises when there is no server or it is not connected. That error, or any other
    // std::exception from the count, is logged and turned into -1, so a module never sees an
    // exception from this query.
    try {
        ServerCheck();
        return m_server->GetQueryOpenCount();
    } catch (const std::exception &error) {
        logIgnored("GetQueryOpenCount", error);
        return -1;
    }
}

int32_t TkoModuleManager::GetTableOpenCount()
{
    try {
        ServerCheck();
        return m_server->GetTableOpenCount();
    } catch (const std::exception &error) {
        logIgnored("GetTableOpenCount", error);
        return -1;
    }
}

bool TkoModuleManager::GetServerIsConnected()
{
    // Unlike the count services, this one does not go through ServerCheck and never raises: a
    // missing server just reads as not connected.
    return m_server && m_server->IsConnected();
}

int32_t TkoModuleManager::GetModuleCount()
{
    return m_modules.Count();
}

bool TkoModuleManager::GetCurrentUserIsAdmin()
{
    return m_login && m_login->GetCurrentUserIsAdmin();
}

QString TkoModuleManager::GetMainModuleName()
{
    // The name reported is the main module's objectName, and it is empty when no main module is
    // loaded.
    const TkoMainModule *mainModule = m_modules.GetkoMainModule();
    return mainModule ? mainModule->objectName() : QString();
}

bool TkoModuleManager::GetServerIsUsedRemote()
{
    // Remote use is reported only while connected. A server that was used remotely but has since
    // disconnected answers false.
    return m_server && m_server->IsConnected() && m_server->GetIsUsedRemote();
}

void TkoModuleManager::ModuleShowInfo(const QString &aModuleName)
{
    // The name must match a loaded module exactly, case included. An unknown name does nothing and
    // shows nothing.
    if (TkoCustomModule *module = m_modules.GetModuleByName(aModuleName))
        module->ShowModuleInfo();
}

QString TkoModuleManager::UserFullName(int32_t aUserID)
{
    QString fullName;
    // The main module gets the first chance to fill in the name. When it leaves it empty, or no
    // main module is loaded, the login component's current user name is used instead.
    if (TkoMainModule *mainModule = m_modules.GetkoMainModule())
        mainModule->TriggerUserGetFullName(aUserID, fullName);
    if (fullName.isEmpty() && m_login)
        fullName = m_login->CurrentUserName();
    return fullName;
}

SqlStatementGuard TkoModuleManager::ServiceGuard(TkoCustomModule *aCaller)
{
    // Every table of the Internal database, whichever database the statement runs on, unless the caller's
    // module declares a table of that name.
    if (m_internalTables.isEmpty()) {
        // The table names of the Internal database (Connection(true)) are read once and then
        // cached together with the login component's three system tables. They are not read again
        // while the list is non-empty. Only an empty result, for example an empty database with no
        // login component, makes later calls read again.
        m_internalTables = m_server->Connection(true).tableNames();
        if (m_login)
            m_internalTables << m_login->SznUsersTableName << m_login->SznGroupsTableName
                             << m_login->SznModuluTableName;
    }
    // Every cached table is refused unless the caller is the loaded module that owns a table of
    // that name. A null caller is refused every table. Example: module "Marks" declaring tblMarks
    // may touch tblMarks, but tblUsers stays refused.
    QStringList refused;
    for (const QString &table : std::as_const(m_internalTables))
        if (!aCaller || !CallerOwnsTable(aCaller, aCaller->objectName(), table))
            refused << table;
    return SqlStatementGuard(refused);
}

void TkoModuleManager::QueryExec(TkoCustomModule *aCaller, const QString &aSQL)
{
    // ServerCheck must come first because ServiceGuard and Connection both dereference m_server.
    // The guard scope lives until the function returns, so it covers the statement run on the
    // non-Internal connection below.
    ServerCheck();
    const SqlStatementGuard guard = ServiceGuard(aCaller);
    SqlConnection::GuardScope scope(m_server->Connection(false), guard, aSQL);
    m_server->QueryExec(false, aSQL);
}

void TkoModuleManager::QueryExec(TkoCustomModule *aCaller, const QString &aSQL, const QVariantList &aParams)
{
    // Same order as the plain overload: the connected server is checked, the guard is built for
    // this caller, and the scope is held while the positional parameters are bound and run.
    ServerCheck();
    const SqlStatementGuard guard = ServiceGuard(aCaller);
    SqlConnection::GuardScope scope(m_server->Connection(false), guard, aSQL);
    m_server->QueryExec(false, aSQL, aParams);
}

void TkoModuleManager::QueryExec(TkoCustomModule *aCaller, const QString &aSQL, const QVariantMap &aNamedParams)
{
    // Same order as the plain overload, for a statement with named parameters.
    ServerCheck();
    const SqlStatementGuard guard = ServiceGuard(aCaller);
    SqlConnection::GuardScope scope(m_server->Connection(false), guard, aSQL);
    m_server->QueryExec(false, aSQL, aNamedParams);
}

std::unique_ptr<DataSet> TkoModuleManager::QueryOpen(TkoCustomModule *aCaller, const QString &aSQL)
{
    ServerCheck();
    const SqlStatementGuard guard = ServiceGuard(aCaller);
    SqlConnection::GuardScope scope(m_server->Connection(false), guard, aSQL);
    // The data set is opened while the guard scope is still alive. The scope ends only when the
    // function returns the result.
    return m_server->QueryOpen(false, aSQL);
}

std::unique_ptr<DataSet> TkoModuleManager::QueryOpen(TkoCustomModule *aCaller, const QString &aSQL,
                                                     const QVariantList &aParams)
{
    ServerCheck();
    const SqlStatementGuard guard = ServiceGuard(aCaller);
    SqlConnection::GuardScope scope(m_server->Connection(false), guard, aSQL);
    return m_server->QueryOpen(false, aSQL, aParams);
}

std::unique_ptr<DataSet> TkoModuleManager::QueryOpen(TkoCustomModule *aCaller, const QString &aSQL,
                                                     const QVariantMap &aNamedParams)
{
    ServerCheck();
    const SqlStatementGuard guard = ServiceGuard(aCaller);
    SqlConnection::GuardScope scope(m_server->Connection(false), guard, aSQL);
    return m_server->QueryOpen(false, aSQL, aNamedParams);
}

bool TkoModuleManager::CallerOwnsTable(TkoCustomModule *aCaller, const QString &aModuleName,
                                       const QString &aTableName) const
{
    // The caller must name itself. A module passing another module's name never owns that table,
    // even if it declares a table of the same name. The name is compared case-sensitively.
    if (!aCaller || aCaller->objectName() != aModuleName)
        return false;
    // The first loaded module declaring the table owns it; table names are one name space, as in SQL.
    for (const TkoCustomModule *module : m_modules.Modules()) {
        const TkoTableDefinitions *definitions = module->koTableDefinitions();
        for (int i = 0; definitions && i < definitions->GetDefCount(); ++i) {
            if (definitions->GetDefs(i)->TableName().compare(aTableName, Qt::CaseInsensitive) == 0)
                return module == aCaller;
        }
    }
    return false;
}

std::unique_ptr<DataSet> TkoModuleManager::TableOpen(TkoCustomModule *aCaller, const QString &aModuleName,
                                                     const QString &aTableName)
{
    ServerCheck();
    // A caller that does not own the table still gets it, but read-only. No exception is raised
    // for that.
    const bool readOnly = !CallerOwnsTable(aCaller, aModuleName, aTableName);
    return m_server->TableOpen(false, aModuleName, aTableName, readOnly);
}

void TkoModuleManager::TablePack(TkoCustomModule *aCaller, const QString &aModuleName, const QString &aTableName)
{
    // A non-owner returns before ServerCheck. Its call does nothing and raises nothing, even with
    // no server connected.
    if (!CallerOwnsTable(aCaller, aModuleName, aTableName))
        return;
    ServerCheck();
    m_server->TablePack(false, aModuleName, aTableName);
}

// --- calls by name ---

TkoCustomFunction *TkoModuleManager::FindFunction(const QString &aModuleName, const QString &aFunctionName) const
{
    // Answers null for an unknown module or for a module without function definitions. Find may
    // also answer null for an unknown function name.
    const TkoCustomModule *module = m_modules.GetModuleByName(aModuleName);
    if (!module || !module->koFunctionDefinitions())
        return nullptr;
    return module->koFunctionDefinitions()->Find(aFunctionName);
}

bool TkoModuleManager::IsAllowed(const TkoCustomFunction *aFunction)
{
    // Without a login component nobody is logged in: only functions outside the rights may run.
    if (!m_login)
        return !aFunction->Rights();
    // Whether the function may run is decided by the login component, with no extra check here.
    return m_login->FunctionIsAllowed(aFunction);
}

TkoCustomFunction *TkoModuleManager::PrepareCall(const QString &aModuleName, const QString &aFunctionName,
                                                 const QString &aKind)
{
    TkoCustomFunction *function = FindFunction(aModuleName, aFunctionName);
    // A missing function or one of another kind is refused silently; only a rights refusal shows a
    // dialog. The ClassName comparison is what makes the callers' static_cast to the concrete
    // function type hold.
    if (!function || function->ClassName() != aKind)
        return nullptr;
    if (IsAllowed(function))
        return function;
    // The refusal is shown through ShowMsgDlg, so it goes to the dispatcher when one is wired.
    ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_FunctionNotAllowed), mtError, {mbOK});
    return nullptr;
}

bool TkoModuleManager::CallBooleanFunction(TkoCustomModule *aCaller, const QString &aModuleName,
                                           const QString &aFunctionName, const TkoArgs &aParams)
{
    // The result stays false when the call is refused or the function is not found. The caller
    // cannot tell that apart from a function that answered false.
    bool result = false;
    if (auto *function = static_cast<TkoBooleanFunction *>(
            PrepareCall(aModuleName, aFunctionName, TkoBooleanFunction::StaticClassName())))
        function->Execute(aCaller, aParams, result);
    return result;
}

int32_t TkoModuleManager::CallIntegerFunction(TkoCustomModule *aCaller, const QString &aModuleName,
                                              const QString &aFunctionName, const TkoArgs &aParams)
{
    // A refused or unknown function answers 0, the same value the function itself could return.
    int32_t result = 0;
    if (auto *function = static_cast<TkoIntegerFunction *>(
            PrepareCall(aModuleName, aFunctionName, TkoIntegerFunction::StaticClassName())))
        function->Execute(aCaller, aParams, result);
    return result;
}

QObject *TkoModuleManager::CallObjectFunction(TkoCustomModule *aCaller, const QString &aModuleName,
                                              const QString &aFunctionName, const TkoArgs &aParams)
{
    // Answers null when the call is refused or not found.
    QObject *result = nullptr;
    if (auto *function = static_cast<TkoObjectFunction *>(
            PrepareCall(aModuleName, aFunctionName, TkoObjectFunction::StaticClassName())))
        function->Execute(aCaller, aParams, result);
    return result;
}

void TkoModuleManager::CallProcedure(TkoCustomModule *aCaller, const QString &aModuleName,
                                     const QString &aFunctionName, const TkoArgs &aParams)
{
    // Nothing runs and nothing is reported when the procedure is refused for its kind or not
    // found.
    if (auto *function = static_cast<TkoProcedure *>(
            PrepareCall(aModuleName, aFunctionName, TkoProcedure::StaticClassName())))
        function->Execute(aCaller, aParams);
}

QString TkoModuleManager::CallStringFunction(TkoCustomModule *aCaller, const QString &aModuleName,
                                             const QString &aFunctionName, const TkoArgs &aParams)
{
    QString result;
    if (auto *function = static_cast<TkoStringFunction *>(
            PrepareCall(aModuleName, aFunctionName, TkoStringFunction::StaticClassName())))
        function->Execute(aCaller, aParams, result);
    return result;
}

QVariant TkoModuleManager::CallVariantFunction(TkoCustomModule *aCaller, const QString &aModuleName,
                                               const QString &aFunctionName, const TkoArgs &aParams)
{
    // A refused call answers an invalid QVariant.
    QVariant result;
    if (auto *function = static_cast<TkoVariantFunction *>(
            PrepareCall(aModuleName, aFunctionName, TkoVariantFunction::StaticClassName())))
        function->Execute(aCaller, aParams, result);
    return result;
}

bool TkoModuleManager::FunctionExists(const QString &aModuleName, const QString &aFunctionName, const QString &aClassName)
{
    const TkoCustomFunction *function = FindFunction(aModuleName, aFunctionName);
    // Only existence and kind are checked here. Rights are not, so a function may exist and still
    // be refused by the Call services.
    return function && function->ClassName() == aClassName;
}

bool TkoModuleManager::FunctionIsAllowed(TkoCustomModule *, const QString &aModuleName, const QString &aFunctionName)
{
    // The caller argument plays no part. The answer depends only on the function and the logged-in
    // user, and is false for an unknown function.
    const TkoCustomFunction *function = FindFunction(aModuleName, aFunctionName);
    return function && IsAllowed(function);
}

void TkoModuleManager::RefreshAvailableProcedures()
{
    // Does nothing when the shell set no handler.
    if (OnRefreshAvailableProcedures)
        OnRefreshAvailableProcedures(this);
}

// --- messages ---

void TkoModuleManager::ShowMsg(const QString &aCaption, const QString &aText)
{
    // The wired dispatcher takes precedence; the message presenter is used only without one.
    if (m_dispatcher) {
        m_dispatcher->ShowMsg(aCaption, aText);
        return;
    }
    koMessagePresenter().ShowMessage(aCaption, aText);
}

TkoModalResult TkoModuleManager::ShowMsgDlg(const QString &aCaption, const QString &aText, TkoMsgDlgType aType,
                                            TkoMsgDlgButtons aButtons)
{
    if (m_dispatcher)
        return m_dispatcher->ShowMsgDlg(aCaption, aText, aType, aButtons);
    return koMessagePresenter().ShowMessageDialog(aCaption, aText, aType, aButtons);
}

// --- modules and users ---

void TkoModuleManager::ModuleGetVersion(const QString &aModuleName, int32_t &aMajor, int32_t &aMinor)
{
    const TkoCustomModule *module = m_modules.GetModuleByName(aModuleName);
    // Both parts are -1 when no module of that exact name is loaded.
    aMajor = module ? module->Version().Major() : -1;
    aMinor = module ? module->Version().Minor() : -1;
}

bool TkoModuleManager::ModuleIsInstalled(const QString &aModuleName)
{
    return m_modules.GetModuleByName(aModuleName) != nullptr;
}

void TkoModuleManager::CurrentUserShowInfo()
{
    // Does nothing without a main module. The current ID is -1 when no login component is wired.
    if (TkoMainModule *mainModule = m_modules.GetkoMainModule())
        mainModule->TriggerUserShowInfo(GetCurrentUserID());
}

std::unique_ptr<DataSet> TkoModuleManager::TableOpenSznGroups(TkoMainModule *aMainModule)
{
    if (!aMainModule)
        return nullptr;
    // m_login is used only after LoginCheck. Loading the groups table with true also comes after
    // that check.
    LoginCheck();
    std::unique_ptr<DataSet> groups = m_login->TableOpenSznGroups(true);
    // Only an administrator may put anyone into the administrators' group: others are not offered it.
    if (groups && !m_login->GetCurrentUserIsAdmin()) {
        // A non-administrator gets the table filtered on the administrators' group ID. Example:
        // with that group's ID 1 the filter is "ID <> 1".
        groups->SetFilter(QStringLiteral("ID <> %1").arg(m_login->AdministratorsGroupID()));
        groups->SetFiltered(true);
    }
    return groups;
}

QHash<QString, QString> TkoModuleManager::NarrowingKeys() const
{
    QHash<QString, QString> keys;
    if (const TkoMainModule *mainModule = m_modules.GetkoMainModule()) {
        const QString name = mainModule->objectName();
        // Each narrowing function pair of the main module becomes a rights key, with the main
        // module's name put in front of both the key and the value.
        for (auto it = mainModule->NarrowingFunctions.constBegin(); it != mainModule->NarrowingFunctions.constEnd();
             ++it)
            keys.insert(TkoLoginAndRights::RightsKey(name, it.key()), TkoLoginAndRights::RightsKey(name, it.value()));
    }
    return keys;
}

QSet<int32_t> &TkoModuleManager::ManagedAccounts()
{
    // The cache belongs to one user ID. When a different user is logged in, it is emptied first,
    // so accounts checked for user 5 are not granted to user 7. m_login must not be null here.
    if (m_managedAccountsUser != m_login->GetCurrentUserID()) {
        m_managedAccounts.clear();
        m_managedAccountsUser = m_login->GetCurrentUserID();
    }
    return m_managedAccounts;
}

// The account services are reachable from every module and every logged-in user (students and teachers
// included), by name. An administrator may do everything; anyone else only what the lists of the main module
// let them do: manage the accounts of the records of a list whose whole right they hold, never their own
// account, never an account or a group with rights they have not got themselves.
void TkoModuleManager::AccountRightsCheck(int32_t aUserID, int32_t aGroupID, bool aCreating)
{
    // The checks run in order and the first failure throws koException, so an earlier refusal text
    // wins over a later one.
    if (m_login->GetCurrentUserIsAdmin())
        return;
    const auto refuse = [](const char *aText) { throw koException(QString::fromUtf8(aText)); };
    if (!m_login->GetIsUserLogged())
        refuse(_STR_AccountNotYours);
    const int adminGroup = m_login->AdministratorsGroupID();
    // Neither NoGroupGiven nor -1 counts as the administrators' group, so those values skip this
    // refusal.
    if (aGroupID != NoGroupGiven && aGroupID != -1 && aGroupID == adminGroup)
        refuse(_STR_AccountAdminOnly);
    TkoMainModule *mainModule = m_modules.GetkoMainModule();
    // An ID of -1, or one without an account, skips all of the account checks below. Only the
    // creation and group checks apply to it.
    if (aUserID != -1 && m_login->UserExists(aUserID)) {
        if (m_login->IsAdministrator(aUserID))
            refuse(_STR_AccountAdminOnly);
        if (aUserID == m_login->GetCurrentUserID())
            refuse(_STR_AccountOwnNotChanged);
        if (!m_login->AccountIsWithinRights(aUserID, NarrowingKeys()))
            refuse(_STR_AccountNotYours);
        // Only an account that passed the main module's check is cached. Later calls during the
        // same login skip TriggerUserMayManageAccount for it, but every check above still runs.
        if (!ManagedAccounts().contains(aUserID)) {
            if (!mainModule || !mainModule->TriggerUserMayManageAccount(aUserID))
                refuse(_STR_AccountNotYours);
            ManagedAccounts().insert(aUserID);
        }
    }
    // Creating asks the main module with -1, meaning no existing account. Without a main module,
    // creation is refused for non-administrators.
    if (aCreating && (!mainModule || !mainModule->TriggerUserMayManageAccount(-1)))
        refuse(_STR_AccountNotYours);
    // Any group other than NoGroupGiven is checked, -1 included, against the narrowing keys.
    if (aGroupID != NoGroupGiven && !m_login->GroupIsGivable(aGroupID, NarrowingKeys()))
        refuse(_STR_GroupNotGivable);
}

bool TkoModuleManager::UserAccountMayManage(TkoMainModule *aMainModule, int32_t aUserID)
{
    if (!aMainModule)
        return false;
    LoginCheck();
    try {
        // An ID of -1 is checked as creating a new account. Only koException means a refusal;
        // other exceptions, and LoginCheck's own, still reach the caller.
        AccountRightsCheck(aUserID, NoGroupGiven, aUserID == -1);
        return true;
    } catch (const koException &) {
        return false;
    }
}

bool TkoModuleManager::GroupMayBeGiven(TkoMainModule *aMainModule, int32_t aGroupID)
{
    if (!aMainModule)
        return false;
    LoginCheck();
    // Only the group's givability is asked here. Administrator status and the other account checks
    // of AccountRightsCheck play no part.
    return m_login->GroupIsGivable(aGroupID, NarrowingKeys());
}

void TkoModuleManager::UserAccountChangeGroup(TkoMainModule *aMainModule, int32_t aUserID, int32_t aGroupID)
{
    if (!aMainModule)
        return;
    LoginCheck();
    AccountRightsCheck(aUserID, aGroupID, false);
    // Reached only after the check passed, which means a refusal throws before anything is
    // changed.
    m_login->UserAccountChangeGroup(aUserID, aGroupID);
}

int32_t TkoModuleManager::UserAccountCreate(TkoMainModule *aMainModule, const QString &aBaseName, int32_t aGroupID,
                                            QString &aUserName, QString &aPassword)
{
    // The outputs are emptied first, so a refusal or a null main module leaves them empty.
    aUserName.clear();
    aPassword.clear();
    if (!aMainModule)
        return -1;
    LoginCheck();
    AccountRightsCheck(-1, aGroupID, true);
    const int32_t id = m_login->UserAccountCreate(aBaseName, aGroupID, aUserName, aPassword);
    // The new ID is cached as managed. This lets the same user change it later during this login
    // without asking the main module again.
    ManagedAccounts().insert(id);
    return id;
}

int32_t TkoModuleManager::UserAccountCreate(TkoMainModule *aMainModule, const QString &aUserName,
                                            const QString &aPassword, int32_t aGroupID)
{
    if (!aMainModule)
        return -1;
    LoginCheck();
    AccountRightsCheck(-1, aGroupID, true);
    // Same rule as the other overload, but the caller chooses the name and the password.
    const int32_t id = m_login->UserAccountCreate(aUserName, aPassword, aGroupID);
    ManagedAccounts().insert(id);
    return id;
}

QList<int32_t> TkoModuleManager::UserAccountsCreate(TkoMainModule *aMainModule, const QStringList &aBaseNames,
                                                    int32_t aGroupID, QStringList &aUserNames, QStringList &aPasswords,
                                                    const std::function<bool(int)> &aWaiting)
{
    aUserNames.clear();
    aPasswords.clear();
    if (!aMainModule)
        return {};
    LoginCheck();
    AccountRightsCheck(-1, aGroupID, true);
    // One rights check covers the whole batch, and every returned ID is cached as managed.
    // aWaiting is passed on unchanged.
    const QList<int32_t> ids = m_login->UserAccountsCreate(aBaseNames, aGroupID, aUserNames, aPasswords, aWaiting);
    for (const int32_t id : ids)
        ManagedAccounts().insert(id);
    return ids;
}

void TkoModuleManager::UserAccountDelete(TkoMainModule *aMainModule, int32_t aUserID)
{
    if (!aMainModule)
        return;
    LoginCheck();
    AccountRightsCheck(aUserID, NoGroupGiven, false);
    // The deletion goes ahead only after the account checks pass. A non-administrator may never
    // delete their own account or an administrator's.
    m_login->UserAccountDelete(aUserID);
}

void TkoModuleManager::UserAccountChangeNameAndPass(TkoMainModule *aMainModule, int32_t aUserID,
                                                    const QString &aUserName, const QString &aPassword)
{
    if (!aMainModule)
        return;
    LoginCheck();
    AccountRightsCheck(aUserID, NoGroupGiven, false);
    // The same account checks guard the change of name and password; no group is given.
    m_login->UserAccountChangeNameAndPass(aUserID, aUserName, aPassword);
}

void TkoModuleManager::UserAccountChangePass(TkoMainModule *aMainModule, int32_t aUserID, const QString &aPassword)
{
    if (!aMainModule)
        return;
    LoginCheck();
    AccountRightsCheck(aUserID, NoGroupGiven, false);
    // A non-administrator changing a password passes the same account checks as any other account
    // change.
    m_login->UserAccountChangePass(aUserID, aPassword);
}

bool TkoModuleManager::UserAccountExists(TkoMainModule *aMainModule, int32_t aUserID)
{
    if (!aMainModule)
        return false;
    LoginCheck();
    // -1 is never an existing account, and the login component is not asked about it.
    return aUserID != -1 && m_login->UserExists(aUserID);
}

int32_t TkoModuleManager::AdministratorsGroupID(TkoMainModule *aMainModule)
{
    if (!aMainModule)
        return -1;
    LoginCheck();
    return m_login->AdministratorsGroupID();
}

bool TkoModuleManager::UserAccountResetPass(TkoMainModule *aMainModule, int32_t aUserID, QString &aUserName,
                                            QString &aPassword)
{
    aUserName.clear();
    aPassword.clear();
    if (!aMainModule)
        return false;
    LoginCheck();
    // Unlike the other account services, resetting is only for administrators. Anyone else gets
    // koException, even for an account they manage.
    if (!m_login->GetCurrentUserIsAdmin())
        throw koException(QString::fromUtf8(_STR_AccountAdminOnly));
    // An unknown ID answers false with both outputs left empty.
    if (aUserID == -1 || !m_login->UserExists(aUserID))
        return false;
    // A new password is generated and stored before the name is read. The caller gets the name and
    // the plain password back.
    const QString password = TkoLoginAndRights::GenerateUserPass();
    m_login->UserAccountChangePass(aUserID, password);
    aUserName = m_login->UserNameOf(aUserID);
    aPassword = password;
    return true;
}

// --- the database server ---

void TkoModuleManager::ChangeDataSetIndex(DataSet *aDataSet, const QString &aIndexName)
{
    // Without a server this silently does nothing, where most other server services raise through
    // ServerCheck.
    if (m_server)
        m_server->ChangeDataSetIndex(aDataSet, aIndexName);
}

void TkoModuleManager::SetMasterDataSourceRelation(DataSet *aDataSet, DataSource *aMasterDataSource,
                                                   const QString &aIndexName, const QString &aMasterFields)
{
    // Also does nothing without a server; the connection state is not checked.
    if (m_server)
        m_server->SetMasterDataSourceRelation(aDataSet, aMasterDataSource, aIndexName, aMasterFields);
}

void TkoModuleManager::CloseLocalDatabase()
{
    // Raises through ServerCheck when there is no connected server.
    ServerCheck();
    m_server->CloseLocalDatabase();
}

std::unique_ptr<DataSet> TkoModuleManager::TableLocalOpen(TkoCustomModule *, const QString &aFileName)
{
    // The caller argument plays no part. No guard or ownership check applies to local tables.
    ServerCheck();
    return m_server->TableLocalOpen(aFileName);
}

bool TkoModuleManager::TableLocalCreate(TkoCustomModule *, TkoTableDef *aTableDef, const QString &aFileName)
{
    ServerCheck();
    // A null definition answers false only after ServerCheck has passed. Without a connected
    // server, even a null definition raises.
    return aTableDef && m_server->TableLocalCreate(*aTableDef, aFileName);
}

void TkoModuleManager::TransactionStart()
{
    // This acts on the server's transaction, shared by all modules, not on one per caller.
    ServerCheck();
    m_server->TransactionStart();
}

void TkoModuleManager::TransactionCommit()
{
    ServerCheck();
    m_server->TransactionCommit();
}

void TkoModuleManager::TransactionRollback()
{
    ServerCheck();
    m_server->TransactionRollback();
}

bool TkoModuleManager::TransactionInrogress()
{
    ServerCheck();
    // The server is checked first, so asking while disconnected raises instead of answering false.
    return m_server->TransactionInrogress();
}
