// The postal-codes module installed through the module manager on both engines: the shipped lists imported
// once and whole, the information about a postal code, and the list windows used by keyboard and mouse.
#include "koTestReady.h"

#include <koModuleTestKit.h>
#include <koPSCIntfUnit.h>
#include <koProgressIntfUnit.h>

#include <SqlConnection.h>
#include <SqlDialect.h>
#include <koApplicationServices.h>
#include <koButtons.h>
#include <koCustomModule.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koDefinitionFile.h>
#include <koFormDataController.h>
#include <koFormHeader.h>
#include <koGrid.h>
#include <koLookupComboBox.h>
#include <koPanel.h>
#include <koTextEdit.h>

#include <koWindowTestTools.h>

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Gives each test its own database, psc1, psc2 and so on, since SetUp increments it before use.
int g_databaseNumber = 0;

// Rows of a shipped list: the lines of its file after the header row.
int shippedRows(const char *aResource)
{
    QFile file(QString::fromLatin1(aResource));
    // An unreadable resource gives -1, which the tests' ASSERT_GT checks reject.
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // Counts the non-empty lines and subtracts one for the header, as readList drops empty lines
    // and skips the header.
    const QList<QByteArray> lines = file.readAll().split('\n');
    int rows = 0;
    for (const QByteArray &line : lines)
        rows += line.trimmed().isEmpty() ? 0 : 1;
    return rows - 1;
}

void pressOnFocus(int aKey, Qt::KeyboardModifiers aModifiers = Qt::NoModifier)
{
    // Sends the key to whichever widget has focus now, so each step follows focus as the window
    // moves it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(aKey), aModifiers);
}

class PSCTest : public ::testing::TestWithParam<TestEngine>
{
protected:
    void SetUp() override
    {
        m_kit = std::make_unique<TkoModuleTestKit>(GetParam(), QStringLiteral("psc%1").arg(++g_databaseNumber));
        KO_REQUIRE_READY(*m_kit);
        // koProgress is installed first so the module's progress calls find an interface;
        // installing koPSC then imports the shipped lists.
        ASSERT_TRUE(m_kit->manager().InstallModule(QStringLiteral("koProgress.so")))
            << qPrintable(m_kit->shown().join('\n'));
        ASSERT_TRUE(m_kit->manager().InstallModule(QStringLiteral("koPSC.so")))
            << qPrintable(m_kit->shown().join('\n'));
        // A module built from a definition and named koAdresy, passed as the caller of every
        // koPSCIntf call.
        m_caller = TkoDefinitionFile::Load(QByteArrayLiteral(R"({"module": "TtstAdresy", "kind": "extender"})"),
                                           QStringLiteral("koAdresy"));
        m_caller->setObjectName(QStringLiteral("koAdresy"));
        ASSERT_TRUE(m_kit->manager().Login());
    }

    int count(const QString &aSQL, const QVariantList &aParams = {})
    {
        const auto rows = koAppServices->QueryOpen(nullptr, aSQL, aParams);
        // Each counting query names its count column N.
        return rows->FieldByName(QStringLiteral("N"))->AsInteger();
    }
    int rowCount(const char *aTable)
    {
        return count(QStringLiteral("SELECT COUNT(*) AS N FROM %1").arg(QLatin1String(aTable)));
    }
    void exec(const QString &aSQL, const QVariantList &aParams = {})
    {
        koAppServices->QueryExec(nullptr, aSQL, aParams);
    }
    void takeModuleOut()
    {
        TkoModuleManager &manager = m_kit->manager();
        // Packages are unloaded before the uninstall and loaded again after, so the next
        // InstallModule installs the module anew and runs its import; the tables keep their rows,
        // which the reinstall tests rely on.
        manager.UnloadModulePackages();
        manager.UninstallModule(QStringLiteral("koPSC.so"));
        manager.LoadModulePackages();
    }
    // Makes the engine refuse the insert of one postal code, as a full disk or a lost server would mid-way.
    void refusePostalCode(const QString &aPSC)
    {
        SqlConnection &conn = m_kit->server().Connection(false);
        const QString table = conn.dialect().quote(QStringLiteral("pscsznpsc"));
        // SQLite stops the insert with RAISE(ABORT) inside the trigger, PostgreSQL needs a trigger
        // function that raises; both carry the text the failure test looks for.
        if (GetParam() == TestEngine::Sqlite) {
            conn.execDirect(QStringLiteral("CREATE TRIGGER tst_refuse BEFORE INSERT ON %1 WHEN NEW.PSC = '%2' "
                                           "BEGIN SELECT RAISE(ABORT, 'Odmítnuto testem.'); END")
                                .arg(table, aPSC));
            return;
        }
        conn.execDirect(QStringLiteral("CREATE OR REPLACE FUNCTION tst_refuse() RETURNS trigger LANGUAGE plpgsql AS "
                                       "$$ BEGIN IF NEW.psc = '%1' THEN RAISE EXCEPTION 'Odmítnuto testem.'; END IF; "
                                       "RETURN NEW; END $$")
                            .arg(aPSC));
        conn.execDirect(
            QStringLiteral("CREATE TRIGGER tst_refuse BEFORE INSERT ON %1 FOR EACH ROW EXECUTE FUNCTION tst_refuse()")
                .arg(table));
    }
    void dropRefusal()
    {
        SqlConnection &conn = m_kit->server().Connection(false);
        // PostgreSQL's DROP TRIGGER names the table and SQLite's does not; the function stays, and
        // CREATE OR REPLACE redefines it the next time.
        if (GetParam() == TestEngine::Sqlite)
            conn.execDirect(QStringLiteral("DROP TRIGGER tst_refuse"));
        else
            conn.execDirect(QStringLiteral("DROP TRIGGER tst_refuse ON pscsznpsc"));
    }

