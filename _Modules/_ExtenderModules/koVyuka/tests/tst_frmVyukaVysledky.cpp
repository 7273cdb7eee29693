/*
 * Tests the results window, TfrmVyukaVysledky, and the functions behind it on both SQLite and
 * PostgreSQL. A fixture installs the schema, sends messages to a presenter that answers with a
 * preset button, and seeds rows in sznVMList, sznGVItems, sznGVZad and sznGVOdp. Most tests drive
 * the window with simulated clicks and keys, then check the grids' displayed rows, database counts
 * and the recorded message texts. Other tests call the recalculation, evaluation, report and query
 * functions directly. Window layouts such as sorts, filters and widths carry over between windows
 * in one process, so tests reset a kept sort or clear a filter they set.
 */
#include "koVyukaTestFixture.h"

#include "frmVyukaVysledkyUnit.h"
#include "koVyukaUtils.h"

#include <koApplicationServices.h>
#include <koMsgDisp.h>
#include <koVyukaCompConst.h>
#include <koVyukaCompOdpovedi.h>
#include <koVyukaCompUspesnost.h>
#include <SqlConnection.h>
#include <ReportPdf.h>
#include <koReport.h>
#include <koReportInfo.h>
#include <poppler-qt6.h>
#include <QTemporaryDir>

#include <koDBTreeList.h>
#include <koFormDataController.h>
#include <koGridView.h>
#include <koGridGroupModel.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace {

// Answers every question with the given button, recording the texts.
class AnsweringPresenter : public TkoMessagePresenter
{
public:
    // Every text passed to either method, in call order; tests read the last entry to see which
    // question or message came last.
    QStringList shown;
    // Returned from every dialog; tests set mrNo to check that declining changes nothing, then
    // mrYes to let the command run.
    TkoModalResult answer = mrYes;
    void ShowMessage(const QString &, const QString &aText) override { shown << aText; }
    // The caption, dialog type and buttons are ignored, so any dialog gets the same answer
    // whatever buttons it offers.
    TkoModalResult ShowMessageDialog(const QString &, const QString &aText, TkoMsgDlgType, TkoMsgDlgButtons) override
    {
        shown << aText;
        return answer;
    }
};

} // namespace

// Parametrised by database engine (GetParam()); its helpers seed results and sort, click and read
// the window's grids the way a person would.
class ResultsTest : public VyukaTest
{
protected:
    void SetUp() override
    {
        VyukaTest::SetUp();
        // A skipped engine or a failed base setup returns before the presenter swap, leaving
        // m_presenter null, which TearDown uses to know there is nothing to restore.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The ASSERT ends the test here if installing fails, before any presenter is swapped or
        // window made.
        ASSERT_TRUE(InstallAll());
        auto presenter = std::make_unique<AnsweringPresenter>();
        m_presenter = presenter.get();
        // koSetMessagePresenter hands back the presenter it replaces; it is kept in m_previous so
        // TearDown can put it back.
        m_previous = koSetMessagePresenter(std::move(presenter));
        // Messages go to the presenter rather than to the kit's recording dispatcher, so a test can answer them.
        m_kitDispatcher = m_kit->manager().koMessageDispatcher();
        // The kit's dispatcher is read into m_kitDispatcher before it is cleared, because TearDown
        // reinstates exactly that pointer.
        m_kit->manager().SetMessageDispatcher(nullptr);
    }
    // Shows the window at a working size and clicks its second page, that of the other materials.
    static void showMaterialsPage(TfrmVyukaVysledky &aWindow)
    {
        // processEvents lets the shown window lay itself out before tabRect(1) is measured, so the
        // click point falls on the materials tab.
        aWindow.resize(1200, 600);
        aWindow.show();
        QApplication::processEvents();
        QTest::mouseClick(aWindow.pgctrlVysledky->tabBar(), Qt::LeftButton, {},
                          aWindow.pgctrlVysledky->tabBar()->tabRect(1).center());
    }

    void TearDown() override
    {
        // Restores only when SetUp got past the swap, and in reverse order of SetUp: the
        // dispatcher first, then the previous presenter.
        if (m_presenter) {
            m_kit->manager().SetMessageDispatcher(m_kitDispatcher);
            koSetMessagePresenter(std::move(m_previous));
        }
    }

