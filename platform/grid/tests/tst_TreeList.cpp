/*
 * Tests a tree view that builds its nodes from a flat table whose rows name their parent through a
 * key field and a parent field. The fixture fills an in-memory table with subject units, including
 * a child listed before its parent, a missing parent, a two-node cycle and a self-parent, then
 * binds it to the view through a data source. The tests check the tree's shape, navigation, cursor
 * syncing both ways, Czech sorting, open nodes kept across rebuilds, incremental search, drag and
 * drop, the column menu, saved layouts, categorised rows, special cell kinds, several key types
 * and very deep chains. Random forests are compared against a plain reference reading built by
 * ExpectedTreeOf.
 */
#include "gridFixture.h"
#include "koDataSrc.h"
#include "koGridDataModel.h"
#include "koGridExporter.h"
#include "koGridGroupModel.h"
#include "koGridView.h"
#include "koMemTable.h"
#include "koTreeListModel.h"
#include "koTreeListView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QDir>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <algorithm>
#include <limits>
#include <map>
#include <random>
#include <span>

namespace {

// Thematic units in folders: ID, ParentID, Nazev.
class Units : public MemTable
{
public:
    // The fields are defined in this order because the helpers read values by column index: 0 is
    // ID, 1 is ParentID and 2 is Nazev.
    Units()
    {
        AddFieldDef(QStringLiteral("ID"), FieldType::Integer);
        AddFieldDef(QStringLiteral("ParentID"), FieldType::Integer);
        AddFieldDef(QStringLiteral("Nazev"), FieldType::String, 60);
        CreateDataSet();
    }
    // Appends and posts one complete record. When a view is already bound, each call is a live
    // data change, and the tests expect the tree to show it without a refresh.
    void Add(int id, int parent, const QString &name)
    {
        Append();
        FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
        FieldByName(QStringLiteral("ParentID"))->SetAsInteger(parent);
        FieldByName(QStringLiteral("Nazev"))->SetAsString(name);
        Post();
    }
};

class TreeListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A child listed before its parent, a missing parent, a two-node cycle and a self-parent.
        units.Add(4, 2, QStringLiteral("Zlomky"));
        units.Add(1, -1, QStringLiteral("Matematika"));
        units.Add(2, 1, QStringLiteral("Aritmetika"));
        units.Add(3, 1, QStringLiteral("Čísla"));
        units.Add(5, 99, QStringLiteral("Bez rodiče"));
        // Row 6 comes first and takes 7 as its parent. Row 7 is then refused 6, because the chain
        // above 6 leads back to 7, so the walk shows Kruh B at the top with Kruh A below it.
        units.Add(6, 7, QStringLiteral("Kruh A"));
        units.Add(7, 6, QStringLiteral("Kruh B"));
        units.Add(8, 8, QStringLiteral("Sám sobě"));
        source.SetDataSet(&units);
        // AddColumn returns a reference to the stored column, so the width is set on the view's
        // own copy.
        tree.AddColumn(GridColumn(QStringLiteral("Nazev"), QStringLiteral("Nazev"), QStringLiteral("Název tem. celku"))).width = 220;
        GridColumn id(QStringLiteral("ID"), QStringLiteral("ID"), QStringLiteral("ID"), GridCellKind::Number);
        // The ID column stays hidden but is still the second column; the column chooser and print
        // tests rely on both facts.
        id.visible = false;
        tree.AddColumn(id);
        tree.SetKeyField(QStringLiteral("ID"));
        tree.SetParentField(QStringLiteral("ParentID"));
        // Rows whose parent value equals -1 become top nodes.
        tree.SetRootValue(-1);
        tree.SetDataSource(&source);
        tree.resize(320, 260);
        tree.show();
    }

    // Linear scan over column 0; returns -1 when no row holds the id, which Name then turns into
    // an empty string.
    int RowOfId(int id)
    {
        for (int r = 0; r < units.RecordCount(); ++r)
            if (units.ValueAt(r, 0).toInt() == id)
                return r;
        return -1;
    }
    // A row of -1, meaning no node, yields an empty name, so a failed lookup shows up as a
    // mismatch instead of an out-of-range read.
    QString Name(int row) { return row < 0 ? QString() : units.ValueAt(row, 2).toString(); }
    // Lists each node in depth-first order, prefixed with one dot per level; for example, Zlomky
    // at depth 2 becomes "..Zlomky".
    QStringList Walk()
    {
        QStringList names;
        for (int row : tree.DepthFirst())
            names << QString(tree.Depth(row), QLatin1Char('.')) + Name(row);
        return names;
    }

    Units units;
    DataSource source;
    TreeListView tree;
};

} // namespace

