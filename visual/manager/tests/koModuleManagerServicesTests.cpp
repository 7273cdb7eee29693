// The services modules ask of koAppServices: calls by name with the rights check, tables, users, messages.
#include "koTestReady.h"
#include "managerTestKit.h"

#include <koApplicationServices.h>
#include <koDataField.h>
#include <koException.h>
#include <koModuleKinds.h>
#include <koProgramTitle.h>
#include <koResStrVisual.h>
#include <koReportFunctions.h>

#include <PgCluster.h>
#include <SqlConnection.h>
#include <SqlTable.h>

#include <QCoreApplication>
#include <QGuiApplication>

namespace {

// Numbers the per-test databases; the prefix increment in SetUp makes the first test's database
// "msrv1", the next "msrv2", and so on.
int g_databaseNumber = 0;

// tstMain, tstStandard and tstExtender installed; users "ucitel" (group Učitelé, which may run
// tstMain.Secured) and "zak" (group Žáci, no rights) besides the administrator.
class ManagerServicesTest : public ::testing::TestWithParam<TestEngine>
{
protected:
    // Builds a fresh kit on the engine the suite was instantiated with, installs the three test
    // packages, then creates the groups and the two extra accounts; shown messages and events are
    // cleared last, so each test sees only what it triggers itself.
    void SetUp() override
    {
        m_kit = std::make_unique<ManagerTestKit>(GetParam(), QStringLiteral("msrv%1").arg(++g_databaseNumber));
        KO_REQUIRE_READY(*m_kit);
        // The file name is streamed into the failure message, so a failed install names the
        // package that broke.
        for (const QString file : {"tstMain.so", "tstStandard.so", "tstExtender.so"})
            ASSERT_TRUE(manager().InstallModule(file)) << qPrintable(file);
        TkoLoginAndRights &login = kit().login();
        // The extra group Žáci is given an empty rights list, so its members may run only
        // functions that need no rights.
        ASSERT_TRUE(login.BuildDefaultGroupAndRights(QStringLiteral("tstMain"), {{QStringLiteral("Žáci"), {}}}));
        // groupID runs after BuildDefaultGroupAndRights because the group rows exist only from
        // then on.
        login.UserAccountCreate(QStringLiteral("ucitel"), QStringLiteral("heslo1"), groupID(QStringLiteral("Učitelé")));
        login.UserAccountCreate(QStringLiteral("zak"), QStringLiteral("heslo2"), groupID(QStringLiteral("Žáci")));
        // Installation and account creation may show messages or record events; clearing here
        // keeps them out of every test's checks.
        kit().shown().clear();
        kit().clearEvents();
    }

    // Reads the group's ID by its exact caption straight from tblSznGroups through the kit's
    // server connection rather than through the manager.
    int groupID(const QString &aCaption)
    {
        return kit().server().Connection(true)
            .selectValue(QStringLiteral("SELECT ID FROM tblSznGroups WHERE Caption = ?"), {aCaption})
            .toInt();
    }

    // Queues the password for the next login prompt, then logs in; a name missing from the table
    // gets an empty password from QHash::value, and the login is then expected to fail.
    void logIn(const QString &aUserName)
    {
        // The passwords of ucitel and zak are the ones given to UserAccountCreate in SetUp.
        static const QHash<QString, QString> passwords{
            {"admin", "tajne1"}, {"ucitel", "heslo1"}, {"zak", "heslo2"}};
        kit().queueLogin(aUserName, passwords.value(aUserName));
        ASSERT_TRUE(kit().login().Login()) << qPrintable(aUserName);
    }

