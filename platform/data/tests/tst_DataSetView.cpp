/*
 * A randomized test checks that posting and deleting keep a table's visible rows right without a
 * rebuild. Each of six cases sets up natural order, an ascending or descending index, a filter
 * hiding one group, or a range following a master on Skupina. Then 400 random steps append,
 * insert, edit key and non-key fields, delete, move the master or jump the cursor. After every
 * step, each visible row must sit at its position, and Refresh must rebuild the same bookmarks in
 * the same order. A last test checks that posting an unchanged key keeps a row first among rows
 * with equal keys.
 */
#include "koDataSrc.h"
#include "koMemTable.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

// Posting and deleting keep the visible rows up to date without rebuilding them: after any run of edits the
// rows must be exactly those, in exactly the order, that a rebuild from scratch shows.
namespace {

struct ViewCase {
    const char *title;
    const char *index;  // "" = natural order
    bool descending;
    int hiddenGroup;    // the filter "Skupina <> hiddenGroup"; 0 = unfiltered
    bool master;        // the range of a master on Skupina
};

// Lets gtest print a case by its title.
void PrintTo(const ViewCase &c, std::ostream *os)
{
    *os << c.title;
}

class IncrementalViewTest : public ::testing::TestWithParam<ViewCase>
{
protected:
    void SetUp() override
    {
        const ViewCase &c = GetParam();
        groups.AddFieldDef(QStringLiteral("Skupina"), FieldType::Integer);
        groups.CreateDataSet();
        // Groups 1 to 4, whose single field is what the master range compares with Skupina.
        for (int group = 1; group <= 4; ++group) {
            groups.Append();
            groups.Fields(0)->SetAsInteger(group);
            groups.Post();
        }
        table.AddFieldDef(QStringLiteral("ID"), FieldType::AutoInc);
        table.AddFieldDef(QStringLiteral("Skupina"), FieldType::Integer);
        table.AddFieldDef(QStringLiteral("Jmeno"), FieldType::String, 30);
        table.AddFieldDef(QStringLiteral("Poznamka"), FieldType::String, 30);
        if (*c.index)
            table.AddIndexDef(QStringLiteral("idx"), QString::fromLatin1(c.index), c.descending);
        table.CreateDataSet();
        // The first 20 rows are added before the index, filter and master are set, with Skupina
        // drawn at random from 1 to 4.
        for (int i = 0; i < 20; ++i)
            Add(true);
        if (*c.index)
            table.SetIndexName(QStringLiteral("idx"));
        if (c.hiddenGroup) {
            table.SetFilter(QStringLiteral("Skupina <> %1").arg(c.hiddenGroup));
            table.SetFiltered(true);
        }
        if (c.master) {
            source.SetDataSet(&groups);
            table.SetMasterSource(&source);
            table.SetMasterFields(QStringLiteral("Skupina"));
        }
    }

    // Names are unique, so every row has its own place in index order.
    QString NewName() { return QStringLiteral("Jméno %1 %2").arg(Random(100)).arg(++names); }
    // Returns 0 to below - 1, so below must be positive. The default case of Step only calls it
    // with RecordCount when the table is not empty.
    int Random(int below) { return int(rng() % unsigned(below)); }

    void Add(bool append)
    {
        if (append)
            table.Append();
        else
            table.Insert();
        // With a master, the group is left as the new record has it rather than drawn at random.
        if (!table.MasterSource())
            table.Fields(1)->SetAsInteger(1 + Random(4));
        table.Fields(2)->SetAsString(NewName());
        Post();
    }

    // The cursor check applies only to a row that stays visible. For example, with hiddenGroup 2 a
    // row posted in group 2 is not checked, and with a master a row of another group is not
    // checked either.
    void Post()
    {
        const QString name = table.Fields(2)->AsString();
        const int group = table.Fields(1)->AsInteger();
        table.Post();
        const bool shown = !(table.Filtered() && group == GetParam().hiddenGroup) &&
                           !(table.MasterSource() && group != groups.Fields(0)->AsInteger());
        if (shown) {
            EXPECT_EQ(table.Fields(2)->AsString(), name) << "the cursor stays on the posted row";
        }
    }

