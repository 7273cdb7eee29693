#include "SqlTestFixture.h"

#include "PgCluster.h"
#include "SqlStructure.h"
#include "SqlTable.h"

#include "koDataField.h"
#include "koException.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <libpq-fe.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <functional>
#include <thread>

namespace {

constexpr int RetryMs = 300;

TableSchema pupils()
{
    return declaredTable(QStringLiteral("sznZaci"),
                         {field("Jmeno", SqlFieldType::String, 30), field("Poznamka", SqlFieldType::Memo)});
}

// Runs `work` and returns the connection-loss exception it raised; fails the test when it raised none.
koDBConnectionLost lossOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const koDBConnectionLost &e) {
        return e;
    } catch (const std::exception &e) {
        ADD_FAILURE() << "another error than a lost connection: " << e.what();
        return koDBConnectionLost(QString(), false);
    }
    ADD_FAILURE() << "no error raised";
    return koDBConnectionLost(QString(), false);
}

} // namespace

// The database taken out of reach and brought back while connections stay open: on PostgreSQL the private
// cluster's server stopped and started (or restarted), on SQLite the database folder moved away and back,
// which works whoever runs the test (as root, taking the folder's rights away would not stop reads).
class SqlReconnectTest : public ::testing::TestWithParam<Engine>
{
protected:
    void SetUp() override
    {
        if (GetParam() == Engine::Sqlite) {
            ASSERT_TRUE(m_dir.isValid());
            ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("skola")));
            conn = connectAgain();
        } else {
            if (PgCluster::skipRequested())
                GTEST_SKIP() << "KOLMAR_SKIP_PG=1: PostgreSQL tests skipped";
            PgCluster &pg = PgCluster::instance();
            ASSERT_TRUE(pg.isRunning()) << pg.errorText().toStdString();
            static int counter = 0;
            m_pgDatabase = pg.createDatabase(QStringLiteral("reconnect%1").arg(++counter));
            ASSERT_FALSE(m_pgDatabase.isEmpty()) << pg.errorText().toStdString();
            conn = connectAgain();
        }
        SqlStructure::createOrUpdate(*conn, pupils());
        conn->exec(QStringLiteral("INSERT INTO sznZaci (Jmeno, Poznamka) VALUES (?, ?)"),
                   {QStringLiteral("Adéla"), QByteArray("první")});
    }

    void TearDown() override
    {
        // Whatever a test left out of reach comes back, so that the next tests find their database.
        if (m_away)
            bringBack();
        conn.reset();
    }

    std::unique_ptr<SqlConnection> connectAgain()
    {
        std::unique_ptr<SqlConnection> c;
        if (GetParam() == Engine::Sqlite) {
            c = SqlConnection::openSqlite(folder() + QStringLiteral("/kolmar.sqlite"));
        } else {
            PgCluster &pg = PgCluster::instance();
            c = SqlConnection::openPostgres(pg.socketDir(), pg.port(), m_pgDatabase, pg.userName());
        }
        c->setRetryInterval(RetryMs);
        return c;
    }

    QString folder() const { return m_dir.filePath(QStringLiteral("skola")); }

    void takeAway()
    {
        if (GetParam() == Engine::Sqlite)
            ASSERT_TRUE(QDir(m_dir.path()).rename(QStringLiteral("skola"), QStringLiteral("jinde")));
        else
            ASSERT_TRUE(PgCluster::instance().stopServer()) << PgCluster::instance().errorText().toStdString();
        m_away = true;
    }

    void bringBack()
    {
        if (GetParam() == Engine::Sqlite)
            ASSERT_TRUE(QDir(m_dir.path()).rename(QStringLiteral("jinde"), QStringLiteral("skola")));
        else
            ASSERT_TRUE(PgCluster::instance().startServer()) << PgCluster::instance().errorText().toStdString();
        m_away = false;
        // The failed attempt made while away holds the next one back for the retry interval: let it pass.
        SqlConnection::advanceRetryClock(RetryMs);
    }

    // The words the engine (or the file system) gives for the loss; the message must carry them.
    QString expectedReason() const
    {
        return GetParam() == Engine::Sqlite ? QStringLiteral("kolmar.sqlite")
                                            : QStringLiteral("terminating connection due to administrator command");
    }

    QTemporaryDir m_dir;
    QString m_pgDatabase;
    std::unique_ptr<SqlConnection> conn;
    bool m_away = false;
};

