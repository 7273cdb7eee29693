#include "SqlTestFixture.h"

#include "SqlDialect.h"
#include "SqlQuery.h"
#include "SqlStructure.h"

#include "koException.h"
#include "PgCluster.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

class SqlConnectionTest : public SqlEngineTest
{
protected:
    void SetUp() override
    {
        SqlEngineTest::SetUp();
        if (!conn)
            return;
        SqlStructure::createOrUpdate(*conn, declaredTable("sznPolozka", {field("Nazev", SqlFieldType::String, 60),
                                                                          field("Pocet", SqlFieldType::Word)}));
    }
    void insert(const QString &name, qint64 count = 1)
    {
        conn->exec("INSERT INTO sznPolozka (Nazev, Pocet) VALUES (?, ?)", {name, count});
    }
    QStringList names()
    {
        QStringList result;
        QSqlQuery q = conn->select("SELECT Nazev FROM sznPolozka ORDER BY ID");
        while (q.next())
            result << q.value(0).toString();
        return result;
    }
};

// The connection's warm-up (see SqlClient::warmUpStep) runs from the event loop: never inside a
// transaction, whose work stays as the transaction leaves it, and to its end once the transaction is over.
TEST_P(SqlConnectionTest, WarmUpWaitsOutTransactionsAndEnds)
{
    insert("a");
    conn->transactionStart();
    insert("b");
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 250)
        QCoreApplication::processEvents();
    EXPECT_TRUE(conn->warmingUp());
    EXPECT_EQ(names(), (QStringList{"a", "b"}));
    conn->transactionRollback();
    clock.start();
    while (conn->warmingUp() && clock.elapsed() < 120000)
        QCoreApplication::processEvents();
    EXPECT_FALSE(conn->warmingUp());
    EXPECT_EQ(names(), QStringList{"a"});
}

TEST_P(SqlConnectionTest, InnerRollbackKeepsOuterWork)
{
    conn->transactionStart();
    insert("vnější");
    conn->transactionStart();
    EXPECT_EQ(conn->transactionDepth(), 2);
    insert("vnitřní");
    conn->transactionRollback();
    EXPECT_TRUE(conn->transactionInProgress());
    insert("po návratu");
    conn->transactionCommit();
    EXPECT_FALSE(conn->transactionInProgress());
    EXPECT_EQ(names(), QStringList({"vnější", "po návratu"}));
}

TEST_P(SqlConnectionTest, OuterRollbackUndoesCommittedInnerWork)
{
    conn->transactionStart();
    conn->transactionStart();
    insert("vnitřní");
    conn->transactionCommit();
    conn->transactionRollback();
    EXPECT_TRUE(names().isEmpty());
}

TEST_P(SqlConnectionTest, CommitOrRollbackWithoutTransactionRaises)
{
    EXPECT_THROW(conn->transactionCommit(), koDBException);
    EXPECT_THROW(conn->transactionRollback(), koDBException);
}

TEST_P(SqlConnectionTest, FailedStatementLeavesTransactionUsable)
{
    conn->transactionStart();
    insert("první");
    EXPECT_THROW(insert("mimo rozsah", 4294967296LL), koDBException);
    EXPECT_THROW(conn->exec("INSERT INTO neexistuje (x) VALUES (1)"), koDBException);
    EXPECT_THROW(conn->select("SELECT nic FROM sznPolozka"), koDBException);
    insert("druhý");
    conn->transactionCommit();
    EXPECT_EQ(names(), QStringList({"první", "druhý"}));
}

TEST_P(SqlConnectionTest, WordRangeIsChecked)
{
    insert("nejvyšší", 4294967295LL);
    EXPECT_EQ(conn->selectValue("SELECT Pocet FROM sznPolozka").toLongLong(), 4294967295LL);
    EXPECT_THROW(insert("záporné", -1), koDBException);
}

TEST_P(SqlConnectionTest, ValuesAreBoundNeverPasted)
{
    const QString nasty = "O'Brien\"; DROP TABLE sznPolozka; --";
    insert(nasty);
    EXPECT_EQ(conn->selectValue("SELECT Nazev FROM sznPolozka WHERE Nazev = ?", {nasty}).toString(), nasty);
    EXPECT_TRUE(conn->tableExists("sznPolozka"));
}

