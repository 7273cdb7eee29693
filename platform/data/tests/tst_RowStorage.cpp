#include "koDataSet.h"
#include "koMemTable.h"
#include "koRowBuffer.h"
#include "testProvider.h"

#include <gtest/gtest.h>

// Rows are kept in blocks of many rows; these tests cross block boundaries on purpose.

TEST(RowBufferTest, RowsKeepTheirValuesAcrossBlocksAndTruncatedRowsComeBackEmpty)
{
    for (const int width : {1, 3, 7, 2500}) {
        SCOPED_TRACE(width);
        RowBuffer rows(width);
        const size_t count = rows.RowsPerBlock() * 2 + 5;
        for (size_t i = 0; i < count; ++i) {
            QVariant *row = rows.Add();
            for (int j = 0; j < width; ++j)
                ASSERT_FALSE(row[j].isValid());
            row[0] = QStringLiteral("první %1").arg(i);
            row[width - 1] = QStringLiteral("řádek %1").arg(i); // the same value as the first when width is 1
        }
        ASSERT_EQ(rows.Count(), count);
        for (size_t i = 0; i < count; ++i) {
            if (width > 1) {
                ASSERT_EQ(rows.Row(i)[0].toString(), QStringLiteral("první %1").arg(i));
            }
            ASSERT_EQ(rows.Row(i)[width - 1].toString(), QStringLiteral("řádek %1").arg(i));
        }

        // A reader that failed half-way takes its rows back; whoever reads next starts from NULLs.
        const size_t kept = rows.RowsPerBlock() + 1;
        rows.Truncate(kept);
        ASSERT_EQ(rows.Count(), kept);
        for (size_t i = kept; i < count; ++i) {
            const QVariant *row = rows.Add();
            for (int j = 0; j < width; ++j)
                ASSERT_FALSE(row[j].isValid()) << "row " << i << " value " << j;
        }
        EXPECT_EQ(rows.Row(kept - 1)[width - 1].toString(), QStringLiteral("řádek %1").arg(kept - 1));
    }
}

TEST(RowBufferTest, ARowOfAListIsCutOrFilledToTheWidth)
{
    RowBuffer rows(2);
    rows.Append({1, QStringLiteral("a"), QStringLiteral("navíc")});
    rows.Append({2});
    EXPECT_EQ(rows.Row(0)[1].toString(), QStringLiteral("a"));
    EXPECT_EQ(rows.Row(1)[0].toInt(), 2);
    EXPECT_FALSE(rows.Row(1)[1].isValid());
}

namespace {

QList<FieldDef> Defs()
{
    return {Def(QStringLiteral("ID"), FieldType::AutoInc), Def(QStringLiteral("Nazev"), FieldType::String, 40),
            Def(QStringLiteral("Obsah"), FieldType::Blob)};
}

// Reads the whole dataset as "ID:Nazev" lines in its order.
QStringList Contents(DataSet &ds)
{
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out << QStringLiteral("%1:%2").arg(ds.FieldByName(QStringLiteral("ID"))->AsInteger())
                   .arg(ds.FieldByName(QStringLiteral("Nazev"))->AsString());
    return out;
}

QStringList Contents(const TestProvider &provider)
{
    QStringList out;
    for (const auto &[id, values] : provider.table)
        out << QStringLiteral("%1:%2").arg(id).arg(values.at(1).toString());
    return out;
}

} // namespace

TEST(RowStorageTest, LoadedAndAddedRowsStayRightThroughDeletesInsertsEditsAndRefresh)
{
    auto owned = std::make_unique<TestProvider>(Defs());
    TestProvider *provider = owned.get();
    RowBuffer probe(3);
    const int rows = int(probe.RowsPerBlock()) * 2 + 10; // three blocks of loaded rows
    for (int i = 0; i < rows; ++i)
        provider->AddExternal({QVariant(), QStringLiteral("Žák %1").arg(i), QByteArray(8, 'x')});
    DataSet ds(std::move(owned));
    ds.Open();
    ASSERT_EQ(Contents(ds), Contents(*provider));

    // Delete the first row, the last row of the first block, the first of the second and the last row.
    for (const int id : {1, int(probe.RowsPerBlock()), int(probe.RowsPerBlock()) + 1, rows}) {
        ASSERT_TRUE(ds.Locate(QStringLiteral("ID"), id));
        ds.Delete();
    }
    // Rows added one at a time, one of them in the middle, and a loaded row edited.
    ds.Append();
    ds.FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("Nový na konci"));
    ds.Post();
    ASSERT_TRUE(ds.Locate(QStringLiteral("ID"), 5));
    ds.Insert();
    ds.FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("Nový uprostřed"));
    ds.Post();
    ASSERT_TRUE(ds.Locate(QStringLiteral("ID"), 7));
    ds.Edit();
    ds.FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("Přejmenovaný"));
    ds.Post();
    ASSERT_TRUE(ds.Locate(QStringLiteral("ID"), rows + 1));
    ds.Delete(); // a row added on its own goes again

    EXPECT_EQ(ds.RecordCount(), rows - 4 + 1);
    QStringList shown = Contents(ds);
    shown.sort();
    QStringList stored = Contents(*provider);
    stored.sort();
    EXPECT_EQ(shown, stored);

    ds.Refresh();
    EXPECT_EQ(Contents(ds), Contents(*provider));
    ds.Close();
    ds.Open();
    EXPECT_EQ(Contents(ds), Contents(*provider));
}

