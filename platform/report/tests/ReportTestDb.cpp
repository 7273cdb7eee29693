/*
 * Opens the connection that each engine-parameterised report test uses, and fills it with the
 * school tables. SetUp opens an SQLite file in the test's temporary folder, or creates a freshly
 * numbered database on the shared PostgreSQL cluster; it skips the PostgreSQL run when skipping
 * was requested. Tests then call run or createSchoolTables on conn.
 */
#include "ReportTestDb.h"

#include "PgCluster.h"

void ReportDbTest::SetUp()
{
    if (GetParam() == DbEngine::Sqlite) {
        ASSERT_TRUE(m_dir.isValid());
        conn = SqlConnection::openSqlite(m_dir.filePath(QStringLiteral("report.sqlite")));
        return;
    }
    if (PgCluster::skipRequested())
        GTEST_SKIP() << "KOLMAR_SKIP_PG=1: PostgreSQL tests skipped";
    PgCluster &pg = PgCluster::instance();
    ASSERT_TRUE(pg.isRunning()) << pg.errorText().toStdString();
    // The counter is shared by every test in the process, so each PostgreSQL test gets a database
    // under its own name: reporttest1, reporttest2 and so on.
    static int counter = 0;
    const QString database = pg.createDatabase(QStringLiteral("reporttest%1").arg(++counter));
    ASSERT_FALSE(database.isEmpty()) << pg.errorText().toStdString();
    conn = SqlConnection::openPostgres(pg.socketDir(), pg.port(), database, pg.userName());
}

void ReportDbTest::run(const QStringList &statements)
{
    for (const QString &statement : statements)
        conn->execDirect(statement);
}

void ReportDbTest::createSchoolTables()
{
    run({"CREATE TABLE sznVMList (ID INTEGER NOT NULL PRIMARY KEY, Nazev VARCHAR(60), Typ INTEGER)",
         "CREATE TABLE sznGVLists (ID INTEGER NOT NULL PRIMARY KEY, ListID INTEGER, CisloVariace INTEGER)",
         "CREATE TABLE sznGVItems (ID INTEGER NOT NULL PRIMARY KEY, GVListID INTEGER, Nazev VARCHAR(60))",
         "CREATE TABLE sznGVZad (ID INTEGER NOT NULL PRIMARY KEY, GVItemID INTEGER, Typ INTEGER, Oznaceni VARCHAR(10))",
         "CREATE TABLE sznGVOdp (ID INTEGER NOT NULL PRIMARY KEY, GVZadID INTEGER, Typ INTEGER, \"left\" VARCHAR(20), Spravne BOOLEAN)",
         "INSERT INTO sznVMList (ID, Nazev, Typ) VALUES (1, 'Zlomky', 0)",
         "INSERT INTO sznVMList (ID, Nazev, Typ) VALUES (2, 'Rovnice', 1)"});
    for (int i = 1; i <= 12; ++i)
        conn->exec("INSERT INTO sznGVLists (ID, ListID, CisloVariace) VALUES (?, ?, ?)", {i, i % 2 + 1, 13 - i});
    int item = 0;
    int zad = 0;
    int odp = 0;
    // Three lists with two items each give items 1 to 6. Each item has three questions (Typ 0 to
    // 2) and each question has two answers, the first with Spravne true. For example, item 4 holds
    // questions 10 to 12, and question 12 holds answers 23 and 24.
    for (int list = 1; list <= 3; ++list)
        for (int i = 0; i < 2; ++i) {
            conn->exec("INSERT INTO sznGVItems (ID, GVListID, Nazev) VALUES (?, ?, ?)",
                       {++item, list, QStringLiteral("Kapitola %1.%2").arg(list).arg(i + 1)});
            for (int q = 0; q < 3; ++q) {
                conn->exec("INSERT INTO sznGVZad (ID, GVItemID, Typ, Oznaceni) VALUES (?, ?, ?, ?)",
                           {++zad, item, q, QString::number(q + 1)});
                for (int a = 0; a < 2; ++a)
                    conn->exec("INSERT INTO sznGVOdp (ID, GVZadID, Typ, \"left\", Spravne) VALUES (?, ?, ?, ?, ?)",
                               {++odp, zad, q, QStringLiteral("L%1").arg(odp), a == 0});
            }
        }
}

std::string reportEngineName(const ::testing::TestParamInfo<DbEngine> &info)
{
    return info.param == DbEngine::Sqlite ? "SQLite" : "PostgreSQL";
}
