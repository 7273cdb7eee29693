/*
 * Runs SqlTable against each SQL engine the fixtures are instantiated for. It checks how engine
 * field kinds map to dataset types, that values of every kind survive a write and a read, and how
 * text is cut to its declared length. It also checks ordering by an index, late reading of blobs
 * and memos, refusal of posts over rows another user changed or deleted, recovery from a failed
 * post in a transaction, the OpenAllowed gate, what closing the connection does, and a detail
 * table that holds only its master's range. SqlTableTest creates the every-type table in SetUp;
 * SqlTableRangeTest creates and fills a units table and a questions table. Rows go in through
 * Append/Edit/Post or raw SQL on conn, and are checked through a second dataset or a direct
 * select.
 */
#include "SqlTestFixture.h"

#include "SqlQuery.h"
#include "SqlStructure.h"
#include "SqlTable.h"

#include "koDataField.h"
#include "koDataSrc.h"
#include "koException.h"

#include <QDateTime>
#include <limits>
#include <memory>

namespace {

// Each engine kind opens as its own dataset type; the mapping does not rest on the enumerations' order.
TEST(SqlTableTypes, EveryEngineKindOpensAsItsDataSetType)
{
    const struct
    {
        SqlFieldType engine;
        FieldType data;
    } cases[] = {
        {SqlFieldType::Integer, FieldType::Integer},   {SqlFieldType::String, FieldType::String},
        {SqlFieldType::AutoInc, FieldType::AutoInc},   {SqlFieldType::Boolean, FieldType::Boolean},
        {SqlFieldType::Binary, FieldType::Blob},       {SqlFieldType::Memo, FieldType::Memo},
        {SqlFieldType::Word, FieldType::Word},         {SqlFieldType::Char, FieldType::Char},
        {SqlFieldType::Currency, FieldType::Currency}, {SqlFieldType::Real, FieldType::Float},
        {SqlFieldType::Double, FieldType::Float},      {SqlFieldType::DateTime, FieldType::DateTime},
        {SqlFieldType::Graphics, FieldType::Graphic},
    };
    // The thirteen cases must match the number of kinds from the first up to Graphics. Together
    // with the check below that the value after Graphics gives Unknown, a new engine kind without
    // a case here makes the test fail.
    ASSERT_EQ(std::size(cases), size_t(SqlFieldType::Graphics) + 1);
    for (const auto &c : cases)
        EXPECT_EQ(dataFieldType(c.engine), c.data) << "engine kind " << int(c.engine);
    // A value one past the last kind has no dataset type and must map to Unknown rather than to a
    // neighbour.
    EXPECT_EQ(dataFieldType(SqlFieldType(int(SqlFieldType::Graphics) + 1)), FieldType::Unknown);
}

class SqlTableTest : public SqlEngineTest
{
protected:
    void SetUp() override
    {
        SqlEngineTest::SetUp();
        // Without a connection nothing is created. Otherwise createOrUpdate makes sure the table
        // the tests query as sznVsechno exists before each test.
        if (conn)
            SqlStructure::createOrUpdate(*conn, everyTypeTable());
    }