// Top nodes keep the table's order: Matematika, Bez rodiče (parent 99 names no row), Kruh B (cycle
// broken), Sám sobě (self-parent). Zlomky, the first row, still lands under Aritmetika.
TEST_F(TreeListTest, BuildsTheTreeWhateverTheRowOrder)
{
    const QStringList expected = {QStringLiteral("Matematika"), QStringLiteral(".Aritmetika"), QStringLiteral("..Zlomky"),
                                  QStringLiteral(".Čísla"),     QStringLiteral("Bez rodiče"), QStringLiteral("Kruh B"),
                                  QStringLiteral(".Kruh A"),    QStringLiteral("Sám sobě")};
    EXPECT_EQ(Walk(), expected);
}

// Aritmetika and Čísla are siblings in table order, so NextSibling past the last one and
// ParentNode of a top node both give -1.
TEST_F(TreeListTest, NodeOperations)
{
    const int math = RowOfId(1), arit = RowOfId(2), cisla = RowOfId(3), zlomky = RowOfId(4);
    EXPECT_TRUE(tree.HasChildren(math));
    EXPECT_FALSE(tree.HasChildren(cisla));
    EXPECT_EQ(tree.ParentNode(zlomky), arit);
    EXPECT_EQ(tree.NextSibling(arit), cisla);
    EXPECT_EQ(tree.PrevSibling(cisla), arit);
    EXPECT_EQ(tree.NextSibling(cisla), -1);
    EXPECT_EQ(tree.ParentNode(math), -1);
    // Focusing a node also moves the data set's cursor, which the final check on the ID field
    // confirms.
    tree.FocusTopNode();
    EXPECT_EQ(tree.FocusedNode(), math);
    EXPECT_EQ(tree.TopVisibleNode(), math);
    EXPECT_EQ(units.FieldByName(QStringLiteral("ID"))->AsInteger(), 1);
}

// Cursor moves on the data set focus the matching node and open its ancestors. Focusing a node
// moves the cursor back. Inserts, edits and deletes show in the tree at once.
TEST_F(TreeListTest, FollowsTheDataSetBothWaysAndShowsChangesAtOnce)
{
    units.Locate(QStringLiteral("ID"), 4);
    EXPECT_EQ(Name(tree.FocusedNode()), QStringLiteral("Zlomky"));
    EXPECT_TRUE(tree.isExpanded(tree.TreeModel()->IndexOfRow(RowOfId(2)))) << "the nodes above the cursor opened";
    tree.FocusNode(RowOfId(3));
    EXPECT_EQ(units.FieldByName(QStringLiteral("ID"))->AsInteger(), 3);

    // The new row is appended while the view is bound, and its parent link must exist straight
    // away.
    units.Add(9, 3, QStringLiteral("Přirozená čísla"));
    EXPECT_EQ(tree.ParentNode(RowOfId(9)), RowOfId(3));
    units.Locate(QStringLiteral("ID"), 2);
    units.Edit();
    units.FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("Počty"));
    units.Post();
    EXPECT_EQ(tree.DisplayText(RowOfId(2), 0), QStringLiteral("Počty"));
    units.Locate(QStringLiteral("ID"), 9);
    // Deleting Čísla's only child must leave Čísla with no children, while expanded ancestors stay
    // expanded.
    units.Delete();
    EXPECT_FALSE(tree.HasChildren(RowOfId(3)));
    EXPECT_TRUE(tree.isExpanded(tree.TreeModel()->IndexOfRow(RowOfId(1)))) << "open nodes stay open";
}

// Czech collation treats "Ch" as one letter that sorts after "H" and places "Č" after "C", so the
// expected order is Aritmetika, Čísla, Hry, Chemie.
TEST_F(TreeListTest, SiblingsSortInCzechOrder)
{
    units.Add(10, 1, QStringLiteral("Chemie"));
    units.Add(11, 1, QStringLiteral("Hry"));
    tree.SetSortKeys({{0, Qt::AscendingOrder}});
    QStringList children;
    for (int row : tree.TreeModel()->ChildrenOf(RowOfId(1)))
        children << Name(row);
    EXPECT_EQ(children, (QStringList{QStringLiteral("Aritmetika"), QStringLiteral("Čísla"), QStringLiteral("Hry"),
                                     QStringLiteral("Chemie")}));
}

