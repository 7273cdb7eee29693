/*
 * Drives the examination window and its launcher through real widget clicks and key presses
 * against a live database, once on SQLite and once on PostgreSQL. Each test builds its material
 * with the bank helper, opens the window, acts as a pupil would, and then reads the generated
 * tables back to check what was stored. The fixture swaps in a test clock and a message presenter
 * during SetUp and restores both in TearDown, so times and messages can be controlled and
 * inspected. A shared answer helper answers the question on screen and works out independently
 * what its points must be. Further tests cover the time limit, failed or refused writes, attempt
 * locking, resuming after a crash, SIGTERM, a server restart and the result report.
 */
#include "koVyukaTestFixture.h"

#include "frmVyukaZkouseniVariaci2Unit.h"
#include "frmVyukaZkouseniVariaciUnit.h"
#include "frmVyukaVysledkyUnit.h"
#include "koVyukaUtils.h"
#include "koVyukaZkouseniRes.h"

#include <koApplicationServices.h>
#include <koMsgDisp.h>
#include <koSqlRecordSink.h>
#include <koVyukaCompConst.h>
#include <koVyukaCompModuleLinkInfoUnit.h>
#include <koVyukaCompOdpovedi.h>
#include <koVyukaGenerateBank.h>
#include <koVyukaGenerateVariationsGenerator.h>
#include <PgCluster.h>
#include <SqlConnection.h>
#include <koReport.h>
#include <koReportInfo.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QVBoxLayout>

#include <functional>
#include <csignal>
#include <unistd.h>
#include <memory>

namespace {

// Answers every message with OK, recording it, and lets a test act while a message is open.
class ExamPresenter : public TkoMessagePresenter
{
public:
    // Text of every message and dialog shown, in order; tests clear it before an action and then
    // count or match its entries.
    QStringList shown;
    // Runs only for dialogs, while the dialog is still open, so a test can act in the middle of it
    // (for example let the time run out). An empty function means nothing is done.
    std::function<void(const QString &)> whileOpen;
    void ShowMessage(const QString &, const QString &aText) override { shown << aText; }
    // Every dialog returns mrOk whatever buttons were asked for, so any confirmation the window
    // asks for is accepted.
    TkoModalResult ShowMessageDialog(const QString &, const QString &aText, TkoMsgDlgType, TkoMsgDlgButtons) override
    {
        shown << aText;
        if (whileOpen)
            whileOpen(aText);
        return mrOk;
    }
};

// What the student does with a question.
enum class Akce { Spravne, Spatne, Nic };

} // namespace

class ExamTest : public VyukaTest
{
protected:
    // The order matters: the base fixture may skip the test or fail before anything is installed,
    // and each later step needs the one before it (login before the module link, the sink before
    // the bank).
    void SetUp() override
    {
        VyukaTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(InstallAll());
        // Logging in is a precondition for the module link and for the bank's writes below.
        ASSERT_TRUE(m_kit->manager().Login());
        m_link = std::make_unique<TkoVyukaModuleLink>();
        // Every examination in these tests belongs to this fixed person and class; the tests later
        // compare the stored attempt with exactly these values (7, 3, "4.A").
        m_link->OnModuleLinkInfoRequired = [](QObject *, TkoVyukaModuleLinkInfo &aInfo) {
            aInfo.OsobaFullName = QStringLiteral("Jan Novák");
            aInfo.OsobaID = 7;
            aInfo.ZarazeniColName = QStringLiteral("Třída");
            aInfo.ZarazeniID = 3;
            aInfo.ZarazeniOznaceni = QStringLiteral("4.A");
            return true;
        };
        // Module link info is read once here, after the callback is set; the callback must already
        // be in place when this runs.
        ASSERT_TRUE(koVyukaModuleLinkInfoInitialize());
        m_sink = std::make_unique<TkoSqlRecordSink>(m_kit->server().Connection(false));
        m_bank = std::make_unique<TkoVyukaBank>(*m_sink);
        // The module reads time through this clock, so a test moves time by adding milliseconds to
        // m_now; for example adding 20000 takes 20 seconds off a running limit.
        koVyukaSetClock([this] { return m_now; });
        // The presenter is owned by the message system once it is moved in; m_presenter is only a
        // borrowed pointer for reading and steering it.
        auto presenter = std::make_unique<ExamPresenter>();
        m_presenter = presenter.get();
        // The previous presenter is kept and put back in TearDown.
        m_previous = koSetMessagePresenter(std::move(presenter));
        // Messages go to the presenter rather than to the kit's recording dispatcher, so a test can answer them.
        m_kitDispatcher = m_kit->manager().koMessageDispatcher();
        // With no dispatcher set, messages reach the installed presenter.
        m_kit->manager().SetMessageDispatcher(nullptr);
    }

    // The window is destroyed while the test clock and presenter are still installed, and only
    // then are the clock and presenter undone. m_presenter being set shows that SetUp got far
    // enough to swap them, so nothing is restored that was never replaced.
    void TearDown() override
    {
        if (m_window) {
            m_window->hide();
            delete m_window;
        }
        koVyukaSetClock({});
        if (m_presenter) {
            m_kit->manager().SetMessageDispatcher(m_kitDispatcher);
            koSetMessagePresenter(std::move(m_previous));
        }
        VyukaTest::TearDown();
    }

    // A test chapter of material aListID drawing exactly the questions aIDs.
    int32_t testChapter(int32_t aListID, int aOrderNr, const QList<int32_t> &aIDs, int32_t aTemCelekID, int aMinutes)
    {
        const int32_t item = m_bank->Kapitola(aListID, CONST_VMITEM_TYP_Test, aOrderNr);
        TkoVyukaBank::TstRule rule;
        rule.TemCelekID = aTemCelekID;
        rule.Primo = TkoVyukaBank::List(aIDs);
        m_bank->PravidloTst(item, rule);
        // The first parameter is a boolean, so aMinutes > 0 both sets the flag and lets the
        // minutes value be stored whatever it is.
        koAppServices->QueryExec(nullptr,
                                 QStringLiteral("UPDATE sznVMItems SET TSTHasTimeLimit = ?, TSTTimeLimit = ?, "
                                                "TSTAllowMoving = ?, TSTShowResults = ? WHERE ID = ?"),
                                 QVariantList{aMinutes > 0, aMinutes, true, false, item});
        return item;
    }

    // The window reads FVMListID when it is shown, so it must be set before show(). processEvents
    // lets whatever show() queued (generation, first question) finish before the test looks at the
    // window.
    void open(int32_t aListID)
    {
        m_window = new TfrmVyukaZkouseniVariaci2;
        m_window->FVMListID = aListID;
        m_window->show();
        m_window->activateWindow();
        QApplication::processEvents();
    }

    // With aRefuse every UPDATE of sznGVItems fails (a trigger raises), as a server refusing the write would.
    void refuseUpdates(bool aRefuse)
    {
        SqlConnection &conn = m_kit->server().Connection(false);
        // The table name is quoted through the connection's dialect so the name the trigger uses
        // matches how that engine stores it.
        const QString table = conn.dialect().quote(QStringLiteral("szngvitems"));
        const bool sqlite = GetParam() == TestEngine::Sqlite;
        if (!aRefuse) {
            // PostgreSQL's DROP TRIGGER needs the table and SQLite's does not accept it, hence the
            // two forms.
            conn.execDirect(sqlite ? QStringLiteral("DROP TRIGGER tst_refuse") : QStringLiteral("DROP TRIGGER tst_refuse ON %1").arg(table));
        } else if (sqlite) {
            conn.execDirect(QStringLiteral("CREATE TRIGGER tst_refuse BEFORE UPDATE ON %1 BEGIN "
                                           "SELECT RAISE(ABORT, 'Zápis odmítnut testem.'); END").arg(table));
        } else {
            conn.execDirect(QStringLiteral("CREATE OR REPLACE FUNCTION tst_refuse() RETURNS trigger LANGUAGE plpgsql AS "
                                           "$$ BEGIN RAISE EXCEPTION 'Zápis odmítnut testem.'; END $$"));
            conn.execDirect(QStringLiteral("CREATE TRIGGER tst_refuse BEFORE UPDATE ON %1 FOR EACH ROW "
                                           "EXECUTE FUNCTION tst_refuse()").arg(table));
        }
    }

    // Returns the attempt row as a column map with lower-case keys, or an empty map when no row
    // has that ID.
    QVariantMap gvItem(int32_t aID) { return m_kit->rows(QStringLiteral("SELECT * FROM sznGVItems WHERE ID = ?"), {aID}).value(0); }
    // The generated questions of an attempt in ID order; several tests rely on this order matching
    // the order in which they were generated.
    QList<QVariantMap> zadani(int32_t aGVItemID)
    {
        return m_kit->rows(QStringLiteral("SELECT * FROM sznGVZad WHERE GVItemID = ? ORDER BY ID"), {aGVItemID});
    }
    QList<QVariantMap> odpovedi(int32_t aZadID)
    {
        return m_kit->rows(QStringLiteral("SELECT * FROM sznGVOdp WHERE GVZadID = ? ORDER BY ID"), {aZadID});
    }
    // The generated question on screen.
    QVariantMap current()
    {
        const QString id = m_window->lblOtazkaID->text();
        for (const QVariantMap &row : zadani(m_window->FTestGVItemID))
            if (row.value("originalid").toString() == id)
                return row;
        return {};
    }
    // The default position (5, 5) lands inside most small widgets. processEvents lets the queued
    // results of the click run before the caller checks anything.
    static void click(QWidget *aWidget, QPoint aPos = QPoint(5, 5))
    {
        QTest::mouseClick(aWidget, Qt::LeftButton, {}, aPos);
        QApplication::processEvents();
    }
    // Writes a PNG only when KOLMAR_TEST_OUTPUT is set and a window exists; otherwise it does
    // nothing.
    void screenshot(const QString &aName)
    {
        const QString folder = qEnvironmentVariable("KOLMAR_TEST_OUTPUT");
        if (!folder.isEmpty() && m_window)
            m_window->grab().save(QDir(folder).filePath(aName + QStringLiteral(".png")));
    }

