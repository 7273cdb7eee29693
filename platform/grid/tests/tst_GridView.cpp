/*
 * Drives a shown GridView over a five-record GridFixtureTable with mouse clicks, keys and direct
 * calls. It checks that the view's focused row and the dataset's cursor stay together through
 * sorting, grouping, filtering, edits, appends, deletes and bulk reloads. The fixture links the
 * table through a DataSource. Tests then add columns, groups, bands, filters or a navigator.
 * Grouped tests print the group model and the laid-out rows as indented lines and compare them
 * with a freshly built model, so a mismatch reads as text. Several tests save screenshots.
 */
#include "gridFixture.h"
#include "koGridDataModel.h"
#include "koGridFilterDialog.h"
#include "koGridGroupModel.h"
#include "koGridNavigator.h"
#include "koGridHeaderOperations.h"
#include "koGridView.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Creates the screenshots folder under the working directory on every call, so saving to the
// returned path never fails for a missing folder.
QString ShotPath(const QString &name)
{
    QDir().mkpath(QStringLiteral("screenshots"));
    return QStringLiteral("screenshots/%1.png").arg(name);
}

class GridViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Dataset rows 0 to 4 hold Čermák 9 B, Adámek 10 A, Chalupa 3 B, Dvořák 7 A and Hrubý 1 C;
        // only Chalupa is added with false as its fourth value. This order matches no sort, and
        // the tests use these rows by number.
        table.Add(QStringLiteral("Čermák"), 9, QStringLiteral("B"));
        table.Add(QStringLiteral("Adámek"), 10, QStringLiteral("A"));
        table.Add(QStringLiteral("Chalupa"), 3, QStringLiteral("B"), false);
        table.Add(QStringLiteral("Dvořák"), 7, QStringLiteral("A"));
        table.Add(QStringLiteral("Hrubý"), 1, QStringLiteral("C"));
        source.SetDataSet(&table);
        view.resize(600, 300);
        // Binding gives the view one column per table field, and Col looks these columns up by
        // field name.
        view.SetDataSource(&source);
        view.show();
    }

    int Col(const char *name) const { return view.ColumnIndex(QString::fromUtf8(name)); }
    GridColumn &Column(int c) { return view.Column(c); }
    // Dataset column 1 is Jmeno. The row is a dataset row, not a position in the view's order.
    QString NameAt(int row) { return table.ValueAt(row, 1).toString(); }
    QString FocusedName() { return NameAt(view.FocusedRow()); }
    // Clicks the centre of a cell found by dataset row and view column, so the click hits the
    // record wherever sorting or grouping has placed it.
    void RowClick(int row, int column, Qt::MouseButton button = Qt::LeftButton)
    {
        const QRect r = view.CellRect(row, column);
        QTest::mouseClick(view.viewport(), button, {}, r.center());
    }

    // Members are destroyed in reverse order, so the view goes first, before the source and the
    // table it reads.
    GridFixtureTable table;
    DataSource source;
    GridView view;
};

} // namespace

TEST_F(GridViewTest, TheFocusedRowAndTheCursorFollowEachOther)
{
    view.SetSortKeys({{Col("Jmeno"), Qt::AscendingOrder}});
    // Moving the dataset cursor moves the view's focus to the same record.
    table.Locate(QStringLiteral("Jmeno"), QStringLiteral("Dvořák"));
    EXPECT_EQ(FocusedName(), QStringLiteral("Dvořák"));

    view.First(); // the grid's order: Adámek first, although it is the dataset's second row
    EXPECT_EQ(table.FieldByName(QStringLiteral("Jmeno"))->AsString(), QStringLiteral("Adámek"));
    view.Next();
    EXPECT_EQ(table.FieldByName(QStringLiteral("Jmeno"))->AsString(), QStringLiteral("Čermák"));
    EXPECT_FALSE(view.IsFirst());
    // Sorted by name, Chalupa is last, because ch sorts after h.
    view.Last();
    EXPECT_TRUE(view.IsLast());
    EXPECT_EQ(table.FieldByName(QStringLiteral("Jmeno"))->AsString(), QStringLiteral("Chalupa"));

    // Finds the record by its ID field and moves the dataset cursor there.
    ASSERT_TRUE(view.LocateByID(4));
    EXPECT_EQ(table.FieldByName(QStringLiteral("ID"))->AsInteger(), 4);

    // A click moves the dataset; an appended record gets the focus where the grid sorts it.
    RowClick(4, Col("Jmeno"));
    // RecNo counts from 1, so dataset row 4 (Hrubý) is record 5.
    EXPECT_EQ(table.RecNo(), 5);
    // Bednář sorts right after Adámek, so it takes position 1 in the shown order although it is
    // the dataset's last row.
    table.Add(QStringLiteral("Bednář"), 2);
    EXPECT_EQ(FocusedName(), QStringLiteral("Bednář"));
    EXPECT_EQ(view.RowsInOrder().indexOf(view.FocusedRow()), 1);
}

TEST_F(GridViewTest, AClickOnAHeadingSortsByItsColumnAndASecondOneReverses)
{
    QHeaderView *header = view.header();
    const int section = Col("Jmeno");
    const QPoint heading(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                         header->height() / 2);
    // The names as the rows show them, from the top.
    const auto names = [this, section] {
        QStringList shown;
        for (int row = 0; row < view.model()->rowCount(); ++row)
            shown << view.model()->index(row, section).data().toString();
        return shown;
    };
    // The first click on a heading sorts ascending by that column.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, heading);
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Adámek"), QStringLiteral("Čermák"), QStringLiteral("Dvořák"),
                                    QStringLiteral("Hrubý"), QStringLiteral("Chalupa")}));
    // A second click on the same heading reverses the order.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, heading);
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Chalupa"), QStringLiteral("Hrubý"), QStringLiteral("Dvořák"),
                                    QStringLiteral("Čermák"), QStringLiteral("Adámek")}));
}

TEST_F(GridViewTest, AFailedAutoPostKeepsTheCursorAndReportsIt)
{
    table.First();
    // Jmeno is made required and then cleared in an open edit. The click on another row makes the
    // view post first; the post fails, the message goes to onError and the move is dropped.
    table.FieldByName(QStringLiteral("Jmeno"))->SetRequired(true);
    table.Edit();
    table.FieldByName(QStringLiteral("Jmeno"))->Clear();
    QString message;
    view.onError = [&](const QString &m) { message = m; };
    RowClick(3, Col("Jmeno"));
    EXPECT_FALSE(message.isEmpty());
    // Still the first record: the failed post stopped the cursor from moving.
    EXPECT_EQ(table.RecNo(), 1);
    EXPECT_TRUE(table.IsEditing()) << "the edit is kept, nothing is lost";
}

TEST_F(GridViewTest, GroupsKeepTheirExpandedStateAcrossChanges)
{
    const int trida = Col("Trida");
    // Grouped by Trida, which gives three group rows, A, B and C, in that order.
    view.SetGroupColumns({trida});
    GridGroupModel *groups = view.GroupModel();
    ASSERT_EQ(groups->rowCount(), 3);
    // Only B is opened, so the later checks can tell kept state from default state.
    view.expand(groups->index(1, 0)); // B
    table.Locate(QStringLiteral("Jmeno"), QStringLiteral("Hrubý"));
    table.Edit();
    // Hrubý is in group C. The post and Refresh renew the data under the groups, which must still
    // keep A closed and B open.
    table.FieldByName(QStringLiteral("Pocet"))->SetAsInteger(42);
    table.Post();
    table.Refresh();
    ASSERT_EQ(groups->rowCount(), 3);
    EXPECT_FALSE(view.isExpanded(groups->index(0, 0)));
    EXPECT_TRUE(view.isExpanded(groups->index(1, 0)));
    EXPECT_TRUE(view.isExpanded(groups->index(2, 0))) << "the focused record's group opened to show it";
}

