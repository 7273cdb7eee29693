#include "ReportHostileRun.h"
#include "ReportTestDb.h"

#include <gtest/gtest.h>

// Data views a person may write that pass the one-SELECT check yet must not take the machine.

using namespace hostile;

namespace {

class ReportHostileTest : public ReportDbTest
{
};

} // namespace

// Views on both engines: endless and long statements, and rows of values too large to hold, stop at the bounds
// with a message naming the bound; a failure part-way through the rows fails the report instead of printing
// the rows before it.
TEST_P(ReportHostileTest, ViewsAreBoundedAndFailuresPartWayFailTheReport)
{
    const bool pg = GetParam() == DbEngine::Postgres;
    ReportLimits limits;
    limits.viewRows = 20000;
    limits.viewSeconds = 1;
    limits.viewMegabytes = 50;
    const struct
    {
        const char *name;
        QByteArray sql;
        const char *message;
    } cases[] = {
        // SQLite hands the rows over as they come; PostgreSQL's client waits for all of them, so there the
        // time ends it
        {"endless recursion", "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c",
         pg ? "déle než 1 s" : "více než 20000 řádků"},
        {"long statement before its first row",
         "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) AS x FROM c",
         "déle než 1 s"},
        {"rows of large values",
         pg ? "SELECT repeat('x', 1000000) AS x FROM generate_series(1, 100)"
            : "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE 100 > x) SELECT zeroblob(1000000) AS x FROM c",
         "více než 50 MB dat"},
        {"error part-way",
         pg ? "SELECT 100 / (x - 50) AS x FROM generate_series(1, 2000) AS g(x)"
            : "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE 2000 > x) SELECT json(CASE WHEN x = 50 THEN '{' ELSE x END) AS x FROM c",
         "nelze otevřít"},
    };
    for (const auto &c : cases) {
        const Outcome outcome = generate(tpl(view("radky", c.sql.constData()), kRowsBody), conn.get(), limits);
        EXPECT_TRUE(outcome.loaded) << c.name;
        EXPECT_TRUE(outcome.error.contains(QString::fromUtf8(c.message))) << c.name << ": " << outcome.error.toStdString();
        EXPECT_TRUE(outcome.error.contains(QStringLiteral("Query_radky")) || outcome.error.contains(QString::fromUtf8("pohledy")))
            << outcome.error.toStdString();
        EXPECT_EQ(outcome.pages, 0u) << c.name << ": nothing printed of a view that did not read whole";
        EXPECT_LT(outcome.growth, 200) << c.name << ": MB";
    }
    // the connection is usable afterwards
    EXPECT_EQ(conn->selectValue("SELECT 1 + 1").toInt(), 2);
}

// Cancelling while a long statement runs (SQLite: inside it; PostgreSQL: at its end, bounded by the time).
TEST_P(ReportHostileTest, ViewReadingIsCancelled)
{
    const QByteArray sql = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE 100000000 > x) SELECT x FROM c";
    ReportLimits limits;
    limits.viewSeconds = 3;
    const Outcome outcome = generate(tpl(view("radky", sql.constData()), kRowsBody), conn.get(), limits,
                                     [](ReportRunControl &control) { control.cancel(); });
    EXPECT_EQ(outcome.error, QString::fromUtf8("Tvorba sestavy byla přerušena."))
        << "cancelled, not stopped by the time of the views\n" << outcome.error.toStdString();
}

REPORT_ENGINE_TESTS(ReportHostileTest);
