// The upgrade after install: data of the oldest version brought up to date, a second install changing
// nothing, and a failure in the middle leaving the data and the flags as they were.
#include "koVyukaTestFixture.h"

#include <koApplicationServices.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koExtUtils.h>
#include <visualTestDb.h>

#include <QDateTime>

namespace {

// Tests the module's upgrade on SQLite and on Postgres. writeOldData uninstalls the module and
// writes rows in the oldest stored form, and reinstall then runs the install's upgrade over them.
// The first test checks each upgraded field and that one message is shown, then checks that a
// second install leaves every teaching table and the messages unchanged. The second test refuses
// updates to sznOtazky partway through and expects the data, the flags and the transaction state
// to be as before. The third test spreads 650 units over the upgrade's batch commits. The
// uncompressed rich text is written into Stará's UcebniText and into every Zadani; after the
// upgrade Stará's UcebniText must equal RTFCompress of it.
const QByteArray PlainRtf("{\\rtf1\\ansi Zadání otázky}");
// Lower-case GUID of Novější's test question. After the upgrade it must be stored as
// LowerGUID.toUpper(), and the question's DatumPosledniZmeny must keep its written value.
const QString LowerGUID = QStringLiteral("{9c3e5a1f-7b2d-4e8a-a1c0-5f6e7d8c9b0a}");

// Fixture with raw SQL helpers over koAppServices, run once per engine given by GetParam; m_old
// and m_newer are valid only after writeOldData.
class VyukaUpgradeTest : public VyukaTest
{
protected:
    // Takes the module out (its tables stay) and writes rows as the oldest version left them: no GUIDs,
    // dates, fonts, counters or print flags, uncompressed rich text, no conversion flags.
    void writeOldData()
    {
        // Unload, uninstall, load: the same sequence reinstall uses, so the later InstallModule
        // call is a fresh install that meets existing tables.
        TkoModuleManager &manager = m_kit->manager();
        manager.UnloadModulePackages();
        manager.UninstallModule(QStringLiteral("koVyuka.so"));
        manager.LoadModulePackages();
        // Dropping the module's flag rows makes flag() read false for every key, so the install
        // treats the data as not yet converted.
        exec("DELETE FROM vsSznBooleans WHERE Module = ?", {QStringLiteral("koVyuka")});
        // Stará has only a name, a parent and plain rich text, so every upgrade step has work to
        // do on it.
        exec("INSERT INTO sznTemCelky (Nazev, ParentID, UcebniText) VALUES (?, ?, ?)", {QStringLiteral("Stará"), -1, PlainRtf});
        // Novější already has a GUID, a font and counters of 7. Those counters do not match its
        // one example and one question, and the test expects them to stay 7.
        exec("INSERT INTO sznTemCelky (Nazev, ParentID, GUID, DefaultFontName, DefaultFontSize, PocetOtevrenychOtazek, "
             "PocetTestovychOtazek) VALUES (?, ?, ?, ?, ?, ?, ?)",
             {QStringLiteral("Novější"), -1, QStringLiteral("{00000000-0000-0000-0000-000000000001}"),
              QStringLiteral("Arial"), 10, 7, 7});
        // id() takes the first row with that Nazev, so the two unit names must differ.
        m_old = id("sznTemCelky", "Stará");
        m_newer = id("sznTemCelky", "Novější");
        // Two examples and, below, one question under Stará give the expected recount of
        // PocetOtevrenychOtazek 2 and PocetTestovychOtazek 1.
        for (int i = 0; i < 2; ++i)
            exec("INSERT INTO sznPriklady (TemCelekID, Zadani) VALUES (?, ?)", {m_old, PlainRtf});
        // An example without Zadani or GUID; the upgrade must still give it a 38-character GUID
        // and a date.
        exec("INSERT INTO sznPriklady (TemCelekID) VALUES (?)", {m_newer});
        exec("INSERT INTO sznOtazky (TemCelekID, Zadani) VALUES (?, ?)", {m_old, PlainRtf});
        // A test question of a version that wrote its GUIDs in lower case.
        exec("INSERT INTO sznOtazky (TemCelekID, Zadani, GUID, DatumPosledniZmeny) VALUES (?, ?, ?, ?)",
             {m_newer, PlainRtf, LowerGUID, QDateTime(QDate(2020, 5, 4), QTime(10, 0))});
        // A chapter row with no PrintOnNewPage; after the upgrade it must be non-null and false.
        exec("INSERT INTO sznVMItems (ALLNazev) VALUES (?)", {QStringLiteral("Kapitola")});
    }

    void exec(const char *aSQL, const QVariantList &aParams)
    {
        koAppServices->QueryExec(nullptr, QString::fromUtf8(aSQL), aParams);
    }

    // The table name is spliced into the SQL text and only the name is bound.
    int id(const char *aTable, const char *aName)
    {
        const auto rows = koAppServices->QueryOpen(
            nullptr, QStringLiteral("SELECT ID FROM %1 WHERE Nazev = ?").arg(QLatin1String(aTable)), {QString::fromUtf8(aName)});
        return rows->FieldByName(QStringLiteral("ID"))->AsInteger();
    }