TEST_F(GridViewTest, IncrementalSearchFindsAndOpensTheGroup)
{
    view.SetGroupColumns({Col("Trida")});
    // Typed keys search the Jmeno column.
    view.SetIncSearchColumn(Col("Jmeno"));
    view.setFocus();
    // All groups are closed, so the match has to open its own group.
    view.collapseAll();
    // Only Chalupa starts with ch (Čermák starts with Č), and Chalupa sits in group B, group row
    // 1.
    QTest::keyClicks(&view, QStringLiteral("ch"));
    EXPECT_EQ(FocusedName(), QStringLiteral("Chalupa"));
    EXPECT_TRUE(view.isExpanded(view.GroupModel()->index(1, 0)));
    EXPECT_EQ(table.FieldByName(QStringLiteral("Jmeno"))->AsString(), QStringLiteral("Chalupa"));
    // No name starts with xyz, so IncSearch reports false and the focus stays where it was.
    EXPECT_FALSE(view.IncSearch(QStringLiteral("xyz")));
}

TEST_F(GridViewTest, ButtonPropertiesAndProgressStylesArePerRow)
{
    QList<int> clicked;
    GridColumn button(QStringLiteral("Akce"), QString(), QStringLiteral("Akce"), GridCellKind::Button);
    // Called per row: the caption is fixed and enabled comes from dataset column 4. Chalupa, row
    // 2, was added with false there, so its button is disabled.
    button.onGetButtonProperties = [this](int row, GridButtonProperties &p) {
        p.caption = QStringLiteral("Otevřít");
        p.enabled = table.ValueAt(row, 4).toBool();
    };
    button.onButtonClick = [&](int row) { clicked << row; };
    GridColumn progress(QStringLiteral("Stav"), QStringLiteral("Pocet"), QStringLiteral("Stav"), GridCellKind::ProgressBar);
    // The bar reads Pocet, with 10 as its maximum.
    progress.progressMax = 10;
    QList<int> styled;
    progress.onGetProgressStyle = [&](int row, GridProgressStyle &style) {
        styled << row;
        style.barColor = row % 2 ? Qt::red : Qt::green;
    };
    view.AddColumn(GridColumn(QStringLiteral("Jmeno"), QStringLiteral("Jmeno"), QStringLiteral("Jméno")));
    view.AddColumn(button);
    view.AddColumn(progress);
    QApplication::processEvents();
    // Grabbing the widget paints it, and painting asks onGetProgressStyle once per painted row;
    // all five rows fit.
    const QImage shot = view.grab().toImage();
    EXPECT_GE(styled.size(), 5);

    RowClick(0, 1); // active: the click reaches the handler although the grid is read-only
    RowClick(2, 1); // inactive: the button is disabled
    // Only row 0 is recorded, because the click on row 2 hit a disabled button.
    EXPECT_EQ(clicked, QList<int>{0});
}

TEST_F(GridViewTest, LayoutRoundTripAndAChangedColumnSet)
{
    // Every kind of layout state is changed before saving: a hidden column, a moved column, a
    // width, a sort, a group and a filter.
    view.SetColumnVisible(Col("Poznamka"), false);
    view.header()->moveSection(view.header()->visualIndex(Col("Pocet")), 0);
    view.setColumnWidth(Col("Jmeno"), 222);
    view.SetSortKeys({{Col("Pocet"), Qt::DescendingOrder}});
    view.SetGroupColumns({Col("Trida")});
    GridFilterCondition active;
    active.column = Col("Aktivni");
    active.op = GridFilterCondition::Equal;
    active.value = true;
    // Aktivni equal to true leaves four records, all but Chalupa.
    view.SetFilterConditions({active});
    const QByteArray layout = view.SaveLayout();

    // The same columns.
    GridView same;
    same.SetDataSource(&source);
    ASSERT_TRUE(same.RestoreLayout(layout));
    EXPECT_EQ(same.VisibleColumns(), view.VisibleColumns());
    EXPECT_EQ(same.columnWidth(same.ColumnIndex(QStringLiteral("Jmeno"))), 222);
    EXPECT_EQ(same.SortKeys(), view.SortKeys());
    EXPECT_EQ(same.GroupColumns(), view.GroupColumns());
    // The filter came back with the layout, so four of the five records are shown.
    EXPECT_EQ(same.RecordCountShown(), 4);

    // Another column set: Trida is gone, Novy is new; what still matches is restored, nothing fails.
    GridView changed;
    // The layout is restored by column name: Novy is unknown to it, Trida is missing, and the
    // other three names match.
    changed.AddColumn(GridColumn(QStringLiteral("Novy"), QStringLiteral("ID"), QStringLiteral("Nový")));
    changed.AddColumn(GridColumn(QStringLiteral("Jmeno"), QStringLiteral("Jmeno")));
    changed.AddColumn(GridColumn(QStringLiteral("Pocet"), QStringLiteral("Pocet")));
    changed.AddColumn(GridColumn(QStringLiteral("Aktivni"), QStringLiteral("Aktivni"), {}, GridCellKind::CheckBox));
    changed.SetDataSource(&source);
    ASSERT_TRUE(changed.RestoreLayout(layout));
    // Pocet had been moved first, and Jmeno and Aktivni keep their order after it. Novy is unknown
    // to the layout and goes last, giving indices 2, 1, 3, 0.
    EXPECT_EQ(changed.VisibleColumns(), (QList<int>{2, 1, 3, 0}));
    // The grouping column Trida does not exist here, so no grouping is restored; the Pocet sort
    // key still matches and is kept.
    EXPECT_TRUE(changed.GroupColumns().isEmpty());
    EXPECT_EQ(changed.SortKeys().size(), 1);
    EXPECT_EQ(changed.RecordCountShown(), 4);

    // Damaged layouts change nothing.
    for (const QByteArray &bad : {QByteArray(), QByteArray("garbage"), layout.left(layout.size() / 2)}) {
        // An empty array, text that is no layout and a layout cut in half each fail, and the
        // columns stay as the good layout left them.
        EXPECT_FALSE(changed.RestoreLayout(bad));
        EXPECT_EQ(changed.VisibleColumns(), (QList<int>{2, 1, 3, 0}));
    }
}

TEST_F(GridViewTest, HeaderMenuOffersRegisteredOperations)
{
    int runs = 0;
    // The entry goes into a registry held outside any view. The returned id is what removes it
    // later.
    const int id = AddGridHeaderOperation({QStringLiteral("Zkouška"), QStringLiteral("Exportovat do"), [&](GridView *v) {
                                                    EXPECT_EQ(v, &view);
                                                    ++runs;
                                                }});
    const auto submenuOf = [](QMenu *menu) -> QMenu * {
        for (QAction *a : menu->actions())
            if (a->menu() && a->text() == QStringLiteral("Exportovat do"))
                return a->menu();
        return nullptr;
    };
    // A menu built for the Jmeno heading. The entry appears in a submenu named by its second
    // string.
    const std::unique_ptr<QMenu> menu = view.CreateHeaderMenu(Col("Jmeno"));
    QMenu *submenu = submenuOf(menu.get());
    ASSERT_NE(submenu, nullptr);
    submenu->actions().first()->trigger();
    EXPECT_EQ(runs, 1);
    // Sorting through the menu.
    menu->actions().at(1)->trigger();
    // The menu's second action had sorted the column descending.
    EXPECT_EQ(view.SortKeys().first().order, Qt::DescendingOrder);

    // An entry taken back (its library going away) is no longer offered, and nothing of it is kept.
    const qsizetype before = GridHeaderOperations().size();
    // The registry is not tied to this view, so the test removes its own entry and leaves other
    // menus as they were.
    RemoveGridHeaderOperation(id);
    EXPECT_EQ(GridHeaderOperations().size(), before - 1);
    const std::unique_ptr<QMenu> later = view.CreateHeaderMenu(Col("Jmeno"));
    EXPECT_EQ(submenuOf(later.get()), nullptr);
}

TEST_F(GridViewTest, ADragCarriesTheDataSetRowsOfTheRecords)
{
    // Ungrouped and unsorted, group-model row 3 is dataset row 3. The drag data carries that row
    // number as text.
    const QModelIndex index = view.GroupModel()->index(3, 0);
    std::unique_ptr<QMimeData> mime(view.GroupModel()->mimeData({index}));
    EXPECT_EQ(mime->data(QStringLiteral("application/x-kolmar-grid-rows")), QByteArray("3"));
}