// placesAgree checks that each node's index, found by row, equals the index that index() returns
// for its own row and parent, so both lookup paths agree.
TEST_F(TreeListTest, ARebuildKeepsOpenNodesUnderAClosedParentAndThePlaceOfEachNode)
{
    TreeListModel *model = tree.TreeModel();
    const auto placesAgree = [&] {
        for (int row : tree.DepthFirst()) {
            const QModelIndex index = model->IndexOfRow(row);
            if (model->index(index.row(), 0, index.parent()) != index)
                return false;
        }
        return true;
    };
    units.Add(10, 1, QStringLiteral("Chemie"));
    units.Add(11, 10, QStringLiteral("Prvky"));
    units.Locate(QStringLiteral("ID"), 5); // a top node: following the cursor opens nothing
    tree.collapseAll();
    // Aritmetika and Chemie are opened while Matematika is closed; the rebuild must keep both open
    // and Matematika closed.
    tree.expand(model->IndexOfRow(RowOfId(2)));  // open under a closed parent
    tree.expand(model->IndexOfRow(RowOfId(10))); // the same
    EXPECT_TRUE(placesAgree());
    // Setting the same root value rebuilds the tree from the table.
    model->SetRootValue(-1); // builds the tree again
    EXPECT_FALSE(tree.isExpanded(model->IndexOfRow(RowOfId(1))));
    EXPECT_TRUE(tree.isExpanded(model->IndexOfRow(RowOfId(2))));
    EXPECT_TRUE(tree.isExpanded(model->IndexOfRow(RowOfId(10))));
    EXPECT_TRUE(placesAgree());
    // Descending Czech order puts Matematika's children as Chemie, Čísla, Aritmetika, so Chemie is
    // at position 0 and Čísla at 1, and Chemie stays open after the re-sort.
    tree.SetSortKeys({{0, Qt::DescendingOrder}});
    EXPECT_EQ(model->IndexOfRow(RowOfId(10)).row(), 0) << "Chemie first of Matematika's children when sorted downwards";
    EXPECT_EQ(model->IndexOfRow(RowOfId(3)).row(), 1);
    EXPECT_TRUE(placesAgree());
    EXPECT_TRUE(tree.isExpanded(model->IndexOfRow(RowOfId(10))));
}

// After collapseAll, typing "zl" must find Zlomky in column 0 even though it is hidden two levels
// down, and must open Matematika and Aritmetika to show it.
TEST_F(TreeListTest, IncrementalSearchOpensTheNodesAboveTheMatch)
{
    tree.SetIncSearchColumn(0);
    tree.collapseAll();
    tree.setFocus();
    QTest::keyClicks(&tree, QStringLiteral("zl"));
    EXPECT_EQ(Name(tree.FocusedNode()), QStringLiteral("Zlomky"));
    EXPECT_TRUE(tree.isExpanded(tree.TreeModel()->IndexOfRow(RowOfId(1))));
    EXPECT_TRUE(tree.isExpanded(tree.TreeModel()->IndexOfRow(RowOfId(2))));
}

// Two questions get auto-incremented IDs. The grid's mime data for its second row is dropped onto
// Čísla, and the callback must receive that node and the source row 1.
TEST_F(TreeListTest, ADropFromAGridDeliversTheSourceRecordAndTheNode)
{
    MemTable questions;
    questions.AddFieldDef(QStringLiteral("ID"), FieldType::AutoInc);
    questions.AddFieldDef(QStringLiteral("Text"), FieldType::String, 40);
    questions.CreateDataSet();
    for (const char *t : {"Kolik je 2 + 2?", "Co je zlomek?"}) {
        questions.Append();
        questions.FieldByName(QStringLiteral("Text"))->SetAsString(QString::fromUtf8(t));
        questions.Post();
    }
    DataSource questionSource;
    questionSource.SetDataSet(&questions);
    GridView grid;
    grid.SetDataSource(&questionSource);

    int target = -1;
    QWidget *from = nullptr;
    QList<int> rows;
    tree.onDrop = [&](int node, QWidget *sourceView, const QList<int> &sourceRows) {
        target = node;
        from = sourceView;
        rows = sourceRows;
        return true;
    };
    // mimeData hands ownership to the caller, so unique_ptr frees it; the events only borrow the
    // pointer through get().
    std::unique_ptr<QMimeData> mime(grid.GroupModel()->mimeData({grid.GroupModel()->index(1, 0)}));
    // Everything is expanded so that Čísla has an on-screen rectangle to aim at.
    tree.expandAll();
    const QPoint at = tree.visualRect(tree.TreeModel()->IndexOfRow(RowOfId(3))).center();
    QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, {});
    QApplication::sendEvent(tree.viewport(), &enter);
    bool busy = true;
    // The drag-over callback is installed after the enter event. It accepts only when a node lies
    // under the cursor and busy is false, so the first move is refused and the second accepted.
    tree.onDragOver = [&](int node, QWidget *) { return node >= 0 && !busy; };
    QDragMoveEvent refused(at, Qt::MoveAction, mime.get(), Qt::LeftButton, {});
    QApplication::sendEvent(tree.viewport(), &refused);
    EXPECT_FALSE(refused.isAccepted()) << "the form refuses while busy";
    busy = false;
    QDragMoveEvent move(at, Qt::MoveAction, mime.get(), Qt::LeftButton, {});
    QApplication::sendEvent(tree.viewport(), &move);
    EXPECT_TRUE(move.isAccepted()) << "a node lies under the cursor";
    EXPECT_EQ(Name(tree.NodeAt(at)), QStringLiteral("Čísla"));
    QDropEvent drop(at, Qt::MoveAction, mime.get(), Qt::LeftButton, {});
    // A real drag names the grid as the event's source; a synthetic one names none.
    QApplication::sendEvent(tree.viewport(), &drop);
    EXPECT_EQ(Name(target), QStringLiteral("Čísla"));
    EXPECT_EQ(rows, QList<int>{1});
    // The delivered row indexes the question table directly, so row 1 reads back as the second
    // question's text.
    EXPECT_EQ(questions.ValueAt(rows.first(), 1).toString(), QStringLiteral("Co je zlomek?"));
    EXPECT_EQ(from, nullptr);
}

