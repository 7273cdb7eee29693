/*
 * Tests SqlStructure on each engine the fixtures are run for. It covers creating declared tables
 * and indexes, rebuilding a table whose columns changed while keeping its rows, converting column
 * values in the engine or in the client, maintenance passes (check, reindex, pack) and reading a
 * schema back from the catalogue. Schemas are built with the fixture's declaredTable, field and
 * index helpers and applied through createOrUpdate or restructure. Results are checked through
 * rows read back, the dialect's index list and the catalogue. Progress and tick callbacks return
 * false to stop, which the tests expect to end in koDBException with the table left as it was.
 */
#include "SqlTestFixture.h"

#include "SqlStructure.h"
#include "SqlTable.h"

#include "koException.h"

#include <QCoreApplication>
#include <QSqlQuery>

#include <algorithm>

namespace {

using SqlStructureTest = SqlEngineTest;

// Engine-level names of the table's indexes (the key excepted), sorted.
QStringList indexesOf(SqlConnection &conn, const QString &table)
{
    // Each logical index name is prefixed with its table and lower-cased, so both engines give one
    // comparable form: idxTemCelekID on sznTemOtazky becomes szntemotazky_idxtemcelekid. Sorting
    // makes the result independent of the order the dialect lists indexes in.
    QStringList names;
    for (const SqlIndexSchema &idx : conn.dialect().indexesOf(conn, table))
        names << (table + "_" + idx.name).toLower();
    names.sort();
    return names;
}

// Both tables declare an index of the same logical name, and each must get its own: neither
// creation may fail or take the other's index.
TEST_P(SqlStructureTest, SameIndexNameInTwoTables)
{
    const SqlIndexSchema idx = index("idxTemCelekID", {"TemCelekID"});
    EXPECT_TRUE(SqlStructure::createOrUpdate(*conn, declaredTable("sznTemOtazky", {field("TemCelekID", SqlFieldType::Integer)}, {idx})));
    EXPECT_TRUE(SqlStructure::createOrUpdate(*conn, declaredTable("sznTemFiles", {field("TemCelekID", SqlFieldType::Integer)}, {idx})));
    EXPECT_EQ(indexesOf(*conn, "sznTemOtazky"), QStringList{"szntemotazky_idxtemcelekid"});
    EXPECT_EQ(indexesOf(*conn, "sznTemFiles"), QStringList{"szntemfiles_idxtemcelekid"});
}

TEST_P(SqlStructureTest, UniqueIndexRefusesDuplicates)
{
    // The third argument of index makes it unique, so the engine must refuse the second insert of
    // "A" with the layer's exception.
    SqlStructure::createOrUpdate(*conn, declaredTable("sznKod", {field("Kod", SqlFieldType::String, 5)}, {index("idxKod", {"Kod"}, true)}));
    conn->exec("INSERT INTO sznKod (Kod) VALUES (?)", {"A"});
    EXPECT_THROW(conn->exec("INSERT INTO sznKod (Kod) VALUES (?)", {"A"}), koDBException);
}

TEST_P(SqlStructureTest, DefinitionWithIndexOverMissingFieldIsRefused)
{
    // The index covers B while only A is declared, so the refusal must come before anything is
    // created: no table of that name may remain afterwards.
    const TableSchema bad = declaredTable("sznSpatna", {field("A", SqlFieldType::Integer)}, {index("idxB", {"B"})});
    EXPECT_THROW(SqlStructure::createOrUpdate(*conn, bad), koDBException);
    EXPECT_FALSE(conn->tableExists("sznSpatna"));
}

// A table made by hand under the same name in another case: on PostgreSQL a quoted mixed-case name is another
// table than the declared (lower-case) one, which is created beside it; on SQLite names have no case, so it
// is the declared table and gains the declared fields.
TEST_P(SqlStructureTest, AHandMadeTableNamedInAnotherCaseDoesNotStopTheDeclaredOne)
{
    conn->execDirect(QStringLiteral("CREATE TABLE \"sznRucni\" (Poznamka VARCHAR(20))"));
    const TableSchema declared = declaredTable("sznRucni", {field("Jmeno", SqlFieldType::String, 30)});
    // Before the declared table is made, only SQLite, whose names have no case, finds the
    // hand-made table under the declared name.
    EXPECT_EQ(conn->tableExists("sznRucni"), GetParam() == Engine::Sqlite);
    ASSERT_NO_THROW(SqlStructure::createOrUpdate(*conn, declared));
    conn->exec("INSERT INTO sznRucni (Jmeno) VALUES (?)", {"Adéla"});
    EXPECT_EQ(conn->selectValue("SELECT Jmeno FROM sznRucni").toString(), QStringLiteral("Adéla"));
    if (GetParam() == Engine::Postgres) {
        EXPECT_TRUE(conn->tableNames().contains(QStringLiteral("sznRucni")));
        EXPECT_TRUE(conn->tableNames().contains(QStringLiteral("sznrucni")));
    }
}

TEST_P(SqlStructureTest, AutoIncNeverReusesAKey)
{
    const TableSchema schema = declaredTable("sznCitac", {field("Nazev", SqlFieldType::String, 10)});
    SqlStructure::createOrUpdate(*conn, schema);
    SqlTable table(conn.get(), schema);
    table.Open();
    for (const char *name : {"a", "b", "c"}) {
        table.Append();
        table.FieldByName("Nazev")->SetAsString(name);
        table.Post();
    }
    // Three appends give keys 1, 2 and 3, and the cursor stays on the last posted row.
    EXPECT_EQ(table.FieldByName("ID")->AsInteger(), 3);
    table.Delete(); // the last row
    table.Append();
    table.FieldByName("Nazev")->SetAsString("d");
    table.Post();
    // Key 3 was deleted, yet the next append must get 4 and not reuse 3.
    EXPECT_EQ(table.FieldByName("ID")->AsInteger(), 4);
    table.Close();

    // Also across a restructure that rebuilds the table.
    conn->exec("DELETE FROM sznCitac WHERE ID = 4");
    // Key 4 is deleted by SQL and a wider schema then forces a rebuild; the next insert must still
    // get 5, so the counter has to survive the copy into the rebuilt table.
    TableSchema wider = schema;
    wider.fields << field("Poznamka", SqlFieldType::String, 40);
    SqlStructure::createOrUpdate(*conn, wider);
    conn->exec("INSERT INTO sznCitac (Nazev) VALUES (?)", {"e"});
    EXPECT_EQ(conn->selectValue("SELECT MAX(ID) FROM sznCitac").toInt(), 5);
}

class RestructureTest : public SqlEngineTest
{
protected:
    TableSchema oldSchema() const
    {
        return declaredTable("sznZak", {field("Jmeno", SqlFieldType::String, 20), field("Trida", SqlFieldType::Integer),
                                        field("Stare", SqlFieldType::String, 10)},
                             {index("idxJmeno", {"Jmeno"}), index("idxStare", {"Stare"})});
    }
    // From the old schema to this one, Jmeno shrinks from 20 to 5, Trida turns from integer to
    // text of 10, Stare is no longer declared, Note is added and the index on Stare gives way to
    // one on Trida. A single restructure therefore meets every kind of column change.
    TableSchema newSchema() const
    {
        return declaredTable("sznZak", {field("Jmeno", SqlFieldType::String, 5), field("Trida", SqlFieldType::String, 10),
                                        field("Note", SqlFieldType::Memo)},
                             {index("idxJmeno", {"Jmeno"}), index("idxTrida", {"Trida"})});
    }
    void fillMany(int extra)
    {
        fill();
        // The recursive CTE counts x from 1 to extra and inserts one 'radek' row per value with
        // Trida = x. fillMany(5000) thus adds 5000 rows after fill's two, 5002 in all, the last
        // with ID 5002 and Trida 5000.
        conn->exec(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                                  "INSERT INTO sznZak (Jmeno, Trida) SELECT 'radek', x FROM c").arg(extra));
    }
    void fill()
    {
        SqlStructure::createOrUpdate(*conn, oldSchema());
        // The first name is longer than the new size of 5, and the second row leaves Stare NULL,
        // so both cutting and empty values are covered.
        conn->exec("INSERT INTO sznZak (Jmeno, Trida, Stare) VALUES (?, ?, ?)", {"Šárka Nováková", 7, "zůstane"});
        conn->exec("INSERT INTO sznZak (Jmeno, Trida, Stare) VALUES (?, ?, ?)", {"Petr", 8, QVariant()});
    }
};

