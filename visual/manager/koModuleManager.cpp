/*
 * Loads module packages as shared libraries, keeps them as items in a collection, and installs,
 * unloads and uninstalls them against the system and data connections. A load prepares m_current
 * and calls the package's initialize entry point. The load accepts the module only when m_current
 * then holds a registered module, which only RegisterModuleClass sets; during an installation that
 * callback also runs the install steps. The accepted module, its library and its finalize entry
 * move into a TkoModuleItem. InstallModule wraps one load in a TkoInstallTransaction that the
 * table step reaches through m_install, and unloading forgets table schemas, finalizes, frees the
 * module and unloads the library.
 */
#include "koModuleManager.h"

#include "koInstallTransaction.h"
#include "koMsgDisp.h"
#include "koResStrVisual.h"

#include <koCustomModule.h>
#include <koDatabaseServer.h>
#include <koErrorDialog.h>
#include <koException.h>
#include <koFunctions.h>
#include <koLinks.h>
#include <koLoginAndRights.h>
#include <koModuleClass.h>
#include <koModuleKinds.h>
#include <koModulePackage.h>
#include <koResStrBase.h>
#include <koSystemTables.h>
#include <koTableDefs.h>

#include <SqlConnection.h>
#include <SqlQuery.h>
#include <SqlTable.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QtDebug>

namespace {

QString text(const char *aText)
{
    return QString::fromUtf8(aText);
}

// The system's exceptions give their Czech message as UTF-8 in what().
QString messageOf(const std::exception &aError)
{
    return QString::fromUtf8(aError.what());
}

// Until a Main module is loaded, only Main or Extender fits; once one is loaded, only Standard or
// Extender fits, so a second Main is refused. Null entries in aLoaded are skipped.
bool kindFits(TkoModuleKind aKind, const QList<TkoCustomModule *> &aLoaded)
{
    const bool mainLoaded = std::any_of(aLoaded.begin(), aLoaded.end(), [](const TkoCustomModule *aModule) {
        return aModule && aModule->Kind() == TkoModuleKind::Main;
    });
    if (mainLoaded)
        return aKind == TkoModuleKind::Standard || aKind == TkoModuleKind::Extender;
    return aKind == TkoModuleKind::Main || aKind == TkoModuleKind::Extender;
}

const TkoCustomModule *findLoaded(const QList<TkoCustomModule *> &aLoaded, const QString &aName)
{
    for (const TkoCustomModule *module : aLoaded) {
        if (module && module->objectName() == aName)
            return module;
    }
    return nullptr;
}

// A Standard module needs at least one required link to a loaded Main module; other kinds start
// out satisfied. A missing required module fails the check unless its link is a TkoMainLink, and a
// loaded linked module older than the link's major.minor fails it too. For example, a Standard
// module whose only required link is a TkoMainLink to an unloaded module passes the loop but
// returns false.
bool linksSatisfied(const TkoCustomModule *aModule, const QList<TkoCustomModule *> &aLoaded)
{
    bool satisfied = aModule->Kind() != TkoModuleKind::Standard;
    const TkoModuleLinks *links = aModule->koModuleLinks();
    for (int i = 0; links && i < links->GetLinkCount(); ++i) {
        const TkoCustomLink *link = links->GetLinks(i);
        if (!link->Required())
            continue;
        const TkoCustomModule *linked = findLoaded(aLoaded, link->ModuleName());
        if (!linked) {
            if (link->ClassName() == TkoMainLink::StaticClassName())
                continue;
            return false;
        }
        if (linked->Version().CompareWith(link->ModuleVersionMajor(), link->ModuleVersionMinor()) == vcrOlder)
            return false;
        if (linked->Kind() == TkoModuleKind::Main)
            satisfied = true;
    }
    return satisfied;
}

} // namespace

// --- the collection ---

TkoModuleCollection::TkoModuleCollection() = default;
TkoModuleCollection::~TkoModuleCollection() = default;

// The collection keeps ownership; the returned reference stays valid only until the item is
// deleted.
TkoModuleItem &TkoModuleCollection::Add(std::unique_ptr<TkoModuleItem> aItem)
{
    m_items.push_back(std::move(aItem));
    return *m_items.back();
}