    // The table opened anew on the test's connection, as another user would open it.
    std::unique_ptr<SqlTable> openTable() const
    {
        // Each call builds a separate SqlTable on the same connection, so two calls give two
        // independent cursors and two sets of remembered values.
        auto table = std::make_unique<SqlTable>(conn.get(), everyTypeTable());
        table->Open();
        return table;
    }
};

// One row's values. data also fills Obrazek, cislo also fills Left, and realne fills both Realne
// and Dvojite, so one case exercises every field.
struct RoundTripCase
{
    const char *name;
    int cislo;
    QString nazev;
    bool aktivni;
    QByteArray data;
    QByteArray poznamka;
    qint64 velke;
    double cena;
    double realne;
    QDateTime datum;
};

// The explicit length 6 keeps the zero byte and the bytes after it. Built from the string alone,
// the array would end at the first zero.
const QByteArray zlibLike("x\x9c\x00\x01\x02\xff", 6);

// Two rows near the edges of each range: int32 minimum and maximum, a Velke of 4294967295 (one
// past what int32 holds, so it needs the 64-bit path), a small negative currency, doubles near the
// bottom and top of the double range, and text full of Czech diacritics.
const RoundTripCase roundTripCases[] = {
    {"lowest", std::numeric_limits<qint32>::min(), "Příliš žluťoučký kůň", false, QByteArray("\0\0\x01\0", 4), zlibLike,
     0, -0.0001, -1.5e-300, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
    {"highest", std::numeric_limits<qint32>::max(), "ÚŮŽŠČŘĎŤŇÉĚÍÓÁ ýžáé", true, QByteArray(1000, '\0'), "x",
     4294967295LL, 12345678.9012, 1.7e308, QDateTime(QDate(2038, 1, 19), QTime(3, 14, 7, 999))},
};

TEST_P(SqlTableTest, EveryFieldTypeRoundTrips)
{
    // The writer and the reader are separate tables, so the reader's values come from the database
    // and not from the writer's buffers.
    SqlTable writer(conn.get(), everyTypeTable());
    writer.Open();
    for (const RoundTripCase &c : roundTripCases) {
        writer.Append();
        writer.FieldByName("Cislo")->SetAsInteger(c.cislo);
        writer.FieldByName("Nazev")->SetAsString(c.nazev);
        writer.FieldByName("Aktivni")->SetAsBoolean(c.aktivni);
        writer.FieldByName("Data")->SetAsBytes(c.data);
        writer.FieldByName("Poznamka")->SetAsBytes(c.poznamka);
        writer.FieldByName("Velke")->SetAsLargeInt(c.velke);
        writer.FieldByName("Znak")->SetAsString("ř");
        writer.FieldByName("Cena")->SetAsCurrency(c.cena);
        writer.FieldByName("Realne")->SetAsFloat(c.realne);
        writer.FieldByName("Dvojite")->SetAsFloat(c.realne);
        writer.FieldByName("Datum")->SetAsDateTime(c.datum);
        writer.FieldByName("Obrazek")->SetAsBytes(c.data);
        // Left, Right and Public are set through the table like any other field. The raw SQL in
        // other tests must quote "left" and "right".
        writer.FieldByName("Left")->SetAsInteger(c.cislo);
        writer.FieldByName("Right")->SetAsString("vpravo");
        writer.FieldByName("Public")->SetAsBoolean(!c.aktivni);
        writer.Post();
    }

    SqlTable reader(conn.get(), everyTypeTable());
    reader.Open();
    // The reader is on the first record after Open, and the loop calls Next after each case. This
    // relies on the rows coming back in the order they were appended, "lowest" first.
    ASSERT_EQ(reader.RecordCount(), 2);
    for (const RoundTripCase &c : roundTripCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reader.FieldByName("Cislo")->AsInteger(), c.cislo);
        EXPECT_EQ(reader.FieldByName("Nazev")->AsString(), c.nazev);
        EXPECT_EQ(reader.FieldByName("Aktivni")->AsBoolean(), c.aktivni);
        EXPECT_EQ(reader.FieldByName("Data")->AsBytes(), c.data);
        EXPECT_EQ(reader.FieldByName("Poznamka")->AsBytes(), c.poznamka);
        EXPECT_EQ(reader.FieldByName("Velke")->AsLargeInt(), c.velke);
        EXPECT_EQ(reader.FieldByName("Znak")->AsString(), "ř");
        // EXPECT_DOUBLE_EQ tolerates a difference of a few units in the last place, so the
        // currency and float columns may round-trip through a decimal text form.
        EXPECT_DOUBLE_EQ(reader.FieldByName("Cena")->AsCurrency(), c.cena);
        EXPECT_DOUBLE_EQ(reader.FieldByName("Realne")->AsFloat(), c.realne);
        EXPECT_DOUBLE_EQ(reader.FieldByName("Dvojite")->AsFloat(), c.realne);
        EXPECT_EQ(reader.FieldByName("Datum")->AsDateTime(), c.datum);
        EXPECT_EQ(reader.FieldByName("Obrazek")->AsBytes(), c.data);
        EXPECT_EQ(reader.FieldByName("Left")->AsInteger(), c.cislo);
        EXPECT_EQ(reader.FieldByName("Right")->AsString(), "vpravo");
        EXPECT_EQ(reader.FieldByName("Public")->AsBoolean(), !c.aktivni);
        reader.Next();
    }
}

TEST_P(SqlTableTest, TextLongerThanDeclaredIsCutNotRefused)
{
    SqlTable table(conn.get(), everyTypeTable());
    table.Open();
    table.Append();
    table.FieldByName("Right")->SetAsString("čtrnáct znaků!");
    table.Post();
    // Right holds ten characters. The fourteen-character text keeps its first ten, "čtrnáct zn",
    // which is twelve bytes in UTF-8. The cut counts characters, and the post succeeds instead of
    // raising.
    EXPECT_EQ(conn->selectValue("SELECT \"right\" FROM sznVsechno").toString(), "čtrnáct zn");
}

// A whole number beyond 32 bits in an integer field (SQLite keeps any number, as in a file from outside) is read
// as it is stored, never cut to a valid-looking 32-bit number; PostgreSQL does not store it at all.
TEST_P(SqlTableTest, IntegersBeyond32BitsAreNotCut)
{
    // 4294967297 is 2^32 + 1. Cut to 32 bits it would read back as 1, a plausible value, which is
    // why the test insists on the full number.
    const QString insert = QStringLiteral("INSERT INTO sznVsechno (Nazev, \"left\") VALUES ('velké', 4294967297)");
    if (GetParam() == Engine::Postgres) {
        EXPECT_ANY_THROW(conn->exec(insert));
        return;
    }
    conn->exec(insert);
    SqlTable table(conn.get(), everyTypeTable());
    table.Open();
    ASSERT_FALSE(table.IsEmpty());
    EXPECT_EQ(table.FieldByName("Left")->AsLargeInt(), 4294967297LL);
    // AsInteger raises rather than returning a wrapped value for a number no int holds.
    EXPECT_ANY_THROW(table.FieldByName("Left")->AsInteger()) << "no int holds it";
}

TEST_P(SqlTableTest, OrdersByDeclaredIndex)
{
    // Inserted in an order that differs from the names' order, so only the index can put Adam
    // first and Cyril last.
    for (const char *name : {"Cyril", "Adam", "Božena"})
        conn->exec("INSERT INTO sznVsechno (Nazev) VALUES (?)", {QString::fromUtf8(name)});
    SqlTable table(conn.get(), everyTypeTable());
    table.Open();
    ASSERT_NE(table.IndexDefs().size(), 0);
    table.SetIndexName("idxNazev");
    table.First();
    EXPECT_EQ(table.FieldByName("Nazev")->AsString(), "Adam");
    table.Last();
    EXPECT_EQ(table.FieldByName("Nazev")->AsString(), "Cyril");
}

TEST_P(SqlTableTest, BlobsAreReadOnlyWhenAskedFor)
{
    // Ten MiB, large enough that reading it eagerly on Open would be noticeable.
    const QByteArray big(10 * 1024 * 1024, 'k');
    conn->exec("INSERT INTO sznVsechno (Nazev, Data) VALUES (?, ?)", {"velký", big});
    SqlTable table(conn.get(), everyTypeTable());
    table.Open();
    // Changed behind the table's back after opening: the table shows the new bytes, so it had not read them.
    conn->exec("UPDATE sznVsechno SET Data = ? WHERE ID = 1", {QByteArray("nový")});
    EXPECT_EQ(table.FieldByName("Data")->AsBytes(), QByteArray("nový"));
    EXPECT_EQ(table.FieldByName("Nazev")->AsString(), "velký");

    conn->exec("UPDATE sznVsechno SET Data = ? WHERE ID = 1", {big});
    SqlTable again(conn.get(), everyTypeTable());
    again.Open();
    // A table opened after the big value is stored reads all ten MiB when asked, so late reading
    // does not truncate.
    EXPECT_EQ(again.FieldByName("Data")->AsBytes().size(), big.size());
}

// Memos are read in batches of neighbouring rows: every row gets its own value (NULLs, empty and binary ones
// included), also after rows vanished behind the table's back, in index order and inside a transaction.
TEST_P(SqlTableTest, MemosReadInBatchesBelongToTheirRows)
{
    conn->transactionStart();
    for (int i = 1; i <= 450; ++i) {
        // The pattern per row: a multiple of 7 stores NULL, a multiple of 11 stores an empty
        // value, and any other row stores its number followed by a zero byte and 0xff. For
        // example, 77 is NULL (7 is tested first), 22 is empty, and 5 is "5", 0, 0xff.
        const QVariant memo = i % 7 == 0 ? QVariant() : i % 11 == 0 ? QVariant(QByteArray("")) : QVariant(QByteArray::number(i) + QByteArray("\0\xff", 2));
        // Nazev is 1000 - i, giving three-digit texts from 999 down to 550. idxNazev therefore
        // lists the rows in descending Cislo, the reverse of key order.
        conn->exec("INSERT INTO sznVsechno (Cislo, Nazev, Poznamka) VALUES (?, ?, ?)", {i, QString::number(1000 - i), memo});
    }
    conn->transactionCommit();
    // NULL and empty memos both read back as an empty QByteArray, so the expectation does not tell
    // them apart.
    auto expected = [](int i) { return i % 7 == 0 || i % 11 == 0 ? QByteArray() : QByteArray::number(i) + QByteArray("\0\xff", 2); };
    for (bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "inside a transaction" : "outside");
        SqlTable table(conn.get(), everyTypeTable());
        table.SetIndexName("idxNazev"); // rows in an order other than their keys
        table.Open();
        if (inTransaction)
            conn->transactionStart();
        // The row is deleted after Open. The table still lists it, but the batch read of its
        // neighbours' memos finds no stored value for it.
        conn->exec("DELETE FROM sznVsechno WHERE Cislo = ?", {400 + int(inTransaction)});
        Field *cislo = table.FieldByName("Cislo");
        Field *memo = table.FieldByName("Poznamka");
        int rows = 0;
        for (table.First(); !table.Eof(); table.Next(), ++rows) {
            const int i = cislo->AsInteger();
            if (i == 400 + int(inTransaction))
                EXPECT_TRUE(memo->IsNull()) << "a vanished row has no memo";
            else
                EXPECT_EQ(memo->AsBytes(), expected(i)) << "row " << i;
        }
        // First pass: 450 rows opened, row 400 deleted afterwards but still visited, so 450.
        // Second pass: row 400 is already gone at Open, giving 449, and row 401 vanishes later but
        // is still visited, so 449.
        EXPECT_EQ(rows, 450 - int(inTransaction));
        if (inTransaction)
            conn->transactionCommit();
    }
}