TEST_P(SqlConnectionTest, QueryTakesPositionalAndNamedParameters)
{
    insert("jablko", 3);
    insert("hruška", 5);
    insert("švestka", 7);

    SqlQuery positional(conn.get(), "SELECT Nazev, Pocet FROM sznPolozka WHERE Pocet > ? ORDER BY Pocet");
    positional.SetParams({4});
    positional.Open();
    ASSERT_EQ(positional.RecordCount(), 2);
    EXPECT_EQ(positional.FieldByName("nazev")->AsString(), "hruška");

    SqlQuery named(conn.get(), "SELECT Nazev FROM sznPolozka WHERE Nazev = :jmeno OR Pocet = :pocet ORDER BY ID");
    named.SetParam("jmeno", "švestka");
    named.SetParam(":pocet", 3);
    named.Open();
    ASSERT_EQ(named.RecordCount(), 2);
    EXPECT_EQ(named.Fields(0)->AsString(), "jablko");
    named.Next();
    EXPECT_EQ(named.Fields(0)->AsString(), "švestka");
    EXPECT_FALSE(named.CanModify());
}

TEST_P(SqlConnectionTest, QueryExecReturnsAffectedRows)
{
    insert("a");
    insert("b");
    SqlQuery q(conn.get(), "UPDATE sznPolozka SET Pocet = ? WHERE Nazev <> ?");
    q.SetParams({9, "a"});
    EXPECT_EQ(q.ExecSQL(), 1);
}

TEST_P(SqlConnectionTest, QueryReadsDateTimesAndCounts)
{
    SqlStructure::createOrUpdate(*conn, declaredTable("sznUdalost", {field("Kdy", SqlFieldType::DateTime)}));
    const QDateTime when(QDate(2024, 2, 29), QTime(23, 59, 58, 765));
    conn->exec("INSERT INTO sznUdalost (Kdy) VALUES (?)", {when});
    SqlQuery q(conn.get(), "SELECT Kdy, (SELECT COUNT(*) FROM sznUdalost) AS Pocet FROM sznUdalost WHERE Kdy >= ?");
    q.SetParams({when});
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("Kdy")->DataType(), FieldType::DateTime);
    EXPECT_EQ(q.FieldByName("Kdy")->AsDateTime(), when);
    EXPECT_EQ(q.FieldByName("Pocet")->AsInteger(), 1);
}

