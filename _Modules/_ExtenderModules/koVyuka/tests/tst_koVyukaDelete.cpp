// Cascading deletes over every kind of teaching table, with the row counts of all tables before and after.
#include "koVyukaTestFixture.h"

#include <dmVyukaDeleteUnit.h>
#include <koVyukaIntfUnit.h>

#include <koApplicationServices.h>

#include <functional>

namespace {

// One of every kind of row, linked as the module links them. U2's rows and the test material survive
// deletes of U1's content.
struct Teaching
{
    // IDs that build gets back from insert, one per kept row. The answer rows and the folder row
    // are inserted without keeping their IDs, so their effects are seen only through counts().
    int U1, U2, P1, P2, O1, O2, F1, F2, L1, L2, I1, I2, R1, T1, V1, S1, G1, G2, Z1, Z2, A1, A2, Y1, W1;
};

// The instantiation at the end of the file supplies the engine parameter, so each TEST_P on this
// fixture runs once on SQLite and once on PostgreSQL.
class VyukaDeleteTest : public VyukaTest
{
protected:
    // Empties every table first, so each call yields the same row counts no matter what an earlier
    // delete left behind. The IDs it returns can differ between calls, which is why callers use
    // the returned Teaching rather than fixed numbers.
    Teaching build()
    {
        clearAll();
        Teaching t{};
        t.U1 = insert("sznTemCelky", {{"Nazev", "U1"}, {"ParentID", -1}});
        t.U2 = insert("sznTemCelky", {{"Nazev", "U2"}, {"ParentID", -1}});
        t.P1 = insert("sznPriklady", {{"TemCelekID", t.U1}});
        t.P2 = insert("sznPriklady", {{"TemCelekID", t.U2}});
        t.O1 = insert("sznOtazky", {{"TemCelekID", t.U1}});
        t.O2 = insert("sznOtazky", {{"TemCelekID", t.U2}});
        // O1 gets one answer in each of the five answer tables, while O2 gets only a sznOdpKlas
        // row. So deleting U1 takes 1 from each answer table, and deleting both units takes 2 from
        // sznOdpKlas but still 1 from the other four.
        for (const char *answers : {"sznOdpKlas", "sznOdpObr", "sznOdpPrir", "sznOdpSer", "sznOdpDopl"})
            insert(answers, {{"OtazkaID", t.O1}});
        insert("sznOdpKlas", {{"OtazkaID", t.O2}});
        t.F1 = insert("sznTemFiles", {{"TemCelekID", t.U1}, {"FileName", "a.txt"}});
        t.F2 = insert("sznTemFiles", {{"TemCelekID", t.U2}, {"FileName", "b.txt"}});
        insert("sznVMFolders", {{"Nazev", "Složka"}});
        t.L1 = insert("sznVMList", {{"Typ", 1}, {"Nazev", "Příklady"}});
        t.L2 = insert("sznVMList", {{"Typ", 2}, {"Nazev", "Test"}});
        // TXTShowFiles holds "F1;F2" as UTF-8 bytes, so deleting F1 later must leave just F2 in
        // it.
        t.I1 = insert("sznVMItems", {{"ListID", t.L1}, {"TXTTemCelekID", t.U1},
                                     {"TXTShowFiles", QStringLiteral("%1;%2").arg(t.F1).arg(t.F2).toUtf8()}});
        t.I2 = insert("sznVMItems", {{"ListID", t.L2}, {"TXTTemCelekID", t.U2}});
        // R1 sits under I2 but names U1 as its unit. Its chosen list mixes P1 of U1 with P2 of U2,
        // and it forbids P1.
        t.R1 = insert("sznVMItemPrk", {{"ItemsID", t.I2}, {"TemCelekID", t.U1},
                                       {"PrimoVybranePriklady", QStringLiteral("%1;%2").arg(t.P1).arg(t.P2).toUtf8()},
                                       {"ZakazanePriklady", QString::number(t.P1).toUtf8()}});
        // T1 chooses O1 twice ("O1;O1") and forbids O2, which belongs to the other unit. The
        // cleaning test relies on both.
        t.T1 = insert("sznVMItemTst", {{"ItemsID", t.I2}, {"TemCelekID", t.U1},
                                       {"PrimoVybraneOtazky", QStringLiteral("%1;%1").arg(t.O1).toUtf8()},
                                       {"ZakazaneOtazky", QString::number(t.O2).toUtf8()}});
        t.V1 = insert("sznGVLists", {{"ListID", t.L1}, {"CisloVariace", 1}});
        // G1 hangs on I1 and G2 on I2. The expected counts show G1 going with I1 or L1 while G2
        // survives the delete of I2.
        t.G1 = insert("sznGVItems", {{"ItemID", t.I1}, {"VMTyp", 1}, {"VMListID", t.L1}});
        t.G2 = insert("sznGVItems", {{"ItemID", t.I2}, {"VMTyp", 2}, {"VMListID", t.L2}});
        // S1 ties the variation V1 to G1, so deleting V1 reaches G1's chain through it.
        t.S1 = insert("sznGVItemSeq", {{"GVListID", t.V1}, {"GVItemsID", t.G1}});
        t.Z1 = insert("sznGVZad", {{"GVItemID", t.G1}});
        t.Z2 = insert("sznGVZad", {{"GVItemID", t.G2}});
        t.A1 = insert("sznGVOdp", {{"GVZadID", t.Z1}});
        t.A2 = insert("sznGVOdp", {{"GVZadID", t.Z2}});
        // Y1 and W1 hang only on L1, so only deletes by L1 remove them.
        t.Y1 = insert("sznGVVyhTab", {{"VMListID", t.L1}});
        t.W1 = insert("sznGVVyhPrOt", {{"VMListID", t.L1}});
        return t;
    }