    // The module returned here is passed as the caller to the manager's services, which decide
    // rights and table ownership by it.
    TkoCustomModule *module(const QString &aName) { return manager().koModuleCollection().GetModuleByName(aName); }
    ManagerTestKit &kit() { return *m_kit; }
    TkoModuleManager &manager() { return m_kit->manager(); }
    // Owned by the fixture and replaced in every SetUp, so no database or login state passes from
    // one test to the next.
    std::unique_ptr<ManagerTestKit> m_kit;
};

// Chooses which of the manager's typed call methods callAs uses for a row of the CallsByName
// table.
enum class CallKind { Procedure, Boolean, Integer, String, Variant, Object };

// One row of the CallsByName table: who is logged in, which module function is called and as what
// kind, and the expected result, refusal and recorded events.
struct CallCase
{
    const char *Title;
    const char *User;
    const char *Module;
    const char *Function;
    CallKind Kind;
    TkoArgs Args;
    QVariant Result; // as a variant; an object result as its name
    // True when the rights check must refuse the call and show exactly one error dialog.
    bool Refused;
    // Events the called modules record, compared in order with kit().events() after the call.
    QStringList Events;
};

// Dispatches to the manager's method matching Kind and wraps the answer in a QVariant so one table
// can compare every kind; a procedure gives an invalid QVariant, and an object function gives its
// object's name, or an invalid QVariant when it returns null.
QVariant callAs(TkoModuleManager &aManager, TkoCustomModule *aCaller, const CallCase &aCase)
{
    const QString module = QString::fromUtf8(aCase.Module);
    const QString function = QString::fromUtf8(aCase.Function);
    switch (aCase.Kind) {
    case CallKind::Procedure:
        aManager.CallProcedure(aCaller, module, function, aCase.Args);
        return {};
    case CallKind::Boolean: return aManager.CallBooleanFunction(aCaller, module, function, aCase.Args);
    case CallKind::Integer: return aManager.CallIntegerFunction(aCaller, module, function, aCase.Args);
    case CallKind::String: return aManager.CallStringFunction(aCaller, module, function, aCase.Args);
    case CallKind::Variant: return aManager.CallVariantFunction(aCaller, module, function, aCase.Args);
    case CallKind::Object: {
        QObject *object = aManager.CallObjectFunction(aCaller, module, function, aCase.Args);
        // For the "object result" row, Self on tstMain is expected to give the name "tstMain".
        return object ? object->objectName() : QVariant();
    }
    }
    // Reached only when Kind holds a value outside the listed enumerators.
    return {};
}

} // namespace