TEST_F(GridViewTest, ScreenshotOfAGroupedFilteredGridWithEachCellKind)
{
    MemTable kinds;
    kinds.AddFieldDef(QStringLiteral("ID"), FieldType::AutoInc);
    kinds.AddFieldDef(QStringLiteral("Nazev"), FieldType::String, 40);
    kinds.AddFieldDef(QStringLiteral("Cena"), FieldType::Float);
    kinds.AddFieldDef(QStringLiteral("Datum"), FieldType::Date);
    kinds.AddFieldDef(QStringLiteral("Hotovo"), FieldType::Boolean);
    kinds.AddFieldDef(QStringLiteral("Obrazek"), FieldType::Graphic);
    kinds.AddFieldDef(QStringLiteral("Popis"), FieldType::Memo);
    kinds.AddFieldDef(QStringLiteral("Typ"), FieldType::Integer);
    kinds.AddFieldDef(QStringLiteral("Skupina"), FieldType::String, 20);
    // CreateDataSet fixes the field definitions before any record is appended.
    kinds.CreateDataSet();
    const QColor colors[] = {Qt::red, Qt::darkGreen, Qt::blue, Qt::darkYellow, Qt::magenta};
    const char *names[] = {"Žluťoučký kůň", "Čtvrtletní test", "Úterní cvičení", "Šestá lekce", "Řešení úloh"};
    for (int i = 0; i < 5; ++i) {
        kinds.Append();
        kinds.FieldByName(QStringLiteral("Nazev"))->SetAsString(QString::fromUtf8(names[i]));
        // Cena runs 12.5, 25, 37.5, 50 and 62.5.
        kinds.FieldByName(QStringLiteral("Cena"))->SetAsFloat(12.5 * (i + 1));
        kinds.FieldByName(QStringLiteral("Datum"))->SetValue(QDate(2026, 9, 1 + i));
        kinds.FieldByName(QStringLiteral("Hotovo"))->SetAsBoolean(i % 2 == 0);
        kinds.FieldByName(QStringLiteral("Obrazek"))->SetAsBytes(GridFixturePicture(colors[i], 16));
        kinds.FieldByName(QStringLiteral("Popis"))->SetAsString(QStringLiteral("Dlouhý popis číslo %1, který se zalomí do dalšího řádku buňky.").arg(i + 1));
        kinds.FieldByName(QStringLiteral("Typ"))->SetAsInteger(i % 2);
        // The first three records form one group and the last two the other.
        kinds.FieldByName(QStringLiteral("Skupina"))->SetAsString(i < 3 ? QStringLiteral("Přírodopis") : QStringLiteral("Čeština"));
        kinds.Post();
    }
    DataSource src;
    src.SetDataSet(&kinds);
    GridView grid;
    grid.resize(900, 420);
    // AddColumn returns the added column, so its width can be set in place.
    grid.AddColumn(GridColumn(QStringLiteral("Nazev"), QStringLiteral("Nazev"), QStringLiteral("Název"))).width = 150;
    GridColumn cena(QStringLiteral("Cena"), QStringLiteral("Cena"), QStringLiteral("Cena"), GridCellKind::Number);
    cena.format = QStringLiteral("%.2f");
    cena.width = 70;
    grid.AddColumn(cena);
    GridColumn datum(QStringLiteral("Datum"), QStringLiteral("Datum"), QStringLiteral("Datum"), GridCellKind::Date);
    datum.width = 80;
    grid.AddColumn(datum);
    GridColumn hotovo(QStringLiteral("Hotovo"), QStringLiteral("Hotovo"), QStringLiteral("Hotovo"), GridCellKind::CheckBox);
    hotovo.width = 60;
    grid.AddColumn(hotovo);
    GridColumn obrazek(QStringLiteral("Obrazek"), QStringLiteral("Obrazek"), QStringLiteral("Obrázek"), GridCellKind::Picture);
    obrazek.width = 60;
    grid.AddColumn(obrazek);
    GridColumn typ(QStringLiteral("Typ"), QStringLiteral("Typ"), QStringLiteral("Druh"), GridCellKind::ImageCombo);
    QPixmap dot(12, 12);
    dot.fill(Qt::darkCyan);
    typ.items = {{0, QIcon(dot), QStringLiteral("Výklad")}, {1, QIcon(), QStringLiteral("Cvičení")}};
    grid.AddColumn(typ);
    // progressMax equals the largest Cena, 62.5, so that record would show a full bar; the filter
    // below hides it.
    GridColumn stav(QStringLiteral("Stav"), QStringLiteral("Cena"), QStringLiteral("Stav"), GridCellKind::ProgressBar);
    stav.progressMax = 62.5;
    grid.AddColumn(stav);
    GridColumn akce(QStringLiteral("Akce"), QString(), QStringLiteral("Akce"), GridCellKind::Button);
    akce.width = 80;
    akce.onGetButtonProperties = [](int row, GridButtonProperties &p) { p.caption = row % 2 ? QStringLiteral("Zrušit") : QStringLiteral("Otevřít"); };
    grid.AddColumn(akce);
    GridColumn popis(QStringLiteral("Popis"), QStringLiteral("Popis"), QStringLiteral("Popis"), GridCellKind::Memo);
    popis.width = 200;
    grid.AddColumn(popis);
    GridColumn skupina(QStringLiteral("Skupina"), QStringLiteral("Skupina"), QStringLiteral("Předmět"));
    skupina.visible = false;
    // Hidden, this column still groups the rows through SetGroupColumns.
    grid.AddColumn(skupina);
    grid.SetDataSource(&src);
    grid.SetCellAutoHeight(true);
    grid.SetGroupColumns({grid.ColumnIndex(QStringLiteral("Skupina"))});
    // Column 0 is Nazev.
    grid.SetSortKeys({{0, Qt::AscendingOrder}});
    GridFilterCondition notLast;
    // Column 1 is Cena. Less than 60 drops only the 62.5 record, which leaves four shown.
    notLast.column = 1;
    notLast.op = GridFilterCondition::Less;
    notLast.value = 60;
    grid.SetFilterConditions({notLast});
    grid.expandAll();
    grid.show();
    QApplication::processEvents();
    EXPECT_EQ(grid.RecordCountShown(), 4);
    EXPECT_TRUE(grid.grab().save(ShotPath(QStringLiteral("grid_cell_kinds"))));
}

TEST_F(GridViewTest, BandsSpanTheirColumnsAsTheyAreShown)
{
    // Two bands over the fixture's columns; Poznamka belongs to neither and is hidden below.
    view.SetBands({{QStringLiteral("Základní informace"), {Col("ID"), Col("Jmeno")}},
                   {QStringLiteral("Hodnocení"), {Col("Pocet"), Col("Trida"), Col("Aktivni")}}});
    view.SetBandHeadersVisible(true);
    view.SetColumnVisible(Col("Poznamka"), false);
    view.setColumnWidth(Col("ID"), 40);
    view.setColumnWidth(Col("Jmeno"), 150);
    QApplication::processEvents();
    // ID at 40 plus Jmeno at 150 makes the first band 190 pixels wide.
    EXPECT_EQ(view.BandRect(0).width(), 190);
    // The second band starts where the first one ends.
    EXPECT_EQ(view.BandRect(1).left(), 190);
    view.SetColumnVisible(Col("Trida"), false);
    // Hiding Trida shrinks its band to the two columns still shown.
    EXPECT_EQ(view.BandRect(1).width(), view.columnWidth(Col("Pocet")) + view.columnWidth(Col("Aktivni")));
    // The header sits below the bands and the rows below the header.
    EXPECT_GT(view.header()->geometry().top(), 1);
    EXPECT_GE(view.viewport()->geometry().top(), view.header()->geometry().bottom());
    QDir().mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(view.grab().save(ShotPath(QStringLiteral("grid_banded"))));
    view.SetBandHeadersVisible(false);
    // Without bands, the header goes back to the top.
    EXPECT_LE(view.header()->geometry().top(), 1);
}