    // Reads a memo field of one row as text, so stored ID lists can be compared as QStrings.
    QString list(const QString &aTable, int aID, const QString &aField) { return memoText(value(aTable, aID, aField)); }
};

// One delete scenario. table is the name handed to DeleteRecords, and ids builds its ID string
// from a freshly built Teaching.
struct Cascade
{
    const char *table;
    // A function rather than a string, because the IDs are only known after build runs for this
    // scenario.
    std::function<QString(const Teaching &)> ids;
    // Rows each table loses.
    QMap<QString, int> removed;
};

// The chain G1 -> Z1 -> A1: one row each in sznGVItems, sznGVZad and sznGVOdp.
const QMap<QString, int> generatedChapter{{"sznGVItems", 1}, {"sznGVZad", 1}, {"sznGVOdp", 1}};

// aBase is taken by value and returned, so the shared generatedChapter map is never modified. Keys
// found in both maps are summed, and new keys are added.
QMap<QString, int> plus(QMap<QString, int> aBase, const QMap<QString, int> &aMore)
{
    for (auto it = aMore.begin(); it != aMore.end(); ++it)
        aBase[it.key()] += it.value();
    return aBase;
}

// A function-local static, so the list is built once on first use. Every entry is then run against
// its own fresh build.
const QList<Cascade> &cascades()
{
    // Example for the two-unit entry: sznVMItems loses 2 (I1 and I2) but sznGVItems loses only 1,
    // because G2 survives, just as it does when I2 alone is deleted. sznOdpKlas loses 2 because O2
    // has an answer there.
    static const QList<Cascade> list{
        {"sznGVItems", [](const Teaching &t) { return QString::number(t.G1); }, generatedChapter},
        {"sznGVLists", [](const Teaching &t) { return QString::number(t.V1); },
         plus(generatedChapter, {{"sznGVItemSeq", 1}, {"sznGVLists", 1}})},
        {"sznGVListsByListID", [](const Teaching &t) { return QString::number(t.L1); },
         plus(generatedChapter, {{"sznGVItemSeq", 1}, {"sznGVLists", 1}, {"sznGVVyhTab", 1}, {"sznGVVyhPrOt", 1}})},
        {"sznVMItemPrk", [](const Teaching &t) { return QString::number(t.R1); }, {{"sznVMItemPrk", 1}}},
        {"sznVMItemTst", [](const Teaching &t) { return QString::number(t.T1); }, {{"sznVMItemTst", 1}}},
        // A chapter of a practice material takes its generated chapters along.
        {"sznVMItems", [](const Teaching &t) { return QString::number(t.I1); }, plus(generatedChapter, {{"sznVMItems", 1}})},
        // A chapter of a test keeps its examination results.
        {"sznVMItems", [](const Teaching &t) { return QString::number(t.I2); },
         {{"sznVMItems", 1}, {"sznVMItemPrk", 1}, {"sznVMItemTst", 1}}},
        {"sznVMList", [](const Teaching &t) { return QString::number(t.L1); },
         plus(generatedChapter, {{"sznGVItemSeq", 1}, {"sznGVLists", 1}, {"sznGVVyhTab", 1}, {"sznGVVyhPrOt", 1},
                                 {"sznVMItems", 1}, {"sznVMList", 1}})},
        {"sznPriklady", [](const Teaching &t) { return QString::number(t.P1); }, {{"sznPriklady", 1}}},
        {"sznOtazky", [](const Teaching &t) { return QString::number(t.O1); },
         {{"sznOtazky", 1}, {"sznOdpKlas", 1}, {"sznOdpObr", 1}, {"sznOdpPrir", 1}, {"sznOdpSer", 1}, {"sznOdpDopl", 1}}},
        {"sznTemFiles", [](const Teaching &t) { return QString::number(t.F1); }, {{"sznTemFiles", 1}}},
        {"sznTemCelky", [](const Teaching &t) { return QString::number(t.U1); },
         plus(generatedChapter, {{"sznVMItemPrk", 1}, {"sznVMItemTst", 1}, {"sznVMItems", 1}, {"sznPriklady", 1},
                                 {"sznOtazky", 1}, {"sznOdpKlas", 1}, {"sznOdpObr", 1}, {"sznOdpPrir", 1},
                                 {"sznOdpSer", 1}, {"sznOdpDopl", 1}, {"sznTemFiles", 1}, {"sznTemCelky", 1}})},
        // Both units at once, as the units window passes a unit with its descendants.
        {"sznTemCelky", [](const Teaching &t) { return QStringLiteral("%1;%2").arg(t.U1).arg(t.U2); },
         plus(generatedChapter, {{"sznVMItemPrk", 1}, {"sznVMItemTst", 1}, {"sznVMItems", 2}, {"sznPriklady", 2},
                                 {"sznOtazky", 2}, {"sznOdpKlas", 2}, {"sznOdpObr", 1}, {"sznOdpPrir", 1},
                                 {"sznOdpSer", 1}, {"sznOdpDopl", 1}, {"sznTemFiles", 2}, {"sznTemCelky", 2}})}};
    // The reference stays valid for the rest of the run because it points to the static.
    return list;
}

// Writes one line per table of aBefore, such as "  sznOtazky      2 -> 1". The negative field
// width left-aligns the name to 14 characters. A table missing from aAfter shows 0, and tables
// found only in aAfter are left out.
QString table(const QMap<QString, int> &aBefore, const QMap<QString, int> &aAfter)
{
    QString text;
    for (auto it = aBefore.begin(); it != aBefore.end(); ++it)
        text += QStringLiteral("  %1 %2 -> %3\n").arg(it.key(), -14).arg(it.value()).arg(aAfter.value(it.key()));
    return text;
}

} // namespace