    // An on-screen result with its questions (points, displayed) each with two answer rows.
    int result(int aVMTyp, int32_t aListID, const QString &aName, int aPocetBodu, int aZobrazeno, int aPocet,
               const QList<std::pair<int, bool>> &aOtazky, bool aVyhodnoceno = true, bool aForPrint = false)
    {
        // MaxBodu is always 10 and MinBodu -5, which the recalculation tests pass to
        // CalcUspesnost. PocetBodu, PocetZobrazenych and Pocet are stored as given, not derived
        // from aOtazky, so a test can store totals that differ from the questions.
        const int id = insert("sznGVItems", {{"VMTyp", aVMTyp}, {"VMListID", aListID}, {"ForPrint", aForPrint}, {"Typ", CONST_VMITEM_TYP_Test},
                                             {"Vyhodnoceno", aVyhodnoceno}, {"FullName", aName}, {"VMNazev", "Test"},
                                             {"Nazev", "Kapitola"}, {"Zarazeni", "4.A"}, {"PocetBodu", aPocetBodu},
                                             {"MaxBodu", 10}, {"MinBodu", -5}, {"PocetZobrazenych", aZobrazeno},
                                             {"Pocet", aPocet}, {"Uspesnost", 50}});
        // Each pair is (DosazenoBodu, Zobrazeno) of one question; for example {{2, true}, {-1,
        // false}} adds two sznGVZad rows and four sznGVOdp rows.
        for (const auto &[body, zobrazeno] : aOtazky) {
            // A shown question records "A" as its given answer, the correct one; an unshown one
            // has an empty answer, which the detail pane test reads back.
            const int zad = insert("sznGVZad", {{"GVItemID", id}, {"Typ", otKlas}, {"DosazenoBodu", body}, {"BodyOdpChyba", -1},
                                                {"Zobrazeno", zobrazeno}, {"Oznaceni", "1"}, {"SpravnaOdpoved", "A"},
                                                {"ZadanaOdpoved", zobrazeno ? "A" : ""}});
            // Option A is correct and chosen only when the question was shown; B is wrong and
            // never chosen. Each question therefore adds exactly two sznGVOdp rows, which the
            // deletion test counts.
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
        // The WHEN clause limits the abort to the row whose id is aID; updates of other rows pass
        // until that row's update aborts the statement.
        if (GetParam() == TestEngine::Sqlite) {
            conn.execDirect(QStringLiteral("CREATE TRIGGER tst_refuse BEFORE UPDATE ON %1 WHEN OLD.id = %2 BEGIN "
                                           "SELECT RAISE(ABORT, 'Zápis odmítnut testem.'); END").arg(table).arg(aID));
            return;
        }
        // PostgreSQL needs the check in a trigger function. CREATE OR REPLACE allows the function
        // to be defined again, and the row-level trigger below runs it for each updated row.
        conn.execDirect(QStringLiteral("CREATE OR REPLACE FUNCTION tst_refuse() RETURNS trigger LANGUAGE plpgsql AS "
                                       "$$ BEGIN IF OLD.id = %1 THEN RAISE EXCEPTION 'Zápis odmítnut testem.'; END IF; "
                                       "RETURN NEW; END $$").arg(aID));
        conn.execDirect(QStringLiteral("CREATE TRIGGER tst_refuse BEFORE UPDATE ON %1 FOR EACH ROW "
                                       "EXECUTE FUNCTION tst_refuse()").arg(table));
    }
    // The people of the results in the order shown.
    static QStringList names(GridView *aList)
    {
        QStringList result;
        for (int row : aList->RowsInOrder())
            result << aList->DisplayText(row, TfrmVyukaVysledky::colFullName);
        return result;
    }
    // Clicks the header of a column, as a person sorts by it (apart enough from the last click not to be a double
    // click).
    static void clickHeader(GridView *aList, int aColumn)
    {
        QHeaderView *header = aList->header();
        // x is the middle of the column's section in viewport coordinates, so the click lands on
        // the caption even when the header is scrolled sideways.
        const int x = header->sectionViewportPosition(aColumn) + header->sectionSize(aColumn) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2),
                          QApplication::doubleClickInterval() + 20);
    }
    // Sorts by one column in one direction by clicks on its caption (the layout kept from an earlier window may
    // already sort by it).
    static void sortBy(GridView *aList, int aColumn, Qt::SortOrder aOrder)
    {
        // Each click changes the sort on that column. The loop stops once the keys equal exactly
        // this one column and direction, and gives up after two clicks, leaving the assertion to
        // report the keys found.
        for (int i = 0; i < 2 && aList->SortKeys() != QList<GridSortKey>{{aColumn, aOrder}}; ++i)
            clickHeader(aList, aColumn);
        ASSERT_EQ(aList->SortKeys(), (QList<GridSortKey>{{aColumn, aOrder}}));
    }
    // Clicks the first cell of the n-th record shown.
    static void clickRow(GridView *aList, int aIndex)
    {
        // aIndex counts displayed rows; RowsInOrder maps it to the model row that CellRect
        // expects, so the click follows the current sort.
        QTest::mouseClick(aList->viewport(), Qt::LeftButton, {},
                          aList->CellRect(aList->RowsInOrder().at(aIndex), TfrmVyukaVysledky::colFullName).center());
    }

    // aCount evaluated test results named "Student 1001", "Student 1002", ... with as many points as their number
    // past 1000, each in one statement.
    void manyResults(int32_t aListID, int aCount)
    {
        // A recursive CTE numbers 1..aCount and inserts every row in a single statement. For i = 1
        // the row is "Student 1001" with PocetBodu 1 of MaxBodu 300; with aCount 250 the last is
        // "Student 1250" with 250. The four placeholders bind VMTyp, VMListID, ForPrint false and
        // Vyhodnoceno true, so every row is an evaluated on-screen result.
        koAppServices->QueryExec(
            nullptr,
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                           "INSERT INTO sznGVItems (VMTyp, VMListID, ForPrint, Vyhodnoceno, FullName, VMNazev, Nazev, "
                           "Zarazeni, PocetBodu, MaxBodu, MinBodu, PocetZobrazenych, Pocet, Uspesnost) "
                           "SELECT ?, ?, ?, ?, 'Student ' || (1000 + i), 'Test', 'Kapitola', '4.A', i, 300, 0, 1, 1, 50 "
                           "FROM n").arg(aCount),
            QVariantList{CONST_VMLIST_TYP_Test, aListID, false, true});
    }

    // Owned by the message system once installed; the fixture keeps only this raw pointer to set
    // the answer and read the texts.
    AnsweringPresenter *m_presenter = nullptr;
    // The presenter replaced in SetUp, handed back in TearDown.
    std::unique_ptr<TkoMessagePresenter> m_previous;
    // The kit's dispatcher cleared in SetUp, reinstated in TearDown.
    TkoMessageDispatcher *m_kitDispatcher = nullptr;
};

TEST_P(ResultsTest, ListsEvaluatedOnScreenResultsAndSortsCountsAsNumbers)
{
    const int32_t test = insert("sznVMList", {{"Nazev", "Test"}, {"Typ", 2}, {"Publikovat", true}});
    const int32_t hidden = insert("sznVMList", {{"Nazev", "Stažená písemka"}, {"Typ", 3}, {"Publikovat", false}});
    // The Otazky column reads PocetZobrazenych z Pocet: "10 z 12" here and "9 z 9" for the next
    // result. Compared as text, "10…" sorts before "9…", so an ascending order with the 9 first
    // shows the counts are compared as numbers.
    result(2, test, "Bára", 10, 10, 12, {{3, true}});
    result(2, test, "Adam", 9, 9, 9, {{3, true}});
    result(2, test, "Cyril", 1, 1, 1, {}, false);
    result(2, test, "Dana", 1, 1, 1, {}, true, true);
    // Its VMTyp 3 puts it on the second page only. Its second question is unshown and has no given
    // answer, which the detail pane checks further down.
    result(3, hidden, "Eva", 2, 1, 2, {{2, true}, {0, false}});

    TfrmVyukaVysledky window;
    window.show();
    QApplication::processEvents();
    GridView *list = window.viewSznVysledky;
    EXPECT_EQ(names(list).size(), 2) << "neither unevaluated nor printed results";
    // Both columns hold "x z y" texts. For each, ascending must put the 9 first, and one more
    // click must reverse the two rows.
    for (int column : {int(TfrmVyukaVysledky::colPrehledOtazky), int(TfrmVyukaVysledky::colPrehledBody)}) {
        sortBy(list, column, Qt::AscendingOrder);
        EXPECT_EQ(names(list), (QStringList{"Adam", "Bára"})) << column;
        clickHeader(list, column);
        EXPECT_EQ(names(list), (QStringList{"Bára", "Adam"})) << column;
    }
    // After the loop the list is sorted descending by points, so the first row is the result with
    // 10 of 10 points.
    EXPECT_EQ(list->DisplayText(list->RowsInOrder().first(), TfrmVyukaVysledky::colPrehledOtazky), QStringLiteral("10 z 12"));
    EXPECT_EQ(list->DisplayText(list->RowsInOrder().first(), TfrmVyukaVysledky::colPrehledBody), QStringLiteral("10 z 10"));
    // Screenshots are saved only when the output folder variable is set; otherwise the test only
    // asserts.
    const QString folder = qEnvironmentVariable("KOLMAR_TEST_OUTPUT");
    if (!folder.isEmpty())
        window.grab().save(QDir(folder).filePath(QStringLiteral("vysledky-testy.png")));

    // The second page lists a material with results even when it is no longer published.
    window.pgctrlVysledky->setCurrentWidget(window.sheetVM);
    // Only the material of the VMTyp 3 result is listed, even though it is unpublished; the Typ 2
    // test material stays off this page.
    ASSERT_EQ(window.viewSznVM->RowsInOrder().size(), 1);
    EXPECT_EQ(window.viewSznVM->DisplayText(window.viewSznVM->RowsInOrder().first(), 0), QStringLiteral("Stažená písemka"));
    EXPECT_EQ(names(window.viewVMSznVysledky), QStringList{"Eva"});
    EXPECT_EQ(window.lblVMName->text(), QStringLiteral("Stažená písemka"));
    EXPECT_FALSE(window.viewSznVysledky->GetDataSet()) << "the list of the other page is detached";

    // The detail shows the result's questions with the answer sheet in review.
    window.btnShowDetail->setChecked(true);
    EXPECT_TRUE(window.pnlDetail->isVisible());
    EXPECT_EQ(window.pnlOdpovedi->Mode(), omProhlizeni);
    // Two answer rows, A and B, as result() makes for every question. The first question was
    // shown, so its given answer is "A".
    EXPECT_EQ(window.pnlOdpovedi->GetOdpovediCount(), 2);
    EXPECT_EQ(window.pnlOdpovedi->GetZadanaOdpoved(), QStringLiteral("A"));
    EXPECT_TRUE(window.btnOtazkaNext->isEnabled());
    // The second question was not shown, so its given answer is empty, and Next turns disabled on
    // the last of the two questions.
    QTest::mouseClick(window.btnOtazkaNext, Qt::LeftButton);
    EXPECT_EQ(window.pnlOdpovedi->GetZadanaOdpoved(), QString());
    EXPECT_FALSE(window.btnOtazkaNext->isEnabled());
    if (!folder.isEmpty())
        window.grab().save(QDir(folder).filePath(QStringLiteral("vysledky-materialy.png")));
}