TEST_P(SqlTableTest, UpdateOfARowAnotherUserChangedRaises)
{
    conn->exec("INSERT INTO sznVsechno (Nazev, Cislo) VALUES (?, ?)", {"původní", 1});
    const auto first = openTable();
    // Both tables are opened before either edits, so each remembers "původní" as the row's
    // original Nazev.
    const auto second = openTable();

    first->Edit();
    first->FieldByName("Nazev")->SetAsString("první");
    first->Post();

    second->Edit();
    second->FieldByName("Nazev")->SetAsString("druhý");
    try {
        // The post compares the remembered Nazev with the stored one. "první" now differs, so it
        // must raise koDBException and must not overwrite the row.
        second->Post();
        FAIL() << "the second update overwrote the first";
    } catch (const koDBException &e) {
        EXPECT_EQ(e.Message(), "Záznam byl změněn nebo smazán jiným uživatelem.");
    }
    // The refused post leaves the first user's value in place.
    EXPECT_EQ(conn->selectValue("SELECT Nazev FROM sznVsechno").toString(), "první");
}

// Two users on two connections edit the same memo, blob or picture of one row: the one who posts second
// saw bytes that are no longer stored, so the post is refused and the first one's bytes stay. The cases
// cover a value stored as bytes, as text and as NULL, and the second user having read it or not.
TEST_P(SqlTableTest, SecondPostOfAChangedMemoOrBlobIsRefused)
{
    const struct
    {
        const char *field;
        QVariant stored;
        bool secondReadsFirst;
    } cases[] = {
        {"Poznamka", QByteArray("práva: koVyuka_ShowTemCelky"), true},
        {"Poznamka", QString("uložený text"), true},
        {"Poznamka", QVariant(), true},
        {"Poznamka", QByteArray("nečtené"), false},
        {"Data", QByteArray("\0\1\2", 3), true},
        {"Obrazek", QByteArray(100000, 'p'), true},
    };
    // A second connection, so the two users do not share one connection's state.
    std::unique_ptr<SqlConnection> other = connectAgain();
    ASSERT_TRUE(other);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " stored as " + (c.stored.isValid() ? c.stored.typeName() : "NULL")
                     + (c.secondReadsFirst ? ", read" : ", not read"));
        // Each case starts from a single row holding the case's stored value in its field.
        conn->exec("DELETE FROM sznVsechno");
        conn->exec(QStringLiteral("INSERT INTO sznVsechno (Nazev, %1) VALUES (?, ?)").arg(c.field), {"řádek", c.stored});
        SqlTable first(conn.get(), everyTypeTable());
        SqlTable second(other.get(), everyTypeTable());
        first.Open();
        second.Open();
        // Reading the field makes the second table remember the stored bytes. Skipping the read
        // leaves it nothing to compare on post.
        if (c.secondReadsFirst)
            second.FieldByName(c.field)->AsBytes();
        first.FieldByName(c.field)->AsBytes();

        first.Edit();
        first.FieldByName(c.field)->SetAsBytes("první");
        first.Post();

        second.Edit();
        second.FieldByName(c.field)->SetAsBytes("druhý");
        if (!c.secondReadsFirst) {
            // Never read, so never seen: the value stored when the post runs is the one it replaces.
            EXPECT_NO_THROW(second.Post());
            EXPECT_EQ(conn->selectValue(QStringLiteral("SELECT %1 FROM sznVsechno").arg(c.field)).toByteArray(), "druhý");
            continue;
        }
        try {
            second.Post();
            ADD_FAILURE() << "the second post overwrote the first";
        } catch (const koDBException &e) {
            EXPECT_EQ(e.Message(), "Záznam byl změněn nebo smazán jiným uživatelem.");
        }
        // Cancel leaves the edit state of the refused post so that Refresh can reread the row.
        second.Cancel();
        EXPECT_EQ(conn->selectValue(QStringLiteral("SELECT %1 FROM sznVsechno").arg(c.field)).toByteArray(), "první");
        // Read again, the row posts.
        second.Refresh();
        second.FieldByName(c.field)->AsBytes();
        second.Edit();
        second.FieldByName(c.field)->SetAsBytes("druhý");
        EXPECT_NO_THROW(second.Post());
    }
}