    // Answers the question on screen as a person would, and says what its points must be, computed from the
    // generated rows alone.
    int answer(Akce aAkce)
    {
        const QVariantMap otazka = current();
        const QList<QVariantMap> rows = odpovedi(otazka.value("id").toInt());
        TkoOdpovedi *sheet = m_window->pnlVMItemTestOdpovedi;
        const int typ = otazka.value("typ").toInt();
        // Ordering and fill-in are scored per question even when the unit says per answer.
        const bool zaOtazku = otazka.value("bodovaniotazek").toInt() == 0 || typ == otSer || typ == otDopl;
        const int spravne = otazka.value("bodyodpspravne").toInt();
        const int chyba = otazka.value("bodyodpchyba").toInt();
        const QString key = otazka.value("spravnaodpoved").toString();
        switch (typ) {
        case otKlas:
        case otObr: {
            QList<bool> ticked(rows.size(), false);
            for (int i = 0; i < rows.size(); ++i) {
                const bool correct = rows[i].value("spravne").toBool();
                // Spravne ticks exactly the correct rows. Spatne ticks only the first incorrect
                // row, because once a tick is made ticked.contains(true) is true. Nic ticks
                // nothing. For example, with rows A, B, C where only B is correct, Spatne ticks A
                // alone.
                const bool tick = aAkce == Akce::Spravne ? correct : (aAkce == Akce::Spatne && !correct && !ticked.contains(true));
                if (tick) {
                    // Both row kinds expose a checkable Box, but they are different types, so each
                    // is cast to its own kind before its box is taken.
                    QWidget *box = typ == otKlas ? static_cast<QWidget *>(static_cast<TkoOdpKlas *>(sheet->GetOdpovedi(i))->Box())
                                                 : static_cast<TkoOdpObr *>(sheet->GetOdpovedi(i))->Box();
                    // The space key toggles only the widget that has focus, so the box is given
                    // focus first.
                    box->setFocus();
                    QTest::keyClick(box, Qt::Key_Space);
                    ticked[i] = true;
                }
            }
            if (zaOtazku) {
                QString given;
                // The answer given is the labels of the ticked rows in row order; in the example
                // above, Spravne gives "B", and that is compared with the key.
                for (int i = 0; i < rows.size(); ++i)
                    if (ticked[i])
                        given += rows[i].value("oznaceni1").toString();
                return given == key ? spravne : chyba;
            }
            int body = 0;
            for (int i = 0; i < rows.size(); ++i)
                body += rows[i].value("spravne").toBool() == ticked[i] ? spravne : chyba;
            return body;
        }
        case otPrir: {
            QStringList chosen;
            for (int i = 0; i < rows.size(); ++i) {
                QString letter;
                // Spravne types each row's own letter. Spatne types the next row's letter, taking
                // the first row's letter for the last row. Nic leaves the row empty, which is
                // stored as a space in the answer given.
                if (aAkce == Akce::Spravne)
                    letter = rows[i].value("prirodpspr").toString();
                else if (aAkce == Akce::Spatne)
                    letter = rows[(i + 1) % rows.size()].value("prirodpspr").toString();
                if (!letter.isEmpty()) {
                    auto *row = static_cast<TkoOdpPrir *>(sheet->GetOdpovedi(i));
                    row->List()->setFocus();
                    // Typing the letter into the focused list selects the matching entry.
                    QTest::keyClicks(row->List(), letter);
                }
                chosen << letter;
            }
            if (zaOtazku) {
                QString given;
                for (int i = 0; i < rows.size(); ++i)
                    given += rows[i].value("oznaceni1").toString() + (chosen[i].isEmpty() ? QStringLiteral(" ") : chosen[i]);
                return given == key ? spravne : chyba;
            }
            int body = 0;
            for (int i = 0; i < rows.size(); ++i)
                body += rows[i].value("prirodpspr").toString() == chosen[i] ? spravne : chyba;
            return body;
        }
        // Selection sort on screen: for each position p, the row labelled with target's p-th
        // letter is found at or below p, clicked, and raised with Ctrl+Up i-p times until it sits
        // at p. Each press moves the row up one place, so rows before p, already in place, are not
        // disturbed.
        case otSer: {
            // The rows are arranged by Ctrl+Up into the key's order, or into its reverse.
            QString target = key;
            if (aAkce == Akce::Spatne)
                std::reverse(target.begin(), target.end());
            if (aAkce != Akce::Nic)
                for (int p = 0; p < target.size(); ++p)
                    for (int i = p; i < sheet->GetOdpovediCount(); ++i)
                        if (sheet->GetOdpovedi(i)->Oznaceni1() == target.mid(p, 1)) {
                            TkoOneOdpoved *row = sheet->GetOdpovedi(i);
                            click(row, QPoint(2, 2));
                            // The row widget is clicked before the presses, so the key presses go
                            // to the row being moved.
                            for (int k = i; k > p; --k)
                                QTest::keyClick(row, Qt::Key_Up, Qt::ControlModifier);
                            break;
                        }
            QString given;
            for (int i = 0; i < sheet->GetOdpovediCount(); ++i)
                given += sheet->GetOdpovedi(i)->Oznaceni1();
            // With no action, the sheet must still show the rows in their generated order; the
            // score then depends on whether that order happens to equal the key.
            if (aAkce == Akce::Nic) {
                QString generated;
                for (const QVariantMap &row : rows)
                    generated += row.value("oznaceni1").toString();
                EXPECT_EQ(given, generated);
            }
            return given == key ? spravne : chyba;
        }
        case otDopl: {
            QString text;
            // The right text is the last row's odp1; the wrong one is the first row's odp1 in
            // upper case with "!" added. Any row whose text equals what was typed counts as right,
            // so an empty text scores spravne only if some row's text is empty.
            if (aAkce == Akce::Spravne)
                text = memoText(rows.value(rows.size() - 1).value("odp1"));
            else if (aAkce == Akce::Spatne)
                text = memoText(rows.value(0).value("odp1")).toUpper() + QStringLiteral("!");
            if (!text.isEmpty()) {
                // Fill-in questions have a single answer widget, the line edit of row 0.
                QLineEdit *edit = static_cast<TkoOdpDopl *>(sheet->GetOdpovedi(0))->Edit();
                click(edit);
                QTest::keyClicks(edit, text);
            }
            for (const QVariantMap &row : rows)
                if (memoText(row.value("odp1")) == text)
                    return spravne;
            return chyba;
        }
        default:
            return 0;
        }
    }

    // Owned by the fixture for the whole test; the link callback set in SetUp must stay alive
    // while the window reads link info.
    std::unique_ptr<TkoVyukaModuleLink> m_link;
    std::unique_ptr<TkoSqlRecordSink> m_sink;
    std::unique_ptr<TkoVyukaBank> m_bank;
    // Not owned: the message system owns the presenter after it is moved in.
    ExamPresenter *m_presenter = nullptr;
    // The presenter in place before SetUp, put back in TearDown.
    std::unique_ptr<TkoMessagePresenter> m_previous;
    // The kit's dispatcher, set aside in SetUp and restored in TearDown.
    TkoMessageDispatcher *m_kitDispatcher = nullptr;
    // Owned by the fixture through this raw pointer; tests that delete it must set it to nullptr
    // so TearDown does not delete it again.
    TfrmVyukaZkouseniVariaci2 *m_window = nullptr;
    // Read by the installed clock. Tests only add to it, so only differences matter: each 1000
    // added is one second of examination time.
    qint64 m_now = 1000000;
};