// The second page: the materials with results grouped by kind, and the results of the focused material grouped by
// chapter; clicking another material shows its results.
TEST_P(ResultsTest, TheSecondPageGroupsTheResultsOfTheClickedMaterialByChapter)
{
    const int32_t pisemka = insert("sznVMList", {{"Nazev", "Písemka zlomky"}, {"Typ", 3}, {"Publikovat", true}});
    const int32_t ucebnice = insert("sznVMList", {{"Nazev", "Učebnice zlomků"}, {"Typ", 0}, {"Publikovat", true}});
    insert("sznVMList", {{"Nazev", "Bez výsledků"}, {"Typ", 3}, {"Publikovat", true}});
    // result() always stores Nazev "Kapitola"; the loop below overwrites each result's chapter so
    // that grouping has distinct chapters to show.
    const int a = result(3, pisemka, "Adam", 2, 1, 1, {{2, true}});
    const int b = result(3, pisemka, "Bára", 1, 1, 1, {{1, true}});
    const int c = result(3, pisemka, "Cyril", 0, 1, 1, {{0, true}});
    const int d = result(0, ucebnice, "Dana", 0, 1, 1, {{0, true}});
    // The chapter names are UTF-8 literals, hence fromUtf8 before binding them with the result's
    // ID.
    for (const auto &[id, nazev] : {std::pair{a, "Sčítání"}, std::pair{b, "Odčítání"}, std::pair{c, "Sčítání"}, std::pair{d, "Opakování"}})
        koAppServices->QueryExec(nullptr, QStringLiteral("UPDATE sznGVItems SET Nazev = ? WHERE ID = ?"),
                                 QVariantList{QString::fromUtf8(nazev), id});

    TfrmVyukaVysledky window;
    showMaterialsPage(window);
    ASSERT_EQ(window.pgctrlVysledky->currentWidget(), window.sheetVM);
    GridView *materials = window.viewSznVM;
    QStringList shown;
    for (int row : materials->RowsInOrder())
        shown << materials->DisplayText(row, 0);
    EXPECT_EQ(shown, (QStringList{"Písemka zlomky", "Učebnice zlomků"})) << "kinds descending, no material without results";
    EXPECT_EQ(window.lblVMName->text(), QStringLiteral("Písemka zlomky"));

    GridView *list = window.viewVMSznVysledky;
    // The results are grouped by the chapter column colNazev only.
    EXPECT_EQ(list->GroupColumns(), QList<int>{TfrmVyukaVysledky::colNazev});
    QStringList groups;
    for (int i = 0; i < list->GroupModel()->rowCount(); ++i)
        groups << list->GroupModel()->index(i, 0).data().toString();
    // Only the focused material's results are grouped: "Odčítání" with one result and "Sčítání"
    // with two. The fourth result belongs to the other material. endsWith checks only that the
    // group text ends with the chapter name.
    ASSERT_EQ(groups.size(), 2);
    EXPECT_TRUE(groups[0].endsWith(QStringLiteral("Odčítání"))) << groups[0].toStdString();
    EXPECT_TRUE(groups[1].endsWith(QStringLiteral("Sčítání"))) << groups[1].toStdString();
    // Groups come in chapter order and rows by person within them, so the single "Odčítání" result
    // precedes the two "Sčítání" ones.
    EXPECT_EQ(names(list), (QStringList{"Bára", "Adam", "Cyril"})) << "by chapter, then by person";

    // Another material, by a click on it.
    QTest::mouseClick(materials->viewport(), Qt::LeftButton, {}, materials->CellRect(materials->RowsInOrder().at(1), 0).center());
    EXPECT_EQ(window.lblVMName->text(), QStringLiteral("Učebnice zlomků"));
    EXPECT_EQ(names(list), QStringList{"Dana"});
    const QString folder = qEnvironmentVariable("KOLMAR_TEST_OUTPUT");
    if (!folder.isEmpty())
        window.grab().save(QDir(folder).filePath(QStringLiteral("vysledky-skupiny.png")));
}

// The second page: the folder tree over the materials; clicking a folder lists only its materials with results,
// and the results follow the material shown.
TEST_P(ResultsTest, ClickingAFolderListsOnlyItsMaterialsAndTheirResults)
{
    // ParentID -1 makes both folders roots, which are the two top-level rows the tree is expected
    // to show.
    const int32_t algebra = insert("sznVMFolders", {{"ParentID", -1}, {"Nazev", "Algebra"}});
    const int32_t geometrie = insert("sznVMFolders", {{"ParentID", -1}, {"Nazev", "Geometrie"}});
    const int32_t zlomky = insert("sznVMList", {{"Nazev", "Písemka zlomky"}, {"Typ", 3}, {"Publikovat", true}, {"FolderID", algebra}});
    const int32_t trojuhelniky =
        insert("sznVMList", {{"Nazev", "Písemka trojúhelníky"}, {"Typ", 3}, {"Publikovat", true}, {"FolderID", geometrie}});
    // A third material in "Geometrie" without results, which the materials list must leave out.
    insert("sznVMList", {{"Nazev", "Bez výsledků"}, {"Typ", 3}, {"Publikovat", true}, {"FolderID", geometrie}});
    const int adam = result(3, zlomky, "Adam", 2, 1, 1, {{2, true}});
    result(3, trojuhelniky, "Bára", 1, 1, 1, {{1, true}});
    result(3, trojuhelniky, "Cyril", 0, 1, 1, {{0, true}});

    TfrmVyukaVysledky window;
    showMaterialsPage(window);
    ASSERT_EQ(window.pgctrlVysledky->currentWidget(), window.sheetVM);
    TkoDBTreeList *tree = window.tlSznVMFolders;
    ASSERT_EQ(tree->model()->rowCount(), 2);
    EXPECT_EQ(tree->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Složka"));
    const auto materials = [&window] {
        QStringList shown;
        for (int row : window.viewSznVM->RowsInOrder())
            shown << window.viewSznVM->DisplayText(row, 0);
        return shown;
    };
    // Searches top-level rows only, matching the display text exactly. processEvents lets the
    // folder change reload the material and result lists before the caller checks them. Without a
    // match it records a non-fatal failure and returns.
    const auto clickFolder = [tree](const QString &aNazev) {
        for (int i = 0; i < tree->model()->rowCount(); ++i) {
            const QModelIndex index = tree->model()->index(i, 0);
            if (index.data().toString() == aNazev) {
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());
                QApplication::processEvents();
                return;
            }
        }
        ADD_FAILURE() << "no folder " << aNazev.toStdString();
    };
    // The first folder is focused when the window opens.
    EXPECT_EQ(materials(), QStringList{"Písemka zlomky"});
    EXPECT_EQ(names(window.viewVMSznVysledky), QStringList{"Adam"});

    clickFolder(QStringLiteral("Geometrie"));
    EXPECT_EQ(materials(), QStringList{"Písemka trojúhelníky"}) << "only the folder's materials that have results";
    EXPECT_EQ(window.lblVMName->text(), QStringLiteral("Písemka trojúhelníky"));
    // Both results of the one listed material, sorted by person.
    EXPECT_EQ(names(window.viewVMSznVysledky), (QStringList{"Bára", "Cyril"}));
    const QString folder = qEnvironmentVariable("KOLMAR_TEST_OUTPUT");
    if (!folder.isEmpty())
        window.grab().save(QDir(folder).filePath(QStringLiteral("vysledky-slozky.png")));

    clickFolder(QStringLiteral("Algebra"));
    EXPECT_EQ(materials(), QStringList{"Písemka zlomky"});
    EXPECT_EQ(window.lblVMName->text(), QStringLiteral("Písemka zlomky"));
    EXPECT_EQ(names(window.viewVMSznVysledky), QStringList{"Adam"});
    // The commands act on the results of the material shown.
    clickRow(window.viewVMSznVysledky, 0);
    // With nothing marked, SelectedIDs returns the ID of the focused row, and it takes it from the
    // second page's list.
    EXPECT_EQ(window.SelectedIDs(), QList<int32_t>{adam});
}

