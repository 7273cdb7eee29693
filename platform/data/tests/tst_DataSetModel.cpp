/*
 * Tests DataSetModel, a Qt item model over a memory table. It checks the cell text and edit
 * values, the header taken from the display label, following a filter, a single reset once
 * DisableControls is undone, and setData posting an edit or refusing a bad value. The fixture adds
 * three rows priced 1.5, 2.5 and 3.5.
 */
#include "koDataSetModel.h"
#include "koMemTable.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTableView>

namespace {

class ModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        table.AddFieldDef(QStringLiteral("ID"), FieldType::AutoInc);
        table.AddFieldDef(QStringLiteral("Nazev"), FieldType::String, 20);
        table.AddFieldDef(QStringLiteral("Cena"), FieldType::Float);
        table.CreateDataSet();
        for (int i = 1; i <= 3; ++i) {
            table.Append();
            table.FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("Položka %1").arg(i));
            // The prices 1.5, 2.5 and 3.5 mean the filter "Cena > 2" below keeps the second and
            // third rows.
            table.FieldByName(QStringLiteral("Cena"))->SetAsFloat(i + 0.5);
            table.Post();
        }
        table.FieldByName(QStringLiteral("Nazev"))->SetDisplayLabel(QStringLiteral("Název"));
    }

    MemTable table;
};

} // namespace

TEST_F(ModelTest, ShowsTheVisibleRecordsAsText)
{
    DataSetModel model(&table);
    ASSERT_EQ(model.rowCount(), 3);
    ASSERT_EQ(model.columnCount(), 3);
    // The display text shows the price with a decimal comma, while EditRole returns the number
    // itself.
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), QStringLiteral("2,5"));
    EXPECT_EQ(model.data(model.index(1, 2), Qt::EditRole).toDouble(), 2.5);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Název"));
    table.SetFilter(QStringLiteral("Cena > 2"));
    table.SetFiltered(true);
    // The model follows the filter without being rebuilt. Row 0 is now the second record.
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("Položka 2"));
}

TEST_F(ModelTest, ResetsOnceWhenControlsAreEnabledAgain)
{
    DataSetModel model(&table);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    table.DisableControls();
    table.Append();
    table.FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("Nová"));
    table.Post();
    table.Delete();
    table.Append();
    table.FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("Další"));
    table.Post();
    // Three additions and one deletion while disabled: no reset, and the model keeps its three
    // rows until one reset shows 3 + 2 - 1 = 4.
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(model.rowCount(), 3) << "the model still shows what it showed";
    table.EnableControls();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.rowCount(), 4);
}

TEST_F(ModelTest, EditingACellPostsTheValue)
{
    DataSetModel model(&table);
    QTableView view;
    view.setModel(&model);
    EXPECT_TRUE(model.flags(model.index(0, 1)).testFlag(Qt::ItemIsEditable));
    // Editing row 2 moves the table's cursor to record 3, posts the value and returns the table to
    // Browse.
    EXPECT_TRUE(model.setData(model.index(2, 1), QStringLiteral("Změněná")));
    EXPECT_EQ(table.RecNo(), 3);
    EXPECT_EQ(table.State(), DataSetState::Browse);
    EXPECT_EQ(model.data(model.index(2, 1)).toString(), QStringLiteral("Změněná"));
    // Text that is not a number is refused for the Float column: setData returns false and
    // LastError holds a message.
    EXPECT_FALSE(model.setData(model.index(0, 2), QStringLiteral("abc")));
    EXPECT_FALSE(model.LastError().isEmpty());
    EXPECT_EQ(table.State(), DataSetState::Browse) << "a refused value leaves no edit behind";
    table.SetReadOnly(true);
    EXPECT_FALSE(model.flags(model.index(0, 1)).testFlag(Qt::ItemIsEditable));
}
