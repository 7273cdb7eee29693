/*
 * Checks reportSqlProblem against a table of SQL texts, each marked as accepted or refused. A text
 * counts as accepted when the function returns an empty problem string, and the one test walks the
 * whole table.
 */
#include "ReportSqlCheck.h"

#include <gtest/gtest.h>

namespace {

// One table row: the SQL text and whether reportSqlProblem must find no problem in it.
struct SqlCase
{
    const char *sql;
    bool accepted;
};

// Accepted rows show that one trailing semicolon with whitespace passes and that words inside
// quotes are not read. Refused rows cover empty input, writing statements, a second statement or a
// doubled semicolon, comments, listed functions, locking clauses, unclosed literals, dollar
// quoting and a bare VALUES.
const SqlCase kCases[] = {
    {"SELECT ID, Nazev FROM sznTemCelky ORDER BY ID", true},
    {"select a.ID, b.ID AS ID_2 FROM a LEFT OUTER JOIN b ON b.ID = a.BID", true},
    {"SELECT ID FROM t;", true},
    {"SELECT ID FROM t;  \n", true},
    {"WITH x AS (SELECT 1 AS a) SELECT a FROM x", true},
    {"SELECT 'DELETE FROM t; --' AS txt FROM t", true},                     // words inside literals are text
    {"SELECT \"Update\", \"Left\" AS Left_2 FROM \"t\"", true},            // quoted identifiers
    {"SELECT 'it''s' FROM t", true},
    {"SELECT COUNT(*) AS COUNT_2, TemCelekID FROM sznTemFiles GROUP BY TemCelekID", true},
    {"", false},
    {"   ", false},
    {"DELETE FROM t", false},
    {"SELECT 1; DELETE FROM t", false},
    {"SELECT 1;;", false},
    {"UPDATE t SET a = 1", false},
    {"SELECT * INTO copy FROM t", false},
    {"WITH d AS (DELETE FROM t RETURNING *) SELECT * FROM d", false},
    {"SELECT 1 -- comment", false},
    {"SELECT /* x */ 1", false},
    {"SELECT pg_read_file('/etc/passwd')", false},
    {"SELECT lo_import('/etc/passwd')", false},
    {"SELECT load_extension('x')", false},
    {"SELECT nextval('s')", false},
    {"PRAGMA query_only = 0", false},
    {"ATTACH DATABASE 'x' AS y", false},
    {"SELECT * FROM t FOR UPDATE", false},
    {"SELECT 'unclosed FROM t", false},
    {"SELECT $$x$$", false},
    {"VALUES (1)", false},
};

} // namespace

TEST(ReportSqlCheck, AcceptsExactlyOneReadingSelect)
{
    // EXPECT_EQ does not stop at the first wrong row, so every row is checked; the message prints
    // the SQL and the problem text.
    for (const SqlCase &c : kCases) {
        const QString problem = reportSqlProblem(QString::fromUtf8(c.sql));
        EXPECT_EQ(problem.isEmpty(), c.accepted) << c.sql << " -> " << problem.toStdString();
    }
}