// aIndex must be a valid position; later items move down by one.
void TkoModuleCollection::Delete(int aIndex)
{
    m_items.erase(m_items.begin() + aIndex);
}

// Returns the first item whose module is Main; the cast assumes that such a module is a
// TkoMainModule.
TkoMainModule *TkoModuleCollection::GetkoMainModule() const
{
    for (const auto &item : m_items) {
        if (item->Module && item->Module->Kind() == TkoModuleKind::Main)
            return static_cast<TkoMainModule *>(item->Module.get());
    }
    return nullptr;
}

TkoCustomModule *TkoModuleCollection::GetModuleByName(const QString &aName) const
{
    for (const auto &item : m_items) {
        if (item->Module && item->Module->objectName() == aName)
            return item->Module.get();
    }
    return nullptr;
}

// Compares the stored file name exactly. LoadModulePackage stores full paths, so callers pass a
// full path.
bool TkoModuleCollection::IsModuleInstalled(const QString &aFileName) const
{
    return std::any_of(m_items.begin(), m_items.end(),
                       [&](const auto &aItem) { return aItem->FileName == aFileName; });
}

// Items whose module was reset, for example by UnregisterModuleClass, are left out.
QList<TkoCustomModule *> TkoModuleCollection::Modules() const
{
    QList<TkoCustomModule *> modules;
    for (const auto &item : m_items) {
        if (item->Module)
            modules.append(item->Module.get());
    }
    return modules;
}

bool koCheckInstallRules(const TkoCustomModule *aModule, const QList<TkoCustomModule *> &aLoaded)
{
    if (!aModule || !kindFits(aModule->Kind(), aLoaded))
        return false;
    return linksSatisfied(aModule, aLoaded);
}

// --- life cycle ---

TkoModuleManager::TkoModuleManager(QObject *aParent)
    : TkoApplicationServices(aParent)
{
}

// Exceptions are logged here, so none leaves the destructor.
TkoModuleManager::~TkoModuleManager()
{
    try {
        Finalize();
    } catch (const std::exception &error) {
        qWarning().noquote() << "Module manager finalization failed:" << messageOf(error);
    }
}

TkoDatabaseServer *TkoModuleManager::koDatabaseServer() const
{
    return m_server;
}

void TkoModuleManager::SetDatabaseServer(TkoDatabaseServer *aServer)
{
    m_server = aServer;
}

TkoLoginAndRights *TkoModuleManager::koLoginAndRights() const
{
    return m_login;
}

void TkoModuleManager::SetLoginAndRights(TkoLoginAndRights *aLogin)
{
    m_login = aLogin;
}

TkoMessageDispatcher *TkoModuleManager::koMessageDispatcher() const
{
    return m_dispatcher;
}

void TkoModuleManager::SetMessageDispatcher(TkoMessageDispatcher *aDispatcher)
{
    m_dispatcher = aDispatcher;
}

// Without a set folder, the "Modules" folder beside the executable is used.
QString TkoModuleManager::ModulesFolder() const
{
    if (!m_modulesFolder.isEmpty())
        return m_modulesFolder;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Modules"));
}

QString TkoModuleManager::BuildFullModuleFileName(const QString &aFileName) const
{
    return QDir(ModulesFolder()).filePath(aFileName);
}

// Returns -1 for a missing path and for one that is not a regular file, for example a directory.
qint64 TkoModuleManager::GetFileSize(const QString &aPath)
{
    const QFileInfo info(aPath);
    return info.isFile() ? info.size() : -1;
}

// Accepts only a bare name inside the modules folder: "a.so" passes, while "..", "sub/a.so",
// "C:a.so" and a name with a NUL character fail.
bool TkoModuleManager::IsPlainFileName(const QString &aFileName)
{
    if (aFileName.isEmpty() || aFileName == QLatin1String(".") || aFileName == QLatin1String(".."))
        return false;
    if (aFileName.contains(QLatin1Char('/')) || aFileName.contains(QLatin1Char('\\')) ||
        aFileName.contains(QLatin1Char(':')) || aFileName.contains(QChar(0)))
        return false;
    return !QDir::isAbsolutePath(aFileName);
}

