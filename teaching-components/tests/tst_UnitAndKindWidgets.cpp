/*
 * Drives two data-bound widgets against in-memory tables. One is the popup edit that shows a unit
 * ID as a name looked up in a data source and loads and stores that ID. The other is the
 * question-kind chooser, whose five radio buttons map onto the AutoMask fields of a rule row. Each
 * test loads a widget from a table, changes it and saves it back between Edit and Post, then
 * checks the stored fields.
 */
#include <koDataField.h>
#include <koDataSrc.h>
#include <koMemTable.h>
#include <koVyukaCompPanelVyberTypuOtazky.h>
#include <koVyukaCompPopupTemCelek.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QTest>

namespace {

// Two units, IDs 3 and 7, with their names in Nazev, for the popup edit's lookups.
std::unique_ptr<MemTable> unitTable()
{
    auto table = std::make_unique<MemTable>();
    table->AddFieldDef(QStringLiteral("ID"), FieldType::Integer);
    table->AddFieldDef(QStringLiteral("Nazev"), FieldType::String, 100);
    table->CreateDataSet();
    for (const auto &[id, name] : {std::pair{3, "Zlomky"}, std::pair{7, "Rovnice a nerovnice"}}) {
        table->Append();
        table->FieldByName(QStringLiteral("ID"))->SetValue(id);
        table->FieldByName(QStringLiteral("Nazev"))->SetValue(QString::fromUtf8(name));
        table->Post();
    }
    return table;
}

// One posted row whose AutoMaskk field takes the k-th mask; masks not given are stored empty, as
// QStringList::value returns an empty string past the end.
std::unique_ptr<MemTable> ruleTable(const QStringList &aMasks)
{
    auto table = std::make_unique<MemTable>();
    for (int k = 1; k <= 5; ++k)
        table->AddFieldDef(QStringLiteral("AutoMask%1").arg(k), FieldType::String, 5);
    table->AddFieldDef(QStringLiteral("TemCelekID"), FieldType::Integer);
    table->CreateDataSet();
    table->Append();
    for (int k = 1; k <= 5; ++k)
        table->FieldByName(QStringLiteral("AutoMask%1").arg(k))->SetValue(aMasks.value(k - 1));
    table->Post();
    return table;
}

// Reads the five masks back in field order for a single comparison.
QStringList masksOf(DataSet &aTable)
{
    QStringList masks;
    for (int k = 1; k <= 5; ++k)
        masks << aTable.FieldByName(QStringLiteral("AutoMask%1").arg(k))->AsString();
    return masks;
}

} // namespace

TEST(PopupEditTemCelek, ShowsTheUnitNameOrSaysTheUnitIsMissing)
{
    const auto units = unitTable();
    DataSource lookup;
    lookup.SetDataSet(units.get());
    TkoPopupEditTemCelek edit;
    EXPECT_EQ(edit.CurrentID(), -1);

    edit.SetTemCelkyLookup(&lookup);
    edit.SetCurrentID(7);
    EXPECT_EQ(edit.text(), QStringLiteral("Rovnice a nerovnice"));
    // An ID missing from the lookup shows the prompt in place of a name.
    edit.SetCurrentID(99);
    EXPECT_EQ(edit.text(), QStringLiteral("(Vyberte tematický celek)"));
    // The same ID again changes nothing.
    edit.setText(QStringLiteral("ponecháno"));
    edit.SetCurrentID(99);
    EXPECT_EQ(edit.text(), QStringLiteral("ponecháno"));

    edit.SetTemCelkyLookup(nullptr);
    edit.SetCurrentID(3);
    EXPECT_EQ(edit.text(), QStringLiteral("3")) << "without a lookup the ID itself";
}

TEST(PopupEditTemCelek, LoadsAndSavesTheUnitID)
{
    const auto units = unitTable();
    DataSource lookup;
    lookup.SetDataSet(units.get());
    const auto rule = ruleTable({});
    TkoPopupEditTemCelek edit;
    edit.SetTemCelkyLookup(&lookup);
    edit.SetFieldName(QStringLiteral("TemCelekID"));
    // The rule row is put in edit state and posted around both the direct write and SaveData.
    rule->Edit();
    rule->FieldByName(QStringLiteral("TemCelekID"))->SetValue(3);
    rule->Post();
    edit.LoadData(rule.get());
    EXPECT_EQ(edit.CurrentID(), 3);
    EXPECT_EQ(edit.text(), QStringLiteral("Zlomky"));
    edit.SetCurrentID(7);
    rule->Edit();
    edit.SaveData(rule.get());
    rule->Post();
    EXPECT_EQ(rule->FieldByName(QStringLiteral("TemCelekID"))->AsInteger(), 7);
}

TEST(PanelVyberTypuOtazky, IsAColumnOfFiveSquareButtonsTheFirstChecked)
{
    TkoPanelVyberTypuOtazky panel;
    EXPECT_EQ(panel.CheckedLine(), 1);
    // Buttons stand 23 pixels apart from y 0 at x 4, so the panel is a button's width plus 4 on
    // each side and ends at the fifth button's bottom edge.
    for (int line = 1; line <= 5; ++line) {
        QRadioButton *button = panel.rbLine(line);
        EXPECT_EQ(button->width(), button->height());
        EXPECT_EQ(button->x(), 4);
        EXPECT_EQ(button->y(), (line - 1) * 23);
        EXPECT_TRUE(button->text().isEmpty());
    }
    EXPECT_EQ(panel.width(), panel.rbLine(5)->width() + 8);
    EXPECT_EQ(panel.height(), panel.rbLine(5)->geometry().bottom() + 1);
}

TEST(PanelVyberTypuOtazky, AClickedLineTakesTheKindIntoItsMaskOnly)
{
    const auto rule = ruleTable({"TTTTT", "FFFFF", "FFFFF", "FFFFF", "FFF"});
    // The five columns of the chooser side by side, as the materials window shows them.
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    QList<TkoPanelVyberTypuOtazky *> columns;
    for (int index = 1; index <= 5; ++index) {
        auto *column = new TkoPanelVyberTypuOtazky(&window);
        column->TypOtazkyIndex = index;
        layout->addWidget(column);
        columns << column;
    }
    window.show();
    for (TkoPanelVyberTypuOtazky *column : columns)
        column->LoadData(rule.get());
    for (TkoPanelVyberTypuOtazky *column : columns)
        EXPECT_EQ(column->CheckedLine(), 1);

    // Matching (index 3) moved to line 3 by a click.
    QRadioButton *line3 = columns.at(2)->rbLine(3);
    QTest::mouseClick(line3, Qt::LeftButton, {}, line3->rect().center());
    EXPECT_EQ(columns.at(2)->CheckedLine(), 3);
    rule->Edit();
    for (TkoPanelVyberTypuOtazky *column : columns)
        column->SaveData(rule.get());
    rule->Post();
    EXPECT_EQ(masksOf(*rule), (QStringList{"TTFTT", "FFFFF", "FFTFF", "FFFFF", "FFF"}))
        << "a mask of another length is left as it is";

    // The screenshot is written under screenshots in the working directory, created first if
    // missing.
    QDir().mkpath(QStringLiteral("screenshots"));
    window.grab().save(QStringLiteral("screenshots/vyber_typu_otazky.png"));

    // Read back into fresh columns.
    TkoPanelVyberTypuOtazky again;
    again.TypOtazkyIndex = 3;
    again.LoadData(rule.get());
    EXPECT_EQ(again.CheckedLine(), 3);
}