TEST_P(RestructureTest, KeepsDataOfFieldsOfTheSameName)
{
    fill();
    // The tests expect createOrUpdate to return true when it creates a table and false here, where
    // the existing table is rebuilt instead.
    EXPECT_FALSE(SqlStructure::createOrUpdate(*conn, newSchema()));

    QSqlQuery q = conn->select("SELECT ID, Jmeno, Trida, Note, Stare FROM sznZak ORDER BY ID");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toString(), "Šárka"); // cut to the new size
    EXPECT_EQ(q.value(2).toString(), "7");     // converted to the new type
    EXPECT_TRUE(q.value(3).isNull());           // added field starts empty
    EXPECT_EQ(q.value(4).toString(), "zůstane"); // a field no longer declared keeps its data
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(1).toString(), "Petr");
    EXPECT_FALSE(q.next());
    q.finish();

    // Stare keeps its column and data, but its index, no longer declared, is gone, and idxTrida
    // has been created.
    EXPECT_EQ(indexesOf(*conn, "sznZak"), QStringList({"sznzak_idxjmeno", "sznzak_idxtrida"}));
    // The rebuilt table takes a second restructure as well.
    TableSchema again = newSchema();
    again.fields << field("Dalsi", SqlFieldType::Integer);
    SqlStructure::createOrUpdate(*conn, again);
    EXPECT_EQ(conn->recordCount("sznZak"), 2);
}

