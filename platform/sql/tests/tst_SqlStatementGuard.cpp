// Statements handed over from outside the system's own code, held to a guard: what they may and may not reach,
// on both engines (the engine's authorizer on SQLite, the statement's text on PostgreSQL).
#include "SqlTestFixture.h"

#include "SqlStatementGuard.h"
#include "koException.h"

#include <QFile>

#include <optional>

namespace {

class SqlStatementGuardTest : public SqlEngineTest
{
protected:
    void SetUp() override
    {
        SqlEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        conn->execDirect(QStringLiteral("CREATE TABLE kniha (id INTEGER, nazev VARCHAR(20))"));
        conn->execDirect(QStringLiteral("CREATE TABLE ucty (id INTEGER, skupina INTEGER)"));
        conn->exec(QStringLiteral("INSERT INTO ucty (id, skupina) VALUES (1, 5)"));
    }
    // True when the statement ran under the guard; false when it was refused with the layer's exception.
    bool runs(const QString &aSql)
    {
        const SqlStatementGuard guard({QStringLiteral("UCTY")});
        try {
            SqlConnection::GuardScope scope(*conn, guard, aSql);
            if (aSql.trimmed().startsWith(QStringLiteral("SELECT"), Qt::CaseInsensitive))
                conn->selectValue(aSql);
            else
                conn->exec(aSql);
            return true;
        } catch (const koDBException &) {
            return false;
        }
    }
};

} // namespace

TEST_P(SqlStatementGuardTest, OnlyTheTablesAndStatementsOfModulesRun)
{
    const QString other = m_dir.filePath(QStringLiteral("jina.sqlite"));
    const struct
    {
        QString sql;
        bool allowed;
    } cases[] = {
        {QStringLiteral("INSERT INTO kniha (id, nazev) VALUES (1, 'a')"), true},
        {QStringLiteral("SELECT COUNT(*) FROM kniha"), true},
        {QStringLiteral("UPDATE kniha SET nazev = 'tblucty; ucty' WHERE id = 1"), true},
        {QStringLiteral("WITH k AS (SELECT id FROM kniha) SELECT COUNT(*) FROM k"), true},
        {QStringLiteral("UPDATE ucty SET skupina = 1"), false},
        {QStringLiteral("SELECT skupina FROM \"Ucty\""), false},
        {QStringLiteral("DELETE FROM kniha WHERE id IN (SELECT id FROM ucty)"), false},
        {QStringLiteral("ATTACH DATABASE '%1' AS j").arg(other), false},
        {QStringLiteral("DETACH DATABASE j"), false},
        {QStringLiteral("PRAGMA writable_schema = 1"), false},
        {QStringLiteral("DROP TABLE ucty"), false},
        {QStringLiteral("CREATE TRIGGER t AFTER INSERT ON kniha BEGIN UPDATE ucty SET skupina = 1; END"), false},
        {QStringLiteral("SELECT 1; DELETE FROM kniha"), false},
        {QStringLiteral("SELECT dblink_exec('dbname=x', 'UPDATE ucty SET skupina = 1')"), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(runs(c.sql), c.allowed) << qPrintable(c.sql);
    EXPECT_EQ(conn->selectValue(QStringLiteral("SELECT skupina FROM ucty WHERE id = 1")).toInt(), 5);
    EXPECT_TRUE(conn->tableExists(QStringLiteral("ucty")));
    EXPECT_FALSE(QFile::exists(other));
    // Outside the scope the system's own statements run as ever.
    conn->exec(QStringLiteral("UPDATE ucty SET skupina = 6"));
    EXPECT_EQ(conn->selectValue(QStringLiteral("SELECT skupina FROM ucty WHERE id = 1")).toInt(), 6);
}

// Statements stay prepared between runs (the system reads the same pages and writes the same rows again and
// again): one prepared under no guard, or under a guard that let it through, runs under a guard that refuses it
// only after that guard has checked it. A guard refusing what another did not is refused each time, however often
// the statement ran before; a guard like the last one lets through what that one did.
TEST_P(SqlStatementGuardTest, AStatementKeptPreparedIsCheckedByTheGuardItRunsUnder)
{
    const SqlStatementGuard refusesAccounts({QStringLiteral("ucty")});
    const SqlStatementGuard refusesBooks({QStringLiteral("kniha")});
    const SqlStatementGuard alsoRefusesAccounts({QStringLiteral("UCTY")});
    const QString read = QStringLiteral("SELECT skupina FROM ucty WHERE id = ?");
    const QString write = QStringLiteral("UPDATE ucty SET skupina = ? WHERE id = 1");
    // True when the statement ran (through the kept statements of the layer's reading and writing), false when
    // it was refused; no guard is the system's own code.
    const auto runs = [this](const SqlStatementGuard *aGuard, const QString &aSql, const QVariantList &aParams) {
        try {
            std::optional<SqlConnection::GuardScope> scope;
            if (aGuard)
                scope.emplace(*conn, *aGuard, aSql);
            if (aSql.startsWith(QStringLiteral("SELECT"))) {
                QList<SqlResultColumn> columns;
                RowBuffer rows;
                conn->query(aSql, aParams, columns, rows);
            } else {
                conn->exec(aSql, aParams);
            }
            return true;
        } catch (const koDBException &) {
            return false;
        }
    };
    const struct
    {
        const SqlStatementGuard *guard;
        const QString &sql;
        int value;
        bool runs;
    } steps[] = {
        {nullptr, read, 1, true},
        {nullptr, write, 7, true},
        {&refusesAccounts, read, 1, false},
        {&refusesAccounts, write, 8, false},
        {&refusesBooks, read, 1, true},
        {&refusesBooks, write, 9, true},
        {&refusesAccounts, read, 1, false},
        {&refusesAccounts, write, 10, false},
        {&refusesBooks, read, 1, true},
        {&alsoRefusesAccounts, write, 11, false},
        {&refusesAccounts, read, 1, false},
        {nullptr, read, 1, true},
        {&refusesAccounts, read, 1, false},
        {&refusesBooks, write, 12, true},
        {&refusesBooks, write, 13, true},
    };
    int step = 0;
    for (const auto &s : steps) {
        SCOPED_TRACE(++step);
        EXPECT_EQ(runs(s.guard, s.sql, {s.value}), s.runs) << qPrintable(s.sql);
    }
    EXPECT_EQ(conn->selectValue(QStringLiteral("SELECT skupina FROM ucty WHERE id = 1")).toInt(), 13);
}

SQL_ENGINE_TESTS(SqlStatementGuardTest);