TEST_P(VyukaDeleteTest, EveryTableKindCascadesToItsDependentsOnly)
{
    ASSERT_TRUE(InstallAll());
    // Each scenario rebuilds its own data, so no scenario's result depends on the one before it.
    for (const Cascade &cascade : cascades()) {
        const Teaching t = build();
        const QMap<QString, int> before = counts();
        const QString ids = cascade.ids(t);
        koVyukaIntf->DeleteRecords(nullptr, QString::fromLatin1(cascade.table), ids);
        const QMap<QString, int> after = counts();
        QMap<QString, int> expected;
        // Tables absent from removed get 0 from value(), so any change in an unlisted table fails
        // the comparison.
        for (auto it = before.begin(); it != before.end(); ++it)
            expected.insert(it.key(), it.value() - cascade.removed.value(it.key()));
        EXPECT_EQ(after, expected) << cascade.table << " " << qPrintable(ids) << "\n" << qPrintable(table(before, after));
    }
    // Checked once, after all scenarios: none of the shown messages may contain "odmítnuto", the
    // word the refusal message uses.
    EXPECT_EQ(m_kit->shown().filter(QStringLiteral("odmítnuto")).size(), 0);
}

TEST_P(VyukaDeleteTest, DeletedIdsAreCleanedFromTheListsOfTheirOwnUnitsRules)
{
    ASSERT_TRUE(InstallAll());
    // A single build for the whole test, so the steps below depend on their order.
    Teaching t = build();
    koVyukaIntf->DeleteRecords(nullptr, QStringLiteral("sznPriklady"), QString::number(t.P1));
    // "P1;P2" loses P1. The forbidden list "P1" becomes empty rather than being left unchanged.
    EXPECT_EQ(list("sznVMItemPrk", t.R1, "PrimoVybranePriklady"), QString::number(t.P2));
    EXPECT_EQ(list("sznVMItemPrk", t.R1, "ZakazanePriklady"), QString());
    // A question chosen twice loses one entry per deleted ID.
    koVyukaIntf->DeleteRecords(nullptr, QStringLiteral("sznOtazky"), QString::number(t.O1));
    // Same rule as RemoveIDs("5;7;5;9", {5, 9}) in the list test: one occurrence is removed per
    // ID.
    EXPECT_EQ(list("sznVMItemTst", t.T1, "PrimoVybraneOtazky"), QString::number(t.O1));
    // A rule of another unit keeps its entries.
    EXPECT_EQ(list("sznVMItemTst", t.T1, "ZakazaneOtazky"), QString::number(t.O2));
    // Even once O2 itself is gone, T1 still forbids it, because T1 belongs to U1 and O2 to U2.
    koVyukaIntf->DeleteRecords(nullptr, QStringLiteral("sznOtazky"), QString::number(t.O2));
    EXPECT_EQ(list("sznVMItemTst", t.T1, "ZakazaneOtazky"), QString::number(t.O2));
    koVyukaIntf->DeleteRecords(nullptr, QStringLiteral("sznTemFiles"), QString::number(t.F1));
    // "F1;F2" keeps only F2 once F1 is deleted.
    EXPECT_EQ(list("sznVMItems", t.I1, "TXTShowFiles"), QString::number(t.F2));
}