TEST_P(RestructureTest, UnchangedColumnsOnlySyncIndexes)
{
    fill();
    TableSchema schema = oldSchema();
    // removeLast drops idxStare, the last declared index, and idxTrida takes its place. The
    // columns are unchanged, so columnsDiffer must be false and only the indexes may change.
    schema.indexes.removeLast();
    schema.indexes << index("idxTrida", {"Trida"});
    EXPECT_FALSE(SqlStructure::columnsDiffer(*conn, schema));
    SqlStructure::createOrUpdate(*conn, schema);
    EXPECT_EQ(indexesOf(*conn, "sznZak"), QStringList({"sznzak_idxjmeno", "sznzak_idxtrida"}));
}

TEST_P(RestructureTest, ReportsProgressUpToTheLastRecord)
{
    fillMany(5000);
    QList<qint64> seen;
    bool doneLast = false;
    // Every report must carry the same total of 5002, no report may follow the one with tableDone
    // set, and recordsDone must never go down.
    SqlStructure::restructure(*conn, newSchema(), [&](const SqlProgress &p) {
        EXPECT_EQ(p.recordCount, 5002);
        EXPECT_FALSE(doneLast);
        seen << p.recordsDone;
        doneLast = p.tableDone;
        return true;
    });
    EXPECT_TRUE(doneLast);
    ASSERT_GE(seen.size(), 2); // at least one report before the end
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GT(seen.first(), 0);
    EXPECT_EQ(seen.last(), 5002);
    EXPECT_EQ(conn->recordCount("sznZak"), 5002);
    // Row 5002 holds the last CTE value, 5000, now converted from integer to text.
    EXPECT_EQ(conn->selectValue("SELECT Trida FROM sznZak WHERE ID = 5002").toString(), "5000");
}

// An integer becoming a boolean is converted in the client, in several batches and statements.
TEST_P(RestructureTest, ManyRowsThroughTheClient)
{
    fillMany(5000);
    // Only row 3000 gets Trida 0, and every other row has a nonzero Trida (7, 8 or 1 to 5000).
    // After the conversion, 5001 rows read true and only ID 3000 reads false.
    conn->exec("UPDATE sznZak SET Trida = 0 WHERE ID = 3000");
    TableSchema schema = newSchema();
    schema.fields[2] = field("Trida", SqlFieldType::Boolean);
    qint64 done = 0;
    SqlStructure::restructure(*conn, schema, [&](const SqlProgress &p) {
        done = p.recordsDone;
        return true;
    });
    EXPECT_EQ(done, 5002);
    EXPECT_EQ(conn->recordCount("sznZak"), 5002);
    EXPECT_EQ(conn->selectValue("SELECT COUNT(*) FROM sznZak WHERE Trida").toInt(), 5001);
    EXPECT_EQ(conn->selectValue("SELECT ID FROM sznZak WHERE NOT Trida").toInt(), 3000);
    // The keys must come through the client path unchanged, the highest still 5002.
    EXPECT_EQ(conn->selectValue("SELECT MAX(ID) FROM sznZak").toInt(), 5002);
}