    void Step()
    {
        // Seven outcomes: case 2 changes Skupina, which the index, filter and master all use; case
        // 3 changes Jmeno, an index field, or Poznamka, which none use; and case 5 moves the
        // master and so changes the range.
        switch (Random(7)) {
        case 0:
            Add(true);
            break;
        case 1:
            Add(false);
            break;
        case 2:
            if (table.IsEmpty())
                break;
            table.Edit();
            table.Fields(1)->SetAsInteger(1 + Random(4));
            Post();
            break;
        case 3:
            if (table.IsEmpty())
                break;
            table.Edit();
            table.Fields(Random(2) ? 2 : 3)->SetAsString(NewName());
            Post();
            break;
        case 4:
            if (!table.IsEmpty())
                table.Delete();
            break;
        case 5:
            groups.SetRecNo(1 + Random(4));
            break;
        default:
            if (!table.IsEmpty())
                table.SetRecNo(1 + Random(table.RecordCount()));
            break;
        }
    }

    // Reads the bookmarks by position through the const BookmarkAt.
    std::vector<Bookmark> Visible() const
    {
        std::vector<Bookmark> rows;
        for (int i = 0; i < table.RecordCount(); ++i)
            rows.push_back(table.BookmarkAt(i));
        return rows;
    }

    // The current bookmark is restored after Refresh, so the next step continues from the same
    // row. NoBookmark means there was no current row to return to.
    void ExpectViewAsRebuilt()
    {
        const std::vector<Bookmark> shown = Visible();
        const Bookmark current = table.GetBookmark();
        for (size_t i = 0; i < shown.size(); ++i) {
            ASSERT_TRUE(table.GotoBookmark(shown[i]));
            ASSERT_EQ(table.RecNo(), int(i) + 1) << "every row knows its position";
        }
        table.Refresh();
        ASSERT_EQ(Visible(), shown);
        if (current != NoBookmark)
            table.GotoBookmark(current);
    }

    // A fixed seed repeats the same steps on every run, so a failing step number can be
    // reproduced.
    std::mt19937 rng{20261214};
    int names = 0;
    MemTable groups;
    DataSource source;
    MemTable table;
};

} // namespace

TEST_P(IncrementalViewTest, EditsShowTheRowsARebuildShows)
{
    for (int step = 0; step < 400; ++step) {
        Step();
        ASSERT_NO_FATAL_FAILURE(ExpectViewAsRebuilt()) << "step " << step;
    }
}

// Names with spaces replaced by underscores become the suffixes of the six test names.
INSTANTIATE_TEST_SUITE_P(
    Orders, IncrementalViewTest,
    ::testing::Values(ViewCase{"natural order", "", false, 0, false},
                      ViewCase{"natural order filtered", "", false, 2, false},
                      ViewCase{"index", "Skupina;Jmeno", false, 0, false},
                      ViewCase{"descending index filtered", "Skupina;Jmeno", true, 2, false},
                      ViewCase{"master range", "Skupina;Jmeno", false, 0, true},
                      ViewCase{"master range filtered", "Skupina;Jmeno", false, 3, true}),
    [](const ::testing::TestParamInfo<ViewCase> &info) {
        QString name = QString::fromLatin1(info.param.title);
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        return name.toStdString();
    });

// Three rows share the key "1.A". Re-posting the first row with the same value must leave it
// first, with ID 1, rather than moving it after its equals.
TEST(IncrementalView, AnEditToAnEqualKeyKeepsTheRowAmongItsEquals)
{
    MemTable table;
    table.AddFieldDef(QStringLiteral("ID"), FieldType::AutoInc);
    table.AddFieldDef(QStringLiteral("Trida"), FieldType::String, 10);
    table.CreateDataSet();
    for (const char *cls : {"1.A", "1.A", "1.A"}) {
        table.Append();
        table.Fields(1)->SetAsString(QString::fromLatin1(cls));
        table.Post();
    }
    table.SetIndexFieldNames(QStringLiteral("Trida"));
    table.First();
    table.Edit();
    table.Fields(1)->SetAsString(QStringLiteral("1.A"));
    table.Post();
    EXPECT_EQ(table.RecNo(), 1);
    EXPECT_EQ(table.Fields(0)->AsInteger(), 1);
}