// Each row logs in its user, calls from tstStandard as the caller, and checks the result, the
// events the modules record and whether the rights dialog appears; unknown modules or functions,
// names in another letter case and calls of the wrong kind all give an empty result and show
// nothing.
TEST_P(ManagerServicesTest, CallsByName)
{
    // Example: "integer result" passes 21 to Twice and expects 42; the wrong-kind rows expect the
    // empty value of the kind asked for, so a string call gives QString() and a Boolean call gives
    // false.
    const QList<CallCase> cases{
        {"unknown module", "admin", "tstNeni", "Plain", CallKind::Procedure, {}, {}, false, {}},
        {"unknown function", "admin", "tstMain", "Neni", CallKind::String, {}, QString(), false, {}},
        {"names are exact", "admin", "tstMain", "plain", CallKind::Procedure, {}, {}, false, {}},
        {"module names are exact", "admin", "TSTMAIN", "Plain", CallKind::Procedure, {}, {}, false, {}},
        {"wrong kind: a procedure called as a string function", "admin", "tstMain", "Plain", CallKind::String, {},
         QString(), false, {}},
        {"wrong kind: an integer function called as a Boolean one", "admin", "tstMain", "Twice", CallKind::Boolean,
         {TkoArg::integer(2)}, false, false, {}},
        {"without rights for anybody logged in", "zak", "tstMain", "Plain", CallKind::Procedure,
         {TkoArg::integer(7)}, {}, false, {"tstMain:Plain:tstStandard:7"}},
        {"under rights for the administrator", "admin", "tstMain", "Secured", CallKind::Procedure, {}, {}, false,
         {"tstMain:Secured"}},
        {"under rights for a member of a group that may", "ucitel", "tstMain", "Secured", CallKind::Procedure, {}, {},
         false, {"tstMain:Secured"}},
        {"under rights refused", "zak", "tstMain", "Secured", CallKind::Procedure, {}, {}, true, {}},
        {"another module's function under rights refused", "ucitel", "tstExtender", "Mark", CallKind::Procedure, {},
         {}, true, {}},
        {"Boolean result", "zak", "tstMain", "IsTrue", CallKind::Boolean, {}, true, false, {}},
        {"integer result", "zak", "tstMain", "Twice", CallKind::Integer, {TkoArg::integer(21)}, 42, false, {}},
        {"string result", "zak", "tstMain", "Echo", CallKind::String, {TkoArg::string("ahoj")}, QString("ahoj"), false,
         {}},
        {"variant result", "zak", "tstMain", "Answer", CallKind::Variant, {}, 42, false, {}},
        {"object result", "zak", "tstMain", "Self", CallKind::Object, {}, QString("tstMain"), false, {}},
        {"a procedure without handler does nothing", "zak", "tstMain", "NoHandler", CallKind::Procedure, {}, {}, false,
         {}},
        {"a module calling another by name", "zak", "tstStandard", "Hello", CallKind::String,
         {TkoArg::string("ahoj")}, QString("ahoj"), false, {}},
    };
    for (const CallCase &c : cases) {
        SCOPED_TRACE(c.Title);
        // Logs in again for every row because the rows run as different users and the rights check
        // follows whoever is logged in.
        logIn(QString::fromUtf8(c.User));
        // Cleared after the login so that anything the login shows or records is not taken for the
        // call's output.
        kit().shown().clear();
        kit().clearEvents();

        // tstStandard is the caller in every row, including the row where tstStandard itself is
        // the module called.
        const QVariant result = callAs(manager(), module(QStringLiteral("tstStandard")), c);

        EXPECT_EQ(result, c.Result);
        EXPECT_EQ(kit().events(), c.Events);
        // A refusal must show one error dialog with the program title, the fixed Czech text and
        // only an OK button.
        if (c.Refused) {
            ASSERT_EQ(kit().shown().size(), 1);
            const ShownMessage &message = kit().shown().at(0);
            EXPECT_EQ(message.Kind, QStringLiteral("dlg"));
            EXPECT_EQ(message.Caption, koProgramTitle());
            EXPECT_EQ(message.Text, QStringLiteral("Nemáte oprávnění použít tuto funkci."));
            EXPECT_EQ(message.Type, mtError);
            EXPECT_EQ(message.Buttons, TkoMsgDlgButtons({mbOK}));
        } else {
            // On failure the texts that were shown are printed, one per line.
            EXPECT_TRUE(kit().shown().isEmpty()) << qPrintable(kit().shownTexts().join('\n'));
        }
    }
}

// Report scripts call module functions by name through the real manager: whatever does not reach a function
// of the kind asked for (a module not loaded, a function it does not declare, one of another kind) gives the
// neutral result -1, empty or false, not the manager's empty value.
TEST_P(ManagerServicesTest, ReportScriptCallsThatReachNoFunctionGiveTheNeutralResult)
{
    // zak has no rights, so what follows exercises only how missing functions are answered; the
    // three checks before the cases confirm that existing functions still give their own results.
    logIn(QStringLiteral("zak"));
    TkoReportFunctions script;
    const QString main = QStringLiteral("tstMain");
    // Twice given an empty argument string yields 0, its own result, which differs from the
    // neutral -1 expected for a miss.
    EXPECT_EQ(script.ExecuteIntegerFunction(main, QStringLiteral("Twice"), QString()), QVariant(0))
        << "a function that is there gives its own result, 0 for no argument";
    EXPECT_EQ(script.ExecuteStringFunction(main, QStringLiteral("Echo"), QStringLiteral("ahoj")), QVariant(QStringLiteral("ahoj")));
    EXPECT_EQ(script.ExecuteBooleanFunction(main, QStringLiteral("IsTrue"), QString()), QVariant(true));
    const struct
    {
        const char *Title;
        const char *Module;
        const char *Function;
    } cases[] = {
        {"a function the module does not declare", "tstMain", "Neni"},
        {"a module that is not loaded", "tstNeni", "Twice"},
        {"a function of another kind", "tstMain", "Plain"},
    };
    // Every case is tried as all three kinds, so each miss must give -1, an empty string and false
    // alike.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Title);
        const QString module = QString::fromUtf8(c.Module);
        const QString function = QString::fromUtf8(c.Function);
        EXPECT_EQ(script.ExecuteIntegerFunction(module, function, QString()), QVariant(-1));
        EXPECT_EQ(script.ExecuteStringFunction(module, function, QString()), QVariant(QString()));
        EXPECT_EQ(script.ExecuteBooleanFunction(module, function, QString()), QVariant(false));
    }
    // Echo exists but is a string function, so asking for an integer counts as a miss and gives
    // -1.
    EXPECT_EQ(script.ExecuteIntegerFunction(main, QStringLiteral("Echo"), QStringLiteral("5")), QVariant(-1))
        << "a string function asked for an integer";
    EXPECT_EQ(script.ExecuteBooleanFunction(main, QStringLiteral("Twice"), QStringLiteral("5")), QVariant(false))
        << "an integer function asked for a Boolean";
}