TEST_P(SqlTableTest, ChangesToOtherFieldsDoNotConflict)
{
    conn->exec("INSERT INTO sznVsechno (Nazev, Cislo) VALUES (?, ?)", {"původní", 1});
    // Cislo changed by the first user does not stop a post that changes only Nazev. Cislo is not
    // written back to 1 either, so the second post leaves Cislo alone.
    const auto first = openTable();
    const auto second = openTable();
    first->Edit();
    first->FieldByName("Cislo")->SetAsInteger(2);
    first->Post();
    second->Edit();
    second->FieldByName("Nazev")->SetAsString("jiné");
    second->Post();
    QSqlQuery q = conn->select("SELECT Nazev, Cislo FROM sznVsechno");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "jiné");
    EXPECT_EQ(q.value(1).toInt(), 2);
}

TEST_P(SqlTableTest, UnchangedRowsOfEveryKindCanBeUpdated)
{
    // The check on the original values must match what the engine stored, for every kind of field.
    conn->exec("INSERT INTO sznVsechno (Cislo, Nazev, Aktivni, Velke, Cena, Realne, Dvojite, Datum, \"left\") "
               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
               {-7, "Čeněk", true, 4294967295LL, "123.4567", 0.1 + 0.2, 1.0 / 3.0,
                QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 123)), 5});
    SqlTable table(conn.get(), everyTypeTable());
    table.Open();
    table.Edit();
    for (const char *name : {"Cislo", "Nazev", "Aktivni", "Velke", "Cena", "Realne", "Dvojite", "Datum", "Left"})
        table.FieldByName(name)->Clear();
    EXPECT_NO_THROW(table.Post());
    EXPECT_TRUE(conn->selectValue("SELECT Dvojite FROM sznVsechno").isNull());
}