TEST_P(ExamTest, AFullExaminationIsScoredAndStoredOnceWithThePerson)
{
    // Per question: 2 for right, -1 for wrong; per answer row: 1 and 0.
    const int32_t perQuestion = m_bank->TemCelek(-1, 0, 2, -1);
    const int32_t perAnswer = m_bank->TemCelek(-1, 1, 1, 0);
    QList<int32_t> ids;
    QList<int32_t> idsB;
    // Three per-question questions of each kind from otKlas to otDopl. Together with the six
    // below, the count asserted to be 21 means this range spans five kinds: 5 × 3 + 6 = 21.
    for (int typ = otKlas; typ <= otDopl; ++typ)
        for (int i = 0; i < 3; ++i)
            ids << m_bank->Otazka(perQuestion, typ, 3, {1});
    for (int typ : {otKlas, otPrir})
        for (int i = 0; i < 3; ++i)
            idsB << m_bank->Otazka(perAnswer, typ, 4, {0, 2});
    const int32_t list = m_bank->Material(CONST_VMLIST_TYP_Test, QStringLiteral("Zeměpis"));
    const int32_t item = testChapter(list, 1, ids, perQuestion, 0);
    // A second rule on the same chapter adds per-answer choice and matching questions, so one test
    // mixes both scoring modes.
    TkoVyukaBank::TstRule rule;
    rule.TemCelekID = perAnswer;
    rule.Primo = TkoVyukaBank::List(idsB);
    rule.OrderNr = 2;
    m_bank->PravidloTst(item, rule);

    open(list);
    // The messages shown are printed if generation failed, so a failure explains itself.
    ASSERT_GE(m_window->FTestGVItemID, 0) << qPrintable(m_presenter->shown.join('\n'));
    ASSERT_EQ(m_window->pgctrlVMItems->currentWidget(), m_window->sheetVMItemTest);
    EXPECT_EQ(m_window->TestMode(), omZkouseni);
    EXPECT_FALSE(m_window->lblTimeLimit->isVisible());
    const int32_t test = m_window->FTestGVItemID;
    const int pocet = zadani(test).size();
    ASSERT_EQ(pocet, 21);

    // Every kind answered right, wrong and blank: the first question of a kind and unit right, then wrong, blank.
    QHash<QString, int> seen;
    int expected = 0;
    for (int n = 0; n < pocet; ++n) {
        const QVariantMap otazka = current();
        const QString group = otazka.value("typ").toString() + otazka.value("bodovaniotazek").toString();
        // Akce's order (Spravne, Spatne, Nic) makes the n-th question of each kind and scoring
        // mode go right, wrong, blank, right and so on, so every combination gets each action.
        const Akce akce = Akce(seen[group]++ % 3);
        expected += answer(akce);
        if (n == 3)
            screenshot(QStringLiteral("zkouseni-test-zkouseni"));
        // Five seconds per question, so 21 questions give a stored time of 105 s, checked below.
        m_now += 5000;
        // The last question has no next one; its answer is stored by the evaluation instead.
        if (n + 1 < pocet) {
            ASSERT_TRUE(m_window->btnOtazkaNext->isEnabled());
            click(m_window->btnOtazkaNext);
        }
    }
    EXPECT_FALSE(m_window->btnOtazkaNext->isEnabled());
    // Closing is refused while the test is examined.
    m_presenter->shown.clear();
    // close() is refused while the examination runs: the window stays up and shows exactly one
    // message.
    m_window->close();
    EXPECT_TRUE(m_window->isVisible());
    ASSERT_EQ(m_presenter->shown.size(), 1);
    EXPECT_EQ(m_presenter->shown[0], QStringLiteral("Před zavřením zkoušení musíte nejprve vyhodnotit test."));

    click(m_window->btnVyhodnotitVariaci);
    const QVariantMap result = gvItem(test);
    EXPECT_TRUE(result.value("vyhodnoceno").toBool());
    EXPECT_EQ(result.value("fullname").toString(), QStringLiteral("Jan Novák"));
    EXPECT_EQ(result.value("zarazeni").toString(), QStringLiteral("4.A"));
    EXPECT_EQ(result.value("osobaid").toInt(), 7);
    EXPECT_EQ(result.value("zarazeniid").toInt(), 3);
    // Stored computer and user names are the local ones, cut to 100 and 150 characters.
    EXPECT_EQ(result.value("pcident").toString(), LocalComputerName().left(100));
    EXPECT_EQ(result.value("pcuser").toString(), LocalUserName().left(150));
    EXPECT_EQ(result.value("pocetzobrazenych").toInt(), pocet);
    EXPECT_EQ(result.value("pocetbodu").toInt(), expected);
    // The percentage must match the library's own calculation over the stored minimum and maximum,
    // rather than a number written here.
    EXPECT_EQ(result.value("uspesnost").toInt(),
              CalcUspesnost(result.value("minbodu").toInt(), result.value("maxbodu").toInt(), expected));
    // The stored time is a time of day counted from midnight: 5 s × 21 = 0:01:45.
    EXPECT_EQ(result.value("time").toDateTime().time(), QTime(0, 0).addSecs(5 * pocet));
    int sum = 0;
    // Per-question points must add up to the attempt's total.
    for (const QVariantMap &row : zadani(test))
        sum += row.value("dosazenobodu").toInt();
    EXPECT_EQ(sum, expected);

    // The review shows the ticks and the totals; evaluating again changes nothing.
    EXPECT_EQ(m_window->TestMode(), omProhlizeni);
    EXPECT_EQ(m_window->btnVyhodnotitVariaci->text(), QStringLiteral("&Konec"));
    EXPECT_EQ(m_window->lblDosazenoBodu->text(), QString::number(expected));
    const QVariantMap first = current();
    EXPECT_EQ(m_window->lblOdpZad->text(), first.value("zadanaodpoved").toString());
    EXPECT_EQ(m_window->pnlVMItemTestOdpovedi->GetZadanaOdpoved(), first.value("zadanaodpoved").toString());
    screenshot(QStringLiteral("zkouseni-test-prohlizeni"));
    // A minute added before the second evaluation would show up in the stored time if anything
    // were rewritten.
    m_now += 60000;
    EXPECT_FALSE(m_window->VyhodnotitCurrentVariaci());
    EXPECT_EQ(gvItem(test).value("time"), result.value("time"));
    // In review mode closing is allowed with no message.
    m_window->close();
    EXPECT_FALSE(m_window->isVisible()) << "the review closes";
}

TEST_P(ExamTest, TheTimeLimitRunsOnAcrossChaptersAndATimeOutInAMessageEvaluatesOnceAfterIt)
{
    // One point for right, none for wrong, per question.
    const int32_t unit = m_bank->TemCelek(-1, 0, 1, 0);
    const QList<int32_t> ids = m_bank->Otazky(unit, otSer, 4, 3);
    const int32_t list = m_bank->Material(CONST_VMLIST_TYP_PrikladyTest, QStringLiteral("Kombinovaný"));
    // A text chapter comes first, so the window opens on text with the test chapters after it.
    m_bank->Kapitola(list, CONST_VMITEM_TYP_Text, 1);
    // Chapter 2 draws only the first two of the questions, and chapter 3 draws all four; both have
    // a one-minute limit.
    testChapter(list, 2, ids.mid(0, 2), unit, 1);
    const int32_t last = testChapter(list, 3, ids, unit, 1);
    // Results are shown for the last chapter only, which brings up the "Správná odpověď" message
    // used below.
    koAppServices->QueryExec(nullptr, QStringLiteral("UPDATE sznVMItems SET TSTShowResults = ? WHERE ID = ?"),
                             QVariantList{true, last});

    open(list);
    // Only the last test chapter is generated: no variation is made to be dropped.
    EXPECT_EQ(count(QStringLiteral("sznGVItems")), 1);
    const int32_t test = m_window->FTestGVItemID;
    ASSERT_GE(test, 0);
    EXPECT_EQ(m_window->pgctrlVMItems->currentWidget(), m_window->sheetVMText);
    screenshot(QStringLiteral("zkouseni-text"));
    m_window->SelectChapter(last);
    ASSERT_EQ(m_window->pgctrlVMItems->currentWidget(), m_window->sheetVMItemTest);
    // The limit shows as h:mm:ss from the one minute set by testChapter.
    EXPECT_EQ(m_window->lblTimeLimit->text(), QStringLiteral("0:01:00"));

    m_now += 20000;
    // The timer slot is called directly so that the time shown depends only on m_now: 60 − 20 = 40
    // s left.
    m_window->tmrTimeLimitTimer();
    EXPECT_EQ(m_window->lblTimeLimit->text(), QStringLiteral("0:00:40"));
    // Away and back: the time went on and did not start again.
    m_window->SelectChapter(m_window->ChapterIDs().first());
    m_now += 10000;
    m_window->SelectChapter(last);
    EXPECT_EQ(m_window->lblTimeLimit->text(), QStringLiteral("0:00:30"));
    EXPECT_TRUE(m_window->IsExamining());

    // The time runs out while the "Správná odpověď" message is open: nothing happens inside it, the test is
    // evaluated once right after.
    int ticksInside = 0;
    m_presenter->whileOpen = [&](const QString &aText) {
        if (!aText.startsWith(QStringLiteral("Správná odpověď")))
            return;
        // 20 + 10 + 40 = 70 s against a 60 s limit. Two timer ticks inside the message must
        // neither evaluate nor re-enter, which the check below confirms while the message is still
        // open.
        m_now += 40000;
        m_window->tmrTimeLimitTimer();
        m_window->tmrTimeLimitTimer();
        ++ticksInside;
        EXPECT_FALSE(gvItem(test).value("vyhodnoceno").toBool()) << "not evaluated inside the message";
    };
    // Leaving the question shows the results message, and the time-out above happens inside it.
    click(m_window->btnOtazkaNext);
    EXPECT_EQ(ticksInside, 1);
    // The evaluation after the message may be queued, so events are pumped at most five times,
    // until the mode changes.
    for (int i = 0; i < 5 && m_window->TestMode() == omZkouseni; ++i)
        QApplication::processEvents();
    m_presenter->whileOpen = {};
    const QVariantMap result = gvItem(test);
    ASSERT_TRUE(result.value("vyhodnoceno").toBool());
    EXPECT_EQ(result.value("pocetzobrazenych").toInt(), 2) << "the question left and the one on screen";
    // The stored time is the 70 s the clock ran, not the 60 s limit.
    EXPECT_EQ(result.value("time").toDateTime().time(), QTime(0, 1, 10));
    // The rest was saved with its blank answer, not displayed.
    const QList<QVariantMap> rows = zadani(test);
    // After the time-out the two questions never shown are stored too, not displayed, each with a
    // blank answer three characters long.
    ASSERT_EQ(rows.size(), 4);
    for (int i = 2; i < 4; ++i) {
        EXPECT_FALSE(rows[i].value("zobrazeno").toBool());
        EXPECT_EQ(rows[i].value("zadanaodpoved").toString().size(), 3);
    }
    EXPECT_EQ(m_window->TestMode(), omProhlizeni);
    // A later tick with the clock well past the limit must not evaluate again; the unchanged
    // stored time proves it.
    m_now += 60000;
    m_window->tmrTimeLimitTimer();
    QApplication::processEvents();
    EXPECT_EQ(gvItem(test).value("time"), result.value("time")) << "evaluated exactly once";
    EXPECT_FALSE(m_window->IsExamining());
    m_window->close();
    EXPECT_FALSE(m_window->isVisible());
}

