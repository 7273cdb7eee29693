/*
 * Runs one grid test against an SQLite file and against a PostgreSQL database, chosen by the test
 * parameter. Each SetUp creates and fills the table zaci. The test opens a SELECT over that table,
 * passes the query through a DataSource to a GridView, and reads the shown names back. It checks
 * the order by Czech name, the order by number, and the rows left after the query's own filter.
 */
#include "PgCluster.h"
#include "SqlConnection.h"
#include "SqlQuery.h"
#include "koGridDataModel.h"
#include "koGridView.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

// The grid over rows read from a database, on both engines: the order of Czech names and of numbers, and the
// query's own filter.
namespace {

enum class Engine { Sqlite, Postgres };

class GridSqlTest : public ::testing::TestWithParam<Engine>
{
protected:
    void SetUp() override
    {
        if (GetParam() == Engine::Sqlite) {
            ASSERT_TRUE(dir.isValid());
            conn = SqlConnection::openSqlite(dir.filePath(QStringLiteral("grid.sqlite")));
        } else {
            // When PgCluster reports that a skip was requested, the PostgreSQL instance is
            // reported as skipped instead of being run.
            if (PgCluster::skipRequested())
                GTEST_SKIP() << "KOLMAR_SKIP_PG=1: PostgreSQL tests skipped";
            PgCluster &pg = PgCluster::instance();
            ASSERT_TRUE(pg.isRunning()) << pg.errorText().toStdString();
            // Shared by all instances in the process, so each PostgreSQL run creates a new
            // database (gridtest1, gridtest2 and so on) and never sees rows left by an earlier
            // run.
            static int counter = 0;
            const QString db = pg.createDatabase(QStringLiteral("gridtest%1").arg(++counter));
            ASSERT_FALSE(db.isEmpty()) << pg.errorText().toStdString();
            conn = SqlConnection::openPostgres(pg.socketDir(), pg.port(), db, pg.userName());
        }
        // The column names are the ones the test looks up in the grid: Jmeno is shown, and Pocet
        // is sorted and filtered.
        SqlQuery ddl(conn.get(), QStringLiteral("CREATE TABLE zaci (ID INTEGER PRIMARY KEY, Jmeno VARCHAR(40), Pocet INTEGER)"));
        ddl.ExecSQL();
        int id = 0;
        // Pocet alternates: odd IDs get id * 5 and even IDs get the id itself, so rows 1 to 6 hold
        // 5 2 15 4 25 6.
        for (const char *name : {"dub", "čáp", "Chalupa", "cesta", "Hrubý", "ibis"}) {
            SqlQuery insert(conn.get(), QStringLiteral("INSERT INTO zaci (ID, Jmeno, Pocet) VALUES (?, ?, ?)"));
            ++id;
            insert.SetParams({id, QString::fromUtf8(name), id % 2 ? id * 5 : id});
            insert.ExecSQL();
        }
    }

    // The temporary directory holds the SQLite file for the fixture's lifetime. conn is declared
    // after it, so it is destroyed first and the connection closes before the directory goes.
    QTemporaryDir dir;
    std::unique_ptr<SqlConnection> conn;
};

QStringList Names(GridView &view)
{
    QStringList names;
    const int column = view.ColumnIndex(QStringLiteral("Jmeno"));
    // The names come in the view's order, not in the query's ORDER BY ID, so the joined string
    // shows the grid's sorting.
    for (int row : view.RowsInOrder())
        names << view.DisplayText(row, column);
    return names;
}

} // namespace

TEST_P(GridSqlTest, SortsAndFiltersRowsFromTheDatabase)
{
    SqlQuery query(conn.get(), QStringLiteral("SELECT ID, Jmeno, Pocet FROM zaci ORDER BY ID"));
    query.Open();
    DataSource source;
    source.SetDataSet(&query);
    GridView view;
    view.SetDataSource(&source);
    ASSERT_EQ(view.RecordCountShown(), 6);
    const int jmeno = view.ColumnIndex(QStringLiteral("Jmeno"));
    const int pocet = view.ColumnIndex(QStringLiteral("Pocet"));
    ASSERT_GE(jmeno, 0);
    ASSERT_GE(pocet, 0);

    view.SetSortKeys({{jmeno, Qt::AscendingOrder}});
    // Czech order puts c before č and ch after h, so Chalupa comes after Hrubý.
    EXPECT_EQ(Names(view).join(QLatin1Char(' ')), QStringLiteral("cesta čáp dub Hrubý Chalupa ibis"));
    // Pocet: 5 2 15 4 25 6 -> by value 2 4 5 6 15 25 (as text 15 would come before 2).
    view.SetSortKeys({{pocet, Qt::AscendingOrder}});
    EXPECT_EQ(Names(view).join(QLatin1Char(' ')), QStringLiteral("čáp cesta dub ibis Chalupa Hrubý"));

    // The filter is set on the already open query, after the view is built. The view keeps its
    // Pocet sort and shows only the rows above 5, which are 6, 15 and 25.
    query.SetFilter(QStringLiteral("Pocet > 5"));
    query.SetFiltered(true);
    EXPECT_EQ(Names(view).join(QLatin1Char(' ')), QStringLiteral("ibis Chalupa Hrubý"));
}

INSTANTIATE_TEST_SUITE_P(Engines, GridSqlTest, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const ::testing::TestParamInfo<Engine> &info) {
                             // Names the two instances so that the engine shows in each test's
                             // name.
                             return std::string(info.param == Engine::Sqlite ? "SQLite" : "PostgreSQL");
                         });
