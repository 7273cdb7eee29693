/*
 * Tests the stacked grid models. GridDataModel reads GridFixtureTable through DataSource,
 * GridSortFilterModel sorts and filters its rows, and GridGroupModel builds group rows on top of
 * that. The fixture wires the three in that order. Tests add records, set sort keys, filter
 * conditions or group columns, and mostly read the result as names in the sort model's row order.
 * Other tests edit the dataset and spy on which model signals arrive. GridFormat's cell texts are
 * checked separately, without the fixture.
 */
#include "gridFixture.h"
#include "koGridDataModel.h"
#include "koGridFormat.h"
#include "koGridGroupModel.h"
#include "koGridSortFilterModel.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QStandardItemModel>

namespace {

// The three stacked models of a grid over the fixture table, with the columns of its fields.
class GridModels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        source.SetDataSet(&table);
        data.SetDataSource(&source);
        sort.setSourceModel(&data);
        group.SetSourceModel(&sort);
    }

    // Gives a field's column index as the data model numbers its columns. The proxies are indexed
    // with the same numbers below.
    int Col(const char *name) const { return data.ColumnIndex(QString::fromUtf8(name)); }

    // Names in the sort model's row order, so each check sees sorting and filtering but not
    // grouping.
    QStringList Names()
    {
        QStringList names;
        for (int r = 0; r < sort.rowCount(); ++r)
            names << sort.index(r, Col("Jmeno")).data().toString();
        return names;
    }

    GridFixtureTable table;
    DataSource source;
    GridDataModel data;
    GridSortFilterModel sort;
    GridGroupModel group;
};

// Builds one filter condition. ids is used only by the InList case below.
GridFilterCondition Cond(int column, GridFilterCondition::Operator op, const QVariant &value = {},
                         const QList<qint64> &ids = {})
{
    GridFilterCondition c;
    c.column = column;
    c.op = op;
    c.value = value;
    c.ids = ids;
    return c;
}

// Expected lists are written as one space-separated string, so names used with it must not contain
// spaces.
QStringList Split(const char *text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '));
}

} // namespace

TEST_F(GridModels, MakesOneColumnPerVisibleFieldWithItsKind)
{
    // Columns are built when the data model gets its source, so the source is detached and
    // attached again to pick up the field's new visibility. With Poznamka hidden, five columns are
    // expected.
    table.FieldByName(QStringLiteral("Poznamka"))->SetVisible(false);
    data.SetDataSource(nullptr);
    data.SetDataSource(&source);
    ASSERT_EQ(data.columnCount(), 5);
    EXPECT_EQ(data.Column(Col("Pocet")).kind, GridCellKind::Number);
    EXPECT_EQ(data.Column(Col("Aktivni")).kind, GridCellKind::CheckBox);
}

TEST_F(GridModels, TextsSortInCzechOrder)
{
    // Czech collation puts č after c and treats ch as one letter after h. Case and accents like á
    // don't decide at the first level, so cesta < čáp < Čech and Hrubý < Chalupa < ibis.
    // Descending is the exact reverse.
    for (const char *name : {"dub", "čáp", "Chalupa", "cesta", "Hrubý", "ibis", "Čech", "Adam"})
        table.Add(QString::fromUtf8(name), 1);
    sort.SetSortKeys({{Col("Jmeno"), Qt::AscendingOrder}});
    EXPECT_EQ(Names(), Split("Adam cesta čáp Čech dub Hrubý Chalupa ibis"));
    sort.SetSortKeys({{Col("Jmeno"), Qt::DescendingOrder}});
    EXPECT_EQ(Names(), Split("ibis Chalupa Hrubý dub Čech čáp cesta Adam"));
}

TEST_F(GridModels, NumbersSortByValueAndTiesKeepTheDataSetOrder)
{
    struct Row { const char *name; int count; };
    // Counts compare as numbers, so 100 comes last rather than right after 10. b and d tie at 9
    // and keep their insertion order, which shows the sort is stable.
    for (const Row &r : {Row{"a", 10}, Row{"b", 9}, Row{"c", 100}, Row{"d", 9}, Row{"e", -1}})
        table.Add(QString::fromUtf8(r.name), r.count);
    sort.SetSortKeys({{Col("Pocet"), Qt::AscendingOrder}});
    EXPECT_EQ(Names(), Split("e b d a c"));
}