TEST(RowStorageTest, ADeletedRowLetsGoOfItsValuesAtOnce)
{
    auto owned = std::make_unique<TestProvider>(Defs());
    TestProvider *provider = owned.get();
    for (int i = 0; i < 3; ++i)
        provider->AddExternal({QVariant(), QStringLiteral("Žák %1").arg(i), QByteArray(1 << 20, char('a' + i))});
    DataSet ds(std::move(owned));
    ds.Open();
    // The test keeps its own reference to the loaded row's picture: the dataset's copy shares it.
    ASSERT_TRUE(ds.Locate(QStringLiteral("ID"), 2));
    QByteArray picture = ds.FieldByName(QStringLiteral("Obsah"))->AsBytes();
    provider->table.clear();
    ASSERT_FALSE(picture.isDetached());
    provider->table[2] = {2, QStringLiteral("Žák 1"), QVariant()};
    ds.Delete();
    EXPECT_TRUE(picture.isDetached()) << "the deleted row still holds its megabyte until the dataset closes";
    EXPECT_EQ(ds.RecordCount(), 2);
}

TEST(RowStorageTest, RowsAddedOneByOneKeepTheirValuesAndTheirPlacesAreTakenAgainEmpty)
{
    // Enough rows to fill blocks of every size; every third row is deleted and as many rows come again, which
    // take the deleted rows' places: they start from NULLs, and a deleted row's picture is let go at once.
    MemTable table;
    table.AddFieldDef(QStringLiteral("ID"), FieldType::Integer);
    table.AddFieldDef(QStringLiteral("Nazev"), FieldType::String, 40);
    table.AddFieldDef(QStringLiteral("Obsah"), FieldType::Blob);
    table.CreateDataSet();
    const int rows = 3000;
    const QByteArray picture(1 << 16, 'p');
    const QByteArray own(1 << 16, 'o'); // row 3's picture, which no other row shares
    QStringList expected;
    for (int i = 1; i <= rows; ++i) {
        table.Append();
        table.FieldByName(QStringLiteral("ID"))->SetAsInteger(i);
        table.FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("Žák %1").arg(i));
        table.FieldByName(QStringLiteral("Obsah"))->SetAsBytes(i == 3 ? own : picture);
        table.Post();
        if (i % 3 != 0)
            expected << QStringLiteral("%1:Žák %1").arg(i);
    }
    ASSERT_FALSE(own.isDetached());
    for (int i = 3; i <= rows; i += 3) {
        ASSERT_TRUE(table.Locate(QStringLiteral("ID"), i));
        table.Delete();
        if (i == 3) {
            EXPECT_TRUE(own.isDetached()) << "a deleted row lets go of its values at once";
        }
    }
    for (int i = rows + 1; i <= rows + rows / 3; ++i) {
        table.Append();
        table.FieldByName(QStringLiteral("ID"))->SetAsInteger(i);
        table.Post();
        expected << QStringLiteral("%1:").arg(i);
    }
    EXPECT_EQ(Contents(table), expected);
    int withPicture = 0;
    for (table.First(); !table.Eof(); table.Next()) {
        const bool added = table.FieldByName(QStringLiteral("ID"))->AsInteger() > rows;
        EXPECT_EQ(table.FieldByName(QStringLiteral("Obsah"))->IsNull(), added);
        EXPECT_EQ(table.FieldByName(QStringLiteral("Nazev"))->IsNull(), added);
        withPicture += added ? 0 : 1;
    }
    EXPECT_EQ(withPicture, rows - rows / 3);

    // Made anew with other fields, the table starts empty and its rows take the new width.
    table.Close();
    table.ClearDefs();
    table.AddFieldDef(QStringLiteral("ID"), FieldType::Integer);
    table.AddFieldDef(QStringLiteral("Nazev"), FieldType::String, 40);
    table.CreateDataSet();
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_TRUE(picture.isDetached()) << "the dropped rows let go of their pictures";
    for (int i = 1; i <= 40; ++i) {
        table.Append();
        table.FieldByName(QStringLiteral("ID"))->SetAsInteger(i);
        table.FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("Nový %1").arg(i));
        table.Post();
    }
    EXPECT_EQ(Contents(table).first(), QStringLiteral("1:Nový 1"));
    EXPECT_EQ(Contents(table).last(), QStringLiteral("40:Nový 40"));
}