TEST_P(ResultsTest, DeletesTheSelectedResultsWithTheirQuestionsAndAnswersAfterAsking)
{
    const int32_t test = insert("sznVMList", {{"Nazev", "Test"}, {"Typ", 2}, {"Publikovat", true}});
    const int a = result(2, test, "Adam", 1, 1, 1, {{1, true}});
    // Two questions here, so deleting the first two results removes 3 of the 4 sznGVZad rows and 6
    // of the 8 sznGVOdp rows.
    const int b = result(2, test, "Bára", 1, 1, 1, {{1, true}, {0, true}});
    const int c = result(2, test, "Cyril", 1, 1, 1, {{1, true}});
    TfrmVyukaVysledky window;
    window.show();
    QApplication::processEvents();
    GridView *list = window.viewSznVysledky;
    sortBy(list, TfrmVyukaVysledky::colFullName, Qt::AscendingOrder);
    ASSERT_EQ(names(list), (QStringList{"Adam", "Bára", "Cyril"}));
    // F8 marks the focused result.
    clickRow(list, 0);
    // Each F8 marks the row focused by the click before it; the last click leaves focus on the
    // third row, which stays unmarked.
    QTest::keyClick(list, Qt::Key_F8);
    clickRow(list, 1);
    QTest::keyClick(list, Qt::Key_F8);
    clickRow(list, 2);
    EXPECT_EQ(window.SelectedIDs(), (QList<int32_t>{a, b})) << "the marked ones, not the focused one";

    // Declining the question must leave all three results.
    m_presenter->answer = mrNo;
    window.btnDel->trigger();
    EXPECT_EQ(count("sznGVItems"), 3);
    m_presenter->answer = mrYes;
    window.btnDel->trigger();
    // The question is the last text recorded, so a confirmed deletion shows no further message.
    EXPECT_EQ(m_presenter->shown.last(), QStringLiteral("Odstranit vybrané výsledky zkoušení?"));
    EXPECT_EQ(names(list), QStringList{"Cyril"});
    EXPECT_EQ(count("sznGVItems"), 1);
    // What is left is one result with its single question and that question's two options.
    EXPECT_EQ(count("sznGVZad"), 1);
    EXPECT_EQ(count("sznGVOdp"), 2);
    EXPECT_TRUE(value("sznGVItems", c, "ID").isValid());
    // Without a mark the focused result goes.
    EXPECT_EQ(window.fdcSznVysledky->GetSelectedCount(), 0);
    clickRow(list, 0);
    EXPECT_EQ(window.SelectedIDs(), QList<int32_t>{c});
    window.btnDel->trigger();
    EXPECT_EQ(count("sznGVItems"), 0);
    // With the list empty the delete command is disabled.
    EXPECT_FALSE(window.btnDel->isEnabled());
}

TEST_P(ResultsTest, RecalculationAsksAndFollowsTheStoredQuestionPointsInOneTransaction)
{
    const int32_t test = insert("sznVMList", {{"Nazev", "Test"}, {"Typ", 2}, {"Publikovat", true}});
    // Stored totals are 0 points and 0 shown, but the questions give 2 + (-1) + (-1) = 0 points
    // with two shown. Only PocetZobrazenych changes, and that is enough for the result to count as
    // recalculated.
    const int a = result(2, test, "Adam", 0, 0, 3, {{2, true}, {-1, true}, {-1, false}});
    // Stored 4 points and 2 shown; both questions are unshown with -1 each, giving -2 points and 0
    // shown. The points of unshown questions are summed too.
    const int none = result(2, test, "Bára", 4, 2, 2, {{-1, false}, {-1, false}});
    // Unevaluated; its stored 7 points differ from its question's 1, yet it must stay as it is.
    const int open = result(2, test, "Cyril", 7, 7, 1, {{1, true}}, false);
    TfrmVyukaVysledky window;
    window.show();
    QApplication::processEvents();

    m_presenter->answer = mrNo;
    // Called directly, not through a button; it asks first and changes nothing on mrNo.
    window.btnRecalcVysledkyClick();
    EXPECT_EQ(value("sznGVItems", a, "PocetBodu").toInt(), 0) << "nothing without a yes";
    m_presenter->answer = mrYes;
    window.btnRecalcVysledkyClick();
    // Two results changed. The unevaluated one is neither changed nor counted.
    EXPECT_EQ(m_presenter->shown.last(), QStringLiteral("Přepočítáno výsledků: 2"));
    EXPECT_EQ(value("sznGVItems", a, "PocetBodu").toInt(), 0);
    EXPECT_EQ(value("sznGVItems", a, "PocetZobrazenych").toInt(), 2);
    // Uspesnost is recomputed from the row's MinBodu -5, MaxBodu 10 and the new points.
    EXPECT_EQ(value("sznGVItems", a, "Uspesnost").toInt(), CalcUspesnost(-5, 10, 0));
    EXPECT_EQ(value("sznGVItems", none, "PocetBodu").toInt(), -2);
    EXPECT_EQ(value("sznGVItems", none, "PocetZobrazenych").toInt(), 0);
    EXPECT_EQ(value("sznGVItems", open, "PocetBodu").toInt(), 7) << "unevaluated results stay";

    // A changed question score is followed.
    koAppServices->QueryExec(nullptr, QStringLiteral("UPDATE sznGVZad SET DosazenoBodu = ? WHERE GVItemID = ? AND DosazenoBodu = ?"),
                             QVariantList{9, a, 2});
    // koVyukaPrepocitatVysledky returns how many results it changed, here that one. Unlike the
    // button, it asks nothing.
    EXPECT_EQ(koVyukaPrepocitatVysledky(), 1);
    EXPECT_EQ(value("sznGVItems", a, "PocetBodu").toInt(), 7);
    EXPECT_EQ(value("sznGVItems", a, "Uspesnost").toInt(), CalcUspesnost(-5, 10, 7));
    EXPECT_EQ(koVyukaPrepocitatVysledky(), 0) << "nothing left to change";

    // A refused write leaves every result as it was.
    koAppServices->QueryExec(nullptr, QStringLiteral("UPDATE sznGVZad SET DosazenoBodu = ? WHERE GVItemID = ?"),
                             QVariantList{1, a});
    koAppServices->QueryExec(nullptr, QStringLiteral("UPDATE sznGVZad SET DosazenoBodu = ?, Zobrazeno = ? WHERE GVItemID = ?"),
                             QVariantList{1, true, none});
    // The trigger refuses the second result's update, so the call throws. The first result still
    // holding 7 rather than 3 shows that no change of the run was kept.
    refuseUpdatesOf(none);
    EXPECT_ANY_THROW(koVyukaPrepocitatVysledky());
    EXPECT_EQ(value("sznGVItems", a, "PocetBodu").toInt(), 7) << "rolled back";
}