TEST_F(TreeListTest, TheColumnChooserShowsHiddenColumns)
{
    // The chooser is found as the header-menu action that carries a submenu. It has one entry per
    // column, and the hidden ID column's entry starts unchecked.
    const std::unique_ptr<QMenu> menu = tree.CreateHeaderMenu(0);
    QMenu *chooser = nullptr;
    for (QAction *a : menu->actions())
        if (a->menu())
            chooser = a->menu();
    ASSERT_NE(chooser, nullptr);
    ASSERT_EQ(chooser->actions().size(), 2);
    EXPECT_FALSE(chooser->actions().at(1)->isChecked());
    // Checking the entry shows the ID column, so both columns become visible.
    chooser->actions().at(1)->setChecked(true);
    EXPECT_EQ(tree.VisibleColumns(), (QList<int>{0, 1}));
    // The menu's second action sorts descending, so among the top nodes Matematika, Bez rodiče,
    // Kruh B and Sám sobě, Sám sobě comes first.
    menu->actions().at(1)->trigger(); // descending
    EXPECT_EQ(Name(tree.TreeModel()->ChildrenOf(-1).front()), QStringLiteral("Sám sobě"));
}

// Saves a layout with both columns shown, a 180-pixel first column and one descending sort key. It
// restores the layout into a fresh view that has matching columns but no data, and checks that
// invalid bytes are rejected.
TEST_F(TreeListTest, LayoutRoundTripAndPrintSheet)
{
    tree.SetColumnVisible(1, true);
    tree.setColumnWidth(0, 180);
    tree.SetSortKeys({{0, Qt::DescendingOrder}});
    const QByteArray layout = tree.SaveLayout();
    TreeListView other;
    other.AddColumn(GridColumn(QStringLiteral("Nazev"), QStringLiteral("Nazev")));
    other.AddColumn(GridColumn(QStringLiteral("ID"), QStringLiteral("ID")));
    ASSERT_TRUE(other.RestoreLayout(layout));
    EXPECT_EQ(other.columnWidth(0), 180);
    EXPECT_EQ(other.TreeModel()->SortKeys().size(), 1);
    EXPECT_FALSE(other.RestoreLayout("nonsense"));

    // The sheet has one line per node: the fixture's eight rows give eight lines, and the first
    // starts at level 0.
    const GridSheet sheet = TreeSheetOf(tree);
    ASSERT_EQ(sheet.lines.size(), size_t(8));
    EXPECT_EQ(sheet.lines[0].level, 0);
}

TEST_F(TreeListTest, CategoryRowsShowTheirCategoryText)
{
    // The category column has no field; its text comes only from onGetDisplayText, and it stays
    // hidden.
    GridColumn category(QStringLiteral("Kategorie"), QString(), QStringLiteral("Kategorie"));
    category.onGetDisplayText = [](int, QString &text) { text = QStringLiteral("Předmět"); };
    category.visible = false;
    tree.AddColumn(category);
    tree.SetCategorized(true);
    tree.SetCategoryColumn(tree.ColumnIndex(QStringLiteral("Kategorie")));
    const QModelIndex math = tree.TreeModel()->IndexOfRow(RowOfId(1));
    const QModelIndex cisla = tree.TreeModel()->IndexOfRow(RowOfId(3));
    // Matematika, a parent, shows the category text and spans the first column; Čísla, a leaf,
    // keeps its own name and does not span.
    EXPECT_EQ(math.data().toString(), QStringLiteral("Předmět"));
    EXPECT_EQ(cisla.data().toString(), QStringLiteral("Čísla"));
    EXPECT_TRUE(tree.isFirstColumnSpanned(math.row(), math.parent()));
    EXPECT_FALSE(tree.isFirstColumnSpanned(cisla.row(), cisla.parent()));
}

TEST_F(TreeListTest, Screenshot)
{
    // A single band covers columns 0 and 1. With the ID column hidden, the band's width equals
    // column 0's width.
    tree.SetBands({{QStringLiteral("Tematické celky"), {0, 1}}});
    tree.SetBandHeadersVisible(true);
    tree.SetIndicatorVisible(true);
    units.Locate(QStringLiteral("ID"), 2);
    EXPECT_EQ(tree.BandRect(0).width(), tree.columnWidth(0));
    tree.SetCategorized(true);
    tree.expandAll();
    QApplication::processEvents();
    // mkpath creates the output folder relative to the working directory, so that save can
    // succeed.
    QDir().mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(tree.grab().save(QStringLiteral("screenshots/tree_list.png")));
}

