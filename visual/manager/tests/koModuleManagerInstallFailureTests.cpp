// Installing is all or nothing: a failure at any step leaves the databases as they were, no record and no
// loaded module, and the failure is shown.
#include "koTestReady.h"
#include "managerTestKit.h"

#include <koDatabaseServer.h>
#include <koDefinitionFile.h>
#include <koResStrVisual.h>
#include <koTableDefs.h>

#include <SqlConnection.h>
#include <SqlStructure.h>

#include <PgCluster.h>

#include <koInstallTransaction.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <csignal>

namespace {

// Converts a UTF-8 C string into a QString; it is used on the _STR_ resource texts to build the
// messages the tests expect.
QString text(const char *aText) { return QString::fromUtf8(aText); }

// The file name handed to InstallModule. After a successful install, the installed-modules table
// is expected to hold it as "tstInstall/tstInstall.so".
const QString Package = QStringLiteral("tstInstall.so");
// MakeKit creates this table in an older form before each install, so installation meets an
// existing table instead of creating it. A failure must leave both its columns and its single row
// unchanged.
const QString FirstTable = QStringLiteral("tblTstInstPrvni");
// Installation creates this table. After a failure it must not be in tableNames(); after a
// successful install it holds exactly one row, with Pocet 7.
const QString SecondTable = QStringLiteral("tblTstInstDruha");

// Where the installation of tstInstall is made to fail.
enum class Step {
    // Inject sets up each value and Remove undoes it. The four Installed* values act only through
    // the KOLMAR_TEST_INSTALL_FAILS environment variable, whose value picks the kind of failure.
    TableCreation,       // the engine cannot create the second table (a view holds its name)
    Groups,              // the groups table refuses the default group
    Record,              // the installed-modules table refuses the row
    InstalledKoException, // AfterSuccessfullyInstalled raises koException, after writing into both tables
    InstalledStd,         // ... a std::exception
    InstalledOther,       // ... something that is no std::exception
    InstalledLeavesOpen,  // ... leaves its own transaction open
    DataCommit,           // the Data database refuses the commit (a deferred check on the second table)
};

// One row of the table-driven test. Title feeds SCOPED_TRACE, At selects what Inject and Remove
// do, and Shown must appear, compared case-insensitively, inside the single error message.
struct FailureCase
{
    const char *Title;
    Step At;
    QString Shown; // a part of the one message shown
};

// Gives every kit a database name of its own: mfail1, mfail2 and so on. The anonymous namespace
// gives each test file a separate counter, and each file uses a different name prefix.
int g_databaseNumber = 0;

// Parameterised by engine. The INSTANTIATE call at the end runs every test once on SQLite and once
// on Postgres.
class ManagerInstallFailureTest : public ::testing::TestWithParam<TestEngine>
{
protected:
    // Clears the variable even when an assertion ended the test before Remove ran, so a leftover
    // Installed* setting cannot make a later installation fail.
    void TearDown() override { qunsetenv("KOLMAR_TEST_INSTALL_FAILS"); }

    // A fresh installation whose Data database holds tblTstInstPrvni in an older form, with one row.
    std::unique_ptr<ManagerTestKit> MakeKit()
    {
        // The counter is incremented before use, so the first kit is "mfail1". A kit that is not
        // ready is returned untouched, and the caller's KO_REQUIRE_READY deals with it.
        auto kit = std::make_unique<ManagerTestKit>(GetParam(), QStringLiteral("mfail%1").arg(++g_databaseNumber));
        if (!kit->ready())
            return kit;
        // Connection(false) is the Data database and Connection(true) the Internal one, throughout
        // these tests.
        SqlConnection &data = kit->server().Connection(false);
        TableSchema older;
        older.name = FirstTable;
        // The older form has only ID and a 20-character Nazev. Its column list, taken by Columns,
        // is the baseline that a failed install must restore.
        older.fields = {{"ID", SqlFieldType::AutoInc}, {"Nazev", SqlFieldType::String, 20}};
        SqlStructure::createOrUpdate(data, older);
        // This single row is what every case expects to survive a failure. A successful install
        // later adds the module's "z instalace" row after it.
        data.exec(QStringLiteral("INSERT INTO tblTstInstPrvni (Nazev) VALUES (?)"), {QStringLiteral("Původní")});
        return kit;
    }