// The types come from the columns' declarations, not from the values: a text column holding a date-time text
// stays a text, a column of NULLs and an empty result keep their types, and the same inside a transaction.
TEST_P(SqlConnectionTest, QueryTypesColumnsFromTheirDeclaredTypes)
{
    SqlStructure::createOrUpdate(*conn, everyTypeTable());
    conn->exec("INSERT INTO sznVsechno (Cislo, Nazev, Aktivni, Data, Velke, Cena, Dvojite, Datum) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
               {7, "2024-02-29 10:00:00", true, QByteArray("\x00\x01", 2), qint64(4000000000), 1.5, 2.25,
                QDateTime(QDate(2024, 2, 29), QTime(10, 0))});
    conn->exec("INSERT INTO sznVsechno (Cislo) VALUES (?)", {8});
    const struct { const char *column; FieldType type; } cases[] = {
        {"ID", FieldType::Integer},        {"Cislo", FieldType::Integer},   {"Nazev", FieldType::String},
        {"Aktivni", FieldType::Boolean},   {"Data", FieldType::Blob},       {"Poznamka", FieldType::Blob},
        {"Velke", FieldType::LargeInt},    {"Znak", FieldType::String},     {"Cena", FieldType::Float},
        {"Realne", FieldType::Float},      {"Dvojite", FieldType::Float},   {"Datum", FieldType::DateTime},
        {"Obrazek", FieldType::Blob},      {"Pocet", FieldType::LargeInt},  {"Nejvyssi", FieldType::Integer},
    };
    const QString sql = "SELECT ID, Cislo, Nazev, Aktivni, Data, Poznamka, Velke, Znak, Cena, Realne, Dvojite, Datum, "
                        "Obrazek, (SELECT COUNT(*) FROM sznVsechno) AS Pocet, Cislo AS Nejvyssi FROM sznVsechno "
                        "WHERE Cislo >= ? ORDER BY ID";
    for (int threshold : {0, 8, 100}) {
        for (bool inTransaction : {false, true}) {
            SCOPED_TRACE(testing::Message() << "threshold " << threshold << (inTransaction ? " in a transaction" : ""));
            if (inTransaction)
                conn->transactionStart();
            SqlQuery q(conn.get(), sql);
            q.SetParams({threshold});
            q.Open();
            for (const auto &c : cases) {
                // An expression has no declared type on SQLite: without rows nothing tells its type.
                if (QLatin1String(c.column) == QLatin1String("Pocet") && q.RecordCount() == 0)
                    continue;
                EXPECT_EQ(q.FieldByName(c.column)->DataType(), c.type) << c.column;
            }
            EXPECT_EQ(q.FieldByName("Nazev")->Size(), 20);
            if (threshold == 0) {
                ASSERT_EQ(q.RecordCount(), 2);
                EXPECT_EQ(q.FieldByName("Nazev")->AsString(), "2024-02-29 10:00:00");
                EXPECT_EQ(q.FieldByName("Velke")->AsLargeInt(), 4000000000LL);
                EXPECT_EQ(q.FieldByName("Data")->AsBytes(), QByteArray("\x00\x01", 2));
                EXPECT_EQ(q.FieldByName("Datum")->AsDateTime(), QDateTime(QDate(2024, 2, 29), QTime(10, 0)));
                EXPECT_TRUE(q.FieldByName("Aktivni")->AsBoolean());
                EXPECT_DOUBLE_EQ(q.FieldByName("Dvojite")->AsFloat(), 2.25);
                EXPECT_EQ(q.FieldByName("Pocet")->AsInteger(), 2);
            }
            q.Close();
            if (inTransaction)
                conn->transactionCommit();
        }
    }
}

// A failing query inside a transaction raises and leaves the transaction usable.
TEST_P(SqlConnectionTest, FailedQueryLeavesTransactionUsable)
{
    conn->transactionStart();
    insert("před");
    SqlQuery bad(conn.get(), "SELECT Neni FROM sznPolozka WHERE ID > ?");
    bad.SetParams({0});
    EXPECT_THROW(bad.Open(), koDBException);
    insert("po");
    SqlQuery good(conn.get(), "SELECT Nazev FROM sznPolozka WHERE ID > ? ORDER BY ID");
    good.SetParams({0});
    good.Open();
    EXPECT_EQ(good.RecordCount(), 2);
    good.Close();
    conn->transactionCommit();
    EXPECT_EQ(names(), QStringList({"před", "po"}));
}

// Named parameters: the same name twice, a cast (::) and a colon inside a text are left alone.
TEST_P(SqlConnectionTest, NamedParametersSkipCastsAndTexts)
{
    insert("a:b", 3);
    insert("c", 4);
    SqlQuery q(conn.get(), "SELECT Nazev FROM sznPolozka WHERE (Pocet = :p OR Pocet = :p + 1) AND Nazev <> ':p' "
                           "AND CAST(Pocet AS VARCHAR(10)) <> 'x' ORDER BY ID");
    q.SetParam("p", 3);
    q.Open();
    EXPECT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(q.Fields(0)->AsString(), "a:b");
}

TEST_P(SqlConnectionTest, ListsTablesByStoredName)
{
    SqlStructure::createOrUpdate(*conn, declaredTable("Order", {field("User", SqlFieldType::String, 5)}));
    EXPECT_TRUE(conn->tableExists("order"));
    EXPECT_TRUE(conn->tableExists("SZNPOLOZKA"));
    EXPECT_EQ(conn->tableNames().size(), 2);
    conn->exec("INSERT INTO \"order\" (\"user\") VALUES (?)", {"ja"});
    EXPECT_EQ(conn->recordCount("Order"), 1);
}