// An exception raised inside a handler is expected to reach the caller as a koException with its
// own message, and no dialog is shown for it.
TEST_P(ManagerServicesTest, AHandlersExceptionPassesToTheCaller)
{
    logIn(QStringLiteral("zak"));
    try {
        // A null caller is accepted for a call by name; Throws is expected to raise an exception
        // with the text "Obsluha selhala.".
        manager().CallProcedure(nullptr, QStringLiteral("tstMain"), QStringLiteral("Throws"), {});
        FAIL() << "no exception";
    } catch (const koException &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Obsluha selhala."));
    }
    EXPECT_TRUE(kit().shown().isEmpty());
}

// FunctionIsAllowed answers for whoever is logged in now: the administrator may run Secured, zak
// may run only Plain, which needs no rights, and an unknown function or module gives false.
TEST_P(ManagerServicesTest, FunctionIsAllowedFollowsTheLoggedInUsersRights)
{
    logIn(QStringLiteral("admin"));
    EXPECT_TRUE(manager().FunctionIsAllowed(nullptr, QStringLiteral("tstMain"), QStringLiteral("Secured")));
    logIn(QStringLiteral("zak"));
    EXPECT_FALSE(manager().FunctionIsAllowed(nullptr, QStringLiteral("tstMain"), QStringLiteral("Secured")));
    EXPECT_TRUE(manager().FunctionIsAllowed(nullptr, QStringLiteral("tstMain"), QStringLiteral("Plain")));
    EXPECT_FALSE(manager().FunctionIsAllowed(nullptr, QStringLiteral("tstMain"), QStringLiteral("Neni")));
    EXPECT_FALSE(manager().FunctionIsAllowed(nullptr, QStringLiteral("tstNeni"), QStringLiteral("Plain")));
}

// Only a caller that declares the table and names itself in the exact letter case gets it
// writable; every other row still gets an open, read-only dataset.
TEST_P(ManagerServicesTest, OnlyTheModuleThatDeclaresATableOpensItWritable)
{
    struct Case
    {
        const char *Title;
        const char *Caller; // none: no caller
        const char *Module;
        const char *Table;
        bool Writable;
    };
    const QList<Case> cases{
        {"its own table", "tstExtender", "tstExtender", "tblTstExtender", true},
        {"the main module's own table", "tstMain", "tstMain", "tblTstMain", true},
        {"another module's table naming itself", "tstMain", "tstMain", "tblTstExtender", false},
        {"another module's table naming its owner", "tstMain", "tstExtender", "tblTstExtender", false},
        {"own table, module name in other letter case", "tstExtender", "TSTEXTENDER", "tblTstExtender", false},
        {"no caller", nullptr, "tstExtender", "tblTstExtender", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Title);
        // A null Caller in the table means the call is made with no caller at all.
        TkoCustomModule *caller = c.Caller ? module(QString::fromUtf8(c.Caller)) : nullptr;
        std::unique_ptr<DataSet> table = manager().TableOpen(caller, QString::fromUtf8(c.Module), QString::fromUtf8(c.Table));
        // Every row, refused or not, must still return a table; only CanModify differs.
        ASSERT_TRUE(table);
        EXPECT_TRUE(table->Active());
        EXPECT_EQ(table->CanModify(), c.Writable);
    }
}

