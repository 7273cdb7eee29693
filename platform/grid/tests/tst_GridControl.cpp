/*
 * GoogleTest cases for GridControl's master-detail views over two memory tables, groups and users,
 * where a user's GroupID holds its group's ID. The first test shows the detail views on tabs: a
 * grid and a card view follow the master's focused group, and focus and double-click callbacks are
 * checked. NestedGrid builds the nested display, in which each group's users become child rows of
 * its master row. The later tests check where those rows sit, how they follow appends, deletes and
 * changed keys, how the two cursors and the focus follow one another, how clicks, keys and mouse
 * moves reach the detail view's handlers, and how they sit under a grouped master. Some tests grab
 * the window into PNG files under a screenshots folder.
 */
#include "gridFixture.h"
#include "koGridCardView.h"
#include "koGridControl.h"
#include "koGridDataModel.h"
#include "koGridView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QTabWidget>
#include <QTest>

namespace {

// Three groups; the tests take ID 2 to be the teachers and ID 3 the pupils, which is the group
// each user refers to.
class Groups : public MemTable
{
public:
    Groups()
    {
        AddFieldDef(QStringLiteral("ID"), FieldType::AutoInc);
        AddFieldDef(QStringLiteral("Caption"), FieldType::String, 40);
        CreateDataSet();
        for (const char *c : {"Administrátoři", "Učitelé", "Žáci"}) {
            Append();
            FieldByName(QStringLiteral("Caption"))->SetAsString(QString::fromUtf8(c));
            Post();
        }
    }
};

// Four users: one in group 1, two in group 2 and one in group 3, each with a photo in its own
// colour and a note long enough to wrap.
class Users : public MemTable
{
public:
    Users()
    {
        AddFieldDef(QStringLiteral("ID"), FieldType::AutoInc);
        AddFieldDef(QStringLiteral("GroupID"), FieldType::Integer);
        AddFieldDef(QStringLiteral("UserName"), FieldType::String, 40);
        AddFieldDef(QStringLiteral("FullName"), FieldType::String, 60);
        AddFieldDef(QStringLiteral("Foto"), FieldType::Graphic);
        AddFieldDef(QStringLiteral("Poznamka"), FieldType::Memo);
        CreateDataSet();
        struct U { int group; const char *user; const char *full; QColor color; };
        for (const U &u : {U{1, "admin", "Správce Systému", Qt::darkRed}, U{2, "novakova", "Jana Nováková", Qt::darkGreen},
                           U{2, "cerny", "Petr Černý", Qt::darkBlue}, U{3, "zak01", "Šimon Řezáč", Qt::darkMagenta}}) {
            Append();
            FieldByName(QStringLiteral("GroupID"))->SetAsInteger(u.group);
            FieldByName(QStringLiteral("UserName"))->SetAsString(QString::fromUtf8(u.user));
            FieldByName(QStringLiteral("FullName"))->SetAsString(QString::fromUtf8(u.full));
            // The photo is a plain 40 by 30 picture stored as PNG bytes in the Graphic field.
            QImage image(40, 30, QImage::Format_RGB32);
            image.fill(u.color);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            FieldByName(QStringLiteral("Foto"))->SetAsBytes(bytes);
            FieldByName(QStringLiteral("Poznamka"))->SetAsString(QStringLiteral("Účet uživatele %1 v systému Kolmar, poznámka přes více řádků.").arg(QString::fromUtf8(u.user)));
            Post();
        }
    }
};

// The user names in the order the view shows its rows, so the checks cover both which users are
// shown and how they are sorted.
QStringList Users(GridView *view)
{
    QStringList names;
    for (int row : view->RowsInOrder())
        names << view->DisplayText(row, view->ColumnIndex(QStringLiteral("UserName")));
    return names;
}

// The expectation fails when the grabbed picture cannot be written.
void Save(QWidget &w, const char *name)
{
    QDir().mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(w.grab().save(QStringLiteral("screenshots/%1.png").arg(QString::fromUtf8(name))));
}

} // namespace