TEST_P(ResultsTest, ThreeResultSheetsPrintToOnePdfEachNumberedFromOne)
{
    const int32_t test = insert("sznVMList", {{"Nazev", "Test"}, {"Typ", 2}, {"Publikovat", true}});
    QList<std::pair<int, bool>> many;
    // i % 2 alternates 0 and 1 points, and i % 3 != 0 leaves every third question unshown; 40
    // questions make the first sheet run past one page.
    for (int i = 0; i < 40; ++i)
        many.append({i % 2, i % 3 != 0});
    const int a = result(2, test, "Adam Adámek", 5, 27, 40, many);
    const int b = result(2, test, "Bára Bártová", 1, 1, 1, {{1, true}});
    const int c = result(2, test, "Cyril Cibulka", 0, 0, 2, {{0, false}, {0, false}});
    // Not in the record list below; the PDF check at the end must not find its name.
    result(2, test, "Dana Netištěná", 0, 0, 1, {{0, false}});
    // Zadani is bound as a QByteArray; the PDF text check looks for this question text.
    koAppServices->QueryExec(nullptr, QStringLiteral("UPDATE sznGVZad SET Zadani = ? WHERE GVItemID = ?"),
                             QVariantList{QByteArray("Kolik je dva a dva?"), a});

    const std::unique_ptr<TkoReport> report = koVyukaVysledkyReport();
    report->SetDatabaseMapper(&m_kit->server().Connection(false));
    // gReportInfo is global state the report reads during Generate. The records are the three
    // result IDs joined by semicolons, and the params are empty.
    gReportInfo.Report = report.get();
    gReportInfo.SetRecords(QStringLiteral("%1;%2;%3").arg(a).arg(b).arg(c));
    gReportInfo.SetParams(QString());
    QString error;
    const auto pages = report->Generate(&error);
    // Cleared right after Generate, before any ASSERT can end the test with the global still
    // pointing at this report.
    gReportInfo.Clear();
    ASSERT_TRUE(pages) << error.toStdString();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    QStringList names;
    // Each result sheet yields one name item, so the list holds each name once, in the order of
    // the records.
    for (const auto &[page, item] : pages->itemsOf("dtJmeno"))
        names << item->text;
    EXPECT_EQ(names, (QStringList{"Adam Adámek", "Bára Bártová", "Cyril Cibulka"}));
    // With three results, more than three pages means at least one sheet runs past a page.
    ASSERT_GT(pages->pages.size(), 3u) << "the first result takes more than a page";
    int starts = 0;
    for (const ReportPage &page : pages->pages)
        starts += page.pageNumber == 1 ? 1 : 0;
    EXPECT_EQ(starts, 3) << "each result starts again at page 1";
    // The last page is numbered 1, so the last result fits on a single page.
    EXPECT_EQ(pages->pages.back().pageNumber, 1);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("vysledky.pdf"));
    ASSERT_TRUE(reportSavePdf(*pages, file, {}, &error)) << error.toStdString();
    // The saved file is loaded back with Poppler; its page count must equal the generated pages.
    std::unique_ptr<Poppler::Document> pdf = Poppler::Document::load(file);
    ASSERT_TRUE(pdf && !pdf->isLocked());
    ASSERT_EQ(pdf->numPages(), int(pages->pages.size()));
    EXPECT_EQ(pdf->info("Title"), QStringLiteral("Výsledky zkoušení"));
    QString all;
    // An empty QRectF takes the text of the whole page; pages are joined with newlines.
    for (int p = 0; p < pdf->numPages(); ++p)
        all += pdf->page(p)->text(QRectF()) + QLatin1Char('\n');
    for (const char *text : {"Adam Adámek", "Bára Bártová", "Cyril Cibulka", "Dosažený počet bodů:", "Kolik je dva a dva?"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(text))) << text;
    EXPECT_FALSE(all.contains(QStringLiteral("Netištěná")));
    const QString folder = qEnvironmentVariable("KOLMAR_TEST_OUTPUT");
    if (!folder.isEmpty())
        QFile::copy(file, QDir(folder).filePath(QStringLiteral("vysledky-%1.pdf").arg(GetParam() == TestEngine::Sqlite ? "sqlite" : "pg")));
}

// Builds one filter condition on a column; any other fields of GridFilterCondition keep their
// defaults.
static GridFilterCondition condition(int aColumn, GridFilterCondition::Operator aOp, const QVariant &aValue)
{
    GridFilterCondition result;
    result.column = aColumn;
    result.op = aOp;
    result.value = aValue;
    return result;
}

// The colour of a result's bar follows its points, the same rule as the results tab of the records.
TEST(ResultsColour, RedBelowZeroPointsYellowAtZeroGreenAbove)
{
    const QColor red = koVyukaUspesnostColor(-2);
    const QColor yellow = koVyukaUspesnostColor(0);
    const QColor green = koVyukaUspesnostColor(3);
    EXPECT_NE(red, yellow);
    EXPECT_NE(yellow, green);
    EXPECT_NE(red, green);
    // Every negative value gives the same red, and every positive one the same green.
    EXPECT_EQ(koVyukaUspesnostColor(-1), red);
    EXPECT_EQ(koVyukaUspesnostColor(100), green);
    EXPECT_EQ(koVyukaUspesnostColor(QVariant()), green) << "a row without points";
    // Only the dominant channel is checked, not the exact colours.
    EXPECT_GT(red.red(), red.green());
    EXPECT_GT(green.green(), green.red());
}