// Reloads the packages as at program start, writes through tstExtender, reads through tstMain, and
// checks that the field kinds the module declares are used only while it is loaded.
TEST_P(ManagerServicesTest, ALoadedModulesTablesOpenWithTheDeclaredFieldKinds)
{
    const QString czech = QString::fromUtf8("Příliš žluťoučký kůň");
    // As at a start of the program: the packages are loaded, not installed.
    manager().UnloadModulePackages();
    // The three packages installed in SetUp are loaded again, hence the count of 3.
    manager().LoadModulePackages();
    ASSERT_EQ(manager().GetModuleCount(), 3);
    {
        std::unique_ptr<DataSet> table =
            koAppServices->TableOpen(module("tstExtender"), QStringLiteral("tstExtender"), QStringLiteral("tblTstTexty"));
        ASSERT_TRUE(table && table->CanModify());
        table->Append();
        table->FieldByName(QStringLiteral("Text"))->SetAsString(czech);
        table->FieldByName(QStringLiteral("Nazev"))->SetAsString(QString::fromUtf8("Úterní čtení"));
        // 1234.5678 has four decimal places and is compared back after the round trip with
        // EXPECT_DOUBLE_EQ.
        table->FieldByName(QStringLiteral("Cena"))->SetAsCurrency(1234.5678);
        table->Post();
    }
    {
        std::unique_ptr<DataSet> table =
            koAppServices->TableOpen(module("tstMain"), QStringLiteral("tstExtender"), QStringLiteral("tblTstTexty"));
        ASSERT_TRUE(table);
        ASSERT_EQ(table->RecordCount(), 1);
        table->First();
        EXPECT_EQ(table->FieldByName(QStringLiteral("Text"))->DataType(), FieldType::Memo);
        EXPECT_EQ(table->FieldByName(QStringLiteral("Text"))->AsString(), czech);
        EXPECT_EQ(table->FieldByName(QStringLiteral("Nazev"))->DataType(), FieldType::String);
        EXPECT_EQ(table->FieldByName(QStringLiteral("Nazev"))->AsString(), QString::fromUtf8("Úterní čtení"));
        EXPECT_EQ(table->FieldByName(QStringLiteral("Cena"))->DataType(), FieldType::Currency);
        EXPECT_DOUBLE_EQ(table->FieldByName(QStringLiteral("Cena"))->AsCurrency(), 1234.5678);
    }

    // Unloaded, the module's declaration is forgotten: the catalogue's form, where a memo is bytes.
    manager().UnloadModulePackages();
    // Opened on the kit's server directly, not through the manager, so the field kinds come from
    // the database catalogue alone.
    std::unique_ptr<TkonxTable> table =
        kit().server().TableOpen(false, QStringLiteral("tstExtender"), QStringLiteral("tblTstTexty"), true);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->FieldByName(QStringLiteral("Text"))->DataType(), FieldType::Blob);
    // The memo text comes back as the UTF-8 bytes of the string that was written.
    EXPECT_EQ(table->FieldByName(QStringLiteral("Text"))->AsBytes(), czech.toUtf8());
}