void TkoModuleManager::Report(const QString &aInfo)
{
    if (OnUpdateInitializationInfo)
        OnUpdateInitializationInfo(this, aInfo);
}

void TkoModuleManager::ShowError(const QString &aText)
{
    ShowMsgDlg(koApplicationTitle(), aText, mtError, {mbOK});
}

void TkoModuleManager::ServerCheck() const
{
    if (!m_server)
        throw koException(text(_STR_NotServerAssigned));
    if (!m_server->IsConnected())
        throw koException(text(_STR_NotConnectedToServer));
}

void TkoModuleManager::LoginCheck() const
{
    if (!m_login)
        throw koException(text(_STR_NotLoginAndRightsAssigned));
}

// The name is validated before its existence is checked, so an invalid configured name is reported
// as invalid.
void TkoModuleManager::RequireModulesTable()
{
    koCheckSystemTableName(SznModuluTableName);
    if (!m_server->Connection(true).tableExists(SznModuluTableName))
        throw koException(text(_STR_TBL_TableWithNameNotOpen).arg(SznModuluTableName));
}

QString TkoModuleManager::ModulesTable() const
{
    return koSystemTableSql(m_server->Connection(true), SznModuluTableName);
}

// Returns false without loading anything when the server is still not connected after
// SetIsConnected(true). A load error is shown and returns false; otherwise the result is that of
// Login.
bool TkoModuleManager::Initialize()
{
    if (!m_server)
        throw koException(text(_STR_NotServerAssigned));
    LoginCheck();
    m_server->SetIsConnected(true);
    if (!m_server->IsConnected())
        return false;
    Report(text(_STR_INIT_LoadingModules));
    try {
        LoadModulePackages();
    } catch (const std::exception &error) {
        ShowError(messageOf(error));
        return false;
    }
    return Login();
}

// Logout runs first, so the modules still get their logout triggers before they are unloaded.
void TkoModuleManager::Finalize()
{
    Logout();
    UnloadModulePackages();
    if (m_server)
        m_server->SetIsConnected(false);
}

// Half-done installations are recovered before any module loads, and Installing is cleared so that
// these loads run no install steps. The rows are read fully first, so the query has finished
// before module code uses the connection. A failed package shows its own error and the loop goes
// on with the next row.
void TkoModuleManager::LoadModulePackages()
{
    ServerCheck();
    RequireModulesTable();
    RecoverHalfDoneInstalls();
    m_current.Installing = false;
    struct Row
    {
        QString File;
        qint64 Size;
    };
    QList<Row> rows;
    {
        QSqlQuery query = m_server->Connection(true).select(
            QStringLiteral("SELECT File, Size FROM %1 ORDER BY AutoID").arg(ModulesTable()));
        while (query.next())
            rows.append({query.value(0).toString(), query.value(1).toLongLong()});
    }
    for (const Row &row : rows) {
        Report(text(_STR_INIT_LoadingModule).arg(row.File));
        if (!IsPlainFileName(row.File)) {
            ShowError(text(_STR_ModuleFileNameNotPlain).arg(row.File));
            continue;
        }
        LoadModulePackage(BuildFullModuleFileName(row.File), row.Size);
    }
}

// A missing file always fails. A size mismatch fails only outside Debug: an expected 10240 bytes
// against 10241 found shows a warning and returns false.
bool TkoModuleManager::CheckModuleFile(const QString &aFullFileName, qint64 aExpectedSize)
{
    const qint64 size = GetFileSize(aFullFileName);
    if (size < 0) {
        ShowMsg(koApplicationTitle(), text(_STR_FileNotFound).arg(aFullFileName));
        return false;
    }
    if (!Debug && size != aExpectedSize) {
        ShowMsgDlg(koApplicationTitle(),
                   text(_STR_FileIncorrectSize)
                       .arg(aFullFileName, QString::number(aExpectedSize), QString::number(size)), mtWarning, {mbOK});
        return false;
    }
    return true;
}