TEST_P(RestructureTest, CancelLeavesTheTableAsItWas)
{
    fillMany(5000);
    // Checks all that a cancel must roll back: no open transaction, the old columns, all 5002
    // rows, no leftover sznZak__rebuild table and the old index set.
    auto unchanged = [this] {
        EXPECT_FALSE(conn->transactionInProgress());
        EXPECT_FALSE(SqlStructure::columnsDiffer(*conn, oldSchema()));
        EXPECT_EQ(conn->recordCount("sznZak"), 5002);
        EXPECT_FALSE(conn->tableExists("sznZak__rebuild"));
        EXPECT_EQ(indexesOf(*conn, "sznZak"), QStringList({"sznzak_idxjmeno", "sznzak_idxstare"}));
    };
    // Cancelled at the first report, in the middle of the rows.
    QList<qint64> seen;
    // Returning false at the first report cancels. Exactly one report must have arrived, strictly
    // between no rows and all rows.
    EXPECT_THROW(SqlStructure::restructure(*conn, newSchema(), [&](const SqlProgress &p) {
                     seen << p.recordsDone;
                     return false;
                 }),
                 koDBException);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_GT(seen.first(), 0);
    EXPECT_LT(seen.first(), 5002);
    unchanged();
    // Cancelled at the last report, when the old table is already replaced but not yet committed.
    EXPECT_THROW(SqlStructure::restructure(*conn, newSchema(), [](const SqlProgress &p) { return !p.tableDone; }),
                 koDBException);
    // The second cancel returned !p.tableDone, so it refused only the final report, and the table
    // must still be as it was.
    unchanged();
}

// SQLite copies its log into the database file at a commit once the log is long; a restructure holds that back
// over its commit and has it done at the next turn of the event loop. The engine's setting comes back whatever
// happened, and the table is whole.
TEST_P(RestructureTest, EngineCheckpointComesBackAfterEveryRestructure)
{
    if (GetParam() != Engine::Sqlite)
        GTEST_SKIP() << "SQLite's log only";
    // Reads SQLite's automatic checkpoint setting. It must read 1000 both after a cancelled
    // restructure and after a finished one.
    auto automatic = [this] { return conn->selectValue("PRAGMA wal_autocheckpoint").toInt(); };
    fillMany(5000);
    EXPECT_THROW(SqlStructure::restructure(*conn, newSchema(), [](const SqlProgress &p) { return !p.tableDone; }),
                 koDBException);
    EXPECT_EQ(automatic(), 1000);
    SqlStructure::restructure(*conn, newSchema());
    EXPECT_EQ(automatic(), 1000);
    // processEvents gives the held-back checkpoint its turn of the event loop. Afterwards the
    // table must hold all rows and the file must pass integrity_check.
    QCoreApplication::processEvents();
    EXPECT_EQ(conn->recordCount("sznZak"), 5002);
    EXPECT_EQ(conn->selectValue("PRAGMA integrity_check").toString(), "ok");
    // Inside a transaction of the caller's the commit is the caller's: nothing is held.
    TableSchema again = newSchema();
    again.fields << field("Dalsi", SqlFieldType::Integer);
    conn->transactionStart();
    SqlStructure::restructure(*conn, again);
    // In the caller's transaction the setting reads 1000 even before the caller commits.
    EXPECT_EQ(automatic(), 1000);
    conn->transactionCommit();
    QCoreApplication::processEvents();
    EXPECT_EQ(conn->recordCount("sznZak"), 5002);
}

