// The teaching link installed with the teaching module and the school records on both engines: who is examined
// in each login mode, and the results tabs of the classes and students lists.
#include "koTestReady.h"

#include <koEvidenceBaseIntfUnit.h>
#include <koModuleTestKit.h>

#include <SqlConnection.h>
#include <koApplicationServices.h>
#include <koButtons.h>
#include <koCustomModule.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koDefinitionFile.h>
#include <koGrid.h>
#include <koLookupComboBox.h>
#include <koSettingsStore.h>
#include <koVyukaCompModuleLinkInfoUnit.h>

#include <koWindowTestTools.h>

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Incremented by each SetUp, so every test on every engine gets its own fresh database: link1,
// link2 and so on.
int g_databaseNumber = 0;
// The settings key that holds the workstation preset of name and class. SetUp deletes it so that,
// in the shared-account mode, the name and class dialog appears unless a test writes the key
// itself.
const QString userInfoKey = QStringLiteral("Software\\Orvenik\\Kolmar\\ScholixUserInfo");

// Parameterized by engine, so each test runs once on SQLite and once on Postgres.
class LinkTest : public ::testing::TestWithParam<TestEngine>
{
protected:
    void SetUp() override
    {
        m_kit = std::make_unique<TkoModuleTestKit>(GetParam(), QStringLiteral("link%1").arg(++g_databaseNumber));
        KO_REQUIRE_READY(*m_kit);
        // If an install fails, the message names the package and adds the lines the kit collected
        // as shown.
        for (const char *package :
             {"koValueStore.so", "koProgress.so", "koVyuka.so", "koEvidenceBase.so", "koVyukaEvidenceLink.so"})
            ASSERT_TRUE(m_kit->manager().InstallModule(QString::fromLatin1(package)))
                << package << ": " << qPrintable(m_kit->shown().join('\n'));
        // The module passed as the caller when the students and classes lists are shown. Its
        // object name is set to the same name that Load was given.
        m_caller = TkoDefinitionFile::Load(QByteArrayLiteral(R"({"module": "TtstKatalog", "kind": "extender"})"),
                                           QStringLiteral("koKatalog"));
        m_caller->setObjectName(QStringLiteral("koKatalog"));
        // The SQL below goes through koAppServices and runs after the login.
        ASSERT_TRUE(m_kit->manager().Login());
        TkoSettingsStore().DeleteKey(userInfoKey);
        // Only one class exists at this point, so the next SELECT needs no WHERE to find its ID.
        exec(QStringLiteral("INSERT INTO sznTrid (Nazev, Rocnik, Oznaceni) VALUES ('2.B', 2, 'B')"));
        m_trida = value(QStringLiteral("SELECT ID AS V FROM sznTrid"));
        m_pupil = m_kit->login().UserAccountCreate(QStringLiteral("zak"), QStringLiteral("heslo1"), -1);
        // Two students in class 2.B: Adéla Malá, who has the account zak, and Bez Účtu, whose
        // UserID of -1 means no account.
        exec(QStringLiteral("INSERT INTO sznStudentu (Jmeno, Prijmeni, UserID, TridaID) VALUES (?, ?, ?, ?)"),
             {QStringLiteral("Adéla"), QStringLiteral("Malá"), m_pupil, m_trida});
        exec(QStringLiteral("INSERT INTO sznStudentu (Jmeno, Prijmeni, UserID, TridaID) VALUES (?, ?, ?, ?)"),
             {QStringLiteral("Bez"), QStringLiteral("Účtu"), -1, m_trida});
        // Results: two of the pupil, one of the shared account (another pupil, no person), one of another class.
        for (const auto &[osoba, trida] : {std::pair{m_pupil, m_trida}, {m_pupil, m_trida}, {-1, m_trida}, {-1, 999}})
            exec(QStringLiteral("INSERT INTO sznGVItems (VMNazev, FullName, OsobaID, ZarazeniID, Pocet, "
                                "PocetZobrazenych, PocetBodu, MaxBodu, Uspesnost) VALUES (?, ?, ?, ?, 10, 9, 7, 10, 70)"),
                 {QStringLiteral("Test"), QStringLiteral("Někdo"), osoba, trida});
    }
    // Runs without a caller module; the parameters bind by position to the "?" placeholders.
    void exec(const QString &aSQL, const QVariantList &aParams = {})
    {
        koAppServices->QueryExec(nullptr, aSQL, aParams);
    }
    // Reads only the column aliased V, so every query given to it must name its value V.
    int value(const QString &aSQL)
    {
        return koAppServices->QueryOpen(nullptr, aSQL)->FieldByName(QStringLiteral("V"))->AsInteger();
    }
    // Sets the student login mode on every row of prmSkoly.
    void setMode(int aMode) { exec(QStringLiteral("UPDATE prmSkoly SET PrihlasovaniStudentu = ?"), {aMode}); }

