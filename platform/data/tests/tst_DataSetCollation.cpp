/*
 * Checks that MemTable string indexes order and match names by Czech collation. This holds when an
 * index is chosen over existing rows and when rows are posted into an indexed table. A
 * master-detail link must select detail rows by the same comparison as the active index. The
 * fixture defines one string field with three indexes, and Names renders the visible order as
 * comma-separated text.
 */
#include "koDataSrc.h"
#include "koMemTable.h"

#include <gtest/gtest.h>

#include <string>

// Indexes order names as a Czech reader expects: "Č" after "C", "Ch" after "H", accents and case only part
// names that are otherwise equal.
namespace {

class CollationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        table.AddFieldDef(QStringLiteral("ID"), FieldType::AutoInc);
        table.AddFieldDef(QStringLiteral("Prijmeni"), FieldType::String, 30);
        // Judging by the expected orders, the plain index compares case, the next (fourth argument
        // true) ignores it, and the last (third argument true) sorts descending.
        table.AddIndexDef(QStringLiteral("idxPrijmeni"), QStringLiteral("Prijmeni"));
        table.AddIndexDef(QStringLiteral("idxPrijmeniCI"), QStringLiteral("Prijmeni"), false, true);
        table.AddIndexDef(QStringLiteral("idxPrijmeniDesc"), QStringLiteral("Prijmeni"), true);
        table.CreateDataSet();
    }

    void Add(const QStringList &names)
    {
        for (const QString &name : names) {
            table.Append();
            // A null QString leaves the field unset, giving a null row that sorts first ascending
            // and last descending.
            if (!name.isNull())
                table.Fields(1)->SetAsString(name);
            table.Post();
        }
    }

    // The names in the order shown, as text that a failed check prints readably.
    std::string Names()
    {
        QStringList names;
        for (table.First(); !table.Eof(); table.Next())
            names << (table.Fields(1)->IsNull() ? QStringLiteral("<null>") : table.Fields(1)->AsString());
        return names.join(QLatin1Char(',')).toStdString();
    }

    MemTable table;
};

QStringList Split(const char *names)
{
    return QString::fromUtf8(names).split(QLatin1Char(','));
}

} // namespace

TEST_F(CollationTest, IndexOrdersNamesByCzechCollation)
{
    struct Case {
        const char *index;
        const char *expected;
    };
    const Case cases[] = {
        {"idxPrijmeni", "<null>,Adam,Bára,Božena,Cibulka,Čech,Dvořák,Hrubý,Chalupa,Chvojka,Iva,Řezníček,Šimon,Zeman,Žák"},
        {"idxPrijmeniDesc", "Žák,Zeman,Šimon,Řezníček,Iva,Chvojka,Chalupa,Hrubý,Dvořák,Čech,Cibulka,Božena,Bára,Adam,<null>"},
    };
    Add(Split("Zeman,Čech,Božena,Chalupa,Bára,Žák,Hrubý,Adam,Řezníček,Cibulka,Šimon,Iva,Dvořák,Chvojka"));
    Add({QString()});
    for (const Case &c : cases) {
        // Once sorted as a whole, once row by row as each posted row takes its place.
        table.SetIndexName(QString::fromLatin1(c.index));
        EXPECT_EQ(Names(), c.expected) << c.index << " sorted";
        // The table is refilled with the null row first instead of last, so the posted order
        // cannot come from insertion order.
        table.EmptyTable();
        Add({QString()});
        Add(Split("Zeman,Čech,Božena,Chalupa,Bára,Žák,Hrubý,Adam,Řezníček,Cibulka,Šimon,Iva,Dvořák,Chvojka"));
        EXPECT_EQ(Names(), c.expected) << c.index << " posted";
        table.SetIndexName(QString());
    }
}

TEST_F(CollationTest, CaseOnlyPartsEqualNamesAndNotAtAllWithoutCase)
{
    Add(Split("NOVÁK,Novotná,novák,Novák,Nováková"));
    table.SetIndexName(QStringLiteral("idxPrijmeni"));
    // With case compared, names equal but for case sort lower case first, then capitalized, then
    // all capitals. Longer names with the same start follow.
    EXPECT_EQ(Names(), "novák,Novák,NOVÁK,Nováková,Novotná");
    table.SetIndexName(QStringLiteral("idxPrijmeniCI"));
    EXPECT_EQ(Names(), "NOVÁK,novák,Novák,Nováková,Novotná") << "equal keys keep the order they were added in";
}

TEST_F(CollationTest, MasterRangeMatchesNamesAsTheIndexCompares)
{
    struct Case {
        const char *index;
        const char *master;
        const char *expected;
    };
    const Case cases[] = {
        {"idxPrijmeni", "Novák", "Novák"},
        {"idxPrijmeni", "NOVÁK", "NOVÁK"},
        {"idxPrijmeniCI", "novák", "NOVÁK,Novák"},
        {"idxPrijmeniCI", "Novak", ""},
    };
    // The soft hyphen is ignored by the collator, yet the name is another one.
    Add(Split("NOVÁK,Novotná,Novák,Nováková,Nov\u00ADák"));
    MemTable master;
    master.AddFieldDef(QStringLiteral("Prijmeni"), FieldType::String, 30);
    master.CreateDataSet();
    master.Append();
    DataSource source;
    source.SetDataSet(&master);
    for (const Case &c : cases) {
        // The master link is detached while the index and master value change, then attached
        // again, so each case selects its rows afresh.
        table.SetMasterSource(nullptr);
        table.SetIndexName(QString::fromLatin1(c.index));
        master.Edit();
        master.Fields(0)->SetAsString(QString::fromUtf8(c.master));
        master.Post();
        table.SetMasterSource(&source);
        table.SetMasterFields(QStringLiteral("Prijmeni"));
        // Without case, 'novák' matches both spellings but neither the soft-hyphen name nor the
        // longer one. 'Novak' matches nothing, so accents still count.
        EXPECT_EQ(Names(), c.expected) << c.index << " " << c.master;
    }
}