TEST_F(GridModels, SeveralKeysInTheirOwnOrderAlsoOnHiddenColumns)
{
    table.Add(QStringLiteral("Eva"), 2, QStringLiteral("B"));
    table.Add(QStringLiteral("Adam"), 1, QStringLiteral("B"));
    table.Add(QStringLiteral("Cyril"), 2, QStringLiteral("A"));
    table.Add(QStringLiteral("Bára"), 1, QStringLiteral("A"));
    // Only the data model's column is hidden; the sort key below still sorts on it.
    data.Column(Col("Trida")).visible = false;
    // Class descending first, then count, although the class column comes after both.
    sort.SetSortKeys({{Col("Trida"), Qt::DescendingOrder}, {Col("Pocet"), Qt::AscendingOrder}});
    // Class B (Eva 2, Adam 1) comes before A (Cyril 2, Bára 1), and within each class count
    // ascends, giving Adam Eva, then Bára Cyril.
    EXPECT_EQ(Names(), Split("Adam Eva Bára Cyril"));
    sort.SetSortKeys({});
    EXPECT_EQ(Names(), Split("Eva Adam Cyril Bára")) << "without keys the dataset's order shows";
}

TEST_F(GridModels, ComputedColumnSortsByItsDataTextOrByTheCompareHandler)
{
    // "9 z 20" and "10 z 20": the shown text would put 10 first; the data text is the number.
    for (int points : {10, 9, 12})
        table.Add(QStringLiteral("r%1").arg(points), points);
    data.AddColumn(GridColumn(QStringLiteral("Jmeno"), QStringLiteral("Jmeno")));
    GridColumn computed(QStringLiteral("Body"), QString(), QStringLiteral("Dosaženo bodů"));
    computed.onGetDisplayText = [this](int row, QString &text) {
        // Reads column 2 of the table for the row, the value the Add calls above store as count.
        text = QStringLiteral("%1 z 20").arg(table.ValueAt(row, 2).toInt());
    };
    computed.onGetDataText = [this](int row, QVariant &value) { value = table.ValueAt(row, 2).toString(); };
    data.AddColumn(computed);
    const int body = Col("Body");
    EXPECT_EQ(data.DisplayText(1, body), QStringLiteral("9 z 20"));

    sort.SetSortKeys({{body, Qt::AscendingOrder}});
    // The data texts "10", "12" and "9" collate as text, so 9 sorts last.
    EXPECT_EQ(Names(), Split("r10 r12 r9")) << "data text collates as text";
    // The handler takes over comparison only for the Body column, returning true with a signed
    // difference. Returning false leaves other columns to the default order. The new order is
    // expected at once, without setting the keys again.
    sort.SetCompareHandler([this, body](int column, int left, int right, int &result) {
        if (column != body)
            return false;
        result = table.ValueAt(left, 2).toInt() - table.ValueAt(right, 2).toInt();
        return true;
    });
    EXPECT_EQ(Names(), Split("r9 r10 r12"));
}

TEST_F(GridModels, FilterConditionsPerColumn)
{
    table.Add(QStringLiteral("Adam"), 1, QStringLiteral("A"));
    table.Add(QStringLiteral("Bára"), 5, QStringLiteral("B"));
    table.Add(QStringLiteral("Cyril"), 10, QStringLiteral("A"));
    table.Add(QStringLiteral("Dana"), 20, QStringLiteral("C"));
    using C = GridFilterCondition;
    struct Case {
        const char *what;
        QList<C> conditions;
        const char *expected;
    };
    const int pocet = Col("Pocet"), trida = Col("Trida"), jmeno = Col("Jmeno"), id = Col("ID");
    // Conditions on one column are alternatives, while conditions on different columns must all
    // hold. Greater compares 9 against counts as numbers, so 10 passes. Like with "%A" matches
    // names ending in a, whatever the case. InList expects IDs 2 and 4 to be Bára and Dana, and 99
    // to match nothing.
    const Case cases[] = {
        {"greater by value, not as text", {Cond(pocet, C::Greater, 9)}, "Cyril Dana"},
        {"alternatives on one column", {Cond(trida, C::Equal, QStringLiteral("B")), Cond(trida, C::Equal, QStringLiteral("C"))},
         "Bára Dana"},
        {"columns together", {Cond(trida, C::Equal, QStringLiteral("A")), Cond(pocet, C::Less, 5)}, "Adam"},
        {"like, without case", {Cond(jmeno, C::Like, QStringLiteral("%A"))}, "Bára Dana"},
        {"in a list of IDs", {Cond(id, C::InList, {}, {2, 4, 99})}, "Bára Dana"},
        {"no conditions", {}, "Adam Bára Cyril Dana"},
    };
    for (const Case &c : cases) {
        // Each case replaces the previous conditions; the final empty list shows every row again.
        sort.SetFilterConditions(c.conditions);
        EXPECT_EQ(Names().join(QLatin1Char(' ')), QString::fromUtf8(c.expected)) << c.what;
    }
}