// Only the module that declares a table gets it packed; calls by any other caller, or with no
// caller, do nothing and raise nothing.
TEST_P(ManagerServicesTest, OnlyTheModuleThatDeclaresATablePacksIt)
{
    TkoCustomModule *mainModule = module(QStringLiteral("tstMain"));
    TkoCustomModule *extender = module(QStringLiteral("tstExtender"));
    manager().QueryExec(extender, QStringLiteral("INSERT INTO tblTstExtender (Nazev, Pocet) VALUES (?, ?)"),
                        QVariantList{"a", 1});
    EXPECT_NO_THROW(manager().TablePack(extender, QStringLiteral("tstExtender"), QStringLiteral("tblTstExtender")));

    // Any other caller gets nothing done, not even the server check.
    kit().server().Disconnect();
    EXPECT_NO_THROW(manager().TablePack(mainModule, QStringLiteral("tstMain"), QStringLiteral("tblTstExtender")));
    EXPECT_NO_THROW(manager().TablePack(mainModule, QStringLiteral("tstExtender"), QStringLiteral("tblTstExtender")));
    EXPECT_NO_THROW(manager().TablePack(nullptr, QStringLiteral("tstExtender"), QStringLiteral("tblTstExtender")));
    // The owner's call reaches the server check and, with the server gone, throws.
    EXPECT_THROW(manager().TablePack(extender, QStringLiteral("tstExtender"), QStringLiteral("tblTstExtender")),
                 koException);
}

// A rolled-back insert leaves nothing, and both positional (?) parameters in a QVariantList and
// named (:nazev) parameters in a QVariantMap reach the same table.
TEST_P(ManagerServicesTest, QueriesAndTransactionsRunOnTheDataDatabase)
{
    TkoCustomModule *caller = module(QStringLiteral("tstMain"));
    manager().TransactionStart();
    EXPECT_TRUE(manager().TransactionInrogress());
    manager().QueryExec(caller, QStringLiteral("INSERT INTO tblTstMain (Nazev) VALUES (?)"), QVariantList{"první"});
    manager().TransactionRollback();
    EXPECT_FALSE(manager().TransactionInrogress());
    manager().QueryExec(caller, QStringLiteral("INSERT INTO tblTstMain (Nazev) VALUES (:nazev)"),
                        QVariantMap{{"nazev", "druhý"}});

    std::unique_ptr<DataSet> query =
        manager().QueryOpen(caller, QStringLiteral("SELECT Nazev FROM tblTstMain WHERE Nazev <> ?"), QVariantList{"x"});
    ASSERT_TRUE(query);
    EXPECT_EQ(query->RecordCount(), 1);
    EXPECT_EQ(query->FieldByName(QStringLiteral("Nazev"))->AsString(), QStringLiteral("druhý"));
    // Expected to count the one query opened just above.
    EXPECT_EQ(manager().GetQueryOpenCount(), 1);
}

// With the server disconnected the open counts report -1 rather than 0, both server flags are
// false, and a query, a table open and a transaction start each throw.
TEST_P(ManagerServicesTest, ServicesThatNeedTheServerRefuseWhenItIsDisconnected)
{
    kit().server().Disconnect();
    EXPECT_EQ(manager().GetQueryOpenCount(), -1);
    EXPECT_EQ(manager().GetTableOpenCount(), -1);
    EXPECT_FALSE(manager().GetServerIsConnected());
    EXPECT_FALSE(manager().GetServerIsUsedRemote());
    try {
        manager().QueryExec(nullptr, QStringLiteral("DELETE FROM tblTstMain"));
        FAIL() << "no exception";
    } catch (const koException &error) {
        // The message must be exactly the resource string for "not connected".
        EXPECT_EQ(error.Message(), QString::fromUtf8(_STR_NotConnectedToServer));
    }
    EXPECT_THROW(manager().TableOpen(module("tstMain"), "tstMain", "tblTstMain"), koException);
    EXPECT_THROW(manager().TransactionStart(), koException);
}