// Both in the engine and, when a real becomes text, through the client.
TEST_P(RestructureTest, TableWithoutKeyIsRebuiltToo)
{
    // The first pass only shrinks Kod, which the engine converts. The second pass also turns Cena
    // from real to text, which sends the rows through the client.
    for (const bool throughClient : {false, true}) {
        SCOPED_TRACE(throughClient ? "through the client" : "in the engine");
        if (conn->tableExists("sznBezKlice"))
            conn->exec("DROP TABLE sznBezKlice");
        TableSchema schema;
        schema.name = "sznBezKlice";
        schema.fields << field("Kod", SqlFieldType::String, 10) << field("Pocet", SqlFieldType::Integer)
                      << field("Cena", SqlFieldType::Double);
        SqlStructure::createOrUpdate(*conn, schema);
        conn->exec("INSERT INTO sznBezKlice (Kod, Pocet, Cena) VALUES (?, ?, ?)", {"abc", 3, 1.5});
        conn->exec("INSERT INTO sznBezKlice (Kod, Pocet, Cena) VALUES (?, ?, ?)", {"def", 4, 2.5});
        // Kod shrinks from 10 to 2, so "abc" must read "ab" and "def" must read "de".
        schema.fields[0].size = 2;
        if (throughClient)
            schema.fields[2] = field("Cena", SqlFieldType::String, 10);
        // The new required boolean must read false on the existing rows, not NULL.
        schema.fields << field("Nove", SqlFieldType::Boolean, 0, true);
        SqlStructure::createOrUpdate(*conn, schema);
        QSqlQuery q = conn->select("SELECT Kod, Pocet, Nove, Cena FROM sznBezKlice ORDER BY Pocet");
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), "ab");
        EXPECT_EQ(q.value(1).toInt(), 3);
        EXPECT_FALSE(q.value(2).toBool());
        EXPECT_FALSE(q.value(2).isNull());
        EXPECT_EQ(q.value(3).toString(), "1.5");
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), "de");
        EXPECT_FALSE(q.next());
    }
}

// One column per case: its old kind and value, its new kind and the value it must read back with (as text;
// an invalid QVariant for NULL). A case without an old kind is a field the old table lacks.
struct ConversionCase
{
    // Label shown through SCOPED_TRACE when the case's column fails.
    const char *what;
    // A default-built schema here means the old table has no such column.
    SqlFieldSchema from;
    SqlFieldSchema to;
    // Inserted through the dialect's toDb under the old type.
    QVariant stored;
    // An invalid QVariant means the column must read back as NULL.
    QVariant expected;
};

QList<ConversionCase> conversionCases()
{
    using T = SqlFieldType;
    // none is default-built with a null name, which checkCases takes as a column the old table
    // lacks. field("", ...) gives an empty but not null name, so those columns exist before the
    // restructure.
    const SqlFieldSchema none;
    const SqlFieldSchema text20 = field("", T::String, 20), text10 = field("", T::String, 10), integer = field("", T::Integer);
    // The milliseconds (456) check that date-times keep sub-second precision through the
    // restructure.
    const QDateTime moment(QDate(2024, 3, 5), QTime(10, 20, 30, 456));
    // Worked examples: "2147483648" is one past the largest 32-bit integer and reads -2147483648;
    // -1 as a word reads 4294967295. Text that is not an optional sign and digits, with spaces
    // allowed around them, reads 0, as does "99999999999999999999", which exceeds 64 bits. An
    // empty value put into a required field reads as "", 0 or midnight of 1899-12-30, depending on
    // its type.
    return {
        {"text cut to the new size", text20, field("", T::String, 5), "Šárka Nováková", "Šárka"},
        {"text kept in a wider field", text10, text20, "abc", "abc"},
        {"integer to text", integer, text10, -123456, "-123456"},
        {"integer to a too short text", integer, field("", T::String, 3), -123456, "-12"},
        {"word to text", field("", T::Word), text10, qint64(4000000000), "4000000000"},
        {"number text to integer", text10, integer, " 42 ", "42"},
        {"signed text to integer", text10, integer, "+5", "5"},
        {"leading zeros", text10, integer, "007", "7"},
        {"text that is no number", text10, integer, "abc", "0"},
        {"number followed by text", text10, integer, "12abc", "0"},
        {"decimal text", text10, integer, "1.5", "0"},
        {"empty text", text10, integer, "", "0"},
        {"minus zero", text10, integer, "-0", "0"},
        {"beyond 32 bits wraps", text10, integer, "2147483648", "-2147483648"},
        {"beyond 64 bits", text20, integer, "99999999999999999999", "0"},
        {"empty text stays empty", text10, integer, QVariant(), QVariant()},
        {"negative integer to word", integer, field("", T::Word), -1, "4294967295"},
        {"integer to real", integer, field("", T::Double), 3, "3"},
        {"empty into required text", text10, field("", T::String, 10, true), QVariant(), ""},
        {"empty into required integer", integer, field("", T::Integer, 0, true), QVariant(), "0"},
        {"empty into required date", field("", T::DateTime), field("", T::DateTime, 0, true), QVariant(),
         QDateTime(QDate(1899, 12, 30), QTime(0, 0)).toString(Qt::ISODateWithMs)},
        {"date-time kept", field("", T::DateTime), field("", T::DateTime), moment, moment.toString(Qt::ISODateWithMs)},
        {"amount kept", field("", T::Currency), field("", T::Currency), qint64(123456), "123456"},
        {"bytes kept as memo", field("", T::Binary), field("", T::Memo), QByteArray("abc"), "abc"},
        {"boolean kept", field("", T::Boolean), field("", T::Boolean), true, "true"},
        {"new required field", none, field("", T::String, 10, true), QVariant(), ""},
        {"new field", none, integer, QVariant(), QVariant()},
    };
}

