/*
 * Checks the MemTable cursor: moves, the Bof and Eof flags, record numbers under a filter, index
 * choice, Locate options, bookmarks, counted DisableControls and LoadFromDataSet copies. The
 * fixture gives its rows AutoInc IDs 1 to 5 and leaves the cursor on row 1. Tests switch index or
 * filter and read the order back through Ids, which walks from First to Eof. BookmarkTest builds
 * its own table to show that bookmarks do not depend on key values.
 */
#include "koMemTable.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

// Pupils: ID, Name, Class; five rows in ID order.
class CursorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        table.AddFieldDef(QStringLiteral("ID"), FieldType::AutoInc);
        table.AddFieldDef(QStringLiteral("Name"), FieldType::String, 30);
        table.AddFieldDef(QStringLiteral("Trida"), FieldType::String, 5);
        // idxName ignores case (fourth argument true); idxTridaDesc sorts on class, then ID,
        // descending.
        table.AddIndexDef(QStringLiteral("idxName"), QStringLiteral("Name"), false, true);
        table.AddIndexDef(QStringLiteral("idxTridaDesc"), QStringLiteral("Trida;ID"), true);
        table.CreateDataSet();
        for (const auto &[name, cls] : {std::pair{"Eva", "1.A"}, {"adam", "2.B"}, {"Cyril", "1.A"},
                                        {"Božena", "2.B"}, {"Bohdan", "1.A"}}) {
            table.Append();
            table.FieldByName(QStringLiteral("Name"))->SetAsString(QString::fromUtf8(name));
            table.FieldByName(QStringLiteral("Trida"))->SetAsString(QString::fromUtf8(cls));
            table.Post();
        }
        table.First();
    }

    int Id() { return table.FieldByName(QStringLiteral("ID"))->AsInteger(); }

    QList<int> Ids()
    {
        QList<int> ids;
        for (table.First(); !table.Eof(); table.Next())
            ids << Id();
        return ids;
    }

    MemTable table;
};

} // namespace

TEST_F(CursorTest, MovesStopAtTheEndsAndSetBofAndEof)
{
    EXPECT_TRUE(table.Bof());
    EXPECT_EQ(table.RecNo(), 1);
    table.Next();
    EXPECT_FALSE(table.Bof());
    // MoveBy returns how far it really moved. From row 2, a move by 2 reaches row 4. A move by 10
    // then goes only 1 step to row 5, and a later -10 from row 4 goes only -3 to row 1.
    EXPECT_EQ(table.MoveBy(2), 2);
    EXPECT_EQ(table.RecNo(), 4);
    EXPECT_EQ(table.MoveBy(10), 1) << "moves only as far as the last row";
    EXPECT_TRUE(table.Eof());
    EXPECT_EQ(Id(), 5);
    table.Next();
    EXPECT_EQ(table.RecNo(), 5) << "Next at the end stays on the last row";
    // Prior from the last row clears Eof and moves to record 4.
    table.Prior();
    EXPECT_FALSE(table.Eof());
    EXPECT_EQ(table.RecNo(), 4);
    EXPECT_EQ(table.MoveBy(-10), -3);
    EXPECT_TRUE(table.Bof());
    table.Last();
    EXPECT_TRUE(table.Eof());
    table.SetRecNo(3);
    EXPECT_EQ(Id(), 3);
}

TEST_F(CursorTest, EmptyDataSetIsAtBothEnds)
{
    table.EmptyTable();
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_TRUE(table.Bof());
    EXPECT_TRUE(table.Eof());
    // An empty dataset reports RecNo 0. Next does not throw, and fields read as null.
    EXPECT_EQ(table.RecNo(), 0);
    table.Next();
    EXPECT_TRUE(table.FieldByName(QStringLiteral("Name"))->IsNull());
}

TEST_F(CursorTest, RecordCountAndRecNoFollowTheFilter)
{
    table.SetFilter(QStringLiteral("Trida = '1.A'"));
    table.SetFiltered(true);
    // Class 1.A holds IDs 1, 3 and 5, so RecordCount and RecNo count only those three rows.
    EXPECT_EQ(table.RecordCount(), 3);
    EXPECT_EQ(Ids(), (QList<int>{1, 3, 5}));
    table.Last();
    EXPECT_EQ(table.RecNo(), 3);
}