// A list reads one page of rows when it opens, the next when it is scrolled to its end, and a sort or a filter
// reads the list again from the database, in the order the database sorted it.
TEST_P(ResultsTest, ReadsAPageAtATimeAndSortsAndFiltersInTheDatabase)
{
    const int32_t test = insert("sznVMList", {{"Nazev", "Test"}, {"Typ", 2}, {"Publikovat", true}});
    // 250 results with 1..250 points, "Student 1001" to "Student 1250".
    manyResults(test, 250);
    TfrmVyukaVysledky window;
    window.resize(1200, 600);
    window.show();
    QApplication::processEvents();
    GridView *list = window.viewSznVysledky;
    ASSERT_TRUE(list->FilterConditions().isEmpty());
    // NactenoRadku counts the rows read so far, and StrankaRadku is the page size.
    EXPECT_EQ(window.NactenoRadku(), TfrmVyukaVysledky::StrankaRadku) << "one page read on opening";
    // The window remembers the sort of its last use (another test's): the list starts from the results' order.
    if (!list->SortKeys().isEmpty()) {
        // Clearing the kept sort reads the first page again in the default order, where "Student
        // 1001" comes first.
        list->SetSortKeys({});
        QApplication::processEvents();
        EXPECT_EQ(window.NactenoRadku(), TfrmVyukaVysledky::StrankaRadku) << "one page read again";
    }
    EXPECT_EQ(list->GetDataSet()->RecordCount(), TfrmVyukaVysledky::StrankaRadku);
    EXPECT_FALSE(window.VseNacteno());
    EXPECT_EQ(names(list).first(), QStringLiteral("Student 1001"));

    // Scrolling to the end reads the next page, and the rows read stay where they were.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    QApplication::processEvents();
    // One scroll gives exactly two pages. Row 150 is "Student 1151", the 151st result, so the rows
    // read earlier kept their positions.
    EXPECT_EQ(window.NactenoRadku(), 2 * TfrmVyukaVysledky::StrankaRadku);
    EXPECT_EQ(names(list).at(150), QStringLiteral("Student 1151"));
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    QApplication::processEvents();
    // Two more scrolls stop at 250 rows, and VseNacteno then reports that nothing remains to read.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_EQ(window.NactenoRadku(), 250);
    EXPECT_TRUE(window.VseNacteno());
    EXPECT_EQ(names(list).last(), QStringLiteral("Student 1250"));

    // A click on a caption sorts in the database: the first page is the other end of the results.
    sortBy(list, TfrmVyukaVysledky::colPrehledBody, Qt::DescendingOrder);
    // NactenoRadku drops back to one page, so the sort read the list again from the database
    // rather than reordering the 250 rows held. Its first rows are the highest points, 250 and
    // 249.
    EXPECT_EQ(window.NactenoRadku(), TfrmVyukaVysledky::StrankaRadku);
    EXPECT_EQ(names(list).first(), QStringLiteral("Student 1250"));
    EXPECT_EQ(names(list).at(1), QStringLiteral("Student 1249"));
    sortBy(list, TfrmVyukaVysledky::colFullName, Qt::AscendingOrder);
    EXPECT_EQ(names(list).first(), QStringLiteral("Student 1001"));

    // A filter on the person reads only the matching results, whatever the case of the letters typed.
    const int32_t novakova = result(2, test, QStringLiteral("Nováková Šárka"), 3, 1, 1, {});
    const int32_t novak = result(2, test, QStringLiteral("NOVÁK Petr"), 2, 1, 1, {});
    result(2, test, QStringLiteral("Novotný Jan"), 1, 1, 1, {});
    // "%novák%" matches the uppercase "NOVÁK" and "Nováková" but not "Novotný". With fewer rows
    // than a page, everything is read.
    list->SetFilterConditions({condition(TfrmVyukaVysledky::colFullName, GridFilterCondition::Like, QStringLiteral("%novák%"))});
    EXPECT_EQ(names(list), (QStringList{"NOVÁK Petr", "Nováková Šárka"}));
    EXPECT_TRUE(window.VseNacteno());
    list->SetFilterConditions({condition(TfrmVyukaVysledky::colFullName, GridFilterCondition::Like, QStringLiteral("%šárka"))});
    EXPECT_EQ(names(list), QStringList{"Nováková Šárka"});
    // Alternatives on one column, all columns together, numbers as numbers.
    list->SetFilterConditions({condition(TfrmVyukaVysledky::colFullName, GridFilterCondition::Like, QStringLiteral("student 10%")),
                               condition(TfrmVyukaVysledky::colFullName, GridFilterCondition::Like, QStringLiteral("nov%")),
                               condition(TfrmVyukaVysledky::colPrehledBody, GridFilterCondition::Less, 3),
                               condition(TfrmVyukaVysledky::colPrehledBody, GridFilterCondition::Greater, 99)});
    // Conditions on one column are alternatives, and different columns must all hold. The name
    // must match "student 10%" (Student 1001..1099, 1..99 points) or "nov%", and the points must
    // be below 3 or above 99. That leaves Student 1001 and 1002 and the two "nov%" results with 2
    // and 1 points; the third, with 3, fails. The order follows the ascending name sort set
    // earlier.
    EXPECT_EQ(names(list), (QStringList{"NOVÁK Petr", "Novotný Jan", "Student 1001", "Student 1002"}));
    GridFilterCondition nobody;
    nobody.column = TfrmVyukaVysledky::colFullName;
    nobody.op = GridFilterCondition::InList;
    // An InList condition without values matches no result.
    list->SetFilterConditions({nobody});
    EXPECT_TRUE(names(list).isEmpty());
    list->SetFilterConditions({});
    // Without a filter, one page is read again.
    EXPECT_EQ(window.NactenoRadku(), TfrmVyukaVysledky::StrankaRadku);

    // Deleting still takes the marked results with their rows, and the list is read again.
    list->SetFilterConditions({condition(TfrmVyukaVysledky::colFullName, GridFilterCondition::Like, QStringLiteral("%novák%"))});
    ASSERT_EQ(names(list).size(), 2);
    clickRow(list, 0);
    QTest::keyClick(list, Qt::Key_F8);
    clickRow(list, 1);
    QTest::keyClick(list, Qt::Key_F8);
    EXPECT_EQ(window.SelectedIDs(), (QList<int32_t>{novakova, novak}));
    m_presenter->answer = mrYes;
    window.btnDel->trigger();
    EXPECT_TRUE(names(list).isEmpty());
    // 250 + 3 added - 2 deleted = 251 results.
    EXPECT_EQ(count("sznGVItems"), 251);
    // The list's layout is kept with its filter: the next window of this process would open filtered.
    list->SetFilterConditions({});
}