// Installing is left as it is, because InstallModule sets it around the whole load.
void TkoModuleManager::ClearCurrentLoad()
{
    m_current.Module.reset();
    m_current.ModuleClass = nullptr;
    m_current.FileName.clear();
    m_current.Registered = false;
    m_current.Loading = false;
}

TkoCustomModule *TkoModuleManager::LoadModulePackage(const QString &aFullFileName, qint64 aExpectedSize)
{
    // A previous load must never leave a module or a "registered" mark behind for this one.
    ClearCurrentLoad();
    if (!CheckModuleFile(aFullFileName, aExpectedSize))
        return nullptr;
    koRegisterSharedMetaTypes();
    auto library = std::make_unique<QLibrary>(aFullFileName);
    TkoModuleFinalizeProc finalize = nullptr;
    TkoCustomModule *loaded = nullptr;
    m_current.FileName = aFullFileName;
    m_current.Loading = true;
    try {
        if (!library->load())
            throw koException(text(_STR_PackageLoad).arg(aFullFileName, library->errorString()));
        // Both entry points are resolved before either is called. When one is missing, finalize is
        // reset, so the cleanup below calls nothing from this package.
        auto initialize = reinterpret_cast<TkoModuleInitializeProc>(library->resolve(koModuleInitializeName));
        finalize = reinterpret_cast<TkoModuleFinalizeProc>(library->resolve(koModuleFinalizeName));
        if (!initialize || !finalize) {
            finalize = nullptr;
            throw koException(text(_STR_PackageEntryPoints).arg(aFullFileName));
        }
        if (!initialize()) {
            m_current.Registered = false;
            throw koException(text(_STR_PackageInitialize).arg(aFullFileName));
        }
        // An initialize that returns true without a registration leaves loaded null: the package
        // is finalized and unloaded below, with no error shown.
        if (m_current.Registered && m_current.Module) {
            auto item = std::make_unique<TkoModuleItem>();
            loaded = m_current.Module.get();
            item->Module = std::move(m_current.Module);
            item->ModuleClass = m_current.ModuleClass;
            item->FileName = aFullFileName;
            // Ownership of the library moves into the item, so the cleanup below does not unload
            // it.
            item->PackageHandle = std::move(library);
            item->Finalize = finalize;
            m_modules.Add(std::move(item));
        }
    } catch (const std::exception &error) {
        loaded = nullptr;
        m_current.Registered = false;
        ShowError(messageOf(error));
    }
    // Table schemas are registered only for an accepted module, and only after it is in the
    // collection.
    if (loaded)
        RegisterModuleTables(loaded);
    if (!loaded) {
        // A refused or failed package: its finalization frees a module made for it; the module's code lives
        // in the package, so nothing of it may outlive the unload. A refused installation may have registered
        // tables already.
        m_current.Registered = false;
        // m_current.Module is null here unless a refused module was never moved into an item.
        ForgetModuleTables(m_current.Module.get());
        if (finalize)
            finalize();
        m_current.Module.reset();
        // QLibrary objects of one file share one handle, and unload() of either unmaps it: a refused second
        // load of a loaded package must leave it mapped for the module that runs from it.
        if (library && library->isLoaded() && !m_modules.IsModuleInstalled(aFullFileName))
            library->unload();
    }
    ClearCurrentLoad();
    return loaded;
}

// A registration outside a load only logs a warning. A second registration within one load is
// refused, and the first one stays.
void TkoModuleManager::RegisterModuleClass(const TkoModuleClass &aModuleClass)
{
    if (!m_current.Loading) {
        qWarning().noquote() << text(_STR_RegistrationOutsideLoad).arg(aModuleClass.ClassName);
        return;
    }
    if (m_current.ModuleClass) {
        ShowError(text(_STR_SecondModuleRegistration).arg(m_current.FileName, aModuleClass.ClassName));
        return;
    }
    m_current.Registered = true;
    Report(text(_STR_INIT_CreateModule));
    m_current.ModuleClass = &aModuleClass;
    try {
        m_current.Module = TkoCustomModule::CreateWithApplication(aModuleClass, QCoreApplication::instance());
    } catch (const std::exception &error) {
        m_current.Registered = false;
        ShowError(messageOf(error));
        return;
    }
    // A name already in the collection refuses the new module: it is freed and the load later
    // finds Registered false.
    if (m_modules.GetModuleByName(m_current.Module->objectName())) {
        m_current.Registered = false;
        ShowError(text(_STR_ModuleNameAlreadyLoaded).arg(m_current.Module->objectName()));
        m_current.Module.reset();
        return;
    }
    // During an installation, Registered takes the result of the install steps, so a failed step
    // makes the load refuse the module.
    if (m_current.Installing)
        m_current.Registered = RunInstallSteps(m_current.Module.get());
}