TEST_F(GridModels, TheDataSetsOwnFilterAndRangeHideRows)
{
    table.Add(QStringLiteral("Adam"), 1);
    table.Add(QStringLiteral("Bára"), 2);
    table.Add(QStringLiteral("Cyril"), 3);
    // The dataset's own filter expression hides Bára only while Filtered is on, and the models
    // follow both switches.
    table.SetFilter(QStringLiteral("Pocet <> 2"));
    table.SetFiltered(true);
    EXPECT_EQ(Names(), Split("Adam Cyril"));
    table.SetFiltered(false);
    EXPECT_EQ(Names(), Split("Adam Bára Cyril"));
}

TEST_F(GridModels, PostsAppendsAndDeletesArriveInPlace)
{
    table.Add(QStringLiteral("Adam"), 1);
    table.Add(QStringLiteral("Bára"), 2);
    // Spies on the data model itself, to see which fine-grained signals the dataset's changes
    // become.
    QSignalSpy resets(&data, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&data, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&data, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&data, &QAbstractItemModel::dataChanged);

    table.Add(QStringLiteral("Cyril"), 3);
    ASSERT_EQ(inserted.count(), 1);
    // Argument 1 of rowsInserted is the first new row: 2, after Adam and Bára.
    EXPECT_EQ(inserted.first().at(1).toInt(), 2);

    table.First();
    table.Edit();
    table.FieldByName(QStringLiteral("Jmeno"))->SetAsString(QStringLiteral("Adéla"));
    table.Post();
    ASSERT_GE(changed.count(), 1);
    // dataChanged must span only row 0, from its top-left to its bottom-right index.
    EXPECT_EQ(changed.last().at(0).toModelIndex().row(), 0);
    EXPECT_EQ(changed.last().at(1).toModelIndex().row(), 0) << "only the posted row";
    EXPECT_EQ(data.index(0, Col("Jmeno")).data().toString(), QStringLiteral("Adéla"));

    table.Next();
    // Next moves from Adam (row 0) to Bára, so row 1 is removed. Zero resets means every change
    // arrived as an insert, change or removal.
    table.Delete();
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.first().at(1).toInt(), 1);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(Names(), Split("Adéla Cyril"));
}

