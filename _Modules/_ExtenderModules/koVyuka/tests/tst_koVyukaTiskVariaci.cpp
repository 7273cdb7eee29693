// Printing of variations: the evaluation table as text, the generation wrappers and their messages, many
// generated variations, and the printing window driven by clicks and keys on SQLite and PostgreSQL, with the
// printed PDF read back page by page.
#include "koVyukaTestFixture.h"

#include "../dmVyukaGenerovaniVariaciUnit.h"
#include "../frmVyukaTiskVariaciUnit.h"
#include "../frmVyukaTiskVariaciVyhTab.h"
#include "../repVyukaVariaceUnit.h"

#include <koApplicationServices.h>
#include <koDBTreeList.h>
#include <koDataSet.h>
#include <koFormDataController.h>
#include <koGridView.h>
#include <koMsgDisp.h>
#include <koModuleManager.h>
#include <koPrintReportsIntfUnit.h>
#include <koReport.h>
#include <koReportInfo.h>
#include <koSqlRecordSink.h>
#include <koTestMain.h>
#include <koVyukaGenerateBank.h>
#include <koVyukaGenerateVariationsGenerator.h>

#include <ReportExport.h>
#include <ReportPdf.h>
#include <ReportTemplate.h>
#include <SqlConnection.h>

#include <poppler-qt6.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QScopeGuard>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <deque>
#include <map>

namespace {

// --- the table as text ---

TkoVyhTabVariace variace(int aCislo, const QList<TkoVyhTabOtazka> &aOtazky)
{
    // Builds one column of the evaluation table: the variation's number and its questions in the
    // order they are printed.
    return TkoVyhTabVariace{aCislo, aOtazky};
}

// Returns the Text of every row on page aStrana, in stored order. A page with no rows gives an
// empty list, and the loops below use that to know when to stop.
QStringList texts(const TkoVyhTabKapitola &aTable, int aStrana)
{
    QStringList result;
    for (const TkoVyhTabRadek &radek : aTable.Radky)
        if (radek.Strana == aStrana)
            result << radek.Text;
    return result;
}

// Returns the Lines of every row on page aStrana. These hold the separators and labels that are
// laid over the Text cells of the same row.
QStringList lines(const TkoVyhTabKapitola &aTable, int aStrana)
{
    QStringList result;
    for (const TkoVyhTabRadek &radek : aTable.Radky)
        if (radek.Strana == aStrana)
            result << radek.Lines;
    return result;
}

} // namespace

TEST(VyukaVyhTab, TwoVariationsOfThreeQuestionsGiveTheDocumentedRows)
{
    // Kind-0 questions print their key as given. The kind-4 question prints as its ID with a star
    // instead of its key, and that ID is collected once into OriginalIDs.
    const QList<TkoVyhTabOtazka> first{{0, 11, QStringLiteral("AB")}, {0, 12, QStringLiteral("C")}, {4, 1234, QStringLiteral("x; ")}};
    const QList<TkoVyhTabOtazka> second{{0, 12, QStringLiteral("BCD")}, {0, 11, QStringLiteral("A")}, {4, 1234, QStringLiteral("y; ")}};
    const TkoVyhTabKapitola table = BuildVyhTab({variace(1, first), variace(2, second)});
    // The widest cell of variation 1 is "1234*", 5 characters, plus one gives 6. A row is then 5
    // label characters plus 2 × 6, which is 17 characters.
    EXPECT_EQ(CalcVariationsWidth(variace(1, first)), 6);
    EXPECT_EQ(lines(table, 1), QStringList({"    |1    |2    |", "   1|     |     |", "   2|     |     |", "   3|     |     |"}));
    // The header row's Text is blank because the variation numbers sit in Lines. Each body row
    // holds one question per variation, padded to the column width.
    EXPECT_EQ(texts(table, 1), QStringList({"                 ", "     AB    BCD   ", "     C     A     ", "     1234* 1234* "}));
    EXPECT_EQ(table.Radky.size(), 4);
    EXPECT_EQ(table.OriginalIDs, QList<int32_t>({1234}));
    // Text and Lines of each row must be equally long, or the overlaid separators would drift away
    // from the cells.
    for (const TkoVyhTabRadek &radek : table.Radky)
        EXPECT_EQ(radek.Text.size(), radek.Lines.size());
}

TEST(VyukaVyhTab, WideTablesSplitAtColumnBoundariesRepeatingTheLabelColumn)
{
    struct Case
    {
        // The number of variations, which is also the number of columns.
        int columns;
        int width;              // cell text + 1
        QList<int> pageLengths; // of each page's lines
    };
    // The label column is 5 wide and a page holds at most 85 characters. With width 6, 13 columns
    // give 5 + 78 = 83, while 14 would give 89. So 20 columns split as 13 + 7 (83 and 47), 30
    // columns split as 13, 13 and 4 (83, 83 and 29), and 16 columns of width 5 make exactly 85.
    const QList<Case> cases{
        {20, 6, {83, 47}}, // 125 characters: 13 columns, then 7
        {16, 5, {85}},     // exactly 85: one page
        {30, 6, {83, 83, 29}},
    };
    for (const Case &c : cases) {
        QList<TkoVyhTabVariace> columns;
        for (int k = 1; k <= c.columns; ++k)
            columns << variace(k, {{0, k, QString(c.width - 1, u'A')}});
        const TkoVyhTabKapitola table = BuildVyhTab(columns);
        QList<int> lengths;
        // Pages are numbered from 1, and the first page without rows ends the loop.
        for (int strana = 1; !lines(table, strana).isEmpty(); ++strana) {
            lengths << int(lines(table, strana).first().size());
            for (const QString &line : lines(table, strana))
                EXPECT_TRUE(line.startsWith(line.startsWith(QStringLiteral("    |")) ? "    |" : "   1|")) << line.toStdString();
        }
        EXPECT_EQ(lengths, c.pageLengths) << c.columns << " columns";
        // every variation number appears on exactly one page, in order
        QString headers;
        // Skipping the 5-character label on each page and joining the headers must give every
        // column once, in order. That holds only if each split falls on a column boundary.
        for (int strana = 1; !lines(table, strana).isEmpty(); ++strana)
            headers += lines(table, strana).first().mid(5);
        QString expected;
        for (int k = 1; k <= c.columns; ++k)
            expected += UpdateStringWidth(QString::number(k), c.width, QStringLiteral("|"), true);
        EXPECT_EQ(headers, expected);
    }
}

TEST(VyukaVyhTab, EdgeCasesOfWidthsAndCounts)
{
    // a number wider than every cell widens its column
    EXPECT_EQ(CalcVariationsWidth(variace(10, {{0, 1, QStringLiteral("A")}})), 3);
    // an earlier variation longer than the last one: every row is as long as the header, the shorter one
    // gets empty cells
    const TkoVyhTabKapitola uneven = BuildVyhTab({variace(1, {{0, 1, "A"}, {0, 2, "B"}, {0, 3, "C"}}), variace(2, {{0, 4, "D"}})});
    ASSERT_EQ(uneven.Radky.size(), 4);
    for (const TkoVyhTabRadek &radek : uneven.Radky) {
        EXPECT_EQ(radek.Text.size(), uneven.Radky[0].Text.size());
        EXPECT_EQ(radek.Lines.size(), uneven.Radky[0].Lines.size());
    }
    // Keys and numbers are one character wide, so every column is 2. Row 3 is the 5-character
    // label, "C ", and an empty cell of 2 for variation 2: 9 characters in all.
    EXPECT_EQ(uneven.Radky[3].Text, QStringLiteral("     C   "));
    // a key of more than 80 characters is cut to fit the page; the rebuild ends and no line passes 85
    const QString longKey(120, u'K');
    // Each long key fills almost a whole page, so the short column cannot share a page with either
    // of them. The three columns therefore take three pages, and the last row is on page 3.
    const TkoVyhTabKapitola wide = BuildVyhTab({variace(1, {{0, 1, longKey}}), variace(2, {{0, 2, "AB"}}), variace(3, {{0, 3, longKey}})});
    EXPECT_EQ(wide.Radky.back().Strana, 3);
    for (const TkoVyhTabRadek &radek : wide.Radky) {
        EXPECT_LE(radek.Text.size(), VyhTabPageWidth);
        EXPECT_LE(radek.Lines.size(), VyhTabPageWidth);
    }
    // The cut key ends in "~" followed by the column's space.
    EXPECT_TRUE(wide.Radky[1].Text.contains(QStringLiteral("K~ ")));
    // a question of no known kind still fills its cell (the columns stay aligned)
    const TkoVyhTabKapitola odd = BuildVyhTab({variace(1, {{9, 5, "X"}, {0, 6, "A"}})});
    EXPECT_EQ(odd.Radky[1].Text.size(), odd.Radky[1].Lines.size());
    // The unknown-kind question still takes a cell in row 1, so question "A" is on row 2 with the
    // normal width of 2.
    EXPECT_EQ(odd.Radky[2].Text, QStringLiteral("     A "));
}

namespace {

// --- the module on a database ---

struct Printed
{
    QString documentName;
    // The semicolon-joined variation IDs passed to the report, as the window builds them.
    QString records;
    QString params;
    std::shared_ptr<ReportPageCache> pages;
    // Left empty when the report produced no pages, because then no PDF is written.
    QString pdf;
};

// Runs each test on SQLite and PostgreSQL with the printing window's outside calls replaced.
// Message boxes are answered from a queue, reports are generated in-process into pages and PDFs,
// and the card count is answered from a queue. TearDown restores the replaced static hooks.
class TiskVariaciTest : public VyukaTest
{
protected:
    void SetUp() override
    {
        VyukaTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(InstallAll());
        // Each message is recorded as "caption | text". Queued answers are used first. After that,
        // Yes is given when it is offered and Ok otherwise, so confirmations go ahead unless a
        // test queues a No.
        m_kit->manager().koMessageDispatcher()->OnShowMsgDlgEvent =
            [this](TkoMessageDispatcher *, const QString &aCaption, const QString &aText, TkoMsgDlgType,
                   TkoMsgDlgButtons aButtons) {
                m_kit->shown().append(aCaption + QStringLiteral(" | ") + aText);
                if (!m_answers.empty()) {
                    const TkoModalResult answer = m_answers.front();
                    m_answers.pop_front();
                    return answer;
                }
                return aButtons.Contains(mbYes) ? mrYes : mrOk;
            };
        // The bank creates the test data through this sink on the same connection the module reads
        // from.
        m_sink = std::make_unique<TkoSqlRecordSink>(m_kit->server().Connection(false));
        m_bank = std::make_unique<TkoVyukaBank>(*m_sink);
        m_kit->shown().clear();
        // The original static hooks are saved before they are replaced. TearDown restores them,
        // and the tests that go through the print-reports module put the print hook back to call
        // the module's own printing.
        m_previousPrint = TfrmVyukaTiskVariaci::PrintReports;
        m_previousAsk = TfrmVyukaTiskVariaci::AskCardCount;
        TfrmVyukaTiskVariaci::PrintReports = [this](const QList<TkoReport *> &aReports, const QString &aRecords,
                                                    const QString &aParams) { print(aReports, aRecords, aParams); };
        // Each question asked is recorded by its caption. Queued answers are given in order, and
        // after that the default the window proposes is accepted.
        TfrmVyukaTiskVariaci::AskCardCount = [this](const QString &aCaption, int aValue) {
            m_asked << aCaption;
            if (m_cardAnswers.empty())
                return aValue;
            const int answer = m_cardAnswers.front();
            m_cardAnswers.pop_front();
            return answer;
        };
    }