class ConversionTest : public SqlEngineTest
{
protected:
    // Builds the old table with one row, restructures it and checks every column.
    void checkCases(const QList<ConversionCase> &cases)
    {
        // Both schemas start from the same declared table with no fields of its own. Case i adds
        // column F<i> to after, and to before only when the case has an old kind.
        TableSchema before = declaredTable("sznPrevod", {});
        TableSchema after = before;
        QStringList names, marks;
        QVariantList values;
        for (int i = 0; i < cases.size(); ++i) {
            const QString name = QStringLiteral("F%1").arg(i);
            if (!cases[i].from.name.isNull()) {
                SqlFieldSchema f = cases[i].from;
                f.name = name;
                before.fields << f;
                names << name;
                marks << "?";
                // Converts the stored value into the form this dialect keeps for the old column's
                // type.
                values << conn->dialect().toDb(f.type, cases[i].stored);
            }
            SqlFieldSchema f = cases[i].to;
            f.name = name;
            after.fields << f;
        }
        SqlStructure::createOrUpdate(*conn, before);
        // Only the old columns receive a value, so columns the old table lacks start as NULL.
        conn->exec(QStringLiteral("INSERT INTO sznPrevod (%1) VALUES (%2)").arg(names.join(", "), marks.join(", ")), values);
        SqlStructure::restructure(*conn, after);

        QStringList columns;
        for (int i = 0; i < cases.size(); ++i)
            columns << QStringLiteral("F%1").arg(i);
        // The columns are listed in case order, so result column i belongs to case i.
        QSqlQuery q = conn->select(QStringLiteral("SELECT %1 FROM sznPrevod").arg(columns.join(", ")));
        ASSERT_TRUE(q.next());
        for (int i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(cases[i].what);
            // fromDb reads the value back under the new type. Validity, that is NULL or not, must
            // match first, and only two valid values are compared, as text.
            const QVariant read = conn->dialect().fromDb(cases[i].to.type, q.value(i));
            EXPECT_EQ(read.isValid(), cases[i].expected.isValid());
            if (read.isValid() && cases[i].expected.isValid()) {
                EXPECT_EQ(read.toString(), cases[i].expected.toString());
            }
        }
    }
};

TEST_P(ConversionTest, EngineConvertsLikeTheClient)
{
    checkCases(conversionCases());
}

// A conversion the engine does not do (a real to text) makes the rows pass through the client, with the
// same results for every other column.
TEST_P(ConversionTest, ClientConvertsWhatTheEngineCannot)
{
    QList<ConversionCase> cases = conversionCases();
    // Adding real to text sends every column through the client, so the same expectations now test
    // the client's conversion.
    cases.append({"real to text", field("", SqlFieldType::Double), field("", SqlFieldType::String, 10), 2.5, "2.5"});
    checkCases(cases);
}

