// Statements handed over from outside the system's own code, held to a guard: what they may and may not reach,
// on both engines (the engine's authorizer on SQLite, the statement's text on PostgreSQL).
#include "SqlTestFixture.h"

#include "SqlStatementGuard.h"
#include "koException.h"

#include <QFile>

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

SQL_ENGINE_TESTS(SqlStatementGuardTest);