namespace {

// Whether a colour covers a good part of a rectangle of an image.
bool Covers(const QImage &image, const QRect &rect, const QColor &color)
{
    // Counts pixels that exactly match the colour; the rectangle passes when at least a fifth of
    // them match, so a 4×3 strip needs 3 hits (3 × 5 = 15 ≥ 12).
    int hits = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            hits += image.pixelColor(x, y) == color;
    return hits * 5 >= rect.width() * rect.height();
}

} // namespace

TEST_F(TreeListTest, ProgressPictureAndButtonCellsAreDrawnAndButtonsClickPerRow)
{
    // Three folders: 1 at the top with 2 and 3 under it. They are 30, 60 and 90 percent done, each
    // with an 8-pixel picture in red, green or blue.
    MemTable materials;
    materials.AddFieldDef(QStringLiteral("ID"), FieldType::Integer);
    materials.AddFieldDef(QStringLiteral("ParentID"), FieldType::Integer);
    materials.AddFieldDef(QStringLiteral("Nazev"), FieldType::String, 60);
    materials.AddFieldDef(QStringLiteral("Hotovo"), FieldType::Integer);
    materials.AddFieldDef(QStringLiteral("Obrazek"), FieldType::Graphic);
    materials.CreateDataSet();
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    for (int id = 1; id <= 3; ++id) {
        materials.Append();
        materials.FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
        materials.FieldByName(QStringLiteral("ParentID"))->SetAsInteger(id == 1 ? -1 : 1);
        materials.FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("Složka %1").arg(id));
        materials.FieldByName(QStringLiteral("Hotovo"))->SetAsInteger(id * 30);
        materials.FieldByName(QStringLiteral("Obrazek"))->SetValue(GridFixturePicture(colours[id - 1], 8));
        materials.Post();
    }
    DataSource materialSource;
    materialSource.SetDataSet(&materials);
    TreeListView view;
    view.AddColumn(GridColumn(QStringLiteral("Nazev"), QStringLiteral("Nazev"), QStringLiteral("Název"))).width = 140;
    GridColumn &progress = view.AddColumn(GridColumn(QStringLiteral("Hotovo"), QStringLiteral("Hotovo"),
                                                     QStringLiteral("Hotovo"), GridCellKind::ProgressBar));
    progress.width = 120;
    // Row 2 gets a dark red bar and the others dark green. The text is turned off so that no label
    // covers the pixels the test samples.
    progress.onGetProgressStyle = [](int row, GridProgressStyle &style) {
        style.barColor = row == 2 ? QColor(Qt::darkRed) : QColor(Qt::darkGreen);
        style.showText = false;
    };
    view.AddColumn(GridColumn(QStringLiteral("Obrazek"), QStringLiteral("Obrazek"), QStringLiteral("Obrázek"),
                              GridCellKind::Picture)).width = 60;
    GridColumn &button = view.AddColumn(GridColumn(QStringLiteral("Akce"), QString(), QStringLiteral("Akce"),
                                                   GridCellKind::Button));
    button.width = 90;
    // Row 0 is captioned Otevřít and the rest Smazat, and only row 1's button is disabled.
    button.onGetButtonProperties = [](int row, GridButtonProperties &p) {
        p.caption = row == 0 ? QStringLiteral("Otevřít") : QStringLiteral("Smazat");
        p.enabled = row != 1;
    };
    QList<int> clicked;
    button.onButtonClick = [&](int row) { clicked << row; };
    view.SetKeyField(QStringLiteral("ID"));
    view.SetParentField(QStringLiteral("ParentID"));
    view.SetDataSource(&materialSource);
    view.resize(460, 160);
    view.show();
    view.expandAll();
    QApplication::processEvents();

    // Only the viewport is grabbed, so visualRect coordinates map directly onto the image.
    const QImage shot = view.viewport()->grab().toImage();
    for (int row = 0; row < 3; ++row) {
        const QRect bar = view.visualRect(view.TreeModel()->IndexOfRow(row, 1));
        const QColor barColour = row == 2 ? QColor(Qt::darkRed) : QColor(Qt::darkGreen);
        // The bar fills its share of the cell from the left, in the row's colour.
        const int filled = (bar.width() - 6) * (row + 1) * 30 / 100;
        // A 3-pixel-high strip inside the fill must be the bar colour, and a strip just past the
        // fill's end must not be.
        EXPECT_TRUE(Covers(shot, QRect(bar.left() + 4, bar.center().y() - 1, filled - 4, 3), barColour)) << row;
        EXPECT_FALSE(Covers(shot, QRect(bar.left() + filled + 6, bar.center().y() - 1, 4, 3), barColour)) << row;
        // The picture cell, inset by 3 pixels on each side, must be mostly the row's colour, so
        // the 8-pixel image is stretched over the whole cell.
        const QRect picture = view.visualRect(view.TreeModel()->IndexOfRow(row, 2)).adjusted(3, 3, -3, -3);
        EXPECT_TRUE(Covers(shot, picture, colours[row])) << "stretched over the cell " << row;
    }
    shot.save(QStringLiteral("screenshots/tree_list_cell_kinds.png"));

    // The read-only tree runs the enabled buttons, each with its own row; the disabled one does nothing.
    for (int row = 0; row < 3; ++row)
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                          view.visualRect(view.TreeModel()->IndexOfRow(row, 3)).center());
    // Rows 0 and 2 report their own row; the disabled button in row 1 adds nothing.
    EXPECT_EQ(clicked, (QList<int>{0, 2}));
    clicked.clear();
    const QRect cell = view.visualRect(view.TreeModel()->IndexOfRow(0, 3));
    // A press at the cell's left edge lies outside the drawn button, so no click is reported.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(cell.left(), cell.center().y()));
    EXPECT_TRUE(clicked.isEmpty()) << "a press beside the button is no click";
}