TEST_P(SqlStructureTest, MaintenanceReportsEveryTableAndCanBeCancelled)
{
    SqlStructure::createOrUpdate(*conn, declaredTable("sznA", {field("X", SqlFieldType::Integer)}, {index("idxX", {"X"})}));
    SqlStructure::createOrUpdate(*conn, declaredTable("sznB", {field("X", SqlFieldType::Integer)}));
    SqlStructure::createOrUpdate(*conn, declaredTable("sznC", {field("X", SqlFieldType::Integer)}));
    conn->exec("INSERT INTO sznA (X) VALUES (1)");

    QStringList done;
    // checkAll must return 0 here. Each table must report once with tableDone set, in order, with
    // its position and the table count.
    EXPECT_EQ(SqlStructure::checkAll(*conn, [&](const SqlProgress &p) {
                  if (p.tableDone)
                      done << QStringLiteral("%1:%2/%3").arg(p.tableName.toLower()).arg(p.tablesDone).arg(p.tableCount);
                  return true;
              }),
              0);
    EXPECT_EQ(done, QStringList({"szna:1/3", "sznb:2/3", "sznc:3/3"}));

    // Reindexing and packing must leave sznA's single row in place.
    SqlStructure::reindexAll(*conn);
    SqlStructure::packAll(*conn);
    SqlStructure::packTable(*conn, "sznA");
    EXPECT_EQ(conn->recordCount("sznA"), 1);

    // Cancelling before the second table marks the rest done with no records.
    QList<qint64> records;
    // The callback returns true only until the first table is done (tablesDone 1). All three
    // tables are still reported done, the first with sznA's one row.
    SqlStructure::packAll(*conn, [&](const SqlProgress &p) {
        if (p.tableDone)
            records << p.recordsDone;
        return p.tablesDone < 1;
    });
    EXPECT_EQ(records.size(), 3);
    EXPECT_EQ(records.value(0), 1);
}