TEST_P(VyukaDeleteTest, AFailureAtTheDeepestLevelLeavesEveryRowAndIsReported)
{
    ASSERT_TRUE(InstallAll());
    const Teaching t = build();
    const QMap<QString, int> before = counts();
    // sznGVOdp is the last level every delete below reaches, through A1 on the way from U1 or L1.
    refuseDeletes(QStringLiteral("sznGVOdp"));
    // Cleared so that only the messages from the three deletes below are counted.
    m_kit->shown().clear();
    for (const char *tableName : {"sznTemCelky", "sznVMList", "sznGVListsByListID"}) {
        // Only sznTemCelky takes a unit ID. The other two tables are deleted by the list L1.
        const QString ids = QString::fromLatin1(tableName) == QLatin1String("sznTemCelky") ? QString::number(t.U1)
                                                                                           : QString::number(t.L1);
        koVyukaIntf->DeleteRecords(nullptr, QString::fromLatin1(tableName), ids);
        // Counts are checked after each delete, so a partial delete by any one of them shows up at
        // once.
        EXPECT_EQ(counts(), before) << tableName << "\n" << qPrintable(table(before, counts()));
    }
    // The ID lists keep their entries too, so their cleaning is undone along with the row deletes.
    EXPECT_EQ(list("sznVMItemPrk", t.R1, "PrimoVybranePriklady"), QStringLiteral("%1;%2").arg(t.P1).arg(t.P2));
    EXPECT_EQ(list("sznVMItems", t.I1, "TXTShowFiles"), QStringLiteral("%1;%2").arg(t.F1).arg(t.F2));
    // One message per refused delete.
    ASSERT_EQ(m_kit->shown().size(), 3) << qPrintable(m_kit->shown().join('\n'));
    EXPECT_TRUE(m_kit->shown().at(0).contains(QStringLiteral("Odstranění odmítnuto testem."))) << qPrintable(m_kit->shown().at(0));
    // The connection is usable afterwards and nothing is left open.
    EXPECT_FALSE(koAppServices->TransactionInrogress());
    // refuseDeletes covers only sznGVOdp, so deleting P2 must succeed on the same connection.
    koVyukaIntf->DeleteRecords(nullptr, QStringLiteral("sznPriklady"), QString::number(t.P2));
    EXPECT_EQ(count(QStringLiteral("sznPriklady")), before.value("sznPriklady") - 1);
}

