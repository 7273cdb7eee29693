/*
 * Checks MemTable filter expressions against four fixed rows. Each test sets filter text, switches
 * filtering on and reads the visible IDs back by walking the cursor. The expected lists pin down
 * how nulls, operator precedence, field-name case, quoting and constants on the left are handled.
 * They also show that unparsable text raises EDatabaseError and leaves filtering off, and that new
 * text or a posted edit updates the view at once.
 */
#include "koMemTable.h"

#include <gtest/gtest.h>

namespace {

class FilterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // AutoInc numbers the rows added below 1 to 4 in order, which every expected ID list
        // relies on.
        table.AddFieldDef(QStringLiteral("ID"), FieldType::AutoInc);
        table.AddFieldDef(QStringLiteral("Nazev"), FieldType::String, 50);
        table.AddFieldDef(QStringLiteral("Typ"), FieldType::Integer);
        table.AddFieldDef(QStringLiteral("Aktivni"), FieldType::Boolean);
        table.AddFieldDef(QStringLiteral("Cena"), FieldType::Float);
        table.CreateDataSet();
        // Row 3 has a null Typ and Cena, and row 4 a null Aktivni. Per the cases below, a null
        // equals null, differs from any value and is never greater or smaller. So 'Typ <> 1' keeps
        // row 3 while 'Typ > 1' drops it.
        Add(QStringLiteral("O'Brien"), 1, true, 3.5);
        Add(QStringLiteral("Novák"), 2, false, 10);
        Add(QStringLiteral("Dvořák"), QVariant(), true, QVariant());
        Add(QStringLiteral("novák"), 5, QVariant(), 0.5);
    }

    void Add(const QString &name, const QVariant &type, const QVariant &active, const QVariant &price)
    {
        table.Append();
        table.FieldByName(QStringLiteral("Nazev"))->SetAsString(name);
        table.FieldByName(QStringLiteral("Typ"))->SetValue(type);
        table.FieldByName(QStringLiteral("Aktivni"))->SetValue(active);
        table.FieldByName(QStringLiteral("Cena"))->SetValue(price);
        table.Post();
    }

    QList<int> VisibleIds()
    {
        QList<int> ids;
        for (table.First(); !table.Eof(); table.Next())
            ids << table.FieldByName(QStringLiteral("ID"))->AsInteger();
        return ids;
    }

    MemTable table;
};

} // namespace

TEST_F(FilterTest, SelectsTheRowsTheExpressionHolds)
{
    // 'and' binds tighter than 'or': 'Typ = 1 or Typ = 2 and Aktivni = True' reads as Typ = 1 or
    // (Typ = 2 and Aktivni = True), so inactive row 2 drops out and only ID 1 is left. Field names
    // match without regard to case, string values with it.
    const struct {
        const char *filter;
        QList<int> ids;
    } cases[] = {
        {"Typ = 1", {1}},
        {"Nazev = 'O''Brien'", {1}},
        {"Aktivni = True", {1, 3}},
        {"aktivni = false", {2}},
        {"Typ = null", {3}},
        {"Typ <> null", {1, 2, 4}},
        {"Typ is null", {3}},
        {"Typ is not null", {1, 2, 4}},
        {"Typ <> 1", {2, 3, 4}},
        {"Typ > 1", {2, 4}},
        {"Typ >= 2 and Typ < 5", {2}},
        {"Typ <= 2", {1, 2}},
        {"Typ = 1 or Typ = 2 and Aktivni = True", {1}},
        {"(Typ = 1 or Typ = 2) and Aktivni = False", {2}},
        {"not Typ = 1", {2, 3, 4}},
        {"NOT (Typ = 1 OR Typ = 2)", {3, 4}},
        {"Cena <= 3.5", {1, 4}},
        {"Nazev = 'Novák'", {2}},
        {"NAZEV = 'novák'", {4}},
        {" (ID = 1)  or  (ID = 4)   ", {1, 4}},
        {"[Nazev] = 'Dvořák'", {3}},
        {"1 = Typ", {1}},
        {"2 < Typ", {4}},
        {"Typ = -5", {}},
        {"ID = -999", {}},
        {"Nazev = ''", {}},
    };
    for (const auto &c : cases) {
        // Switching filtering off at the end makes each case start again from all four rows.
        table.SetFilter(QString::fromUtf8(c.filter));
        table.SetFiltered(true);
        EXPECT_EQ(VisibleIds(), c.ids) << c.filter;
        EXPECT_EQ(table.RecordCount(), c.ids.size()) << c.filter;
        table.SetFiltered(false);
    }
}

TEST_F(FilterTest, BadTextRaisesACzechErrorAndLeavesTheTableUnfiltered)
{
    const char *const bad[] = {"Typ = ", "Nazev = 'abc", "Neznamy = 1", "Typ = 'abc'", "Typ = 1 and",
                               "(Typ = 1", "Typ 1", "Typ == 1", "Typ = 1)", "= 1", "Aktivni = Ano"};
    for (const char *filter : bad) {
        // The text is set while filtering is off, so the exception has to come from
        // SetFiltered(true) itself.
        table.SetFiltered(false);
        table.SetFilter(QString::fromUtf8(filter));
        try {
            table.SetFiltered(true);
            ADD_FAILURE() << "accepted: " << filter;
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Chybný filtr"))) << e.Message().toStdString();
        }
        // After the exception filtering must still be off, with all four rows visible rather than
        // a half-applied view.
        EXPECT_FALSE(table.Filtered()) << filter;
        EXPECT_EQ(table.RecordCount(), 4) << filter;
    }
}

TEST_F(FilterTest, ChangingTheTextOfAnActiveFilterAppliesIt)
{
    table.SetFilter(QStringLiteral("Typ = 1"));
    table.SetFiltered(true);
    // With filtering already on, new text is applied straight away, without another SetFiltered
    // call.
    table.SetFilter(QStringLiteral("Typ = 2"));
    EXPECT_EQ(VisibleIds(), QList<int>{2});
    table.SetFilter(QString());
    EXPECT_EQ(table.RecordCount(), 4) << "an empty filter shows everything";
}

TEST_F(FilterTest, PostedRowsAreFilteredAndTheCursorStaysInTheView)
{
    table.SetFilter(QStringLiteral("Aktivni = True"));
    table.SetFiltered(true);
    table.First();
    table.Edit();
    table.FieldByName(QStringLiteral("Aktivni"))->SetAsBoolean(false);
    // Row 1 no longer matches once posted and leaves the view. One active row remains and the
    // cursor lands on it, ID 3.
    table.Post();
    EXPECT_EQ(table.RecordCount(), 1);
    EXPECT_EQ(table.FieldByName(QStringLiteral("ID"))->AsInteger(), 3);
}