// Keys are matched by value whatever they hold: integers close together, integers far apart (with the root value
// given as a text), and texts, where "10" and "010" are two keys. Open nodes stay open across a rebuild that moves
// them, closed ones stay closed.
TEST(TreeListKeys, KeysOfEveryKindBuildTheTreeAndKeepOpenNodesOpen)
{
    // Each case gives four keys and the root value in the field's own type. Text keys must be
    // matched as texts, so "10" and "010" stay distinct and "010" can sit under "10".
    const struct {
        const char *what;
        FieldType type;
        QVariantList keys;
        QVariant root;
    } cases[] = {
        {"close integers", FieldType::Integer, {1, 2, 3, 4}, -1},
        {"integers far apart", FieldType::LargeInt, {qint64(5000000000), 7, -3, qint64(1) << 40}, QStringLiteral("0")},
        {"texts", FieldType::String, {QStringLiteral("a"), QStringLiteral("10"), QStringLiteral("010"), QStringLiteral("b")},
         QStringLiteral("kořen")},
    };
    for (const auto &c : cases) {
        MemTable units;
        // String keys need a width; numeric fields take 0.
        units.AddFieldDef(QStringLiteral("ID"), c.type, c.type == FieldType::String ? 10 : 0);
        units.AddFieldDef(QStringLiteral("ParentID"), c.type, c.type == FieldType::String ? 10 : 0);
        units.AddFieldDef(QStringLiteral("Nazev"), FieldType::String, 20);
        units.CreateDataSet();
        // Node 2 under node 1, nodes 1 and 3 under node 0; node 0 at the top.
        const QVariant parents[] = {c.root, c.keys[0], c.keys[1], c.keys[0]};
        for (int i = 0; i < 4; ++i) {
            units.Append();
            units.FieldByName(QStringLiteral("ID"))->SetValue(c.keys[i]);
            units.FieldByName(QStringLiteral("ParentID"))->SetValue(parents[i]);
            units.FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("uzel %1").arg(i));
            units.Post();
        }
        DataSource source;
        source.SetDataSet(&units);
        TreeListView tree;
        tree.AddColumn(GridColumn(QStringLiteral("Nazev"), QStringLiteral("Nazev"), QStringLiteral("Název")));
        tree.SetKeyField(QStringLiteral("ID"));
        tree.SetParentField(QStringLiteral("ParentID"));
        tree.SetRootValue(c.root);
        tree.SetDataSource(&source);
        TreeListModel *model = tree.TreeModel();
        // Only row 0 is at the top, and row 0's children are rows 1 and 3 in table order.
        EXPECT_EQ(std::vector<int>(model->ChildrenOf(-1).begin(), model->ChildrenOf(-1).end()), std::vector<int>{0}) << c.what;
        EXPECT_EQ(std::vector<int>(model->ChildrenOf(0).begin(), model->ChildrenOf(0).end()), (std::vector<int>{1, 3})) << c.what;
        EXPECT_EQ(tree.ParentNode(2), 1) << c.what;
        // RowOfKey takes the key's text form, for example "1099511627776" for 1 << 40 or "b" for
        // text keys.
        EXPECT_EQ(model->RowOfKey(c.keys[3].toString()), 3) << c.what;

        // Nodes 0 and 1 are opened before node 1 is moved, so the move's rebuild has an open node
        // to keep.
        tree.expand(model->IndexOfRow(0));
        tree.expand(model->IndexOfRow(1));
        units.First();
        units.Next(); // node 1, open, goes under node 3
        units.Edit();
        // The parent is written in the case's own type, just like the keys.
        units.FieldByName(QStringLiteral("ParentID"))->SetValue(c.keys[3]);
        units.Post();
        EXPECT_EQ(tree.ParentNode(1), 3) << c.what;
        EXPECT_TRUE(tree.isExpanded(model->IndexOfRow(1))) << c.what << ": the moved node stays open";
        // Node 1 is closed before a rebuild, which must keep it closed while node 0 stays open.
        tree.collapse(model->IndexOfRow(1));
        tree.TreeModel()->SetRootValue(c.root); // builds the tree again
        EXPECT_FALSE(tree.isExpanded(model->IndexOfRow(1))) << c.what << ": a closed node stays closed";
        EXPECT_TRUE(tree.isExpanded(model->IndexOfRow(0))) << c.what;
    }
}