TEST_F(GridViewTest, FilterPanelSwitchesTheFilterAndIndicatorMarksTheFocusedRecord)
{
    view.SetIndicatorVisible(true);
    view.SetFilterPanelVisible(true);
    int changes = 0;
    QObject::connect(&view, &GridView::FilterChanged, [&] { ++changes; });
    GridFilterCondition ids;
    ids.column = Col("ID");
    ids.op = GridFilterCondition::InList;
    ids.ids = {1, 3};
    ids.displayText = QStringLiteral("vybraní žáci");
    GridFilterCondition count;
    count.column = Col("Pocet");
    count.op = GridFilterCondition::Greater;
    count.value = 2;
    // Both conditions have to hold, and two records pass them.
    view.SetFilterConditions({ids, count});
    EXPECT_EQ(view.RecordCountShown(), 2);
    // The in-list condition shows its displayText instead of the list of IDs, and conditions are
    // joined with a.
    EXPECT_EQ(view.FilterText(), QStringLiteral("ID v seznamu vybraní žáci a Pocet > 2"));
    auto *check = view.findChild<QCheckBox *>();
    ASSERT_NE(check, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(check->isVisible());
    // The panel's check box switches the filter off without clearing its conditions.
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(5, check->height() / 2));
    EXPECT_FALSE(view.FilterActive());
    EXPECT_EQ(view.RecordCountShown(), 5) << "switched off, the filter is kept";
    view.SetFilterActive(true);
    EXPECT_EQ(view.RecordCountShown(), 2);
    // At least three FilterChanged signals: the conditions set, the filter switched off, and
    // switched back on.
    EXPECT_GE(changes, 3);

    // The indicator sits left of the rows; a click on it focuses that row.
    EXPECT_EQ(view.viewport()->geometry().left(), 14 + view.frameWidth());
    // The record with ID 3 is put into edit for the screenshot; Cancel at the end closes that
    // edit.
    table.Locate(QStringLiteral("ID"), 3);
    table.Edit();
    bool cornerDrawn = false;
    // The callback only records that a corner rect of non-zero height was passed, and it leaves
    // done false.
    view.onCustomDrawIndicatorHeader = [&](QPainter *, const QRect &rect, bool &done) {
        cornerDrawn = rect.height() > 0;
        done = false;
    };
    QApplication::processEvents();
    EXPECT_TRUE(view.grab().save(ShotPath(QStringLiteral("grid_filter_panel"))));
    EXPECT_TRUE(cornerDrawn);
    table.Cancel();
}

TEST_F(GridViewTest, KeysReachTheFormFirstAndStylesComeFromTheRepository)
{
    view.setFocus();
    table.First();
    int f8 = 0;
    // onKeyDown sees each key before the view does. Setting handled stops the view's own handling
    // of that key.
    view.onKeyDown = [&](QKeyEvent *event, bool &handled) {
        if (event->key() == Qt::Key_F8 || event->key() == Qt::Key_Down) {
            ++f8;
            handled = event->key() == Qt::Key_F8;
        }
    };
    QTest::keyClick(&view, Qt::Key_F8);
    QTest::keyClick(&view, Qt::Key_Down); // seen, not handled: the view moves on
    EXPECT_EQ(f8, 2);
    // Only Down moved the cursor, from record 1 to record 2; F8 was handled by the callback.
    EXPECT_EQ(table.RecNo(), 2);

    GridStyleRepository styles;
    GridCellStyle &title = styles.FindOrCreate(12, true, false, false);
    // The same arguments return the same style object, and no second one is made.
    EXPECT_EQ(&styles.FindOrCreate(12, true, false, false), &title);
    EXPECT_EQ(styles.Count(), 1);
    title.background = QColor(0xe1, 0xf8, 0xe0);
    view.SetContentStyle(&title);
    // Merging needs equal values next to each other, hence the sort by Trida.
    Column(Col("Trida")).mergeEqualCells = true;
    view.SetSortKeys({{Col("Trida"), Qt::AscendingOrder}});
    QList<int> rows;
    // Called for each painted cell, with the view's content style already applied to style.
    view.onGetContentStyle = [&](int row, int, GridCellStyle &style) {
        rows << row;
        EXPECT_TRUE(style.font.bold()) << "the view's style comes first";
    };
    QApplication::processEvents();
    EXPECT_TRUE(view.grab().save(ShotPath(QStringLiteral("grid_styles_merged"))));
    EXPECT_FALSE(rows.isEmpty());
}

TEST_F(GridViewTest, NavigatorMovesThroughTheViewAndMarksBookmarks)
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    // The view moves into a form so that the navigator sits below it.
    view.setParent(&form);
    layout->addWidget(&view);
    GridNavigator navigator;
    layout->addWidget(&navigator);
    navigator.SetView(&view);
    navigator.SetHint(GridNavigator::First, QStringLiteral("První záznam"));
    view.SetSortKeys({{Col("Jmeno"), Qt::AscendingOrder}});
    // Sorted by name, First goes to Adámek, and Prior has no record before it.
    navigator.Click(GridNavigator::First);
    EXPECT_EQ(table.FieldByName(QStringLiteral("Jmeno"))->AsString(), QStringLiteral("Adámek"));
    EXPECT_FALSE(navigator.ButtonOf(GridNavigator::Prior)->isEnabled());
    EXPECT_TRUE(navigator.ButtonOf(GridNavigator::Next)->isEnabled());
    // The bookmark is taken on Adámek.
    navigator.Click(GridNavigator::SaveBookmark);
    navigator.Click(GridNavigator::Last);
    EXPECT_EQ(table.FieldByName(QStringLiteral("Jmeno"))->AsString(), QStringLiteral("Chalupa"));
    EXPECT_FALSE(navigator.ButtonOf(GridNavigator::Last)->isEnabled());
    // From the last record, the bookmark leads back to Adámek.
    navigator.Click(GridNavigator::GotoBookmark);
    EXPECT_EQ(table.FieldByName(QStringLiteral("Jmeno"))->AsString(), QStringLiteral("Adámek"));
    navigator.Click(GridNavigator::Filter);
    EXPECT_TRUE(view.FilterPanelVisible());

    int corner = 0;
    view.onIndicatorHeaderMouseDown = [&] { ++corner; };
    QList<int> drawn;
    // Each indicator cell is reported; row 2 alone gets its own fill and done set.
    view.onCustomDrawIndicatorCell = [&](QPainter *painter, const QRect &rect, int row, bool &done) {
        drawn << row;
        if (row == 2) {
            painter->fillRect(rect.adjusted(1, 1, -1, -1), QColor(0xff, 0xc0, 0x40));
            done = true;
        }
    };
    view.SetIndicatorVisible(true);
    form.resize(600, 320);
    form.show();
    QApplication::processEvents();
    QWidget *indicator = nullptr;
    // The indicator is found as the view's direct child that is exactly 14 pixels wide.
    for (QWidget *w : view.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w->geometry().width() == 14)
            indicator = w;
    ASSERT_NE(indicator, nullptr);
    // The click near the top of the indicator lands on its header corner and reaches
    // onIndicatorHeaderMouseDown.
    QTest::mouseClick(indicator, Qt::LeftButton, {}, QPoint(5, 3));
    EXPECT_EQ(corner, 1);
    EXPECT_TRUE(form.grab().save(ShotPath(QStringLiteral("grid_navigator"))));
    EXPECT_TRUE(drawn.contains(2));
    view.setParent(nullptr); // the fixture owns the view, not the form
}

TEST_F(GridViewTest, NextAndPriorWalkTheShownOrderThroughGroups)
{
    // Three runs, each sorted by Pocet descending: ungrouped, grouped by Trida, and grouped by
    // Trida then Jmeno.
    for (const QList<int> &groups : {QList<int>{}, QList<int>{Col("Trida")}, QList<int>{Col("Trida"), Col("Jmeno")}}) {
        view.SetGroupColumns(groups);
        view.SetSortKeys({{Col("Pocet"), Qt::DescendingOrder}});
        const QList<int> order = view.RowsInOrder();
        ASSERT_EQ(order.size(), 5);
        QList<int> forward, backward;
        view.First();
        EXPECT_TRUE(view.IsFirst());
        // The guard caps the walk at ten steps, so a Next that never reaches the end cannot loop
        // forever.
        for (int guard = 0; guard < 10; ++guard) {
            forward << view.FocusedRow();
            if (view.IsLast())
                break;
            view.Next();
        }
        EXPECT_EQ(forward, order) << "groups: " << groups.size();
        view.Next(); // stays on the last record
        EXPECT_EQ(view.FocusedRow(), order.last());
        for (int guard = 0; guard < 10; ++guard) {
            backward.prepend(view.FocusedRow());
            if (view.IsFirst())
                break;
            view.Prior();
        }
        EXPECT_EQ(backward, order) << "groups: " << groups.size();
    }
}