TEST_F(CursorTest, IndexChoosesTheOrderAndKeepsTheCurrentRow)
{
    table.Locate(QStringLiteral("ID"), 4);
    // Index names match without regard to case, and switching index keeps ID 4 current while its
    // record number changes.
    table.SetIndexName(QStringLiteral("IDXNAME"));
    EXPECT_EQ(Id(), 4) << "the current row stays current";
    EXPECT_EQ(Ids(), (QList<int>{2, 5, 4, 3, 1})) << "adam, Bohdan, Božena, Cyril, Eva without regard to case";
    table.SetIndexName(QStringLiteral("idxTridaDesc"));
    // Descending on class then ID gives 2.B first (IDs 4, 2), then 1.A (5, 3, 1).
    EXPECT_EQ(Ids(), (QList<int>{4, 2, 5, 3, 1}));
    // Setting index field names clears IndexName, and an empty string returns to table order.
    table.SetIndexFieldNames(QStringLiteral("Name"));
    EXPECT_EQ(Ids(), (QList<int>{2, 5, 4, 3, 1})) << "field order is alphabetical too; case only parts equal names";
    EXPECT_EQ(table.IndexName(), QString());
    table.SetIndexFieldNames(QString());
    EXPECT_EQ(Ids(), (QList<int>{1, 2, 3, 4, 5}));
}

TEST_F(CursorTest, UnknownIndexIsRefusedAndTheOrderStays)
{
    table.SetIndexName(QStringLiteral("idxName"));
    EXPECT_THROW(table.SetIndexName(QStringLiteral("idxMissing")), EDatabaseError);
    EXPECT_EQ(table.IndexName(), QStringLiteral("idxName"));
    EXPECT_EQ(Ids().first(), 2);
}

TEST_F(CursorTest, PostedRowsTakeTheirPlaceInIndexOrder)
{
    // The new name sorts between the first two, so the posted row becomes record 2. After the
    // rename it moves to the end, record 6, and the cursor follows it.
    table.SetIndexName(QStringLiteral("idxName"));
    table.Append();
    table.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Berta"));
    table.Post();
    EXPECT_EQ(table.RecNo(), 2);
    table.Edit();
    table.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Zuzana"));
    table.Post();
    EXPECT_EQ(table.RecNo(), 6);
    EXPECT_EQ(Ids(), (QList<int>{2, 5, 4, 3, 1, 6}));
}

TEST_F(CursorTest, LocateHonoursItsOptions)
{
    const struct {
        const char *fields;
        QVariant values;
        LocateOptions options;
        int id; // 0: not found
    } cases[] = {
        {"ID", 3, {}, 3},
        {"ID", QStringLiteral("4"), {}, 4},
        {"ID", 99, {}, 0},
        {"ID", QStringLiteral("x"), {}, 0},
        {"Name", QStringLiteral("Cyril"), {}, 3},
        {"Name", QStringLiteral("cyril"), {}, 0},
        {"Name", QStringLiteral("cyril"), LocateOption::CaseInsensitive, 3},
        {"Name", QStringLiteral("Bo"), LocateOption::PartialKey, 4},
        {"Name", QStringLiteral("bOH"), LocateOption::PartialKey | LocateOption::CaseInsensitive, 5},
        {"Name", QStringLiteral("Bo"), {}, 0},
        {"Trida;Name", QVariantList{QStringLiteral("1.A"), QStringLiteral("Bohdan")}, {}, 5},
        {"trida; name", QVariantList{QStringLiteral("2.B"), QStringLiteral("Bohdan")}, {}, 0},
        {"Trida;Name", QVariantList{QStringLiteral("1.A")}, {}, 0},
        {"Name", QVariant(), {}, 0},
    };
    // Each case starts on row 1, and a failed Locate must leave the cursor there. A string
    // converts for an integer field, and an unconvertible one is simply not found. A partial key
    // returns the first match in table order, ID 4 before ID 5. Field lists may differ in case and
    // spacing. Fewer values than fields, or a null value, find nothing.
    for (const auto &c : cases) {
        table.First();
        const bool found = table.Locate(QString::fromUtf8(c.fields), c.values, c.options);
        EXPECT_EQ(found, c.id != 0) << c.fields << " " << c.values.toString().toStdString();
        EXPECT_EQ(Id(), c.id != 0 ? c.id : 1) << c.fields << " " << c.values.toString().toStdString();
    }
    // Only an unknown field name throws; unmatched values just return false.
    EXPECT_THROW(table.Locate(QStringLiteral("Chybi"), 1), EDatabaseError);
}