    // The rows of the results tab of the list shown, on the record at aRow.
    int resultRows(const QString &aFrame, std::function<void()> aShow, int aRow, const QString &aPicture = {})
    {
        // Stays -1 when the frame is not found, which tells a missing tab apart from an empty one
        // (0).
        int rows = -1;
        // The handler is registered before aShow, because the list opens as a modal dialog and
        // aShow returns only after the handler closes it.
        koWhenModalShown([&](QDialog *aDialog) {
            auto *view = aDialog->findChild<QAbstractItemView *>(QStringLiteral("viewSzn"));
            view->setFocus();
            // Focusing the view and moving its current index selects the record; processEvents
            // lets the detail follow before the tab is read.
            view->setCurrentIndex(view->model()->index(aRow, 0));
            QApplication::processEvents();
            QWidget *frame = aDialog->findChild<QWidget *>(aFrame);
            if (frame) {
                auto *pages = aDialog->findChild<QTabWidget *>(QStringLiteral("pgDetail"));
                // The tab holds the frame; a tab brought to the front shows the current record's rows.
                pages->setCurrentWidget(frame->parentWidget());
                QApplication::processEvents();
                // Counts the rows of the first item view inside the frame.
                rows = frame->findChild<QAbstractItemView *>()->model()->rowCount();
                // Keeps a picture only when a name is given.
                if (!aPicture.isEmpty())
                    koKeepPicture(aDialog, aPicture);
            }
            aDialog->close();
        });
        aShow();
        return rows;
    }

    // The test names of the results tab of the list shown, on the row whose cells show aText, sorted.
    QStringList resultNames(const QString &aFrame, std::function<void()> aShow, const QString &aText)
    {
        // This placeholder survives when the frame is missing or no row matched, so that case
        // never equals an expected empty list.
        QStringList names{QStringLiteral("(no tab)")};
        koWhenModalShown([&](QDialog *aDialog) {
            auto *view = aDialog->findChild<QAbstractItemView *>(QStringLiteral("viewSzn"));
            view->setFocus();
            const QAbstractItemModel *model = view->model();
            // Scans every cell; if several rows match, the last one stays selected. For example,
            // "Malá" matches the surname cell of Adéla's row.
            for (int r = 0; r < model->rowCount(); ++r)
                for (int c = 0; c < model->columnCount(); ++c)
                    if (model->index(r, c).data().toString() == aText)
                        view->setCurrentIndex(model->index(r, 0));
            QApplication::processEvents();
            QWidget *frame = aDialog->findChild<QWidget *>(aFrame);
            // Reads the tab only when the frame exists and some row was selected.
            if (frame && view->currentIndex().isValid()) {
                aDialog->findChild<QTabWidget *>(QStringLiteral("pgDetail"))->setCurrentWidget(frame->parentWidget());
                QApplication::processEvents();
                const QAbstractItemModel *results = frame->findChild<QAbstractItemView *>()->model();
                names.clear();
                for (int r = 0; r < results->rowCount(); ++r)
                    names << results->index(r, 0).data().toString();
                // Sorting makes the comparison independent of the order the rows are shown in.
                names.sort();
            }
            aDialog->close();
        });
        aShow();
        return names;
    }

    // What the examination window stores when a variation is evaluated: the variation's row (made when it was
    // generated) completed with the examined person and class the link module gave.
    int storeExamined(const QString &aTest, int aBodu)
    {
        // Makes the row as it looks after generation: the test name, 10 questions, and a range of
        // 0 to 10 points.
        exec(QStringLiteral("INSERT INTO sznGVItems (VMNazev, Pocet, MinBodu, MaxBodu) VALUES (?, 10, 0, 10)"), {aTest});
        // Takes the row just inserted, on the assumption that IDs grow.
        const int id = value(QStringLiteral("SELECT MAX(ID) AS V FROM sznGVItems"));
        // The global record filled by the last successful call to koVyukaModuleLinkInfoInitialize.
        const TkoVyukaModuleLinkInfo &info = koVyukaModuleLinkInfo;
        // Cuts the name to 50 characters and the class text to 20. Uspesnost is the points times
        // ten: 8 of 10 points gives 80.
        exec(QStringLiteral("UPDATE sznGVItems SET FullName = ?, Vyhodnoceno = ?, Zarazeni = ?, PocetZobrazenych = ?, "
                            "PocetBodu = ?, OsobaID = ?, ZarazeniID = ?, Uspesnost = ? WHERE ID = ?"),
             {info.OsobaFullName.left(50), true, info.ZarazeniOznaceni.left(20), 10, aBodu, info.OsobaID,
              info.ZarazeniID, aBodu * 10, id});
        return id;
    }

