#include "koVyukaTestFixture.h"

#include "frmVyukaVysledkyUnit.h"
#include "koVyukaUtils.h"

#include <koApplicationServices.h>
#include <koMsgDisp.h>
#include <koVyukaCompConst.h>
#include <koVyukaCompOdpovedi.h>
#include <SqlConnection.h>
#include <ReportPdf.h>
#include <koReport.h>
#include <koReportInfo.h>
#include <poppler-qt6.h>
#include <QTemporaryDir>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

namespace {

// Answers every question with the given button, recording the texts.
class AnsweringPresenter : public TkoMessagePresenter
{
public:
    QStringList shown;
    TkoModalResult answer = mrYes;
    void ShowMessage(const QString &, const QString &aText) override { shown << aText; }
    TkoModalResult ShowMessageDialog(const QString &, const QString &aText, TkoMsgDlgType, TkoMsgDlgButtons) override
    {
        shown << aText;
        return answer;
    }
};

} // namespace

class ResultsTest : public VyukaTest
{
protected:
    void SetUp() override
    {
        VyukaTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(InstallAll());
        auto presenter = std::make_unique<AnsweringPresenter>();
        m_presenter = presenter.get();
        m_previous = koSetMessagePresenter(std::move(presenter));
        // Messages go to the presenter rather than to the kit's recording dispatcher, so a test can answer them.
        m_kitDispatcher = m_kit->manager().koMessageDispatcher();
        m_kit->manager().SetMessageDispatcher(nullptr);
    }
    void TearDown() override
    {
        if (m_presenter) {
            m_kit->manager().SetMessageDispatcher(m_kitDispatcher);
            koSetMessagePresenter(std::move(m_previous));
        }
    }

    // An on-screen result with its questions (points, displayed) each with two answer rows.
    int result(int aVMTyp, int32_t aListID, const QString &aName, int aPocetBodu, int aZobrazeno, int aPocet,
               const QList<std::pair<int, bool>> &aOtazky, bool aVyhodnoceno = true, bool aForPrint = false)
    {
        const int id = insert("sznGVItems", {{"VMTyp", aVMTyp}, {"VMListID", aListID}, {"ForPrint", aForPrint},
                                             {"Vyhodnoceno", aVyhodnoceno}, {"FullName", aName}, {"VMNazev", "Test"},
                                             {"Nazev", "Kapitola"}, {"Zarazeni", "4.A"}, {"PocetBodu", aPocetBodu},
                                             {"MaxBodu", 10}, {"MinBodu", -5}, {"PocetZobrazenych", aZobrazeno},
                                             {"Pocet", aPocet}, {"Uspesnost", 50}});
        for (const auto &[body, zobrazeno] : aOtazky) {
            const int zad = insert("sznGVZad", {{"GVItemID", id}, {"Typ", otKlas}, {"DosazenoBodu", body},
                                                {"Zobrazeno", zobrazeno}, {"Oznaceni", "1"}, {"SpravnaOdpoved", "A"},
                                                {"ZadanaOdpoved", zobrazeno ? "A" : ""}});
            insert("sznGVOdp", {{"GVZadID", zad}, {"Oznaceni1", "A"}, {"Spravne", true}, {"Volba", zobrazeno}});
            insert("sznGVOdp", {{"GVZadID", zad}, {"Oznaceni1", "B"}, {"Spravne", false}, {"Volba", false}});
        }
        return id;
    }
    // Makes the engine refuse every update of the result aID.
    void refuseUpdatesOf(int aID)
    {
        SqlConnection &conn = m_kit->server().Connection(false);
        const QString table = conn.dialect().quote(QStringLiteral("szngvitems"));
        if (GetParam() == TestEngine::Sqlite) {
            conn.execDirect(QStringLiteral("CREATE TRIGGER tst_refuse BEFORE UPDATE ON %1 WHEN OLD.id = %2 BEGIN "
                                           "SELECT RAISE(ABORT, 'Zápis odmítnut testem.'); END").arg(table).arg(aID));
            return;
        }
        conn.execDirect(QStringLiteral("CREATE OR REPLACE FUNCTION tst_refuse() RETURNS trigger LANGUAGE plpgsql AS "
                                       "$$ BEGIN IF OLD.id = %1 THEN RAISE EXCEPTION 'Zápis odmítnut testem.'; END IF; "
                                       "RETURN NEW; END $$").arg(aID));
        conn.execDirect(QStringLiteral("CREATE TRIGGER tst_refuse BEFORE UPDATE ON %1 FOR EACH ROW "
                                       "EXECUTE FUNCTION tst_refuse()").arg(table));
    }
    static QStringList names(QTreeWidget *aList)
    {
        QStringList result;
        for (int i = 0; i < aList->topLevelItemCount(); ++i)
            result << aList->topLevelItem(i)->text(TfrmVyukaVysledky::colFullName);
        return result;
    }