namespace {

// The rows of a group model as lines: group rows with their record count, records with their name, indented.
QStringList Outline(const GridGroupModel &model, int nameColumn, const QModelIndex &parent = {}, int depth = 0)
{
    QStringList lines;
    // Each group row adds a level of two spaces, so a two-level grouping prints groups, then
    // subgroups, then records.
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex i = model.index(r, 0, parent);
        const QString indent(depth * 2, QLatin1Char(' '));
        if (model.IsGroupRow(i)) {
            lines << indent + i.data().toString() + QStringLiteral(" (%1)").arg(model.RecordCount(i));
            lines << Outline(model, nameColumn, i, depth + 1);
        } else {
            lines << indent + i.siblingAtColumn(nameColumn).data().toString();
        }
    }
    return lines;
}

} // namespace

TEST_F(GridViewTest, AGroupedGridTakesPostsAppendsAndDeletesInPlace)
{
    // Forty more records, Žák 00 to Žák 39, with Pocet i and Trida cycling A, B, C, give 45
    // records in all, so the view can scroll.
    for (int i = 0; i < 40; ++i)
        table.Add(QStringLiteral("Žák %1").arg(i, 2, 10, QLatin1Char('0')), i, QString(QLatin1Char('A' + i % 3)));
    const int name = Col("Jmeno");
    view.SetGroupColumns({Col("Trida")});
    view.SetSortKeys({{name, Qt::AscendingOrder}});
    view.expandAll();
    GridGroupModel *groups = view.GroupModel();
    // A reset would mean the model was rebuilt; layoutChanged counts regroups.
    QSignalSpy resets(groups, &QAbstractItemModel::modelReset);
    QSignalSpy layouts(groups, &QAbstractItemModel::layoutChanged);
    // The same rows grouped afresh: the model changed in place must always read like it.
    auto fresh = [&] {
        // A fresh model over the same sort model and group columns is the reference that the
        // changed-in-place model is compared to.
        GridGroupModel rebuilt;
        rebuilt.SetSourceModel(view.SortModel());
        rebuilt.SetGroupColumns(groups->GroupColumns());
        return Outline(rebuilt, name);
    };
    auto expandedGroups = [&] {
        QStringList open;
        for (int r = 0; r < groups->rowCount(); ++r)
            if (view.isExpanded(groups->index(r, 0)))
                open << groups->index(r, 0).data().toString();
        return open;
    };

    // Žák 20 is in class C (20 mod 3 is 2). Centring it gives a non-zero scroll position that
    // in-place changes must keep.
    table.Locate(QStringLiteral("Jmeno"), QStringLiteral("Žák 20"));
    view.scrollTo(view.currentIndex(), QAbstractItemView::PositionAtCenter);
    const int scroll = view.verticalScrollBar()->value();
    ASSERT_GT(scroll, 0);

    // keepsScroll marks the steps after which the scroll position must not change; layouts is the
    // exact number of layoutChanged signals expected.
    struct Step {
        const char *what;
        std::function<void()> run;
        const char *focused; // the record focused afterwards
        bool keepsScroll = true;
        int layouts = 0; // regroups (layout changes); a post that keeps every group moves its one row at most
    };
    const std::vector<Step> steps = {
        {"a post of another row", [&] {
             table.Locate(QStringLiteral("Jmeno"), QStringLiteral("Žák 17")); // the row above, same group
             table.Edit();
             // Pocet is no sort key here, so the row keeps its place.
             table.FieldByName(QStringLiteral("Pocet"))->SetAsInteger(99);
             table.Post();
             table.Locate(QStringLiteral("Jmeno"), QStringLiteral("Žák 20"));
         }, "Žák 20"},
        {"a post of the focused row", [&] {
             table.Edit();
             table.FieldByName(QStringLiteral("Pocet"))->SetAsInteger(77);
             table.Post();
         }, "Žák 20"},
        {"a post that moves the row within its group", [&] {
             // Renamed and then renamed back, so the row ends where it began.
             table.Edit();
             table.FieldByName(QStringLiteral("Jmeno"))->SetAsString(QStringLiteral("Žák 20b"));
             table.Post();
             table.Edit();
             table.FieldByName(QStringLiteral("Jmeno"))->SetAsString(QStringLiteral("Žák 20"));
             table.Post();
         }, "Žák 20"},
        {"a post that moves the row to another group", [&] {
             // Žák 20 leaves group C for A; no group comes or goes.
             table.Edit();
             table.FieldByName(QStringLiteral("Trida"))->SetAsString(QStringLiteral("A"));
             table.Post();
         }, "Žák 20"},
        {"a post into a new group and back, which comes and goes", [&] {
             table.Edit();
             // D is a new group, and going back to B removes it again: two layout changes in all.
             table.FieldByName(QStringLiteral("Trida"))->SetAsString(QStringLiteral("D"));
             table.Post();
             EXPECT_EQ(Outline(*groups, name), fresh()) << "in the new group";
             table.Edit();
             table.FieldByName(QStringLiteral("Trida"))->SetAsString(QStringLiteral("B"));
             table.Post();
         }, "Žák 20", false, 2},
        {"an append into an existing group", [&] { table.Add(QStringLiteral("Žák 20a"), 1, QStringLiteral("C")); },
         "Žák 20a", false},
        {"a delete of the focused row", [&] { table.Delete(); }, nullptr, false},
        {"a delete of another row", [&] {
             // Žák 05 is in class C, the same group as the focus; after the delete the cursor
             // returns to Žák 20.
             table.Locate(QStringLiteral("Jmeno"), QStringLiteral("Žák 05"));
             table.Delete();
             table.Locate(QStringLiteral("Jmeno"), QStringLiteral("Žák 20"));
         }, "Žák 20", false},
    };
    // All three groups are open after expandAll.
    const QStringList open = expandedGroups();
    ASSERT_EQ(open.size(), 3);
    for (const Step &step : steps) {
        layouts.clear();
        step.run();
        EXPECT_EQ(layouts.count(), step.layouts) << step.what;
        EXPECT_EQ(Outline(*groups, name), fresh()) << step.what;
        EXPECT_EQ(expandedGroups(), open) << step.what;
        if (step.focused) {
            EXPECT_EQ(FocusedName(), QString::fromUtf8(step.focused)) << step.what;
        }
        // After every step, the view's focus and the dataset cursor name the same row.
        EXPECT_EQ(view.FocusedRow(), table.CurrentRow()) << step.what;
        if (step.keepsScroll) {
            EXPECT_EQ(view.verticalScrollBar()->value(), scroll) << step.what;
        }
    }

    // A group comes with its first record and goes with its last; the others stay open and can still be closed.
    table.Add(QStringLiteral("Nováček"), 1, QStringLiteral("0"));
    // Class 0 sorts before A, so the new group becomes row 0 and there are four groups.
    ASSERT_EQ(groups->rowCount(), 4);
    EXPECT_EQ(Outline(*groups, name), fresh());
    EXPECT_EQ(FocusedName(), QStringLiteral("Nováček"));
    EXPECT_TRUE(view.isExpanded(groups->index(0, 0))) << "opened to show the focused record";
    for (int r = 1; r < 4; ++r) {
        EXPECT_TRUE(view.isExpanded(groups->index(r, 0))) << r;
        // Every group row spans all columns, including those shifted down by the new group.
        EXPECT_TRUE(view.isFirstColumnSpanned(r, {})) << r;
    }
    EXPECT_TRUE(view.isFirstColumnSpanned(0, {}));
    // The other groups still close and open as before.
    view.collapse(groups->index(2, 0));
    EXPECT_FALSE(view.isExpanded(groups->index(2, 0)));
    view.expand(groups->index(2, 0));
    // Nováček is focused, so Delete removes it and its group with it.
    table.Delete();
    ASSERT_EQ(groups->rowCount(), 3);
    EXPECT_EQ(Outline(*groups, name), fresh());
    EXPECT_EQ(expandedGroups(), open);
    EXPECT_EQ(resets.count(), 0) << "never rebuilt with a reset";
    view.viewport()->grab().save(ShotPath(QStringLiteral("grid_grouped_in_place")));
}