    void TearDown() override
    {
        // A skipped SetUp returns before the hooks are saved. Checking for an empty saved hook
        // keeps TearDown from overwriting the statics with nothing.
        if (m_previousPrint)
            TfrmVyukaTiskVariaci::PrintReports = m_previousPrint;
        if (m_previousAsk)
            TfrmVyukaTiskVariaci::AskCardCount = m_previousAsk;
        m_window.reset();
        dmVyukaGenerovaniVariaciDestroy();
    }

    // Generates every report into pages and a PDF file, as the print-reports module does.
    void print(const QList<TkoReport *> &aReports, const QString &aRecords, const QString &aParams)
    {
        for (TkoReport *report : aReports) {
            // The report reads from the test's connection. The global report info holds the
            // records and params only during Generate and is cleared afterwards, so the next
            // report starts clean.
            report->SetDatabaseMapper(&m_kit->server().Connection(false));
            gReportInfo.Report = report;
            gReportInfo.SetRecords(aRecords);
            gReportInfo.SetParams(aParams);
            QString error;
            std::shared_ptr<ReportPageCache> pages = report->Generate(&error);
            gReportInfo.Clear();
            // A generation error fails the test, but the remaining reports are still printed so
            // that later checks can show more.
            EXPECT_TRUE(error.isEmpty()) << report->Template().documentName.toStdString() << ": " << error.toStdString();
            Printed printed{report->Template().documentName, aRecords, aParams, pages, {}};
            if (pages && !pages->pages.empty()) {
                // The file number is the count of reports printed so far, so within one run of
                // prints the names print0.pdf, print1.pdf and so on do not collide.
                printed.pdf = m_dir.filePath(QStringLiteral("print%1.pdf").arg(m_printed.size()));
                EXPECT_TRUE(reportSavePdf(*pages, printed.pdf, {}, &error)) << error.toStdString();
            }
            m_printed.push_back(printed);
        }
    }

    // Goes into screenshot and PDF names so that the two engines' runs do not overwrite each
    // other's files.
    QString engine() const { return GetParam() == TestEngine::Sqlite ? QStringLiteral("sqlite") : QStringLiteral("pg"); }

    void exec(const QString &aSQL, const QVariantList &aParams)
    {
        // Runs a statement on the teaching-module connection; any result is ignored.
        koAppServices->QueryExec(vyuka(), aSQL, aParams);
    }

    // A published "Písemka + Test" material in a folder: a written-test chapter over unit A and a test chapter
    // with rules over units A and B, each with a directly chosen and forbidden questions.
    void addMaterial(int aPerUnit = 8)
    {
        unitA = m_bank->TemCelek();
        unitB = m_bank->TemCelek();
        // Six examples are made in unit A: one is chosen directly, one is forbidden, and the rule
        // draws 2 from the other four.
        for (int i = 0; i < 6; ++i)
            prikladyA << m_bank->Priklad(unitA);
        // The last argument is the number of answers each question gets: 3 in unit A and 4 in unit
        // B.
        otazkyA = m_bank->Otazky(unitA, 0, aPerUnit, 3);
        otazkyB = m_bank->Otazky(unitB, 0, aPerUnit, 4);
        folder = insert(QStringLiteral("sznVMFolders"), {{"ParentID", -1}, {"Nazev", "Matematika"}});
        material = m_bank->Material(3, QStringLiteral("Zlomky – opakování"));
        // The material is moved into the folder so that the window's folder tree offers it.
        exec(QStringLiteral("UPDATE sznVMList SET FolderID = ? WHERE ID = ?"), {folder, material});
        // The second argument of Kapitola is the chapter's kind (1 for open questions, 2 for test)
        // and the third is its order in the material.
        chapterPrk = m_bank->Kapitola(material, 1, 1);
        exec(QStringLiteral("UPDATE sznVMItems SET ALLNazev = ?, FontSize = 14, FontBold = ? WHERE ID = ?"),
             {QStringLiteral("Písemná část"), true, chapterPrk});
        TkoVyukaBank::PrkRule prk;
        prk.TemCelekID = unitA;
        prk.Pocet = 2;
        prk.Primo = QString::number(prikladyA[0]);
        prk.Zakazane = QString::number(prikladyA[1]);
        // Each variation's chapter holds the directly chosen example plus 2 drawn ones, which
        // makes 3. The forbidden example never appears.
        m_bank->PravidloPrk(chapterPrk, prk);
        chapterTst = m_bank->Kapitola(material, 2, 2);
        exec(QStringLiteral("UPDATE sznVMItems SET ALLNazev = ? WHERE ID = ?"), {QStringLiteral("Testová část"), chapterTst});
        TkoVyukaBank::TstRule a;
        a.TemCelekID = unitA;
        a.Pocty = {3, 0, 0, 0, 0};
        a.Primo = QString::number(otazkyA[0]);
        // Unit A gives 3 drawn questions plus the direct one. Unit B below gives 2 plus its direct
        // one. So the test chapter holds 7 questions.
        a.Zakazane = TkoVyukaBank::List({otazkyA[1], otazkyA[2]});
        m_bank->PravidloTst(chapterTst, a);
        TkoVyukaBank::TstRule b;
        b.TemCelekID = unitB;
        b.Pocty = {2, 0, 0, 0, 0};
        b.Primo = QString::number(otazkyB[0]);
        b.Zakazane = QString::number(otazkyB[1]);
        // Rule b comes after rule a within the chapter.
        b.OrderNr = 2;
        m_bank->PravidloTst(chapterTst, b);
    }

    // The window shown, the folder and the material chosen with the mouse.
    void openWindow()
    {
        m_window = std::make_unique<TfrmVyukaTiskVariaci>();
        m_window->show();
        // Lets the tree and list load before they are measured and clicked.
        QApplication::processEvents();
        TkoDBTreeList *tree = m_window->tlVMFolders;
        ASSERT_GT(tree->GetDataSet()->RecordCount(), 0);
        const QModelIndex first = tree->model()->index(0, 0);
        // The first folder is clicked, which fills the list with that folder's published
        // materials.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(first).center());
        QApplication::processEvents();
        GridView *list = m_window->viewVMList;
        ASSERT_GT(list->RecordCountShown(), 0);
        // A click in column 2 of the first material's row selects that material, and with it the
        // variations shown.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->CellRect(list->RowsInOrder().first(), 2).center());
        QApplication::processEvents();
    }

    void typeCount(int aCount)
    {
        QSpinBox *spin = m_window->dtGenAndPrintVarCount;
        // Ctrl+A selects the old value so that the typed digits replace it. The Tab moves focus
        // away and commits the value.
        QTest::mouseClick(spin, Qt::LeftButton);
        spin->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QString::number(aCount));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }

    const Printed *printedOf(const QString &aDocument) const
    {
        // Searches from the end, so the most recent print of the document is the one returned.
        for (auto it = m_printed.rbegin(); it != m_printed.rend(); ++it)
            if (it->documentName == aDocument)
                return &*it;
        return nullptr;
    }

    void screenshot(QWidget *aWidget, const QString &aName)
    {
        // Pending repaints are handled first so that the grab shows the current state.
        QApplication::processEvents();
        aWidget->grab().save(koTestOutputFile(QStringLiteral("%1_%2.png").arg(aName, engine())));
    }

    std::unique_ptr<TkoSqlRecordSink> m_sink;
    std::unique_ptr<TkoVyukaBank> m_bank;
    std::unique_ptr<TfrmVyukaTiskVariaci> m_window;
    std::deque<TkoModalResult> m_answers;
    std::deque<int> m_cardAnswers;
    // The captions of every card-count question, in the order they were asked.
    QStringList m_asked;
    std::vector<Printed> m_printed;
    TfrmVyukaTiskVariaci::TPrintReports m_previousPrint;
    std::function<int(const QString &, int)> m_previousAsk;
    // The PDFs are written here and removed together with the fixture.
    QTemporaryDir m_dir;
    int32_t unitA = 0, unitB = 0, folder = 0, material = 0, chapterPrk = 0, chapterTst = 0;
    QList<int32_t> prikladyA, otazkyA, otazkyB;
};

} // namespace

TEST_P(TiskVariaciTest, WrapperShowsTheReasonOfEveryFailure)
{
    // Material kind 2 with no chapter at all.
    const int32_t empty = m_bank->Material(2, QStringLiteral("Prázdný"));
    m_kit->shown().clear();
    // Each failure returns CONST_GENERATE_Chyba and shows exactly one message that names the
    // material or chapter involved.
    EXPECT_EQ(GenerateVMListVariation(empty), CONST_GENERATE_Chyba);
    ASSERT_EQ(m_kit->shown().size(), 1);
    EXPECT_TRUE(m_kit->shown()[0].contains(QStringLiteral("Výukový materiál %1 nemá žádnou kapitolu.").arg(empty)))
        << m_kit->shown()[0].toStdString();

    m_kit->shown().clear();
    EXPECT_EQ(GenerateVMItemVariation(987654, false), CONST_GENERATE_Chyba);
    ASSERT_EQ(m_kit->shown().size(), 1);
    EXPECT_TRUE(m_kit->shown()[0].contains(QStringLiteral("Kapitola 987654 neexistuje."))) << m_kit->shown()[0].toStdString();

    // a failing chapter fails the whole variation: nothing of it is left, and no -999 in the chapter sequence
    addMaterial();
    // A chapter of kind 7 placed at order 3. Its failure must fail the whole variation.
    const int32_t broken = m_bank->Kapitola(material, 7, 3);
    m_kit->shown().clear();
    EXPECT_EQ(GenerateVMListVariation(material), CONST_GENERATE_Chyba);
    ASSERT_EQ(m_kit->shown().size(), 1);
    EXPECT_TRUE(m_kit->shown()[0].contains(QString::number(broken))) << m_kit->shown()[0].toStdString();
    // Nothing of the failed variation may remain in any of the five generated tables, so
    // everything written before the failure was rolled back.
    for (const char *table : {"sznGVLists", "sznGVItemSeq", "sznGVItems", "sznGVZad", "sznGVOdp"})
        EXPECT_EQ(count(QString::fromLatin1(table)), 0) << table;

    // success: no message
    exec(QStringLiteral("DELETE FROM sznVMItems WHERE ID = ?"), {broken});
    m_kit->shown().clear();
    const int32_t id = GenerateVMListVariation(material);
    EXPECT_NE(id, CONST_GENERATE_Chyba);
    EXPECT_TRUE(m_kit->shown().isEmpty()) << qPrintable(m_kit->shown().join('\n'));
    // Only real chapter rows are counted (GVItemsID > 0). The two chapters give 2.
    EXPECT_EQ(m_kit->rows(QStringLiteral("SELECT COUNT(*) AS n FROM sznGVItemSeq WHERE GVListID = ? AND GVItemsID > 0"), {id})[0]
                  .value("n").toInt(),
              2);
}