    std::unique_ptr<TkoModuleTestKit> m_kit;
    std::unique_ptr<TkoCustomModule> m_caller;
};

} // namespace

TEST_P(PSCTest, FreshInstallHoldsExactlyTheShippedLists)
{
    const int districts = shippedRows(":/koPSC/districts.csv");
    const int codes = shippedRows(":/koPSC/postal-codes.csv");
    // Guards against an unreadable or header-only list, for which the counts below would prove
    // nothing.
    ASSERT_GT(districts, 0);
    ASSERT_GT(codes, 0);
    EXPECT_EQ(rowCount("pscSznOkr"), districts);
    EXPECT_EQ(rowCount("pscSznPSC"), codes);
    // No regions are shipped, so their table stays empty.
    EXPECT_EQ(rowCount("pscSznKrj"), 0);
    // Every district still waits for its region; every postal code found its district under the new IDs.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS N FROM pscSznOkr WHERE KrajID = -1")), districts);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS N FROM pscSznPSC p JOIN pscSznOkr o ON p.OkresID = o.ID")),
              codes);
    // No state is shipped.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS N FROM pscSznPSC WHERE COALESCE(Stat, '') = ''")),
              codes);
    // The first postal code by ID, joined to its district through the mapped ID.
    const auto first = koAppServices->QueryOpen(
        nullptr, QStringLiteral("SELECT p.PSC, p.Mesto, o.Okres FROM pscSznPSC p JOIN pscSznOkr o ON p.OkresID = o.ID "
                                "ORDER BY p.ID"));
    EXPECT_EQ(first->FieldByName(QStringLiteral("PSC"))->AsString(), QStringLiteral("100 00"));
    EXPECT_EQ(first->FieldByName(QStringLiteral("Mesto"))->AsString(), QStringLiteral("Praha 10"));
    EXPECT_EQ(first->FieldByName(QStringLiteral("Okres"))->AsString(), QStringLiteral("Praha hl.m."));
}

TEST_P(PSCTest, ReinstallAddsNothingAndFillsOnlyEmptyTables)
{
    const int districts = rowCount("pscSznOkr");
    const int codes = rowCount("pscSznPSC");
    takeModuleOut();
    // The tables were full, so the second install adds no row.
    ASSERT_TRUE(m_kit->manager().InstallModule(QStringLiteral("koPSC.so"))) << qPrintable(m_kit->shown().join('\n'));
    EXPECT_EQ(rowCount("pscSznOkr"), districts);
    EXPECT_EQ(rowCount("pscSznPSC"), codes);

    // Districts kept, postal codes gone: the codes come back, without districts (their shipped IDs are unknown).
    takeModuleOut();
    exec(QStringLiteral("DELETE FROM pscSznPSC"));
    ASSERT_TRUE(m_kit->manager().InstallModule(QStringLiteral("koPSC.so"))) << qPrintable(m_kit->shown().join('\n'));
    EXPECT_EQ(rowCount("pscSznOkr"), districts);
    EXPECT_EQ(rowCount("pscSznPSC"), codes);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS N FROM pscSznPSC WHERE OkresID = -1")), codes);
}