// A query read through the engine's client runs again and again between edits of the table it reads, and
// after forward-only reads through Qt's driver; it finds its row every time with that row's current values.
TEST_P(SqlTableTest, RepeatedParameterisedQueryKeepsFindingItsRowAcrossEdits)
{
    conn->exec("INSERT INTO sznVsechno (Cislo, Nazev, Velke) VALUES (?, ?, ?)", {0, "Počet", 7});
    conn->exec("INSERT INTO sznVsechno (Cislo, Nazev, Velke) VALUES (?, ?, ?)", {100, "Jiný", 7});
    const QString sql = "SELECT ID, Cislo FROM sznVsechno WHERE Nazev = ? AND Velke = ?";
    const QVariantList params{QStringLiteral("Počet"), 7};
    // Gives Cislo as text when exactly one row matches, otherwise "rows: N", so a failure shows
    // how many rows the query found.
    const auto findCislo = [&]() -> QString {
        QList<SqlResultColumn> columns;
        RowBuffer rows;
        conn->query(sql, params, columns, rows);
        return rows.Count() == 1 ? rows.Row(0)[1].toString() : QStringLiteral("rows: %1").arg(rows.Count());
    };
    // Each round opens a fresh table, expects the query to see the previous round's Cislo, sets
    // Cislo to the round number, and queries twice more. In round 1 it expects "0", then "1" and
    // "1".
    for (int value = 1; value <= 4; ++value) {
        SCOPED_TRACE(value);
        auto table = openTable();
        const QVariant id = conn->selectValue("SELECT ID FROM sznVsechno WHERE Nazev = ?", {"Počet"});
        ASSERT_EQ(findCislo(), QString::number(value - 1));
        // The row is found by its ID rather than by position, so the edit hits the "Počet" row and
        // not the other one with the same Velke.
        ASSERT_TRUE(table->Locate("ID", id));
        table->Edit();
        table->FieldByName("Cislo")->SetValue(value);
        table->Post();
        EXPECT_EQ(findCislo(), QString::number(value));
        QSqlQuery all = conn->select("SELECT Nazev FROM sznVsechno ORDER BY ID");
        // Draining a forward-only select through Qt's driver between two runs of the parameterised
        // query.
        while (all.next()) {
        }
        EXPECT_EQ(findCislo(), QString::number(value));
    }
    // The edits changed the row in place: still two rows, no duplicate inserted.
    EXPECT_EQ(conn->selectValue("SELECT COUNT(*) FROM sznVsechno").toInt(), 2);
}