    // The second table of the package, as it declares it.
    static TableSchema DeclaredSecondTable()
    {
        // Builds the second table's schema from the package's own definition file, so the table
        // pre-created for the DataCommit case matches the declaration. GetDefs(1) is the
        // definition taken as that second table.
        const auto module = TkoDefinitionFile::LoadFile(QStringLiteral(KOLMAR_MANAGER_TEST_PLUGINS "/TstInstall.kodef.json"));
        return TkoDatabaseServer::GetDataDictionary(*module->koTableDefinitions()->GetDefs(1));
    }

    // Must run before the snapshots of tables and columns are taken, and must be paired with
    // Remove for the same step, or the retry at the end of each case meets the same obstacle.
    void Inject(ManagerTestKit &aKit, Step aStep)
    {
        SqlConnection &data = aKit.server().Connection(false);
        SqlConnection &internal = aKit.server().Connection(true);
        switch (aStep) {
        case Step::TableCreation:
            // The view takes the second table's name, so creating the table fails. The name is
            // quoted through the engine's dialect because the statement is passed to execDirect as
            // raw text.
            data.execDirect(QStringLiteral("CREATE VIEW %1 AS SELECT 1 AS Pocet").arg(data.dialect().quote(SecondTable)));
            break;
        case Step::Groups:
            // The refusal is on the Internal database's tblSznGroups. The Groups case expects the
            // refusal text to reach the shown message.
            refuseWrites(internal, GetParam(), QStringLiteral("tblSznGroups"), TestRefusal::Insert);
            break;
        case Step::Record:
            refuseWrites(internal, GetParam(), QStringLiteral("tblSznModulu"), TestRefusal::Insert);
            break;
        case Step::InstalledKoException:
            // The Installed* steps only set the variable. The failure happens inside
            // AfterSuccessfullyInstalled, after the module has written into both tables, so the
            // rollback also has to remove those rows.
            qputenv("KOLMAR_TEST_INSTALL_FAILS", "koException");
            break;
        case Step::InstalledStd:
            qputenv("KOLMAR_TEST_INSTALL_FAILS", "std");
            break;
        case Step::InstalledOther:
            qputenv("KOLMAR_TEST_INSTALL_FAILS", "other");
            break;
        case Step::InstalledLeavesOpen:
            qputenv("KOLMAR_TEST_INSTALL_FAILS", "open");
            break;
        case Step::DataCommit:
            // The second table is created beforehand with a refusal that fires at commit. The
            // inserts therefore succeed while installing, and only the Data database's commit
            // fails.
            SqlStructure::createOrUpdate(data, DeclaredSecondTable());
            refuseWrites(data, GetParam(), SecondTable, TestRefusal::InsertAtCommit);
            break;
        }
    }

    // Reverses Inject for the same step so that the following InstallModule can succeed. The
    // Installed* steps fall to default, which only clears the environment variable.
    void Remove(ManagerTestKit &aKit, Step aStep)
    {
        SqlConnection &data = aKit.server().Connection(false);
        SqlConnection &internal = aKit.server().Connection(true);
        switch (aStep) {
        case Step::TableCreation:
            // Frees the name, so the retry can create the real table.
            data.execDirect(QStringLiteral("DROP VIEW %1").arg(data.dialect().quote(SecondTable)));
            break;
        case Step::Groups:
            allowWrites(internal, GetParam(), QStringLiteral("tblSznGroups"), TestRefusal::Insert);
            break;
        case Step::Record:
            allowWrites(internal, GetParam(), QStringLiteral("tblSznModulu"), TestRefusal::Insert);
            break;
        case Step::DataCommit:
            allowWrites(data, GetParam(), SecondTable, TestRefusal::InsertAtCommit);
            break;
        default:
            qunsetenv("KOLMAR_TEST_INSTALL_FAILS");
        }
    }