// A run of variations through the window's wrapper: one transaction, and the reasons of the failures shown
// together once it has ended.
TEST_P(TiskVariaciTest, RunWrapperShowsItsFailuresOnceTheTransactionHasEnded)
{
    addMaterial();
    const int32_t broken = m_bank->Kapitola(material, 7, 3);
    m_kit->shown().clear();
    bool openWhileShown = false;
    auto previous = m_kit->manager().koMessageDispatcher()->OnShowMsgDlgEvent;
    // Each message also records whether a transaction was open at the moment it appeared. This
    // shows that the run's messages wait until its transaction has ended.
    m_kit->manager().koMessageDispatcher()->OnShowMsgDlgEvent = [&](auto &&...aArgs) {
        openWhileShown = openWhileShown || m_kit->server().Connection(false).transactionInProgress();
        return previous(aArgs...);
    };
    int steps = 0;
    // All three variations fail on the broken chapter. An empty list comes back, the step callback
    // is never called, and exactly one message is shown.
    EXPECT_TRUE(GenerateVMListVariations(material, 3, [&steps] { ++steps; }).isEmpty());
    // The wrapping handler captures locals by reference, so the original handler is put back
    // before they go out of scope.
    m_kit->manager().koMessageDispatcher()->OnShowMsgDlgEvent = previous;
    EXPECT_EQ(steps, 0);
    ASSERT_EQ(m_kit->shown().size(), 1);
    EXPECT_TRUE(m_kit->shown()[0].contains(QString::number(broken))) << m_kit->shown()[0].toStdString();
    EXPECT_FALSE(openWhileShown);
    EXPECT_EQ(count(QStringLiteral("sznGVLists")), 0);

    exec(QStringLiteral("DELETE FROM sznVMItems WHERE ID = ?"), {broken});
    m_kit->shown().clear();
    const QList<int32_t> ids = GenerateVMListVariations(material, 3, [&steps] { ++steps; });
    EXPECT_EQ(ids.size(), 3);
    // In a run that succeeds, each of the 3 variations counts one step.
    EXPECT_EQ(steps, 3);
    EXPECT_TRUE(m_kit->shown().isEmpty()) << qPrintable(m_kit->shown().join('\n'));
    EXPECT_EQ(count(QStringLiteral("sznGVLists")), 3);
}

TEST_P(TiskVariaciTest, TwoHundredVariationsKeepTheRules)
{
    // With 6 questions per unit, unit A has 6 − 2 forbidden − 1 direct = 3 left, exactly the 3 its
    // rule draws, so every variation gets all of them. Unit B has 4 left for its 2, and the open
    // chapter has 4 examples left for its 2.
    addMaterial(6);
    // open questions and test questions are numbered in tables of their own
    const QSet<int32_t> forbiddenPrk{prikladyA[1]};
    const QSet<int32_t> forbiddenTst{otazkyA[1], otazkyA[2], otazkyB[1]};
    for (int i = 0; i < 200; ++i)
        ASSERT_NE(GenerateVMListVariation(material), CONST_GENERATE_Chyba) << i;
    EXPECT_TRUE(m_kit->shown().isEmpty()) << qPrintable(m_kit->shown().join('\n'));
    // One row per generated question, grouped by variation and chapter. The row keys come back
    // lower-cased on both engines, hence "listid".
    const QList<QVariantMap> rows = m_kit->rows(
        QStringLiteral("SELECT sznGVLists.ID AS ListID, sznGVLists.CisloVariace, sznGVItems.ItemID, sznGVZad.OriginalID, sznGVZad.Typ "
                       "FROM sznGVLists INNER JOIN sznGVItemSeq ON sznGVItemSeq.GVListID = sznGVLists.ID "
                       "INNER JOIN sznGVItems ON sznGVItems.ID = sznGVItemSeq.GVItemsID "
                       "LEFT OUTER JOIN sznGVZad ON sznGVZad.GVItemID = sznGVItems.ID ORDER BY sznGVLists.ID, sznGVZad.ID"));
    std::map<int, std::map<int, QList<int>>> byVariation; // list -> chapter -> originals
    QSet<int> numbers;
    for (const QVariantMap &row : rows) {
        byVariation[row.value("listid").toInt()][row.value("itemid").toInt()] << row.value("originalid").toInt();
        numbers << row.value("cislovariace").toInt();
    }
    ASSERT_EQ(byVariation.size(), 200u);
    // Every variation got its own number.
    EXPECT_EQ(numbers.size(), 200);
    for (const auto &[list, chapters] : byVariation) {
        ASSERT_EQ(chapters.size(), 2u) << list;
        const QList<int> prk = chapters.at(chapterPrk);
        const QList<int> tst = chapters.at(chapterTst);
        // The 3 open questions and the 7 test questions follow from the rules set in addMaterial.
        EXPECT_EQ(prk.size(), 3) << list; // two drawn, one chosen directly
        EXPECT_EQ(tst.size(), 7) << list;
        EXPECT_TRUE(prk.contains(prikladyA[0])) << list;
        EXPECT_TRUE(tst.contains(otazkyA[0]) && tst.contains(otazkyB[0])) << list;
        for (int id : prk)
            EXPECT_FALSE(forbiddenPrk.contains(id)) << list << " " << id;
        for (int id : tst)
            EXPECT_FALSE(forbiddenTst.contains(id)) << list << " " << id;
        // No question appears twice within one chapter of a variation.
        EXPECT_EQ(QSet<int>(prk.begin(), prk.end()).size(), prk.size()) << list;
        EXPECT_EQ(QSet<int>(tst.begin(), tst.end()).size(), tst.size()) << list;
    }
}