// Whether a table exists is told by a look-up of its one name, with the same answer as the list of tables:
// a table in any case of its name where the engine has none, never a view, an engine table or a missing one.
// On the server the check asks for that name only: a fresh session spends several milliseconds planning a
// listing through information_schema, and each program start checks a table on each of its connections.
TEST_P(SqlConnectionTest, ATableIsFoundByALookUpOfItsOneName)
{
    conn->execDirect(QStringLiteral("CREATE VIEW vwPolozky AS SELECT Nazev FROM sznPolozka"));
    const bool pg = GetParam() == Engine::Postgres;
    const struct
    {
        const char *Name;
        bool Exists;
    } cases[] = {
        {"sznPolozka", true}, {"SZNPOLOZKA", true}, {"sznpolozka", true}, {"vwPolozky", false},
        {"sznChybi", false},  {"sqlite_master", false}, {"pg_class", false}, {"", false},
    };
    for (const auto &aCase : cases) {
        SCOPED_TRACE(aCase.Name);
        EXPECT_EQ(conn->tableExists(QString::fromLatin1(aCase.Name)), aCase.Exists);
    }
    if (!pg)
        return;
    // The statements this session sends while it checks, from the server's log.
    const int pid = conn->selectValue(QStringLiteral("SELECT pg_backend_pid()")).toInt();
    QFile log(PgCluster::instance().socketDir() + QStringLiteral("/server.log"));
    const qint64 from = QFileInfo(log.fileName()).size();
    conn->execDirect(QStringLiteral("SET log_statement = 'all'"));
    EXPECT_TRUE(conn->tableExists(QStringLiteral("sznPolozka")));
    EXPECT_FALSE(conn->tableExists(QStringLiteral("sznChybi")));
    conn->execDirect(QStringLiteral("RESET log_statement"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
    log.seek(from);
    QStringList sent;
    for (const QByteArray &line : log.readAll().split('\n'))
        if (line.contains(QByteArray("[") + QByteArray::number(pid) + "]") && line.contains("LOG:  "))
            sent << QString::fromUtf8(line);
    ASSERT_FALSE(sent.isEmpty());
    for (const QString &line : sent)
        EXPECT_FALSE(line.contains(QLatin1String("information_schema"))) << line.toStdString();
    EXPECT_TRUE(sent.filter(QStringLiteral("'sznpolozka'")).size() == 1) << sent.join('\n').toStdString();
    EXPECT_TRUE(sent.filter(QStringLiteral("'sznchybi'")).size() == 1) << sent.join('\n').toStdString();
}

// DDL and maintenance commands, which PostgreSQL cannot prepare, run through exec like any other statement,
// also inside a transaction.
TEST_P(SqlConnectionTest, ExecRunsStatementsTheEngineCannotPrepare)
{
    conn->exec("CREATE TABLE sznDdl (A INTEGER)");
    conn->exec("CREATE INDEX sznDdl_A ON sznDdl (A)");
    conn->exec(conn->dialect().reindexSql("sznDdl"));
    conn->transactionStart();
    conn->exec("ALTER TABLE sznDdl ADD COLUMN B INTEGER");
    EXPECT_THROW(conn->exec("ALTER TABLE sznChybi ADD COLUMN B INTEGER"), koDBException);
    EXPECT_EQ(conn->exec("INSERT INTO sznDdl (A, B) VALUES (?, ?)", {1, 2}), 1);
    conn->transactionRollback();
    EXPECT_EQ(conn->columns("sznDdl").size(), 1);
    conn->exec(conn->dialect().packSql("sznDdl"));
    EXPECT_EQ(conn->exec("  insert into sznDdl (A) values (1)"), 1);
}

// Inside a transaction PostgreSQL statements take another road to the server (savepoint and statement in one
// round trip); values of every kind must come back as they do outside one.
TEST_P(SqlConnectionTest, ValuesInsideTransactionKeepTheirForm)
{
    SqlStructure::createOrUpdate(*conn, declaredTable("sznHodnoty", {field("Text", SqlFieldType::String, 60),
                                                                      field("Cislo", SqlFieldType::Integer),
                                                                      field("Realne", SqlFieldType::Double),
                                                                      field("Ano", SqlFieldType::Boolean),
                                                                      field("Kdy", SqlFieldType::DateTime),
                                                                      field("Data", SqlFieldType::Binary)}));
    const QByteArray bytes("\0\x01'\\x\xff?", 7);
    const QDateTime when(QDate(2024, 2, 29), QTime(23, 59, 58, 123));
    const QVariantList values = {"O'Brien \"?\" -- /* */", -2147483647, 0.1 + 0.2, true, when, bytes};
    const QString insertSql = "INSERT INTO sznHodnoty (Text, Cislo, Realne, Ano, Kdy, Data) VALUES (?, ?, ?, ?, ?, ?)";
    conn->exec(insertSql, values);
    conn->transactionStart();
    conn->exec(insertSql, values);
    conn->exec(insertSql, {QString(), QVariant(), QVariant(), QVariant(), QDateTime(), QByteArray()});
    conn->exec(insertSql, {"", QVariant(), QVariant(), QVariant(), QVariant(), QByteArray("")});
    EXPECT_EQ(conn->exec("UPDATE sznHodnoty SET Cislo = ? WHERE Text = '?' OR Text = ?", {7, values[0]}), 2);
    EXPECT_THROW(conn->exec("UPDATE sznHodnoty SET Cislo = ? WHERE Nic = ?", {1, 2}), koDBException);
    conn->transactionCommit();

    QSqlQuery q = conn->select("SELECT Text, Cislo, Realne, Ano, Kdy, Data FROM sznHodnoty ORDER BY ID");
    for (int row = 0; row < 2; ++row) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), values[0].toString());
        EXPECT_EQ(q.value(1).toInt(), 7);
        EXPECT_EQ(q.value(2).toDouble(), 0.1 + 0.2);
        EXPECT_TRUE(conn->dialect().fromDb(SqlFieldType::Boolean, q.value(3)).toBool());
        EXPECT_EQ(conn->dialect().fromDb(SqlFieldType::DateTime, q.value(4)).toDateTime(), when);
        EXPECT_EQ(q.value(5).toByteArray(), bytes);
    }
    // Null texts and bytes are NULL, empty ones are not.
    ASSERT_TRUE(q.next());
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(q.value(i).isNull()) << i;
    ASSERT_TRUE(q.next());
    EXPECT_FALSE(q.value(0).isNull());
    EXPECT_EQ(q.value(0).toString(), "");
    EXPECT_FALSE(q.value(5).isNull());
}