    // Returns column 0 of each result row as text, in the order the query gives. An empty result
    // gives an empty list, which is how the tests check a table holds no rows.
    static QStringList Rows(SqlConnection &aConnection, const QString &aSql)
    {
        QStringList rows;
        QSqlQuery query = aConnection.select(aSql);
        while (query.next())
            rows.append(query.value(0).toString());
        return rows;
    }

    // Each entry reads "name type", with the name lowercased so that a difference only in letter
    // case does not count. Order follows columns(), so a reordering after rollback would also fail
    // the comparison.
    static QStringList Columns(SqlConnection &aConnection, const QString &aTable)
    {
        QStringList columns;
        for (const auto &column : aConnection.columns(aTable))
            columns.append(column.first.toLower() + QLatin1Char(' ') + column.second);
        return columns;
    }

    // Looks up tstInstall's default group by its Caption in the Internal database. An invalid
    // value from selectValue means no row matched.
    static bool GroupExists(ManagerTestKit &aKit)
    {
        return aKit.server()
            .Connection(true)
            .selectValue(QStringLiteral("SELECT ID FROM tblSznGroups WHERE Caption = ?"), {QStringLiteral("Instalátoři")})
            .isValid();
    }
};

} // namespace

TEST_P(ManagerInstallFailureTest, AFailureAtAnyStepLeavesNoTableNoRecordNoGroupAndNoLoadedModule)
{
    // The install-failed text with an empty reason, cut at the first '\r'; if the text has no
    // '\r', section returns all of it. The DataCommit case checks only this opening, not the
    // reason.
    const QString failedPrefix = text(_STR_ModuleInstallFailed).arg(Package, QString()).section(QLatin1Char('\r'), 0, 0);
    // The text the Groups and Record cases expect inside the shown message when a refused insert
    // makes installation fail.
    const QString refused = QStringLiteral("Zápis odmítnut testem.");
    // The Installed* cases expect the whole composed text: the package and a reason, which is the
    // module's koException message, the std::exception text, the unknown-error text for any other
    // throw, or the unbalanced-transaction text.
    const QList<FailureCase> cases{
        {"table creation", Step::TableCreation, SecondTable},
        {"group creation", Step::Groups, refused},
        {"installed-modules row", Step::Record, refused},
        {"AfterSuccessfullyInstalled raises koException", Step::InstalledKoException,
         text(_STR_ModuleInstallFailed).arg(Package, QStringLiteral("Instalace modulu tstInstall selhala."))},
        {"AfterSuccessfullyInstalled raises std::exception", Step::InstalledStd,
         text(_STR_ModuleInstallFailed).arg(Package, QStringLiteral("tstInstall: out of luck"))},
        {"AfterSuccessfullyInstalled raises something else", Step::InstalledOther,
         text(_STR_ModuleInstallFailed).arg(Package, text(_STR_ModuleInstallUnknownError))},
        {"AfterSuccessfullyInstalled leaves its transaction open", Step::InstalledLeavesOpen,
         text(_STR_ModuleInstallFailed).arg(Package, text(_STR_InstallTransactionUnbalanced))},
        {"commit of the Data database", Step::DataCommit, failedPrefix},
    };
    // Every case builds a fresh kit, so tables, rows and refusals from one case cannot reach the
    // next.
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.Title);
        auto kit = MakeKit();
        KO_REQUIRE_READY(*kit);
        TkoModuleManager &manager = kit->manager();
        SqlConnection &data = kit->server().Connection(false);
        SqlConnection &internal = kit->server().Connection(true);
        // Injecting before the snapshots makes the view, or the pre-created second table, part of
        // the starting state, so tableNames() compares equal only if the install added or removed
        // nothing.
        Inject(*kit, c.At);
        const QStringList tablesBefore = data.tableNames();
        const QStringList firstColumnsBefore = Columns(data, FirstTable);

        // Starts as true so that if InstallModule throws, EXPECT_NO_THROW reports it and
        // EXPECT_FALSE below fails as well.
        bool installed = true;
        EXPECT_NO_THROW(installed = manager.InstallModule(Package));

        EXPECT_FALSE(installed);
        EXPECT_TRUE(kit->installedRows().isEmpty());
        EXPECT_EQ(manager.GetModuleCount(), 0);
        EXPECT_FALSE(manager.ModuleIsInstalled(QStringLiteral("tstInstall")));
        // Exactly one "destroyed" event is expected in every case, including TableCreation. The
        // module object therefore exists by the time any of these steps fails, and it is destroyed
        // exactly once.
        EXPECT_EQ(kit->events(QStringLiteral("destroyed")), QStringList{"tstInstall:destroyed"});
        EXPECT_EQ(data.tableNames(), tablesBefore);
        EXPECT_EQ(Columns(data, FirstTable), firstColumnsBefore) << "the restructure is rolled back";
        EXPECT_EQ(Rows(data, QStringLiteral("SELECT Nazev FROM tblTstInstPrvni ORDER BY ID")), QStringList{"Původní"});
        // In this case the second table existed beforehand, so it must still exist but hold no
        // row: the insert refused at commit is rolled back.
        if (c.At == Step::DataCommit) {
            EXPECT_TRUE(Rows(data, QStringLiteral("SELECT Pocet FROM tblTstInstDruha")).isEmpty());
        }
        EXPECT_FALSE(GroupExists(*kit));
        // Neither connection may be left inside a transaction. This includes InstalledLeavesOpen,
        // where the module opened one of its own.
        EXPECT_FALSE(data.transactionInProgress());
        EXPECT_FALSE(internal.transactionInProgress());
        // An ASSERT, because first() below needs a non-empty list. On failure, every shown text is
        // printed.
        ASSERT_EQ(kit->shown().size(), 1) << qPrintable(kit->shownTexts().join('\n'));
        EXPECT_EQ(kit->shown().first().Type, mtError);
        EXPECT_TRUE(kit->shown().first().Text.contains(c.Shown, Qt::CaseInsensitive)) << qPrintable(kit->shown().first().Text);

        // Nothing of the failed attempt is in the way of the next one.
        Remove(*kit, c.At);
        kit->clearEvents();
        ASSERT_TRUE(manager.InstallModule(Package)) << qPrintable(kit->shownTexts().join('\n'));
        EXPECT_EQ(kit->installedRows(), QStringList{"tstInstall/tstInstall.so"});
        EXPECT_TRUE(manager.ModuleIsInstalled(QStringLiteral("tstInstall")));
        // The module's own row follows the original one. This is the row that every failed case
        // had to keep out.
        EXPECT_EQ(Rows(data, QStringLiteral("SELECT Nazev FROM tblTstInstPrvni ORDER BY ID")),
                  (QStringList{"Původní", "z instalace"}));
        EXPECT_EQ(Rows(data, QStringLiteral("SELECT Pocet FROM tblTstInstDruha")), QStringList{"7"});
        EXPECT_TRUE(GroupExists(*kit));
    }
}