    AnsweringPresenter *m_presenter = nullptr;
    std::unique_ptr<TkoMessagePresenter> m_previous;
    TkoMessageDispatcher *m_kitDispatcher = nullptr;
};

TEST_P(ResultsTest, ListsEvaluatedOnScreenResultsAndSortsCountsAsNumbers)
{
    const int32_t test = insert("sznVMList", {{"Nazev", "Test"}, {"Typ", 2}, {"Publikovat", true}});
    const int32_t hidden = insert("sznVMList", {{"Nazev", "Stažená písemka"}, {"Typ", 3}, {"Publikovat", false}});
    result(2, test, "Bára", 10, 10, 12, {{3, true}});
    result(2, test, "Adam", 9, 9, 9, {{3, true}});
    result(2, test, "Cyril", 1, 1, 1, {}, false);
    result(2, test, "Dana", 1, 1, 1, {}, true, true);
    result(3, hidden, "Eva", 2, 1, 2, {{2, true}, {0, false}});

    TfrmVyukaVysledky window;
    window.show();
    QApplication::processEvents();
    QTreeWidget *list = window.viewSznVysledky;
    EXPECT_EQ(names(list).size(), 2) << "neither unevaluated nor printed results";
    for (int column : {int(TfrmVyukaVysledky::colPrehledOtazky), int(TfrmVyukaVysledky::colPrehledBody)}) {
        list->sortByColumn(column, Qt::AscendingOrder);
        EXPECT_EQ(names(list), (QStringList{"Adam", "Bára"})) << column;
        list->sortByColumn(column, Qt::DescendingOrder);
        EXPECT_EQ(names(list), (QStringList{"Bára", "Adam"})) << column;
    }
    EXPECT_EQ(list->topLevelItem(0)->text(TfrmVyukaVysledky::colPrehledOtazky), QStringLiteral("10 z 12"));
    const QString folder = qEnvironmentVariable("KOLMAR_TEST_OUTPUT");
    if (!folder.isEmpty())
        window.grab().save(QDir(folder).filePath(QStringLiteral("vysledky-testy.png")));

    // The second page lists a material with results even when it is no longer published.
    window.pgctrlVysledky->setCurrentWidget(window.sheetVM);
    ASSERT_EQ(window.viewSznVM->count(), 1);
    EXPECT_EQ(window.viewSznVM->item(0)->text(), QStringLiteral("Stažená písemka"));
    EXPECT_EQ(names(window.viewVMSznVysledky), QStringList{"Eva"});
    EXPECT_EQ(window.lblVMName->text(), QStringLiteral("Stažená písemka"));

    // The detail shows the result's questions with the answer sheet in review.
    window.btnShowDetail->setChecked(true);
    EXPECT_TRUE(window.pnlDetail->isVisible());
    EXPECT_EQ(window.pnlOdpovedi->Mode(), omProhlizeni);
    EXPECT_EQ(window.pnlOdpovedi->GetOdpovediCount(), 2);
    EXPECT_EQ(window.pnlOdpovedi->GetZadanaOdpoved(), QStringLiteral("A"));
    EXPECT_TRUE(window.btnOtazkaNext->isEnabled());
    QTest::mouseClick(window.btnOtazkaNext, Qt::LeftButton);
    EXPECT_EQ(window.pnlOdpovedi->GetZadanaOdpoved(), QString());
    EXPECT_FALSE(window.btnOtazkaNext->isEnabled());
    if (!folder.isEmpty())
        window.grab().save(QDir(folder).filePath(QStringLiteral("vysledky-materialy.png")));

    EXPECT_EQ(koVyukaUspesnostColor(20), QColor(220, 40, 40));
    EXPECT_EQ(koVyukaUspesnostColor(50), QColor(240, 200, 0));
    EXPECT_EQ(koVyukaUspesnostColor(100), QColor(40, 170, 60));
}