// Statements prepared on the server must follow a table that was rebuilt in between.
TEST_P(SqlConnectionTest, StatementsInsideTransactionFollowARebuiltTable)
{
    conn->transactionStart();
    insert("před");
    conn->transactionCommit();
    SqlStructure::restructure(*conn, declaredTable("sznPolozka", {field("Poznamka", SqlFieldType::Integer),
                                                                  field("Nazev", SqlFieldType::String, 30),
                                                                  field("Pocet", SqlFieldType::Integer)}));
    conn->transactionStart();
    insert("po");
    conn->transactionCommit();
    EXPECT_EQ(names(), QStringList({"před", "po"}));
}

// Statements kept prepared between runs must hold no lock: another user can change and drop the table.
TEST_P(SqlConnectionTest, PreparedStatementsLeaveOtherUsersFree)
{
    insert("první");
    EXPECT_EQ(conn->exec("UPDATE sznPolozka SET Pocet = ? WHERE Nazev = ?", {2, "první"}), 1);
    std::unique_ptr<SqlConnection> other = connectAgain();
    EXPECT_EQ(other->exec("UPDATE sznPolozka SET Pocet = ? WHERE Nazev = ?", {3, "první"}), 1);
    other->execDirect("DROP TABLE sznPolozka");
    EXPECT_THROW(insert("druhý"), koDBException);
}