    bool flag(const char *aKey)
    {
        const auto rows = koAppServices->QueryOpen(nullptr,
                                                   QStringLiteral("SELECT Data FROM vsSznBooleans WHERE Module = ? AND Key = ?"),
                                                   {QStringLiteral("koVyuka"), QString::fromLatin1(aKey)});
        // Reads false when the key has no row as well as when Data is 0.
        return !rows->IsEmpty() && rows->FieldByName(QStringLiteral("Data"))->AsInteger() != 0;
    }

    // Uninstalls only when the module is installed, so it works both right after writeOldData and
    // after a completed install; returns InstallModule's result.
    bool reinstall()
    {
        TkoModuleManager &manager = m_kit->manager();
        if (manager.ModuleIsInstalled(QStringLiteral("koVyuka"))) {
            manager.UnloadModulePackages();
            manager.UninstallModule(QStringLiteral("koVyuka.so"));
            manager.LoadModulePackages();
        }
        return manager.InstallModule(QStringLiteral("koVyuka.so"));
    }

    // Every row of every teaching table as text, in ID order.
    QStringList snapshot()
    {
        QStringList rows;
        for (const QString &table : vyukaTables()) {
            const auto data = koAppServices->QueryOpen(nullptr, QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(table));
            for (data->First(); !data->Eof(); data->Next()) {
                QStringList values;
                for (int i = 0; i < data->FieldCount(); ++i) {
                    const QVariant v = data->Fields(i)->Value();
                    // Byte arrays are compared as hex so binary data such as compressed rich text
                    // compares as text.
                    values << (v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex()) : v.toString());
                }
                // Each row becomes "table:v1|v2|…"; comparing two lists catches any changed, added
                // or removed row.
                rows << table + QLatin1Char(':') + values.join(QLatin1Char('|'));
            }
        }
        return rows;
    }

    int m_old = 0;
    int m_newer = 0;
};

} // namespace

TEST_P(VyukaUpgradeTest, OldDataIsBroughtUpToDateOnceAndASecondInstallChangesNothing)
{
    ASSERT_TRUE(InstallAll());
    writeOldData();
    // Clearing the messages makes the later count cover only this reinstall.
    m_kit->shown().clear();
    ASSERT_TRUE(reinstall()) << qPrintable(m_kit->shown().join('\n'));

    // 38 characters is 36 hex digits and dashes plus the two braces.
    const QString guid = memoText(value("sznTemCelky", m_old, "GUID"));
    EXPECT_EQ(guid.size(), 38) << qPrintable(guid);
    EXPECT_TRUE(value("sznTemCelky", m_old, "DatumPosledniZmeny").toDateTime().isValid());
    EXPECT_EQ(value("sznTemCelky", m_old, "CreatedByUserID").toInt(), -1);
    EXPECT_EQ(value("sznTemCelky", m_old, "DefaultFontName").toString(), QStringLiteral("Tahoma"));
    EXPECT_EQ(value("sznTemCelky", m_old, "DefaultFontSize").toInt(), 8);
    // Recounted from the two examples and one question written under Stará.
    EXPECT_EQ(value("sznTemCelky", m_old, "PocetOtevrenychOtazek").toInt(), 2);
    EXPECT_EQ(value("sznTemCelky", m_old, "PocetTestovychOtazek").toInt(), 1);
    EXPECT_EQ(value("sznTemCelky", m_old, "PocetFiles").toInt(), 0);
    // A unit that has a font keeps its counters and GUID.
    EXPECT_EQ(value("sznTemCelky", m_newer, "PocetOtevrenychOtazek").toInt(), 7);
    EXPECT_EQ(value("sznTemCelky", m_newer, "GUID").toString(), QStringLiteral("{00000000-0000-0000-0000-000000000001}"));
    EXPECT_EQ(value("sznTemCelky", m_newer, "DefaultFontName").toString(), QStringLiteral("Arial"));
    // Novější keeps its counters but still gets PocetFiles filled in.
    EXPECT_FALSE(value("sznTemCelky", m_newer, "PocetFiles").isNull());
    // Every example and question must have a full GUID and a date, whatever it had before.
    for (const char *table : {"sznPriklady", "sznOtazky"}) {
        const auto rows = koAppServices->QueryOpen(nullptr, QStringLiteral("SELECT GUID, DatumPosledniZmeny FROM %1").arg(QLatin1String(table)));
        for (rows->First(); !rows->Eof(); rows->Next()) {
            EXPECT_EQ(rows->FieldByName(QStringLiteral("GUID"))->AsString().size(), 38) << table;
            EXPECT_FALSE(rows->FieldByName(QStringLiteral("DatumPosledniZmeny"))->Value().isNull()) << table;
        }
    }
    // GUIDs get the one stored form; the question is not counted as changed by it.
    const auto lowered = koAppServices->QueryOpen(nullptr, QStringLiteral("SELECT GUID, DatumPosledniZmeny FROM sznOtazky WHERE TemCelekID = ?"),
                                                  {m_newer});
    EXPECT_EQ(lowered->FieldByName(QStringLiteral("GUID"))->AsString(), LowerGUID.toUpper());
    EXPECT_EQ(lowered->FieldByName(QStringLiteral("DatumPosledniZmeny"))->AsDateTime(), QDateTime(QDate(2020, 5, 4), QTime(10, 0)));
    const auto chapter = koAppServices->QueryOpen(nullptr, QStringLiteral("SELECT PrintOnNewPage FROM sznVMItems"));
    EXPECT_FALSE(chapter->FieldByName(QStringLiteral("PrintOnNewPage"))->Value().isNull());
    EXPECT_FALSE(chapter->FieldByName(QStringLiteral("PrintOnNewPage"))->Value().toBool());
    // Only a non-null text is compressed; Novější's null UcebniText must stay null.
    EXPECT_EQ(value("sznTemCelky", m_old, "UcebniText").toByteArray(), RTFCompress(PlainRtf));
    EXPECT_EQ(value("sznTemCelky", m_newer, "UcebniText").isNull(), true);
    EXPECT_TRUE(flag("IsRTFDataZipped"));
    // The OLE step is said once and recorded; the next install says nothing.
    EXPECT_TRUE(flag("IsOleConverted"));
    // Exactly one message: the OLE step's.
    EXPECT_EQ(m_kit->shown().size(), 1) << qPrintable(m_kit->shown().join('\n'));

    // messages are not cleared here, so the count of 1 afterwards means the second install said
    // nothing new.
    const QStringList before = snapshot();
    ASSERT_TRUE(reinstall());
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(m_kit->shown().size(), 1) << qPrintable(m_kit->shown().join('\n'));
}