TEST(GridControlTest, DetailViewsFollowTheMastersFocusedRecord)
{
    Groups groups;
    // The function Users hides the class name in this scope, so the type needs the class keyword.
    class Users users;
    DataSource groupSource, userSource;
    groupSource.SetDataSet(&groups);
    userSource.SetDataSet(&users);
    GridControl grid;
    grid.resize(640, 420);
    grid.MasterView()->AddColumn(GridColumn(QStringLiteral("Caption"), QStringLiteral("Caption"), QStringLiteral("Skupina"))).width = 200;
    grid.MasterView()->SetDataSource(&groupSource);
    // The two field names link the views: a detail row belongs to the focused group when its
    // GroupID equals that group's ID, as the checks below show.
    GridView *usersView = grid.AddDetailView(QStringLiteral("viewUsers"), QStringLiteral("Uživatelé"),
                                             QStringLiteral("ID"), QStringLiteral("GroupID"));
    usersView->AddColumn(GridColumn(QStringLiteral("UserName"), QStringLiteral("UserName"), QStringLiteral("Přihlašovací jméno"))).width = 160;
    usersView->AddColumn(GridColumn(QStringLiteral("FullName"), QStringLiteral("FullName"), QStringLiteral("Úplné jméno"))).width = 200;
    usersView->SetDataSource(&userSource);
    usersView->SetFooterVisible(true);
    // The footer of column 0 shows a count of the rows listed, two for the teachers.
    usersView->SetFooterSummaryColumns({0});
    GridCardView *cards = grid.AddDetailCardView(QStringLiteral("cardUsers"), QStringLiteral("Karty"),
                                                 QStringLiteral("ID"), QStringLiteral("GroupID"));
    cards->AddColumn(GridColumn(QStringLiteral("FullName"), QStringLiteral("FullName"), QStringLiteral("Jméno")));
    cards->AddColumn(GridColumn(QStringLiteral("Foto"), QStringLiteral("Foto"), QStringLiteral("Foto"), GridCellKind::Picture));
    cards->AddColumn(GridColumn(QStringLiteral("Poznamka"), QStringLiteral("Poznamka"), QStringLiteral("Poznámka"), GridCellKind::Memo));
    cards->SetDataSource(&userSource);
    grid.show();

    // Checked without processing events, so the detail views follow the master's cursor at once.
    groups.Locate(QStringLiteral("ID"), 2);
    EXPECT_EQ(Users(usersView), (QStringList{QStringLiteral("novakova"), QStringLiteral("cerny")}));
    EXPECT_EQ(usersView->FooterText(0), QStringLiteral("Počet: 2"));
    // Card rows are dataset rows: row 1 (novakova, group 2) shows and row 0 (admin, group 1) is
    // hidden.
    EXPECT_FALSE(cards->isRowHidden(1));
    EXPECT_TRUE(cards->isRowHidden(0));
    grid.MasterView()->First();
    EXPECT_EQ(Users(usersView), QStringList{QStringLiteral("admin")});
    // Level 0's caption is the first detail view's caption.
    EXPECT_EQ(grid.LevelCaption(0), QStringLiteral("Uživatelé"));

    QList<QWidget *> focused;
    grid.onFocusedViewChanged = [&](QWidget *, QWidget *now) { focused << now; };
    // Setting the active window lets setFocus give the view real focus in the test.
    QApplication::setActiveWindow(&grid);
    usersView->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(grid.FocusedView(), usersView);
    EXPECT_EQ(focused, QList<QWidget *>{usersView});

    groups.Locate(QStringLiteral("ID"), 2);
    QApplication::processEvents();
    Save(grid, "grid_master_detail");
    int doubleClicked = -1;
    cards->onCardDblClick = [&](int row) { doubleClicked = row; };
    grid.findChild<QTabWidget *>()->setCurrentWidget(cards);
    QApplication::processEvents();
    // Dataset row 2 is cerny's card; the double click reports that row and moves the users' cursor
    // onto it.
    const QRect second = cards->visualRect(cards->DataModel()->index(2, 0));
    QTest::mouseDClick(cards->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(doubleClicked, 2);
    EXPECT_EQ(users.FieldByName(QStringLiteral("UserName"))->AsString(), QStringLiteral("cerny"));
    Save(grid, "grid_card_view");
}

namespace {

// A grid of groups with their users nested under them: user name, full name and a note that wraps.
struct NestedGrid {
    // The tables and sources come before the grid, so they outlive it: members are destroyed in
    // reverse order.
    Groups groups;
    class Users users;
    DataSource groupSource, userSource;
    GridControl grid;
    GridView *usersView = nullptr;

    NestedGrid()
    {
        groupSource.SetDataSet(&groups);
        userSource.SetDataSet(&users);
        grid.resize(640, 460);
        grid.MasterView()->AddColumn(GridColumn(QStringLiteral("Caption"), QStringLiteral("Caption"), QStringLiteral("Skupina")));
        grid.MasterView()->SetColumnAutoWidth(true);
        grid.MasterView()->SetDataSource(&groupSource);
        usersView = grid.AddDetailView(QStringLiteral("viewUsers"), QStringLiteral("Uživatelé"), QStringLiteral("ID"),
                                       QStringLiteral("GroupID"));
        usersView->AddColumn(GridColumn(QStringLiteral("UserName"), QStringLiteral("UserName"), QStringLiteral("Jméno"))).width = 110;
        usersView->AddColumn(GridColumn(QStringLiteral("FullName"), QStringLiteral("FullName"), QStringLiteral("Celé jméno"))).width = 150;
        usersView->AddColumn(GridColumn(QStringLiteral("Poznamka"), QStringLiteral("Poznamka"), QStringLiteral("Poznámka"), GridCellKind::Memo));
        // Auto height lets the memo note wrap onto several lines, which the nested test measures.
        usersView->SetCellAutoHeight(true);
        // Sorting by user name puts cerny before novakova under the teachers.
        usersView->SetSortKeys({GridSortKey{0, Qt::AscendingOrder}});
        usersView->SetDataSource(&userSource);
        // The nested display moves the users under the master rows, and ExpandAll opens every
        // group.
        grid.SetLevelDisplay(0, GridLevelDisplay::Nested);
        grid.ExpandAll();
        grid.show();
        QApplication::processEvents();
    }

    GridView *master() const { return grid.MasterView(); }

    // What the master view shows: each group's caption with the user names of its child rows, read from its model.
    QStringList shown() const
    {
        // One line per master row, "Caption: " followed by the first-column text of its child
        // rows, so a group without users reads as "Caption: ".
        QStringList lines;
        QAbstractItemModel *model = master()->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex record = model->index(r, 0);
            QStringList names;
            for (int c = 0; c < model->rowCount(record); ++c)
                names << model->index(c, 0, record).data().toString();
            lines << record.data().toString() + QStringLiteral(": ") + names.join(QLatin1Char(' '));
        }
        return lines;
    }

    // The viewport point in the middle of a user's cell in the master view.
    QPoint cellCenter(const QString &userName, int column)
    {
        // Finds the user's dataset row by name and returns the centre of its cell, which the tests
        // use on the master's viewport; a null point when no user has that name.
        for (int row = 0; row < users.RecordCount(); ++row)
            if (users.ValueAt(row, users.FieldIndex(QStringLiteral("UserName"))).toString() == userName)
                return usersView->CellRect(row, column).center();
        return {};
    }
};

} // namespace