TEST_P(PSCTest, ImportFailingMidwayLeavesBothTablesEmpty)
{
    takeModuleOut();
    // Both tables are emptied, so the install imports both lists.
    exec(QStringLiteral("DELETE FROM pscSznPSC"));
    exec(QStringLiteral("DELETE FROM pscSznOkr"));
    // The districts are written before any postal code, so only a rollback of the whole import can
    // leave both tables empty after this refusal.
    refusePostalCode(QStringLiteral("500 02"));
    m_kit->shown().clear();
    // The install fails because the import's exception passes out of AfterSuccessfullyInstalled.
    EXPECT_FALSE(m_kit->manager().InstallModule(QStringLiteral("koPSC.so")));
    EXPECT_EQ(rowCount("pscSznOkr"), 0);
    EXPECT_EQ(rowCount("pscSznPSC"), 0);
    // Exactly one message is shown, and it carries the engine's text.
    ASSERT_EQ(m_kit->shown().size(), 1);
    EXPECT_TRUE(m_kit->shown().at(0).contains(QStringLiteral("Odmítnuto testem."))) << qPrintable(m_kit->shown().at(0));

    // Once the cause is gone, the next install imports everything.
    dropRefusal();
    ASSERT_TRUE(m_kit->manager().InstallModule(QStringLiteral("koPSC.so"))) << qPrintable(m_kit->shown().join('\n'));
    EXPECT_EQ(rowCount("pscSznPSC"), shippedRows(":/koPSC/postal-codes.csv"));
    // With both tables imported in one run, every postal code finds its district.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS N FROM pscSznPSC WHERE OkresID = -1")), 0);
}