    std::unique_ptr<TkoModuleTestKit> m_kit;
    std::unique_ptr<TkoCustomModule> m_caller;
    int m_trida = -1;
    int m_pupil = -1;
};

} // namespace

TEST_P(LinkTest, OwnAccountsGiveTheStudentAndTheClass)
{
    setMode(CONST_PS_EachLoginAndPass);
    // UserLoginStatus answers false when the login succeeds.
    ASSERT_FALSE(m_kit->login().UserLoginStatus(QStringLiteral("zak"), QStringLiteral("heslo1")));
    ASSERT_TRUE(koVyukaModuleLinkInfoInitialize());
    EXPECT_EQ(koVyukaModuleLinkInfo.OsobaID, m_pupil);
    // The full name puts the surname first.
    EXPECT_EQ(koVyukaModuleLinkInfo.OsobaFullName, QStringLiteral("Malá Adéla"));
    EXPECT_EQ(koVyukaModuleLinkInfo.ZarazeniID, m_trida);
    EXPECT_EQ(koVyukaModuleLinkInfo.ZarazeniOznaceni, QStringLiteral("2.B"));
    EXPECT_EQ(koVyukaModuleLinkInfo.ZarazeniColName, QStringLiteral("Třída"));

    // A teacher is the person, without a class.
    ASSERT_FALSE(m_kit->login().UserLoginStatus(QStringLiteral("admin"), QStringLiteral("tajne1")));
    ASSERT_TRUE(koVyukaModuleLinkInfoInitialize());
    // The administrator's account ID is 1; with no class, the ID is -1 and the class text is
    // empty.
    EXPECT_EQ(koVyukaModuleLinkInfo.OsobaID, 1);
    EXPECT_EQ(koVyukaModuleLinkInfo.ZarazeniID, -1);
    EXPECT_EQ(koVyukaModuleLinkInfo.ZarazeniOznaceni, QString());
}