TEST_P(ResultsTest, DeletesTheSelectedResultsWithTheirQuestionsAndAnswersAfterAsking)
{
    const int32_t test = insert("sznVMList", {{"Nazev", "Test"}, {"Typ", 2}, {"Publikovat", true}});
    const int a = result(2, test, "Adam", 1, 1, 1, {{1, true}});
    const int b = result(2, test, "Bára", 1, 1, 1, {{1, true}, {0, true}});
    const int c = result(2, test, "Cyril", 1, 1, 1, {{1, true}});
    TfrmVyukaVysledky window;
    window.show();
    QApplication::processEvents();
    QTreeWidget *list = window.viewSznVysledky;
    list->sortByColumn(TfrmVyukaVysledky::colFullName, Qt::AscendingOrder);
    // F8 marks the focused result.
    list->setCurrentItem(list->topLevelItem(0));
    list->clearSelection();
    QTest::keyClick(list, Qt::Key_F8);
    list->setCurrentItem(list->topLevelItem(1), 0, QItemSelectionModel::NoUpdate);
    QTest::keyClick(list, Qt::Key_F8);
    EXPECT_EQ(window.SelectedIDs(), (QList<int32_t>{a, b}));

    m_presenter->answer = mrNo;
    window.btnDel->trigger();
    EXPECT_EQ(count("sznGVItems"), 3);
    m_presenter->answer = mrYes;
    window.btnDel->trigger();
    EXPECT_EQ(m_presenter->shown.last(), QStringLiteral("Odstranit vybrané výsledky zkoušení?"));
    EXPECT_EQ(names(list), QStringList{"Cyril"});
    EXPECT_EQ(count("sznGVItems"), 1);
    EXPECT_EQ(count("sznGVZad"), 1);
    EXPECT_EQ(count("sznGVOdp"), 2);
    EXPECT_TRUE(value("sznGVItems", c, "ID").isValid());
    // Without a selection the focused result goes.
    list->clearSelection();
    list->setCurrentItem(list->topLevelItem(0));
    list->clearSelection();
    window.btnDel->trigger();
    EXPECT_EQ(count("sznGVItems"), 0);
    EXPECT_FALSE(window.btnDel->isEnabled());
}

TEST_P(ResultsTest, RecalculationAsksAndFollowsTheStoredQuestionPointsInOneTransaction)
{
    const int32_t test = insert("sznVMList", {{"Nazev", "Test"}, {"Typ", 2}, {"Publikovat", true}});
    const int a = result(2, test, "Adam", 0, 0, 3, {{2, true}, {-1, true}, {-1, false}});
    const int none = result(2, test, "Bára", 4, 2, 2, {{-1, false}, {-1, false}});
    const int open = result(2, test, "Cyril", 7, 7, 1, {{1, true}}, false);
    TfrmVyukaVysledky window;
    window.show();
    QApplication::processEvents();

    m_presenter->answer = mrNo;
    window.btnRecalcVysledkyClick();
    EXPECT_EQ(value("sznGVItems", a, "PocetBodu").toInt(), 0) << "nothing without a yes";
    m_presenter->answer = mrYes;
    window.btnRecalcVysledkyClick();
    EXPECT_EQ(m_presenter->shown.last(), QStringLiteral("Přepočítáno výsledků: 2"));
    EXPECT_EQ(value("sznGVItems", a, "PocetBodu").toInt(), 0);
    EXPECT_EQ(value("sznGVItems", a, "PocetZobrazenych").toInt(), 2);
    EXPECT_EQ(value("sznGVItems", a, "Uspesnost").toInt(), CalcUspesnost(-5, 10, 0));
    EXPECT_EQ(value("sznGVItems", none, "PocetBodu").toInt(), -2);
    EXPECT_EQ(value("sznGVItems", none, "PocetZobrazenych").toInt(), 0);
    EXPECT_EQ(value("sznGVItems", open, "PocetBodu").toInt(), 7) << "unevaluated results stay";

    // A changed question score is followed.
    koAppServices->QueryExec(nullptr, QStringLiteral("UPDATE sznGVZad SET DosazenoBodu = ? WHERE GVItemID = ? AND DosazenoBodu = ?"),
                             QVariantList{9, a, 2});
    EXPECT_EQ(koVyukaPrepocitatVysledky(), 1);
    EXPECT_EQ(value("sznGVItems", a, "PocetBodu").toInt(), 7);
    EXPECT_EQ(value("sznGVItems", a, "Uspesnost").toInt(), CalcUspesnost(-5, 10, 7));
    EXPECT_EQ(koVyukaPrepocitatVysledky(), 0) << "nothing left to change";

    // A refused write leaves every result as it was.
    koAppServices->QueryExec(nullptr, QStringLiteral("UPDATE sznGVZad SET DosazenoBodu = ? WHERE GVItemID = ?"),
                             QVariantList{1, a});
    koAppServices->QueryExec(nullptr, QStringLiteral("UPDATE sznGVZad SET DosazenoBodu = ? WHERE GVItemID = ?"),
                             QVariantList{1, none});
    refuseUpdatesOf(none);
    EXPECT_ANY_THROW(koVyukaPrepocitatVysledky());
    EXPECT_EQ(value("sznGVItems", a, "PocetBodu").toInt(), 7) << "rolled back";
}