TEST_P(ExamTest, AFailedEvaluationIsRolledBackAndTheTestGoesOn)
{
    const int32_t unit = m_bank->TemCelek(-1, 0, 1, 0);
    const QList<int32_t> ids = m_bank->Otazky(unit, otKlas, 3, 3);
    const int32_t list = m_bank->Material(CONST_VMLIST_TYP_Test, QStringLiteral("Test"));
    testChapter(list, 1, ids, unit, 5);
    open(list);
    const int32_t test = m_window->FTestGVItemID;
    ASSERT_GE(test, 0);
    // The evaluation's UPDATE of the attempt row now fails, so the whole evaluation must be
    // undone.
    refuseUpdates(true);
    m_presenter->shown.clear();
    click(m_window->btnVyhodnotitVariaci);
    ASSERT_EQ(m_presenter->shown.size(), 1);
    // The message must contain "nepodařilo vyhodnotit"; the whole text is printed when it does
    // not.
    EXPECT_TRUE(m_presenter->shown[0].contains(QStringLiteral("nepodařilo vyhodnotit"))) << qPrintable(m_presenter->shown[0]);
    EXPECT_EQ(m_window->TestMode(), omZkouseni) << "not shown as evaluated";
    EXPECT_TRUE(m_window->IsExamining());
    EXPECT_FALSE(gvItem(test).value("vyhodnoceno").toBool());
    // Every question is back to empty and not displayed, including the one on screen, whose
    // storing was part of the failed evaluation.
    for (const QVariantMap &row : zadani(test))
        EXPECT_TRUE(row.value("zadanaodpoved").toString().isEmpty() && !row.value("zobrazeno").toBool())
            << "the walk was rolled back";

    // With the trigger gone, the same button evaluates normally.
    refuseUpdates(false);
    click(m_window->btnVyhodnotitVariaci);
    EXPECT_TRUE(gvItem(test).value("vyhodnoceno").toBool());
    EXPECT_EQ(m_window->TestMode(), omProhlizeni);
}

TEST_P(ExamTest, ATextbookGeneratesItsTestOnDemandAndKeepsItWhileExamined)
{
    const int32_t unit = m_bank->TemCelek(-1, 0, 1, 0);
    const QList<int32_t> ids = m_bank->Otazky(unit, otPrir, 2, 3);
    // Three examples for the example chapter's rule, which draws three of them.
    for (int i = 0; i < 3; ++i)
        m_bank->Priklad(unit);
    const int32_t list = m_bank->Material(CONST_VMLIST_TYP_Ucebnice, QStringLiteral("Učebnice"));
    const int32_t text = m_bank->Kapitola(list, CONST_VMITEM_TYP_Text, 1);
    const int32_t priklady = m_bank->Kapitola(list, CONST_VMITEM_TYP_Priklady, 2);
    TkoVyukaBank::PrkRule prk;
    prk.TemCelekID = unit;
    prk.Pocet = 3;
    m_bank->PravidloPrk(priklady, prk);
    // Both the text and the example chapters show text from the unit; the same update sets both
    // rows.
    koAppServices->QueryExec(nullptr, QStringLiteral("UPDATE sznVMItems SET TXTPRKShowText1 = ?, TXTTemCelekID = ? WHERE ID IN (?, ?)"),
                             QVariantList{true, unit, text, priklady});
    const int32_t test = testChapter(list, 3, ids, unit, 0);
    open(list);
    EXPECT_EQ(count(QStringLiteral("sznGVItems")), 0) << "a textbook generates nothing at first";
    EXPECT_EQ(m_window->pgctrlVMItems->currentWidget(), m_window->sheetVMText);

    // Example chapters open on the generate sheet first; koPanel9 starts the generation.
    m_window->SelectChapter(priklady);
    EXPECT_EQ(m_window->pgctrlVMItems->currentWidget(), m_window->sheetVMItemGenerate);
    screenshot(QStringLiteral("zkouseni-generovat"));
    click(m_window->koPanel9);
    ASSERT_EQ(m_window->pgctrlVMItems->currentWidget(), m_window->sheetVMItemPriklady);
    EXPECT_TRUE(m_window->btnPrikladNext->isEnabled());
    EXPECT_FALSE(m_window->btnPrikladPrior->isEnabled());
    // In a textbook, the button that moves on from the examples reads "&Konec".
    EXPECT_EQ(m_window->btnMoveToTest->text(), QStringLiteral("&Konec"));
    click(m_window->btnPrikladNext);
    EXPECT_TRUE(m_window->btnPrikladPrior->isEnabled());
    screenshot(QStringLiteral("zkouseni-pisemka"));

    m_window->SelectChapter(test);
    click(m_window->koPanel9);
    const int32_t generated = m_window->FTestGVItemID;
    ASSERT_GE(generated, 0);
    EXPECT_EQ(m_window->TestMode(), omZkouseni);
    // One answer is given so there is something to lose if the attempt were regenerated on the way
    // back.
    answer(Akce::Spravne);
    m_window->SelectChapter(text);
    m_window->SelectChapter(test);
    EXPECT_EQ(m_window->FTestGVItemID, generated) << "the test being examined comes back";
    EXPECT_EQ(m_window->pnlVMItemTestOdpovedi->GetZadanaOdpoved(), current().value("zadanaodpoved").toString());
    // A blank answer contains spaces, so an answer without any shows the tick made before leaving
    // was kept.
    EXPECT_FALSE(m_window->pnlVMItemTestOdpovedi->GetZadanaOdpoved().contains(' ')) << "the answer was kept";

    // Zoom within 30..500 only.
    m_window->SetCurrentZooming(500);
    EXPECT_EQ(m_window->FZooming, 500);
    m_window->SetCurrentZooming(510);
    EXPECT_EQ(m_window->FZooming, 500);
    m_window->SetCurrentZooming(30);
    click(m_window->btnZmensit);
    EXPECT_EQ(m_window->FZooming, 30);
    // Back to 100 so the later screenshot uses normal size.
    m_window->SetCurrentZooming(100);

    click(m_window->btnVyhodnotitVariaci);
    EXPECT_TRUE(gvItem(generated).value("vyhodnoceno").toBool());
    screenshot(QStringLiteral("zkouseni-ucebnice-prohlizeni"));
    // "Konec" of the review goes on in the textbook: an evaluated test makes way for a new one.
    click(m_window->btnVyhodnotitVariaci);
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_EQ(m_window->pgctrlVMItems->currentWidget(), m_window->sheetVMItemGenerate);
}

TEST_P(ExamTest, ReansweringAQuestionAfterGoingBackReplacesItsStoredAnswer)
{
    // Per question, 3 right and −1 wrong, so a blank answer's points show whether the key is
    // empty.
    const int32_t unit = m_bank->TemCelek(-1, 0, 3, -1);
    const QList<int32_t> ids = m_bank->Otazky(unit, otKlas, 2, 3);
    const int32_t list = m_bank->Material(CONST_VMLIST_TYP_Test, QStringLiteral("Test"));
    testChapter(list, 1, ids, unit, 0);
    open(list);
    ASSERT_GE(m_window->FTestGVItemID, 0);
    const QVariantMap first = current();
    // Returns the checkable box of answer row aRow on the sheet currently shown.
    const auto box = [this](int aRow) { return static_cast<TkoOdpKlas *>(m_window->pnlVMItemTestOdpovedi->GetOdpovedi(aRow))->Box(); };
    // Reads the first question's stored answer, points and displayed flag fresh from the database
    // on each call.
    const auto stored = [this, &first] {
        return m_kit->rows(QStringLiteral("SELECT ZadanaOdpoved, DosazenoBodu, Zobrazeno FROM sznGVZad WHERE ID = ?"),
                           {first.value("id")}).value(0);
    };
    QTest::keyClick(box(0), Qt::Key_Space);
    click(m_window->btnOtazkaNext);
    // Leaving the question stores the ticked label, row 0 being "A".
    EXPECT_EQ(stored().value("zadanaodpoved").toString(), QStringLiteral("A"));
    click(m_window->btnOtazkaPrior);
    EXPECT_TRUE(box(0)->isChecked()) << "the stored tick comes back";
    // Back to nothing ticked, then the other way round: each leaving stores the sheet as it is.
    QTest::keyClick(box(0), Qt::Key_Space);
    click(m_window->btnOtazkaNext);
    EXPECT_EQ(stored().value("zadanaodpoved").toString(), QString());
    // With nothing ticked, the answer given is empty, which scores 3 only when the key is empty
    // too and −1 otherwise.
    EXPECT_EQ(stored().value("dosazenobodu").toInt(), first.value("spravnaodpoved").toString().isEmpty() ? 3 : -1);
    // The row's volba column follows the sheet: false after unticking, true after ticking again.
    EXPECT_EQ(odpovedi(first.value("id").toInt()).value(0).value("volba").toBool(), false);
    click(m_window->btnOtazkaPrior);
    EXPECT_FALSE(box(0)->isChecked());
    QTest::keyClick(box(0), Qt::Key_Space);
    click(m_window->btnOtazkaNext);
    EXPECT_EQ(stored().value("zadanaodpoved").toString(), QStringLiteral("A"));
    EXPECT_TRUE(odpovedi(first.value("id").toInt()).value(0).value("volba").toBool());
    EXPECT_TRUE(stored().value("zobrazeno").toBool());
    // Evaluating at the end leaves no attempt running when TearDown runs.
    click(m_window->btnVyhodnotitVariaci);
}