// A pack of a large file keeps the program's events flowing while the engine works: the ticks come from inside
// the pack (an event posted before it is delivered by one of them), and a tick that says stop interrupts the
// pack, which leaves every row and the free pages as they were. A database server packs on its own: no ticks.
TEST_P(SqlStructureTest, APackTicksFromInsideTheEngineAndAStopLeavesTheDataAsItWas)
{
    SqlStructure::createOrUpdate(*conn, declaredTable("sznVelka", {field("Text", SqlFieldType::Memo)}));
    // All 20000 inserts run in one transaction. Deleting IDs above 10000 then leaves 10000 rows
    // and, on SQLite, free pages for the pack to reclaim.
    conn->transactionStart();
    for (int i = 0; i < 20000; ++i)
        conn->exec("INSERT INTO sznVelka (Text) VALUES (?)", {QByteArray(100, char('a' + i % 26))});
    conn->transactionCommit();
    conn->exec("DELETE FROM sznVelka WHERE ID > 10000");
    const bool inProcess = GetParam() == Engine::Sqlite;
    const auto freePages = [this, inProcess] {
        // freelist_count exists only on SQLite. On a server the helper returns 0, so the
        // comparisons that follow still hold.
        return inProcess ? conn->selectValue("PRAGMA freelist_count").toInt() : 0;
    };
    const int freeBefore = freePages();
    if (inProcess) {
        ASSERT_GT(freeBefore, 0);
    }

    // Stopped at the second tick.
    int ticks = 0;
    if (inProcess) {
        // The tick returns true on its first call and false on its second, so the pack must stop
        // after exactly two ticks with free pages and rows unchanged.
        EXPECT_THROW(SqlStructure::packTable(*conn, "sznVelka", [&ticks] { return ++ticks < 2; }), koDBException);
        EXPECT_EQ(ticks, 2);
        EXPECT_EQ(freePages(), freeBefore);
        EXPECT_EQ(conn->recordCount("sznVelka"), 10000);
    }

    // A posted event is delivered by a tick, while the pack is still running.
    ticks = 0;
    int deliveredAtTick = -1;
    QObject receiver;
    // A queued call runs only when events are processed, and it records which tick delivered it.
    QMetaObject::invokeMethod(&receiver, [&] { deliveredAtTick = ticks; }, Qt::QueuedConnection);
    SqlStructure::packTable(*conn, "sznVelka", [&ticks] {
        ++ticks;
        // The count goes up before events are processed, so an event delivered by the first tick
        // records 1.
        QCoreApplication::processEvents();
        return true;
    });
    if (inProcess) {
        EXPECT_GT(ticks, 2) << "the engine ticks all through the pack";
        EXPECT_EQ(deliveredAtTick, 1) << "the event came during the pack, at its first tick";
        // A pack that ran to the end must leave no free pages.
        EXPECT_EQ(freePages(), 0);
    } else {
        EXPECT_EQ(ticks, 0);
        // The server pack gives no ticks, so the queued call is delivered here instead.
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(conn->recordCount("sznVelka"), 10000);
}

TEST_P(SqlStructureTest, IndexDeclaredDifferentlyIsRebuilt)
{
    TableSchema schema = declaredTable("sznTrida", {field("Rocnik", SqlFieldType::Integer), field("Nazev", SqlFieldType::String, 10)},
                                       {index("idxTrida", {"Rocnik"})});
    SqlStructure::createOrUpdate(*conn, schema);
    // indexes[1] is idxTrida as declared. It keeps its name but gains a second field and becomes
    // unique.
    schema.indexes[1].fields = QStringList{"Rocnik", "Nazev"};
    schema.indexes[1].unique = true;
    SqlStructure::createOrUpdate(*conn, schema);
    const QList<SqlIndexSchema> indexes = conn->dialect().indexesOf(*conn, "sznTrida");
    // Exactly one index must remain, rebuilt under the same name rather than added beside the old
    // one.
    ASSERT_EQ(indexes.size(), 1);
    EXPECT_EQ(indexes[0].name.toLower(), "idxtrida");
    EXPECT_EQ(indexes[0].fields.join(";").toLower(), "rocnik;nazev");
    EXPECT_TRUE(indexes[0].unique);
}

TEST_P(SqlStructureTest, SchemaIsReadBackFromTheCatalogue)
{
    const TableSchema declared = everyTypeTable();
    SqlStructure::createOrUpdate(*conn, declared);
    const TableSchema read = SqlStructure::schemaOf(*conn, declared.name);

    ASSERT_EQ(read.fields.size(), declared.fields.size());
    // The catalogue does not tell some declared kinds apart: Memo and Graphics read back as
    // Binary, Char as String, Real as Double. Every other type must read back as declared.
    auto kind = [](SqlFieldType t) {
        switch (t) {
        case SqlFieldType::Memo: case SqlFieldType::Graphics: return SqlFieldType::Binary;
        case SqlFieldType::Char: return SqlFieldType::String;
        case SqlFieldType::Real: return SqlFieldType::Double;
        default: return t;
        }
    };
    for (int i = 0; i < declared.fields.size(); ++i) {
        SCOPED_TRACE(declared.fields[i].name.toStdString());
        // Names are compared without case, because the engine may report them in another case.
        EXPECT_EQ(read.fields[i].name.compare(declared.fields[i].name, Qt::CaseInsensitive), 0);
        EXPECT_EQ(read.fields[i].type, kind(declared.fields[i].type));
    }
    EXPECT_EQ(read.field("Nazev")->size, 20);
    ASSERT_NE(read.primaryIndex(), nullptr);
    EXPECT_EQ(read.primaryIndex()->fields.join("").toLower(), "id");
    ASSERT_NE(read.index("idxLeftRight"), nullptr);
    EXPECT_EQ(read.index("idxLeftRight")->fields.join(";").toLower(), "left;right");
    // The schema read back must match the columns that were built, with nothing to restructure.
    EXPECT_FALSE(SqlStructure::columnsDiffer(*conn, read));

    // A table opened with the schema read back works like the declared one.
    SqlTable table(conn.get(), read);
    table.Open();
    table.Append();
    table.FieldByName("Nazev")->SetAsString("z katalogu");
    table.Post();
    // A table opened with that schema must give the first appended row key 1, just as the declared
    // schema would.
    EXPECT_EQ(table.FieldByName("ID")->AsInteger(), 1);
}

SQL_ENGINE_TESTS(SqlStructureTest);
SQL_ENGINE_TESTS(RestructureTest);
SQL_ENGINE_TESTS(ConversionTest);

} // namespace