TEST_F(CursorTest, LocateSearchesOnlyTheVisibleRows)
{
    table.SetFilter(QStringLiteral("Trida = '2.B'"));
    table.SetFiltered(true);
    EXPECT_FALSE(table.Locate(QStringLiteral("ID"), 3));
    EXPECT_TRUE(table.Locate(QStringLiteral("ID"), 4));
    // ID 3 is hidden in class 1.A. ID 4 is record 2 of the two visible rows, IDs 2 and 4.
    EXPECT_EQ(table.RecNo(), 2);
}

TEST_F(CursorTest, BookmarksReturnToTheirRow)
{
    table.SetRecNo(3);
    const Bookmark mark = table.GetBookmark();
    table.SetIndexName(QStringLiteral("idxName"));
    table.First();
    EXPECT_TRUE(table.GotoBookmark(mark));
    EXPECT_EQ(Id(), 3);
    // Deleting the bookmarked row invalidates the bookmark, so GotoBookmark then returns false.
    table.Delete();
    EXPECT_FALSE(table.BookmarkValid(mark));
    EXPECT_FALSE(table.GotoBookmark(mark));
}

TEST_F(CursorTest, DisableControlsIsCountedAndSendsOneNoticeOnRelease)
{
    QSignalSpy changed(&table, &DataSet::DataSetChanged);
    QSignalSpy scrolled(&table, &DataSet::Scrolled);
    // DisableControls nests: two calls need two EnableControls, and the posts in the loop send no
    // DataSetChanged meanwhile.
    table.DisableControls();
    table.DisableControls();
    for (table.First(); !table.Eof(); table.Next()) {
        table.Edit();
        table.FieldByName(QStringLiteral("Trida"))->SetAsString(QStringLiteral("3.C"));
        table.Post();
    }
    table.EnableControls();
    EXPECT_TRUE(table.ControlsDisabled());
    EXPECT_EQ(changed.count(), 0);
    // Only the release that brings the count to zero sends DataSetChanged, once for all changes,
    // and no Scrolled.
    table.EnableControls();
    EXPECT_FALSE(table.ControlsDisabled());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(scrolled.count(), 0);
    table.EnableControls();
    EXPECT_EQ(changed.count(), 1) << "an extra EnableControls sends nothing";
    table.First();
    EXPECT_EQ(scrolled.count(), 1);
}

TEST_F(CursorTest, MemTableKeepsItsRowsOverCloseAndNeverReusesAnId)
{
    table.Close();
    table.Open();
    EXPECT_EQ(table.RecordCount(), 5);
    // EmptyTable drops the five rows that Close and Open kept, but the AutoInc counter continues,
    // so the new row gets 6.
    table.EmptyTable();
    table.Append();
    table.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Nový"));
    table.Post();
    EXPECT_EQ(Id(), 6);
}

TEST_F(CursorTest, LoadFromDataSetCopiesTheVisibleRows)
{
    table.SetFilter(QStringLiteral("Trida = '2.B'"));
    table.SetFiltered(true);
    MemTable copy;
    // The copy takes its fields from the source, opens itself, gets only the two visible 2.B rows
    // and is current on the first, ID 2.
    copy.LoadFromDataSet(table);
    EXPECT_TRUE(copy.Active());
    EXPECT_EQ(copy.RecordCount(), 2);
    EXPECT_EQ(copy.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("adam"));
    EXPECT_EQ(copy.FieldByName(QStringLiteral("ID"))->AsInteger(), 2);
}

