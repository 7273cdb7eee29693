/*
 * Sets up connected database servers for visual tests and installs triggers that make writes fail.
 * TestDatabases points its server at two SQLite folders in its temporary directory, or at two new
 * databases on the shared PostgreSQL cluster. It then connects and records in m_problem why it
 * could not. refuseWrites and allowWrites form a pair: both derive the same trigger name from the
 * table and the refusal kind, so allowWrites needs the same table and kind that refuseWrites got.
 */
#include "visualTestDb.h"

#include "PgCluster.h"

#include "SqlConnection.h"

#include <QDir>
#include <QStringList>

std::string testEngineName(TestEngine engine)
{
    // Any value other than Sqlite gives "Postgres".
    return engine == TestEngine::Sqlite ? "Sqlite" : "Postgres";
}

QString testPostgresSkippedText()
{
    return QStringLiteral("KOLMAR_SKIP_PG=1: PostgreSQL tests skipped");
}

QString testClusterNotRunningText(const QString &aReason)
{
    return QStringLiteral("The private PostgreSQL cluster could not be started (KOLMAR_SKIP_PG=1 skips the "
                          "PostgreSQL tests): %1")
        .arg(aReason);
}

TestDatabases::TestDatabases(TestEngine engine, const QString &prefix)
{
    // The server's own error messages name why a connect failed; they are kept as the reason.
    const auto connect = [this](const QString &what) {
        QStringList errors;
        // errors is captured by reference, and the handler is cleared right after Connect so that
        // it never outlives this local list.
        m_server.OnShowError = [&errors](TkoDatabaseServer &, const QString &message) { errors.append(message); };
        m_server.Connect();
        m_server.OnShowError = nullptr;
        if (!m_server.IsConnected())
            m_problem = QStringLiteral("cannot connect to %1: %2").arg(what, errors.join(QLatin1Char('\n')));
    };
    if (engine == TestEngine::Sqlite) {
        // The Data and Internal folders are made inside m_dir before connecting, so they share the
        // temporary folder's lifetime.
        QDir(m_dir.path()).mkpath("data");
        QDir(m_dir.path()).mkpath("internal");
        m_server.AliasPathData = m_dir.filePath("data");
        m_server.AliasPathSystem = m_dir.filePath("internal");
        connect(QStringLiteral("the SQLite databases in ") + m_dir.path());
        return;
    }
    if (PgCluster::skipRequested()) {
        // Only this case sets m_skipped; every other failure leaves it false, so the test fails
        // instead of being skipped.
        m_skipped = true;
        m_problem = testPostgresSkippedText();
        return;
    }
    PgCluster &pg = PgCluster::instance();
    if (!pg.isRunning()) {
        m_problem = testClusterNotRunningText(pg.errorText());
        return;
    }
    // The user comes from the client's own configuration, as in the programs.
    qputenv("PGUSER", pg.userName().toUtf8());
    m_server.SetUseRemoteServerEngine(true);
    // The prefix keeps the databases of different tests apart, e.g. prefix "orders" gives
    // vt_orders_data and vt_orders_internal.
    m_server.AliasNameData = pg.createDatabase(QStringLiteral("vt_%1_data").arg(prefix));
    m_server.AliasNameSystem = pg.createDatabase(QStringLiteral("vt_%1_internal").arg(prefix));
    // When only one database was created, the object is still left unconnected, with the cluster's
    // error as the problem.
    if (m_server.AliasNameData.isEmpty() || m_server.AliasNameSystem.isEmpty()) {
        m_problem = pg.errorText();
        return;
    }
    const QString socket = pg.socketDir();
    // The connection info is the socket folder prefixed with '@'; the lambda holds its own copy of
    // socket, so it stays valid after the constructor returns.
    m_server.OnGetCustomTCPIPConnectionInfo = [socket](TkoDatabaseServer &) { return QStringLiteral("@") + socket; };
    connect(QStringLiteral("the test cluster in ") + socket);
}

TestDatabases::~TestDatabases() = default;

namespace {

QString refusalTrigger(SqlConnection &conn, const QString &table, TestRefusal when)
{
    // The name embeds the enum's integer value, e.g. table Orders with Update gives
    // tst_refuse_Orders_1, so each kind of refusal on a table has its own trigger.
    return conn.dialect().quote(QStringLiteral("tst_refuse_%1_%2").arg(table).arg(int(when)));
}

} // namespace

void allowWrites(SqlConnection &conn, TestEngine engine, const QString &table, TestRefusal when)
{
    const QString trigger = refusalTrigger(conn, table, when);
    // PostgreSQL triggers belong to a table, so its DROP TRIGGER needs ON; SQLite names triggers
    // per database.
    if (engine == TestEngine::Sqlite)
        conn.execDirect(QStringLiteral("DROP TRIGGER %1").arg(trigger));
    else
        conn.execDirect(QStringLiteral("DROP TRIGGER %1 ON %2").arg(trigger, conn.dialect().quote(table)));
}

void refuseWrites(SqlConnection &conn, TestEngine engine, const QString &table, TestRefusal when)
{
    const QString quoted = conn.dialect().quote(table);
    const QString trigger = refusalTrigger(conn, table, when);
    // InsertAtCommit also maps to INSERT; only Update makes the trigger fire on updates.
    const QString event = when == TestRefusal::Update ? QStringLiteral("UPDATE") : QStringLiteral("INSERT");
    if (engine == TestEngine::Sqlite) {
        if (when != TestRefusal::InsertAtCommit) {
            // RAISE(ABORT) fails the statement that fired the trigger, before the row is written.
            conn.execDirect(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 BEGIN SELECT RAISE(ABORT, 'Zápis odmítnut "
                                           "testem.'); END")
                                .arg(trigger, event, quoted));
            return;
        }
        // SQLite checks deferred foreign keys at the commit: a row pointing nowhere fails it.
        conn.execDirect(QStringLiteral("CREATE TABLE IF NOT EXISTS tst_refusal_parent (ID INTEGER PRIMARY KEY)"));
        conn.execDirect(QStringLiteral("CREATE TABLE IF NOT EXISTS tst_refusal_child (ParentID INTEGER REFERENCES "
                                       "tst_refusal_parent (ID) DEFERRABLE INITIALLY DEFERRED)"));
        conn.execDirect(QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN INSERT INTO tst_refusal_child "
                                       "VALUES (-1); END")
                            .arg(trigger, quoted));
        conn.execDirect(QStringLiteral("PRAGMA foreign_keys = ON"));
        return;
    }
    // CREATE OR REPLACE lets every call share one function, whatever the table.
    conn.execDirect(QStringLiteral("CREATE OR REPLACE FUNCTION tst_refuse() RETURNS trigger LANGUAGE plpgsql AS "
                                   "$$ BEGIN RAISE EXCEPTION 'Zápis odmítnut testem.'; END $$"));
    // A deferred constraint trigger fires at commit, so the transaction fails then rather than at
    // the insert.
    if (when == TestRefusal::InsertAtCommit)
        conn.execDirect(QStringLiteral("CREATE CONSTRAINT TRIGGER %1 AFTER INSERT ON %2 DEFERRABLE INITIALLY DEFERRED "
                                       "FOR EACH ROW EXECUTE FUNCTION tst_refuse()")
                            .arg(trigger, quoted));
    else
        conn.execDirect(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW EXECUTE FUNCTION tst_refuse()")
                            .arg(trigger, event, quoted));
}