namespace {

// A line for a row as the grid shows it: group rows with their caption and record count, records with their name,
// indented by their level.
QString ShownLine(const GridView &view, const QModelIndex &index, int nameColumn)
{
    int depth = 0;
    // Counts the parents above the index; each level indents by two spaces.
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        ++depth;
    const GridGroupModel &model = *view.GroupModel();
    const QString text = model.IsGroupRow(index)
                             ? index.data().toString() + QStringLiteral(" (%1)").arg(model.RecordCount(index))
                             : index.siblingAtColumn(nameColumn).data().toString();
    return QString(depth * 2, QLatin1Char(' ')) + text;
}

// The rows the view has laid out, top to bottom (the rows below each other as the keys walk them), each checked
// against the place the view draws it at.
QStringList ViewRows(const GridView &view, int nameColumn)
{
    QStringList lines;
    int y = -1;
    // Walks the rows as the keys would, via indexBelow, from the first group row to the last
    // laid-out row.
    for (QModelIndex i = view.GroupModel()->index(0, 0); i.isValid(); i = view.indexBelow(i)) {
        const QRect r = view.visualRect(i);
        // y is where the next row must start, one pixel below the previous row's bottom; a gap or
        // an overlap adds a marker line.
        if (y >= 0 && r.top() != y)
            lines << QStringLiteral("(drawn at %1, expected at %2)").arg(r.top()).arg(y);
        // For rows inside the viewport, hit-testing the centre must find the same row.
        if (view.viewport()->rect().contains(r.center()) && view.indexAt(r.center()).siblingAtColumn(0) != i)
            lines << QStringLiteral("(another row under the mouse)");
        y = r.bottom() + 1;
        lines << ShownLine(view, i, nameColumn);
    }
    return lines;
}

// The rows the view should show: every group row and, under the open ones, their rows.
QStringList ModelRows(const GridView &view, int nameColumn, const QModelIndex &parent = {})
{
    QStringList lines;
    const GridGroupModel &model = *view.GroupModel();
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex i = model.index(r, 0, parent);
        lines << ShownLine(view, i, nameColumn);
        // Records under a closed group are left out, as the view hides them.
        if (model.IsGroupRow(i) && view.isExpanded(i))
            lines << ModelRows(view, nameColumn, i);
    }
    return lines;
}

} // namespace

// A person picks a record in a grouped grid, types a new name or class into the form's field and presses Enter;
// the grid shows the record where its values put it, with the focus on it, whichever way it moved.
TEST_F(GridViewTest, ARecordEditedInTheFormShowsInItsNewPlaceInTheGroupedGrid)
{
    // By class alone, and by class and then activity: records move between groups of the deepest level.
    for (const bool twoLevels : {false, true}) {
        SCOPED_TRACE(twoLevels ? "two levels" : "one level");
        GridFixtureTable people;
        people.Add(QStringLiteral("Čermák"), 9, QStringLiteral("B"));
        people.Add(QStringLiteral("Adámek"), 10, QStringLiteral("A"));
        people.Add(QStringLiteral("Chalupa"), 3, QStringLiteral("B"), false);
        people.Add(QStringLiteral("Dvořák"), 7, QStringLiteral("A"));
        people.Add(QStringLiteral("Hrubý"), 1, QStringLiteral("C"));
        // 24 more records with Trida cycling by i and Aktivni alternating by i. Classes start with
        // A 10, B 10 and C 9 records.
        for (int i = 0; i < 24; ++i)
            people.Add(QStringLiteral("Žák %1").arg(i, 2, 10, QLatin1Char('0')), i, QString(QLatin1Char('A' + i % 3)), i % 2);
        DataSource peopleSource;
        peopleSource.SetDataSet(&people);
        QWidget window;
        auto *grid = new GridView(&window);
        auto *name = new QLineEdit(&window);
        auto *group = new QLineEdit(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(grid);
        layout->addWidget(name);
        layout->addWidget(group);
        // The form's fields write the focused record when Enter is pressed.
        for (auto [edit, field] : {std::pair{name, "Jmeno"}, std::pair{group, "Trida"}})
            QObject::connect(edit, &QLineEdit::returnPressed, &window, [&people, edit = edit, field = field] {
                // Runs from the slot long after the loop has ended, which is why edit and field
                // were copied into it.
                people.Edit();
                people.FieldByName(QString::fromLatin1(field))->SetAsString(edit->text());
                people.Post();
            });
        grid->SetDataSource(&peopleSource);
        const int nameColumn = grid->ColumnIndex(QStringLiteral("Jmeno"));
        QList<int> groupColumns{grid->ColumnIndex(QStringLiteral("Trida"))};
        if (twoLevels)
            groupColumns << grid->ColumnIndex(QStringLiteral("Aktivni"));
        grid->SetGroupColumns(groupColumns);
        grid->SetSortKeys({{nameColumn, Qt::AscendingOrder}});
        grid->expandAll();
        window.resize(600, 1000);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        GridGroupModel *groups = grid->GroupModel();

        auto type = [&](QLineEdit *edit, const QString &text) {
            QTest::mouseClick(edit, Qt::LeftButton);
            edit->setFocus(); // the offscreen platform does not activate the window
            // Ctrl+A selects the field's text, so the typed text replaces it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            for (const QChar ch : text)
                if (ch.unicode() < 128)
                    QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
                else // a Czech letter typed on a Czech keyboard: a key event that carries the letter
                    QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(ch), {});
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        };
        // Finds the dataset row that holds the name and clicks its Jmeno cell, which moves the
        // cursor there.
        auto pick = [&](const QString &who) {
            int row = -1;
            for (int r = 0; r < people.RecordCount(); ++r)
                if (people.ValueAt(r, 1).toString() == who)
                    row = r;
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(row, nameColumn).center());
        };

        // moves and regroups give the exact signal counts each case expects.
        struct Case {
            const char *what;
            const char *record;
            QLineEdit *field;
            const char *typed;
            int groupsAfter;
            int moves;    // rows the model moves: one record at most, none when it stays
            int regroups; // a group that comes or goes regroups as a layout change
            const char *closedGroup = nullptr; // a group closed before the edit
        };
        // Žák 04, 07, 10, 13 and 16 start in B (i mod 3 is 1), and Žák 08 starts in C. Žák 07a
        // still sorts between Žák 04 and Žák 10, so nothing moves, while Žák 99 goes to the end of
        // B.
        const Case cases[] = {
            {"stays put", "Žák 07", name, "Žák 07a", 3, 0, 0},
            {"moves within its group", "Žák 04", name, "Žák 99", 3, 1, 0},
            {"moves to a group after its own", "Žák 10", group, "C", 3, 1, 0},
            {"moves to a group before its own", "Žák 08", group, "A", 3, 1, 0},
            {"moves into a closed group", "Žák 13", group, "C", 3, 1, 0, "C"},
            {"makes a new group", "Žák 16", group, "D", 4, 0, 1},
            {"empties its group", "Žák 16", group, "B", 3, 0, 1},
        };
        QSignalSpy moved(groups, &QAbstractItemModel::rowsMoved);
        QSignalSpy regrouped(groups, &QAbstractItemModel::layoutChanged);
        QSignalSpy inserted(groups, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(groups, &QAbstractItemModel::rowsRemoved);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            // Every group is opened, except the one named in closedGroup.
            for (int r = 0; r < groups->rowCount(); ++r)
                grid->setExpanded(groups->index(r, 0), !c.closedGroup
                                                           || groups->index(r, 0).data(GridRole::GroupPath).toString()
                                                                  != QString::fromUtf8(c.closedGroup));
            QApplication::processEvents();
            pick(QString::fromUtf8(c.record));
            // The spies are cleared after the click, so only the edit's signals count.
            for (QSignalSpy *spy : {&moved, &regrouped, &inserted, &removed})
                spy->clear();
            ASSERT_EQ(people.ValueAt(people.CurrentRow(), 1).toString(), QString::fromUtf8(c.record));
            type(c.field, QString::fromUtf8(c.typed));
            // The focused row must show the typed name or, after a class edit, the record's
            // unchanged name.
            const QString edited = c.field == name ? QString::fromUtf8(c.typed) : QString::fromUtf8(c.record);
            EXPECT_EQ(people.ValueAt(people.CurrentRow(), c.field == name ? 1 : 3).toString(), QString::fromUtf8(c.typed));
            EXPECT_EQ(groups->rowCount(), c.groupsAfter);
            EXPECT_EQ(moved.count(), c.moves);
            EXPECT_EQ(regrouped.count(), c.regroups);
            // A record moves by rowsMoved or by a layout change, never by a removal and an
            // insertion.
            EXPECT_EQ(inserted.count() + removed.count(), 0);
            // The focus stays on the edited record and the cursor with it; a closed group opens to show it.
            EXPECT_EQ(grid->currentIndex().siblingAtColumn(nameColumn).data().toString(), edited);
            EXPECT_EQ(grid->FocusedRow(), people.CurrentRow());
            QApplication::processEvents();
            const QStringList shown = ViewRows(*grid, nameColumn);
            EXPECT_EQ(shown, ModelRows(*grid, nameColumn));
            const QString focusedLine = ShownLine(*grid, grid->currentIndex().siblingAtColumn(0), nameColumn);
            EXPECT_TRUE(shown.contains(focusedLine)) << focusedLine.toStdString();
            for (int r = 0; r < groups->rowCount(); ++r)
                EXPECT_TRUE(grid->isFirstColumnSpanned(r, {})) << r;
            // Laid out afresh, the view shows the same rows.
            grid->doItemsLayout();
            EXPECT_EQ(ViewRows(*grid, nameColumn), shown);
        }
        // B lost two records to C and C one to A; the record that made a group of its own came back to B.
        QStringList counts;
        for (int r = 0; r < groups->rowCount(); ++r)
            counts << groups->index(r, 0).data(GridRole::GroupPath).toString()
                          + QString::number(groups->RecordCount(groups->index(r, 0)));
        // From A 10, B 10, C 9: Žák 10 and 13 go from B to C, Žák 08 from C to A, and Žák 16
        // leaves B and returns. That gives A 11, B 8, C 10.
        EXPECT_EQ(counts, QStringList({QStringLiteral("A11"), QStringLiteral("B8"), QStringLiteral("C10")}));
        window.grab().save(ShotPath(QStringLiteral("grid_grouped_after_edits")));

    }
}

