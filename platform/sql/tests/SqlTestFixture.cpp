/*
 * Prepares each parameterized database test on its engine: SQLite in a file of the test's
 * temporary directory, or a new database in the shared PostgreSQL cluster, which connectAgain
 * opens a second time. The schema builders give every declared table an AutoInc "ID" field and a
 * unique primary index on it, ahead of the caller's fields and indexes.
 */
#include "SqlTestFixture.h"

#include "PgCluster.h"

void SqlEngineTest::SetUp()
{
    if (GetParam() == Engine::Sqlite) {
        ASSERT_TRUE(m_dir.isValid());
        conn = SqlConnection::openSqlite(m_dir.filePath(QStringLiteral("test.sqlite")));
        return;
    }
    // Checked before the cluster instance is asked for, so a skipped run does not touch the
    // cluster.
    if (PgCluster::skipRequested())
        GTEST_SKIP() << "KOLMAR_SKIP_PG=1: PostgreSQL tests skipped";
    PgCluster &pg = PgCluster::instance();
    ASSERT_TRUE(pg.isRunning()) << "The private PostgreSQL cluster could not be started (set KOLMAR_SKIP_PG=1 to skip "
                                   "these tests):\n" << pg.errorText().toStdString();
    // The counter gives each test of one process run its own database name (sqltest1, sqltest2,
    // ...), so no two tests share PostgreSQL data.
    static int counter = 0;
    m_pgDatabase = pg.createDatabase(QStringLiteral("sqltest%1").arg(++counter));
    ASSERT_FALSE(m_pgDatabase.isEmpty()) << pg.errorText().toStdString();
    conn = SqlConnection::openPostgres(pg.socketDir(), pg.port(), m_pgDatabase, pg.userName());
}

void SqlEngineTest::TearDown()
{
    // Closes the connection at the end of each test, before the fixture's temporary directory goes
    // away.
    conn.reset();
}

// Must follow a successful SetUp: it reuses the SQLite file path or m_pgDatabase chosen there.
std::unique_ptr<SqlConnection> SqlEngineTest::connectAgain()
{
    if (GetParam() == Engine::Sqlite)
        return SqlConnection::openSqlite(m_dir.filePath(QStringLiteral("test.sqlite")));
    PgCluster &pg = PgCluster::instance();
    return SqlConnection::openPostgres(pg.socketDir(), pg.port(), m_pgDatabase, pg.userName());
}

std::string engineName(const ::testing::TestParamInfo<Engine> &info)
{
    return info.param == Engine::Sqlite ? "SQLite" : "PostgreSQL";
}

SqlFieldSchema field(const QString &name, SqlFieldType type, int size, bool required)
{
    return SqlFieldSchema(name, type, size, required);
}

SqlIndexSchema index(const QString &name, const QStringList &fields, bool unique)
{
    SqlIndexSchema i;
    i.name = name;
    i.fields = fields;
    i.unique = unique;
    return i;
}

TableSchema declaredTable(const QString &name, const QList<SqlFieldSchema> &fields, const QList<SqlIndexSchema> &indexes)
{
    TableSchema t;
    t.name = name;
    // ID always comes first; everyTypeTable thus gets 16 fields: ID plus its 15.
    t.fields << field(QStringLiteral("ID"), SqlFieldType::AutoInc, 0, true) << fields;
    SqlIndexSchema primary = index(QStringLiteral("FF$PRIMARY"), {QStringLiteral("ID")}, true);
    primary.primary = true;
    // The primary index is first; everyTypeTable ends with three indexes.
    t.indexes << primary << indexes;
    return t;
}

TableSchema everyTypeTable()
{
    return declaredTable(QStringLiteral("sznVsechno"),
                         {field("Cislo", SqlFieldType::Integer), field("Nazev", SqlFieldType::String, 20),
                          field("Aktivni", SqlFieldType::Boolean), field("Data", SqlFieldType::Binary),
                          field("Poznamka", SqlFieldType::Memo), field("Velke", SqlFieldType::Word),
                          field("Znak", SqlFieldType::Char, 1), field("Cena", SqlFieldType::Currency),
                          field("Realne", SqlFieldType::Real), field("Dvojite", SqlFieldType::Double),
                          field("Datum", SqlFieldType::DateTime), field("Obrazek", SqlFieldType::Graphics),
                          field("Left", SqlFieldType::Integer), field("Right", SqlFieldType::String, 10),
                          field("Public", SqlFieldType::Boolean)},
                         {index("idxNazev", {"Nazev"}), index("idxLeftRight", {"Left", "Right"})});
}