// The order is the rules, then the tables, then, for a Main module only, the default group and
// rights. A thrown error is shown and counts as a refusal.
bool TkoModuleManager::RunInstallSteps(TkoCustomModule *aModule)
{
    try {
        if (!ModuleCanBeInstalled(aModule))
            return false;
        if (!InstallModuleTables(aModule))
            return false;
        if (aModule->Kind() == TkoModuleKind::Main && !BuildDefaultGroupAndRights(static_cast<TkoMainModule *>(aModule)))
            return false;
        return true;
    } catch (const std::exception &error) {
        ShowError(messageOf(error));
        return false;
    }
}

void TkoModuleManager::UnregisterModuleClass(const TkoModuleClass &aModuleClass)
{
    // A refused package only frees what it made itself: the same package may already be loaded under its
    // own item, which must stay.
    if (m_current.Loading && !m_current.Registered) {
        if (m_current.ModuleClass == &aModuleClass)
            m_current.Module.reset();
        return;
    }
    // Outside a refused load, every item whose class matches loses its module. The item stays and
    // is skipped by Modules() from then on.
    for (int i = m_modules.Count() - 1; i >= 0; --i) {
        TkoModuleItem &item = m_modules.Item(i);
        if (item.ModuleClass == &aModuleClass)
            item.Module.reset();
    }
}

// Packages are unloaded from the last to the first, the reverse of their load order.
void TkoModuleManager::UnloadModulePackages()
{
    while (m_modules.Count() > 0)
        UnloadModulePackage(m_modules.Count() - 1);
}

// Schemas are forgotten while the module still exists, because ForgetModuleTables reads its table
// definitions.
void TkoModuleManager::UnloadModulePackage(int aIndex)
{
    TkoModuleItem &item = m_modules.Item(aIndex);
    ForgetModuleTables(item.Module.get());
    if (item.Finalize)
        item.Finalize();
    // Freed by the finalization normally; a package that did not unregister must not keep its module alive
    // past the unload of its code.
    item.Module.reset();
    if (item.PackageHandle)
        item.PackageHandle->unload();
    m_modules.Delete(aIndex);
}

// Without a login component, or when the login fails, no module gets a login trigger.
bool TkoModuleManager::Login()
{
    if (!m_login || !m_login->Login())
        return false;
    const int32_t userID = m_login->GetCurrentUserID();
    for (TkoCustomModule *module : m_modules.Modules())
        module->TriggerUserLogin(userID);
    return true;
}

// The user ID is read before the logout, so the modules get the ID of the user leaving.
void TkoModuleManager::Logout()
{
    const int32_t userID = GetCurrentUserID();
    for (TkoCustomModule *module : m_modules.Modules())
        module->TriggerUserLogout(userID);
    if (m_login)
        m_login->Logout();
}

void TkoModuleManager::TriggerToBeDestroyed()
{
    const QList<TkoCustomModule *> modules = m_modules.Modules();
    for (auto it = modules.rbegin(); it != modules.rend(); ++it)
        (*it)->TriggerToBeDestroyed();
}

// --- install and removal ---