TEST_P(TiskVariaciTest, ThirtyVariationsGeneratedAndPrintedThroughTheWindow)
{
    addMaterial();
    // an unpublished material of the same folder is not offered
    const int32_t hidden = m_bank->Material(0, QStringLiteral("Nepublikovaný"));
    // The unpublished material sits in the same folder; only the published one may be listed.
    exec(QStringLiteral("UPDATE sznVMList SET FolderID = ?, Publikovat = ? WHERE ID = ?"), {folder, false, hidden});
    openWindow();
    EXPECT_EQ(m_window->viewVMList->RecordCountShown(), 1);
    EXPECT_EQ(m_window->fdcVMList->GetSelectedID(), material);
    EXPECT_EQ(m_window->lblVMListHeader->text(), QStringLiteral(" Písemka + Test"));
    EXPECT_EQ(m_window->lblVariaceCount->text(), QStringLiteral("0"));
    // With no variations, the print, delete and evaluation-table buttons stay disabled.
    EXPECT_FALSE(m_window->btnPrintVariace->isEnabled());
    EXPECT_FALSE(m_window->btnDeleteVariace->isEnabled());
    EXPECT_FALSE(m_window->btnPrintVyhodnocovaciTabulku->isEnabled());
    screenshot(m_window.get(), QStringLiteral("tisk_variaci_okno_prazdne"));

    typeCount(30);
    EXPECT_EQ(m_window->dtGenAndPrintVarCount->value(), 30);
    QTest::mouseClick(m_window->btnGenAndPrintVariations, Qt::LeftButton);
    // A successful run shows no message at all.
    EXPECT_TRUE(m_kit->shown().isEmpty()) << qPrintable(m_kit->shown().join('\n'));
    EXPECT_EQ(m_window->lblVariaceCount->text(), QStringLiteral("30"));
    EXPECT_TRUE(m_window->btnPrintVariace->isEnabled());
    screenshot(m_window.get(), QStringLiteral("tisk_variaci_okno"));

    // a book and a written test, on the 30 new IDs
    ASSERT_EQ(m_printed.size(), 2u);
    const QList<QVariantMap> lists = m_kit->rows(QStringLiteral("SELECT ID, CisloVariace FROM sznGVLists WHERE ListID = ? ORDER BY ID"), {material});
    ASSERT_EQ(lists.size(), 30);
    QStringList ids;
    for (const QVariantMap &row : lists)
        ids << row.value("id").toString();
    // The book receives the 30 new IDs joined by ';' in ID order.
    EXPECT_EQ(m_printed[0].records, ids.join(u';'));
    EXPECT_EQ(m_printed[0].documentName, QStringLiteral("Variace - učebnice (Výchozí)"));
    EXPECT_EQ(m_printed[1].documentName, QStringLiteral("Variace - písemné zkoušení (Výchozí)"));

    // the book read back page by page
    const Printed &book = m_printed[0];
    std::unique_ptr<Poppler::Document> pdf = Poppler::Document::load(book.pdf);
    ASSERT_TRUE(pdf);
    // The PDF has as many pages as the generated page cache.
    ASSERT_EQ(pdf->numPages(), int(book.pages->pages.size()));
    QStringList pageTexts;
    for (int p = 0; p < pdf->numPages(); ++p)
        pageTexts << pdf->page(p)->text(QRectF());
    // title pages: one per variation, numbered 1 to 30 in order
    QList<int> titlePages;
    for (int p = 0; p < pageTexts.size(); ++p)
        if (pageTexts[p].contains(QStringLiteral("VARIACE")))
            titlePages << p;
    ASSERT_EQ(titlePages.size(), 30);
    for (int v = 0; v < 30; ++v) {
        const QString title = pageTexts[titlePages[v]];
        EXPECT_TRUE(title.contains(QStringLiteral("Zlomky – opakování"))) << v;
        // The variation number must stand as a whole word, so 1 does not match inside 10 or 11.
        EXPECT_TRUE(title.contains(QRegularExpression(QStringLiteral("(^|\\s)%1(\\s|$)").arg(v + 1)))) << v << title.toStdString();
        // Page numbering starts again at 1 on each variation's title page.
        EXPECT_EQ(book.pages->pages[size_t(titlePages[v])].pageNumber, 1) << v;
    }
    // per variation: every chapter present, and the contents page gives the page where each chapter begins
    const auto captions = book.pages->itemsOf(QStringLiteral("dtCaption"));
    const auto entries = book.pages->itemsOf(QStringLiteral("dtObsahNazev"));
    const auto numbersOnContents = book.pages->itemsOf(QStringLiteral("Label3"));
    // The contents entries and their page numbers are parallel lists, 30 variations × 2 chapters =
    // 60 of each. Index i of one belongs to index i of the other.
    ASSERT_EQ(entries.size(), 60u);
    ASSERT_EQ(numbersOnContents.size(), 60u);
    for (int v = 0; v < 30; ++v) {
        const int from = titlePages[v];
        // Variation v runs from its title page up to the next title page, and the last one runs to
        // the end of the document.
        const int to = v + 1 < 30 ? titlePages[v + 1] : pdf->numPages();
        for (const QString &chapter : {QStringLiteral("Písemná část"), QStringLiteral("Testová část")}) {
            int begins = -1;
            for (const auto &[page, item] : captions)
                if (page >= from && page < to && item->text == chapter) {
                    begins = page;
                    break;
                }
            ASSERT_GE(begins, 0) << "variation " << v + 1 << " lacks " << chapter.toStdString();
            EXPECT_TRUE(pageTexts[begins].contains(chapter));
            int listed = -1;
            // The contents entry for the chapter within this variation's pages gives the page
            // number to compare. That number must be the one printed on the page where the
            // chapter's caption stands.
            for (size_t i = 0; i < entries.size(); ++i)
                if (entries[i].first >= from && entries[i].first < to && entries[i].second->text == chapter)
                    listed = numbersOnContents[i].second->text.toInt();
            const int printedNumber = book.pages->pages[size_t(begins)].pageNumber;
            EXPECT_EQ(listed, printedNumber) << "variation " << v + 1 << " " << chapter.toStdString();
            EXPECT_TRUE(pageTexts[begins].contains(QStringLiteral("Strana %1 z").arg(printedNumber)));
        }
    }
    // pages of both reports to look at: the title page, the first chapter page and the contents of variation 1
    const QString engineName = engine();
    for (int p : {titlePages[0], titlePages[0] + 1, titlePages[1] - 1})
        reportPageImage(*book.pages, p, 100).save(koTestOutputFile(QStringLiteral("variace_kniha_%1_s%2.png").arg(engineName).arg(p + 1)));
    reportPageImage(*m_printed[1].pages, 0, 100).save(koTestOutputFile(QStringLiteral("variace_pisemka_%1_s1.png").arg(engineName)));
    // the list of variations in number order
    GridView *variations = m_window->viewVariace;
    // The variations list is ordered by number, so row 1 is variation 2 and row 29 is variation
    // 30.
    EXPECT_EQ(variations->DisplayText(variations->RowsInOrder().at(1), 0), QStringLiteral("Variace číslo 2."));
    EXPECT_EQ(variations->DisplayText(variations->RowsInOrder().at(29), 0), QStringLiteral("Variace číslo 30."));
    // the written test: every variation numbered once, both chapters' questions printed
    const Printed &pisemka = m_printed[1];
    std::unique_ptr<Poppler::Document> pdf2 = Poppler::Document::load(pisemka.pdf);
    ASSERT_TRUE(pdf2);
    int numbered = 0;
    for (int p = 0; p < pdf2->numPages(); ++p)
        numbered += pdf2->page(p)->text(QRectF()).contains(QStringLiteral("Číslo variace:")) ? 1 : 0;
    // The written test carries each of the 30 variation numbers exactly once.
    EXPECT_EQ(numbered, 30);
    const int questions = m_kit->rows(QStringLiteral("SELECT COUNT(*) AS n FROM sznGVZad"))[0].value("n").toInt();
    // Each variation holds 3 open questions and 7 test questions, 10 in all.
    EXPECT_EQ(questions, 30 * 10);
    EXPECT_EQ(int(pisemka.pages->itemsOf(QStringLiteral("dtZadani")).size()), questions);
    EXPECT_EQ(int(book.pages->itemsOf(QStringLiteral("dtZadani")).size()), questions);

    // the answer key in the evaluation table, computed here from the generated answer rows
    QTest::mouseClick(m_window->btnPrintVyhodnocovaciTabulku, Qt::LeftButton);
    // The button prints two more reports, the evaluation table and the cards. The card count is
    // the proposed default, because no answers are queued.
    ASSERT_EQ(m_printed.size(), 4u);
    const QList<QVariantMap> keys = m_kit->rows(
        QStringLiteral("SELECT sznGVZad.ID, sznGVZad.Typ, sznGVZad.OriginalID, sznGVZad.SpravnaOdpoved, sznGVOdp.Oznaceni1, sznGVOdp.Spravne "
                       "FROM sznGVZad LEFT OUTER JOIN sznGVOdp ON sznGVOdp.GVZadID = sznGVZad.ID ORDER BY sznGVZad.ID, sznGVOdp.ID"));
    std::map<int, QString> expectedKey;
    std::map<int, int> kindOf;
    for (const QVariantMap &row : keys) {
        const int id = row.value("id").toInt();
        kindOf[id] = row.value("typ").toInt();
        QString &key = expectedKey[id];
        // A row of Typ -1 has its OriginalID with a star as its key. Any other row's key is the
        // Oznaceni1 of its correct answers joined in answer ID order.
        if (row.value("typ").toInt() == -1)
            key = row.value("originalid").toString() + u'*';
        else if (row.value("spravne").toBool())
            key += row.value("oznaceni1").toString();
    }
    int checked = 0;
    const QList<QVariantMap> stored = m_kit->rows(QStringLiteral("SELECT ID, SpravnaOdpoved FROM sznGVZad WHERE Typ = 0 ORDER BY ID"));
    for (const QVariantMap &row : stored) {
        EXPECT_EQ(row.value("spravnaodpoved").toString(), expectedKey[row.value("id").toInt()]);
        ++checked;
    }
    // 30 variations × 7 test questions have a stored key, and each must equal the one computed
    // here.
    EXPECT_EQ(checked, 30 * 7);
    // every cell of the printed table is the key of that question of that variation
    const QList<QVariantMap> order = m_kit->rows(
        QStringLiteral("SELECT sznGVLists.CisloVariace, sznGVItems.ItemID, sznGVZad.ID FROM sznGVLists "
                       "INNER JOIN sznGVItemSeq ON sznGVItemSeq.GVListID = sznGVLists.ID "
                       "INNER JOIN sznGVItems ON sznGVItems.ID = sznGVItemSeq.GVItemsID "
                       "INNER JOIN sznGVZad ON sznGVZad.GVItemID = sznGVItems.ID WHERE sznGVLists.ListID = ? "
                       "ORDER BY sznGVItems.ItemID, sznGVItems.ID, sznGVZad.ID"),
        {material});
    std::map<int, std::map<int, QStringList>> cellsByChapter; // chapter -> variation -> keys in order
    for (const QVariantMap &row : order)
        cellsByChapter[row.value("itemid").toInt()][row.value("cislovariace").toInt()] << expectedKey[row.value("id").toInt()];
    const Printed *tabulka = printedOf(QStringLiteral("Vyhodnocovací tabulka"));
    ASSERT_TRUE(tabulka);
    std::unique_ptr<Poppler::Document> pdf3 = Poppler::Document::load(tabulka->pdf);
    ASSERT_TRUE(pdf3);
    QString tableText;
    for (int p = 0; p < pdf3->numPages(); ++p)
        tableText += pdf3->page(p)->text(QRectF()) + u'\n';
    for (int chapter : {chapterPrk, chapterTst}) {
        const QList<QVariantMap> rowsOfTable = m_kit->rows(
            QStringLiteral("SELECT Strana, Text, Lines FROM sznGVVyhTab WHERE VMItemsID = ? ORDER BY ID"), {chapter});
        // rebuild the cells from the stored rows and compare with the independent keys
        std::map<int, QStringList> fromTable;
        QList<int> columnNumbers;
        for (const QVariantMap &row : rowsOfTable) {
            const QString text = row.value("text").toString();
            const QString line = row.value("lines").toString();
            // A header row starts a new page's columns. Reading its "|" separators from position 5
            // gives the variation numbers: "    |1    |2    |" gives 1 (characters 5 to 9) and 2
            // (characters 11 to 15), and then no separator is left.
            if (line.startsWith(QStringLiteral("    |"))) {
                columnNumbers.clear();
                int start = 5;
                for (int end = int(line.indexOf(u'|', start)); end > 0; start = end + 1, end = int(line.indexOf(u'|', start)))
                    columnNumbers << line.mid(start, end - start).trimmed().toInt();
                continue;
            }
            int start = 5;
            // A body row's Text is cut at the separators of its own Lines, so each cell goes to
            // the variation of the column it sits under.
            for (int column : columnNumbers) {
                const int end = int(line.indexOf(u'|', start));
                fromTable[column] << text.mid(start, end - start).trimmed();
                start = end + 1;
            }
            // The first key of each row must appear in the printed PDF's text.
            EXPECT_TRUE(tableText.contains(text.trimmed().section(u' ', 0, 0))) << text.toStdString();
        }
        // All 30 variations were read back across the table's pages.
        EXPECT_EQ(fromTable.size(), 30u);
        for (const auto &[cislo, keysOfVariation] : cellsByChapter[chapter])
            EXPECT_EQ(fromTable[cislo], keysOfVariation) << "chapter " << chapter << " variation " << cislo;
    }
}