// The Data side has committed when the Internal side fails to: the tables this installation created are
// dropped again. A table it restructured keeps its new form and what the module wrote, which the next
// installation of the package takes over.
TEST_P(ManagerInstallFailureTest, WhenTheInternalSideCannotCommitTheTablesTheInstallationCreatedAreDropped)
{
    auto kit = MakeKit();
    KO_REQUIRE_READY(*kit);
    SqlConnection &data = kit->server().Connection(false);
    SqlConnection &internal = kit->server().Connection(true);
    // The record insert is refused only at commit, so installation runs to the end. It fails when
    // the Internal side commits after the Data side has already committed.
    refuseWrites(internal, GetParam(), QStringLiteral("tblSznModulu"), TestRefusal::InsertAtCommit);
    const QStringList tablesBefore = data.tableNames();

    EXPECT_FALSE(kit->manager().InstallModule(Package));

    EXPECT_TRUE(kit->installedRows().isEmpty());
    EXPECT_EQ(kit->manager().GetModuleCount(), 0);
    EXPECT_FALSE(GroupExists(*kit));
    // The second table, which this installation created, is dropped again, so the table list
    // matches the one taken before.
    EXPECT_EQ(data.tableNames(), tablesBefore);
    EXPECT_FALSE(data.tableExists(SecondTable));
    // Unlike the cases in the first test, the restructured first table keeps the module's row,
    // because the Data side had already committed.
    EXPECT_EQ(Rows(data, QStringLiteral("SELECT Nazev FROM tblTstInstPrvni ORDER BY ID")),
              (QStringList{"Původní", "z instalace"}));
    EXPECT_FALSE(data.transactionInProgress());
    EXPECT_FALSE(internal.transactionInProgress());
    ASSERT_EQ(kit->shown().size(), 1);
    // Only the opening of the install-failed text is compared, as far as left(20) takes it. The
    // reason after it is not checked.
    EXPECT_TRUE(kit->shown().first().Text.startsWith(text(_STR_ModuleInstallFailed).arg(Package, QString()).left(20)));

    // Once the refusal is lifted, the next install takes over the restructured first table and
    // creates the second table again.
    allowWrites(internal, GetParam(), QStringLiteral("tblSznModulu"), TestRefusal::InsertAtCommit);
    ASSERT_TRUE(kit->manager().InstallModule(Package));
    EXPECT_EQ(kit->installedRows(), QStringList{"tstInstall/tstInstall.so"});
    EXPECT_TRUE(data.tableExists(SecondTable));
}