TEST_P(ManagerServicesTest, ModulesAndUsers)
{
    int32_t major = 0;
    int32_t minor = 0;
    // tstExtender is expected to report version 1.35.
    manager().ModuleGetVersion(QStringLiteral("tstExtender"), major, minor);
    EXPECT_EQ(std::make_pair(major, minor), std::make_pair(1, 35));
    // An unknown module sets both numbers to -1, overwriting the 1 and 35 left in them by the
    // previous call.
    manager().ModuleGetVersion(QStringLiteral("tstNeni"), major, minor);
    EXPECT_EQ(std::make_pair(major, minor), std::make_pair(-1, -1));
    EXPECT_TRUE(manager().ModuleIsInstalled(QStringLiteral("tstStandard")));
    // Module names are matched in exact letter case here too.
    EXPECT_FALSE(manager().ModuleIsInstalled(QStringLiteral("TSTSTANDARD")));
    manager().ModuleShowInfo(QStringLiteral("tstExtender"));
    manager().ModuleShowInfo(QStringLiteral("tstNeni"));
    // Showing info for an unknown module records nothing, so only tstExtender's event is listed.
    EXPECT_EQ(kit().events(), QStringList{"tstExtender:info"});

    logIn(QStringLiteral("admin"));
    EXPECT_EQ(manager().GetCurrentUserFullName(), QStringLiteral("Správce Testovací"));
    EXPECT_TRUE(manager().GetCurrentUserIsAdmin());
    manager().CurrentUserShowInfo();
    // Checked with contains rather than equality because the events recorded earlier in this test
    // are still in the list.
    EXPECT_TRUE(kit().events().contains("tstMain:userInfo:1"));
    logIn(QStringLiteral("zak"));
    // The main module knows no name for this user: the login name of whoever is logged in.
    EXPECT_EQ(manager().UserFullName(manager().GetCurrentUserID()), QStringLiteral("zak"));
    EXPECT_FALSE(manager().GetCurrentUserIsAdmin());

    TkoMainModule *mainModule = manager().koModuleCollection().GetkoMainModule();
    QString userName;
    QString password;
    // With a null caller both overloads return -1 and the groups table is not opened, all without
    // an exception.
    EXPECT_EQ(manager().UserAccountCreate(nullptr, QStringLiteral("novak"), 2, userName, password), -1);
    EXPECT_EQ(manager().UserAccountCreate(nullptr, QStringLiteral("novak"), QStringLiteral("heslo3"), 2), -1);
    EXPECT_FALSE(manager().TableOpenSznGroups(nullptr));
    // A pupil whose main module doesn't let them manage accounts makes none; an administrator does.
    EXPECT_THROW(manager().UserAccountCreate(mainModule, QStringLiteral("novak"), 2, userName, password), koException);
    logIn(QStringLiteral("admin"));
    // This overload fills userName and password with the generated login data of the new account.
    const int32_t id = manager().UserAccountCreate(mainModule, QStringLiteral("novak"), 2, userName, password);
    EXPECT_GT(id, 1);
    // The test expects UserLoginStatus to give false for the generated name and password.
    EXPECT_FALSE(kit().login().UserLoginStatus(userName, password));
    auto groups = manager().TableOpenSznGroups(mainModule);
    ASSERT_TRUE(groups);
    // The groups table is handed to the main module read-only.
    EXPECT_FALSE(groups->CanModify());

    // Counts only the calls whose sender is this manager; one RefreshAvailableProcedures must fire
    // the callback exactly once.
    int refreshed = 0;
    manager().OnRefreshAvailableProcedures = [&](TkoModuleManager *aSender) { refreshed += aSender == &manager(); };
    manager().RefreshAvailableProcedures();
    EXPECT_EQ(refreshed, 1);
}

// Every test of the suite runs once on SQLite and once on PostgreSQL, named by testEngineName.
INSTANTIATE_TEST_SUITE_P(Engines, ManagerServicesTest, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &info) { return testEngineName(info.param); });

// The database server restarted by its administrator while the workstation works: the manager's own
// connections (the Internal database of the login and the module records, the Data database of the modules'
// tables, queries and transactions) are opened again by the next call; a transaction the restart cuts fails,
// is reported with the server's reason and leaves nothing.
class ManagerReconnectTest : public ManagerServicesTest
{
protected:
    // Restarts the shared PostgreSQL cluster; on failure the test stops with the cluster's error
    // text.
    void restart()
    {
        ASSERT_TRUE(PgCluster::instance().restartServer()) << qPrintable(PgCluster::instance().errorText());
    }
};