TEST_P(SqlReconnectTest, ADataSetOpenBeforeTheLossReadsAndPostsAfterIt)
{
    SqlTable table(conn.get(), pupils());
    table.Open();
    ASSERT_EQ(table.RecordCount(), 1);

    takeAway();
    const koDBConnectionLost lost = lossOf([&] { conn->selectValue(QStringLiteral("SELECT COUNT(*) FROM sznZaci")); });
    EXPECT_TRUE(lost.Message().contains(expectedReason())) << qPrintable(lost.Message());
    EXPECT_TRUE(conn->isLost());
    // The rows held stay readable while the database is away.
    EXPECT_EQ(table.FieldByName(QStringLiteral("Jmeno"))->AsString(), QStringLiteral("Adéla"));
    bringBack();

    // The lazily read memo, an edit and an insert go through the connection opened again.
    EXPECT_EQ(table.FieldByName(QStringLiteral("Poznamka"))->AsBytes(), QByteArray("první"));
    table.Edit();
    table.FieldByName(QStringLiteral("Jmeno"))->SetAsString(QStringLiteral("Běla"));
    table.Post();
    table.Append();
    table.FieldByName(QStringLiteral("Jmeno"))->SetAsString(QStringLiteral("Cyril"));
    table.Post();
    EXPECT_FALSE(conn->isLost());

    // Another user's row, written meanwhile, appears once the event loop has run: the table refreshed itself.
    connectAgain()->exec(QStringLiteral("INSERT INTO sznZaci (Jmeno) VALUES (?)"), {QStringLiteral("Dana")});
    EXPECT_EQ(table.RecordCount(), 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(table.RecordCount(), 3);
    EXPECT_EQ(conn->selectValue(QStringLiteral("SELECT Jmeno FROM sznZaci WHERE ID = 1")).toString(), QStringLiteral("Běla"));
}

TEST_P(SqlReconnectTest, ATransactionCutByTheLossIsReportedAndLeavesNothing)
{
    conn->transactionStart();
    conn->exec(QStringLiteral("INSERT INTO sznZaci (Jmeno) VALUES (?)"), {QStringLiteral("Emil")});

    takeAway();
    // SQLite notices the moved file at the next write or at the latest at the commit.
    const koDBConnectionLost lost = lossOf([&] {
        conn->exec(QStringLiteral("INSERT INTO sznZaci (Jmeno) VALUES (?)"), {QStringLiteral("Filip")});
        conn->transactionCommit();
    });
    EXPECT_TRUE(lost.Message().contains(QStringLiteral("uprostřed transakce"))) << qPrintable(lost.Message());
    EXPECT_TRUE(lost.Message().contains(QStringLiteral("nic z ní se neuložilo"))) << qPrintable(lost.Message());
    EXPECT_TRUE(lost.Message().contains(expectedReason())) << qPrintable(lost.Message());
    EXPECT_FALSE(lost.Repeated());
    // Further work inside the lost transaction raises as a repeat; rolling it back just ends it.
    if (conn->transactionInProgress()) {
        EXPECT_TRUE(lossOf([&] { conn->selectValue(QStringLiteral("SELECT 1")); }).Repeated());
        conn->transactionRollback();
    }
    EXPECT_FALSE(conn->transactionInProgress());
    bringBack();

    EXPECT_EQ(conn->selectValue(QStringLiteral("SELECT COUNT(*) FROM sznZaci")).toInt(), 1);
    conn->transactionStart();
    conn->exec(QStringLiteral("INSERT INTO sznZaci (Jmeno) VALUES (?)"), {QStringLiteral("Gita")});
    conn->transactionCommit();
    EXPECT_EQ(connectAgain()->selectValue(QStringLiteral("SELECT COUNT(*) FROM sznZaci")).toInt(), 2);
}

// A workstation whose database stays away longer than the retry interval: every call within the interval
// fails at once without trying to reach the database, the user is told once for both connections (data and
// system), later attempts are part of the same outage, and work goes on when the database is back.
TEST_P(SqlReconnectTest, ADatabaseAwayLongerThanTheTimeOutIsReportedOnceAndRegained)
{
    std::unique_ptr<SqlConnection> second = connectAgain();
    const std::array<SqlConnection *, 2> both = {conn.get(), second.get()};
    const auto attempts = [&] { return conn->reopenAttempts() + second->reopenAttempts(); };
    int told = 0;
    int calls = 0;
    const auto callBoth = [&] {
        for (SqlConnection *c : both) {
            const koDBConnectionLost lost = lossOf([&] { c->selectValue(QStringLiteral("SELECT COUNT(*) FROM sznZaci")); });
            ++calls;
            if (!lost.Repeated()) {
                ++told;
                EXPECT_TRUE(lost.Message().contains(QStringLiteral("nepodařilo se je obnovit"))) << qPrintable(lost.Message());
            }
            EXPECT_FALSE(lost.Message().section(QLatin1Char(':'), 1).trimmed().isEmpty()) << qPrintable(lost.Message());
        }
    };
    // With no retry interval every call tries to reach the database again: all part of the one outage.
    for (SqlConnection *c : both)
        c->setRetryInterval(0);
    takeAway();
    for (int round = 0; round < 3; ++round)
        callBoth();
    EXPECT_EQ(told, 1) << calls << " calls";
    EXPECT_EQ(attempts(), 3 * 2);
    // Within the retry interval (an hour here) after a failed attempt, calls fail at once without trying; once
    // it has passed, the next call tries again.
    for (SqlConnection *c : both)
        c->setRetryInterval(3600 * 1000);
    for (int round = 0; round < 5; ++round)
        callBoth();
    EXPECT_EQ(attempts(), 3 * 2 + 1) << "only the first call after the change tried";
    SqlConnection::advanceRetryClock(3600 * 1000);
    for (int round = 0; round < 2; ++round)
        callBoth();
    EXPECT_EQ(attempts(), 3 * 2 + 2);
    EXPECT_EQ(told, 1) << calls << " calls";
    for (SqlConnection *c : both)
        c->setRetryInterval(RetryMs);
    SqlConnection::advanceRetryClock(3600 * 1000);
    bringBack();

    EXPECT_EQ(conn->selectValue(QStringLiteral("SELECT COUNT(*) FROM sznZaci")).toInt(), 1);
    EXPECT_EQ(second->exec(QStringLiteral("UPDATE sznZaci SET Jmeno = ?"), {QStringLiteral("Hana")}), 1);

    // A new outage is told again.
    takeAway();
    EXPECT_FALSE(lossOf([&] { conn->selectValue(QStringLiteral("SELECT 1 FROM sznZaci")); }).Repeated());
    bringBack();
}

// One outage of the program's two databases (Data and Internal: two databases of one server, or two folders of
// the embedded engine) is told once, however each of them meets it: inside a transaction, by a read or by a
// write. The next outage is told again.
TEST_P(SqlReconnectTest, OneOutageOfBothDatabasesIsToldOnceWhateverMeetsIt)
{
    std::unique_ptr<SqlConnection> internal;
    if (GetParam() == Engine::Sqlite) {
        ASSERT_TRUE(QDir(folder()).mkdir(QStringLiteral("interni")));
        internal = SqlConnection::openSqlite(folder() + QStringLiteral("/interni/system.sqlite"));
    } else {
        PgCluster &pg = PgCluster::instance();
        static int counter = 0;
        const QString name = pg.createDatabase(QStringLiteral("reconnectsys%1").arg(++counter));
        ASSERT_FALSE(name.isEmpty()) << pg.errorText().toStdString();
        internal = SqlConnection::openPostgres(pg.socketDir(), pg.port(), name, pg.userName());
    }
    internal->setRetryInterval(RetryMs);
    SqlStructure::createOrUpdate(*internal, pupils());
    const QString insert = QStringLiteral("INSERT INTO sznZaci (Jmeno) VALUES (?)");
    const auto toldOf = [](const std::vector<koDBConnectionLost> &aLosses) {
        return std::count_if(aLosses.begin(), aLosses.end(), [](const koDBConnectionLost &e) { return !e.Repeated(); });
    };
    for (int outage = 1; outage <= 2; ++outage) {
        SCOPED_TRACE(outage);
        conn->transactionStart();
        conn->exec(insert, {QStringLiteral("Emil")});
        internal->transactionStart();
        internal->exec(insert, {QStringLiteral("Filip")});
        takeAway();
        std::vector<koDBConnectionLost> losses;
        losses.push_back(lossOf([&] {
            conn->exec(insert, {QStringLiteral("Gita")});
            conn->transactionCommit();
        }));
        losses.push_back(lossOf([&] { internal->transactionCommit(); }));
        if (conn->transactionInProgress())
            conn->transactionRollback();
        if (internal->transactionInProgress())
            internal->transactionRollback();
        losses.push_back(lossOf([&] { internal->exec(insert, {QStringLiteral("Hana")}); }));
        losses.push_back(lossOf([&] { conn->selectValue(QStringLiteral("SELECT COUNT(*) FROM sznZaci")); }));
        EXPECT_EQ(toldOf(losses), 1);
        bringBack();
        EXPECT_EQ(conn->selectValue(QStringLiteral("SELECT COUNT(*) FROM sznZaci")).toInt(), 1);
        EXPECT_EQ(internal->selectValue(QStringLiteral("SELECT COUNT(*) FROM sznZaci")).toInt(), 0);
    }
}

SQL_ENGINE_TESTS(SqlReconnectTest);

namespace {

// While it lives, this thread works without the capabilities that let root pass over the rights of files and
// folders (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH): they leave its effective set and come back at the end, so
// that a folder's rights stop a test run as root as they stop anyone else. Other users have neither.
class WithoutRightsOverride
{
public:
    WithoutRightsOverride()
    {
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_header.pid = 0;
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_ok = syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~WithoutRightsOverride()
    {
        if (m_ok)
            syscall(SYS_capset, &m_header, m_saved);
    }
    bool ok() const { return m_ok; }
    WithoutRightsOverride(const WithoutRightsOverride &) = delete;
    WithoutRightsOverride &operator=(const WithoutRightsOverride &) = delete;

private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    bool m_ok = false;
};

} // namespace

// The folder of an embedded database made unreadable (a share whose rights were taken away) and readable again.
// Run as root, the test gives up root's power over rights while the folder is unreadable.
TEST(SqlReconnectSqlite, AnUnreadableDatabaseFolderIsLostUntilItIsReadableAgain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("skola")));
    const QString folder = dir.filePath(QStringLiteral("skola"));
    std::unique_ptr<SqlConnection> conn = SqlConnection::openSqlite(folder + QStringLiteral("/kolmar.sqlite"));
    conn->setRetryInterval(RetryMs);
    conn->exec(QStringLiteral("CREATE TABLE t (a INTEGER)"));
    conn->exec(QStringLiteral("INSERT INTO t (a) VALUES (?)"), {1});

    {
        const WithoutRightsOverride asAnyone;
        ASSERT_TRUE(asAnyone.ok()) << "the capabilities of this thread could not be read or changed";
        ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::Permissions()));
        QFile file(folder + QStringLiteral("/kolmar.sqlite"));
        ASSERT_FALSE(file.open(QIODevice::ReadOnly)) << "the rights stop this thread";
        const koDBConnectionLost lost = lossOf([&] { conn->selectValue(QStringLiteral("SELECT COUNT(*) FROM t")); });
        EXPECT_TRUE(lost.Message().contains(QStringLiteral("kolmar.sqlite"))) << qPrintable(lost.Message());
        const koDBConnectionLost again = lossOf([&] { conn->selectValue(QStringLiteral("SELECT COUNT(*) FROM t")); });
        EXPECT_TRUE(again.Repeated()) << qPrintable(again.Message());
        ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    SqlConnection::advanceRetryClock(RetryMs);

    conn->exec(QStringLiteral("INSERT INTO t (a) VALUES (?)"), {2});
    EXPECT_EQ(conn->selectValue(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 2);
}