// The views measure every caption again when told the header changed: rows coming and going (from none to some
// and back, as when a list is read anew) tell them nothing, a caption that changed is told.
TEST_F(GridModels, TheHeaderIsToldOnlyOfCaptionsThatChanged)
{
    // Spies on the group model, the top of the stack, where views read their header.
    QSignalSpy told(&group, &QAbstractItemModel::headerDataChanged);
    table.Add(QStringLiteral("Adam"), 1);
    table.Add(QStringLiteral("Bára"), 2);
    table.First();
    table.Delete();
    table.Delete();
    table.Add(QStringLiteral("Cyril"), 3);
    ASSERT_EQ(Names(), Split("Cyril"));
    EXPECT_EQ(told.count(), 0);

    // A plain Qt model under QSortFilterProxyModel checks that GridGroupModel passes on real
    // header changes from any source model, not only from the grid models.
    QStandardItemModel plain(0, 2);
    plain.setHorizontalHeaderLabels({QStringLiteral("Jméno"), QStringLiteral("Třída")});
    QSortFilterProxyModel sorted;
    sorted.setSourceModel(&plain);
    GridGroupModel plainGroup;
    plainGroup.SetSourceModel(&sorted);
    QSignalSpy plainTold(&plainGroup, &QAbstractItemModel::headerDataChanged);
    plain.appendRow({new QStandardItem(QStringLiteral("Adam")), new QStandardItem(QStringLiteral("1.A"))});
    plain.removeRow(0);
    plain.appendRow({new QStandardItem(QStringLiteral("Bára")), new QStandardItem(QStringLiteral("2.B"))});
    EXPECT_EQ(plainTold.count(), 0);
    plain.setHeaderData(1, Qt::Horizontal, QStringLiteral("Ročník"));
    ASSERT_EQ(plainTold.count(), 1);
    // Argument 1 of headerDataChanged is the first changed section, the renamed column.
    EXPECT_EQ(plainTold.first().at(1).toInt(), 1);
    EXPECT_EQ(plainGroup.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Ročník"));
    plain.setHeaderData(1, Qt::Horizontal, QStringLiteral("Třída"));
    // Changing the caption back is a second change, so it is told too.
    EXPECT_EQ(plainTold.count(), 2);
}

TEST_F(GridModels, APostThatMovesARowInTheIndexIsAMove)
{
    GridFixtureTable sorted;
    // The index definition goes between Close and CreateDataSet, and SetIndexName then orders the
    // records by name.
    sorted.Close();
    sorted.AddIndexDef(QStringLiteral("ixJmeno"), QStringLiteral("Jmeno"));
    sorted.CreateDataSet();
    sorted.SetIndexName(QStringLiteral("ixJmeno"));
    for (const char *n : {"Adam", "Bára", "Cyril", "Dana"})
        sorted.Add(QString::fromUtf8(n), 1);
    source.SetDataSet(&sorted);
    QSignalSpy moved(&data, &QAbstractItemModel::rowsMoved);
    QSignalSpy resets(&data, &QAbstractItemModel::modelReset);
    sorted.First();
    sorted.Edit();
    sorted.FieldByName(QStringLiteral("Jmeno"))->SetAsString(QStringLiteral("Ema"));
    sorted.Post();
    // Renaming Adam to Ema moves the record from first to last in the index. The data model must
    // report this as one rowsMoved, not as a reset.
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(Names(), Split("Bára Cyril Dana Ema"));
}

TEST_F(GridModels, SwappingTheDataSetShowsTheNewRows)
{
    table.Add(QStringLiteral("Adam"), 1);
    GridFixtureTable other;
    other.Add(QStringLiteral("Xaver"), 1);
    other.Add(QStringLiteral("Yvona"), 1);
    source.SetDataSet(&other);
    EXPECT_EQ(Names(), Split("Xaver Yvona"));
    // Without a dataset the models show no rows. Setting the first table again shows its rows
    // unchanged.
    source.SetDataSet(nullptr);
    EXPECT_EQ(sort.rowCount(), 0);
    source.SetDataSet(&table);
    EXPECT_EQ(Names(), Split("Adam"));
}

TEST_F(GridModels, HoldsStillWhileControlsAreDisabled)
{
    table.Add(QStringLiteral("Adam"), 1);
    table.Add(QStringLiteral("Bára"), 2);
    // While controls are disabled the dataset sends no notices, so the model keeps its old row
    // count. Reading a row that no longer exists must give an empty value.
    table.DisableControls();
    table.Last();
    table.Delete();
    table.Delete();
    EXPECT_EQ(data.rowCount(), 2) << "no notice yet";
    EXPECT_EQ(data.index(1, Col("Jmeno")).data().toString(), QString()) << "a vanished row reads empty, never crashes";
    // EnableControls brings the pending change, and both rows go.
    table.EnableControls();
    EXPECT_EQ(data.rowCount(), 0);
}

TEST_F(GridModels, GroupsFollowTheGroupingColumns)
{
    table.Add(QStringLiteral("Adam"), 1, QStringLiteral("B"));
    table.Add(QStringLiteral("Bára"), 2, QStringLiteral("A"));
    table.Add(QStringLiteral("Cyril"), 3, QStringLiteral("B"));
    const int trida = Col("Trida");
    // The sort keys match the group columns in each step below.
    sort.SetSortKeys({{trida, Qt::AscendingOrder}});
    group.SetGroupColumns({trida});
    ASSERT_EQ(group.rowCount(), 2);
    // The top-level rows are groups A and B. Their text is "caption : value" without the count the
    // export adds.
    const QModelIndex a = group.index(0, 0);
    const QModelIndex b = group.index(1, 0);
    EXPECT_TRUE(group.IsGroupRow(a));
    EXPECT_EQ(a.data().toString(), QStringLiteral("Trida : A"));
    EXPECT_EQ(group.RecordCount(b), 2);
    ASSERT_EQ(group.rowCount(b), 2);
    EXPECT_EQ(group.index(1, Col("Jmeno"), b).data().toString(), QStringLiteral("Cyril"));
    EXPECT_EQ(group.parent(group.index(1, 0, b)), b);
    // SourceRow maps a record in the tree to its sort-model row, and IndexOfSourceRow maps that
    // row back to the same tree index.
    const int cyrilSorted = group.SourceRow(group.index(1, 0, b));
    EXPECT_EQ(group.IndexOfSourceRow(cyrilSorted), group.index(1, 0, b));

    // Two levels.
    table.Add(QStringLiteral("Dana"), 3, QStringLiteral("B"));
    sort.SetSortKeys({{trida, Qt::AscendingOrder}, {Col("Pocet"), Qt::AscendingOrder}});
    group.SetGroupColumns({trida, Col("Pocet")});
    // Group B, then its subgroup for count 3, which holds Cyril and Dana; B's other subgroup holds
    // Adam's count 1.
    const QModelIndex b3 = group.index(1, 0, group.index(1, 0));
    EXPECT_EQ(group.RecordCount(b3), 2);
    EXPECT_EQ(group.rowCount(b3), 2);

    // A check box column's groups say which value they hold.
    table.Add(QStringLiteral("Emil"), 4, QStringLiteral("A"), false);
    sort.SetSortKeys({{Col("Aktivni"), Qt::AscendingOrder}});
    group.SetGroupColumns({Col("Aktivni")});
    ASSERT_EQ(group.rowCount(), 2);
    EXPECT_EQ(group.index(0, 0).data().toString(), QStringLiteral("Aktivni : Ne"));
    EXPECT_EQ(group.index(1, 0).data().toString(), QStringLiteral("Aktivni : Ano"));
}

TEST_F(GridModels, LookupColumnsShowAndSortByTheTextOfTheOtherDataSet)
{
    MemTable classes;
    classes.AddFieldDef(QStringLiteral("ID"), FieldType::Integer);
    classes.AddFieldDef(QStringLiteral("Nazev"), FieldType::String, 20);
    classes.CreateDataSet();
    for (auto [id, name] : {std::pair{1, "Čtvrtá"}, std::pair{2, "Adaptační"}, std::pair{3, "Chemická"}, std::pair{4, "Druhá"}}) {
        classes.Append();
        classes.FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
        classes.FieldByName(QStringLiteral("Nazev"))->SetAsString(QString::fromUtf8(name));
        classes.Post();
    }
    for (int c : {1, 2, 3, 4, 9})
        table.Add(QStringLiteral("žák%1").arg(c), c);
    data.AddColumn(GridColumn(QStringLiteral("Jmeno"), QStringLiteral("Jmeno")));
    // The lookup column reads an ID from Pocet and shows the Nazev of the classes row with that
    // ID.
    GridColumn lookup(QStringLiteral("Trida"), QStringLiteral("Pocet"), QStringLiteral("Třída"), GridCellKind::Lookup);
    lookup.lookupDataSet = &classes;
    lookup.lookupTextField = QStringLiteral("Nazev");
    data.AddColumn(lookup);
    EXPECT_EQ(data.DisplayText(0, 1), QStringLiteral("Čtvrtá"));
    EXPECT_EQ(data.DisplayText(4, 1), QString()) << "an ID without a row shows nothing";
    sort.SetSortKeys({{1, Qt::AscendingOrder}});
    // Count 9 has no class, so its empty text sorts first. Then come Adaptační, Čtvrtá, Druhá and
    // Chemická, with ch sorting after h.
    EXPECT_EQ(Names(), Split("žák9 žák2 žák1 žák4 žák3")) << "by the shown text, Czech order";
    // A renamed class shows at once.
    classes.Locate(QStringLiteral("ID"), 2);
    classes.Edit();
    classes.FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("Zimní"));
    classes.Post();
    // Row 1 is žák2, whose ID 2 is the class just renamed.
    EXPECT_EQ(data.DisplayText(1, 1), QStringLiteral("Zimní"));
}