TEST_F(GridViewTest, APreviewRowShowsItsColumnUnderEachRecordAcrossTheColumns)
{
    const int note = Col("Poznamka");
    table.Locate(QStringLiteral("Jmeno"), QStringLiteral("Adámek"));
    table.Edit();
    table.FieldByName(QStringLiteral("Poznamka"))
        ->SetAsString(QStringLiteral("Velmi dlouhá poznámka, která se nevejde na jeden řádek a zalomí se přes několik "
                                     "řádků pod záznamem; co se nevejde ani na tři řádky, skončí třemi tečkami na "
                                     "konci posledního řádku náhledu a dál už se nekreslí nic z toho, co zbývá."));
    table.Post();
    table.Locate(QStringLiteral("Jmeno"), QStringLiteral("Dvořák"));
    table.Edit();
    table.FieldByName(QStringLiteral("Poznamka"))->SetAsString(QStringLiteral("Krátká poznámka"));
    table.Post();
    // Measured before the preview is switched on, as the plain row height to compare with at the
    // end.
    const int plainHeight = view.CellRect(0, Col("Jmeno")).height();
    // With Aktivni hidden, Trida is the rightmost column the preview has to reach.
    view.SetColumnVisible(Col("Aktivni"), false);
    view.SetPreviewColumn(note);
    QApplication::processEvents();

    EXPECT_EQ(view.PreviewColumn(), note);
    EXPECT_TRUE(view.isColumnHidden(note)) << "the preview is no column of its own";
    EXPECT_TRUE(view.ColumnVisible(note)) << "and it comes back as it was";
    // Dataset rows of the three records; the view is unsorted.
    const int adamek = 1, dvorak = 3, hruby = 4;
    const QRect longNote = view.PreviewRect(adamek);
    const QRect shortNote = view.PreviewRect(dvorak);
    const QRect noNote = view.PreviewRect(hruby);
    const int line = view.fontMetrics().lineSpacing();
    // The long note is cut at three lines.
    EXPECT_GE(longNote.height(), 3 * line) << "wrapped up to three lines";
    EXPECT_LT(longNote.height(), 4 * line);
    EXPECT_LT(shortNote.height(), 2 * line);
    EXPECT_EQ(noNote.height(), shortNote.height()) << "an empty preview keeps one line";
    // Under the record's cells, across all the columns shown.
    const QRect cells = view.CellRect(adamek, Col("Jmeno"));
    // The record's cell rect includes the preview area below the cells.
    EXPECT_GE(cells.height(), plainHeight + longNote.height());
    EXPECT_EQ(longNote.bottom(), cells.bottom());
    EXPECT_LE(longNote.left(), cells.left());
    EXPECT_GE(longNote.right() + 1, view.CellRect(adamek, Col("Trida")).right());

    // The text is drawn in the preview area, and the cells above it keep their text.
    const QImage shot = view.viewport()->grab().toImage();
    // Counts pixels darker than gray 160 and takes them as drawn text.
    auto ink = [&](const QRect &area) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += qGray(shot.pixel(x, y)) < 160;
        return n;
    };
    // Skipping two line heights leaves the third line of the long note.
    EXPECT_GT(ink(longNote.adjusted(0, 2 * line, 0, 0)), 20) << "the third line is drawn";
    // Inset from the edges so that borders are not counted; the empty preview holds no text.
    EXPECT_EQ(ink(noNote.adjusted(20, 2, -2, -2)), 0);
    // The part of the cell above the preview, where the record's own text is drawn.
    EXPECT_GT(ink(QRect(cells.left(), cells.top(), cells.width(), cells.height() - longNote.height())), 20);
    shot.save(ShotPath(QStringLiteral("grid_preview_row")));

    // A click on the preview focuses its record; switched off, the column is back and rows even again.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, shortNote.center());
    EXPECT_EQ(FocusedName(), QStringLiteral("Dvořák"));
    // -1 switches the preview off.
    view.SetPreviewColumn(-1);
    EXPECT_FALSE(view.isColumnHidden(note));
    EXPECT_TRUE(view.PreviewRect(adamek).isEmpty());
    EXPECT_EQ(view.CellRect(adamek, Col("Jmeno")).height(), plainHeight);
}

namespace {

// Keys go where a person's keys go: to the widget that has the focus in the dialog.
void Press(QWidget *dialog, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    // Falls back to the dialog itself when nothing inside it has the focus.
    QWidget *target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
    QTest::keyClick(target, key, modifiers);
}

void Type(QWidget *dialog, const QString &text)
{
    // ASCII characters go as ordinary key clicks, and other letters as events that carry the text.
    for (const QChar ch : text)
        if (ch.unicode() < 128)
            QTest::keyClick(dialog->focusWidget(), ch.toLatin1());
        else // a Czech letter typed on a Czech keyboard: a key event that carries the letter
            QTest::sendKeyEvent(QTest::Click, dialog->focusWidget(), Qt::Key_unknown, QString(ch), {});
}

GridFilterDialog *OpenDialog(GridView &view)
{
    GridFilterDialog *dialog = nullptr;
    for (GridFilterDialog *d : view.window()->findChildren<GridFilterDialog *>())
        if (d->isVisible()) // closed ones wait for their deferred deletion
            dialog = d;
    if (dialog) {
        QApplication::setActiveWindow(dialog); // accelerators (Alt+P) work in the active window only
        (void)QTest::qWaitForWindowActive(dialog);
    }
    return dialog;
}

} // namespace