TEST_P(ResultsTest, ThreeResultSheetsPrintToOnePdfEachNumberedFromOne)
{
    const int32_t test = insert("sznVMList", {{"Nazev", "Test"}, {"Typ", 2}, {"Publikovat", true}});
    QList<std::pair<int, bool>> many;
    for (int i = 0; i < 40; ++i)
        many.append({i % 2, i % 3 != 0});
    const int a = result(2, test, "Adam Adámek", 5, 27, 40, many);
    const int b = result(2, test, "Bára Bártová", 1, 1, 1, {{1, true}});
    const int c = result(2, test, "Cyril Cibulka", 0, 0, 2, {{0, false}, {0, false}});
    result(2, test, "Dana Netištěná", 0, 0, 1, {{0, false}});
    koAppServices->QueryExec(nullptr, QStringLiteral("UPDATE sznGVZad SET Zadani = ? WHERE GVItemID = ?"),
                             QVariantList{QByteArray("Kolik je dva a dva?"), a});

    const std::unique_ptr<TkoReport> report = koVyukaVysledkyReport();
    report->SetDatabaseMapper(&m_kit->server().Connection(false));
    gReportInfo.Report = report.get();
    gReportInfo.SetRecords(QStringLiteral("%1;%2;%3").arg(a).arg(b).arg(c));
    gReportInfo.SetParams(QString());
    QString error;
    const auto pages = report->Generate(&error);
    gReportInfo.Clear();
    ASSERT_TRUE(pages) << error.toStdString();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    QStringList names;
    for (const auto &[page, item] : pages->itemsOf("dtJmeno"))
        names << item->text;
    EXPECT_EQ(names, (QStringList{"Adam Adámek", "Bára Bártová", "Cyril Cibulka"}));
    ASSERT_GT(pages->pages.size(), 3u) << "the first result takes more than a page";
    int starts = 0;
    for (const ReportPage &page : pages->pages)
        starts += page.pageNumber == 1 ? 1 : 0;
    EXPECT_EQ(starts, 3) << "each result starts again at page 1";
    EXPECT_EQ(pages->pages.back().pageNumber, 1);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("vysledky.pdf"));
    ASSERT_TRUE(reportSavePdf(*pages, file, {}, &error)) << error.toStdString();
    std::unique_ptr<Poppler::Document> pdf = Poppler::Document::load(file);
    ASSERT_TRUE(pdf && !pdf->isLocked());
    ASSERT_EQ(pdf->numPages(), int(pages->pages.size()));
    EXPECT_EQ(pdf->info("Title"), QStringLiteral("Výsledky zkoušení"));
    QString all;
    for (int p = 0; p < pdf->numPages(); ++p)
        all += pdf->page(p)->text(QRectF()) + QLatin1Char('\n');
    for (const char *text : {"Adam Adámek", "Bára Bártová", "Cyril Cibulka", "Dosažený počet bodů:", "Kolik je dva a dva?"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(text))) << text;
    EXPECT_FALSE(all.contains(QStringLiteral("Netištěná")));
    const QString folder = qEnvironmentVariable("KOLMAR_TEST_OUTPUT");
    if (!folder.isEmpty())
        QFile::copy(file, QDir(folder).filePath(QStringLiteral("vysledky-%1.pdf").arg(GetParam() == TestEngine::Sqlite ? "sqlite" : "pg")));
}

INSTANTIATE_TEST_SUITE_P(Engines, ResultsTest, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &aInfo) { return aInfo.param == TestEngine::Sqlite ? "Sqlite" : "Postgres"; });