TEST_P(SqlTableTest, EditOrDeleteOfADeletedRowRaises)
{
    conn->exec("INSERT INTO sznVsechno (Nazev) VALUES (?)", {"smazat"});
    const auto first = openTable();
    const auto second = openTable();
    first->Delete();

    second->Edit();
    second->FieldByName("Nazev")->SetAsString("pozdě");
    EXPECT_THROW(second->Post(), koDBException);
    // Cancel ends the refused edit so that the Delete can be tried on its own.
    second->Cancel();
    EXPECT_THROW(second->Delete(), koDBException);
}

TEST_P(SqlTableTest, FailedPostInsideTransactionKeepsItUsable)
{
    // Kod holds five characters and idxKod is unique, so the second "A" is refused by the engine.
    const TableSchema schema = declaredTable("sznKod", {field("Kod", SqlFieldType::String, 5)}, {index("idxKod", {"Kod"}, true)});
    SqlStructure::createOrUpdate(*conn, schema);
    SqlTable table(conn.get(), schema);
    table.Open();
    conn->transactionStart();
    for (const char *code : {"A", "A", "B"}) {
        table.Append();
        table.FieldByName("Kod")->SetAsString(code);
        try {
            table.Post();
        } catch (const koDBException &) {
            EXPECT_EQ(table.State(), DataSetState::Insert); // the refused record stays in the editor
            // After the refused post, Cancel discards the record. The open transaction stays
            // usable, and "B" still posts within it.
            table.Cancel();
        }
    }
    conn->transactionCommit();
    // Two rows, "A" and "B": the failed insert left nothing behind and did not end the
    // transaction.
    EXPECT_EQ(conn->recordCount("sznKod"), 2);
    EXPECT_EQ(conn->selectValue("SELECT COUNT(*) FROM sznKod WHERE Kod = ?", {"B"}).toInt(), 1);
}