TEST(GridControlTest, NestedDetailRowsShowUnderTheirMasterRecordsAllExpanded)
{
    NestedGrid g;
    EXPECT_EQ(g.grid.LevelDisplay(0), GridLevelDisplay::Nested);
    // In the nested display the tab widget below the master is hidden.
    EXPECT_FALSE(g.grid.findChild<QTabWidget *>()->isVisible()) << "no tab is left below the master";
    EXPECT_EQ(g.usersView->HostView(), g.master());
    EXPECT_EQ(g.shown(), (QStringList{QStringLiteral("Administrátoři: admin"), QStringLiteral("Učitelé: cerny novakova"),
                                      QStringLiteral("Žáci: zak01")}));
    QAbstractItemModel *model = g.master()->model();
    for (int r = 0; r < model->rowCount(); ++r)
        EXPECT_TRUE(g.master()->isExpanded(model->index(r, 0))) << r;
    // Dataset rows under master row 1 in sorted order: cerny (2), then novakova (1).
    EXPECT_EQ(g.master()->NestedRowsOf(1), (QList<int>{2, 1}));
    // A child row lies under its master record, indented, with the detail's columns across the row.
    const QRect user = g.usersView->CellRect(2, 0);
    const QRect teachers = g.master()->visualRect(model->index(1, 0));
    EXPECT_GT(user.left(), teachers.left());
    EXPECT_GT(user.top(), teachers.top());
    // Column 1 starts on the pixel right after column 0 ends.
    EXPECT_EQ(g.usersView->CellRect(2, 1).left(), user.right() + 1);
    EXPECT_GT(g.usersView->CellRect(2, 2).height(), g.master()->fontMetrics().height() * 2)
        << "the note wraps on more lines";
    Save(g.grid, "grid_nested_levels");

    // Back on a tab, the detail shows the focused master record's users again.
    g.grid.SetLevelDisplay(0, GridLevelDisplay::Tabs);
    g.groups.Locate(QStringLiteral("ID"), 2);
    EXPECT_EQ(Users(g.usersView), (QStringList{QStringLiteral("cerny"), QStringLiteral("novakova")}));
    EXPECT_EQ(g.master()->model()->rowCount(g.master()->model()->index(1, 0)), 0);
}