bool TkoModuleManager::InstallModule(const QString &aFileName)
{
    ServerCheck();
    RequireModulesTable();
    if (!IsPlainFileName(aFileName)) {
        ShowError(text(_STR_ModuleFileNameNotPlain).arg(aFileName));
        return false;
    }
    Report(text(_STR_INIT_InstallingModule).arg(aFileName));
    RecoverHalfDoneInstalls();
    const QString fullName = BuildFullModuleFileName(aFileName);
    const qint64 size = GetFileSize(fullName);
    // Tables, groups, the record and the module's own configuration stand or fall together.
    TkoInstallTransaction transaction(m_server->Connection(false), m_server->Connection(true));
    m_install = &transaction;
    // Runs on every return, so m_install never outlives the transaction it points at.
    const auto endInstall = qScopeGuard([this] {
        m_install = nullptr;
        // An installing mark left behind would turn a later plain load into an installation.
        m_current.Installing = false;
    });
    TkoCustomModule *module = nullptr;
    QString failure;
    try {
        m_current.Installing = true;
        // The table creation inside the load runs within the open transaction, and
        // InstallModuleTables records new tables in it through m_install.
        module = LoadModulePackage(fullName, size);
        m_current.Installing = false;
        if (!module) {
            // Refused (silently, by the kind and link rules) or failed in a step that showed why; the package
            // is unloaded already.
            transaction.Rollback();
            return false;
        }
        Report(text(_STR_INIT_RegisteringModule));
        // The record stores the plain file name, which LoadModulePackages later resolves in the
        // modules folder, and it joins the system side's transaction.
        AddModuleIntoSzn(module->objectName(), aFileName, size);
        Report(text(_STR_INIT_ConfigureModule));
        module->TriggerAfterSuccessfullyInstalled();
        // The journal is set just before the commit, so only a module that passed every step is
        // journaled.
        transaction.SetJournal(aFileName, module->objectName());
        transaction.Commit();
        return true;
    } catch (const std::exception &error) {
        failure = messageOf(error);
    } catch (...) {
        failure = text(_STR_ModuleInstallUnknownError);
    }
    // The module goes before the rollback, so that whatever it still writes on its way out is undone too.
    if (module)
        UnloadModule(module);
    transaction.Rollback();
    ShowError(text(_STR_ModuleInstallFailed).arg(aFileName, failure));
    return false;
}

// Finds the item by module pointer from the end; a module not in the collection is left alone. A
// failing TriggerToBeDestroyed is logged and the unload still goes ahead.
void TkoModuleManager::UnloadModule(TkoCustomModule *aModule)
{
    for (int i = m_modules.Count() - 1; i >= 0; --i) {
        if (m_modules.GetkoModules(i) != aModule)
            continue;
        try {
            aModule->TriggerToBeDestroyed();
        } catch (const std::exception &error) {
            qWarning().noquote() << "Module" << aModule->objectName() << "failed before its unload:" << messageOf(error);
        } catch (...) {
            qWarning().noquote() << "Module" << aModule->objectName() << "failed before its unload";
        }
        UnloadModulePackage(i);
        return;
    }
}

void TkoModuleManager::UninstallModule(const QString &aFileName)
{
    // Only the last path component is matched, so "dir/a.so" finds the record "a.so".
    const QString fileName = QFileInfo(aFileName).fileName();
    if (m_modules.Count() > 0)
        throw koException(text(_STR_FailedUninstall_SomeModulesAreLoaded).arg(fileName));
    ServerCheck();
    RequireModulesTable();
    SqlConnection &conn = m_server->Connection(true);
    QVariant autoID;
    {
        // Compared here, not in SQL, so that the match is exact on either engine.
        QSqlQuery query =
            conn.select(QStringLiteral("SELECT File, AutoID FROM %1 ORDER BY AutoID").arg(ModulesTable()));
        while (query.next()) {
            if (query.value(0).toString() == fileName) {
                autoID = query.value(1);
                break;
            }
        }
        // The query is finished before the delete runs on the same connection.
        query.finish();
    }
    // An unknown file name deletes nothing and raises no error.
    if (!autoID.isValid())
        return;
    // Removes the matching record and every later one: with records at AutoID 1, 2 and 3 and a
    // match at 2, records 2 and 3 go.
    conn.exec(QStringLiteral("DELETE FROM %1 WHERE AutoID >= ?").arg(ModulesTable()), {autoID.toLongLong()});
}