namespace {

// The databases of an installation for the second process, in its environment.
constexpr char kKillEngine[] = "KOLMAR_TEST_KILLED_INSTALL_ENGINE";
// The Data database: a file path for SQLite, an alias name for Postgres.
constexpr char kKillData[] = "KOLMAR_TEST_KILLED_INSTALL_DATA";
// The Internal database, given in the same form as the Data one.
constexpr char kKillInternal[] = "KOLMAR_TEST_KILLED_INSTALL_INTERNAL";
// The directory of the test Postgres cluster's socket. It is set only for Postgres and read only
// on that branch.
constexpr char kKillSocket[] = "KOLMAR_TEST_KILLED_INSTALL_SOCKET";

} // namespace

// The second process: installs tstInstall on the given databases and is killed between the two commits.
TEST(ManagerKilledInstall, DISABLED_InstallsAndIsKilledBetweenTheCommits)
{
    // Run without the variable, the test skips. The DISABLED_ prefix keeps it out of normal runs,
    // and the parent starts it with --gtest_also_run_disabled_tests.
    const QString engine = qEnvironmentVariable(kKillEngine);
    if (engine.isEmpty())
        GTEST_SKIP() << "run only by AnInstallKilledBetweenItsCommitsIsUndoneByTheNextStartOrInstall";
    // Records the shown messages, so that the failure below can name the first one if the process
    // was not killed.
    QList<ShownMessage> shown;
    koSetMessagePresenter(std::make_unique<RecordingPresenter>(shown));
    QTemporaryDir log;
    // The child's event log goes to a file in its own temporary directory.
    qputenv("KOLMAR_TEST_EVENT_LOG", QFile::encodeName(log.filePath(QStringLiteral("events.log"))));
    TkoDatabaseServer server;
    if (engine == QLatin1String("sqlite")) {
        server.AliasPathData = qEnvironmentVariable(kKillData);
        server.AliasPathSystem = qEnvironmentVariable(kKillInternal);
    } else {
        server.SetUseRemoteServerEngine(true);
        server.AliasNameData = qEnvironmentVariable(kKillData);
        server.AliasNameSystem = qEnvironmentVariable(kKillInternal);
        const QString socket = qEnvironmentVariable(kKillSocket);
        // Sends the remote engine to the parent's cluster through the socket directory passed in
        // the environment.
        server.OnGetCustomTCPIPConnectionInfo = [socket](TkoDatabaseServer &) { return QStringLiteral("@") + socket; };
    }
    server.Connect();
    ASSERT_TRUE(server.IsConnected());
    TkoLoginAndRights login;
    login.SetDatabaseServer(&server);
    TkoModuleManager manager;
    manager.SetDatabaseServer(&server);
    manager.SetLoginAndRights(&login);
    manager.SetModulesFolder(QStringLiteral(KOLMAR_MANAGER_TEST_MODULES));
    // Installed as the global application services for the module during this install.
    koAppServices = &manager;
    // The hook runs between the Data commit and the Internal commit. SIGKILL cannot be caught, so
    // nothing can roll back or clean up, and the parent sees a crash exit.
    TkoInstallTransaction::BetweenCommits = [] { ::raise(SIGKILL); };
    manager.InstallModule(Package);
    // Reached only if the hook never ran or the process survived it, which the parent then reports
    // as a normal exit.
    ADD_FAILURE() << "not killed: " << qPrintable(shown.isEmpty() ? QString() : shown.first().Text);
}