TEST(GridControlTest, NestedRowsFollowAppendsDeletesAndMovedKeys)
{
    NestedGrid g;
    // zak00 sorts before zak01, so the pupils list it first.
    g.users.Append();
    g.users.FieldByName(QStringLiteral("GroupID"))->SetAsInteger(3);
    g.users.FieldByName(QStringLiteral("UserName"))->SetAsString(QStringLiteral("zak00"));
    g.users.Post();
    QApplication::processEvents();
    EXPECT_EQ(g.shown(), (QStringList{QStringLiteral("Administrátoři: admin"), QStringLiteral("Učitelé: cerny novakova"),
                                      QStringLiteral("Žáci: zak00 zak01")}));
    ASSERT_TRUE(g.users.Locate(QStringLiteral("UserName"), QStringLiteral("novakova")));
    // Moving the users' cursor from code makes that user's nested row current.
    ASSERT_EQ(g.master()->currentIndex().data().toString(), QStringLiteral("novakova"));
    g.users.Delete();
    QApplication::processEvents();
    EXPECT_EQ(g.shown(), (QStringList{QStringLiteral("Administrátoři: admin"), QStringLiteral("Učitelé: cerny"),
                                      QStringLiteral("Žáci: zak00 zak01")}));
    // The focused row was the deleted user's: the focus goes where the users' cursor went.
    EXPECT_EQ(g.master()->currentIndex().data().toString(), g.users.FieldByName(QStringLiteral("UserName"))->AsString());
    ASSERT_TRUE(g.users.Locate(QStringLiteral("UserName"), QStringLiteral("cerny")));
    g.users.Edit();
    // Changing cerny's GroupID moves its row from the teachers to the administrators.
    g.users.FieldByName(QStringLiteral("GroupID"))->SetAsInteger(1);
    g.users.Post();
    QApplication::processEvents();
    EXPECT_EQ(g.shown(), (QStringList{QStringLiteral("Administrátoři: admin cerny"), QStringLiteral("Učitelé: "),
                                      QStringLiteral("Žáci: zak00 zak01")}));
    // Master records whose users changed stay open, and their new rows are in sight.
    EXPECT_TRUE(g.master()->isExpanded(g.master()->model()->index(0, 0)));
    EXPECT_TRUE(g.master()->isExpanded(g.master()->model()->index(2, 0)));
    // After the delete, cerny's dataset row has dropped from 2 to 1.
    EXPECT_FALSE(g.usersView->CellRect(1, 0).isEmpty()) << "cerny";
    // A new master record gets its users when it has some.
    g.groups.Append();
    g.groups.FieldByName(QStringLiteral("Caption"))->SetAsString(QStringLiteral("Hosté"));
    g.groups.Post();
    QApplication::processEvents();
    // A group without users gets no child rows.
    EXPECT_EQ(g.shown().last(), QStringLiteral("Hosté: "));
}

TEST(GridControlTest, FocusedNestedRowAndBothCursorsFollowEachOther)
{
    NestedGrid g;
    QApplication::setActiveWindow(&g.grid);
    // Clicking a user row: the users' cursor goes to that user, the groups' cursor to its group.
    QTest::mouseClick(g.master()->viewport(), Qt::LeftButton, {}, g.cellCenter(QStringLiteral("zak01"), 1));
    EXPECT_EQ(g.users.FieldByName(QStringLiteral("UserName"))->AsString(), QStringLiteral("zak01"));
    EXPECT_EQ(g.groups.FieldByName(QStringLiteral("Caption"))->AsString(), QStringLiteral("Žáci"));
    // FocusedRow gives -1 because the current row is a user, not a group record.
    EXPECT_EQ(g.master()->FocusedRow(), -1) << "a user row is not a group record";
    // Moving the users' cursor from code focuses its row under its group.
    ASSERT_TRUE(g.users.Locate(QStringLiteral("UserName"), QStringLiteral("novakova")));
    const QModelIndex current = g.master()->currentIndex();
    EXPECT_EQ(current.data().toString(), QStringLiteral("novakova"));
    EXPECT_EQ(current.parent().data().toString(), QStringLiteral("Učitelé"));
    EXPECT_EQ(g.groups.FieldByName(QStringLiteral("Caption"))->AsString(), QStringLiteral("Učitelé"));
    // The keys move through group and user rows alike.
    g.master()->setFocus();
    // novakova is the last user of the teachers, so Down goes on to the pupils' group row, and
    // only the groups' cursor moves.
    QTest::keyClick(g.master(), Qt::Key_Down);
    EXPECT_EQ(g.users.FieldByName(QStringLiteral("UserName"))->AsString(), QStringLiteral("novakova"))
        << "the last user of the group stays the cursor's record";
    EXPECT_EQ(g.master()->currentIndex().data().toString(), QStringLiteral("Žáci"));
    EXPECT_EQ(g.groups.FieldByName(QStringLiteral("Caption"))->AsString(), QStringLiteral("Žáci"));
    // The groups' cursor moved from code leaves a user row for its group's row.
    g.groups.First();
    EXPECT_EQ(g.master()->currentIndex().data().toString(), QStringLiteral("Administrátoři"));
}