namespace {

// The tree a table should show, worked out the plain way: each row under the first row holding its parent
// value (none for NULL, the root value or a value no row holds), rows taken in their order and each refused a
// parent that lies below it; children and top nodes in the table's order.
struct ExpectedTree {
    // Holds -1 for a top node, otherwise the row index of the parent.
    std::vector<int> parent;
    std::vector<std::vector<int>> children; // children[0]: the top nodes; children[r + 1]: those of row r
};

// Reference reading of a table with keys in column 0 and parents in column 1, both compared as
// 64-bit integers.
ExpectedTree ExpectedTreeOf(DataSet &table, qint64 root)
{
    const int rows = table.RecordCount();
    std::map<qint64, int> firstWithKey;
    // Scanning from the last row upward lets earlier rows overwrite later ones, so each key maps
    // to its first row.
    for (int r = rows - 1; r >= 0; --r)
        firstWithKey[table.ValueAt(r, 0).toLongLong()] = r;
    ExpectedTree tree{std::vector<int>(size_t(rows), -1), std::vector<std::vector<int>>(size_t(rows) + 1)};
    for (int r = 0; r < rows; ++r) {
        const QVariant value = table.ValueAt(r, 1);
        int parent = -1;
        if (!value.isNull() && value.toLongLong() != root)
            if (const auto it = firstWithKey.find(value.toLongLong()); it != firstWithKey.end())
                parent = it->second;
        // Walks up from the proposed parent. Earlier rows already hold their final parent, and
        // later rows still hold -1. If the walk reaches r, the link would close a cycle and is
        // refused; for a self-parent, this happens on the first step.
        for (int up = parent; up >= 0; up = tree.parent[size_t(up)])
            if (up == r) {
                parent = -1;
                break;
            }
        tree.parent[size_t(r)] = parent;
    }
    // Rows are visited in ascending order, so each list keeps table order; slot parent + 1 puts
    // top nodes in slot 0.
    for (int r = 0; r < rows; ++r)
        tree.children[size_t(tree.parent[size_t(r)] + 1)].push_back(r);
    return tree;
}

// Compares the model with the expected tree: parents, children in order, and each node's index.
void ExpectTree(const TreeListModel &model, const ExpectedTree &expected, const char *what)
{
    ASSERT_EQ(model.NodeCount(), int(expected.parent.size())) << what;
    for (int r = -1; r < model.NodeCount(); ++r) {
        const std::span<const int> children = model.ChildrenOf(r);
        ASSERT_EQ(std::vector<int>(children.begin(), children.end()), expected.children[size_t(r + 1)])
            << what << ", children of row " << r;
        const QModelIndex parentIndex = r < 0 ? QModelIndex() : model.IndexOfRow(r);
        for (size_t i = 0; i < children.size(); ++i) {
            const QModelIndex child = model.index(int(i), 0, parentIndex);
            ASSERT_EQ(model.RowOf(child), children[i]) << what;
            ASSERT_EQ(model.IndexOfRow(children[i]), child) << what;
            ASSERT_EQ(model.parent(child), parentIndex) << what;
            ASSERT_EQ(model.ParentOf(children[i]), r) << what;
        }
    }
}

} // namespace