// The time spent is stored with the answer, in the step's transaction, and only when the clock moved since this
// window stored it: a step that has nothing new to store commits nothing (on the embedded engine: no sync of the log).
TEST_P(ExamTest, AStepStoresTheTimeSpentWithTheAnswerOnlyWhenItChanged)
{
    const int32_t unit = m_bank->TemCelek(-1, 0, 1, 0);
    const QList<int32_t> ids = m_bank->Otazky(unit, otKlas, 3, 3);
    const int32_t list = m_bank->Material(CONST_VMLIST_TYP_Test, QStringLiteral("Test"));
    testChapter(list, 1, ids, unit, 0);
    open(list);
    const int32_t test = m_window->FTestGVItemID;
    ASSERT_GE(test, 0);
    // Reads the stored attempt time as a time of day, fresh on each call.
    const auto time = [this, test] { return gvItem(test).value("time").toDateTime().time(); };
    QTest::keyClick(static_cast<TkoOdpKlas *>(m_window->pnlVMItemTestOdpovedi->GetOdpovedi(0))->Box(), Qt::Key_Space);
    m_now += 30000;
    click(m_window->btnOtazkaNext);
    // 30 s were added before leaving, so 30 s are stored in the same step as the answer.
    EXPECT_EQ(time(), QTime(0, 0, 30));
    const QVariantMap second = current();
    // The second question is not marked displayed while it is still on screen; it is marked when
    // it is left.
    EXPECT_FALSE(second.value("zobrazeno").toBool());

    // A mark the window cannot know of shows whether the time is written again.
    koAppServices->QueryExec(nullptr, QStringLiteral("UPDATE sznGVItems SET Time = ? WHERE ID = ?"),
                             QVariantList{QDateTime(QDate(1899, 12, 30), QTime(1, 0)), test});
    click(m_window->btnOtazkaPrior);
    EXPECT_TRUE(m_kit->rows(QStringLiteral("SELECT Zobrazeno FROM sznGVZad WHERE ID = ?"), {second.value("id")})
                    .value(0).value("zobrazeno").toBool()) << "the question left is stored";
    // No clock movement since the last write, so the step stores the answer but leaves the marked
    // time alone.
    EXPECT_EQ(time(), QTime(1, 0)) << "the clock did not move: the time stored is not written again";
    m_window->SaveOneOdpoved();
    EXPECT_EQ(time(), QTime(1, 0)) << "a save with nothing new writes nothing";

    m_now += 10000;
    click(m_window->btnOtazkaNext);
    // The time written is the window's own count, 30 + 10 = 40 s, not the marker plus 10.
    EXPECT_EQ(time(), QTime(0, 0, 40));
    m_now += 5000;
    click(m_window->btnVyhodnotitVariaci);
    // The evaluation writes the time once more: 40 + 5 = 45 s.
    EXPECT_EQ(time(), QTime(0, 0, 45));
}

TEST_P(ExamTest, TheLauncherListsPublishedMaterialsAndOpensTheChosenOne)
{
    const int32_t unit = m_bank->TemCelek(-1, 0, 1, 0);
    const QList<int32_t> ids = m_bank->Otazky(unit, otDopl, 2, 2);
    const int32_t shownList = m_bank->Material(CONST_VMLIST_TYP_Test, QStringLiteral("Publikovaný test"));
    testChapter(shownList, 1, ids, unit, 0);
    const int32_t hidden = m_bank->Material(CONST_VMLIST_TYP_Ucebnice, QStringLiteral("Skrytá učebnice"));
    // A textbook not published, which the launcher must leave out, so the published test is the
    // only one and is selected.
    koAppServices->QueryExec(nullptr, QStringLiteral("UPDATE sznVMList SET Publikovat = ? WHERE ID = ?"), QVariantList{false, hidden});

    TfrmVyukaZkouseniVariaci launcher;
    launcher.show();
    QApplication::processEvents();
    EXPECT_EQ(launcher.lblOsobaFullName->text(), QStringLiteral("Jan Novák"));
    // The class column name is shown with a colon added.
    EXPECT_EQ(launcher.lblZarazeniColName->text(), QStringLiteral("Třída:"));
    EXPECT_EQ(launcher.SelectedID(), shownList);
    EXPECT_TRUE(launcher.btnStart->isEnabled());
    EXPECT_TRUE(launcher.btnStart->isDefault());
    const QString folder = qEnvironmentVariable("KOLMAR_TEST_OUTPUT");
    if (!folder.isEmpty())
        launcher.grab().save(QDir(folder).filePath(QStringLiteral("zkouseni-spousteni.png")));
    int opened = 0;
    // A hook called with each examination window the launcher opens. The action is posted with the
    // window as its context, so it runs once the window is up and is dropped if the window has
    // been destroyed.
    TfrmVyukaZkouseniVariaci::OnExaminationWindow() = [&](QDialog *aWindow) {
        ++opened;
        QTimer::singleShot(0, aWindow, [aWindow, &opened] {
            auto *window = static_cast<TfrmVyukaZkouseniVariaci2 *>(aWindow);
            EXPECT_EQ(window->lblHeader->text(), QStringLiteral("Publikovaný test"));
            // First click evaluates; second is "Konec", which closes the test window.
            window->btnVyhodnotitVariaci->click();
            window->btnVyhodnotitVariaci->click();
            EXPECT_FALSE(window->isVisible());
            // The window is closed by force if it is still up, so a failed check cannot leave the
            // test hanging.
            if (window->isVisible())
                window->done(0);
        });
    };
    click(launcher.btnStart);
    // The hook is cleared so it cannot reach later tests.
    TfrmVyukaZkouseniVariaci::OnExaminationWindow() = {};
    EXPECT_EQ(opened, 1);
    // The launcher stays open after an examination so the pupil can pick another material.
    EXPECT_TRUE(launcher.isVisible());
    EXPECT_EQ(m_kit->rows(QStringLiteral("SELECT ID FROM sznGVItems WHERE Vyhodnoceno = ?"), {true}).size(), 1);
}

TEST_P(ExamTest, AfterAnExaminationTheCatalogueTakesClicksAndLogoutAgain)
{
    const int32_t unit = m_bank->TemCelek(-1, 0, 1, 0);
    const QList<int32_t> ids = m_bank->Otazky(unit, otKlas, 2, 2);
    const int32_t list = m_bank->Material(CONST_VMLIST_TYP_Test, QStringLiteral("Test"));
    testChapter(list, 1, ids, unit, 0);

    // The catalogue: the function's row starts the examination, "Odhlášení" logs out.
    QWidget catalogue;
    catalogue.setWindowTitle(QStringLiteral("Katalog"));
    auto *layout = new QVBoxLayout(&catalogue);
    auto *function = new QPushButton(QStringLiteral("Procházení výukových materiálů a zkoušení"), &catalogue);
    auto *logout = new QPushButton(QStringLiteral("Odhlášení"), &catalogue);
    layout->addWidget(function);
    layout->addWidget(logout);
    int logouts = 0;
    QObject::connect(logout, &QPushButton::clicked, &catalogue, [&logouts] { ++logouts; });
    // As the client's catalogue runs a function: hidden while it runs, shown again afterwards.
    QObject::connect(function, &QPushButton::clicked, &catalogue, [&catalogue] {
        const bool quit = QGuiApplication::quitOnLastWindowClosed();
        QGuiApplication::setQuitOnLastWindowClosed(false);
        catalogue.hide();
        koVyukaIntf->ShowZkouseniVariaci(nullptr);
        catalogue.show();
        QGuiApplication::setQuitOnLastWindowClosed(quit);
    });
    catalogue.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&catalogue));

    int examinations = 0;
    bool launcherBack = false;
    // The examination is evaluated and closed by its title bar's close; the launcher comes back and is closed.
    TfrmVyukaZkouseniVariaci::OnExaminationWindow() = [&](QDialog *aWindow) {
        ++examinations;
        QTimer::singleShot(0, aWindow, [aWindow] {
            auto *window = static_cast<TfrmVyukaZkouseniVariaci2 *>(aWindow);
            click(window->btnVyhodnotitVariaci);
            window->close();
        });
    };
    // Once the launcher is up (the module function shows a progress bar before it).
    QTimer poll;
    poll.setInterval(10);
    int polls = 0;
    QObject::connect(&poll, &QTimer::timeout, &catalogue, [&] {
        TfrmVyukaZkouseniVariaci *launcher = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *found = qobject_cast<TfrmVyukaZkouseniVariaci *>(widget); found && found->isVisible())
                launcher = found;
        // Polling stops either when the launcher is found or once the polls run out; the ASSERT
        // then fails if it was never found.
        if (!launcher && ++polls < 500)
            return;
        poll.stop();
        ASSERT_TRUE(launcher);
        click(launcher->btnStart);
        // Checked right after the examination returns: the launcher must still be visible.
        launcherBack = launcher->isVisible();
        // The person closes the launcher later, from its own event loop.
        QTimer::singleShot(0, launcher, [launcher] { click(launcher->btnCancel); });
    });
    poll.start();
    click(function);
    TfrmVyukaZkouseniVariaci::OnExaminationWindow() = {};
    EXPECT_EQ(examinations, 1);
    EXPECT_TRUE(launcherBack) << "the launcher comes back for the next material";
    EXPECT_EQ(m_kit->rows(QStringLiteral("SELECT ID FROM sznGVItems WHERE Vyhodnoceno = ?"), {true}).size(), 1);
    // No modal window may be left up, or the catalogue would not take input.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    for (QWidget *widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(widget->isVisible() && widget != &catalogue && widget->isModal()) << qPrintable(widget->objectName());

    // The catalogue takes a click and "Odhlášení" again.
    catalogue.activateWindow();
    // Both a mouse click and the space key must reach the catalogue again; each adds one logout.
    QTest::mouseClick(logout, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(logouts, 1);
    QTest::keyClick(logout, Qt::Key_Space);
    EXPECT_EQ(logouts, 2);
}