// The results of a material grouped by chapter count all the chapter's results, also those not read yet.
TEST_P(ResultsTest, ChapterGroupsCountEveryResultOfTheChapter)
{
    const int32_t pisemka = insert("sznVMList", {{"Nazev", "Písemka"}, {"Typ", 3}, {"Publikovat", true}});
    manyResults(pisemka, 230);
    // Results above 200 points (Student 1201..1230) get chapter "Odčítání", 30 rows, and the other
    // 200 get "Sčítání". VMTyp 3 puts them all on the materials page.
    koAppServices->QueryExec(nullptr, QStringLiteral("UPDATE sznGVItems SET VMTyp = ?, Nazev = ? WHERE PocetBodu > ?"),
                             QVariantList{3, QStringLiteral("Odčítání"), 200});
    koAppServices->QueryExec(nullptr, QStringLiteral("UPDATE sznGVItems SET VMTyp = ?, Nazev = ? WHERE PocetBodu <= ?"),
                             QVariantList{3, QStringLiteral("Sčítání"), 200});
    TfrmVyukaVysledky window;
    showMaterialsPage(window);
    GridView *list = window.viewVMSznVysledky;
    // One page read holds all 30 of the first chapter and begins the second.
    EXPECT_EQ(window.NactenoRadku(), TfrmVyukaVysledky::StrankaRadku);
    QStringList groups;
    for (int i = 0; i < list->GroupModel()->rowCount(); ++i)
        groups << list->GroupModel()->index(i, 0).data().toString();
    ASSERT_EQ(groups.size(), 2) << "the first chapter whole, the second begun";
    EXPECT_EQ(names(list).first(), QStringLiteral("Student 1201")) << "by chapter first";
    // PocetKapitoly counts in the database, not among the rows read: 200, although the second
    // chapter is only partly read.
    EXPECT_EQ(window.PocetKapitoly(QStringLiteral("Odčítání")), 30);
    EXPECT_EQ(window.PocetKapitoly(QStringLiteral("Sčítání")), 200) << "also the results not read yet";
    // Three scrolls to the end read the rest, 230 rows in all.
    for (int i = 0; i < 3; ++i) {
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        QApplication::processEvents();
    }
    EXPECT_TRUE(window.VseNacteno());
    EXPECT_EQ(names(list).size(), 230);
}

// An attempt started and never evaluated is listed on its own page with its person and start; the teacher
// evaluates it from the points stored so far (it then is an ordinary result) or deletes it.
TEST_P(ResultsTest, UnfinishedAttemptsAreListedAndCanBeEvaluatedOrDeleted)
{
    const int32_t test = insert("sznVMList", {{"Nazev", "Test"}, {"Typ", 2}, {"Publikovat", true}});
    result(2, test, "Adam", 4, 1, 1, {{4, true}});
    // Unevaluated; its questions sum to 2 - 1 - 1 = 0 with two shown, the values evaluation must
    // store.
    const int cyril = result(2, test, "Cyril", 0, 0, 3, {{2, true}, {-1, true}, {-1, false}}, false);
    const int dana = result(2, test, "Dana", 0, 0, 1, {{1, true}}, false);
    // Unevaluated but printed, so it is not listed as an unfinished attempt.
    result(2, test, "Tištěná", 0, 0, 1, {}, false, true);
    const QDateTime start(QDate(2026, 3, 2), QTime(8, 15));
    // the open questions of a written test shown on screen: read, never evaluated, no attempt
    insert("sznGVItems", {{"VMTyp", 3}, {"VMListID", test}, {"ForPrint", false}, {"Vyhodnoceno", false},
                          {"Typ", CONST_VMITEM_TYP_Priklady}, {"VMNazev", "Test"}, {"Nazev", "Písemka"}, {"Date", start.addDays(1)}});
    // Only the first unevaluated result gets a PC ident, and its start is a day later than the
    // other's, which sets the list order.
    koAppServices->QueryExec(nullptr, QStringLiteral("UPDATE sznGVItems SET Date = ?, PCIdent = ? WHERE ID = ?"),
                             QVariantList{start, QStringLiteral("PC-07"), cyril});
    koAppServices->QueryExec(nullptr, QStringLiteral("UPDATE sznGVItems SET Date = ? WHERE ID = ?"),
                             QVariantList{start.addDays(-1), dana});
    TfrmVyukaVysledky window;
    window.resize(1200, 600);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(names(window.viewSznVysledky), QStringList{"Adam"});
    EXPECT_FALSE(window.btnVyhodnotit->isEnabled()) << "only unfinished attempts are evaluated";
    // Tab index 2 is the unfinished attempts page.
    QTest::mouseClick(window.pgctrlVysledky->tabBar(), Qt::LeftButton, {},
                      window.pgctrlVysledky->tabBar()->tabRect(2).center());
    ASSERT_EQ(window.pgctrlVysledky->currentWidget(), window.sheetNeukoncene);
    GridView *list = window.viewNeukoncene;
    EXPECT_EQ(names(list), (QStringList{"Cyril", "Dana"})) << "the latest start first, no printed variation";
    const int row = list->RowsInOrder().first();
    EXPECT_EQ(list->DisplayText(row, TfrmVyukaVysledky::colDate), QStringLiteral("2.3.2026 8:15"));
    EXPECT_EQ(list->DisplayText(row, TfrmVyukaVysledky::colPCIdent), QStringLiteral("PC-07"));
    const QString folder = qEnvironmentVariable("KOLMAR_TEST_OUTPUT");
    if (!folder.isEmpty())
        window.grab().save(QDir(folder).filePath(QStringLiteral("vysledky-neukoncene.png")));

    EXPECT_TRUE(window.btnVyhodnotit->isEnabled());
    clickRow(list, 0);
    m_presenter->answer = mrNo;
    // Declined, so nothing changes.
    window.btnVyhodnotit->trigger();
    EXPECT_FALSE(value("sznGVItems", cyril, "Vyhodnoceno").toBool()) << "nothing without a yes";
    m_presenter->answer = mrYes;
    window.btnVyhodnotit->trigger();
    // The message after a confirmed evaluation reports one evaluated attempt.
    EXPECT_EQ(m_presenter->shown.last(), QStringLiteral("Vyhodnoceno zkoušení: 1"));
    EXPECT_TRUE(value("sznGVItems", cyril, "Vyhodnoceno").toBool());
    EXPECT_EQ(value("sznGVItems", cyril, "PocetBodu").toInt(), 0);
    EXPECT_EQ(value("sznGVItems", cyril, "PocetZobrazenych").toInt(), 2);
    EXPECT_EQ(value("sznGVItems", cyril, "Uspesnost").toInt(), CalcUspesnost(-5, 10, 0));
    EXPECT_EQ(value("sznGVItems", cyril, "FullName").toString(), QStringLiteral("Cyril")) << "the person stays";
    // Once evaluated, the attempt leaves this list and shows on the first page's list.
    EXPECT_EQ(names(list), QStringList{"Dana"});
    // Evaluating the same ID again returns false.
    EXPECT_FALSE(koVyukaVyhodnotitPokus(cyril)) << "an evaluated attempt is not evaluated again";

    clickRow(list, 0);
    // Deletion acts on the focused unfinished attempt; afterwards its ID no longer exists in
    // sznGVItems.
    window.btnDel->trigger();
    EXPECT_TRUE(names(list).isEmpty());
    EXPECT_FALSE(value("sznGVItems", dana, "ID").isValid());
    window.pgctrlVysledky->setCurrentWidget(window.sheetTesty);
    EXPECT_EQ(names(window.viewSznVysledky), (QStringList{"Adam", "Cyril"}));
}