TEST_P(SqlTableTest, OpenIsIgnoredWhileNotAllowed)
{
    TkonxTable table(conn.get(), everyTypeTable());
    // OpenAllowed is false until set.
    EXPECT_FALSE(table.OpenAllowed);
    table.Open();
    EXPECT_FALSE(table.Active());
    // SetActive(true) is gated the same way as Open.
    table.SetActive(true);
    EXPECT_FALSE(table.Active());

    table.OpenAllowed = true;
    table.Open();
    // Clearing the flag after opening does not close the table. The flag is checked only on the
    // way in.
    table.OpenAllowed = false;
    EXPECT_TRUE(table.Active());

    table.Close();
    EXPECT_FALSE(table.Active());
    table.SetActive(true);
    // After Close the gate applies again, both to SetActive and to Open.
    table.Open();
    EXPECT_FALSE(table.Active());
}

TEST_P(SqlTableTest, ClosingTheConnectionDetachesOpenDataSets)
{
    conn->exec("INSERT INTO sznVsechno (Nazev) VALUES (?)", {"a"});
    auto table = std::make_unique<SqlTable>(conn.get(), everyTypeTable());
    auto query = std::make_unique<SqlQuery>(conn.get(), "SELECT * FROM sznVsechno");
    table->Open();
    query->Open();
    // The connection counts the datasets open on it: here one table and one query.
    EXPECT_EQ(conn->dataSetCount(), 2);

    // Destroying the connection closes both datasets and clears the table's connection pointer.
    conn.reset();
    EXPECT_FALSE(table->Active());
    EXPECT_FALSE(query->Active());
    EXPECT_EQ(table->connection(), nullptr);
    // Without a connection, Open raises koDBException instead of opening.
    EXPECT_THROW(table->Open(), koDBException);
    EXPECT_FALSE(table->Active());
    // The datasets are destroyed only after the connection is gone.
    table.reset();
    query.reset();
}

// TEST_P tests run only once instantiated. This instantiates SqlTableTest with the engine
// parameter that GetParam returns.
SQL_ENGINE_TESTS(SqlTableTest);

// A detail that holds only its master's range: units and their questions through idxTemCelekID on
// "TemCelekID;ID", the questions read by the engine for each unit the master moves to.
class SqlTableRangeTest : public SqlEngineTest
{
protected:
    void SetUp() override
    {
        SqlEngineTest::SetUp();
        if (!conn)
            return;
        // Three units get IDs 1, 2 and 3 in insertion order, and the seeded questions below refer
        // to them.
        SqlStructure::createOrUpdate(*conn, units());
        SqlStructure::createOrUpdate(*conn, questions());
        for (int u = 1; u <= 3; ++u)
            conn->exec("INSERT INTO sznCelky (Nazev) VALUES (?)", {QStringLiteral("Celek %1").arg(u)});
        // Inserted out of order: the engine gives each unit's questions in the index's order.
        for (const auto &[unit, text] : {std::pair{2, "b1"}, {1, "a1"}, {2, "b2"}, {1, "a2"}, {2, "b3"}})
            conn->exec("INSERT INTO sznOtazky (TemCelekID, Zadani) VALUES (?, ?)", {unit, QString::fromUtf8(text)});
    }

