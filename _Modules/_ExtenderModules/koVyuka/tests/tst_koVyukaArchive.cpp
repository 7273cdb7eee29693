/*
 * Thematic-unit archives are tested end to end. ArchiveSite fills unit subtrees with rows in every
 * archived table and reduces them to text lines that can be compared across databases. The tests
 * export with koVyukaExportArchive, read with koVyukaReadArchive and merge with
 * koVyukaMergeArchive in its New, Update and Rewrite modes, then compare the lines, the rows and
 * the files. Hostile archives are built with libzip, disguised with CrackZipFile, and each must be
 * refused with one koException, leaving the database, the folders and the temporary folders as
 * they were. The merge hook set by one test is cleared in TearDown.
 */
#include "koVyukaTestFixture.h"

#include "koTestReady.h"
#include "koVyukaArchive.h"

#include <PgCluster.h>
#include <SqlConnection.h>
#include <koApplicationServices.h>
#include <koCustomModule.h>
#include <koDataError.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koException.h>
#include <koExtUtils.h>
#include <koZipArchive.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

// Thematic-unit archives: the format, export, reading with its checks, and the merge in its three modes, on
// both engines.

namespace {

// Unit n gets a date n minutes after this base and its other rows get the base itself, so every
// date is known and the same on both engines.
const QDateTime kBase(QDate(2024, 3, 1), QTime(10, 0, 0));

// Byte i is (i * 131 + seed * 17) mod 256, so each seed gives its own repeatable content and a
// size of 0 gives an empty array.
QByteArray binary(int aSeed, int aSize)
{
    QByteArray bytes(aSize, '\0');
    for (int i = 0; i < aSize; ++i)
        bytes[i] = char((i * 131 + aSeed * 17) % 256);
    return bytes;
}

// n becomes 8 zero-padded hex digits in an otherwise fixed GUID, in upper case like a stored one:
// guid(26) is {0000001A-0000-4000-8000-000000000000}.
QString guid(int aNumber)
{
    return QStringLiteral("{%1-0000-4000-8000-000000000000}").arg(aNumber, 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace

// The database content of a unit subtree, without database IDs: what an archive carries, in order.
class ArchiveSite
{
public:
    explicit ArchiveSite(TkoCustomModule *aVyuka) : m_vyuka(aVyuka) {}

    // Appends one row through the module's table access, sets each given field by name, posts it
    // and returns the ID the database gave the row.
    int32_t insert(const QString &aTable, const QVariantMap &aValues)
    {
        const auto table = koAppServices->TableOpen(m_vyuka, QStringLiteral("koVyuka"), aTable);
        table->Append();
        for (auto it = aValues.begin(); it != aValues.end(); ++it)
            table->FieldByName(it.key())->SetValue(it.value());
        table->Post();
        return table->FieldByName(QStringLiteral("ID"))->AsInteger();
    }

    // One unit with one example, one file and five questions, one of each kind 0 to 4, each with
    // three answers in the table for its kind: 23 rows per unit. The counters stored on the unit
    // match these rows, so recounting after an import gives the same numbers.
    int32_t unit(int32_t aParent, int aNumber)
    {
        const int32_t id = insert("sznTemCelky",
                                  {{"ParentID", aParent},
                                   {"Nazev", QStringLiteral("Celek č. %1").arg(aNumber)},
                                   {"AutorName", QStringLiteral("Učitel %1").arg(aNumber)},
                                   {"BodovaniOtazek", aNumber % 3},
                                   {"BodyOdpChyba", -aNumber},
                                   {"BodyOdpSpravne", aNumber * 2},
                                   {"BodyPriklad", aNumber + 5},
                                   {"Public", aNumber % 2 == 0},
                                   {"UcebniText", binary(aNumber, 300)},
                                   {"DPProStudenty", binary(aNumber + 1, 50)},
                                   {"DPProUcitele", binary(aNumber + 2, 60)},
                                   {"DPZapis", binary(aNumber + 3, 70)},
                                   {"UcebniTextIsEmpty", false},
                                   {"DPProStudentyIsEmpty", true},
                                   {"DPProUciteleIsEmpty", false},
                                   {"DPZapisIsEmpty", true},
                                   {"DatumPosledniZmeny", kBase.addSecs(aNumber * 60)},
                                   {"CreatedByUserID", 1},
                                   {"GUID", guid(aNumber)},
                                   {"DefaultFontName", "Tahoma"},
                                   {"DefaultFontSize", 8 + aNumber},
                                   {"PocetOtevrenychOtazek", 1},
                                   {"PocetTestovychOtazek", 5},
                                   {"PocetFiles", 1}});
        insert("sznPriklady", {{"TemCelekID", id},
                               {"Zadani", binary(aNumber * 10, 120)},
                               {"Navod", binary(aNumber * 10 + 1, 20)},
                               {"Reseni", binary(aNumber * 10 + 2, 30)},
                               {"Vysledek", binary(aNumber * 10 + 3, 40)},
                               {"CustID", aNumber * 7},
                               {"GUID", guid(1000 + aNumber)},
                               {"DatumPosledniZmeny", kBase}});
        // Questions get distinct GUIDs: 2000 + n * 10 + kind never repeats for kinds 0 to 4.
        for (int kind = 0; kind < 5; ++kind) {
            const int32_t question = insert("sznOtazky", {{"TemCelekID", id},
                                                          {"TypOtazky", kind},
                                                          {"Zadani", binary(aNumber * 100 + kind, 90)},
                                                          {"GUID", guid(2000 + aNumber * 10 + kind)},
                                                          {"DatumPosledniZmeny", kBase}});
            for (int answer = 0; answer < 3; ++answer) {
                const QByteArray text = binary(aNumber * 1000 + kind * 10 + answer, 25);
                // The kind selects the answer table. Kind 0 has answer 1 correct and kind 1 has
                // answer 0 correct, so the order of the answers can be checked after a round trip.
                switch (kind) {
                case 0: insert("sznOdpKlas", {{"OtazkaID", question}, {"Odpoved", text}, {"Spravna", answer == 1}}); break;
                case 1: insert("sznOdpObr", {{"OtazkaID", question}, {"Obrazek", binary(answer, 400)}, {"Spravna", answer == 0}}); break;
                case 2: insert("sznOdpPrir", {{"OtazkaID", question}, {"Left", text}, {"Right", binary(answer + 50, 20)}}); break;
                case 3: insert("sznOdpSer", {{"OtazkaID", question}, {"Odpoved", text}}); break;
                default: insert("sznOdpDopl", {{"OtazkaID", question}, {"Odpoved", text}}); break;
                }
            }
        }
        insert("sznTemFiles", {{"TemCelekID", id},
                               {"Nazev", QStringLiteral("Příloha %1").arg(aNumber)},
                               {"Data", binary(aNumber, 5000)},
                               {"Thumbnail", binary(aNumber + 9, 200)},
                               {"FileName", QStringLiteral("soubor%1.pdf").arg(aNumber)},
                               {"Poznamka", binary(aNumber + 4, 33)},
                               {"GUID", guid(3000 + aNumber)},
                               {"DatumPosledniZmeny", kBase}});
        return id;
    }

    // root(1) -> a(2) -> c(4); root -> b(3)
    int32_t tree(int aBase = 0)
    {
        // Pre-order of this tree is 1, 2, 4, 3.
        const int32_t root = unit(-1, aBase + 1);
        const int32_t a = unit(root, aBase + 2);
        unit(root, aBase + 3);
        unit(a, aBase + 4);
        return root;
    }

    // Datetimes become ISO text with milliseconds, and booleans become 1 or 0, so values read from
    // SQLite and PostgreSQL compare equal.
    static QVariant normal(const QVariant &aValue)
    {
        if (aValue.isNull())
            return QVariant();
        if (aValue.typeId() == QMetaType::QDateTime)
            return aValue.toDateTime().toString(Qt::ISODateWithMs);
        if (aValue.typeId() == QMetaType::Bool)
            return aValue.toBool() ? 1 : 0;
        return aValue;
    }

    // Runs the parameterized query and keeps the listed fields of every row, normalized, in the
    // query's order.
    QList<QVariantList> rows(const QString &aSQL, const QStringList &aFields, const QVariantList &aParams)
    {
        QList<QVariantList> result;
        const auto rows = koAppServices->QueryOpen(m_vyuka, aSQL, aParams);
        for (rows->First(); !rows->Eof(); rows->Next()) {
            QVariantList row;
            for (const QString &field : aFields)
                row << normal(rows->FieldByName(field)->Value());
            result << row;
        }
        return result;
    }

    // Every copied field of the subtree, in pre-order, as text lines: equal lines mean byte-equal values.
    QStringList snapshot(int32_t aRoot)
    {
        QStringList lines;
        // Units come in the order koVyukaUnitsToExport gives; each gives its own row, then its
        // examples, files and questions, then each question's answers in the five answer tables.
        for (int32_t unit : koVyukaUnitsToExport(aRoot, true)) {
            const auto describe = [&](const QString &aTable, const QString &aWhere, const QVariantList &aParams) {
                const QStringList &fields = TkoVyukaArchiveContent::Fields(aTable);
                QStringList columns;
                for (const QString &f : fields)
                    columns << (f == "Left" || f == "Right" ? QStringLiteral("\"%1\"").arg(f.toLower()) : f);
                for (const QVariantList &row :
                     rows(QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY ID").arg(columns.join(", "), aTable, aWhere),
                          fields, aParams)) {
                    QStringList values;
                    for (int i = 0; i < row.size(); ++i) {
                        if (aTable == "sznTemCelky" && fields[i] == "CreatedByUserID")
                            continue; // set by the importer
                        const QVariant v = row[i];
                        // Binary values are compared as hex, so any changed byte changes the line.
                        values << fields[i] + "="
                                      + (v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex())
                                                                             : v.toString());
                    }
                    lines << aTable + ": " + values.join(" | ");
                }
            };
            describe("sznTemCelky", "ID = ?", {unit});
            describe("sznPriklady", "TemCelekID = ?", {unit});
            describe("sznTemFiles", "TemCelekID = ?", {unit});
            // The question IDs are read first, so the answers can follow their questions in ID
            // order.
            const auto questions =
                rows("SELECT ID FROM sznOtazky WHERE TemCelekID = ? ORDER BY ID", {"ID"}, {unit});
            describe("sznOtazky", "TemCelekID = ?", {unit});
            for (const QVariantList &q : questions)
                for (const char *answers : {"sznOdpKlas", "sznOdpObr", "sznOdpPrir", "sznOdpSer", "sznOdpDopl"})
                    describe(answers, "OtazkaID = ?", {q[0]});
        }
        return lines;
    }

private:
    TkoCustomModule *m_vyuka;
};

namespace {

// Equal snapshots, or the first line that differs.
::testing::AssertionResult sameRows(const QStringList &aActual, const QStringList &aExpected)
{
    // value() gives an empty string past the end of a list, so a missing line shows up as an empty
    // one at the first index where the lists differ.
    for (int i = 0; i < qMax(aActual.size(), aExpected.size()); ++i)
        if (aActual.value(i) != aExpected.value(i))
            return ::testing::AssertionFailure() << "line " << i << "\n  got:      " << aActual.value(i).toStdString()
                                                 << "\n  expected: " << aExpected.value(i).toStdString();
    return ::testing::AssertionSuccess();
}

// Fresh databases with the teaching module installed; installPackages's reason is kept in aProblem (empty when
// the kit is ready to use).
std::unique_ptr<TkoModuleTestKit> openKit(TestEngine aEngine, const QString &aPrefix, QString &aProblem)
{
    // installPackages returns the reason for a failure, or an empty string when all three packages
    // installed.
    auto kit = std::make_unique<TkoModuleTestKit>(aEngine, aPrefix);
    aProblem = kit->installPackages({QStringLiteral("koValueStore.so"), QStringLiteral("koProgress.so"),
                                     QStringLiteral("koVyuka.so")});
    return kit;
}

// Hidden entries are listed too, so a leftover part file or temporary file is noticed.
QStringList entries(const QString &aFolder)
{
    return QDir(aFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// Exported on SQLite, imported on PostgreSQL, exported there and imported on SQLite again: every copied field
// of every row arrives byte for byte, in order.
TEST(VyukaArchiveRoundTrip, SqliteToPostgresAndBackKeepsEveryField)
{
    QTemporaryDir dir;
    const QString first = dir.filePath("prvni.tem");
    const QString second = dir.filePath("druhy.tem");
    QStringList expected;
    {
        QString problem;
        auto kit = openKit(TestEngine::Sqlite, "arrt1", problem);
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
        ArchiveSite site(kit->module("koVyuka"));
        const int32_t root = site.tree();
        expected = site.snapshot(root);
        // 4 units × 23 rows each.
        ASSERT_EQ(expected.size(), 4 * (1 + 1 + 1 + 5 + 15));
        koVyukaExportArchive(koVyukaUnitsToExport(root, true), first);
    }
    {
        QString problem;
        auto kit = openKit(TestEngine::Postgres, "arrt2", problem);
        KO_REQUIRE_READY(*kit);
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
        ArchiveSite site(kit->module("koVyuka"));
        const TkoVyukaArchiveContent content = koVyukaReadArchive(first);
        // Imported as new with parent -1, the copy gets new database IDs, so its root is found by
        // the first unit's GUID.
        koVyukaMergeArchive(content, TkoVyukaImportMode::New, -1);
        const int32_t root = koVyukaFindUnitByGUID(guid(1));
        ASSERT_GT(root, 0);
        EXPECT_TRUE(sameRows(site.snapshot(root), expected));
        // The PostgreSQL copy is exported again for the last leg.
        koVyukaExportArchive(koVyukaUnitsToExport(root, true), second);
    }
    {
        QString problem;
        auto kit = openKit(TestEngine::Sqlite, "arrt3", problem);
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
        ArchiveSite site(kit->module("koVyuka"));
        koVyukaMergeArchive(koVyukaReadArchive(second), TkoVyukaImportMode::New, -1);
        // The third database must hold exactly the lines taken on the first one.
        EXPECT_TRUE(sameRows(site.snapshot(koVyukaFindUnitByGUID(guid(1))), expected));
    }
}

class VyukaArchiveTest : public VyukaTest
{
protected:
    // When the base SetUp skipped the test, nothing is installed and m_site stays empty.
    void SetUp() override
    {
        VyukaTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(InstallAll());
        m_site = std::make_unique<ArchiveSite>(vyuka());
    }
    // Clears the merge hook, so a throwing hook set by one test cannot reach a later one.
    void TearDown() override { koVyukaSetMergeHook({}); }

    // Writes into the test's temporary folder; the default name makes each later export overwrite
    // the earlier file.
    QString exportTree(int32_t aRoot, const QString &aName = "a.tem")
    {
        const QString file = m_dir.filePath(aName);
        koVyukaExportArchive(koVyukaUnitsToExport(aRoot, true), file);
        return file;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<ArchiveSite> m_site;
};

// The container: "ko" first, and with "PK" restored a zip archive of exactly the ten members in their order,
// the version member holding the four bytes; the units in pre-order with the root's parent -1.
TEST_P(VyukaArchiveTest, TheArchiveHoldsTheTenMembersInOrder)
{
    const int32_t root = m_site->tree();
    const QString file = exportTree(root);
    QFile archive(file);
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    // The file starts with "ko" in place of a zip signature; DecrackZipFile writes the plain zip
    // to read it.
    EXPECT_EQ(archive.read(2), QByteArray("ko"));
    archive.close();
    const QString zipFile = m_dir.filePath("plain.zip");
    DecrackZipFile(file, zipFile);
    ZipReader zip(zipFile);
    QStringList members;
    // One .nx1 member per archived table, in koVyukaArchiveTables order, then Version.dat last.
    for (const QString &table : koVyukaArchiveTables())
        members << table + ".nx1";
    members << "Version.dat";
    EXPECT_EQ(zip.memberNames(), members);
    EXPECT_EQ(zip.readMember("Version.dat"), QByteArray("1.20"));
    EXPECT_EQ(koVyukaRecogniseFile(file).kind, TkoVyukaFileKind::Archive);

    const TkoVyukaArchiveContent content = koVyukaReadArchive(file);
    // Units are numbered within the archive; owner is the parent's number, and the root's owner is
    // -1.
    const auto &units = content.tables.value("sznTemCelky");
    ASSERT_EQ(units.size(), 4);
    EXPECT_EQ(units[0].owner, -1);
    QStringList order;
    for (const auto &unit : units)
        order << content.Value("sznTemCelky", unit, "Nazev").toString();
    // Sub-units by name: "Celek č. 2" with its own "Celek č. 4" before "Celek č. 3".
    EXPECT_EQ(order, QStringList({"Celek č. 1", "Celek č. 2", "Celek č. 4", "Celek č. 3"}));
    // Numbers are given in pre-order, so every parent's number is below those of its sub-units.
    for (int i = 1; i < units.size(); ++i)
        EXPECT_LT(units[i].owner, units[i].id) << "a parent before its sub-units";
    const auto &answers = content.tables.value("sznOdpKlas");
    // 4 units × 3 answers of the one kind-0 question.
    ASSERT_EQ(answers.size(), 12);
    EXPECT_LT(answers[0].id, answers[1].id);
    EXPECT_EQ(content.Value("sznOdpKlas", answers[1], "Spravna").toBool(), true) << "the answers keep their order";
}

// A sub-unit exported alone becomes the archive's root; the same archive imported twice as new gives two
// copies, the second with new GUIDs; the counters are recounted.
TEST_P(VyukaArchiveTest, ImportAsNewTwiceGivesTwoCopiesWithFreshGUIDs)
{
    const int32_t root = m_site->tree();
    // Index 1 in pre-order is unit 2, exported together with its sub-unit 4.
    const int32_t sub = koVyukaUnitsToExport(root, true).at(1);
    const QString file = exportTree(sub);
    const TkoVyukaArchiveContent content = koVyukaReadArchive(file);
    ASSERT_EQ(content.UnitCount(), 2);
    // The first merge puts the copy under root, the second as a new root: 4 + 2 + 2 = 8 units.
    koVyukaMergeArchive(content, TkoVyukaImportMode::New, root);
    koVyukaMergeArchive(content, TkoVyukaImportMode::New, -1);
    EXPECT_EQ(count("sznTemCelky"), 8);
    // The kit returns rows keyed by lower-case column names, as the reads below use.
    const auto guids = m_kit->rows("SELECT COUNT(DISTINCT GUID) AS n FROM sznTemCelky");
    EXPECT_EQ(guids[0].value("n").toInt(), 8) << "no GUID twice";
    const auto copies = m_kit->rows("SELECT ID, ParentID, PocetOtevrenychOtazek, PocetTestovychOtazek, PocetFiles "
                                    "FROM sznTemCelky WHERE Nazev = ? ORDER BY ID",
                                    {QStringLiteral("Celek č. 2")});
    // In ID order: the original, the copy under root and the root copy.
    ASSERT_EQ(copies.size(), 3);
    EXPECT_EQ(copies[1].value("parentid").toInt(), root);
    EXPECT_EQ(copies[2].value("parentid").toInt(), -1) << "as a root unit";
    EXPECT_EQ(copies[2].value("pocettestovychotazek").toInt(), 5);
    EXPECT_EQ(copies[2].value("pocetfiles").toInt(), 1);
    // The original 4 × 3 answers plus 2 copies × 2 units × 3 answers.
    EXPECT_EQ(count("sznOdpKlas"), 4 * 3 + 2 * 2 * 3);
}

// Update and rewrite against the database's rows: archive newer, older or as old as the database, for the
// unit's own fields, an open question and a file.
TEST_P(VyukaArchiveTest, UpdateAndRewriteFollowTheDates)
{
    struct Case
    {
        const char *what;
        const char *table;
        const char *field;
        int dbDaysOffset; // the database row's date against the archive's: -1 older (archive newer), +1, 0
        TkoVyukaImportMode mode;
        bool archiveWins;
    };
    const QList<Case> cases = {
        {"unit, archive newer, update", "sznTemCelky", "Nazev", -1, TkoVyukaImportMode::Update, true},
        {"unit, archive older, update", "sznTemCelky", "Nazev", 1, TkoVyukaImportMode::Update, false},
        {"unit, as old, update", "sznTemCelky", "Nazev", 0, TkoVyukaImportMode::Update, false},
        {"unit, archive older, rewrite", "sznTemCelky", "Nazev", 1, TkoVyukaImportMode::Rewrite, true},
        {"unit, as old, rewrite", "sznTemCelky", "Nazev", 0, TkoVyukaImportMode::Rewrite, true},
        {"question, archive newer, update", "sznPriklady", "CustID", -1, TkoVyukaImportMode::Update, true},
        {"question, archive older, update", "sznPriklady", "CustID", 1, TkoVyukaImportMode::Update, false},
        {"question, as old, update", "sznPriklady", "CustID", 0, TkoVyukaImportMode::Update, false},
        {"question, archive older, rewrite", "sznPriklady", "CustID", 1, TkoVyukaImportMode::Rewrite, true},
        {"file, archive newer, update", "sznTemFiles", "Nazev", -1, TkoVyukaImportMode::Update, true},
        {"file, archive older, update", "sznTemFiles", "Nazev", 1, TkoVyukaImportMode::Update, false},
        {"file, as old, update", "sznTemFiles", "Nazev", 0, TkoVyukaImportMode::Update, false},
        {"file, as old, rewrite", "sznTemFiles", "Nazev", 0, TkoVyukaImportMode::Rewrite, true},
    };
    // Each case starts empty, exports one unit, then changes one field in the database and moves
    // that row's date by the given number of days before merging the archive back.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clearAll();
        const int32_t root = m_site->unit(-1, 1);
        const QString file = exportTree(root);
        const QString table = c.table;
        // Every unit has one example and one file, so those rows are found by their unit's ID.
        const QString where = table == "sznTemCelky" ? "ID = ?" : "TemCelekID = ?";
        const QVariant changed = table == "sznPriklady" ? QVariant(999) : QVariant(QStringLiteral("změněno v databázi"));
        // Read right after the export, so this is also the date the archive holds.
        const QDateTime archiveDate =
            m_kit->rows(QStringLiteral("SELECT DatumPosledniZmeny FROM %1 WHERE %2").arg(table, where), {root})[0]
                .value("datumposlednizmeny")
                .toDateTime();
        koAppServices->QueryExec(vyuka(),
                                 QStringLiteral("UPDATE %1 SET %2 = ?, DatumPosledniZmeny = ? WHERE %3")
                                     .arg(table, c.field, where),
                                 QVariantList{changed, archiveDate.addDays(c.dbDaysOffset), root});
        const auto before = counts();
        const QDateTime unitBefore = value("sznTemCelky", root, "DatumPosledniZmeny").toDateTime();
        koVyukaMergeArchive(koVyukaReadArchive(file), c.mode, -1);
        const QVariant now =
            m_kit->rows(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(c.field, table, where), {root})[0].value(
                QString(c.field).toLower());
        // The archive won if the database value is no longer the changed one. Update lets it win
        // only when it is strictly newer; Rewrite lets it win whatever the dates.
        EXPECT_EQ(now != changed, c.archiveWins) << now.toString().toStdString();
        EXPECT_EQ(counts(), before) << "matched by GUID: nothing appended";
        const QDateTime unitDate = value("sznTemCelky", root, "DatumPosledniZmeny").toDateTime();
        // When the unit's own row is overwritten, it takes the archive's date, not the time of the
        // import.
        if (table == "sznTemCelky" && c.archiveWins) {
            EXPECT_EQ(unitDate, archiveDate) << "the archive's date is kept";
        }
        if (table != "sznTemCelky") {
            EXPECT_EQ(unitDate, unitBefore) << "the unit itself was as old: its date stays, not the import time";
        }
    }
}

// Rewrite removes the questions and files the archive lacks, after the caller was told how many and how many
// rules of teaching materials name them; update keeps them.
TEST_P(VyukaArchiveTest, RewriteRemovesWhatTheArchiveLacksAndCountsItFirst)
{
    const int32_t root = m_site->unit(-1, 1);
    const QString file = exportTree(root);
    // An example and a question with GUIDs the archive lacks, the question with one answer. Two
    // rules name them: the example's ID followed by ";", and "5;" followed by the question's ID. A
    // third rule names only 5.
    const int32_t extra = m_site->insert("sznPriklady", {{"TemCelekID", root}, {"GUID", guid(77)}, {"CustID", 1}});
    const int32_t extraQuestion =
        m_site->insert("sznOtazky", {{"TemCelekID", root}, {"TypOtazky", 0}, {"GUID", guid(78)}});
    m_site->insert("sznOdpKlas", {{"OtazkaID", extraQuestion}, {"Odpoved", QByteArray("x")}});
    m_site->insert("sznVMItemPrk", {{"TemCelekID", root}, {"PrimoVybranePriklady", QByteArray::number(extra) + ";"}});
    m_site->insert("sznVMItemTst", {{"TemCelekID", root}, {"ZakazaneOtazky", QByteArray("5;") + QByteArray::number(extraQuestion)}});
    m_site->insert("sznVMItemTst", {{"TemCelekID", root}, {"ZakazaneOtazky", QByteArray("5")}});

    const TkoVyukaArchiveContent content = koVyukaReadArchive(file);
    // Counted before merging: the one extra example and the one extra question, no file, and the
    // two rules that name them; the rule naming only 5 is not counted.
    const TkoVyukaRewriteLosses losses = koVyukaRewriteLosses(content);
    EXPECT_EQ(losses.priklady, 1);
    EXPECT_EQ(losses.otazky, 1);
    EXPECT_EQ(losses.files, 0);
    EXPECT_EQ(losses.rules, 2);

    // Update leaves the extra example in place.
    koVyukaMergeArchive(content, TkoVyukaImportMode::Update, -1);
    EXPECT_EQ(count("sznPriklady"), 2);
    // Rewrite removes the extra example and question with its answer, empties the rule's example
    // list, and recounts the unit's counter to 1.
    koVyukaMergeArchive(content, TkoVyukaImportMode::Rewrite, -1);
    EXPECT_EQ(count("sznPriklady"), 1);
    EXPECT_EQ(count("sznOtazky"), 5);
    EXPECT_EQ(count("sznOdpKlas"), 3);
    EXPECT_EQ(memoText(m_kit->rows("SELECT PrimoVybranePriklady FROM sznVMItemPrk")[0].value("primovybranepriklady")), "");
    EXPECT_EQ(value("sznTemCelky", root, "PocetOtevrenychOtazek").toInt(), 1);
}

// A failure inside a unit's merge rolls back that unit only: the units before it stay imported, the failing
// one and those after it are as they were.
TEST_P(VyukaArchiveTest, AFailureInsideAUnitLeavesThatUnitAsItWas)
{
    const int32_t root = m_site->tree();
    const QString file = exportTree(root);
    const TkoVyukaArchiveContent content = koVyukaReadArchive(file);
    // The database's copy changes, then a rewrite from the archive fails in the second unit.
    koAppServices->QueryExec(vyuka(), "UPDATE sznPriklady SET CustID = 4242", QVariantList{});
    const QList<int32_t> units = koVyukaUnitsToExport(root, true);
    const QStringList before = m_site->snapshot(units[1]);
    // The hook receives the archive's unit numbers; the second unit in archive order is the one
    // made to fail.
    const int32_t failing = content.tables.value("sznTemCelky").at(1).id;
    koVyukaSetMergeHook([&](int32_t aUnit) {
        if (aUnit == failing)
            throw koException(QStringLiteral("Simulovaná chyba disku."));
    });
    // The failure must come out of the merge, with a message naming both the hook's text and the
    // failing unit.
    try {
        koVyukaMergeArchive(content, TkoVyukaImportMode::Rewrite, -1);
        FAIL() << "the failure must reach the caller";
    } catch (const koException &e) {
        EXPECT_TRUE(e.Message().contains("Simulovaná chyba disku.")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("Celek č. 2")) << e.Message().toStdString();
    }
    // The root's example is back to the archive's CustID, 1 × 7 = 7, so the first unit was merged
    // and committed before the failure.
    EXPECT_EQ(value("sznPriklady", m_kit->rows("SELECT ID FROM sznPriklady WHERE TemCelekID = ?", {root})[0].value("id").toInt(),
                    "CustID")
                  .toInt(),
              7)
        << "the first unit was merged and committed";
    EXPECT_EQ(m_site->snapshot(units[1]), before) << "the failing unit is unchanged";
    // units[2] is unit 4 in pre-order, never reached, so its example still has 4242.
    EXPECT_EQ(m_kit->rows("SELECT CustID FROM sznPriklady WHERE TemCelekID = ?", {units[2]})[0].value("custid").toInt(), 4242)
        << "units after it are untouched";
}

namespace {

// Writes a zip archive with libzip as it is given (names the system's writer refuses) and disguises it.
void writeArchive(const QString &aFile, const QList<QPair<QByteArray, QByteArray>> &aMembers,
                  const std::function<void(zip_t *, zip_uint64_t, const QByteArray &)> &aTweak = {})
{
    // libzip writes a plain zip beside the target; CrackZipFile then turns it into the disguised
    // file and the plain one is removed.
    const QString plain = aFile + ".zip";
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(plain).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_TRUE(zip);
    for (const auto &member : aMembers) {
        // The buffers are not copied (freep 0), so the members' bytes must stay alive until
        // zip_close; they belong to aMembers, which outlives this call.
        zip_source_t *source = zip_source_buffer(zip, member.second.constData(), member.second.size(), 0);
        const zip_int64_t index = zip_file_add(zip, member.first.constData(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0);
        // The tweak gets the zip, the new entry's index and its name, so single entries can be
        // altered after they are added.
        if (aTweak)
            aTweak(zip, zip_uint64_t(index), member.first);
    }
    // An ASSERT here ends only this helper, not the calling test.
    ASSERT_EQ(zip_close(zip), 0);
    CrackZipFile(plain, aFile);
    QFile::remove(plain);
}

QByteArray readAll(const QString &aFile)
{
    QFile file(aFile);
    // A file that cannot be opened reads as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Hostile and foreign archives, each refused with one message: nothing reaches the database, nothing is left
// outside the test's folder, and the private temporary folders are gone again.
TEST_P(VyukaArchiveTest, HostileArchivesAreRefusedWithOneMessage)
{
    const int32_t root = m_site->unit(-1, 1);
    const QString good = exportTree(root, "good.tem");
    // The good archive's members, to build the hostile ones from.
    const QString plain = m_dir.filePath("good.zip");
    // The good archive is unpacked, and each hostile archive is built from its members.
    DecrackZipFile(good, plain);
    QList<QPair<QByteArray, QByteArray>> members;
    {
        ZipReader zip(plain);
        for (const QString &name : zip.memberNames())
            members << qMakePair(name.toUtf8(), zip.readMember(name));
    }
    QFile::remove(plain);
    // Each builder changes a copy of the member list; members itself is never changed.
    const auto withMember = [&](const QByteArray &aName, const QByteArray &aContent) {
        auto changed = members;
        for (auto &member : changed)
            if (member.first == aName)
                member.second = aContent;
        return changed;
    };
    const auto renamed = [&](const QByteArray &aName, const QByteArray &aNewName) {
        auto changed = members;
        for (auto &member : changed)
            if (member.first == aName)
                member.first = aNewName;
        return changed;
    };
    const auto without = [&](const QByteArray &aName) {
        auto changed = members;
        changed.erase(std::remove_if(changed.begin(), changed.end(), [&](const auto &m) { return m.first == aName; }),
                      changed.end());
        return changed;
    };
    // A member table changed by SQL on a copy of it.
    int edits = 0;
    // The member is written to a file and opened as an SQLite database. The statements run on it,
    // and journal_mode DELETE is set so all the changes are in that one file, which is read back
    // once the connection closes at the end of the scope.
    const auto editedTable = [&](const QByteArray &aName, const QStringList &aStatements) {
        // The counter gives each edit a file name of its own.
        const QString file = m_dir.filePath(QStringLiteral("edit%1.nx1").arg(++edits));
        for (const auto &member : members)
            if (member.first == aName) {
                QFile out(file);
                EXPECT_TRUE(out.open(QIODevice::WriteOnly));
                out.write(member.second);
            }
        {
            auto conn = SqlConnection::openSqlite(file);
            for (const QString &statement : aStatements)
                conn->execDirect(statement);
            conn->execDirect("PRAGMA journal_mode=DELETE");
        }
        const QByteArray bytes = readAll(file);
        QFile::remove(file);
        return withMember(aName, bytes);
    };
    const QByteArray units = "sznTemCelky.nx1";
    struct Case
    {
        const char *what;
        std::function<void(const QString &)> make;
        const char *expected; // a part of the message
    };
    const QList<Case> cases = {
        {"member in a folder", [&](const QString &f) { writeArchive(f, renamed(units, "x/" + units)); }, "názvem"},
        {"member up a folder", [&](const QString &f) { writeArchive(f, renamed(units, "../" + units)); }, "názvem"},
        {"absolute member", [&](const QString &f) { writeArchive(f, renamed(units, "/tmp/" + units)); }, "názvem"},
        {"link member",
         [&](const QString &f) {
             // Upper 16 bits of a Unix entry's external attributes hold the file mode; this marks
             // the units member as a symbolic link.
             writeArchive(f, members, [&](zip_t *z, zip_uint64_t i, const QByteArray &name) {
                 if (name == units)
                     zip_file_set_external_attributes(z, i, 0, ZIP_OPSYS_UNIX, zip_uint32_t(S_IFLNK | 0777) << 16);
             });
         },
         "odkaz"},
        {"duplicate member", [&](const QString &f) { writeArchive(f, members + QList<QPair<QByteArray, QByteArray>>{{units.toUpper(), "x"}}); },
         "vícekrát"},
        {"zip bomb",
         [&](const QString &f) {
             // Four megabytes of zeros compress to very little, so only the size declared in the
             // headers needs changing.
             const QByteArray zeros(4 * 1024 * 1024, '\0');
             writeArchive(f, withMember("sznOdpSer.nx1", zeros));
             // The member declares 100 bytes (local header and central directory alike) and inflates to megabytes.
             QByteArray bytes = readAll(f);
             const QByteArray name = "sznOdpSer.nx1";
             // Reads a 16-bit little-endian value, as zip headers store them.
             const auto u16 = [&](int at) { return int(uchar(bytes[at])) | int(uchar(bytes[at + 1])) << 8; };
             const QByteArray small("\x64\0\0\0", 4);
             // A local file header holds the uncompressed size at offset 22, the name length at 26
             // and the name at 30. The central directory entries below hold the same size at 24,
             // the name length at 28 and the name at 46.
             for (int at = bytes.indexOf("PK\x03\x04"); at >= 0; at = bytes.indexOf("PK\x03\x04", at + 4))
                 if (bytes.mid(at + 30, u16(at + 26)) == name)
                     bytes.replace(at + 22, 4, small);
             for (int at = bytes.indexOf("PK\x01\x02"); at >= 0; at = bytes.indexOf("PK\x01\x02", at + 4))
                 if (bytes.mid(at + 46, u16(at + 28)) == name)
                     bytes.replace(at + 24, 4, small);
             QFile out(f);
             ASSERT_TRUE(out.open(QIODevice::WriteOnly));
             out.write(bytes);
         },
         "velký"},
        {"table with a trigger",
         [&](const QString &f) {
             writeArchive(f, editedTable(units, {"CREATE TRIGGER t AFTER UPDATE ON sznTemCelky BEGIN SELECT 1; END"}));
         },
         "objekty"},
        {"table with a view",
         [&](const QString &f) { writeArchive(f, editedTable(units, {"CREATE VIEW v AS SELECT 1"})); }, "objekty"},
        {"an extra table", [&](const QString &f) { writeArchive(f, editedTable(units, {"CREATE TABLE x (a INTEGER)"})); },
         "objekty"},
        {"a missing field",
         [&](const QString &f) { writeArchive(f, editedTable(units, {"ALTER TABLE sznTemCelky DROP COLUMN AutorName"})); },
         "pole"},
        {"question kind 7",
         [&](const QString &f) { writeArchive(f, editedTable("sznOtazky.nx1", {"UPDATE sznOtazky SET TypOtazky = 7 WHERE ID = 2"})); },
         "typu"},
        {"malformed GUID",
         [&](const QString &f) { writeArchive(f, editedTable(units, {"UPDATE sznTemCelky SET GUID = '{../../etc}'"})); },
         "identifikátor"},
        {"over-long name",
         [&](const QString &f) {
             // A name of 101 characters.
             writeArchive(f, editedTable(units, {"UPDATE sznTemCelky SET Nazev = '" + QString(101, 'x') + "'"}));
         },
         "dlouhý"},
        {"text in a number field",
         [&](const QString &f) { writeArchive(f, editedTable(units, {"UPDATE sznTemCelky SET BodyPriklad = 'abc'"})); },
         "jiného druhu"},
        {"question of a unit not in the archive",
         [&](const QString &f) { writeArchive(f, editedTable("sznOtazky.nx1", {"UPDATE sznOtazky SET TemCelekID = 99"})); },
         "neplatnou"},
        {"no units", [&](const QString &f) { writeArchive(f, editedTable(units, {"DELETE FROM sznTemCelky"})); }, "žádný"},
        {"missing member", [&](const QString &f) { writeArchive(f, without("sznOdpObr.nx1")); }, "chybí"},
        {"original system's tables",
         [&](const QString &f) { writeArchive(f, withMember(units, QByteArray(4096, '\x42'))); }, "původní verzí"},
        {"older .tec archive", [&](const QString &f) { writeArchive(f, without("Version.dat")); }, "tec"},
        {"newer version", [&](const QString &f) { writeArchive(f, withMember("Version.dat", "1.30")); }, "novější verzi"},
        {"version with a line end", [&](const QString &f) { writeArchive(f, withMember("Version.dat", "1.20\r\n")); },
         "poškozenou značku verze"},
        {"not an archive",
         [&](const QString &f) {
             QFile out(f);
             ASSERT_TRUE(out.open(QIODevice::WriteOnly));
             out.write("Toto není archiv.");
         },
         "není archiv"},
    };
    const QMap<QString, int> rowsBefore = counts();
    // The private temporary folders of this test alone, to see that every one made is removed again.
    QTemporaryDir privateTemp;
    // TMPDIR points into privateTemp while the cases run, so QDir::tempPath points there. Restore
    // puts the old value back at the end of the scope, or unsets it if it was empty.
    const QByteArray previousTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(privateTemp.path()));
    struct Restore
    {
        QByteArray value;
        ~Restore() { value.isEmpty() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", value); }
    } restore{previousTemp};
    // Per-user folder under the temporary path, suffixed with the effective user ID; the assert
    // checks that the redirection took effect.
    const QString tempBase = QDir::tempPath() + QStringLiteral("/kolmar-%1").arg(geteuid());
    ASSERT_TRUE(tempBase.startsWith(privateTemp.path()));
    // Created up front, so entries() has a folder to list even if no case makes it.
    QDir().mkpath(tempBase);
    const QStringList tempBefore = entries(tempBase);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = m_dir.filePath("hostile.tem");
        c.make(file);
        // Taken after the hostile file is made, so that file itself is in both listings.
        const QStringList folderBefore = entries(m_dir.path());
        QString message;
        try {
            const TkoVyukaArchiveContent content = koVyukaReadArchive(file);
            koVyukaMergeArchive(content, TkoVyukaImportMode::New, -1);
        } catch (const koException &e) {
            message = e.Message();
        }
        // A case that throws nothing leaves message empty, and the check fails.
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.expected))) << message.toStdString();
        EXPECT_EQ(entries(m_dir.path()), folderBefore);
        EXPECT_EQ(entries(tempBase), tempBefore) << "the private temporary folders are removed";
        EXPECT_EQ(counts(), rowsBefore) << "the database is unchanged";
        // Removed, so the next case writes to the same name from scratch.
        QFile::remove(file);
    }
}

// Export fails as a whole: a destination that cannot be written leaves no file, and an existing destination
// keeps its content until a complete new archive replaces it.
TEST_P(VyukaArchiveTest, AFailedExportLeavesNoFileAndTheOldOneWhole)
{
    const int32_t root = m_site->unit(-1, 1);
    const QString file = m_dir.filePath("cil.tem");
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("stary obsah");
    }
    // A progress callback that returns false stops the export with EAbort.
    EXPECT_THROW(koVyukaExportArchive(koVyukaUnitsToExport(root, true), file, [](int, int) { return false; }), EAbort);
    EXPECT_EQ(readAll(file), QByteArray("stary obsah"));
    // The aborted export leaves no part file beside the destination.
    EXPECT_EQ(entries(m_dir.path()), QStringList({"cil.tem"})) << "no part file left";
    // A destination in a folder that does not exist throws koException.
    EXPECT_THROW(koVyukaExportArchive(koVyukaUnitsToExport(root, true), m_dir.filePath("chybi/cil.tem")), koException);
    EXPECT_THROW(koVyukaExportArchive({123456}, file), koException) << "a unit that is gone";
    // A complete export replaces the old content, and only the destination file remains.
    koVyukaExportArchive(koVyukaUnitsToExport(root, true), file);
    EXPECT_EQ(koVyukaRecogniseFile(file).kind, TkoVyukaFileKind::Archive);
    EXPECT_EQ(entries(m_dir.path()), QStringList({"cil.tem"}));
}

// Every archive test runs once per engine, named by testEngineName.
INSTANTIATE_TEST_SUITE_P(Engines, VyukaArchiveTest, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &info) { return testEngineName(info.param); });