// Opening makes the tests' page only; the other pages and the detail pane are made when first shown, with the
// column widths a person left in their lists in an earlier window.
TEST_P(ResultsTest, TheOtherPagesAreMadeWhenFirstShownWithTheWidthsLeftInThem)
{
    // Clicks tab aPage: index 1 is the materials page and 2 the unfinished attempts page, as the
    // other tests assert.
    const auto showPage = [](TfrmVyukaVysledky &aWindow, int aPage) {
        QTest::mouseClick(aWindow.pgctrlVysledky->tabBar(), Qt::LeftButton, {},
                          aWindow.pgctrlVysledky->tabBar()->tabRect(aPage).center());
    };
    {
        // Until their page is first shown, the lazily made widgets are null pointers.
        TfrmVyukaVysledky window;
        EXPECT_FALSE(window.viewVMSznVysledky);
        EXPECT_FALSE(window.viewSznVM);
        EXPECT_FALSE(window.tlSznVMFolders);
        EXPECT_FALSE(window.viewNeukoncene);
        EXPECT_FALSE(window.pnlDetail);
        showMaterialsPage(window);
        ASSERT_TRUE(window.viewVMSznVysledky);
        EXPECT_TRUE(window.viewVMSznVysledky->isVisible());
        EXPECT_TRUE(window.viewSznVM->isVisible());
        EXPECT_TRUE(window.tlSznVMFolders->isVisible());
        EXPECT_FALSE(window.viewNeukoncene);
        // The widths set here must reappear in the next window, made after this one is destroyed
        // at the end of the block.
        window.viewVMSznVysledky->header()->resizeSection(TfrmVyukaVysledky::colVMNazev, 234);
        showPage(window, 2);
        ASSERT_TRUE(window.viewNeukoncene);
        EXPECT_TRUE(window.viewNeukoncene->isVisible());
        window.viewNeukoncene->header()->resizeSection(TfrmVyukaVysledky::colFullName, 187);
        // The detail pane is made on its first showing, then hidden again by the second trigger.
        window.btnShowDetail->trigger();
        ASSERT_TRUE(window.pnlDetail);
        EXPECT_TRUE(window.pnlDetail->isVisible());
        EXPECT_TRUE(window.pnlOdpovedi->isVisible());
        window.btnShowDetail->trigger();
        EXPECT_FALSE(window.pnlDetail->isVisible());
    }
    TfrmVyukaVysledky window;
    // The detail pane made before the page still comes after it for Tab.
    window.btnShowDetail->trigger();
    ASSERT_TRUE(window.pnlDetail);
    showMaterialsPage(window);
    ASSERT_TRUE(window.viewVMSznVysledky);
    EXPECT_EQ(window.viewVMSznVysledky->header()->sectionSize(TfrmVyukaVysledky::colVMNazev), 234);
    // Walks the focus chain from the window until it loops back to it.
    QList<QWidget *> chain;
    for (QWidget *w = window.nextInFocusChain(); w != &window; w = w->nextInFocusChain())
        chain << w;
    // The materials list comes before the detail pane's first button, and the first page's list
    // comes before the materials list.
    EXPECT_LT(chain.indexOf(window.viewVMSznVysledky), chain.indexOf(window.btnOtazkaPrior));
    EXPECT_TRUE(window.pnlDetail->isVisible());
    EXPECT_GT(window.pnlDetail->width(), 0);
    EXPECT_LT(chain.indexOf(window.viewSznVysledky), chain.indexOf(window.viewVMSznVysledky));
    showPage(window, 2);
    ASSERT_TRUE(window.viewNeukoncene);
    EXPECT_EQ(window.viewNeukoncene->header()->sectionSize(TfrmVyukaVysledky::colFullName), 187);
}

// Runs every ResultsTest once per engine; the name generator gives each run a readable suffix.
INSTANTIATE_TEST_SUITE_P(Engines, ResultsTest, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &aInfo) { return aInfo.param == TestEngine::Sqlite ? "Sqlite" : "Postgres"; });

// The name filter finds the matching people among the distinct names the name index holds, with the grid's own
// comparison (any case, Czech letters included, diacritics kept), and reads a few people's results through that
// index; a pattern most people match is left to the list's order.
TEST_P(ResultsTest, TheNameFilterMatchesCzechNamesAsTheGridDoesAndGoesByTheNameIndexForFewPeople)
{
    const int32_t test = insert("sznVMList", {{"Nazev", "Test"}, {"Typ", 2}, {"Publikovat", true}});
    manyResults(test, 120);
    // Together with the 120 students, these make 126 distinct names, the total JmenaPodleVzoru
    // reports in all.
    for (const char *name : {"Čech Jan", "Cech Jan", "ŠÁRKA Nová", "Šárka Stará", "Žák Řehoř", "zak rehor"})
        result(2, test, QString::fromUtf8(name), 1, 1, 1, {});
    struct Case
    {
        const char *pattern;
        QStringList expected;
    };
    // The names come in pairs differing in case or diacritics. "_ech%" takes both the plain and
    // the Č name, since _ stands for one letter, while "zak%" takes only the name without
    // diacritics, and "%ČECH JAN" matches in any case.
    const Case cases[] = {
        {"%čech%", {"Čech Jan"}},
        {"%ČECH JAN", {"Čech Jan"}},
        {"_ech%", {"Cech Jan", "Čech Jan"}},
        {"šárka%", {"ŠÁRKA Nová", "Šárka Stará"}},
        {"%ŘEHOŘ", {"Žák Řehoř"}},
        {"žák%", {"Žák Řehoř"}},
        {"zak%", {"zak rehor"}},
        {"%nikdo%", {}},
    };
    for (const Case &c : cases) {
        QStringList names;
        int all = 0;
        // Fills names with the matching distinct names and all with the count of distinct names,
        // and returns true when the lookup succeeds.
        ASSERT_TRUE(TkoVysledkyDotaz::JmenaPodleVzoru(QString::fromUtf8(c.pattern), names, all)) << c.pattern;
        EXPECT_EQ(all, 126) << c.pattern;
        // Both lists are sorted so that the order of the matched names does not affect the check.
        names.sort();
        QStringList expected = c.expected;
        expected.sort();
        EXPECT_EQ(names, expected) << c.pattern;
    }

    // The window shows the same people, and the query says which way it reads them.
    TfrmVyukaVysledky window;
    window.resize(1200, 600);
    window.show();
    QApplication::processEvents();
    GridView *list = window.viewSznVysledky;
    for (const Case &c : cases) {
        list->SetFilterConditions({condition(TfrmVyukaVysledky::colFullName, GridFilterCondition::Like, QString::fromUtf8(c.pattern))});
        QStringList shown = names(list);
        shown.sort();
        QStringList expected = c.expected;
        expected.sort();
        EXPECT_EQ(shown, expected) << c.pattern;
    }
    TkoVysledkyDotaz few;
    few.Filtr = {condition(TfrmVyukaVysledky::colFullName, GridFilterCondition::Like, QStringLiteral("%čech%"))};
    QVariantList params;
    QString where;
    // Zdroj returns the source to read from and fills params and where. For one match among 126
    // the source is not the plain table, and the first parameter is the matched name.
    EXPECT_NE(few.Zdroj(params, where), QStringLiteral("sznGVItems")) << "one person of 126: their names in the name index first";
    EXPECT_EQ(params.first().toString(), QStringLiteral("Čech Jan"));
    TkoVysledkyDotaz many;
    many.Filtr = {condition(TfrmVyukaVysledky::colFullName, GridFilterCondition::Like, QStringLiteral("student%"))};
    params.clear();
    // "student%" matches 120 of the 126 names, so the source stays sznGVItems and the names go
    // into a FullName IN (...) condition.
    EXPECT_EQ(many.Zdroj(params, where), QStringLiteral("sznGVItems")) << "most people: the list is read in its order";
    EXPECT_TRUE(where.contains(QStringLiteral("FullName IN (")));
    // Cleared because the kept layout would otherwise open the next window filtered.
    list->SetFilterConditions({});
}