// The units window passes a unit with the sub-units its tree shows. A sub-unit given to it meanwhile (by another
// workstation) would be left under a missing parent, shown by no window: the delete says so and deletes nothing;
// with the sub-unit among the units the whole branch goes.
TEST_P(VyukaDeleteTest, AUnitThatGotASubUnitMeanwhileIsNotDeleted)
{
    ASSERT_TRUE(InstallAll());
    const Teaching t = build();
    // A sub-unit of U1 with a question of its own, standing for one inserted by another
    // workstation.
    const int child = insert("sznTemCelky", {{"Nazev", "Nový"}, {"ParentID", t.U1}});
    insert("sznOtazky", {{"TemCelekID", child}});
    const QMap<QString, int> before = counts();
    m_kit->shown().clear();
    // The ID list names U1 but not the child, which is the case that must be refused.
    koVyukaIntf->DeleteRecords(nullptr, QStringLiteral("sznTemCelky"), QString::number(t.U1));
    EXPECT_EQ(counts(), before) << qPrintable(table(before, counts()));
    // The message reports how many extra sub-units were found: "(1)" here.
    ASSERT_EQ(m_kit->shown().size(), 1);
    EXPECT_TRUE(m_kit->shown()[0].contains(QStringLiteral("mezitím do nich jiný uživatel vložil nebo naimportoval další "
                                                          "podřízené tematické celky (1). Nic nebylo odstraněno")))
        << qPrintable(m_kit->shown()[0]);
    EXPECT_FALSE(koAppServices->TransactionInrogress());

    // With the child listed as well, both units go, along with O1 and the child's question, which
    // is why sznOtazky drops by 2.
    koVyukaIntf->DeleteRecords(nullptr, QStringLiteral("sznTemCelky"), QStringLiteral("%1;%2").arg(child).arg(t.U1));
    EXPECT_EQ(count(QStringLiteral("sznTemCelky")), before.value("sznTemCelky") - 2);
    EXPECT_EQ(count(QStringLiteral("sznOtazky")), before.value("sznOtazky") - 2);
    // shown was not cleared after the refusal, so still one message means this delete added none.
    EXPECT_EQ(m_kit->shown().size(), 1) << qPrintable(m_kit->shown().join('\n'));
}