// An installation that ended between its two commits is finished or undone (see TkoInstallTransaction).
void TkoModuleManager::RecoverHalfDoneInstalls()
{
    SqlConnection &internal = m_server->Connection(true);
    // A module counts as installed when the modules table has a record whose ID is its name.
    TkoInstallTransaction::RecoverHalfDone(m_server->Connection(false), [this, &internal](const QString &aModule) {
        return internal.selectValue(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID = ?").arg(ModulesTable()), {aModule})
                   .toInt()
            > 0;
    });
}

bool TkoModuleManager::ModuleCanBeInstalled(TkoCustomModule *aModule)
{
    return koCheckInstallRules(aModule, m_modules.Modules());
}

bool TkoModuleManager::InstallModuleTables(TkoCustomModule *aModule)
{
    ServerCheck();
    const QStringList otherModulesTables = TablesOfOtherModules(aModule);
    const TkoTableDefinitions *definitions = aModule->koTableDefinitions();
    SqlConnection &data = m_server->Connection(false);
    for (int i = 0; definitions && i < definitions->GetDefCount(); ++i) {
        const TkoTableDef &tableDef = *definitions->GetDefs(i);
        // Existence is read before TableCreateOrUpdate, so only tables that this step creates are
        // recorded for dropping. Outside InstallModule m_install is null and nothing is recorded.
        const bool existed = data.tableExists(tableDef.TableName());
        if (!m_server->TableCreateOrUpdate(false, tableDef, otherModulesTables))
            return false;
        if (!existed && m_install)
            m_install->TableCreated(tableDef.TableName());
    }
    return true;
}

// Collects the table names declared by every other loaded module, duplicates included; a module
// without definitions adds none.
QStringList TkoModuleManager::TablesOfOtherModules(const TkoCustomModule *aModule) const
{
    QStringList tables;
    for (const TkoCustomModule *module : m_modules.Modules()) {
        if (module == aModule || !module->koTableDefinitions())
            continue;
        for (int i = 0; i < module->koTableDefinitions()->GetDefCount(); ++i)
            tables.append(module->koTableDefinitions()->GetDefs(i)->TableName());
    }
    return tables;
}

// A table that another loaded module declares is skipped; the comparison ignores case.
void TkoModuleManager::RegisterModuleTables(const TkoCustomModule *aModule)
{
    const TkoTableDefinitions *definitions = aModule ? aModule->koTableDefinitions() : nullptr;
    if (!m_server || !definitions)
        return;
    const QStringList otherModulesTables = TablesOfOtherModules(aModule);
    for (int i = 0; i < definitions->GetDefCount(); ++i) {
        const TkoTableDef &tableDef = *definitions->GetDefs(i);
        if (!otherModulesTables.contains(tableDef.TableName(), Qt::CaseInsensitive))
            m_server->RegisterTableDef(tableDef);
    }
}

// A table that another loaded module still declares keeps its registered schema.
void TkoModuleManager::ForgetModuleTables(const TkoCustomModule *aModule)
{
    const TkoTableDefinitions *definitions = aModule ? aModule->koTableDefinitions() : nullptr;
    if (!m_server || !definitions)
        return;
    const QStringList otherModulesTables = TablesOfOtherModules(aModule);
    for (int i = 0; i < definitions->GetDefCount(); ++i) {
        const QString tableName = definitions->GetDefs(i)->TableName();
        if (!otherModulesTables.contains(tableName, Qt::CaseInsensitive))
            m_server->UnregisterTableSchema(tableName);
    }
}

void TkoModuleManager::AddModuleIntoSzn(const QString &aModuleName, const QString &aFileName, qint64 aSize)
{
    ServerCheck();
    m_server->Connection(true).exec(
        QStringLiteral("INSERT INTO %1 (ID, File, Size) VALUES (?, ?, ?)").arg(ModulesTable()),
        {aModuleName, aFileName, aSize});
}

// A null module gives false. LoginCheck throws when no login component is set.
bool TkoModuleManager::BuildDefaultGroupAndRights(TkoMainModule *aMainModule)
{
    LoginCheck();
    return aMainModule && m_login->BuildDefaultGroupAndRights(*aMainModule);
}