TEST_P(ExamTest, AServerRestartMidExaminationLosesNoAnswerAndThePupilGoesOn)
{
    // Only the PostgreSQL cluster can be stopped and started.
    if (GetParam() != TestEngine::Postgres)
        GTEST_SKIP() << "only a database server can be restarted";
    const int32_t unit = m_bank->TemCelek(-1, 0, 1, 0);
    const QList<int32_t> ids = m_bank->Otazky(unit, otKlas, 3, 5);
    const int32_t list = m_bank->Material(CONST_VMLIST_TYP_Test, QStringLiteral("Test"));
    testChapter(list, 1, ids, unit, 0);
    open(list);
    const int32_t test = m_window->FTestGVItemID;
    ASSERT_GE(test, 0);
    // Gives the box of row aRow focus, then toggles it with space.
    const auto tick = [this](int aRow) {
        QWidget *box = static_cast<TkoOdpKlas *>(m_window->pnlVMItemTestOdpovedi->GetOdpovedi(aRow))->Box();
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
    };
    // The IDs of the questions answered, in order, matched later to letters: row 0 ticks "A", row
    // 1 "B", row 2 "C".
    QStringList given;
    tick(0);
    given << current().value("id").toString();
    click(m_window->btnOtazkaNext);
    tick(1);
    given << current().value("id").toString();
    const QString onScreen = m_window->lblOtazkaID->text();

    // The server goes away: "Další otázka" cannot save; the pupil stays on the question, told once in Czech.
    ASSERT_TRUE(PgCluster::instance().stopServer()) << qPrintable(PgCluster::instance().errorText());
    m_presenter->shown.clear();
    // With the server down, storing fails: the question on screen stays, both navigation buttons
    // stay enabled, and one message is shown.
    click(m_window->btnOtazkaNext);
    EXPECT_EQ(m_window->lblOtazkaID->text(), onScreen);
    EXPECT_TRUE(m_window->btnOtazkaNext->isEnabled());
    EXPECT_TRUE(m_window->btnOtazkaPrior->isEnabled());
    ASSERT_EQ(m_presenter->shown.size(), 1) << qPrintable(m_presenter->shown.join('\n'));
    EXPECT_TRUE(m_presenter->shown[0].startsWith(QStringLiteral("Spojení s databází je přerušeno"))) << qPrintable(m_presenter->shown[0]);
    // The message must be the module's own Czech text; the word "server" would mean the client
    // library's text got through.
    EXPECT_FALSE(m_presenter->shown[0].contains(QStringLiteral("server"))) << "no text of the client library";
    // A second try during the same outage adds no message.
    click(m_window->btnOtazkaNext);
    EXPECT_EQ(m_window->lblOtazkaID->text(), onScreen);
    EXPECT_EQ(m_presenter->shown.size(), 1) << "one message for the whole outage";
    EXPECT_TRUE(static_cast<TkoOdpKlas *>(m_window->pnlVMItemTestOdpovedi->GetOdpovedi(1))->Box()->isChecked())
        << "the answer stays on screen";

    // Back: the next "Další otázka" that reaches the server stores the answer and goes on.
    ASSERT_TRUE(PgCluster::instance().startServer()) << qPrintable(PgCluster::instance().errorText());
    // The connection may take time to come back, so "Další otázka" is retried up to 60 times,
    // waiting 200 ms after each failed try.
    int tries = 0;
    while (m_window->lblOtazkaID->text() == onScreen && tries++ < 60) {
        ASSERT_TRUE(m_window->btnOtazkaNext->isEnabled());
        click(m_window->btnOtazkaNext);
        if (m_window->lblOtazkaID->text() == onScreen)
            QTest::qWait(200);
    }
    ASSERT_NE(m_window->lblOtazkaID->text(), onScreen) << qPrintable(m_presenter->shown.join('\n'));
    tick(2);
    given << current().value("id").toString();
    click(m_window->btnOtazkaNext);
    click(m_window->btnVyhodnotitVariaci);
    EXPECT_TRUE(gvItem(test).value("vyhodnoceno").toBool());
    QHash<QString, QVariantMap> stored;
    for (const QVariantMap &row : zadani(test))
        stored.insert(row.value("id").toString(), row);
    const QStringList letters{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    // All three answers are stored, including the one given during the outage, each marked
    // displayed.
    for (int i = 0; i < given.size(); ++i) {
        EXPECT_EQ(stored.value(given[i]).value("zadanaodpoved").toString(), letters[i]) << i;
        EXPECT_TRUE(stored.value(given[i]).value("zobrazeno").toBool()) << i;
    }
    // The single outage message is still the only message shown, also after the server came back.
    EXPECT_EQ(m_presenter->shown.size(), 1) << qPrintable(m_presenter->shown.join('\n'));
}

// A test of two questions of one kind, evaluated from the window: what the student does with the first one
// (the second is answered only when aDruha says so, otherwise never displayed), and the stored result.
struct EvaluationCase
{
    // Shown in the trace of any failure, and also used as the material's name.
    const char *name;
    // Question kind of both questions.
    int typ;
    int bodovani; // 0 per question, 1 per answer
    // Points for a right answer.
    int spravne;
    // Points for a wrong answer; it can be negative.
    int chyba;
    int odpovedi; // answer rows of each question
    // Action taken on the first question.
    Akce prvni;
    bool druha;   // the second question displayed (and left blank)
    // Expected stored minimum: for example 2 questions × 4 rows × −1 = −8 would be the per-answer
    // minimum with −1 points, while per question it is 2 × chyba.
    int minBodu;
    int maxBodu;
    // Expected stored total, equal to the sum of the questions' stored points.
    int pocetBodu;
    // Expected percentage. Each entry in the table equals (pocetBodu − minBodu) / (maxBodu −
    // minBodu) in percent, rounded; for example 3 of 0..8 is 37.5 and is listed as 38.
    int uspesnost;
};

TEST_P(ExamTest, AQuestionNeverDisplayedScoresItsMinimumAndADisplayedOneItsAnswer)
{
    // maxBodu is 2 questions times their best points: 2 × 4 × 1 = 8 per answer and 2 × 2 = 4 per
    // question. A question never displayed scores its minimum, so for a per-question unit with
    // untouched first and unseen second, both give −1: −2.
    const QList<EvaluationCase> cases{
        {"per answer, first untouched, second unseen", otKlas, 1, 1, 0, 4, Akce::Nic, false, 0, 8, 3, 38},
        {"per answer, first right, second unseen", otKlas, 1, 1, 0, 4, Akce::Spravne, false, 0, 8, 4, 50},
        {"per answer, both seen and blank", otKlas, 1, 1, 0, 4, Akce::Nic, true, 0, 8, 6, 75},
        {"per question, first untouched, second unseen", otKlas, 0, 2, -1, 4, Akce::Nic, false, -2, 4, -2, 0},
        {"per question, first right, second seen blank", otKlas, 0, 2, -1, 4, Akce::Spravne, true, -2, 4, 1, 50},
        {"picture per answer, second unseen", otObr, 1, 1, 0, 3, Akce::Nic, false, 0, 6, 2, 33},
        {"matching per answer, negative, second unseen", otPrir, 1, 1, -1, 2, Akce::Nic, false, -4, 4, -4, 0},
        {"ordering in key order, second unseen", otSer, 1, 1, 0, 1, Akce::Nic, false, 0, 2, 1, 50},
        {"fill-in right, second unseen", otDopl, 0, 1, 0, 1, Akce::Spravne, false, 0, 2, 1, 50},
    };
    for (const EvaluationCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own unit, questions and material, so results from earlier cases
        // cannot mix in.
        const int32_t unit = m_bank->TemCelek(-1, c.bodovani, c.spravne, c.chyba);
        const QList<int32_t> ids = m_bank->Otazky(unit, c.typ, 2, c.odpovedi);
        const int32_t list = m_bank->Material(CONST_VMLIST_TYP_Test, QString::fromUtf8(c.name));
        testChapter(list, 1, ids, unit, 0);
        open(list);
        const int32_t test = m_window->FTestGVItemID;
        ASSERT_GE(test, 0) << qPrintable(m_presenter->shown.join('\n'));
        answer(c.prvni);
        if (c.druha) {
            click(m_window->btnOtazkaNext);
            answer(Akce::Nic);
        }
        click(m_window->btnVyhodnotitVariaci);
        const QVariantMap result = gvItem(test);
        ASSERT_TRUE(result.value("vyhodnoceno").toBool());
        EXPECT_EQ(result.value("minbodu").toInt(), c.minBodu);
        EXPECT_EQ(result.value("maxbodu").toInt(), c.maxBodu);
        EXPECT_EQ(result.value("pocetbodu").toInt(), c.pocetBodu);
        EXPECT_EQ(result.value("uspesnost").toInt(), c.uspesnost);
        // Only the questions displayed are counted: one, or two when the second was visited.
        EXPECT_EQ(result.value("pocetzobrazenych").toInt(), c.druha ? 2 : 1);
        // The stored points of the questions add up to the result: the unseen one is stored with its minimum.
        int sum = 0;
        for (const QVariantMap &row : zadani(test))
            sum += row.value("dosazenobodu").toInt();
        EXPECT_EQ(sum, c.pocetBodu);
        // The results' recalculation comes to the same totals.
        koAppServices->QueryExec(nullptr, QStringLiteral("UPDATE sznGVItems SET PocetBodu = ?, Uspesnost = ? WHERE ID = ?"),
                                 QVariantList{99, 99, test});
        koVyukaPrepocitatVysledky();
        EXPECT_EQ(gvItem(test).value("pocetbodu").toInt(), c.pocetBodu);
        EXPECT_EQ(gvItem(test).value("uspesnost").toInt(), c.uspesnost);
        // The window is deleted here and the pointer cleared so the next case opens a fresh one
        // and TearDown does not delete it twice.
        m_window->close();
        delete m_window;
        m_window = nullptr;
    }
}

namespace {

// A program holding the lock of attempt aGVItemID: a child process whose process ID the lock names, as a
// program examining it would; killed with SIGKILL it leaves the lock behind, stale.
class LockHolder
{
public:
    // Starts a sleeping child that runs for 60 s, then writes the lock file as three lines: the
    // child's process ID, a program name and the host name. If the file cannot be opened, no lock
    // is written.
    explicit LockHolder(int32_t aGVItemID) : m_name(koVyukaAttemptLockName(aGVItemID))
    {
        m_process.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        m_process.waitForStarted();
        QFile lock(m_name);
        if (lock.open(QIODevice::WriteOnly | QIODevice::Truncate))
            lock.write(QStringLiteral("%1\nsleep\n%2\n").arg(m_process.processId()).arg(QSysInfo::machineHostName()).toUtf8());
    }
    // The child is killed and the lock file removed, so no lock outlives the holder.
    ~LockHolder()
    {
        kill();
        QFile::remove(m_name);
    }
    // True while the child still runs; a test checks this before relying on the lock.
    bool running() const { return m_process.state() == QProcess::Running; }
    // Does nothing when the child has already ended. SIGKILL gives the child no chance to clean
    // up, so the lock file stays behind with a process ID that no longer runs.
    void kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished();
    }

private:
    QString m_name;
    QProcess m_process;
};

} // namespace