TEST_P(TiskVariaciTest, EvaluationTableOfTheWorkedExampleThroughTheButton)
{
    // a test chapter printed twice, each variation of three questions: two choice questions and the fill-in
    // question 1234
    material = m_bank->Material(2, QStringLiteral("Test z dějepisu"));
    folder = insert(QStringLiteral("sznVMFolders"), {{"ParentID", -1}, {"Nazev", "Dějepis"}});
    exec(QStringLiteral("UPDATE sznVMList SET FolderID = ? WHERE ID = ?"), {folder, material});
    chapterTst = m_bank->Kapitola(material, 2, 1);
    const int32_t unit = m_bank->TemCelek();
    const int32_t dopl = m_bank->Otazka(unit, 4, 2);
    // the fill-in question gets ID 1234 in the copies (its source keeps its own ID)
    const QList<std::array<QString, 3>> keys{{"AB", "C", "x; "}, {"BCD", "A", "y; "}};
    for (int v = 0; v < 2; ++v) {
        // The two variations are written straight into the generated tables, with the same keys as
        // the first table test. That makes the table built here the worked example.
        const int list = insert(QStringLiteral("sznGVLists"), {{"ListID", material}, {"CisloVariace", v + 1}});
        const int item = insert(QStringLiteral("sznGVItems"), {{"ForPrint", true}, {"ItemID", chapterTst}, {"VMListID", material},
                                                               {"Nazev", "Kapitola 1"}, {"Typ", 2}});
        insert(QStringLiteral("sznGVItemSeq"), {{"GVListID", list}, {"GVItemsID", item}});
        for (int q = 0; q < 3; ++q) {
            // Questions 0 and 1 are of Typ 0 with originals 100 and 101. Question 2 is of Typ 4
            // with original 1234, and only it gets an answer row below.
            const int zad = insert(QStringLiteral("sznGVZad"),
                                   {{"GVItemID", item}, {"Typ", q < 2 ? 0 : 4}, {"OriginalID", q < 2 ? 100 + q : 1234},
                                    {"SpravnaOdpoved", keys[v][q]}, {"Oznaceni", QString::number(q + 1)},
                                    {"Zadani", QByteArray(q < 2 ? "otázka" : "Doplňte rok: ...")}});
            if (q == 2)
                insert(QStringLiteral("sznGVOdp"), {{"GVZadID", zad}, {"Odp1", QByteArray(v == 0 ? "1620" : "tisíc šest set dvacet")}});
        }
    }
    // today's question differs from the printed copies
    exec(QStringLiteral("UPDATE sznOtazky SET Zadani = ? WHERE ID = ?"), {QByteArray("Dnešní znění"), dopl});
    // rows of another material stay
    insert(QStringLiteral("sznGVVyhTab"), {{"VMListID", material + 1000}, {"VMItemsID", 1}, {"Strana", 1}, {"Text", "cizí"}, {"Lines", "cizí"}});

    openWindow();
    EXPECT_EQ(m_window->lblVariaceCount->text(), QStringLiteral("2"));
    ASSERT_TRUE(m_window->btnPrintVyhodnocovaciTabulku->isEnabled());
    // In round 0, 0 and 51 are refused with a message each and 3 is accepted. In round 1, 3 is
    // accepted at once. That makes 4 questions asked.
    m_cardAnswers = {0, 51, 3, 3};
    for (int round = 0; round < 2; ++round) {
        m_printed.clear();
        m_kit->shown().clear();
        QTest::mouseClick(m_window->btnPrintVyhodnocovaciTabulku, Qt::LeftButton);
        ASSERT_EQ(m_kit->shown().size(), round == 0 ? 2 : 0) << qPrintable(m_kit->shown().join('\n'));
        for (const QString &message : m_kit->shown())
            EXPECT_TRUE(message.contains(QStringLiteral("musí být celé číslo od 1 do 50"))) << message.toStdString();
        const QList<QVariantMap> rows = m_kit->rows(
            QStringLiteral("SELECT VMItemsID, Strana, Text, Lines FROM sznGVVyhTab WHERE VMListID = ? ORDER BY ID"), {material});
        // The second round replaces the rows instead of adding to them, so there are still 4.
        ASSERT_EQ(rows.size(), 4) << "round " << round;
        const QStringList expectedLines{"    |1    |2    |", "   1|     |     |", "   2|     |     |", "   3|     |     |"};
        const QStringList expectedTexts{"                 ", "     AB    BCD   ", "     C     A     ", "     1234* 1234* "};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(rows[i].value("lines").toString(), expectedLines[i]);
            EXPECT_EQ(rows[i].value("text").toString(), expectedTexts[i]);
            EXPECT_EQ(rows[i].value("strana").toInt(), 1);
            EXPECT_EQ(rows[i].value("vmitemsid").toInt(), chapterTst);
        }
        const QList<QVariantMap> prOt = m_kit->rows(QStringLiteral("SELECT Typ, OriginalID FROM sznGVVyhPrOt WHERE VMListID = ?"), {material});
        ASSERT_EQ(prOt.size(), 1);
        EXPECT_EQ(prOt[0].value("originalid").toInt(), 1234);
        EXPECT_EQ(prOt[0].value("typ").toInt(), 2);
        // The 4 rows of this material plus the other material's row.
        EXPECT_EQ(count(QStringLiteral("sznGVVyhTab")), 5) << "one set of rows, the other material's row kept";
    }
    // the card count was asked until it was 1 to 50: two messages in the first round, then 3
    EXPECT_EQ(m_asked.size(), 4);
    EXPECT_EQ(m_asked[0], QStringLiteral("Kolik trojic kartiček chcete vytisknout?"));

    // the table's PDF: the separators of every row stand at the same x
    const Printed *tabulka = printedOf(QStringLiteral("Vyhodnocovací tabulka"));
    ASSERT_TRUE(tabulka);
    std::unique_ptr<Poppler::Document> pdf = Poppler::Document::load(tabulka->pdf);
    ASSERT_TRUE(pdf);
    std::unique_ptr<Poppler::Page> page = pdf->page(0);
    // The y of each "|" is rounded to group the characters into rows. Each row must have its 3
    // separators at the same x as the first row, within 0.3.
    std::map<int, QList<double>> separatorsByRow; // y (rounded) -> x of every "|"
    for (const std::unique_ptr<Poppler::TextBox> &box : page->textList())
        for (int c = 0; c < box->text().size(); ++c)
            if (box->text()[c] == u'|')
                separatorsByRow[qRound(box->charBoundingBox(c).center().y())] << box->charBoundingBox(c).left();
    ASSERT_EQ(separatorsByRow.size(), 4u);
    const QList<double> first = separatorsByRow.begin()->second;
    ASSERT_EQ(first.size(), 3);
    for (const auto &[y, xs] : separatorsByRow) {
        ASSERT_EQ(xs.size(), first.size()) << y;
        for (int i = 0; i < xs.size(); ++i)
            EXPECT_NEAR(xs[i], first[i], 0.3) << "row at " << y;
    }
    const QString text = page->text(QRectF());
    EXPECT_TRUE(text.contains(QStringLiteral("1234*")));
    EXPECT_TRUE(text.contains(QStringLiteral("BCD")));
    // the solutions come from the printed copies, not from today's question
    QString all;
    for (int p = 0; p < pdf->numPages(); ++p)
        all += pdf->page(p)->text(QRectF());
    EXPECT_TRUE(all.contains(QStringLiteral("Doplňte rok"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("Dnešní znění")));
    // the accepted answers of the last printed copy
    EXPECT_TRUE(all.contains(QStringLiteral("tisíc šest set dvacet"))) << all.toStdString();
    // the cards: three triples asked for, three cards per test chapter each
    const Printed *karticky = printedOf(QStringLiteral("Zkoušecí kartičky"));
    ASSERT_TRUE(karticky);
    EXPECT_EQ(karticky->params, QStringLiteral("3"));
    EXPECT_EQ(karticky->pages->itemsOf(QStringLiteral("lblHodnoceni1")).size(), 3u);
    QStringList numbers;
    for (const auto &[p, item] : karticky->pages->itemsOf(QStringLiteral("Label2")))
        numbers << item->text;
    // The cards are numbered from 1. The first three numbers are 1, 2 and 3, and 9 numbers appear
    // in all.
    EXPECT_EQ(numbers.mid(0, 3), QStringList({"1", "2", "3"}));
    EXPECT_EQ(numbers.size(), 9);
    for (const Printed &printed : m_printed)
        if (printed.pages && !printed.pages->pages.empty())
            reportPageImage(*printed.pages, 0, 100).save(koTestOutputFile(
                QStringLiteral("%1_%2.png").arg(printed.documentName.section(u' ', 0, 0), engine())));
}

TEST_P(TiskVariaciTest, ReprintDeleteAndMarks)
{
    addMaterial();
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(GenerateVMListVariation(material), CONST_GENERATE_Chyba);
    openWindow();
    EXPECT_EQ(m_window->lblVariaceCount->text(), QStringLiteral("3"));
    GridView *view = m_window->viewVariace;
    EXPECT_EQ(view->DisplayText(view->RowsInOrder().at(2), 0), QStringLiteral("Variace číslo 3."));
    // the focused one without marks
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->CellRect(view->RowsInOrder().at(1), 0).center());
    const QList<QVariantMap> ids = m_kit->rows(QStringLiteral("SELECT ID FROM sznGVLists ORDER BY CisloVariace"));
    QTest::mouseClick(m_window->btnPrintVariace, Qt::LeftButton);
    ASSERT_EQ(m_printed.size(), 2u);
    EXPECT_EQ(m_printed[0].records, ids[1].value("id").toString());
    // marks with F8: the first and the third
    for (int row : {0, 2}) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->CellRect(view->RowsInOrder().at(row), 0).center());
        // F8 marks the focused row, so rows 0 and 2 end up marked.
        QTest::keyClick(view, Qt::Key_F8);
    }
    EXPECT_EQ(m_window->fdcVariace->GetSelectedCount(), 2);
    m_printed.clear();
    QTest::mouseClick(m_window->btnPrintVariace, Qt::LeftButton);
    ASSERT_EQ(m_printed.size(), 2u);
    // The order of the marked IDs is not fixed, so both lists are sorted before they are compared.
    QStringList marked = m_printed[0].records.split(u';');
    marked.sort();
    QStringList expected{ids[0].value("id").toString(), ids[2].value("id").toString()};
    expected.sort();
    EXPECT_EQ(marked, expected);
    // delete: No keeps them, Yes removes the marked ones with their chapters
    m_answers = {mrNo};
    QTest::mouseClick(m_window->btnDeleteVariace, Qt::LeftButton);
    EXPECT_EQ(count(QStringLiteral("sznGVLists")), 3);
    m_answers = {mrYes};
    QTest::mouseClick(m_window->btnDeleteVariace, Qt::LeftButton);
    EXPECT_EQ(count(QStringLiteral("sznGVLists")), 1);
    // One variation is left, with its 2 chapters.
    EXPECT_EQ(count(QStringLiteral("sznGVItems")), 2);
    EXPECT_EQ(m_window->lblVariaceCount->text(), QStringLiteral("1"));
    EXPECT_TRUE(m_kit->shown().last().contains(QStringLiteral("Odstranit vybrané vygenerované variace?")));
}

