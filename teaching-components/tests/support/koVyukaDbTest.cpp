/*
 * Runs each test once per engine: SQLite in a folder of the temporary directory, PostgreSQL in a
 * new database on the cluster. PostgreSQL runs are skipped on request. SetUp opens the main
 * database at the current definition version. openDb makes further databases, openSecondConnection
 * reaches the same database again, and setLockWait bounds lock waits.
 */
#include "koVyukaDbTest.h"

#include <PgCluster.h>

#include <QDir>

namespace {

QString uniqueDbName(const QString &aBase)
{
    // Shared by every call in the process: "vyuka_main" becomes "vyuka_main_1", and the next call
    // gives "_2".
    static int counter = 0;
    return QStringLiteral("%1_%2").arg(aBase).arg(++counter);
}

} // namespace

void koVyukaDbTest::SetUp()
{
    if (GetParam() == koVyukaEngine::Postgres && PgCluster::skipRequested())
        GTEST_SKIP() << "KOLMAR_SKIP_PG=1: PostgreSQL tests skipped";
    conn = openDb(QStringLiteral("main"), koVyukaDefinitionVersion());
    ASSERT_TRUE(conn);
}

void koVyukaDbTest::TearDown()
{
    conn.reset();
}

std::unique_ptr<SqlConnection> koVyukaDbTest::openDb(const QString &aSuffix, const TkoVersion &aAsOf)
{
    if (GetParam() == koVyukaEngine::Sqlite) {
        EXPECT_TRUE(m_dir.isValid());
        // Each suffix gets its own subfolder, so several SQLite databases of one test don't share
        // a file.
        const QString folder = m_dir.filePath(aSuffix);
        QDir().mkpath(folder);
        return koVyukaOpenSqliteDb(folder, aAsOf);
    }
    QString reason;
    std::unique_ptr<SqlConnection> db = koVyukaOpenPostgresDb(uniqueDbName(QStringLiteral("vyuka_") + aSuffix), &reason, aAsOf);
    if (!db)
        ADD_FAILURE() << reason.toStdString();
    return db;
}

std::unique_ptr<SqlConnection> koVyukaDbTest::openSecondConnection()
{
    // Reopens the same file by name, or the same cluster database, as an independent connection.
    if (GetParam() == koVyukaEngine::Sqlite)
        return SqlConnection::openSqlite(conn->databaseName());
    PgCluster &pg = PgCluster::instance();
    return SqlConnection::openPostgres(pg.socketDir(), pg.port(), conn->databaseName(), pg.userName());
}

void koVyukaDbTest::setLockWait(SqlConnection &aConn, int aMs)
{
    // Both settings take milliseconds: busy_timeout for SQLite, lock_timeout for PostgreSQL.
    if (aConn.dialect().driverName() == QLatin1String("QSQLITE"))
        aConn.execDirect(QStringLiteral("PRAGMA busy_timeout = %1").arg(aMs));
    else
        aConn.execDirect(QStringLiteral("SET lock_timeout = %1").arg(aMs));
}

std::string koVyukaEngineName(const ::testing::TestParamInfo<koVyukaEngine> &aInfo)
{
    return aInfo.param == koVyukaEngine::Sqlite ? "SQLite" : "PostgreSQL";
}