// An installation whose process is killed between its two commits (Data, then Internal) leaves the package's
// tables without a record; the next start, or the next installation of the package, undoes it, and the
// package then installs whole.
TEST_P(ManagerInstallFailureTest, AnInstallKilledBetweenItsCommitsIsUndoneByTheNextStartOrInstall)
{
    // Both recovery paths are tried on fresh kits: LoadModulePackages, as a start does, and
    // InstallModule called straight after the kill.
    for (const bool nextIsStart : {true, false}) {
        SCOPED_TRACE(nextIsStart ? "the next start" : "the next installation");
        auto kit = MakeKit();
        KO_REQUIRE_READY(*kit);
        TkoDatabaseServer &server = kit->server();
        const bool sqlite = GetParam() == TestEngine::Sqlite;
        QProcess child;
        // Passes on the parent's whole environment plus the engine name and the two database
        // locations: SQLite file paths, or Postgres alias names with the socket directory.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kKillEngine), sqlite ? QStringLiteral("sqlite") : QStringLiteral("pg"));
        env.insert(QString::fromLatin1(kKillData), sqlite ? server.AliasPathData : server.AliasNameData);
        env.insert(QString::fromLatin1(kKillInternal), sqlite ? server.AliasPathSystem : server.AliasNameSystem);
        if (!sqlite)
            env.insert(QString::fromLatin1(kKillSocket), PgCluster::instance().socketDir());
        child.setProcessEnvironment(env);
        // The child's output appears in the parent's, so its gtest output is visible when this
        // test fails.
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        // Reruns the same test binary, filtered to the one disabled child test.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=ManagerKilledInstall.DISABLED_InstallsAndIsKilledBetweenTheCommits"),
                     QStringLiteral("--gtest_also_run_disabled_tests")});
        // Waits at most 120000 ms, that is two minutes.
        ASSERT_TRUE(child.waitForFinished(120000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << "killed, not ended";

        SqlConnection &data = kit->server().Connection(false);
        // Together with the next check, this proves the kill fell between the commits: the Data
        // side's table exists, but the Internal side has no record.
        ASSERT_TRUE(data.tableExists(SecondTable)) << "the Data side committed";
        ASSERT_TRUE(kit->installedRows().isEmpty()) << "the Internal side did not";

        if (nextIsStart) {
            // The start path must drop the table the killed install created, keep the restructured
            // one, and remove tblInstallJournal.
            kit->manager().LoadModulePackages();
            EXPECT_FALSE(data.tableExists(SecondTable)) << "the table the killed installation created is gone";
            EXPECT_TRUE(data.tableExists(FirstTable)) << "a table it restructured stays";
            EXPECT_FALSE(data.tableExists(QStringLiteral("tblInstallJournal")));
        }
        kit->clearEvents();
        // When nextIsStart is false, nothing has cleaned up yet, so this call itself must undo the
        // killed attempt before it installs.
        ASSERT_TRUE(kit->manager().InstallModule(Package)) << qPrintable(kit->shownTexts().join('\n'));
        EXPECT_EQ(kit->installedRows(), QStringList{"tstInstall/tstInstall.so"});
        // One row with 7 only, so any row left by the killed attempt must have gone with its
        // table.
        EXPECT_EQ(Rows(data, QStringLiteral("SELECT Pocet FROM tblTstInstDruha")), QStringList{"7"})
            << "the second table holds this installation's row only";
        EXPECT_TRUE(GroupExists(*kit));
        EXPECT_FALSE(data.tableExists(QStringLiteral("tblInstallJournal")));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ManagerInstallFailureTest,
                         ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &info) { return testEngineName(info.param); });