TEST_P(TiskVariaciTest, TextbookPrintsItsKeyLastAndTextsInTheirOrder)
{
    // a textbook: a text chapter showing the notes and the notes for teachers only, a written test with hints and
    // results, and a test
    const int32_t unit = m_bank->TemCelek();
    // Sets the unit's texts so that the text chapter's show flags can be checked.
    exec(QStringLiteral("UPDATE sznTemCelky SET UcebniText = ?, DPZapis = ?, DPProStudenty = ?, DPProUcitele = ? WHERE ID = ?"),
         {QByteArray("Učební text celku"), QByteArray("Zápis do sešitu"), QByteArray("Pro studenty"),
          QByteArray("Pro učitele"), unit});
    const QList<int32_t> priklady{m_bank->Priklad(unit), m_bank->Priklad(unit)};
    exec(QStringLiteral("UPDATE sznPriklady SET Navod = ?, Vysledek = ? WHERE TemCelekID = ?"),
         {QByteArray("Nápověda k otázce"), QByteArray("Výsledek otázky"), unit});
    m_bank->Otazky(unit, 0, 4, 3);
    folder = insert(QStringLiteral("sznVMFolders"), {{"ParentID", -1}, {"Nazev", "Učebnice"}});
    material = m_bank->Material(0, QStringLiteral("Učebnice zlomků"));
    exec(QStringLiteral("UPDATE sznVMList SET FolderID = ? WHERE ID = ?"), {folder, material});
    const int32_t text = m_bank->Kapitola(material, 0, 1);
    exec(QStringLiteral("UPDATE sznVMItems SET ALLNazev = ?, TXTTemCelekID = ?, TXTPRKShowText1 = ?, TXTPRKShowText2 = ?, "
                        "TXTPRKShowText3 = ?, TXTPRKShowText4 = ? WHERE ID = ?"),
         {QStringLiteral("Výklad"), unit, false, true, false, true, text});
    const int32_t prk = m_bank->Kapitola(material, 1, 2);
    exec(QStringLiteral("UPDATE sznVMItems SET ALLNazev = ?, TXTPRKShowText2 = ?, TXTPRKShowText4 = ? WHERE ID = ?"),
         {QStringLiteral("Příklady"), true, true, prk});
    TkoVyukaBank::PrkRule prkRule;
    prkRule.TemCelekID = unit;
    prkRule.Pocet = 2;
    m_bank->PravidloPrk(prk, prkRule);
    const int32_t tst = m_bank->Kapitola(material, 2, 3);
    exec(QStringLiteral("UPDATE sznVMItems SET ALLNazev = ? WHERE ID = ?"), {QStringLiteral("Test"), tst});
    TkoVyukaBank::TstRule tstRule;
    tstRule.TemCelekID = unit;
    tstRule.Pocty = {4, 0, 0, 0, 0};
    m_bank->PravidloTst(tst, tstRule);

    openWindow();
    EXPECT_EQ(m_window->lblVMListHeader->text(), QStringLiteral(" Učebnice"));
    typeCount(2);
    QTest::mouseClick(m_window->btnGenAndPrintVariations, Qt::LeftButton);
    EXPECT_TRUE(m_kit->shown().isEmpty()) << qPrintable(m_kit->shown().join('\n'));
    // This material is of kind 0, so a third report follows the book and the written test: the
    // key.
    ASSERT_EQ(m_printed.size(), 3u);
    EXPECT_EQ(m_printed[2].documentName, QStringLiteral("Variace - klíč k vyhodnocení učebnice (Výchozí)"));
    const ReportPageCache &book = *m_printed[0].pages;
    // the texts in their fixed order, without gaps: notes first, notes for teachers second
    const auto first = book.itemsOf(QStringLiteral("dtText1"));
    const auto second = book.itemsOf(QStringLiteral("dtText2"));
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_TRUE(first[0].second->text.contains(QStringLiteral("Zápis do sešitu"))) << first[0].second->text.toStdString();
    EXPECT_TRUE(second[0].second->text.contains(QStringLiteral("Pro učitele")));
    EXPECT_TRUE(book.itemsOf(QStringLiteral("dtText3")).empty());
    // hints and results of the open questions as the chapter asks, no solutions
    EXPECT_EQ(book.itemsOf(QStringLiteral("lblNavod")).size(), 4u);
    EXPECT_EQ(book.itemsOf(QStringLiteral("lblVysledek")).size(), 4u);
    EXPECT_TRUE(book.itemsOf(QStringLiteral("lblReseni")).empty());
    // the key: one page run per variation, the open questions with their results, the test's summary
    const ReportPageCache &key = *m_printed[2].pages;
    EXPECT_EQ(key.itemsOf(QStringLiteral("lblKlic")).size(), 2u);
    EXPECT_EQ(key.itemsOf(QStringLiteral("dtKlicZadani")).size(), 4u);
    const auto summaries = key.itemsOf(QStringLiteral("dtTest"));
    ASSERT_EQ(summaries.size(), 2u);
    const QList<QVariantMap> results = m_kit->rows(
        QStringLiteral("SELECT VysledekVariace FROM sznGVItems WHERE ItemID = ? ORDER BY ID"), {tst});
    ASSERT_EQ(results.size(), 2);
    for (int v = 0; v < 2; ++v)
        EXPECT_EQ(summaries[size_t(v)].second->text.trimmed(), memoText(results[v].value("vysledekvariace")).trimmed());
    EXPECT_EQ(key.pages.front().pageNumber, 1);
    std::unique_ptr<Poppler::Document> pdf = Poppler::Document::load(m_printed[2].pdf);
    ASSERT_TRUE(pdf);
    EXPECT_TRUE(pdf->page(0)->text(QRectF()).contains(QStringLiteral("Klíč k vyhodnocení variace učebnice")));
    reportPageImage(key, 0, 100).save(koTestOutputFile(QStringLiteral("variace_klic_%1_s1.png").arg(engine())));
}

TEST_P(TiskVariaciTest, CatalogueFunctionOpensThePrintingWindow)
{
    ASSERT_TRUE(m_kit->manager().Login());
    addMaterial();
    m_kit->shown().clear();
    // The window is modal: it is looked at and closed from a timer, as a person would; a window still open after
    // ten seconds is closed so that nothing waits for a person.
    bool opened = false;
    QString title;
    // The procedure blocks in the modal window. The poll looks every 20 ms, up to 500 times, for
    // the window becoming the active modal widget, then records its title and closes it, which
    // lets the call return.
    std::function<void(int)> poll = [&](int aTries) {
        auto *window = qobject_cast<TfrmVyukaTiskVariaci *>(QApplication::activeModalWidget());
        if (!window) {
            if (aTries > 0)
                QTimer::singleShot(20, [&, aTries] { poll(aTries - 1); });
            return;
        }
        // The 10-second reject is tied to the window, so it does nothing once the window is gone.
        QTimer::singleShot(10000, window, &QDialog::reject);
        opened = true;
        title = window->windowTitle();
        window->reject();
    };
    QTimer::singleShot(0, [&] { poll(500); });
    koAppServices->CallProcedure(nullptr, QStringLiteral("koVyuka"), QStringLiteral("ShowTiskVariaci"), {});
    EXPECT_TRUE(opened);
    EXPECT_EQ(title, QStringLiteral("Kolmar - Klient (Scholix)"));
    EXPECT_TRUE(m_kit->shown().isEmpty()) << qPrintable(m_kit->shown().join('\n'));
}

namespace {

// Runs aAct on the print-reports window as soon as it is up, then closes it; a window still open after twenty
// seconds is closed, so that no test waits for a person.
void whenReportWindowShown(std::function<void(QDialog *)> aAct)
{
    // The function is kept in a shared pointer that each retry captures. This keeps it alive
    // across timer calls after whenReportWindowShown has already returned.
    auto poll = std::make_shared<std::function<void(int)>>();
    *poll = [poll, aAct](int aTries) {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // Other modal dialogs, such as a progress window, are passed over. Only the one named
        // frmPrintReports counts.
        if (!dialog || dialog->objectName() != QStringLiteral("frmPrintReports")) {
            if (aTries > 0)
                QTimer::singleShot(10, [poll, aTries] { (*poll)(aTries - 1); });
            return;
        }
        QTimer::singleShot(20000, dialog, &QDialog::reject);
        // aAct may close or delete the window. The QPointer lets the code close the window
        // afterwards only when it still exists and is visible.
        const QPointer<QDialog> alive(dialog);
        aAct(dialog);
        if (alive && alive->isVisible())
            alive->reject();
    };
    QTimer::singleShot(0, [poll] { (*poll)(1500); });
}

// A key pressed in the window as a person at it does: the window is the active one first (a progress bar that
// came and went leaves none active on the offscreen platform).
void pressIn(QWidget *aWindow, Qt::Key aKey, Qt::KeyboardModifiers aModifiers = Qt::NoModifier)
{
    aWindow->activateWindow();
    (void)QTest::qWaitForWindowActive(aWindow);
    // Keys go to the focused widget when there is one, and otherwise to the window itself.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : aWindow, aKey, aModifiers);
}

QString treeName(TkoDBTreeList *aTree, int aRow)
{
    DataSet *rows = aTree->GetDataSet();
    // Row -1, meaning nothing is focused, gives an empty name.
    return aRow < 0 ? QString() : rows->ValueAt(aRow, rows->FieldIndex(QStringLiteral("Nazev"))).toString();
}

QStringList pdfPages(const QString &aFileName)
{
    QStringList pages;
    std::unique_ptr<Poppler::Document> pdf = Poppler::Document::load(aFileName);
    // A PDF that cannot be loaded gives an empty list.
    for (int p = 0; pdf && p < pdf->numPages(); ++p)
        pages << pdf->page(p)->text(QRectF());
    return pages;
}

int pagesWith(const QStringList &aPages, const QString &aText)
{
    int count = 0;
    for (const QString &page : aPages)
        count += page.contains(aText) ? 1 : 0;
    return count;
}

} // namespace