// A row read under a key-share lock stays until the transaction ends: another user may hold the same lock,
// but can't lock it for a change or delete it meanwhile; other rows stay free. SQLite needs no clause: its
// transaction holds the whole file for writing from the start.
TEST_P(SqlConnectionTest, RowLocksKeepTheRowsReadUntilTheTransactionEnds)
{
    insert("první");
    insert("druhý");
    const SqlDialect &dialect = conn->dialect();
    const QString keyShare = dialect.rowLockClause(SqlRowLock::KeyShare);
    const QString update = dialect.rowLockClause(SqlRowLock::Update);
    const QString select = QStringLiteral("SELECT ID FROM sznPolozka WHERE Nazev = ?");
    if (GetParam() == Engine::Sqlite) {
        EXPECT_TRUE(keyShare.isEmpty());
        EXPECT_TRUE(update.isEmpty());
        return;
    }
    std::unique_ptr<SqlConnection> other = connectAgain();
    other->execDirect("SET lock_timeout = '50ms'");
    conn->transactionStart();
    EXPECT_TRUE(conn->selectValue(select + keyShare, {"první"}).isValid());
    other->transactionStart();
    EXPECT_TRUE(other->selectValue(select + keyShare + " NOWAIT", {"první"}).isValid()) << "shared by both";
    EXPECT_THROW(other->selectValue(select + update + " NOWAIT", {"první"}), koDBException);
    EXPECT_THROW(other->exec("DELETE FROM sznPolozka WHERE Nazev = ?", {"první"}), koDBException);
    EXPECT_TRUE(other->selectValue(select + update + " NOWAIT", {"druhý"}).isValid()) << "another row is free";
    other->transactionRollback();
    conn->transactionCommit();
    other->transactionStart();
    EXPECT_TRUE(other->selectValue(select + update + " NOWAIT", {"první"}).isValid());
    // A row locked for a change is locked for nobody else, not even to keep it.
    EXPECT_THROW(conn->selectValue(select + keyShare + " NOWAIT", {"první"}), koDBException);
    EXPECT_EQ(other->exec("DELETE FROM sznPolozka WHERE Nazev = ?", {"první"}), 1);
    other->transactionCommit();
    EXPECT_EQ(names(), QStringList({"druhý"}));
}

// Each connection keeps its own prepared statements: one engine's dialect serves every connection, and a
// statement prepared on one connection is unknown to (SQLite: finalized under) another.
TEST_P(SqlConnectionTest, EachConnectionKeepsItsOwnPreparedStatements)
{
    std::unique_ptr<SqlConnection> other = connectAgain();
    EXPECT_EQ(&other->dialect(), &conn->dialect());
    for (int round = 0; round < 2; ++round) {
        for (SqlConnection *c : {conn.get(), other.get()}) {
            c->transactionStart();
            c->exec("INSERT INTO sznPolozka (Nazev, Pocet) VALUES (?, ?)", {QStringLiteral("kolo %1").arg(round), 1});
            c->transactionCommit();
        }
    }
    conn.reset();
    other->transactionStart();
    other->exec("INSERT INTO sznPolozka (Nazev, Pocet) VALUES (?, ?)", {QStringLiteral("po zavření"), 1});
    other->transactionCommit();
    other->clearStatementCache();
    other->exec("INSERT INTO sznPolozka (Nazev, Pocet) VALUES (?, ?)", {QStringLiteral("po zapomenutí"), 1});
    EXPECT_EQ(other->recordCount("sznPolozka"), 6);
}