TEST_F(GridViewTest, TheFilterBuilderIsDrivenByKeyboardAndAppliesItsConditions)
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    view.setParent(&form);
    // The fixture owns the view, not the form, also when a check ends the test early.
    const std::unique_ptr<QWidget, void (*)(QWidget *)> giveBack(&view, [](QWidget *w) { w->setParent(nullptr); });
    layout->addWidget(&view);
    GridNavigator navigator;
    layout->addWidget(&navigator);
    navigator.SetView(&view);
    form.resize(600, 320);
    form.show();

    // The navigator's filter button opens the builder; a fresh filter starts at "add a condition".
    QTest::mouseClick(navigator.ButtonOf(GridNavigator::Filter), Qt::LeftButton);
    GridFilterDialog *dialog = OpenDialog(view);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Nastavení filtru"));
    EXPECT_EQ(dialog->focusWidget(), dialog->AddButton());
    // Space on the focused Add button adds a condition and moves the focus into its column box.
    Press(dialog, Qt::Key_Space);
    ASSERT_EQ(dialog->ConditionCount(), 1);
    EXPECT_EQ(dialog->focusWidget(), dialog->ColumnBox(0));
    // The combo box's keyboard search picks Pocet from the typed letters.
    Type(dialog, QStringLiteral("Poc"));
    EXPECT_EQ(dialog->ColumnBox(0)->currentText(), QStringLiteral("Pocet"));
    Press(dialog, Qt::Key_Tab);
    for (int i = 0; i < 5; ++i)
        Press(dialog, Qt::Key_Down); // "je větší nebo rovno"
    Press(dialog, Qt::Key_Tab);
    EXPECT_EQ(dialog->focusWidget(), dialog->ValueEdit(0));
    // A word where Pocet needs a number.
    Type(dialog, QStringLiteral("sedm"));
    Press(dialog, Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible()) << "a bad value keeps the dialog open";
    EXPECT_EQ(dialog->ErrorText(), QStringLiteral("Podmínka 1: „sedm“ není číslo."));
    EXPECT_EQ(dialog->focusWidget(), dialog->ValueEdit(0));
    EXPECT_TRUE(view.FilterConditions().isEmpty()) << "nothing applied yet";
    QApplication::processEvents();
    EXPECT_TRUE(dialog->grab().save(ShotPath(QStringLiteral("grid_filter_dialog_error"))));
    Type(dialog, QStringLiteral("7")); // the bad text was selected, typing replaces it
    Press(dialog, Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible());
    QApplication::processEvents();
    QList<int> shown = view.RowsInOrder();
    std::sort(shown.begin(), shown.end());
    // Pocet 9, 10 and 7 pass at 7 or more; 3 and 1 do not.
    EXPECT_EQ(shown, (QList<int>{0, 1, 3})) << "Pocet >= 7";
    EXPECT_TRUE(view.FilterPanelVisible());
    EXPECT_EQ(view.FilterText(), QStringLiteral("Pocet >= 7"));

    // From the header menu: the condition is there; Alt+P adds one on another column: both must hold.
    std::unique_ptr<QMenu> menu = view.CreateHeaderMenu(Col("Trida"));
    QAction *edit = nullptr;
    for (QAction *a : menu->actions())
        if (a->text() == QStringLiteral("Upravit filtr..."))
            edit = a;
    ASSERT_NE(edit, nullptr);
    edit->trigger();
    dialog = OpenDialog(view);
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->ConditionCount(), 1);
    // The dialog shows the applied condition as it was built.
    EXPECT_EQ(dialog->OperatorBox(0)->currentText(), QStringLiteral("je větší nebo rovno"));
    EXPECT_EQ(dialog->ValueEdit(0)->text(), QStringLiteral("7"));
    Press(dialog, Qt::Key_P, Qt::AltModifier);
    // An accelerator shows its button pressed for a moment before it clicks.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->ConditionCount() == 2; }, 1000));
    Type(dialog, QStringLiteral("T"));
    EXPECT_EQ(dialog->ColumnBox(1)->currentText(), QStringLiteral("Trida"));
    Press(dialog, Qt::Key_Tab);
    // Two tabs pass over the operator, left as it is, to the value field.
    Press(dialog, Qt::Key_Tab);
    Type(dialog, QStringLiteral("A"));
    QApplication::processEvents();
    EXPECT_TRUE(dialog->grab().save(ShotPath(QStringLiteral("grid_filter_dialog"))));
    Press(dialog, Qt::Key_Return);
    QApplication::processEvents();
    shown = view.RowsInOrder();
    std::sort(shown.begin(), shown.end());
    // Adámek and Dvořák are the class A records, with Pocet 10 and 7.
    EXPECT_EQ(shown, (QList<int>{1, 3})) << "Pocet >= 7 a Trida = A";

    // Removing a condition by keyboard and leaving with Esc changes nothing.
    view.ShowFilterDialog();
    // Each call opens a new dialog; OpenDialog picks the visible one.
    dialog = OpenDialog(view);
    ASSERT_NE(dialog, nullptr);
    dialog->RemoveButton(0)->setFocus();
    Press(dialog, Qt::Key_Space);
    EXPECT_EQ(dialog->ConditionCount(), 1);
    EXPECT_EQ(dialog->focusWidget(), dialog->ColumnBox(0)) << "the focus stays in the list";
    // Esc discards the removal, and both conditions stay applied.
    Press(dialog, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(view.FilterConditions().size(), 2);

    // "contains" on a text column, and an "in list" condition from code kept as it is; Alt+V clears everything.
    GridFilterCondition ids;
    ids.column = Col("ID");
    ids.op = GridFilterCondition::InList;
    ids.ids = {1, 2, 4, 5};
    ids.displayText = QStringLiteral("vybraní žáci");
    // The in-list condition is set from code. The dialog lists it and keeps it as it is when
    // applying.
    view.SetFilterConditions({ids});
    view.ShowFilterDialog();
    dialog = OpenDialog(view);
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->ConditionCount(), 1);
    Press(dialog, Qt::Key_P, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->ConditionCount() == 2; }, 1000));
    Type(dialog, QStringLiteral("J"));
    Press(dialog, Qt::Key_Tab);
    for (int i = 0; i < 6; ++i)
        Press(dialog, Qt::Key_Down); // "obsahuje"
    EXPECT_EQ(dialog->OperatorBox(1)->currentText(), QStringLiteral("obsahuje"));
    Press(dialog, Qt::Key_Tab);
    Type(dialog, QStringLiteral("á"));
    QApplication::processEvents();
    EXPECT_TRUE(dialog->grab().save(ShotPath(QStringLiteral("grid_filter_dialog_in_list"))));
    Press(dialog, Qt::Key_Return);
    QApplication::processEvents();
    shown = view.RowsInOrder();
    std::sort(shown.begin(), shown.end());
    // Rows whose ID is listed and whose name contains á.
    EXPECT_EQ(shown, (QList<int>{0, 1, 3})) << "IDs 1, 2, 4, 5 whose name contains \"á\"";
    view.ShowFilterDialog();
    dialog = OpenDialog(view);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->ValueEdit(1)->text(), QStringLiteral("á"));
    // Alt+V clears every condition; Return then applies the empty list, and all five records show.
    Press(dialog, Qt::Key_V, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->ConditionCount() == 0; }, 1000));
    Press(dialog, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(view.RowsInOrder().size(), 5);
}

// Every row of the dataset replaced at once (its controls disabled around the emptying and the loading) is
// followed as one change: one reset of the rows, no row removed or inserted one by one, and the focused record
// told once, as the new first record focused; replaced by no rows, once as none focused.
TEST_F(GridViewTest, RowsReplacedAtOnceAreFollowedOnceAndTheFocusedRecordIsToldOnce)
{
    table.First(); // the same row number is focused before and after, on another record
    ASSERT_EQ(view.FocusedRow(), 0);
    QSignalSpy removed(view.model(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(view.model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(view.model(), &QAbstractItemModel::modelReset);
    QList<std::pair<int, int>> told;
    view.onFocusedRecordChanged = [&told](int previousRow, int row) { told.append({previousRow, row}); };

    // Other records: their IDs (the rows' bookmarks) follow those of the table's rows.
    GridFixtureTable next;
    // Adding and deleting as many rows as the table holds makes next's new IDs start past the
    // table's IDs.
    for (int i = 0; i < table.RecordCount(); ++i)
        next.Add(QStringLiteral("-"), 0);
    while (!next.IsEmpty())
        next.Delete();
    next.Add(QStringLiteral("Novák"), 4);
    next.Add(QStringLiteral("Beneš"), 6);
    next.Add(QStringLiteral("Kopecký"), 8);
    // With controls disabled, the emptying and the loading reach the view as one change when
    // EnableControls is called.
    table.DisableControls();
    table.EmptyTable();
    table.LoadFromDataSet(next);
    table.EnableControls();

    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(reset.count(), 1);
    // One notification, from no focused row to row 0.
    EXPECT_EQ(told, (QList<std::pair<int, int>>{{-1, 0}}));
    EXPECT_EQ(view.RecordCountShown(), 3);
    EXPECT_EQ(view.FocusedRow(), 0);
    EXPECT_EQ(FocusedName(), QStringLiteral("Novák"));
    EXPECT_EQ(table.FieldByName(QStringLiteral("Jmeno"))->AsString(), QStringLiteral("Novák"));

    told.clear();
    GridFixtureTable none;
    table.DisableControls();
    table.EmptyTable();
    table.LoadFromDataSet(none);
    table.EnableControls();
    // One notification, from row 0 to no focused row.
    EXPECT_EQ(told, (QList<std::pair<int, int>>{{0, -1}}));
    EXPECT_EQ(view.RecordCountShown(), 0);
    EXPECT_EQ(view.FocusedRow(), -1);
}