TEST_P(PSCTest, InformationAboutAPostalCode)
{
    // The capital's district gets a region, so that every kind of information has a value.
    exec(QStringLiteral("INSERT INTO pscSznKrj (Kraj) VALUES (?)"), {QStringLiteral("Hlavní město Praha")});
    // Only one region exists, so this reads its ID.
    const auto region = koAppServices->QueryOpen(nullptr, QStringLiteral("SELECT ID FROM pscSznKrj"));
    exec(QStringLiteral("UPDATE pscSznOkr SET KrajID = ? WHERE Okres = ?"),
         {region->FieldByName(QStringLiteral("ID"))->AsInteger(), QStringLiteral("Praha hl.m.")});
    exec(QStringLiteral("UPDATE pscSznPSC SET Stat = ? WHERE PSC = ?"),
         {QStringLiteral("Česká republika"), QStringLiteral("100 00")});

    struct Case {
        const char *psc;
        int infoType;
        const char *expected;
    };
    // Traced through NormalizePSC and infoOf: "10000" and "100  00" find the row of "100 00";
    // CONST_PSC_IT_PSC returns the text as given; "101 00" shares the capital's district but got
    // no state; an unknown code gives empty text even for CONST_PSC_IT_PSC; the quotes of the last
    // case go as a bound parameter and match no row.
    const Case cases[] = {
        {"100 00", CONST_PSC_IT_PSC, "100 00"},
        {"10000", CONST_PSC_IT_PSC, "10000"}, // the text as it was given
        {"100 00", CONST_PSC_IT_Mesto, "Praha 10"},
        {"10000", CONST_PSC_IT_Mesto, "Praha 10"}, // found without the space
        {" 100 00 ", CONST_PSC_IT_Mesto, "Praha 10"},
        {"100  00", CONST_PSC_IT_Okres, "Praha hl.m."},
        {"100 00", CONST_PSC_IT_Kraj, "Hlavní město Praha"},
        {"100 00", CONST_PSC_IT_Stat, "Česká republika"},
        {"101 00", CONST_PSC_IT_Kraj, "Hlavní město Praha"},
        {"101 00", CONST_PSC_IT_Stat, ""},
        {"100 00", 5, ""},
        {"100 00", -1, ""},
        {"999 99", CONST_PSC_IT_Mesto, ""},
        {"999 99", CONST_PSC_IT_PSC, ""},
        {"", CONST_PSC_IT_Mesto, ""},
        {"100 00' OR '1'='1", CONST_PSC_IT_Mesto, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(koPSCIntf->GetPSCInfoByPSC(m_caller.get(), QString::fromUtf8(c.psc), c.infoType),
                  QString::fromUtf8(c.expected))
            << c.psc << " / " << c.infoType;

    // The ID of the first "100 00" row, for the lookup by ID.
    const auto first = koAppServices->QueryOpen(nullptr, QStringLiteral("SELECT ID FROM pscSznPSC WHERE PSC = ?"),
                                                {QStringLiteral("100 00")});
    const int32_t id = first->FieldByName(QStringLiteral("ID"))->AsInteger();
    EXPECT_EQ(koPSCIntf->GetPSCInfoByID(m_caller.get(), id, CONST_PSC_IT_PSC), QStringLiteral("100 00"));
    EXPECT_EQ(koPSCIntf->GetPSCInfoByID(m_caller.get(), id, CONST_PSC_IT_Okres), QStringLiteral("Praha hl.m."));
    // No row has ID -5, so the result is empty.
    EXPECT_EQ(koPSCIntf->GetPSCInfoByID(m_caller.get(), -5, CONST_PSC_IT_Mesto), QString());
}

TEST_P(PSCTest, PostalCodeWindowAddsARecordTypedByAPerson)
{
    QString title;
    QString header;
    // The callback runs while the window is modal; procShowSznPSC below returns after it closes,
    // and the expectations read what it captured.
    koWhenModalShown([&](QDialog *aDialog) {
        title = aDialog->windowTitle();
        header = aDialog->findChild<TkoFormHeader *>()->HeaderCaption();
        auto *view = aDialog->findChild<QAbstractItemView *>(QStringLiteral("viewSzn"));
        // Clicking a grid row gives the grid focus before Ctrl+N adds a record.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(1, 0)).center());
        pressOnFocus(Qt::Key_N, Qt::ControlModifier);
        koTypeIntoFocus(QStringLiteral("Horní Dolní"));
        pressOnFocus(Qt::Key_Tab);
        // Typed without the space; the mask stores it as 792 01.
        koTypeIntoFocus(QStringLiteral("79201"));
        pressOnFocus(Qt::Key_Tab);
        // Typed into the district lookup; the saved record is expected to get Bruntál.
        koTypeIntoFocus(QStringLiteral("Brun"));
        // From the district lookup two Tabs reach the state field, as the stored Česko confirms.
        pressOnFocus(Qt::Key_Tab);
        pressOnFocus(Qt::Key_Tab);
        koTypeIntoFocus(QStringLiteral("Česko"));
        // Ctrl+S saves the record before the window is closed.
        pressOnFocus(Qt::Key_S, Qt::ControlModifier);
        // A picture of the list for a person to look at, when KOLMAR_TEST_OUTPUT names a folder.
        if (const QString folder = qEnvironmentVariable("KOLMAR_TEST_OUTPUT"); !folder.isEmpty())
            aDialog->grab().save(folder + QStringLiteral("/psc-seznam.png"));
        aDialog->findChild<QAction *>(QStringLiteral("mnuClose"))->trigger();
    });
    koPSCIntf->procShowSznPSC(m_caller.get());
    EXPECT_EQ(title, QStringLiteral("Kolmar - Klient (PSČ)"));
    EXPECT_EQ(header, QStringLiteral("Seznam PSČ"));
    const auto row = koAppServices->QueryOpen(
        nullptr, QStringLiteral("SELECT p.PSC, p.Stat, o.Okres FROM pscSznPSC p LEFT JOIN pscSznOkr o ON p.OkresID = o.ID "
                                "WHERE p.Mesto = ?"),
        {QStringLiteral("Horní Dolní")});
    ASSERT_FALSE(row->IsEmpty()) << qPrintable(m_kit->shown().join('\n'));
    EXPECT_EQ(row->FieldByName(QStringLiteral("PSC"))->AsString(), QStringLiteral("792 01"));
    EXPECT_EQ(row->FieldByName(QStringLiteral("Okres"))->AsString(), QStringLiteral("Bruntál"));
    EXPECT_EQ(row->FieldByName(QStringLiteral("Stat"))->AsString(), QStringLiteral("Česko"));
    // No message was shown during the whole run.
    EXPECT_TRUE(m_kit->shown().isEmpty()) << qPrintable(m_kit->shown().join('\n'));
}

// Esc is the Storno of an edit; with nothing to cancel it closes the window.
TEST_P(PSCTest, EscapeClosesTheBrowsingWindow)
{
    bool closed = false;
    koWhenModalShown([&](QDialog *aDialog) {
        auto *view = aDialog->findChild<QAbstractItemView *>(QStringLiteral("viewSzn"));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 0)).center());
        // Nothing is being edited, so Esc closes the window; its state is read inside the
        // callback, right after the key.
        pressOnFocus(Qt::Key_Escape);
        closed = !aDialog->isVisible();
    });
    koPSCIntf->procShowSznPSC(m_caller.get());
    EXPECT_TRUE(closed);
    EXPECT_TRUE(m_kit->shown().isEmpty()) << qPrintable(m_kit->shown().join('\n'));
}