TEST_P(ExamTest, AnAttemptIsRecordedAtItsStartAndResumedByTheSamePersonAfterTheProgramWasKilled)
{
    const int32_t unit = m_bank->TemCelek(-1, 0, 1, 0);
    const QList<int32_t> ids = m_bank->Otazky(unit, otKlas, 5, 3);
    const int32_t list = m_bank->Material(CONST_VMLIST_TYP_Test, QStringLiteral("Test"));
    // A ten-minute limit, so the time left after resuming can be checked.
    testChapter(list, 1, ids, unit, 10);
    open(list);
    const int32_t test = m_window->FTestGVItemID;
    ASSERT_GE(test, 0);
    // Recorded with its person, class and computer as it starts.
    QVariantMap attempt = gvItem(test);
    EXPECT_FALSE(attempt.value("vyhodnoceno").toBool());
    EXPECT_EQ(attempt.value("fullname").toString(), QStringLiteral("Jan Novák"));
    EXPECT_EQ(attempt.value("osobaid").toInt(), 7);
    EXPECT_EQ(attempt.value("zarazeniid").toInt(), 3);
    EXPECT_EQ(attempt.value("zarazeni").toString(), QStringLiteral("4.A"));
    EXPECT_EQ(attempt.value("pcident").toString(), LocalComputerName().left(100));

    // Two questions answered; 90 s on the clock when the second is left, then the program is gone.
    QStringList answered;
    for (int i = 0; i < 2; ++i) {
        answered << current().value("id").toString();
        QTest::keyClick(static_cast<TkoOdpKlas *>(m_window->pnlVMItemTestOdpovedi->GetOdpovedi(0))->Box(), Qt::Key_Space);
        // 45 s per question: 90 s on the clock when the second question is left.
        m_now += 45000;
        click(m_window->btnOtazkaNext);
    }
    const QString third = m_window->lblOtazkaID->text();
    // Deleted without evaluating, as if the program had ended; the attempt stays unevaluated in
    // the database.
    delete m_window;
    m_window = nullptr;

    {
        // A program on this computer still examines it: a second examination is refused.
        LockHolder holder(test);
        ASSERT_TRUE(holder.running());
        m_presenter->shown.clear();
        open(list);
        // A running process named in the lock blocks a second examination: no attempt ID, one
        // message, and no new variation.
        EXPECT_EQ(m_window->FTestGVItemID, CONST_GENERATE_Chyba);
        ASSERT_EQ(m_presenter->shown.size(), 1);
        EXPECT_TRUE(m_presenter->shown[0].contains(QStringLiteral("druhé zkoušení"))) << qPrintable(m_presenter->shown[0]);
        EXPECT_FALSE(m_window->IsExamining());
        EXPECT_EQ(count(QStringLiteral("sznGVItems")), 1) << "no second variation";
        delete m_window;
        m_window = nullptr;

        // Killed (SIGKILL): the same person goes on in the same variation, at the third question, the answers kept
        // and the 90 s counted.
        holder.kill();
        m_presenter->shown.clear();
        // An hour added while the program was down; the stored 90 s must not grow by it.
        m_now += 3600000; // the time the program was down does not count
        open(list);
    }
    EXPECT_TRUE(m_presenter->shown.isEmpty()) << qPrintable(m_presenter->shown.join('\n'));
    ASSERT_EQ(m_window->FTestGVItemID, test);
    EXPECT_EQ(count(QStringLiteral("sznGVItems")), 1);
    EXPECT_EQ(m_window->TestMode(), omZkouseni);
    EXPECT_EQ(m_window->lblOtazkaID->text(), third);
    // 600 − 90 = 510 s left, shown as 0:08:30.
    EXPECT_EQ(m_window->lblTimeLimit->text(), QStringLiteral("0:08:30"));
    click(m_window->btnOtazkaPrior);
    EXPECT_TRUE(static_cast<TkoOdpKlas *>(m_window->pnlVMItemTestOdpovedi->GetOdpovedi(0))->Box()->isChecked())
        << "the answer given before comes back";
    click(m_window->btnOtazkaNext);
    m_now += 10000;
    click(m_window->btnVyhodnotitVariaci);
    attempt = gvItem(test);
    EXPECT_TRUE(attempt.value("vyhodnoceno").toBool());
    // 90 s before the kill plus 10 s now: 0:01:40.
    EXPECT_EQ(attempt.value("time").toDateTime().time(), QTime(0, 1, 40));
    for (const QVariantMap &row : zadani(test)) {
        if (answered.contains(row.value("id").toString())) {
            // Both questions answered before the kill kept their tick on row 0, "A".
            EXPECT_EQ(row.value("zadanaodpoved").toString(), QStringLiteral("A"));
        }
    }
    // Evaluated, the chapter makes a new attempt.
    delete m_window;
    m_window = nullptr;
    open(list);
    // An evaluated attempt is not resumed, so opening the material again generates a new one.
    EXPECT_NE(m_window->FTestGVItemID, test);
    EXPECT_GE(m_window->FTestGVItemID, 0);
}

