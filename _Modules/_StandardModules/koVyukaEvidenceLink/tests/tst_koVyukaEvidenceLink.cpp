// The teaching link installed with the teaching module and the school records on both engines: who is examined
// in each login mode, and the results tabs of the classes and students lists.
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

int g_databaseNumber = 0;
const QString userInfoKey = QStringLiteral("Software\\Orvenik\\Kolmar\\ScholixUserInfo");

void whenShown(std::function<void(QDialog *)> aAct)
{
    auto poll = std::make_shared<std::function<void(int)>>();
    *poll = [=](int aTries) {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            if (aTries > 0)
                QTimer::singleShot(10, [=] { (*poll)(aTries - 1); });
            return;
        }
        QTimer::singleShot(8000, dialog, &QDialog::reject);
        dialog->activateWindow();
        (void)QTest::qWaitForWindowActive(dialog);
        QApplication::processEvents();
        aAct(dialog);
    };
    QTimer::singleShot(0, [poll] { (*poll)(300); });
}

void keepPicture(QWidget *aWindow, const QString &aName)
{
    const QString folder = qEnvironmentVariable("KOLMAR_TEST_OUTPUT");
    if (folder.isEmpty())
        return;
    QApplication::processEvents();
    aWindow->grab().save(folder + QLatin1Char('/') + aName + QStringLiteral(".png"));
}