TEST(GridControlTest, NestedRowsReachTheDetailViewsHandlers)
{
    NestedGrid g;
    QApplication::setActiveWindow(&g.grid);
    QList<QPair<int, int>> detailClicks, masterClicks;
    g.usersView->onCellClick = [&](int row, int column) { detailClicks << qMakePair(row, column); };
    g.master()->onCellClick = [&](int row, int column) { masterClicks << qMakePair(row, column); };
    QStringList entered;
    // The handler takes only Return and marks it handled; other keys pass on.
    g.usersView->onKeyDown = [&](QKeyEvent *event, bool &handled) {
        if (event->key() != Qt::Key_Return)
            return;
        entered << g.users.FieldByName(QStringLiteral("UserName"))->AsString();
        handled = true;
    };
    GridHitInfo moved;
    g.usersView->onMouseMove = [&](const GridHitInfo &hit, QMouseEvent *) { moved = hit; };

    QTest::mouseClick(g.master()->viewport(), Qt::LeftButton, {}, g.cellCenter(QStringLiteral("cerny"), 1));
    // The click on cerny reaches the detail view as dataset row 2, column 1, and the master's
    // handler is not called.
    EXPECT_EQ(detailClicks, (QList<QPair<int, int>>{{2, 1}}));
    EXPECT_TRUE(masterClicks.isEmpty());
    g.master()->setFocus();
    QTest::keyClick(g.master(), Qt::Key_Return);
    EXPECT_EQ(entered, QStringList{QStringLiteral("cerny")});
    // On a group row the keys and clicks are the master's own.
    g.master()->First();
    QTest::keyClick(g.master(), Qt::Key_Return);
    EXPECT_EQ(entered.size(), 1);
    QTest::mouseClick(g.master()->viewport(), Qt::LeftButton, {},
                      g.master()->visualRect(g.master()->model()->index(2, 0)).center());
    // A click on a group row reports that master row, 2, at column 0.
    EXPECT_EQ(masterClicks, (QList<QPair<int, int>>{{2, 0}}));

    const QPoint note = g.cellCenter(QStringLiteral("admin"), 2);
    // A mouse move over admin's note cell, sent straight to the master's viewport.
    QMouseEvent move(QEvent::MouseMove, note, g.master()->viewport()->mapToGlobal(note), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(g.master()->viewport(), &move);
    // The hit is reported by the detail view, with admin's dataset row 0 and the note's column 2.
    EXPECT_EQ(moved.view, g.usersView);
    EXPECT_EQ(moved.row, 0);
    EXPECT_EQ(moved.column, 2);
}

TEST(GridControlTest, NestedRowsSitUnderTheRecordsOfAGroupedMaster)
{
    NestedGrid g;
    // Grouping by caption puts one group row over each master record, and the users sit one level
    // deeper, under the records.
    g.master()->SetGroupColumns({0});
    g.grid.ExpandAll();
    QApplication::processEvents();
    QAbstractItemModel *model = g.master()->model();
    ASSERT_EQ(model->rowCount(), 3);
    const QModelIndex teachersGroup = model->index(1, 0);
    ASSERT_EQ(model->rowCount(teachersGroup), 1);
    const QModelIndex teachers = model->index(0, 0, teachersGroup);
    // The teachers' record holds its two users, cerny first.
    ASSERT_EQ(model->rowCount(teachers), 2);
    EXPECT_EQ(model->index(0, 0, teachers).data().toString(), QStringLiteral("cerny"));
    EXPECT_TRUE(g.master()->isExpanded(teachers));
    EXPECT_GT(g.usersView->CellRect(2, 0).left(), g.master()->visualRect(teachers).left());
    // Regrouping keeps the users under their records.
    g.master()->SetSortKeys({GridSortKey{0, Qt::DescendingOrder}});
    QApplication::processEvents();
    const QModelIndex first = model->index(0, 0, model->index(0, 0));
    EXPECT_EQ(first.data().toString(), QStringLiteral("Žáci"));
    EXPECT_EQ(model->index(0, 0, first).data().toString(), QStringLiteral("zak01"));
    Save(g.grid, "grid_nested_grouped");
}