TEST_P(PSCTest, SelectionWindowReturnsTheChosenRecordOrTheCurrentOne)
{
    exec(QStringLiteral("INSERT INTO pscSznKrj (Kraj) VALUES (?)"), {QStringLiteral("Jihomoravský kraj")});
    exec(QStringLiteral("INSERT INTO pscSznKrj (Kraj) VALUES (?)"), {QStringLiteral("Zlínský kraj")});
    // The two new regions in ID order; the test expects row 1 of the selection grid to be the
    // second one.
    const auto regions = koAppServices->QueryOpen(nullptr, QStringLiteral("SELECT ID FROM pscSznKrj ORDER BY ID"));
    const int32_t south = regions->FieldByName(QStringLiteral("ID"))->AsInteger();
    regions->Next();
    const int32_t zlin = regions->FieldByName(QStringLiteral("ID"))->AsInteger();

    bool selectionShown = false;
    koWhenModalShown([&](QDialog *aDialog) {
        selectionShown = aDialog->findChild<TkoPanel *>(QStringLiteral("pnlSelection"))->isVisible();
        auto *view = aDialog->findChild<QAbstractItemView *>(QStringLiteral("viewSzn"));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(1, 0)).center());
        QTest::mouseClick(aDialog->findChild<TkoButton *>(QStringLiteral("btnSelectionOk")), Qt::LeftButton);
    });
    // Opened with south as current; row 1 and OK return zlin.
    EXPECT_EQ(koPSCIntf->SelectSznKrj(m_caller.get(), south), zlin);
    EXPECT_TRUE(selectionShown);

    // Esc cancels the selection, and the ID passed in comes back.
    koWhenModalShown([](QDialog *aDialog) { QTest::keyClick(aDialog, Qt::Key_Escape); });
    EXPECT_EQ(koPSCIntf->SelectSznKrj(m_caller.get(), zlin), zlin);
}

TEST_P(PSCTest, DistrictWindowTakesItsRegionFromTheSelectionWindow)
{
    exec(QStringLiteral("INSERT INTO pscSznKrj (Kraj) VALUES (?)"), {QStringLiteral("Moravskoslezský kraj")});
    koWhenModalShown([](QDialog *aDialog) {
        auto *view = aDialog->findChild<QAbstractItemView *>(QStringLiteral("viewSzn"));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 0)).center());
        // F2 here and Ctrl+S after the region is chosen edit and save the first district.
        pressOnFocus(Qt::Key_F2);
        // The region's "..." button opens the regions for selection; the one region is taken with Return.
        koWhenModalShown([](QDialog *aRegions) {
            auto *regions = aRegions->findChild<QAbstractItemView *>(QStringLiteral("viewSzn"));
            QTest::mouseClick(regions->viewport(), Qt::LeftButton, {},
                              regions->visualRect(regions->model()->index(0, 0)).center());
            QTest::mouseClick(aRegions->findChild<TkoButton *>(QStringLiteral("btnSelectionOk")), Qt::LeftButton);
        }, QStringLiteral("frmPSCSznKrj"));
        // The handler for frmPSCSznKrj is registered above before this click, because the click
        // returns only after the regions window has closed.
        QTest::mouseClick(aDialog->findChild<TkoButton *>(QStringLiteral("btnKraj")), Qt::LeftButton);
        // The districts window is active again once the regions are gone.
        aDialog->activateWindow();
        (void)QTest::qWaitForWindowActive(aDialog);
        pressOnFocus(Qt::Key_S, Qt::ControlModifier);
        aDialog->findChild<QAction *>(QStringLiteral("mnuClose"))->trigger();
    });
    koPSCIntf->procShowSznOkr(m_caller.get());
    // Only the edited district has a region; the others keep -1.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS N FROM pscSznOkr o JOIN pscSznKrj k ON o.KrajID = k.ID")), 1)
        << qPrintable(m_kit->shown().join('\n'));
}

// Every test runs once on SQLite and once on PostgreSQL, named by testEngineName.
INSTANTIATE_TEST_SUITE_P(Engines, PSCTest, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &info) { return testEngineName(info.param); });