// Values given in place are stored as the same values given as a list, in a statement of many rows, inside
// and outside a transaction: every kind, NULL and empty values, date-times (which change on binding), flags.
// A failing statement of values in place leaves the transaction usable.
TEST_P(SqlConnectionTest, ValuesGivenInPlaceAreStoredAsAList)
{
    for (const char *table : {"sznSeznam", "sznMisto"})
        SqlStructure::createOrUpdate(*conn, declaredTable(table, {field("Text", SqlFieldType::String, 60),
                                                                   field("Cislo", SqlFieldType::Integer),
                                                                   field("Realne", SqlFieldType::Double),
                                                                   field("Ano", SqlFieldType::Boolean),
                                                                   field("Kdy", SqlFieldType::DateTime),
                                                                   field("Data", SqlFieldType::Binary)}));
    const QDateTime when(QDate(2024, 2, 29), QTime(23, 59, 58, 123));
    const std::vector<QVariantList> rows = {
        {"O'Brien ?", -2147483647, 0.1 + 0.2, true, QVariant(), QByteArray("\0\x01\xff", 3)},
        {QString(), QVariant(), QVariant(), QVariant(), QVariant(), QByteArray()},
        {"", 0, -1e300, false, QVariant(), QByteArray("")},
        {QStringLiteral("Žluťoučký kůň"), QVariant(QMetaType::fromType<int>()), 2.5, true, when.toString(Qt::ISODateWithMs), QByteArray("x")},
    };
    const auto sqlOf = [](const char *aTable, size_t aRows) {
        QString sql = QStringLiteral("INSERT INTO %1 (Text, Cislo, Realne, Ano, Kdy, Data) VALUES ").arg(aTable);
        for (size_t r = 0; r < aRows; ++r)
            sql += r ? QStringLiteral(", (?, ?, ?, ?, ?, ?)") : QStringLiteral("(?, ?, ?, ?, ?, ?)");
        return sql;
    };
    const auto read = [&](const char *aTable) {
        QStringList seen;
        QSqlQuery q = conn->select(QStringLiteral("SELECT Text, Cislo, Realne, Ano, Kdy, Data FROM %1 ORDER BY ID").arg(aTable));
        while (q.next())
            for (int i = 0; i < 6; ++i)
                seen << (q.value(i).isNull() ? QStringLiteral("NULL") : QStringLiteral("%1 %2").arg(q.value(i).typeName(), q.value(i).toString()));
        return seen;
    };
    // With and without a value that changes on binding (a date-time: the values then go as a list).
    for (const QVariant &kdy : {QVariant(), QVariant(when)}) {
        for (const bool inTransaction : {false, true}) {
            SCOPED_TRACE(testing::Message() << (inTransaction ? "in a transaction" : "alone") << (kdy.isValid() ? ", a date-time" : ""));
            QVariantList list;
            for (const QVariantList &row : rows)
                list << row;
            list[4] = kdy;
            std::vector<const QVariant *> refs;
            for (const QVariant &value : std::as_const(list))
                refs.push_back(&value);
            if (inTransaction)
                conn->transactionStart();
            EXPECT_EQ(conn->exec(sqlOf("sznSeznam", rows.size()), list), int(rows.size()));
            EXPECT_EQ(conn->execInPlace(sqlOf("sznMisto", rows.size()), refs), int(rows.size()));
            if (inTransaction) {
                refs.pop_back(); // one value short
                EXPECT_THROW(conn->execInPlace(sqlOf("sznMisto", rows.size()), refs), koDBException);
                conn->transactionCommit();
            }
        }
    }
    const QStringList expected = read("sznSeznam");
    EXPECT_EQ(expected.size(), 4 * int(rows.size()) * 6);
    EXPECT_EQ(read("sznMisto"), expected);
}