TEST(TreeListKeys, RandomForestsOfEveryKeyWidthMatchThePlainReading)
{
    // Keys shuffled so that parents come after their children as often as before; parents that name no row,
    // NULL parents, the root value, a row of its own, cycles of any length and keys held by two rows. Keys
    // close together, far apart, wider than an int, and one at the smallest int.
    const struct {
        const char *what;
        FieldType type;
        qint64 scale;  // key of the i-th node: i * scale + offset
        qint64 offset;
        bool smallest; // one key at the smallest int
    } cases[] = {
        {"close integers", FieldType::Integer, 1, 0, false},
        {"integers far apart", FieldType::Integer, 1000003, -400000000, false},
        {"integers wider than an int", FieldType::LargeInt, 1, qint64(5000000000), false},
        {"a key at the smallest int", FieldType::Integer, 1, 0, true},
    };
    const qint64 root = -1;
    for (const auto &c : cases) {
        // The generator is reseeded at the same value for every case, so each case sees the same
        // shuffle and draws.
        std::mt19937 random(23);
        const int rows = 600;
        std::vector<qint64> keys(rows);
        for (int i = 0; i < rows; ++i)
            keys[size_t(i)] = qint64(i + 1) * c.scale + c.offset;
        std::shuffle(keys.begin(), keys.end(), random);
        // Rows 10 and 20 share a key; ExpectedTreeOf maps that key to row 10.
        keys[10] = keys[20]; // two rows with one key: the first one is the parent of their children
        if (c.smallest)
            keys[5] = std::numeric_limits<int>::min();
        MemTable table;
        table.AddFieldDef(QStringLiteral("ID"), c.type);
        table.AddFieldDef(QStringLiteral("ParentID"), c.type);
        table.CreateDataSet();
        auto add = [&](qint64 key, const QVariant &parent) {
            table.Append();
            table.FieldByName(QStringLiteral("ID"))->SetValue(key);
            table.FieldByName(QStringLiteral("ParentID"))->SetValue(parent);
            table.Post();
        };
        for (int i = 0; i < rows; ++i) {
            // The twenty kinds: 0 gives NULL, 1 the root, 2 the row's own key, and 3 a key no row
            // holds (2000000000 is outside every case's key range). The other sixteen keep a
            // random row's key, which may come later or close a cycle.
            const int kind = int(random() % 20);
            // The random index is drawn even when the kind overrides it, so the number sequence
            // does not depend on which kind comes up.
            QVariant parent = keys[random() % rows];
            if (kind == 0)
                parent = QVariant();
            else if (kind == 1)
                parent = root;
            else if (kind == 2)
                parent = keys[size_t(i)];
            else if (kind == 3)
                parent = qint64(2000000000); // names no row
            add(keys[size_t(i)], parent);
        }
        DataSource source;
        source.SetDataSet(&table);
        TreeListView view;
        view.AddColumn(GridColumn(QStringLiteral("ID"), QStringLiteral("ID"), QStringLiteral("ID")));
        view.SetKeyField(QStringLiteral("ID"));
        view.SetParentField(QStringLiteral("ParentID"));
        view.SetRootValue(root);
        view.SetDataSource(&source);
        ExpectTree(*view.TreeModel(), ExpectedTreeOf(table, root), c.what);
        // The shared key resolves to its first row, 10.
        EXPECT_EQ(view.TreeModel()->RowOfKey(QString::number(keys[20])), 10) << c.what;

        // The tree is built again as rows go and come: every fifth row deleted, then new rows under old ones.
        for (int i = 0; i < rows; i += 5) {
            // Rows 10 and 20 are both deleted: the first Locate of the shared key finds row 10,
            // and once it is gone, the next one finds row 20.
            ASSERT_TRUE(table.Locate(QStringLiteral("ID"), keys[size_t(i)]));
            table.Delete();
        }
        // New keys continue past the original range. Their parents are random original keys, some
        // of them deleted, which then name no row.
        for (int i = 0; i < 50; ++i)
            add(qint64(rows + 1 + i) * c.scale + c.offset, keys[random() % rows]);
        ExpectTree(*view.TreeModel(), ExpectedTreeOf(table, root), c.what);
    }
}

// A chain of 30,000 levels (data left by an older program): a node at the bottom becomes current without every
// level above it being opened and laid out at once, one within the bound is shown with its levels opened, and
// "*" opens at most the bound's levels below the focus.
TEST(TreeListDepth, AChainOfThousandsOfLevelsIsFocusedAndOpenedWithinTheBound)
{
    // Each level's parent is the one before it, so the chain is one long line of single children.
    constexpr int kLevels = 30000;
    Units units;
    for (int id = 1; id <= kLevels; ++id)
        units.Add(id, id == 1 ? -1 : id - 1, QStringLiteral("Úroveň %1").arg(id));
    DataSource source;
    source.SetDataSet(&units);
    TreeListView tree;
    tree.AddColumn(GridColumn(QStringLiteral("Nazev"), QStringLiteral("Nazev"), QStringLiteral("Název"))).width = 220;
    tree.SetKeyField(QStringLiteral("ID"));
    tree.SetParentField(QStringLiteral("ParentID"));
    tree.SetRootValue(-1);
    tree.SetDataSource(&source);
    tree.resize(320, 260);
    tree.show();
    QApplication::processEvents();
    // Counts open levels by following the first child down from row 0 until a node is closed.
    const auto openLevels = [&tree] {
        int open = 0;
        for (QModelIndex index = tree.TreeModel()->IndexOfRow(0); index.isValid() && tree.isExpanded(index);
             index = tree.TreeModel()->index(0, 0, index))
            ++open;
        return open;
    };
    // Rows are in ID order: row r is level r + 1.
    tree.FocusNode(kLevels - 1);
    QApplication::processEvents();
    EXPECT_EQ(tree.FocusedNode(), kLevels - 1);
    EXPECT_EQ(openLevels(), 0) << "nothing above it opened";
    // Focusing the node at the bound opens the bound's number of levels above it.
    tree.FocusNode(GridTreeViewBase::MaxOpenedLevels);
    QApplication::processEvents();
    EXPECT_EQ(tree.FocusedNode(), GridTreeViewBase::MaxOpenedLevels);
    EXPECT_EQ(openLevels(), GridTreeViewBase::MaxOpenedLevels) << "the levels above it opened to show it";
    tree.collapseAll();
    tree.FocusNode(0);
    tree.setFocus();
    // After collapseAll, "*" on row 0 opens the focused node plus the bound's levels below it, one
    // more than the bound.
    QTest::keyClick(&tree, Qt::Key_Asterisk);
    QApplication::processEvents();
    EXPECT_EQ(openLevels(), GridTreeViewBase::MaxOpenedLevels + 1);
}