TEST_P(VyukaDeleteTest, AChapterTakesItsPrintedVariationsButNeverAnEvaluatedResult)
{
    ASSERT_TRUE(InstallAll());
    // forPrint and vyhodnoceno are QVariants so that a null value leaves the column unset, as the
    // last case needs.
    struct Generated
    {
        const char *what;
        QVariant forPrint, vyhodnoceno;
        int vmTyp;
        bool kept;
    };
    // The kept column is the rule under test. The "being examined" cases differ only in vmTyp, and
    // type 2 is kept while type 3 is not.
    const Generated cases[] = {
        {"printed, textbook", true, false, 0, false},
        {"printed, test", true, false, 2, false},
        {"printed, written test and test", true, false, 3, false},
        {"evaluated on screen, textbook", false, true, 0, true},
        {"evaluated on screen, written test", false, true, 1, true},
        {"evaluated on screen, written test and test", false, true, 3, true},
        {"evaluated on screen, test", false, true, 2, true},
        {"being examined, test", false, false, 2, true},
        {"being examined, written test and test", false, false, 3, false},
        {"older row without flags, written test", QVariant(), QVariant(), 1, false},
    };
    // The same rows are deleted once through their item and once through their list. clearAll
    // resets the data between the two runs.
    for (const char *table : {"sznVMItems", "sznVMList"}) {
        clearAll();
        const int list = insert("sznVMList", {{"Typ", 3}, {"Nazev", "M"}});
        const int item = insert("sznVMItems", {{"ListID", list}, {"Typ", 1}});
        QList<int> kept;
        for (const Generated &c : cases) {
            // Every generated row hangs on the same item and list, so one delete reaches all ten
            // rows.
            QVariantMap row{{"ItemID", item}, {"VMTyp", c.vmTyp}, {"VMListID", list}};
            if (!c.forPrint.isNull())
                row.insert("ForPrint", c.forPrint);
            if (!c.vyhodnoceno.isNull())
                row.insert("Vyhodnoceno", c.vyhodnoceno);
            const int gv = insert("sznGVItems", row);
            // One sznGVZad row per generated row, so after the delete sznGVZad should hold exactly
            // kept.size() rows.
            insert("sznGVZad", {{"GVItemID", gv}});
            if (c.kept)
                kept << gv;
        }
        koVyukaIntf->DeleteRecords(nullptr, QString::fromLatin1(table),
                                   QString::number(QString::fromLatin1(table) == QLatin1String("sznVMList") ? list : item));
        QList<int> left;
        // IDs are read back under the lowercase key "id" and in ascending order, which matches the
        // insertion order of kept.
        for (const QVariantMap &row : m_kit->rows(QStringLiteral("SELECT ID FROM sznGVItems ORDER BY ID")))
            left << row.value("id").toInt();
        EXPECT_EQ(left, kept) << table;
        EXPECT_EQ(count(QStringLiteral("sznGVZad")), kept.size()) << table;
        // The item goes in both runs, whether deleted directly or together with its list.
        EXPECT_EQ(count(QStringLiteral("sznVMItems")), 0) << table;
    }
}

TEST(VyukaDeleteLists, IdListsAreIntegersAndCleaningRemovesOneEntryPerId)
{
    using L = TdmVyukaDelete::IdList;
    // Empty entries, including a trailing one, are skipped.
    EXPECT_EQ(TdmVyukaDelete::StrToIdList(QStringLiteral("1;2;;3;")), (L{1, 2, 3}));
    // An entry that is not wholly an integer is dropped. Whitespace around an entry and a minus
    // sign are accepted.
    EXPECT_EQ(TdmVyukaDelete::StrToIdList(QStringLiteral("1) OR (1=1;x;-5; 7 ")), (L{-5, 7}));
    EXPECT_EQ(TdmVyukaDelete::StrToIdList(QString()), L{});
    // IDs are joined with bare commas and no spaces.
    EXPECT_EQ(TdmVyukaDelete::WhereIn({1, 22, -3}), QStringLiteral("1,22,-3"));
    // Each ID removes one occurrence, the first. So of the two 5s, the later one remains.
    EXPECT_EQ(TdmVyukaDelete::RemoveIDs(QStringLiteral("5;7;5;9"), {5, 9}), QStringLiteral("7;5"));
    EXPECT_EQ(TdmVyukaDelete::RemoveIDs(QStringLiteral("5;7"), {8}), QStringLiteral("5;7"));
    // Entries are matched whole, so removing 5 leaves 15 untouched.
    EXPECT_EQ(TdmVyukaDelete::RemoveIDs(QStringLiteral("15;5"), {5}), QStringLiteral("15"));
    // Removing the only entry gives an empty string, not a lone separator.
    EXPECT_EQ(TdmVyukaDelete::RemoveIDs(QStringLiteral("5"), {5}), QString());
}

// The last argument names each instantiation by its engine, through testEngineName.
INSTANTIATE_TEST_SUITE_P(Engines, VyukaDeleteTest, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &info) { return testEngineName(info.param); });