TEST(GridFormatTest, CellTextsAreCzech)
{
    struct Case {
        GridCellKind kind;
        QVariant value;
        const char *format;
        const char *expected;
    };
    // Numbers use a decimal comma with no thousands separator, even with "%.2f". Dates are
    // day.month.year and hours have no leading zero. Duration counts seconds, so 3725 is 1 h 2 min
    // 5 s, and a negative duration keeps its sign before the hours. A QByteArray reads as UTF-8,
    // and a null value gives an empty text.
    const Case cases[] = {
        {GridCellKind::Number, 3.5, "", "3,5"},
        {GridCellKind::Number, 1234567.891, "%.2f", "1234567,89"},
        {GridCellKind::Number, 42, "", "42"},
        {GridCellKind::Date, QDate(2026, 9, 1), "", "1.9.2026"},
        {GridCellKind::DateTime, QDateTime(QDate(2026, 12, 14), QTime(8, 5)), "", "14.12.2026 8:05"},
        {GridCellKind::Time, QTime(7, 3, 9), "", "7:03:09"},
        {GridCellKind::Duration, 3725, "", "1:02:05"},
        {GridCellKind::Duration, -65, "", "-0:01:05"},
        {GridCellKind::Text, QByteArray("Příliš žluťoučký"), "", "Příliš žluťoučký"},
        {GridCellKind::Text, true, "", "True"},
        {GridCellKind::Number, QVariant(), "", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GridFormat::Text(c.kind, c.value, QString::fromUtf8(c.format)), QString::fromUtf8(c.expected))
            << c.expected;
}

TEST_F(GridModels, TheDataSetsMasterDetailRangeHidesRowsAndFollowsTheMaster)
{
    MemTable groups;
    groups.AddFieldDef(QStringLiteral("ID"), FieldType::Integer);
    groups.CreateDataSet();
    for (int id : {1, 2}) {
        groups.Append();
        groups.FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
        groups.Post();
    }
    DataSource groupsSource;
    groupsSource.SetDataSet(&groups);
    MemTable users;
    users.AddFieldDef(QStringLiteral("ID"), FieldType::AutoInc);
    users.AddFieldDef(QStringLiteral("GroupID"), FieldType::Integer);
    users.AddFieldDef(QStringLiteral("Jmeno"), FieldType::String, 20);
    users.AddIndexDef(QStringLiteral("idxGroupID"), QStringLiteral("GroupID"));
    users.CreateDataSet();
    for (auto [group, name] : {std::pair{1, "Adam"}, std::pair{2, "Bára"}, std::pair{1, "Cyril"}}) {
        users.Append();
        users.FieldByName(QStringLiteral("GroupID"))->SetAsInteger(group);
        users.FieldByName(QStringLiteral("Jmeno"))->SetAsString(QString::fromUtf8(name));
        users.Post();
    }
    // The detail index on GroupID and the master link to groups' ID make users show only the
    // records of the current groups row.
    users.SetIndexName(QStringLiteral("idxGroupID"));
    users.SetMasterSource(&groupsSource);
    users.SetMasterFields(QStringLiteral("ID"));
    source.SetDataSet(&users);
    groups.First();
    EXPECT_EQ(Names(), Split("Adam Cyril"));
    // Moving the master to ID 2 changes the detail range, and the models follow it.
    groups.Next();
    EXPECT_EQ(Names(), Split("Bára"));
    // An appended detail row belongs to the range and shows at once.
    users.Append();
    users.FieldByName(QStringLiteral("Jmeno"))->SetAsString(QStringLiteral("Dana"));
    users.Post();
    EXPECT_EQ(Names(), Split("Bára Dana"));
}