// A query of values in place hands on each row the statement returns, typed by the columns' declared types; a
// row handler that throws stops the rows handed on, the statement having run; a failing statement raises.
// Either way the transaction stays usable.
TEST_P(SqlConnectionTest, QueryInPlaceHandsOnTheRowsOfAStatement)
{
    const QString names[] = {QStringLiteral("první"), QStringLiteral("druhá"), QString(), QStringLiteral("čtvrtá")};
    std::vector<QVariant> values;
    for (const QString &name : names)
        values.emplace_back(name);
    values.emplace_back(qint64(5));
    std::vector<const QVariant *> refs;
    for (const QVariant &value : values)
        refs.push_back(&value);
    const QString sql = QStringLiteral("INSERT INTO sznPolozka (Nazev, Pocet) VALUES (?, 1), (?, 2), (?, 3), (?, 4) "
                                       "RETURNING ID, Nazev, Pocet + ? AS Vice");
    conn->transactionStart();
    QList<SqlResultColumn> columns;
    std::vector<QVariantList> returned;
    conn->queryInPlace(sql, refs, columns, [&](const QVariant *aRow) { returned.push_back({aRow[0], aRow[1], aRow[2]}); });
    ASSERT_EQ(columns.size(), 3);
    EXPECT_EQ(columns[0].type, FieldType::Integer);
    EXPECT_EQ(columns[1].type, FieldType::String);
    ASSERT_EQ(returned.size(), 4u);
    std::sort(returned.begin(), returned.end(), [](const QVariantList &a, const QVariantList &b) { return a[0].toInt() < b[0].toInt(); });
    for (size_t r = 0; r < returned.size(); ++r) {
        EXPECT_EQ(returned[r][0].typeId(), QMetaType::Int);
        EXPECT_EQ(returned[r][1].isNull(), names[r].isNull()) << r;
        EXPECT_EQ(returned[r][1].toString(), names[r]);
        EXPECT_EQ(returned[r][2].toLongLong(), qint64(r) + 1 + 5);
        EXPECT_EQ(conn->selectValue("SELECT Nazev FROM sznPolozka WHERE ID = ?", {returned[r][0]}).toString(), names[r]);
    }
    int handed = 0;
    EXPECT_THROW(conn->queryInPlace(sql, refs, columns, [&](const QVariant *) {
        ++handed;
        throw std::runtime_error("stop");
    }),
                 std::runtime_error);
    EXPECT_EQ(handed, 1);
    EXPECT_THROW(conn->queryInPlace(sql + QStringLiteral(", Neni"), refs, columns, [](const QVariant *) {}), koDBException);
    insert("po");
    conn->transactionCommit();
    EXPECT_EQ(conn->selectValue("SELECT COUNT(*) FROM sznPolozka").toInt(), 4 + 4 + 1);
}

// A statement's text changed in place between two runs runs as it reads now, also when it keeps its length;
// a text given again unchanged (a copy sharing its storage, or its own copy) runs as before.
TEST_P(SqlConnectionTest, AStatementRunsAsItsTextReadsNow)
{
    QString sql = QStringLiteral("INSERT INTO sznPolozka (Nazev, Pocet) VALUES (?, 1)");
    sql.detach(); // a text of its own storage, as statements made at run time are
    conn->exec(sql, {"a"});
    const QString shared = sql;
    conn->exec(shared, {"b"});
    sql.replace(QStringLiteral("1)"), QStringLiteral("2)"));
    conn->exec(sql, {"c"});
    conn->exec(QString(sql.constData(), sql.size()), {"d"});
    sql.replace(QStringLiteral("2)"), QStringLiteral("3)"));
    conn->transactionStart();
    conn->exec(sql, {"e"});
    conn->exec(shared, {"f"});
    conn->transactionCommit();
    QStringList rows;
    QSqlQuery q = conn->select("SELECT Nazev, Pocet FROM sznPolozka ORDER BY ID");
    while (q.next())
        rows << q.value(0).toString() + q.value(1).toString();
    EXPECT_EQ(rows, QStringList({"a1", "b1", "c2", "d2", "e3", "f1"}));
}

SQL_ENGINE_TESTS(SqlConnectionTest);

} // namespace

// A database that cannot be opened is reported once, as the system's error, and Qt has nothing to warn about
// (no connection of it is left in use).
TEST(SqlConnectionOpen, AFailedOpenLeavesNoConnectionInUse)
{
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &aText) {
        warnings << aText;
    });
    const QStringList before = QSqlDatabase::connectionNames();
    EXPECT_THROW(SqlConnection::openSqlite(QStringLiteral("/nonexistent-kolmar-folder/a/b/data.sqlite")), koDBException);
    EXPECT_THROW(SqlConnection::openPostgres(QStringLiteral("/nonexistent-kolmar-socket-folder"), 0, QStringLiteral("x"),
                                             QString(), QString()),
                 koDBException);
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.filter(QStringLiteral("still in use")).isEmpty()) << warnings.join(u'\n').toStdString();
    EXPECT_EQ(QSqlDatabase::connectionNames(), before);
}