// The attempt is generated and stored with its person, class and computer in one transaction: when its person
// cannot be stored, nothing of it is left (a nameless attempt could never be resumed nor seen in the results).
TEST_P(ExamTest, AnAttemptIsNeverStoredWithoutItsPerson)
{
    const int32_t unit = m_bank->TemCelek(-1, 0, 1, 0);
    const QList<int32_t> ids = m_bank->Otazky(unit, otKlas, 3, 3);
    const int32_t list = m_bank->Material(CONST_VMLIST_TYP_Test, QStringLiteral("Test"));
    testChapter(list, 1, ids, unit, 0);
    // The trigger is in place before generation, so storing the person on the new attempt fails;
    // the test then checks that the rest is gone too.
    refuseUpdates(true);
    open(list);
    EXPECT_EQ(m_window->FTestGVItemID, CONST_GENERATE_Chyba);
    ASSERT_EQ(m_presenter->shown.size(), 1) << qPrintable(m_presenter->shown.join('\n'));
    // The message shown carries the database error raised by the trigger.
    EXPECT_TRUE(m_presenter->shown[0].contains(QStringLiteral("odmítnut testem"))) << qPrintable(m_presenter->shown[0]);
    EXPECT_EQ(count(QStringLiteral("sznGVItems")), 0) << "no attempt without its person";
    EXPECT_EQ(count(QStringLiteral("sznGVZad")), 0);
    EXPECT_EQ(count(QStringLiteral("sznGVOdp")), 0);
    delete m_window;
    m_window = nullptr;

    refuseUpdates(false);
    m_presenter->shown.clear();
    open(list);
    const int32_t test = m_window->FTestGVItemID;
    ASSERT_GE(test, 0) << qPrintable(m_presenter->shown.join('\n'));
    EXPECT_EQ(count(QStringLiteral("sznGVItems")), 1);
    EXPECT_EQ(gvItem(test).value("fullname").toString(), QStringLiteral("Jan Novák"));
    // Evaluated so the attempt does not stay open into TearDown.
    click(m_window->btnVyhodnotitVariaci);
}

TEST_P(ExamTest, ASecondExaminationOfOnePersonInOneTestIsRefused)
{
    const int32_t unit = m_bank->TemCelek(-1, 0, 1, 0);
    const QList<int32_t> ids = m_bank->Otazky(unit, otKlas, 2, 3);
    const int32_t list = m_bank->Material(CONST_VMLIST_TYP_Test, QStringLiteral("Test"));
    testChapter(list, 1, ids, unit, 0);
    open(list);
    const int32_t test = m_window->FTestGVItemID;
    ASSERT_GE(test, 0);
    // The first window stays fixture-owned through m_window; the second is owned by the
    // unique_ptr.
    TfrmVyukaZkouseniVariaci2 *first = m_window;
    m_presenter->shown.clear();
    auto second = std::make_unique<TfrmVyukaZkouseniVariaci2>();
    second->FVMListID = list;
    second->show();
    QApplication::processEvents();
    // Same person, same list, attempt still running: the second window gets no attempt and shows
    // exactly the module's message _STR_Zk_PokusBezi.
    EXPECT_EQ(second->FTestGVItemID, CONST_GENERATE_Chyba);
    ASSERT_EQ(m_presenter->shown.size(), 1);
    EXPECT_EQ(m_presenter->shown[0], QString::fromUtf8(_STR_Zk_PokusBezi));
    second->close();
    // The refused window closes without asking, since it examines nothing.
    EXPECT_FALSE(second->isVisible());
    second.reset();
    click(first->btnVyhodnotitVariaci);
    EXPECT_EQ(m_kit->rows(QStringLiteral("SELECT ID FROM sznGVItems WHERE Vyhodnoceno = ?"), {true}).size(), 1);
    EXPECT_EQ(count(QStringLiteral("sznGVItems")), 1);

    // The same test started on another computer and not finished there is not examined here either.
    koAppServices->QueryExec(nullptr, QStringLiteral("UPDATE sznGVItems SET Vyhodnoceno = ?, PCIdent = ? WHERE ID = ?"),
                             QVariantList{false, QStringLiteral("ucebna-12"), test});
    m_presenter->shown.clear();
    delete m_window;
    m_window = nullptr;
    open(list);
    EXPECT_EQ(m_window->FTestGVItemID, CONST_GENERATE_Chyba);
    ASSERT_EQ(m_presenter->shown.size(), 1);
    EXPECT_TRUE(m_presenter->shown[0].contains(QStringLiteral("ucebna-12"))) << qPrintable(m_presenter->shown[0]);
}

TEST_P(ExamTest, SigtermSavesTheAnswerOnScreenFirst)
{
    const int32_t unit = m_bank->TemCelek(-1, 0, 1, 0);
    const QList<int32_t> ids = m_bank->Otazky(unit, otKlas, 3, 3);
    const int32_t list = m_bank->Material(CONST_VMLIST_TYP_Test, QStringLiteral("Test"));
    testChapter(list, 1, ids, unit, 0);
    open(list);
    ASSERT_GE(m_window->FTestGVItemID, 0);
    const QString id = current().value("id").toString();
    QTest::keyClick(static_cast<TkoOdpKlas *>(m_window->pnlVMItemTestOdpovedi->GetOdpovedi(1))->Box(), Qt::Key_Space);
    int ended = 0;
    // The termination action replaces the process's normal ending, so the test keeps running after
    // SIGTERM and can count the calls.
    koVyukaSetTerminationAction([&ended] { ++ended; });
    ::kill(::getpid(), SIGTERM);
    // The signal is handled asynchronously, so the test waits up to 100 × 10 ms for the action.
    for (int i = 0; i < 100 && ended == 0; ++i)
        QTest::qWait(10);
    koVyukaSetTerminationAction({});
    EXPECT_EQ(ended, 1);
    const QVariantMap stored = m_kit->rows(QStringLiteral("SELECT * FROM sznGVZad WHERE ID = ?"), {id}).value(0);
    // Row 1 was ticked, so "B" is stored and the question marked displayed before the action runs.
    EXPECT_EQ(stored.value("zadanaodpoved").toString(), QStringLiteral("B"));
    EXPECT_TRUE(stored.value("zobrazeno").toBool());
    click(m_window->btnVyhodnotitVariaci);
}

TEST_P(ExamTest, EnterInAFillInAnswerGoesToTheNextQuestion)
{
    const int32_t unit = m_bank->TemCelek(-1, 0, 1, 0);
    const QList<int32_t> ids = m_bank->Otazky(unit, otDopl, 3, 1);
    const int32_t list = m_bank->Material(CONST_VMLIST_TYP_Test, QStringLiteral("Test"));
    testChapter(list, 1, ids, unit, 0);
    open(list);
    ASSERT_GE(m_window->FTestGVItemID, 0);
    // A question left by the button first: the button has had the focus.
    click(m_window->btnOtazkaNext);
    const QString first = current().value("id").toString();
    QLineEdit *edit = static_cast<TkoOdpDopl *>(m_window->pnlVMItemTestOdpovedi->GetOdpovedi(0))->Edit();
    click(edit);
    ASSERT_TRUE(edit->hasFocus());
    // Keys go to whichever widget has focus, as they would for a person typing.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Brno"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_NE(current().value("id").toString(), first) << "Enter is \"Další otázka\"";
    // Return stored what was typed as the answer to the question it left.
    EXPECT_EQ(m_kit->rows(QStringLiteral("SELECT ZadanaOdpoved FROM sznGVZad WHERE ID = ?"), {first}).value(0).value("zadanaodpoved").toString(),
              QStringLiteral("Brno"));
    click(m_window->btnVyhodnotitVariaci);
}

TEST_P(ExamTest, TheResultSheetShowsThePicturesOfPictureChoiceAnswers)
{
    const int32_t unit = m_bank->TemCelek(-1, 1, 1, 0);
    const QList<int32_t> ids = m_bank->Otazky(unit, otObr, 1, 3);
    // A small solid-colour PNG put on every answer row of the only question, so each generated row
    // must carry a non-empty picture.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    koAppServices->QueryExec(nullptr, QStringLiteral("UPDATE sznOdpObr SET Obrazek = ? WHERE OtazkaID = ?"),
                             QVariantList{png, ids.first()});
    const int32_t list = m_bank->Material(CONST_VMLIST_TYP_Test, QStringLiteral("Obrázky"));
    testChapter(list, 1, ids, unit, 0);
    open(list);
    const int32_t test = m_window->FTestGVItemID;
    ASSERT_GE(test, 0);
    int withPicture = 0;
    for (const QVariantMap &row : odpovedi(zadani(test).value(0).value("id").toInt()))
        withPicture += row.value("obrazek").toByteArray().isEmpty() ? 0 : 1;
    ASSERT_EQ(withPicture, 3) << "the generated rows carry their pictures";
    answer(Akce::Spravne);
    click(m_window->btnVyhodnotitVariaci);
    ASSERT_TRUE(gvItem(test).value("vyhodnoceno").toBool());

    const std::unique_ptr<TkoReport> report = koVyukaVysledkyReport();
    report->SetDatabaseMapper(&m_kit->server().Connection(false));
    // The report reads its records and parameters from the global gReportInfo, which is set only
    // around Generate and cleared right after, whether or not it succeeded.
    gReportInfo.Report = report.get();
    gReportInfo.SetRecords(QString::number(test));
    gReportInfo.SetParams(QString());
    QString error;
    const auto pages = report->Generate(&error);
    gReportInfo.Clear();
    ASSERT_TRUE(pages) << error.toStdString();
    // One picture item per answer row: three items, none with a null image.
    const auto pictures = pages->itemsOf("dtObrObrazek");
    ASSERT_EQ(pictures.size(), 3u);
    for (const auto &[page, item] : pictures)
        EXPECT_FALSE(item->image.isNull());
}

// Every test runs once per engine; the parameter names show up in the test names as Sqlite and
// Postgres.
INSTANTIATE_TEST_SUITE_P(Engines, ExamTest, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &aInfo) { return aInfo.param == TestEngine::Sqlite ? "Sqlite" : "Postgres"; });
