#include "SqlTestFixture.h"

#include "SqlStructure.h"
#include "SqlTable.h"

#include "koException.h"

namespace {

using SqlStructureTest = SqlEngineTest;

QStringList indexesOf(SqlConnection &conn, const QString &table)
{
    QStringList names;
    QSqlQuery q = conn.select(conn.dialect().indexListSql(), {conn.dialect().storedName(table)});
    while (q.next())
        names << q.value(0).toString().toLower();
    return names;
}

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
    SqlStructure::createOrUpdate(*conn, declaredTable("sznKod", {field("Kod", SqlFieldType::String, 5)}, {index("idxKod", {"Kod"}, true)}));
    conn->exec("INSERT INTO sznKod (Kod) VALUES (?)", {"A"});
    EXPECT_THROW(conn->exec("INSERT INTO sznKod (Kod) VALUES (?)", {"A"}), koDBException);
}

TEST_P(SqlStructureTest, DefinitionWithIndexOverMissingFieldIsRefused)
{
    const TableSchema bad = declaredTable("sznSpatna", {field("A", SqlFieldType::Integer)}, {index("idxB", {"B"})});
    EXPECT_THROW(SqlStructure::createOrUpdate(*conn, bad), koDBException);
    EXPECT_FALSE(conn->tableExists("sznSpatna"));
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
    EXPECT_EQ(table.FieldByName("ID")->AsInteger(), 3);
    table.Delete(); // the last row
    table.Append();
    table.FieldByName("Nazev")->SetAsString("d");
    table.Post();
    EXPECT_EQ(table.FieldByName("ID")->AsInteger(), 4);
    table.Close();

    // Also across a restructure that rebuilds the table.
    conn->exec("DELETE FROM sznCitac WHERE ID = 4");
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
    TableSchema newSchema() const
    {
        return declaredTable("sznZak", {field("Jmeno", SqlFieldType::String, 5), field("Trida", SqlFieldType::String, 10),
                                        field("Note", SqlFieldType::Memo)},
                             {index("idxJmeno", {"Jmeno"}), index("idxTrida", {"Trida"})});
    }
    void fill()
    {
        SqlStructure::createOrUpdate(*conn, oldSchema());
        conn->exec("INSERT INTO sznZak (Jmeno, Trida, Stare) VALUES (?, ?, ?)", {"Šárka Nováková", 7, "zůstane"});
        conn->exec("INSERT INTO sznZak (Jmeno, Trida, Stare) VALUES (?, ?, ?)", {"Petr", 8, QVariant()});
    }
};

TEST_P(RestructureTest, KeepsDataOfFieldsOfTheSameName)
{
    fill();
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
    schema.indexes.removeLast();
    schema.indexes << index("idxTrida", {"Trida"});
    EXPECT_FALSE(SqlStructure::columnsDiffer(*conn, schema));
    SqlStructure::createOrUpdate(*conn, schema);
    EXPECT_EQ(indexesOf(*conn, "sznZak"), QStringList({"sznzak_idxjmeno", "sznzak_idxtrida"}));
}

TEST_P(RestructureTest, CancelLeavesTheTableAsItWas)
{
    fill();
    for (int i = 0; i < 450; ++i)
        conn->exec("INSERT INTO sznZak (Jmeno, Trida) VALUES (?, ?)", {QString::number(i), i});
    QList<qint64> seen;
    auto progress = [&](const SqlProgress &p) {
        seen << p.recordsDone;
        EXPECT_EQ(p.recordCount, 452);
        return p.recordsDone < 400;
    };
    EXPECT_THROW(SqlStructure::restructure(*conn, newSchema(), progress), koDBException);
    EXPECT_EQ(seen, QList<qint64>({200, 400}));
    EXPECT_FALSE(conn->transactionInProgress());
    EXPECT_FALSE(SqlStructure::columnsDiffer(*conn, oldSchema()));
    EXPECT_EQ(conn->recordCount("sznZak"), 452);
    EXPECT_FALSE(conn->tableExists("sznZak__rebuild"));
}

TEST_P(SqlStructureTest, MaintenanceReportsEveryTableAndCanBeCancelled)
{
    SqlStructure::createOrUpdate(*conn, declaredTable("sznA", {field("X", SqlFieldType::Integer)}, {index("idxX", {"X"})}));
    SqlStructure::createOrUpdate(*conn, declaredTable("sznB", {field("X", SqlFieldType::Integer)}));
    SqlStructure::createOrUpdate(*conn, declaredTable("sznC", {field("X", SqlFieldType::Integer)}));
    conn->exec("INSERT INTO sznA (X) VALUES (1)");

    QStringList done;
    EXPECT_EQ(SqlStructure::checkAll(*conn, [&](const SqlProgress &p) {
                  if (p.tableDone)
                      done << QStringLiteral("%1:%2/%3").arg(p.tableName.toLower()).arg(p.tablesDone).arg(p.tableCount);
                  return true;
              }),
              0);
    EXPECT_EQ(done, QStringList({"szna:1/3", "sznb:2/3", "sznc:3/3"}));

    SqlStructure::reindexAll(*conn);
    SqlStructure::packAll(*conn);
    SqlStructure::packTable(*conn, "sznA");
    EXPECT_EQ(conn->recordCount("sznA"), 1);

    // Cancelling before the second table marks the rest done with no records.
    QList<qint64> records;
    SqlStructure::packAll(*conn, [&](const SqlProgress &p) {
        if (p.tableDone)
            records << p.recordsDone;
        return p.tablesDone < 1;
    });
    EXPECT_EQ(records.size(), 3);
    EXPECT_EQ(records.value(0), 1);
}

SQL_ENGINE_TESTS(SqlStructureTest);
SQL_ENGINE_TESTS(RestructureTest);

} // namespace