// PostgreSQL restarted by its administrator in the middle of the work.
class SqlPgRestartTest : public SqlReconnectTest
{
protected:
    void restart()
    {
        ASSERT_TRUE(PgCluster::instance().restartServer()) << PgCluster::instance().errorText().toStdString();
    }

    // Ends the server process of a connection half a second from now, as the administrator would.
    std::thread cutLater(int backend) const
    {
        PgCluster &pg = PgCluster::instance();
        const QByteArray info = QStringLiteral("host=%1 port=%2 user=%3 dbname=%4")
                                    .arg(pg.socketDir()).arg(pg.port()).arg(pg.userName(), m_pgDatabase).toUtf8();
        return std::thread([info, backend] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            PGconn *admin = PQconnectdb(info.constData());
            const QByteArray sql = "SELECT pg_terminate_backend(" + QByteArray::number(backend) + ")";
            PQclear(PQexec(admin, sql.constData()));
            PQfinish(admin);
        });
    }
};

// A statement cut off while it ran, outside a transaction: a change is reported as of unknown outcome and a
// read as having changed nothing; neither is run again, and the next statement works on a new connection.
TEST_P(SqlPgRestartTest, AStatementCutOffIsReportedAndNotRunAgain)
{
    const struct
    {
        const char *title;
        bool change;
        const char *expected;
    } cases[] = {
        {"change", true, "Není známo, zda se příkaz provedl"},
        {"read", false, "Nic se nezměnilo"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        const int backend = conn->selectValue(QStringLiteral("SELECT pg_backend_pid()")).toInt();
        std::thread cutter = cutLater(backend);
        const koDBConnectionLost lost = lossOf([&] {
            if (c.change)
                conn->exec(QStringLiteral("UPDATE sznZaci SET Jmeno = ? WHERE pg_sleep(3) IS NOT NULL"), {QStringLiteral("Olga")});
            else
                conn->selectValue(QStringLiteral("SELECT pg_sleep(3)"));
        });
        cutter.join();
        EXPECT_TRUE(lost.Message().contains(QString::fromUtf8(c.expected))) << qPrintable(lost.Message());
        EXPECT_TRUE(lost.Message().contains(QStringLiteral("administrator command"))) << qPrintable(lost.Message());
        EXPECT_FALSE(lost.Repeated());
        EXPECT_EQ(conn->selectValue(QStringLiteral("SELECT Jmeno FROM sznZaci")).toString(), QStringLiteral("Adéla"));
    }
}

// The restart is over before the next statement: it is sent on a new connection, so nothing fails at all;
// the statements prepared before are prepared again.
TEST_P(SqlPgRestartTest, TheNextStatementAfterARestartRunsOnANewConnection)
{
    const QString insert = QStringLiteral("INSERT INTO sznZaci (Jmeno) VALUES (?)");
    conn->exec(insert, {QStringLiteral("Ivan")});
    SqlTable table(conn.get(), pupils());
    table.Open();
    int reopened = 0;
    QObject::connect(conn.get(), &SqlConnection::reopened, [&reopened] { ++reopened; });

    restart();
    table.Edit();
    table.FieldByName(QStringLiteral("Jmeno"))->SetAsString(QStringLiteral("Jana"));
    table.Post();
    conn->exec(insert, {QStringLiteral("Karel")});
    EXPECT_EQ(reopened, 1);
    EXPECT_EQ(conn->selectValue(QStringLiteral("SELECT COUNT(*) FROM sznZaci")).toInt(), 3);
    EXPECT_EQ(conn->selectValue(QStringLiteral("SELECT Jmeno FROM sznZaci WHERE ID = 1")).toString(), QStringLiteral("Jana"));

    // Inside a transaction the restart costs the transaction; the next one runs.
    conn->transactionStart();
    conn->exec(insert, {QStringLiteral("Lada")});
    restart();
    const koDBConnectionLost lost = lossOf([&] { conn->transactionCommit(); });
    EXPECT_TRUE(lost.Message().contains(QStringLiteral("terminating connection due to administrator command")))
        << qPrintable(lost.Message());
    EXPECT_FALSE(conn->transactionInProgress());
    conn->transactionStart();
    conn->exec(insert, {QStringLiteral("Marek")});
    conn->transactionCommit();
    EXPECT_EQ(conn->selectValue(QStringLiteral("SELECT COUNT(*) FROM sznZaci")).toInt(), 4);
}

// A commit cut off while the server works on it: the outcome is unknown, so it is reported as such and never
// sent again.
TEST_P(SqlPgRestartTest, ACommitCutOffIsReportedAsOfUnknownOutcome)
{
    // A deferred check that takes its time makes the commit long enough to be cut.
    conn->execDirect(QStringLiteral("CREATE FUNCTION slow_check() RETURNS trigger LANGUAGE plpgsql AS "
                                    "'BEGIN PERFORM pg_sleep(3); RETURN NULL; END'"));
    conn->execDirect(QStringLiteral("CREATE CONSTRAINT TRIGGER slow_commit AFTER INSERT ON sznzaci "
                                    "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION slow_check()"));
    const int backend = conn->selectValue(QStringLiteral("SELECT pg_backend_pid()")).toInt();
    conn->transactionStart();
    conn->exec(QStringLiteral("INSERT INTO sznZaci (Jmeno) VALUES (?)"), {QStringLiteral("Nora")});

    std::thread cutter = cutLater(backend);
    const koDBConnectionLost lost = lossOf([&] { conn->transactionCommit(); });
    cutter.join();
    EXPECT_TRUE(lost.Message().contains(QStringLiteral("Není známo, zda se změny uložily"))) << qPrintable(lost.Message());
    EXPECT_TRUE(lost.Message().contains(QStringLiteral("administrator command"))) << qPrintable(lost.Message());
    EXPECT_FALSE(conn->transactionInProgress());
    // Work goes on on a new connection; the cut commit was not sent again (the server rolled it back).
    conn->execDirect(QStringLiteral("DROP TRIGGER slow_commit ON sznzaci"));
    EXPECT_EQ(conn->selectValue(QStringLiteral("SELECT COUNT(*) FROM sznZaci")).toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, SqlPgRestartTest, ::testing::Values(Engine::Postgres), engineName);