class LinkTest : public ::testing::TestWithParam<TestEngine>
{
protected:
    void SetUp() override
    {
        m_kit = std::make_unique<TkoModuleTestKit>(GetParam(), QStringLiteral("link%1").arg(++g_databaseNumber));
        if (!m_kit->ready())
            GTEST_SKIP() << qPrintable(m_kit->skipReason());
        for (const char *package :
             {"koValueStore.so", "koProgress.so", "koVyuka.so", "koEvidenceBase.so", "koVyukaEvidenceLink.so"})
            ASSERT_TRUE(m_kit->manager().InstallModule(QString::fromLatin1(package)))
                << package << ": " << qPrintable(m_kit->shown().join('\n'));
        m_caller = TkoDefinitionFile::Load(QByteArrayLiteral(R"({"module": "TtstKatalog", "kind": "extender"})"),
                                           QStringLiteral("koKatalog"));
        m_caller->setObjectName(QStringLiteral("koKatalog"));
        ASSERT_TRUE(m_kit->manager().Login());
        TkoSettingsStore().DeleteKey(userInfoKey);
        exec(QStringLiteral("INSERT INTO sznTrid (Nazev, Rocnik, Oznaceni) VALUES ('2.B', 2, 'B')"));
        m_trida = value(QStringLiteral("SELECT ID AS V FROM sznTrid"));
        m_pupil = m_kit->login().UserAccountCreate(QStringLiteral("zak"), QStringLiteral("heslo1"), -1);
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
    void exec(const QString &aSQL, const QVariantList &aParams = {})
    {
        koAppServices->QueryExec(nullptr, aSQL, aParams);
    }
    int value(const QString &aSQL)
    {
        return koAppServices->QueryOpen(nullptr, aSQL)->FieldByName(QStringLiteral("V"))->AsInteger();
    }
    void setMode(int aMode) { exec(QStringLiteral("UPDATE prmSkoly SET PrihlasovaniStudentu = ?"), {aMode}); }

    // The rows of the results tab of the list shown, on the record at aRow.
    int resultRows(const QString &aFrame, std::function<void()> aShow, int aRow, const QString &aPicture = {})
    {
        int rows = -1;
        whenShown([&](QDialog *aDialog) {
            auto *view = aDialog->findChild<QAbstractItemView *>(QStringLiteral("viewSzn"));
            view->setFocus();
            view->setCurrentIndex(view->model()->index(aRow, 0));
            QApplication::processEvents();
            QWidget *frame = aDialog->findChild<QWidget *>(aFrame);
            if (frame) {
                auto *pages = aDialog->findChild<QTabWidget *>(QStringLiteral("pgDetail"));
                // The tab holds the frame; a tab brought to the front shows the current record's rows.
                pages->setCurrentWidget(frame->parentWidget());
                QApplication::processEvents();
                rows = frame->findChild<QAbstractItemView *>()->model()->rowCount();
                if (!aPicture.isEmpty())
                    keepPicture(aDialog, aPicture);
            }
            aDialog->close();
        });
        aShow();
        return rows;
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
    ASSERT_FALSE(m_kit->login().UserLoginStatus(QStringLiteral("zak"), QStringLiteral("heslo1")));
    ASSERT_TRUE(koVyukaModuleLinkInfoInitialize());
    EXPECT_EQ(koVyukaModuleLinkInfo.OsobaID, m_pupil);
    EXPECT_EQ(koVyukaModuleLinkInfo.OsobaFullName, QStringLiteral("Malá Adéla"));
    EXPECT_EQ(koVyukaModuleLinkInfo.ZarazeniID, m_trida);
    EXPECT_EQ(koVyukaModuleLinkInfo.ZarazeniOznaceni, QStringLiteral("2.B"));
    EXPECT_EQ(koVyukaModuleLinkInfo.ZarazeniColName, QStringLiteral("Třída"));

    // A teacher is the person, without a class.
    ASSERT_FALSE(m_kit->login().UserLoginStatus(QStringLiteral("admin"), QStringLiteral("tajne1")));
    ASSERT_TRUE(koVyukaModuleLinkInfoInitialize());
    EXPECT_EQ(koVyukaModuleLinkInfo.OsobaID, 1);
    EXPECT_EQ(koVyukaModuleLinkInfo.ZarazeniID, -1);
    EXPECT_EQ(koVyukaModuleLinkInfo.ZarazeniOznaceni, QString());
}

TEST_P(LinkTest, SharedAccountAsksForNameAndClassOrReadsThePreset)
{
    setMode(CONST_PS_OneLoginAndPass);
    whenShown([&](QDialog *aDialog) {
        keepPicture(aDialog, QStringLiteral("link-jmeno-a-trida"));
        aDialog->findChild<QLineEdit *>(QStringLiteral("dtOsobaFullName"))->setFocus();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Novak Jan"));
        aDialog->findChild<TkoLookupComboBox *>(QStringLiteral("dtZarazeniOznaceni"))->SetEditValue(m_trida);
        QTest::mouseClick(aDialog->findChild<TkoButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
    });
    ASSERT_TRUE(koVyukaModuleLinkInfoInitialize());
    EXPECT_EQ(koVyukaModuleLinkInfo.OsobaID, -1);
    EXPECT_EQ(koVyukaModuleLinkInfo.OsobaFullName, QStringLiteral("Novak Jan"));
    EXPECT_EQ(koVyukaModuleLinkInfo.ZarazeniID, m_trida);
    EXPECT_EQ(koVyukaModuleLinkInfo.ZarazeniOznaceni, QStringLiteral("2.B"));

    whenShown([](QDialog *aDialog) {
        QTest::mouseClick(aDialog->findChild<TkoButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
    });
    EXPECT_FALSE(koVyukaModuleLinkInfoInitialize());

    // The workstation preset: no dialog, the class text without a class.
    TkoSettingsStore registry;
    registry.WriteString(userInfoKey, QStringLiteral("Jmeno"), QStringLiteral("Pevná Stanice"));
    registry.WriteString(userInfoKey, QStringLiteral("Trida"), QStringLiteral("3.C"));
    registry.Flush();
    ASSERT_TRUE(koVyukaModuleLinkInfoInitialize());
    EXPECT_EQ(koVyukaModuleLinkInfo.OsobaFullName, QStringLiteral("Pevná Stanice"));
    EXPECT_EQ(koVyukaModuleLinkInfo.ZarazeniOznaceni, QStringLiteral("3.C"));
    EXPECT_EQ(koVyukaModuleLinkInfo.ZarazeniID, -1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    TkoSettingsStore().DeleteKey(userInfoKey);
}

// The students tab shows a pupil's own results; a pupil without an account sees none, never the rows the shared
// account stored for other pupils. The classes tab shows the class's rows.
TEST_P(LinkTest, ResultsTabsShowExactlyTheirRows)
{
    auto students = [this] { koEvidenceBaseIntf->ShowSznStud(m_caller.get()); };
    EXPECT_EQ(resultRows(QStringLiteral("frameVyukaEvidenceLinkVysledkyStudent"), students, 0,
                         QStringLiteral("link-vysledky-studenta")),
              2);
    EXPECT_EQ(resultRows(QStringLiteral("frameVyukaEvidenceLinkVysledkyStudent"), students, 1), 0);
    auto classes = [this] { koEvidenceBaseIntf->ShowSznTrid(m_caller.get()); };
    EXPECT_EQ(resultRows(QStringLiteral("frameVyukaEvidenceLinkVysledkyTrida"), classes, 0,
                         QStringLiteral("link-vysledky-tridy")),
              3);
    // The classes list keeps its own tab of the class's students.
    EXPECT_EQ(resultRows(QStringLiteral("frameEvidenceBaseSznStudentu"), classes, 0), 2);
}

TEST_P(LinkTest, ResultsAreReadThroughIndexesOnPersonAndClass)
{
    SqlConnection &conn = m_kit->server().Connection(false);
    const QString sql = GetParam() == TestEngine::Sqlite
                            ? QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND "
                                             "lower(tbl_name) = 'szngvitems' AND (lower(sql) LIKE '%osobaid%' OR "
                                             "lower(sql) LIKE '%zarazeniid%')")
                            : QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE tablename = 'szngvitems' AND "
                                             "(indexdef LIKE '%osobaid%' OR indexdef LIKE '%zarazeniid%')");
    EXPECT_EQ(conn.selectValue(sql).toInt(), 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, LinkTest, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &aInfo) { return testEngineName(aInfo.param); });