// A teacher prints new variations of a textbook: the print command opens the print-reports window with the
// book, the written test and the key; each is chosen in its tree with the keys and exported to PDF with Ctrl+E
// into a file of the test's folder; the files read back hold every variation and its key.
TEST_P(TiskVariaciTest, VariationsArePrintedThroughThePrintReportsWindow)
{
    ASSERT_TRUE(m_kit->manager().InstallModule(QStringLiteral("koPrintReports.so"))) << qPrintable(m_kit->shown().join('\n'));
    m_kit->shown().clear();
    addMaterial();
    // Kind 0 makes the material a textbook, so the print-reports window offers the key as well.
    exec(QStringLiteral("UPDATE sznVMList SET Typ = 0 WHERE ID = ?"), {material});
    TfrmVyukaTiskVariaci::PrintReports = m_previousPrint; // the module's own print call
    QStringList proposed;
    QStringList files;
    // Each PDF export asks this chooser for a file. It records the name proposed and answers with
    // the next numbered file in the test's folder, so files[i] is the i-th export.
    const TkoReportFileChooser previous = koSetReportFileChooser(
        [&](QWidget *, bool aSave, const QString &, const QString &aSuffix, const QString &aFileName) {
            EXPECT_TRUE(aSave);
            EXPECT_EQ(aSuffix, QStringLiteral("pdf"));
            proposed << aFileName;
            files << m_dir.filePath(QStringLiteral("variace%1.pdf").arg(files.size() + 1));
            return files.last();
        });
    const auto restore = qScopeGuard([previous] { koSetReportFileChooser(previous); });
    openWindow();
    typeCount(3);

    const QStringList reports{QStringLiteral("Variace - učebnice (Výchozí)"), QStringLiteral("Variace - písemné zkoušení (Výchozí)"),
                              QStringLiteral("Variace - klíč k vyhodnocení učebnice (Výchozí)")};
    QStringList chosen;
    bool opened = false;
    whenReportWindowShown([&](QDialog *aWindow) {
        opened = true;
        auto *tree = aWindow->findChild<TkoDBTreeList *>(QStringLiteral("tlReports"));
        ASSERT_TRUE(tree);
        ASSERT_GT(tree->GetDataSet()->RecordCount(), 0);
        // The longest name, the key's, is shown whole.
        EXPECT_GE(tree->viewport()->width(), static_cast<QAbstractItemView *>(tree)->sizeHintForColumn(0));
        // The first report reached with the keys from the first row of the tree, the others by a click on their
        // row; each exported with Ctrl+E.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(tree->model()->index(0, 0)).center());
        // The first report is reached with Down from the first row, with at most 8 presses.
        for (int step = 0; step < 8 && treeName(tree, tree->FocusedNode()) != reports.first(); ++step)
            pressIn(aWindow, Qt::Key_Down);
        for (const QString &report : reports) {
            if (treeName(tree, tree->FocusedNode()) != report) {
                // The other reports are found by their exact name anywhere in the tree, scrolled
                // into view, and clicked.
                const QModelIndexList found = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, report, 1,
                                                                   Qt::MatchExactly | Qt::MatchRecursive);
                ASSERT_EQ(found.size(), 1) << report.toStdString();
                tree->scrollTo(found.first());
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(found.first()).center());
            }
            ASSERT_EQ(treeName(tree, tree->FocusedNode()), report);
            chosen << report;
            if (report == reports.first())
                screenshot(aWindow, QStringLiteral("tisk_variaci_tiskove_sestavy"));
            // Ctrl+E exports the focused report through the chooser above.
            pressIn(aWindow, Qt::Key_E, Qt::ControlModifier);
        }
    });
    QTest::mouseClick(m_window->btnGenAndPrintVariations, Qt::LeftButton);
    ASSERT_TRUE(opened) << "the print-reports window opened";
    EXPECT_EQ(chosen, reports);
    // The module's own print path was used, so the recording print hook saw nothing.
    EXPECT_TRUE(m_printed.empty()) << "nothing went past the window";
    EXPECT_TRUE(m_kit->shown().isEmpty()) << qPrintable(m_kit->shown().join('\n'));
    ASSERT_EQ(proposed.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(proposed[i], reports[i] + QStringLiteral(".pdf"));
    EXPECT_EQ(m_window->lblVariaceCount->text(), QStringLiteral("3"));

    const QList<QVariantMap> lists = m_kit->rows(QStringLiteral("SELECT ID, CisloVariace FROM sznGVLists WHERE ListID = ? ORDER BY CisloVariace"), {material});
    ASSERT_EQ(lists.size(), 3);
    // The book: a title page per variation, numbered, each with both chapters.
    const QStringList book = pdfPages(files[0]);
    ASSERT_FALSE(book.isEmpty()) << qPrintable(files[0]);
    QList<int> titles;
    for (int p = 0; p < book.size(); ++p)
        if (book[p].contains(QStringLiteral("VARIACE")))
            titles << p;
    ASSERT_EQ(titles.size(), 3);
    for (int v = 0; v < 3; ++v) {
        EXPECT_TRUE(book[titles[v]].contains(QRegularExpression(QStringLiteral("(^|\\s)%1(\\s|$)").arg(v + 1)))) << v;
        // The pages from this variation's title page up to the next one, joined into one text.
        const QString variation = QStringList(book.mid(titles[v], (v + 1 < 3 ? titles[v + 1] : book.size()) - titles[v])).join(u'\n');
        EXPECT_TRUE(variation.contains(QStringLiteral("Písemná část"))) << v;
        EXPECT_TRUE(variation.contains(QStringLiteral("Testová část"))) << v;
    }
    // The written test: every variation numbered once.
    const QStringList pisemka = pdfPages(files[1]);
    EXPECT_EQ(pagesWith(pisemka, QStringLiteral("Číslo variace:")), 3);
    // The key: a page per variation under its heading, with the results of its test chapter as generated.
    const QStringList key = pdfPages(files[2]);
    ASSERT_FALSE(key.isEmpty());
    EXPECT_EQ(pagesWith(key, QStringLiteral("Klíč k vyhodnocení variace učebnice")), 3);
    // Whitespace is collapsed on both sides, so line breaks in the PDF text do not stop a match.
    const QString keyText = key.join(u'\n').simplified();
    const QList<QVariantMap> results = m_kit->rows(
        QStringLiteral("SELECT sznGVItems.VysledekVariace FROM sznGVItems INNER JOIN sznGVItemSeq ON sznGVItemSeq.GVItemsID = sznGVItems.ID "
                       "WHERE sznGVItems.ItemID = ? ORDER BY sznGVItemSeq.GVListID"),
        {chapterTst});
    ASSERT_EQ(results.size(), 3);
    for (const QVariantMap &row : results) {
        const QString result = memoText(row.value("vysledekvariace")).simplified();
        ASSERT_FALSE(result.isEmpty());
        EXPECT_TRUE(keyText.contains(result)) << result.toStdString();
    }
}

// In a wide font (the monospaced one a machine without the system's fonts falls back to) on a small screen, the
// print-reports window still shows the longest report name whole: the list is measured in the font in use.
TEST_P(TiskVariaciTest, TheReportListShowsItsNamesWholeInAWideFont)
{
    ASSERT_TRUE(m_kit->manager().InstallModule(QStringLiteral("koPrintReports.so"))) << qPrintable(m_kit->shown().join('\n'));
    m_kit->shown().clear();
    addMaterial();
    exec(QStringLiteral("UPDATE sznVMList SET Typ = 0 WHERE ID = ?"), {material});
    TfrmVyukaTiskVariaci::PrintReports = m_previousPrint;
    const QFont own = QApplication::font();
    const auto restore = qScopeGuard([own] { QApplication::setFont(own); });
    // The monospace style hint makes any fallback a fixed-width font too, so the names come out
    // wide whatever fonts are installed.
    QFont wide(QStringLiteral("Liberation Mono"), 9);
    wide.setStyleHint(QFont::Monospace);
    QApplication::setFont(wide);
    openWindow();
    typeCount(1);
    bool opened = false;
    whenReportWindowShown([&](QDialog *aWindow) {
        opened = true;
        auto *tree = aWindow->findChild<TkoDBTreeList *>(QStringLiteral("tlReports"));
        ASSERT_TRUE(tree);
        EXPECT_GE(tree->viewport()->width(), static_cast<QAbstractItemView *>(tree)->sizeHintForColumn(0))
            << "window " << aWindow->width() << " px";
        screenshot(aWindow, QStringLiteral("tisk_variaci_tiskove_sestavy_sirokym_pismem"));
    });
    QTest::mouseClick(m_window->btnGenAndPrintVariations, Qt::LeftButton);
    ASSERT_TRUE(opened) << "the print-reports window opened";
}

TEST_P(TiskVariaciTest, OpenQuestionsShowWhatTheirOwnChapterAsksInBothPrintouts)
{
    // two chapters of open questions that show different parts: the first its hints and results, the second
    // its solutions only; the test chapter between them shows none of them
    const int32_t unit = m_bank->TemCelek();
    m_bank->Priklad(unit);
    m_bank->Priklad(unit);
    m_bank->Otazky(unit, 0, 2, 3);
    material = m_bank->Material(CONST_VMLIST_TYP_PrikladyTest, QStringLiteral("Dvě sady příkladů"));
    folder = insert(QStringLiteral("sznVMFolders"), {{"ParentID", -1}, {"Nazev", "Písemky"}});
    exec(QStringLiteral("UPDATE sznVMList SET FolderID = ? WHERE ID = ?"), {folder, material});
    struct Chapter
    {
        int order;
        bool navod, reseni, vysledek;
    };
    // The chapter at order 1 shows hints and results; the one at order 3 shows solutions only. The
    // test chapter at order 2 lies between them.
    for (const Chapter &chapter : {Chapter{1, true, false, true}, Chapter{3, false, true, false}}) {
        const int32_t prk = m_bank->Kapitola(material, 1, chapter.order);
        exec(QStringLiteral("UPDATE sznVMItems SET TXTPRKShowText2 = ?, TXTPRKShowText3 = ?, TXTPRKShowText4 = ? WHERE ID = ?"),
             {chapter.navod, chapter.reseni, chapter.vysledek, prk});
        TkoVyukaBank::PrkRule rule;
        rule.TemCelekID = unit;
        rule.Pocet = 2;
        m_bank->PravidloPrk(prk, rule);
    }
    const int32_t tst = m_bank->Kapitola(material, 2, 2);
    TkoVyukaBank::TstRule tstRule;
    tstRule.TemCelekID = unit;
    tstRule.Pocty = {2, 0, 0, 0, 0};
    m_bank->PravidloTst(tst, tstRule);

    openWindow();
    typeCount(2);
    QTest::mouseClick(m_window->btnGenAndPrintVariations, Qt::LeftButton);
    EXPECT_TRUE(m_kit->shown().isEmpty()) << qPrintable(m_kit->shown().join('\n'));
    ASSERT_EQ(m_printed.size(), 2u);
    for (const Printed &printed : m_printed) {
        SCOPED_TRACE(printed.documentName.toStdString());
        ASSERT_TRUE(printed.pages);
        const ReportPageCache &pages = *printed.pages;
        // two variations, two open questions in each chapter: the hints and results of the first chapter's
        // four, the solutions of the second chapter's four
        EXPECT_EQ(pages.itemsOf(QStringLiteral("lblNavod")).size(), 4u);
        EXPECT_EQ(pages.itemsOf(QStringLiteral("lblVysledek")).size(), 4u);
        EXPECT_EQ(pages.itemsOf(QStringLiteral("lblReseni")).size(), 4u);
        EXPECT_EQ(pages.itemsOf(QStringLiteral("dtPRKNavod")).size(), 4u);
        EXPECT_EQ(pages.itemsOf(QStringLiteral("dtPRKReseni")).size(), 4u);
        // the test's questions show their answers, none of the open questions' parts
        EXPECT_EQ(pages.itemsOf(QStringLiteral("dtKlasOdp1")).size(), 2u * 2u * 3u);
    }
}

TEST_P(TiskVariaciTest, QuestionsOfMixedKindsShowTheirOwnAnswerListsInBothPrintouts)
{
    // a test chapter of choice, matching and ordering questions drawn in random order, after an open chapter
    const int32_t unit = m_bank->TemCelek();
    m_bank->Priklad(unit);
    // Questions of kinds 0, 2 and 3 with 2, 3 and 4 answers each. Pocty below draws 3 of each kind
    // by its index.
    m_bank->Otazky(unit, 0, 3, 2);
    m_bank->Otazky(unit, 2, 3, 3);
    m_bank->Otazky(unit, 3, 3, 4);
    material = m_bank->Material(CONST_VMLIST_TYP_PrikladyTest, QStringLiteral("Smíšený test"));
    folder = insert(QStringLiteral("sznVMFolders"), {{"ParentID", -1}, {"Nazev", "Testy"}});
    exec(QStringLiteral("UPDATE sznVMList SET FolderID = ? WHERE ID = ?"), {folder, material});
    const int32_t prk = m_bank->Kapitola(material, 1, 1);
    TkoVyukaBank::PrkRule prkRule;
    prkRule.TemCelekID = unit;
    prkRule.Pocet = 1;
    m_bank->PravidloPrk(prk, prkRule);
    const int32_t tst = m_bank->Kapitola(material, 2, 2, false);
    TkoVyukaBank::TstRule rule;
    rule.TemCelekID = unit;
    rule.Pocty = {3, 0, 3, 3, 0};
    m_bank->PravidloTst(tst, rule);

    openWindow();
    typeCount(3);
    QTest::mouseClick(m_window->btnGenAndPrintVariations, Qt::LeftButton);
    EXPECT_TRUE(m_kit->shown().isEmpty()) << qPrintable(m_kit->shown().join('\n'));
    ASSERT_EQ(m_printed.size(), 2u);
    // the answers each list should show, from the generated rows
    const auto answers = [this](int aTyp) {
        return size_t(m_kit->rows(QStringLiteral("SELECT COUNT(*) AS n FROM sznGVOdp INNER JOIN sznGVZad ON sznGVZad.ID = sznGVOdp.GVZadID "
                                                 "WHERE sznGVZad.Typ = ?"),
                                  {aTyp})[0].value("n").toInt());
    };
    // 3 variations × 3 questions × the answers of their kind.
    ASSERT_EQ(answers(0), 3u * 3u * 2u);
    ASSERT_EQ(answers(2), 3u * 3u * 3u);
    ASSERT_EQ(answers(3), 3u * 3u * 4u);
    // the kinds alternate in the drawn order (else the test would not tell lists set once from lists set anew)
    const QList<QVariantMap> kinds = m_kit->rows(QStringLiteral("SELECT Typ FROM sznGVZad WHERE Typ >= 0 ORDER BY GVItemID, ID"));
    int changes = 0;
    for (int i = 1; i < kinds.size(); ++i)
        changes += kinds[i].value("typ") != kinds[i - 1].value("typ");
    EXPECT_GE(changes, 6);
    for (const Printed &printed : m_printed) {
        SCOPED_TRACE(printed.documentName.toStdString());
        ASSERT_TRUE(printed.pages);
        const ReportPageCache &pages = *printed.pages;
        EXPECT_EQ(pages.itemsOf(QStringLiteral("dtKlasOdp1")).size(), answers(0));
        EXPECT_EQ(pages.itemsOf(QStringLiteral("dtPrirOdp1")).size(), answers(2));
        // A kind-2 question fills both dtPrirOdp1 and dtPrirOdp2 once per answer row.
        EXPECT_EQ(pages.itemsOf(QStringLiteral("dtPrirOdp2")).size(), answers(2));
        EXPECT_EQ(pages.itemsOf(QStringLiteral("dtSerOdp1")).size(), answers(3));
        // the open question of each variation shows no answer list and no hint (its chapter asks for none)
        EXPECT_EQ(pages.itemsOf(QStringLiteral("dtZadani")).size(), 3u * 10u);
        EXPECT_TRUE(pages.itemsOf(QStringLiteral("lblNavod")).empty());
    }
}