    static TableSchema units() { return declaredTable("sznCelky", {field("Nazev", SqlFieldType::String, 40)}); }
    static TableSchema questions()
    {
        return declaredTable("sznOtazky", {field("TemCelekID", SqlFieldType::Integer), field("Zadani", SqlFieldType::String, 40)},
                             {index("idxTemCelekID", {"TemCelekID", "ID"})});
    }

    // Walks from First to Eof collecting Zadani. It leaves the cursor at Eof, so callers must not
    // rely on its position afterwards.
    QStringList Texts(DataSet &aTable)
    {
        QStringList texts;
        for (aTable.First(); !aTable.Eof(); aTable.Next())
            texts << aTable.FieldByName("Zadani")->AsString();
        return texts;
    }
};

TEST_P(SqlTableRangeTest, TheDetailHoldsAndReadsOnlyTheMastersRowsInIndexOrder)
{
    SqlTable master(conn.get(), units());
    master.Open();
    DataSource masterSource;
    masterSource.SetDataSet(&master);
    SqlTable detail(conn.get(), questions());
    // The range link, the index, the master source and the master field are all set before Open,
    // so the first read already holds only unit 1's rows.
    detail.SetMasterRangeOnly(&masterSource, "ID");
    detail.SetIndexName("idxTemCelekID");
    detail.SetMasterSource(&masterSource);
    detail.SetMasterFields("ID");
    detail.Open();
    int scrolls = 0;
    // Set after Open, so only scrolls caused by later master moves are counted.
    detail.AfterScroll = [&](DataSet &) { ++scrolls; };

    EXPECT_EQ(Texts(detail), (QStringList{"a1", "a2"}));
    // What the dataset holds is the range: another user's row of another unit is not read, one of this unit is.
    conn->exec("INSERT INTO sznOtazky (TemCelekID, Zadani) VALUES (?, ?)", {3, QStringLiteral("c1")});
    scrolls = 0;
    master.Next();
    EXPECT_EQ(scrolls, 1) << "the detail scrolls once to the master's next record";
    EXPECT_EQ(Texts(detail), (QStringList{"b1", "b2", "b3"}));
    master.Next();
    EXPECT_EQ(Texts(detail), (QStringList{"c1"}));
    conn->exec("INSERT INTO sznOtazky (TemCelekID, Zadani) VALUES (?, ?)", {3, QStringLiteral("c2")});
    // Refresh rereads the current unit's range and picks up the row inserted after the master
    // arrived.
    detail.Refresh();
    EXPECT_EQ(Texts(detail), (QStringList{"c1", "c2"}));

    // A row appended in the detail takes the unit's ID and stays among its rows; it is in the table.
    detail.Append();
    // The appended row is given unit 3, the master's current ID, so it stays inside the held range
    // after the post.
    detail.FieldByName("TemCelekID")->SetAsInteger(3);
    detail.FieldByName("Zadani")->SetAsString("c3");
    detail.Post();
    EXPECT_EQ(Texts(detail), (QStringList{"c1", "c2", "c3"}));
    master.First();
    EXPECT_EQ(Texts(detail), (QStringList{"a1", "a2"}));

    // While the master inserts, the detail is empty.
    master.Append();
    EXPECT_TRUE(detail.IsEmpty());
    master.Cancel();
    EXPECT_EQ(Texts(detail), (QStringList{"a1", "a2"}));
    // Unlinked, it shows what it holds: the unit's rows alone, until it holds every row again.
    detail.SetMasterSource(nullptr);
    // Without the master source, the detail still holds the range it last read: unit 1's two rows.
    EXPECT_EQ(detail.RecordCount(), 2);
    detail.SetMasterRangeOnly(nullptr, QString());
    detail.Refresh();
    // With the range cleared and the table refreshed, all rows are read: five seeded plus c1, c2
    // and c3 make eight.
    EXPECT_EQ(detail.RecordCount(), 8);
}

SQL_ENGINE_TESTS(SqlTableRangeTest);



} // namespace