// A table opened and a row written before the restart; afterwards the login, the rights check,
// module records, account creation, table posting and transactions must all work without
// reconnecting by hand.
TEST_P(ManagerReconnectTest, TheManagerAndTheLoginWorkOnAfterTheServerRestarted)
{
    TkoCustomModule *caller = module(QStringLiteral("tstMain"));
    std::unique_ptr<DataSet> table = manager().TableOpen(caller, QStringLiteral("tstMain"), QStringLiteral("tblTstMain"));
    ASSERT_TRUE(table);
    manager().QueryExec(caller, QStringLiteral("INSERT INTO tblTstMain (Nazev) VALUES (?)"), QVariantList{"před"});

    restart();
    // Logging in after the restart needs the Internal database connection, which must be reopened
    // by this call.
    logIn(QStringLiteral("ucitel"));
    EXPECT_TRUE(manager().FunctionIsAllowed(nullptr, QStringLiteral("tstMain"), QStringLiteral("Secured")));
    EXPECT_TRUE(manager().ModuleIsInstalled(QStringLiteral("tstStandard")));
    // A new account ID greater than 1 shows that writing to the Internal database works again
    // after the restart.
    EXPECT_GT(kit().login().UserAccountCreate(QStringLiteral("novy"), QStringLiteral("heslo4"), groupID(QStringLiteral("Žáci"))), 1);
    // The table opened before the restart posts after it and then shows the row written meanwhile.
    table->Append();
    table->FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("po"));
    table->Post();
    // Runs queued Qt events before RecordCount is read; the expected two rows are "před" and "po".
    QCoreApplication::processEvents();
    EXPECT_EQ(table->RecordCount(), 2);

    // A transaction cut by the restart: reported with the server's reason, rolled back, nothing left.
    manager().TransactionStart();
    manager().QueryExec(caller, QStringLiteral("INSERT INTO tblTstMain (Nazev) VALUES (?)"), QVariantList{"ztracený"});
    // The second restart comes while the transaction holding the "ztracený" insert is still open.
    restart();
    try {
        manager().QueryExec(caller, QStringLiteral("INSERT INTO tblTstMain (Nazev) VALUES (?)"), QVariantList{"také"});
        FAIL() << "the cut transaction went on";
    } catch (const koDBConnectionLost &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("administrator command"))) << qPrintable(e.Message());
        EXPECT_TRUE(e.Message().contains(QStringLiteral("nic z ní se neuložilo"))) << qPrintable(e.Message());
    }
    // Rollback is still called after the failure and must end the transaction without throwing.
    manager().TransactionRollback();
    EXPECT_FALSE(manager().TransactionInrogress());
    manager().TransactionStart();
    manager().QueryExec(caller, QStringLiteral("INSERT INTO tblTstMain (Nazev) VALUES (?)"), QVariantList{"další"});
    manager().TransactionCommit();
    std::unique_ptr<DataSet> names =
        manager().QueryOpen(caller, QStringLiteral("SELECT Nazev FROM tblTstMain ORDER BY ID"), QVariantList{});
    ASSERT_TRUE(names);
    QStringList stored;
    for (names->First(); !names->Eof(); names->Next())
        stored << names->FieldByName(QStringLiteral("Nazev"))->AsString();
    // Neither "ztracený" nor "také" may be stored; only rows written outside the cut transaction,
    // or in the later committed one, remain.
    EXPECT_EQ(stored, QStringList({"před", "po", "další"}));
}

// The reconnect suite runs only on PostgreSQL, because restart() restarts a PostgreSQL cluster.
INSTANTIATE_TEST_SUITE_P(Server, ManagerReconnectTest, ::testing::Values(TestEngine::Postgres),
                         [](const auto &info) { return testEngineName(info.param); });