namespace {

// Where an item of a band reaches below the top of an item of a later band on the same page, or into the page's
// header or footer: printed over it. (A group kept together moves to the next page before that page's header
// is made, so the header is told by its place, not by its order.)
QStringList overprints(const ReportPageCache &aPages)
{
    QStringList found;
    // A page-band item whose top lies above the middle of the page is treated as the header, and
    // one below it as the footer.
    const double middle = aPages.page.height / 2;
    const auto over = [middle](const ReportItem &aUpper, const ReportItem &aLower) {
        // Items that do not overlap vertically, with 0.05 mm of tolerance, never count.
        if (aUpper.rect.bottom() <= aLower.rect.top() + 0.05)
            return false;
        if (aUpper.pageBand || aLower.pageBand) {
            const ReportItem &band = aUpper.pageBand ? aUpper : aLower;
            const ReportItem &body = aUpper.pageBand ? aLower : aUpper;
            // Two page-band items are never compared with each other.
            if (band.pageBand && body.pageBand)
                return false;
            // A body item counts if it reaches above the header's bottom or below the footer's
            // top.
            return band.rect.top() < middle ? body.rect.top() < band.rect.bottom() - 0.05 : body.rect.bottom() > band.rect.top() + 0.05;
        }
        // Between body items, only an earlier band reaching into a later one counts; items of the
        // same band may overlap. Every pair is tried in both orders.
        return aUpper.block < aLower.block;
    };
    for (size_t p = 0; p < aPages.pages.size(); ++p) {
        const std::vector<ReportItem> &items = aPages.pages[p].items;
        for (const ReportItem &upper : items)
            for (const ReportItem &lower : items)
                if (&upper != &lower && over(upper, lower))
                    found << QStringLiteral("page %1: %2 (band %3, bottom %4 mm) over %5 (band %6, top %7 mm)")
                                 .arg(p + 1)
                                 .arg(upper.component)
                                 .arg(upper.block)
                                 .arg(upper.rect.bottom(), 0, 'f', 1)
                                 .arg(lower.component)
                                 .arg(lower.block)
                                 .arg(lower.rect.top(), 0, 'f', 1);
    }
    return found;
}

} // namespace

TEST_P(TiskVariaciTest, EveryCombinationOfHintSolutionAndResultPrintsWithoutOverprinting)
{
    // eight chapters of open questions, one per combination of "Návod", "Řešení" and "Výsledek", each followed
    // by the next chapter's caption bar, and a test chapter last; the hints and results run over several lines
    const int32_t unit = m_bank->TemCelek();
    for (int i = 0; i < 2; ++i) {
        const int32_t priklad = m_bank->Priklad(unit);
        exec(QStringLiteral("UPDATE sznPriklady SET Navod = ?, Vysledek = ? WHERE ID = ?"),
             {QByteArray("navod\nkrok 2\nkrok 3"), QByteArray("vysledek\nx = 2"), priklad});
    }
    m_bank->Otazky(unit, 0, 2, 3);
    material = m_bank->Material(CONST_VMLIST_TYP_PrikladyTest, QStringLiteral("Všechny kombinace"));
    folder = insert(QStringLiteral("sznVMFolders"), {{"ParentID", -1}, {"Nazev", "Písemky"}});
    exec(QStringLiteral("UPDATE sznVMList SET FolderID = ? WHERE ID = ?"), {folder, material});
    size_t navody = 0, reseni = 0, vysledky = 0;
    for (int combination = 0; combination < 8; ++combination) {
        // Bit 0 is the hint, bit 1 the solution and bit 2 the result. Each bit is set in 4 of the
        // 8 chapters, so with 2 questions each the expected counts are 8 apiece.
        const bool navod = combination & 1, reseniShown = combination & 2, vysledek = combination & 4;
        const int32_t prk = m_bank->Kapitola(material, 1, combination + 1);
        exec(QStringLiteral("UPDATE sznVMItems SET TXTPRKShowText2 = ?, TXTPRKShowText3 = ?, TXTPRKShowText4 = ? WHERE ID = ?"),
             {navod, reseniShown, vysledek, prk});
        TkoVyukaBank::PrkRule rule;
        rule.TemCelekID = unit;
        rule.Pocet = 2;
        m_bank->PravidloPrk(prk, rule);
        navody += navod ? 2 : 0;
        reseni += reseniShown ? 2 : 0;
        vysledky += vysledek ? 2 : 0;
    }
    const int32_t tst = m_bank->Kapitola(material, 2, 9);
    TkoVyukaBank::TstRule tstRule;
    tstRule.TemCelekID = unit;
    tstRule.Pocty = {2, 0, 0, 0, 0};
    m_bank->PravidloTst(tst, tstRule);

    openWindow();
    typeCount(1);
    QTest::mouseClick(m_window->btnGenAndPrintVariations, Qt::LeftButton);
    EXPECT_TRUE(m_kit->shown().isEmpty()) << qPrintable(m_kit->shown().join('\n'));
    ASSERT_EQ(m_printed.size(), 2u);
    for (const Printed &printed : m_printed) {
        SCOPED_TRACE(printed.documentName.toStdString());
        ASSERT_TRUE(printed.pages);
        const ReportPageCache &pages = *printed.pages;
        EXPECT_EQ(pages.itemsOf(QStringLiteral("dtPRKNavod")).size(), navody);
        EXPECT_EQ(pages.itemsOf(QStringLiteral("dtPRKReseni")).size(), reseni);
        EXPECT_EQ(pages.itemsOf(QStringLiteral("dtPRKVysledek")).size(), vysledky);
        EXPECT_EQ(pages.itemsOf(QStringLiteral("lblVysledek")).size(), vysledky);
        // One caption bar per chapter: 8 open chapters and the test chapter.
        EXPECT_EQ(pages.itemsOf(QStringLiteral("Shape4")).size(), 9u);
        const QStringList found = overprints(pages);
        EXPECT_TRUE(found.isEmpty()) << qPrintable(found.mid(0, 10).join('\n'));
        // a result follows its own question's text, above the next question or chapter
        for (const auto &[page, item] : pages.itemsOf(QStringLiteral("dtPRKVysledek")))
            EXPECT_GT(item->rect.height(), 4.0) << "a result of two lines";
    }
    // The PDF of the last report is copied to the test output so it can be looked at.
    if (!m_printed.empty() && !m_printed.back().pdf.isEmpty())
        QFile::copy(m_printed.back().pdf, koTestOutputFile(QStringLiteral("variace_kombinace_%1.pdf").arg(engine())));
}

TEST(VyukaVariaceTemplates, ShippedTemplatesLoadAndKeepTheirModelThroughACopy)
{
    const std::vector<std::pair<std::shared_ptr<TrepVyukaVariaceForm>, QString>> forms{
        {std::make_shared<TrepVyukaTiskVariaci>(), "Variace - učebnice (Výchozí)"},
        {std::make_shared<TrepVyukaTiskVariaciPisemka>(), "Variace - písemné zkoušení (Výchozí)"},
        {std::make_shared<TrepVyukaTiskVysledkuUcebnice>(), "Variace - klíč k vyhodnocení učebnice (Výchozí)"},
        {std::make_shared<TrepVyukaTiskVyhodnocovaciTabulky>(), "Vyhodnocovací tabulka"},
        {std::make_shared<TrepVyukaZkouseciKarticky>(), "Zkoušecí kartičky"},
    };
    for (const auto &[form, name] : forms) {
        const Report &shipped = form->koReport->Template();
        EXPECT_EQ(shipped.documentName, name);
        Report copy;
        QString error;
        // Saving the shipped template and loading it back must give an equal report.
        ASSERT_TRUE(ReportTemplate::load(ReportTemplate::save(shipped), copy, &error)) << error.toStdString();
        EXPECT_TRUE(copy == shipped) << name.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, TiskVariaciTest, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &info) { return info.param == TestEngine::Sqlite ? "SQLite" : "PostgreSQL"; });

// Generating variations of a material whose test chapter asks for more questions than its unit holds tells the
// teacher which chapter and how many it gets, and still generates them.
TEST_P(TiskVariaciTest, GeneratingAChapterThatGetsFewerQuestionsThanItsRulesAskSaysSo)
{
    addMaterial();
    TkoVyukaBank::TstRule many;
    many.TemCelekID = unitB;
    many.Pocty = {30, 0, 0, 0, 0};
    // The old rule for unit B is removed, so only the new one asks for that unit.
    exec(QStringLiteral("DELETE FROM sznVMItemTst WHERE ItemsID = ? AND TemCelekID = ?"), {chapterTst, unitB});
    m_bank->PravidloTst(chapterTst, many);
    openWindow();
    typeCount(2);
    QTest::mouseClick(m_window->btnGenAndPrintVariations, Qt::LeftButton);
    const QString shown = m_kit->shown().join('\n');
    // addMaterial made 8 questions in unit B, and the new rule chooses or forbids none of them. So
    // 30 are asked for and at most 8 are drawn, and the message says so.
    EXPECT_TRUE(shown.contains(QStringLiteral("Kapitola \"Testová část\": pravidlo tematického celku")) && shown.contains(QStringLiteral("žádá 30 náhodně vybraných otázek, vybere se jich nejvýše 8."))) << qPrintable(shown);
    // The shortfall is only reported; both variations are still generated.
    EXPECT_EQ(m_window->lblVariaceCount->text(), QStringLiteral("2"));
}