TEST_P(VyukaUpgradeTest, AFailureInTheMiddleLeavesDataAndFlagsAsTheyWere)
{
    ASSERT_TRUE(InstallAll());
    writeOldData();
    // The state the failed upgrade must restore, taken before any upgrade runs.
    const QStringList before = snapshot();
    // Units are done first; the test questions fail after them.
    refuseWrites(m_kit->server().Connection(false), GetParam(), QStringLiteral("sznOtazky"), TestRefusal::Update);
    m_kit->shown().clear();
    EXPECT_FALSE(reinstall());
    // The refusal's own message must reach the shown messages.
    EXPECT_FALSE(m_kit->shown().filter(QStringLiteral("Zápis odmítnut testem.")).isEmpty()) << qPrintable(m_kit->shown().join('\n'));
    // The unit changes made before the failure must be rolled back.
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(flag("IsRTFDataZipped"));
    EXPECT_FALSE(flag("IsOleConverted"));
    // No transaction may be left open after the failure.
    EXPECT_FALSE(koAppServices->TransactionInrogress());
    // Once the cause is gone the upgrade runs in full.
    allowWrites(m_kit->server().Connection(false), GetParam(), QStringLiteral("sznOtazky"), TestRefusal::Update);
    ASSERT_TRUE(reinstall()) << qPrintable(m_kit->shown().join('\n'));
    EXPECT_TRUE(flag("IsRTFDataZipped"));
    EXPECT_EQ(memoText(value("sznTemCelky", m_old, "GUID")).size(), 38);
}

TEST_P(VyukaUpgradeTest, SixHundredFiftyUnitsAcrossBatchCommitsAllGetDistinctGuids)
{
    ASSERT_TRUE(InstallAll());
    writeOldData();
    // One transaction around the inserts; 648 plus the two rows from writeOldData gives 650.
    koAppServices->TransactionStart();
    for (int i = 0; i < 648; ++i)
        exec("INSERT INTO sznTemCelky (Nazev, ParentID) VALUES (?, ?)", {QStringLiteral("Celek %1").arg(i), -1});
    koAppServices->TransactionCommit();
    ASSERT_EQ(count(QStringLiteral("sznTemCelky")), 650);
    ASSERT_TRUE(reinstall()) << qPrintable(m_kit->shown().join('\n'));
    // The upgrade's batch commits must leave no transaction open.
    EXPECT_FALSE(koAppServices->TransactionInrogress());
    const auto guids = koAppServices->QueryOpen(
        nullptr, QStringLiteral("SELECT Count(DISTINCT GUID) AS Pocet FROM sznTemCelky WHERE GUID IS NOT NULL"));
    // The 649 units without a GUID each get a new one, all different from each other and from
    // Novější's.
    EXPECT_EQ(guids->FieldByName(QStringLiteral("Pocet"))->AsInteger(), 650);
    const auto fonts = koAppServices->QueryOpen(
        nullptr, QStringLiteral("SELECT Count(*) AS Pocet FROM sznTemCelky WHERE DefaultFontName = ?"), {QStringLiteral("Tahoma")});
    // 649 is every unit except Novější, which keeps Arial.
    EXPECT_EQ(fonts->FieldByName(QStringLiteral("Pocet"))->AsInteger(), 649);
}

// Each test runs once per engine, named by testEngineName.
INSTANTIATE_TEST_SUITE_P(Engines, VyukaUpgradeTest, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &info) { return testEngineName(info.param); });