TEST_F(CursorTest, RowsLoadedIntoAnIndexedTableAreInIndexOrder)
{
    MemTable copy;
    copy.AddFieldDef(QStringLiteral("ID"), FieldType::Integer);
    copy.AddFieldDef(QStringLiteral("Name"), FieldType::String, 30);
    copy.AddIndexDef(QStringLiteral("idxName"), QStringLiteral("Name"), false, true);
    copy.CreateDataSet();
    // This copy defines its fields and index before loading, and the loaded rows come out in index
    // order.
    copy.SetIndexName(QStringLiteral("idxName"));
    copy.LoadFromDataSet(table);
    QStringList names;
    for (copy.First(); !copy.Eof(); copy.Next())
        names << copy.FieldByName(QStringLiteral("Name"))->AsString();
    EXPECT_EQ(names, (QStringList{QStringLiteral("adam"), QStringLiteral("Bohdan"), QStringLiteral("Božena"),
                                  QStringLiteral("Cyril"), QStringLiteral("Eva")}));
}

// Rows are found by bookmark whatever their keys: close together, far apart, negative, zero, repeated or
// missing, and after many rows came in whose keys reach those far ones.
TEST(BookmarkTest, EveryRowIsFoundByItsBookmark)
{
    // Integer rather than AutoInc, so the keys are exactly the values given, duplicates and null
    // included.
    MemTable table;
    table.AddFieldDef(QStringLiteral("ID"), FieldType::Integer);
    table.AddFieldDef(QStringLiteral("Name"), FieldType::String, 20);
    table.CreateDataSet();
    auto append = [&table](const QVariant &id, const QString &name) {
        table.Append();
        table.FieldByName(QStringLiteral("ID"))->SetValue(id);
        table.FieldByName(QStringLiteral("Name"))->SetAsString(name);
        table.Post();
        return table.GetBookmark();
    };
    auto expectFound = [&table](const std::vector<std::pair<Bookmark, QString>> &rows) {
        for (const auto &[mark, name] : rows) {
            ASSERT_TRUE(table.GotoBookmark(mark)) << qPrintable(name);
            EXPECT_EQ(table.FieldByName(QStringLiteral("Name"))->AsString(), name);
        }
    };
    std::vector<std::pair<Bookmark, QString>> rows;
    const std::vector<std::pair<QVariant, QString>> cases = {
        {3, "tři"}, {1, "jedna"}, {3, "tři znovu"}, {2000000000, "daleko"}, {-7, "záporné"}, {0, "nula"},
        {QVariant(), "bez klíče"}, {5000, "pět tisíc"}};
    for (const auto &[id, name] : cases)
        rows.emplace_back(append(id, name), name);
    // The two rows keyed 3 get different bookmarks, so a bookmark does not come from the key
    // alone.
    EXPECT_NE(rows[0].first, rows[2].first) << "a repeated key gets a bookmark of its own";
    expectFound(rows);

    // Keys 1000 to 3999 reach toward the earlier 5000 row, and every earlier bookmark must still
    // work.
    for (int id = 1000; id < 4000; ++id)
        rows.emplace_back(append(id, QString::number(id)), QString::number(id));
    expectFound(rows);
    const Bookmark again = append(5000, QStringLiteral("pět tisíc znovu"));
    EXPECT_NE(again, rows[7].first);
    expectFound({{again, QStringLiteral("pět tisíc znovu")}, rows[7]});

    ASSERT_TRUE(table.GotoBookmark(rows[7].first));
    table.Delete();
    EXPECT_FALSE(table.BookmarkValid(rows[7].first));
    ASSERT_TRUE(table.GotoBookmark(rows[3].first));
    table.Delete();
    EXPECT_FALSE(table.BookmarkValid(rows[3].first));
    // Index 7 is erased before index 3, so the first erase does not shift the second entry.
    rows.erase(rows.begin() + 7);
    rows.erase(rows.begin() + 3);
    expectFound(rows);
    // The table holds 8 + 3000 + 1 - 2 = 3007 rows, while rows lacks the second 5000 row and holds
    // 3006.
    EXPECT_EQ(table.RecordCount(), int(rows.size()) + 1);
}
