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

QStringList Users(GridView *view)
{
    QStringList names;
    for (int row : view->RowsInOrder())
        names << view->DisplayText(row, view->ColumnIndex(QStringLiteral("UserName")));
    return names;
}

void Save(QWidget &w, const char *name)
{
    QDir().mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(w.grab().save(QStringLiteral("screenshots/%1.png").arg(QString::fromUtf8(name))));
}

} // namespace

TEST(GridControlTest, DetailViewsFollowTheMastersFocusedRecord)
{
    Groups groups;
    class Users users;
    DataSource groupSource, userSource;
    groupSource.SetDataSet(&groups);
    userSource.SetDataSet(&users);
    GridControl grid;
    grid.resize(640, 420);
    grid.MasterView()->AddColumn(GridColumn(QStringLiteral("Caption"), QStringLiteral("Caption"), QStringLiteral("Skupina"))).width = 200;
    grid.MasterView()->SetDataSource(&groupSource);
    GridView *usersView = grid.AddDetailView(QStringLiteral("viewUsers"), QStringLiteral("Uživatelé"),
                                             QStringLiteral("ID"), QStringLiteral("GroupID"));
    usersView->AddColumn(GridColumn(QStringLiteral("UserName"), QStringLiteral("UserName"), QStringLiteral("Přihlašovací jméno"))).width = 160;
    usersView->AddColumn(GridColumn(QStringLiteral("FullName"), QStringLiteral("FullName"), QStringLiteral("Úplné jméno"))).width = 200;
    usersView->SetDataSource(&userSource);
    usersView->SetFooterVisible(true);
    usersView->SetFooterSummaryColumns({0});
    GridCardView *cards = grid.AddDetailCardView(QStringLiteral("cardUsers"), QStringLiteral("Karty"),
                                                 QStringLiteral("ID"), QStringLiteral("GroupID"));
    cards->AddColumn(GridColumn(QStringLiteral("FullName"), QStringLiteral("FullName"), QStringLiteral("Jméno")));
    cards->AddColumn(GridColumn(QStringLiteral("Foto"), QStringLiteral("Foto"), QStringLiteral("Foto"), GridCellKind::Picture));
    cards->AddColumn(GridColumn(QStringLiteral("Poznamka"), QStringLiteral("Poznamka"), QStringLiteral("Poznámka"), GridCellKind::Memo));
    cards->SetDataSource(&userSource);
    grid.show();

    groups.Locate(QStringLiteral("ID"), 2);
    EXPECT_EQ(Users(usersView), (QStringList{QStringLiteral("novakova"), QStringLiteral("cerny")}));
    EXPECT_EQ(usersView->FooterText(0), QStringLiteral("Počet: 2"));
    EXPECT_FALSE(cards->isRowHidden(1));
    EXPECT_TRUE(cards->isRowHidden(0));
    grid.MasterView()->First();
    EXPECT_EQ(Users(usersView), QStringList{QStringLiteral("admin")});
    EXPECT_EQ(grid.LevelCaption(0), QStringLiteral("Uživatelé"));

    QList<QWidget *> focused;
    grid.onFocusedViewChanged = [&](QWidget *, QWidget *now) { focused << now; };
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
    const QRect second = cards->visualRect(cards->DataModel()->index(2, 0));
    QTest::mouseDClick(cards->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(doubleClicked, 2);
    EXPECT_EQ(users.FieldByName(QStringLiteral("UserName"))->AsString(), QStringLiteral("cerny"));
    Save(grid, "grid_card_view");
}