TEST_P(LinkTest, SharedAccountAsksForNameAndClassOrReadsThePreset)
{
    setMode(CONST_PS_OneLoginAndPass);
    koWhenModalShown([&](QDialog *aDialog) {
        koKeepPicture(aDialog, QStringLiteral("link-jmeno-a-trida"));
        // Types the name into the focused field, picks the class by its ID, and confirms with OK.
        aDialog->findChild<QLineEdit *>(QStringLiteral("dtOsobaFullName"))->setFocus();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Novak Jan"));
        aDialog->findChild<TkoLookupComboBox *>(QStringLiteral("dtZarazeniOznaceni"))->SetEditValue(m_trida);
        QTest::mouseClick(aDialog->findChild<TkoButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
    });
    ASSERT_TRUE(koVyukaModuleLinkInfoInitialize());
    // The typed name is not tied to a person record, so OsobaID stays -1, while the class picked
    // gives both its ID and its text.
    EXPECT_EQ(koVyukaModuleLinkInfo.OsobaID, -1);
    EXPECT_EQ(koVyukaModuleLinkInfo.OsobaFullName, QStringLiteral("Novak Jan"));
    EXPECT_EQ(koVyukaModuleLinkInfo.ZarazeniID, m_trida);
    EXPECT_EQ(koVyukaModuleLinkInfo.ZarazeniOznaceni, QStringLiteral("2.B"));

    // Cancel leaves initialization without a person, so it answers false.
    koWhenModalShown([](QDialog *aDialog) {
        QTest::mouseClick(aDialog->findChild<TkoButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
    });
    EXPECT_FALSE(koVyukaModuleLinkInfoInitialize());

    // The workstation preset: no dialog, the class text without a class.
    TkoSettingsStore registry;
    registry.WriteString(userInfoKey, QStringLiteral("Jmeno"), QStringLiteral("Pevná Stanice"));
    registry.WriteString(userInfoKey, QStringLiteral("Trida"), QStringLiteral("3.C"));
    // Flushed so that the preset is read back by the next initialization.
    registry.Flush();
    ASSERT_TRUE(koVyukaModuleLinkInfoInitialize());
    EXPECT_EQ(koVyukaModuleLinkInfo.OsobaFullName, QStringLiteral("Pevná Stanice"));
    EXPECT_EQ(koVyukaModuleLinkInfo.ZarazeniOznaceni, QStringLiteral("3.C"));
    // The preset class text is not turned into an ID, and no dialog is left open.
    EXPECT_EQ(koVyukaModuleLinkInfo.ZarazeniID, -1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Removes the preset so it does not outlive this test.
    TkoSettingsStore().DeleteKey(userInfoKey);
}

// The students tab shows a pupil's own results; a pupil without an account sees none, never the rows the shared
// account stored for other pupils. The classes tab shows the class's rows.
TEST_P(LinkTest, ResultsTabsShowExactlyTheirRows)
{
    auto students = [this] { koEvidenceBaseIntf->ShowSznStud(m_caller.get()); };
    // Row 0 is Adéla, with her two SetUp results. Row 1 is Bez Účtu, who gets 0 even though the
    // shared account's rows carry OsobaID -1 like her missing account.
    EXPECT_EQ(resultRows(QStringLiteral("frameVyukaEvidenceLinkVysledkyStudent"), students, 0,
                         QStringLiteral("link-vysledky-studenta")),
              2);
    EXPECT_EQ(resultRows(QStringLiteral("frameVyukaEvidenceLinkVysledkyStudent"), students, 1), 0);
    auto classes = [this] { koEvidenceBaseIntf->ShowSznTrid(m_caller.get()); };
    // Three rows: the two of the pupil and the one of the shared account. The row stored under
    // class 999 is left out.
    EXPECT_EQ(resultRows(QStringLiteral("frameVyukaEvidenceLinkVysledkyTrida"), classes, 0,
                         QStringLiteral("link-vysledky-tridy")),
              3);
    // The classes list keeps its own tab of the class's students.
    EXPECT_EQ(resultRows(QStringLiteral("frameEvidenceBaseSznStudentu"), classes, 0), 2);
}

// A student examined in each login mode through the link module: the result stored carries the right person and
// class, and each results tab shows exactly its rows.
TEST_P(LinkTest, ExaminedInEachModeStoresThePersonAndClassTheTabsShow)
{
    // A second class and a second pupil with an account, so that person and class both differ from
    // Adéla's.
    exec(QStringLiteral("INSERT INTO sznTrid (Nazev, Rocnik, Oznaceni) VALUES ('3.C', 3, 'C')"));
    const int tridaC = value(QStringLiteral("SELECT ID AS V FROM sznTrid WHERE Nazev = '3.C'"));
    const int velky = m_kit->login().UserAccountCreate(QStringLiteral("velky"), QStringLiteral("heslo2"), -1);
    exec(QStringLiteral("INSERT INTO sznStudentu (Jmeno, Prijmeni, UserID, TridaID) VALUES (?, ?, ?, ?)"),
         {QStringLiteral("Viktor"), QStringLiteral("Velký"), velky, tridaC});

    // Own accounts: each pupil logs in and is examined.
    setMode(CONST_PS_EachLoginAndPass);
    ASSERT_FALSE(m_kit->login().UserLoginStatus(QStringLiteral("zak"), QStringLiteral("heslo1")));
    ASSERT_TRUE(koVyukaModuleLinkInfoInitialize());
    const int maly = storeExamined(QStringLiteral("Zkouška Malé"), 8);
    ASSERT_FALSE(m_kit->login().UserLoginStatus(QStringLiteral("velky"), QStringLiteral("heslo2")));
    ASSERT_TRUE(koVyukaModuleLinkInfoInitialize());
    const int velkeho = storeExamined(QStringLiteral("Zkouška Velkého"), 6);

    // The shared account: the pupil types the own name and picks the class.
    setMode(CONST_PS_OneLoginAndPass);
    koWhenModalShown([&](QDialog *aDialog) {
        aDialog->findChild<QLineEdit *>(QStringLiteral("dtOsobaFullName"))->setFocus();
        // The typed name matches Bez Účtu's full name, yet the stored row stays OsobaID -1.
        koTypeIntoFocus(QStringLiteral("Účtu Bez"));
        aDialog->findChild<TkoLookupComboBox *>(QStringLiteral("dtZarazeniOznaceni"))->SetEditValue(m_trida);
        QTest::mouseClick(aDialog->findChild<TkoButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
    });
    ASSERT_TRUE(koVyukaModuleLinkInfoInitialize());
    const int sdilena = storeExamined(QStringLiteral("Zkouška sdílená"), 5);

    // Column names come back lowercase; value(0) yields an empty map when no row has that ID.
    const auto stored = [this](int aID) {
        return m_kit->rows(QStringLiteral("SELECT OsobaID, ZarazeniID, FullName, Zarazeni FROM sznGVItems WHERE ID = ?"),
                           {aID})
            .value(0);
    };
    struct Expected
    {
        int id, osoba, trida;
        QString name, zarazeni;
    };
    // Each stored row against the expected person, class, name and class text. The shared
    // account's row has no person, only the class picked.
    const Expected expected[] = {{maly, m_pupil, m_trida, QStringLiteral("Malá Adéla"), QStringLiteral("2.B")},
                                 {velkeho, velky, tridaC, QStringLiteral("Velký Viktor"), QStringLiteral("3.C")},
                                 {sdilena, -1, m_trida, QStringLiteral("Účtu Bez"), QStringLiteral("2.B")}};
    for (const Expected &e : expected) {
        const QVariantMap row = stored(e.id);
        EXPECT_EQ(row.value(QStringLiteral("osobaid")).toInt(), e.osoba) << qPrintable(e.name);
        EXPECT_EQ(row.value(QStringLiteral("zarazeniid")).toInt(), e.trida) << qPrintable(e.name);
        EXPECT_EQ(row.value(QStringLiteral("fullname")).toString(), e.name);
        EXPECT_EQ(row.value(QStringLiteral("zarazeni")).toString(), e.zarazeni) << qPrintable(e.name);
    }

    // The tabs, read as the administrator.
    ASSERT_FALSE(m_kit->login().UserLoginStatus(QStringLiteral("admin"), QStringLiteral("tajne1")));
    const QString student = QStringLiteral("frameVyukaEvidenceLinkVysledkyStudent");
    const QString trida = QStringLiteral("frameVyukaEvidenceLinkVysledkyTrida");
    auto students = [this] { koEvidenceBaseIntf->ShowSznStud(m_caller.get()); };
    auto classes = [this] { koEvidenceBaseIntf->ShowSznTrid(m_caller.get()); };
    // The two SetUp results named Test and her own examination.
    EXPECT_EQ(resultNames(student, students, QStringLiteral("Malá")),
              (QStringList{QStringLiteral("Test"), QStringLiteral("Test"), QStringLiteral("Zkouška Malé")}));
    EXPECT_EQ(resultNames(student, students, QStringLiteral("Velký")), QStringList{QStringLiteral("Zkouška Velkého")});
    // The pupil without an account has none: the shared account's rows are nobody's own.
    EXPECT_EQ(resultNames(student, students, QStringLiteral("Účtu")), QStringList());
    // Three Test rows from SetUp (the class 999 row is excluded), Adéla's examination and the
    // shared account's examination.
    EXPECT_EQ(resultNames(trida, classes, QStringLiteral("2.B")),
              (QStringList{QStringLiteral("Test"), QStringLiteral("Test"), QStringLiteral("Test"),
                           QStringLiteral("Zkouška Malé"), QStringLiteral("Zkouška sdílená")}));
    EXPECT_EQ(resultNames(trida, classes, QStringLiteral("3.C")), QStringList{QStringLiteral("Zkouška Velkého")});
}

TEST_P(LinkTest, ResultsAreReadThroughIndexesOnPersonAndClass)
{
    SqlConnection &conn = m_kit->server().Connection(false);
    // Each engine has its own catalog, so each needs its own query. It counts the indexes of
    // szngvitems whose definition mentions osobaid or zarazeniid; 2 means one index for each
    // column, and an index covering both columns would count only once.
    const QString sql = GetParam() == TestEngine::Sqlite
                            ? QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND "
                                             "lower(tbl_name) = 'szngvitems' AND (lower(sql) LIKE '%osobaid%' OR "
                                             "lower(sql) LIKE '%zarazeniid%')")
                            : QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE tablename = 'szngvitems' AND "
                                             "(indexdef LIKE '%osobaid%' OR indexdef LIKE '%zarazeniid%')");
    EXPECT_EQ(conn.selectValue(sql).toInt(), 2);
}

// Each instance is named after its engine.
INSTANTIATE_TEST_SUITE_P(Engines, LinkTest, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &aInfo) { return testEngineName(aInfo.param); });
