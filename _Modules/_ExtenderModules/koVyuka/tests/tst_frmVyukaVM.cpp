/*
 * Drives the teaching-materials window TfrmVyukaVM through simulated mouse and keyboard input and
 * checks both its widgets and the rows it writes, once on SQLite and once on PostgreSQL. A Person
 * object holds a queue of steps that a 5 ms timer tries in order, so menus and modal dialogs
 * opened by a click are answered from inside their own event loops. SetUp installs the modules,
 * seeds two units with open and test questions, and sends every message box to a handler that
 * records it, notes whether a transaction was open, and answers from a queue. Each test opens the
 * window, acts through helpers that call Settle after each step so queued steps finish before
 * assertions read the database, and then compares the stored rows. A few tests call TkoVMStore and
 * the deletion module directly, and two check the question-preview report and its shipped
 * template.
 */
#include "koVyukaTestFixture.h"

#include "../dmVyukaDeleteUnit.h"
#include "../frmVyukaVMData.h"
#include "../frmVyukaVMUnit.h"
#include "../popVyukaVMSelectTemCelek.h"
#include "../repVyukaPreviewOtazkyUnit.h"

#include <koApplicationServices.h>
#include <koDBTreeList.h>
#include <koDataSet.h>
#include <koDataSource.h>
#include <koFormHeader.h>
#include <koMsgDisp.h>
#include <koInnerRichMemo.h>
#include <koRichMemo.h>
#include <koRichTextClipboard.h>
#include <koTestMain.h>
#include <koTestPictures.h>
#include <ReportPageCache.h>
#include <ReportPreview.h>
#include <ReportTemplate.h>
#include <koReport.h>
#include <SqlConnection.h>
#include <SqlDialect.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <deque>
#include <functional>

namespace {

// Types text as a keyboard sends it: one key event per character with the character as its text.
void typeText(QWidget *aWidget, const QString &aText)
{
    for (const QChar ch : aText) {
        // Qt key codes for A–Z and 0–9 equal the upper-case ASCII codes, so both 'a' and 'A' give
        // Qt::Key_A and '7' gives Qt::Key_7; an accented letter such as 'ř' is above 127 and gets
        // key 0, so the editor must take it from the event's text.
        const int key = ch.isLetterOrNumber() && ch.unicode() < 128 ? ch.toUpper().unicode() : 0;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        // sendEvent delivers straight to aWidget and returns after it was handled, so each
        // character is in the editor before the next is sent and the focus widget is not
        // consulted.
        QApplication::sendEvent(aWidget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(aWidget, &release);
    }
}

// What a person does next when a menu or a modal window comes up; the steps run from a timer, so they also run
// inside the nested loops of menus and dialogs.
class Person : public QObject
{
public:
    // The timer runs from construction for the life of the object, so a queued step is tried every
    // 5 ms whenever any event loop is running: the test's qWait, a menu's loop or a dialog's exec.
    Person()
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // Only the front step is tried; one that returns false stays at the front and is
            // retried on the next tick, so a later step never runs before an earlier one has found
            // its window.
            if (!m_steps.empty() && m_steps.front()())
                m_steps.pop_front();
        });
        m_timer.start();
    }
    // A step returns true once it has acted and false while what it waits for has not come up yet.
    void Then(std::function<bool()> aStep) { m_steps.push_back(std::move(aStep)); }
    // True when every queued step has returned true; Settle polls it.
    bool Done() const { return m_steps.empty(); }
    // Empties the queue so no step still waiting for its window runs afterwards.
    void Clear() { m_steps.clear(); }

    void ChooseInMenu(QAction *aItem)
    {
        // The step waits for the active popup to be a QMenu that holds aItem, so a step queued
        // before the click that opens the menu simply retries until the menu is there.
        Then([aItem] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu || !menu->actions().contains(aItem))
                return false;
            // The click is posted with the menu as context, so the step returns first and the
            // menu's own loop delivers the click; if the menu is destroyed before the timer fires,
            // the call is dropped.
            QTimer::singleShot(0, menu, [menu, aItem] {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(aItem).center());
            });
            return true;
        });
    }
    // Types into the one-value editor of the text and media module and confirms with OK.
    void AnswerValue(const QString &aValue)
    {
        Then([aValue] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            // The window under test may itself be the active modal widget, as Settle allows, so it
            // is excluded and the step keeps waiting for some other visible dialog.
            if (!dialog || !dialog->isVisible() || qobject_cast<TfrmVyukaVM *>(dialog))
                return false;
            QTimer::singleShot(0, dialog, [dialog, aValue] {
                // The value goes into the first QLineEdit found. Selecting all first makes the
                // typed text replace the old one; for an empty value the line is cleared, since
                // typing nothing would leave the old text in place.
                if (auto *line = dialog->findChild<QLineEdit *>()) {
                    line->selectAll();
                    if (aValue.isEmpty())
                        line->clear();
                    typeText(line, aValue);
                }
                // The dialog is confirmed by clicking every button captioned "&OK" (mnemonic
                // ampersand included); a dialog with no such button is left open while the step
                // already counts as done.
                for (auto *button : dialog->findChildren<QPushButton *>())
                    if (button->text() == QStringLiteral("&OK"))
                        QTest::mouseClick(button, Qt::LeftButton);
            });
            return true;
        });
    }
    // Chooses a unit in the unit picker by a click on its node, then OK.
    void PickUnit(int32_t aUnit)
    {
        Then([aUnit] {
            // The step waits until the active modal widget is the unit picker, so it can be queued
            // before the click that opens it.
            auto *picker = qobject_cast<TpopVyukaVMSelectTemCelek *>(QApplication::activeModalWidget());
            if (!picker || !picker->isVisible())
                return false;
            QTimer::singleShot(0, picker, [picker, aUnit] {
                // The unit is set through SetSelectedID and then OK is clicked, both in one posted
                // call, after the picker's own loop has started.
                picker->SetSelectedID(aUnit);
                QTest::mouseClick(picker->btnOk, Qt::LeftButton);
            });
            return true;
        });
    }

private:
    // Owned by the Person and started in the constructor; its timeout runs the front step.
    QTimer m_timer;
    // Steps in the order they were queued; the front one is the one being tried.
    std::deque<std::function<bool()>> m_steps;
};

} // namespace

// Units: Algebra with four open and six test questions, Geometrie with three open and four test questions.
class VyukaVMWindowTest : public VyukaTest
{
protected:
    void SetUp() override
    {
        VyukaTest::SetUp();
        // When the base fixture has marked the test skipped, no module is installed and no rows
        // are made, so the tests below must not rely on SetUp having run in that case.
        if (IsSkipped())
            return;
        ASSERT_TRUE(InstallAll());
        // A failed install prints every message shown so far, which carries the reason given by
        // the module manager.
        ASSERT_TRUE(m_kit->manager().InstallModule(QStringLiteral("koTextAndMedia.so")))
            << qPrintable(m_kit->shown().join('\n'));
        // Every message box goes through this handler instead of a real dialog: caption and text
        // are appended to shown() so tests can check the last message, and the answer is taken
        // front first from m_answers. For example m_answers = {mrNo} answers the first question No
        // and any later one by the default below.
        m_kit->manager().koMessageDispatcher()->OnShowMsgDlgEvent =
            [this](TkoMessageDispatcher *, const QString &aCaption, const QString &aText, TkoMsgDlgType,
                   TkoMsgDlgButtons aButtons) {
                m_kit->shown().append(aCaption + QStringLiteral(" | ") + aText);
                // A question is asked with nothing of the database held for the answer.
                m_transactionAtQuestion = m_transactionAtQuestion || koAppServices->TransactionInrogress();
                if (!m_answers.empty()) {
                    const TkoModalResult answer = m_answers.front();
                    m_answers.pop_front();
                    return answer;
                }
                // Without a queued answer, a box offering Yes gets Yes and any other gets OK, so
                // confirmations go ahead unless a test queues otherwise.
                return aButtons.Contains(mbYes) ? mrYes : mrOk;
            };
        // Both units are top level (ParentID -1); their IDs are kept in algebra and geometrie for
        // rules and unit pickers.
        algebra = insert("sznTemCelky", {{"Nazev", QStringLiteral("Algebra")}, {"ParentID", -1}});
        geometrie = insert("sznTemCelky", {{"Nazev", QStringLiteral("Geometrie")}, {"ParentID", -1}});
        // Open questions: CustID numbers them 1 to 4 within Algebra and 1 to 3 within Geometrie;
        // pAlgebra and pGeometrie keep their IDs in insertion order.
        for (int i = 0; i < 4; ++i)
            pAlgebra << insert("sznPriklady", {{"TemCelekID", algebra}, {"CustID", i + 1}});
        for (int i = 0; i < 3; ++i)
            pGeometrie << insert("sznPriklady", {{"TemCelekID", geometrie}, {"CustID", i + 1}});
        // TypOtazky alternates 0 and 4 over the six Algebra test questions, so oAlgebra indexes 0,
        // 2 and 4 are kind 0 and 1, 3 and 5 are kind 4; the preview test later changes index 2 to
        // kind 1. Every Geometrie question is kind 0.
        for (int i = 0; i < 6; ++i)
            oAlgebra << insert("sznOtazky", {{"TemCelekID", algebra}, {"TypOtazky", i % 2 == 0 ? 0 : 4}});
        for (int i = 0; i < 4; ++i)
            oGeometrie << insert("sznOtazky", {{"TemCelekID", geometrie}, {"TypOtazky", 0}});
    }
    void TearDown() override
    {
        // The queue is emptied before the window is deleted, so no pending step can act on it
        // afterwards.
        m_person.Clear();
        if (m_window) {
            m_window->hide();
            delete m_window;
        }
    }

    void Open()
    {
        // A new window for each test; m_window owns it until TearDown deletes it.
        m_window = new TfrmVyukaVM;
        // the size it opens with on a screen of 1366 x 768 (the test's own screen is smaller)
        m_window->resize(1280, 720);
        m_window->show();
        m_window->activateWindow();
        // Clicks and key presses below go to the active window and its focus widget, so activation
        // is awaited; processEvents then lets queued layout and loading events run before the
        // first assertion.
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_window));
        QApplication::processEvents();
    }
    // Waits for the person's steps; then the window is the active one again, as the window manager makes it
    // after a menu or a dialog has closed (the offscreen platform has none).
    void Settle()
    {
        // Waits at most 200 × 5 ms, about one second, for every queued step; a step whose window
        // never comes up stops being waited for then, though it stays queued.
        for (int i = 0; i < 200 && !m_person.Done(); ++i)
            QTest::qWait(5);
        QApplication::processEvents();
        // The window is reactivated only when nothing else should hold activation: no popup open
        // and no modal widget other than the window itself, since activating it over a dialog
        // would take the keyboard away from the dialog.
        if (m_window && m_window->isVisible() && !m_window->isActiveWindow() && !QApplication::activePopupWidget()
            && (!QApplication::activeModalWidget() || QApplication::activeModalWidget() == m_window)) {
            m_window->activateWindow();
            (void)QTest::qWaitForWindowActive(m_window, 1000);
        }
    }
    void Click(QAction *aItem)
    {
        QWidget *button = nullptr;
        // The action's button is looked up in every visible tool bar; if several hold it, the last
        // one found is clicked.
        for (QToolBar *bar : m_window->findChildren<QToolBar *>())
            if (bar->isVisible() && bar->widgetForAction(aItem))
                button = bar->widgetForAction(aItem);
        // A missing, hidden or disabled button fails the test instead of being clicked, as a user
        // could not press it either.
        ASSERT_NE(button, nullptr) << qPrintable(aItem->objectName());
        ASSERT_TRUE(button->isVisible()) << qPrintable(aItem->objectName());
        ASSERT_TRUE(button->isEnabled()) << qPrintable(aItem->objectName());
        // The click goes to the button itself, so it works whatever has the focus; Settle then
        // lets a menu or dialog the click opened be answered.
        QTest::mouseClick(button, Qt::LeftButton);
        Settle();
    }
    void ClickInMenu(QAction *aMenuItem, QAction *aItem, const std::function<void()> &aThen = {})
    {
        // The menu choice is queued before the click because the click opens the menu and blocks
        // in its loop until something is chosen; queued afterwards it would never run. aThen
        // queues the steps for whatever the chosen item opens, e.g. NewFolder queues the name
        // dialog behind the menu choice.
        m_person.ChooseInMenu(aItem);
        if (aThen)
            aThen();
        Click(aMenuItem);
        // A second Settle gives a dialog opened by the chosen menu item time to be answered after
        // the first Settle inside Click has returned.
        Settle();
    }
    void ClickRow(QTreeWidget *aList, int aRow, int aColumn = 0)
    {
        QTreeWidgetItem *item = aList->topLevelItem(aRow);
        ASSERT_NE(item, nullptr);
        // Scrolled into view first, since an item outside the viewport has a rectangle outside it
        // and the click would miss.
        aList->scrollToItem(item);
        QTest::mouseClick(aList->viewport(), Qt::LeftButton, {}, aList->visualItemRect(item).center());
        Q_UNUSED(aColumn);
        Settle();
        // Fails when the click did not make the item current, e.g. when it hit nothing or the list
        // refused the change.
        ASSERT_EQ(aList->currentItem(), item);
    }
    // A click on a control and the text typed into whatever has the focus then, replacing what it held.
    void ClickAndType(QWidget *aControl, const QString &aText)
    {
        // Clicks only reach a control in an active window, so its window is activated first, e.g.
        // a dialog left inactive by Settle.
        if (!aControl->window()->isActiveWindow()) {
            aControl->window()->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(aControl->window()));
        }
        QTest::mouseClick(aControl, Qt::LeftButton);
        // The keys go to whatever holds the focus after the click, so a control that passes the
        // focus to an inner editor still gets the text.
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        // Ctrl+A selects what the control holds, so the typed text replaces it: typing 20 into a
        // box showing 0 gives 20, not 020.
        QTest::keyClick(focused, Qt::Key_A, Qt::ControlModifier);
        typeText(focused, aText);
        QApplication::processEvents();
    }
    // A key pressed wherever the focus is, as a keyboard does.
    void Key(int aKey, Qt::KeyboardModifiers aModifiers = Qt::NoModifier)
    {
        QWidget *focused = QApplication::focusWidget();
        // With no focus widget the key goes to the window itself; Settle afterwards lets a menu or
        // dialog the key opened be handled.
        QTest::keyClick(focused ? focused : m_window, Qt::Key(aKey), aModifiers);
        Settle();
    }
    void SetSpin(QSpinBox *aSpin, int aValue)
    {
        ASSERT_TRUE(aSpin->isVisible()) << qPrintable(aSpin->objectName());
        ClickAndType(aSpin, QString::number(aValue));
        // Tab leaves the box, so a spin box that takes its typed value only when editing finishes
        // has done so before the assertion reads it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Fails when the typed number did not become the value, e.g. when it lies outside the
        // box's range.
        ASSERT_EQ(aSpin->value(), aValue) << qPrintable(aSpin->objectName());
    }
    void ClickBox(QCheckBox *aBox)
    {
        ASSERT_TRUE(aBox->isVisible() && aBox->isEnabled()) << qPrintable(aBox->objectName());
        // Clicked 6 pixels from the left edge at mid-height, on the indicator, because a click on
        // a check box's empty area past its caption does not toggle it.
        QTest::mouseClick(aBox, Qt::LeftButton, {}, QPoint(6, aBox->height() / 2));
        QApplication::processEvents();
    }
    void RulePage(int aPage)
    {
        // Page 0 holds the counts and masks of the rule and page 1 the direct-selection list, as
        // the tests use them.
        QTabBar *bar = m_window->pgctrlVMItemRule->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(aPage).center());
        Settle();
        // Fails when the click did not change the page, e.g. when the tab was disabled.
        ASSERT_EQ(m_window->pgctrlVMItemRule->currentIndex(), aPage);
    }
    // Clicks the state button of a question in the direct-selection list aTimes times.
    void ClickState(int32_t aQuestion, int aTimes = 1)
    {
        for (int i = 0; i < aTimes; ++i) {
            // Each question's state button is named btnStylVyberu followed by the question's ID
            // and is looked up anew for every click; one click moves the state Auto, Vybrat,
            // Zakázat and back to Auto.
            auto *button = m_window->grdVMItemSeznam->findChild<QPushButton *>(QStringLiteral("btnStylVyberu%1").arg(aQuestion));
            ASSERT_NE(button, nullptr) << aQuestion;
            m_window->grdVMItemSeznam->scrollToItem(m_window->grdVMItemSeznam->topLevelItem(0));
            // The buttons are disabled while browsing, so calling this before an edit starts fails
            // here.
            ASSERT_TRUE(button->isEnabled());
            QTest::mouseClick(button, Qt::LeftButton);
            QApplication::processEvents();
        }
    }
    QString StateText(int32_t aQuestion)
    {
        auto *button = m_window->grdVMItemSeznam->findChild<QPushButton *>(QStringLiteral("btnStylVyberu%1").arg(aQuestion));
        // A question without a button in the list gives an empty string, so a comparison with a
        // caption fails rather than crashing.
        return button ? button->text() : QString();
    }
    void AddRule(int32_t aUnit)
    {
        // The unit choice is queued before New rule is clicked, because the click opens the unit
        // picker modally and the step must already be waiting.
        m_person.PickUnit(aUnit);
        Click(m_window->btnVMItemRuleNew);
        Settle();
    }
    void NewFolder(QAction *aItem, const QString &aName)
    {
        // Both the menu item and the name for the value dialog it opens are queued before the menu
        // opens, in the order they will come up.
        ClickInMenu(m_window->mnuVMFoldersNew, aItem, [this, aName] { m_person.AnswerValue(aName); });
    }
    int32_t IdOf(const QString &aTable, const QString &aWhere, const QVariantList &aParams = {})
    {
        // aWhere is pasted into the SQL as given, values go through aParams; the result is the
        // lowest matching ID, or -1 when no row matches.
        const auto rows = m_kit->rows(QStringLiteral("SELECT ID FROM %1 WHERE %2 ORDER BY ID").arg(aTable, aWhere), aParams);
        // Column names in the row maps are read in lower case, as everywhere in these tests.
        return rows.isEmpty() ? -1 : rows.first().value("id").toInt();
    }
    QList<QVariantMap> Rows(const QString &aTable, const QString &aWhere, const QVariantList &aParams)
    {
        // Rows come in OrderNr, then ID order, so chapters and rules are compared by position:
        // items[0] is the chapter with OrderNr 1.
        return m_kit->rows(QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY OrderNr, ID").arg(aTable, aWhere), aParams);
    }
    void Picture(const QString &aName)
    {
        // Pending paint events run first so the grab shows the current state; a failed save fails
        // the test.
        QApplication::processEvents();
        ASSERT_TRUE(m_window->grab().save(koTestOutputFile(aName + QStringLiteral(".png"))));
    }
    // A stored material: a folder, a "Písemka + Test" material with one rule per chapter over Algebra, and
    // aPrinted printed variations with a generated chapter each.
    int32_t StoredMaterial(int aPrinted, int32_t *aItemPrk = nullptr)
    {
        // Sets the fixture's folder so a test can put more material in it.
        folder = insert("sznVMFolders", {{"Nazev", QStringLiteral("Pololetí")}, {"ParentID", -1}});
        // A published material of Typ 3, the written test with test, owned by user 1.
        const int32_t list = insert("sznVMList", {{"FolderID", folder}, {"Nazev", QStringLiteral("Opakování")}, {"Typ", 3},
                                                  {"Publikovat", true}, {"UserID", 1}});
        // The written-test chapter (Typ 1) stores PRKTSTPocet 2, which matches its one rule's
        // AutoPocPrikladu 2.
        const int32_t prk = insert("sznVMItems", {{"ListID", list}, {"OrderNr", 1}, {"Typ", 1}, {"ALLNazev", QStringLiteral("Písemka")},
                                                  {"PRKTSTPocet", 2}, {"FontSize", 9}});
        const int32_t tst = insert("sznVMItems", {{"ListID", list}, {"OrderNr", 2}, {"Typ", 2}, {"ALLNazev", QStringLiteral("Test")}, {"FontSize", 9}});
        insert("sznVMItemPrk", {{"ItemsID", prk}, {"TemCelekID", algebra}, {"OrderNr", 1}, {"AutoPocPrikladu", 2}});
        insert("sznVMItemTst", {{"ItemsID", tst}, {"TemCelekID", algebra}, {"OrderNr", 1}, {"AutoPocOt1", 2},
                                {"AutoMask1", QStringLiteral("TTTTT")}, {"AutoMask2", QStringLiteral("FFFFF")},
                                {"AutoMask3", QStringLiteral("FFFFF")}, {"AutoMask4", QStringLiteral("FFFFF")},
                                {"AutoMask5", QStringLiteral("FFFFF")}});
        // Variation i gets number i + 1, one generated print item for the written-test chapter,
        // the sequence row linking them and one assignment from the first Algebra open question;
        // aPrinted 2 gives two rows in each of sznGVLists, sznGVItems, sznGVItemSeq and sznGVZad.
        for (int i = 0; i < aPrinted; ++i) {
            const int32_t variation = insert("sznGVLists", {{"ListID", list}, {"CisloVariace", i + 1}});
            const int32_t gv = insert("sznGVItems", {{"ItemID", prk}, {"ForPrint", true}, {"VMTyp", 3}, {"VMListID", list}});
            insert("sznGVItemSeq", {{"GVListID", variation}, {"GVItemsID", gv}});
            insert("sznGVZad", {{"GVItemID", gv}, {"OriginalID", pAlgebra[0]}, {"Typ", -1}});
        }
        if (aItemPrk)
            *aItemPrk = prk;
        return list;
    }

    // Answers the menus and dialogs of the current test.
    Person m_person;
    // Answers to message boxes, used front first; empty means the handler's defaults.
    std::deque<TkoModalResult> m_answers;
    // Turns true when any message box came up while a transaction was in progress.
    bool m_transactionAtQuestion = false;
    // Null until Open; TearDown deletes it when set.
    TfrmVyukaVM *m_window = nullptr;
    // -1 until SetUp or StoredMaterial sets them.
    int32_t algebra = -1, geometrie = -1, folder = -1;
    // Open questions (p) and test questions (o) of each unit, in insertion order.
    QList<int32_t> pAlgebra, pGeometrie, oAlgebra, oGeometrie;
};

TEST_P(VyukaVMWindowTest, AWrittenTestAndTestMaterialWithRulesIsWrittenAsTheTeacherSetIt)
{
    Open();
    EXPECT_EQ(m_window->Header->HeaderCaption(), QStringLiteral("Sestavení výukových materiálů"));
    EXPECT_FALSE(m_window->btnVMListNew->isEnabled()) << "no folder yet";
    // With no folder yet, a sibling folder becomes a top-level one, and the window selects the
    // folder it made, as FolderID shows.
    NewFolder(m_window->mnuVMFoldersNewAsSibling, QStringLiteral("Fyzika 6.A"));
    folder = IdOf(QStringLiteral("sznVMFolders"), QStringLiteral("Nazev = ?"), {QStringLiteral("Fyzika 6.A")});
    ASSERT_GT(folder, 0);
    EXPECT_EQ(m_window->FolderID(), folder);
    // A child folder is made under the selected one and becomes the selection in turn.
    NewFolder(m_window->mnuVMFoldersNewAsChild, QStringLiteral("Pololetí"));
    const int32_t child = IdOf(QStringLiteral("sznVMFolders"), QStringLiteral("Nazev = ?"), {QStringLiteral("Pololetí")});
    EXPECT_EQ(value("sznVMFolders", child, "ParentID").toInt(), folder);
    ASSERT_EQ(m_window->FolderID(), child);

    // Kind index 3 of the New menu is the one stored as Typ 3, as the check after saving shows.
    ClickInMenu(m_window->btnVMListNew, m_window->btnVMListNewTyp[3]);
    ASSERT_EQ(m_window->EditState(), TfrmVyukaVM::stInsert);
    EXPECT_EQ(QApplication::focusWidget(), m_window->dtVMListNazev) << "the name edit takes the focus";
    typeText(QApplication::focusWidget(), QStringLiteral("Pololetní práce"));
    EXPECT_FALSE(koAppServices->TransactionInrogress()) << "nothing of the database is held while the teacher works";
    // A written test with test starts with both of its chapters, the written test first.
    ASSERT_EQ(m_window->grdVMItems->topLevelItemCount(), 2);
    EXPECT_TRUE(m_window->barVMItemRules->isVisible());
    EXPECT_FALSE(m_window->btnVMItemsNew->isVisible()) << "a written test with a test keeps its two chapters";
    EXPECT_EQ(m_window->lblVMItemHeader->text(), QStringLiteral("PÍSEMKA - Informace a nastavení"));
    Picture(QStringLiteral("frmVyukaVM_PisemkaTest_Edit"));

    // The written test: two rules, a direct and a forbidden question.
    ClickAndType(m_window->dtVMItemNazev, QStringLiteral("Otevřené otázky"));
    AddRule(algebra);
    ASSERT_EQ(m_window->grdVMItemRules->topLevelItemCount(), 1);
    // The Algebra rule asks for 2 questions drawn at random.
    SetSpin(m_window->dtRuleAutoPocPrikladu, 2);
    RulePage(1);
    ClickState(pAlgebra[0]);
    // Two clicks take the second question from Auto through Vybrat to Zakázat.
    ClickState(pAlgebra[1], 2);
    EXPECT_EQ(StateText(pAlgebra[0]), QStringLiteral("Vybrat"));
    EXPECT_EQ(StateText(pAlgebra[1]), QStringLiteral("Zakázat"));
    // The footer counts the four open Algebra questions, one always chosen and one forbidden.
    EXPECT_EQ(m_window->lblVMItemSeznamFooter->text(), QStringLiteral("Počet: 4      Vybrat: 1      Zakázat: 1"));
    AddRule(geometrie);
    RulePage(0);
    SetSpin(m_window->dtRuleAutoPocPrikladu, 1);
    // The total is 2 drawn plus 1 chosen from Algebra plus 1 drawn from Geometrie, so 4; the
    // forbidden question adds nothing.
    EXPECT_EQ(m_window->lblVMItemPrkPocet->text(), QStringLiteral("Celkový počet otevřených otázek: 4"));

    // The test: two rules over the two units.
    ClickRow(m_window->grdVMItems, 1);
    EXPECT_EQ(m_window->lblVMItemHeader->text(), QStringLiteral("TEST - Informace a nastavení"));
    ClickAndType(m_window->dtVMItemNazev, QStringLiteral("Test"));
    // The time limit box is ticked before its spin box is set, so the spin box is shown and
    // usable.
    ClickBox(m_window->dtVMItemTstHasTimeLimit);
    SetSpin(m_window->dtVMItemTstTimeLimit, 20);
    ClickBox(m_window->dtVMItemTstAllowMoving);
    AddRule(algebra);
    RulePage(0);
    SetSpin(m_window->dtRuleAutoPocOt[0], 3);
    SetSpin(m_window->dtRuleAutoPocOt[1], 1);
    ClickBox(m_window->dtRuleAutoMask[1][4]); // line 2: fill-in questions only
    RulePage(1);
    // The first question of the list, kind 0, shows "Klasická" in the second column.
    EXPECT_EQ(m_window->grdVMItemSeznam->topLevelItem(0)->text(1), QStringLiteral("Klasická"));
    ClickState(oAlgebra[0]);
    // Two clicks forbid the second Algebra test question.
    ClickState(oAlgebra[1], 2);
    AddRule(geometrie);
    RulePage(0);
    SetSpin(m_window->dtRuleAutoPocOt[0], 2);
    Picture(QStringLiteral("frmVyukaVM_Test_Rules_Edit"));

    // Saving writes the whole material at once and returns the window to browsing.
    Click(m_window->btnVMListPost);
    ASSERT_EQ(m_window->EditState(), TfrmVyukaVM::stBrowse) << qPrintable(m_kit->shown().join('\n'));
    const int32_t list = IdOf(QStringLiteral("sznVMList"), QStringLiteral("Nazev = ?"), {QStringLiteral("Pololetní práce")});
    ASSERT_GT(list, 0);
    EXPECT_EQ(value("sznVMList", list, "FolderID").toInt(), child);
    EXPECT_EQ(value("sznVMList", list, "Typ").toInt(), 3);
    EXPECT_TRUE(value("sznVMList", list, "Publikovat").toBool());
    // The owner is the user logged in, not a fixed ID.
    EXPECT_EQ(value("sznVMList", list, "UserID").toInt(), koAppServices->GetCurrentUserID());

    const auto items = Rows(QStringLiteral("sznVMItems"), QStringLiteral("ListID = ?"), {list});
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].value("ordernr").toInt(), 1);
    EXPECT_EQ(items[0].value("typ").toInt(), 1);
    EXPECT_EQ(items[0].value("allnazev").toString(), QStringLiteral("Otevřené otázky"));
    // The stored count is the 4 computed for the label above.
    EXPECT_EQ(items[0].value("prktstpocet").toInt(), 4);
    EXPECT_TRUE(items[0].value("txtprkshowtext1").toBool());
    EXPECT_EQ(items[1].value("ordernr").toInt(), 2);
    EXPECT_EQ(items[1].value("typ").toInt(), 2);
    EXPECT_EQ(items[1].value("allnazev").toString(), QStringLiteral("Test"));
    EXPECT_TRUE(items[1].value("tsthastimelimit").toBool());
    EXPECT_EQ(items[1].value("tsttimelimit").toInt(), 20);
    EXPECT_TRUE(items[1].value("tstallowmoving").toBool());
    // The test chapter stores no count of open questions.
    EXPECT_EQ(items[1].value("prktstpocet").toInt(), 0);

    const auto prk = Rows(QStringLiteral("sznVMItemPrk"), QStringLiteral("ItemsID = ?"), {items[0].value("id")});
    ASSERT_EQ(prk.size(), 2);
    EXPECT_EQ(prk[0].value("temcelekid").toInt(), algebra);
    EXPECT_EQ(prk[0].value("autopocprikladu").toInt(), 2);
    // The direct lists are stored as text of IDs; one chosen question gives just its number.
    EXPECT_EQ(memoText(prk[0].value("primovybranepriklady")), QString::number(pAlgebra[0]));
    EXPECT_EQ(memoText(prk[0].value("zakazanepriklady")), QString::number(pAlgebra[1]));
    EXPECT_EQ(prk[1].value("temcelekid").toInt(), geometrie);
    EXPECT_EQ(prk[1].value("ordernr").toInt(), 2);
    EXPECT_EQ(prk[1].value("autopocprikladu").toInt(), 1);
    // No question was chosen directly in the Geometrie rule, so its list is empty.
    EXPECT_EQ(memoText(prk[1].value("primovybranepriklady")), QString());

    const auto tst = Rows(QStringLiteral("sznVMItemTst"), QStringLiteral("ItemsID = ?"), {items[1].value("id")});
    ASSERT_EQ(tst.size(), 2);
    EXPECT_EQ(tst[0].value("temcelekid").toInt(), algebra);
    EXPECT_EQ(tst[0].value("autopocot1").toInt(), 3);
    EXPECT_EQ(tst[0].value("automask1").toString(), QStringLiteral("TTTTT"));
    EXPECT_EQ(tst[0].value("autopocot2").toInt(), 1);
    EXPECT_EQ(tst[0].value("automask2").toString(), QStringLiteral("FFFFT"));
    EXPECT_EQ(tst[0].value("automask3").toString(), QStringLiteral("FFFFF"));
    EXPECT_EQ(memoText(tst[0].value("primovybraneotazky")), QString::number(oAlgebra[0]));
    EXPECT_EQ(memoText(tst[0].value("zakazaneotazky")), QString::number(oAlgebra[1]));
    EXPECT_EQ(tst[1].value("temcelekid").toInt(), geometrie);
    EXPECT_EQ(tst[1].value("autopocot1").toInt(), 2);
    EXPECT_EQ(tst[1].value("ordernr").toInt(), 2);

    // Browsing shows what was saved, read-only.
    EXPECT_EQ(m_window->Material().ID, list);
    EXPECT_TRUE(m_window->dtVMListNazev->isReadOnly());
    EXPECT_FALSE(m_window->barVMItems->isVisible());
    Picture(QStringLiteral("frmVyukaVM_PisemkaTest_Browse"));
    // No question came up while the database was held.
    EXPECT_FALSE(m_transactionAtQuestion);
}

// The commands of the tool bars are reached by Tab and run by Space: a material, its name and a selection rule
// made and saved without a mouse.
TEST_P(VyukaVMWindowTest, AMaterialAndItsRuleAreMadeWithTheKeyboardOnly)
{
    folder = insert("sznVMFolders", {{"Nazev", QStringLiteral("Pololetí")}, {"ParentID", -1}});
    Open();
    // Presses Tab up to 60 times until the command's tool bar button has the focus; false when the
    // button is not in a visible tool bar or is never reached.
    const auto tabTo = [this](QAction *aCommand) {
        QWidget *button = nullptr;
        for (QToolBar *bar : m_window->findChildren<QToolBar *>())
            if (bar->isVisible() && bar->widgetForAction(aCommand))
                button = bar->widgetForAction(aCommand);
        for (int i = 0; i < 60 && button && QApplication::focusWidget() != button; ++i)
            Key(Qt::Key_Tab);
        return button && QApplication::focusWidget() == button;
    };
    ASSERT_TRUE(tabTo(m_window->btnVMListNew));
    // Space opens the list of kinds; the fourth, "Písemka + Test", is chosen by arrows and Enter.
    m_person.Then([] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return false;
        QTimer::singleShot(0, menu, [menu] {
            for (int i = 0; i < 4; ++i)
                QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        return true;
    });
    Key(Qt::Key_Space);
    // The menu choice started a new material in insert mode with the name edit focused.
    ASSERT_EQ(m_window->EditState(), TfrmVyukaVM::stInsert) << qPrintable(m_kit->shown().join('\n'));
    typeText(QApplication::focusWidget(), QStringLiteral("Pololetní práce"));
    ASSERT_TRUE(tabTo(m_window->btnVMItemRuleNew));
    // The unit picker that Space on New rule opens is answered by this queued step.
    m_person.PickUnit(algebra);
    Key(Qt::Key_Space);
    ASSERT_EQ(m_window->grdVMItemRules->topLevelItemCount(), 1);
    // Ctrl+S saves like the Post button.
    Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(m_window->IsEditing()) << qPrintable(m_kit->shown().join('\n'));

    // SetUp makes no material, so the only row is the one just saved.
    const auto materials = m_kit->rows(QStringLiteral("SELECT ID, Nazev, Typ FROM sznVMList"));
    ASSERT_EQ(materials.size(), 1);
    EXPECT_EQ(materials[0].value("nazev").toString(), QStringLiteral("Pololetní práce"));
    EXPECT_EQ(materials[0].value("typ").toInt(), 3);
    const auto rules = m_kit->rows(QStringLiteral("SELECT TemCelekID FROM sznVMItemPrk"));
    ASSERT_EQ(rules.size(), 1);
    EXPECT_EQ(rules[0].value("temcelekid").toInt(), algebra);
}

TEST_P(VyukaVMWindowTest, StornoLeavesTheDatabaseAsItWasAndHoldsNoTransaction)
{
    // A stored material without printed variations.
    const int32_t list = StoredMaterial(0);
    // Taken after every seed row, so any row the window writes or deletes makes the later
    // comparison fail.
    const QMap<QString, int> before = counts();
    Open();
    // A new material with a rule, dropped.
    ClickInMenu(m_window->btnVMListNew, m_window->btnVMListNewTyp[3]);
    typeText(QApplication::focusWidget(), QStringLiteral("Zahozený"));
    AddRule(algebra);
    // Nothing is held even after a rule was added to the unsaved material.
    EXPECT_FALSE(koAppServices->TransactionInrogress());
    Click(m_window->btnVMListStorno);
    EXPECT_EQ(counts(), before);
    // The dropped material leaves only the stored one in the list.
    EXPECT_EQ(m_window->grdVMList->topLevelItemCount(), 1);

    // A stored material edited in every part, dropped; F2 starts the edit and Esc drops it.
    ASSERT_EQ(m_window->Material().ID, list);
    Key(Qt::Key_F2);
    ASSERT_TRUE(m_window->IsEditing());
    EXPECT_EQ(QApplication::focusWidget(), m_window->dtVMListNazev);
    ClickAndType(m_window->dtVMListNazev, QStringLiteral("Jiný název"));
    SetSpin(m_window->dtRuleAutoPocPrikladu, 4);
    AddRule(geometrie);
    ClickRow(m_window->grdVMItems, 1);
    // Yes to the question asked before the rule is removed.
    m_answers = {mrYes};
    Click(m_window->btnVMItemRuleDel);
    EXPECT_FALSE(koAppServices->TransactionInrogress());
    Key(Qt::Key_Escape);
    EXPECT_FALSE(m_window->IsEditing());
    EXPECT_TRUE(m_window->isVisible()) << "Esc dropped the edit, not the window";
    // Edits of the name, the rule count, a new rule and a deleted rule all went with Esc.
    EXPECT_EQ(counts(), before);
    EXPECT_EQ(value("sznVMList", list, "Nazev").toString(), QStringLiteral("Opakování"));
    EXPECT_EQ(m_window->dtVMListNazev->text(), QStringLiteral("Opakování"));
    const auto prk = m_kit->rows(QStringLiteral("SELECT AutoPocPrikladu FROM sznVMItemPrk ORDER BY ID"));
    ASSERT_EQ(prk.size(), 1);
    // The rule keeps the 2 that StoredMaterial stored, not the 4 typed.
    EXPECT_EQ(prk[0].value("autopocprikladu").toInt(), 2);
    // The window does not close over an open edit.
    Click(m_window->btnVMListEdit);
    // close() is refused while the material is being edited, and a message says so.
    m_window->close();
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_TRUE(m_kit->shown().last().contains(QStringLiteral("Před zavřením dialogu uložte rozpracovaná data.")));
    // The edit is dropped so TearDown finds no open edit.
    Click(m_window->btnVMListStorno);
}

TEST_P(VyukaVMWindowTest, PrintedVariationsGoOnlyWhenChangedChaptersAreSavedAndTheTeacherAgrees)
{
    int32_t prk = -1;
    const int32_t list = StoredMaterial(2, &prk);
    Open();
    ASSERT_EQ(m_window->Material().ID, list);
    // Starting an edit and cancelling it deletes nothing.
    Click(m_window->btnVMListEdit);
    // Starting an edit deletes no variation by itself; they go only on a save that needs it.
    EXPECT_EQ(count("sznGVLists"), 2);
    Click(m_window->btnVMListStorno);
    EXPECT_EQ(count("sznGVLists"), 2);

    // A changed name of the material or of a chapter keeps the variations and asks nothing.
    Click(m_window->btnVMListEdit);
    ClickAndType(m_window->dtVMListNazev, QStringLiteral("Opakování 2"));
    ClickAndType(m_window->dtVMItemNazev, QStringLiteral("Písemka 1"));
    // Cleared so the check below sees only what this save shows.
    m_kit->shown().clear();
    Click(m_window->btnVMListPost);
    EXPECT_TRUE(m_kit->shown().isEmpty()) << qPrintable(m_kit->shown().join('\n'));
    EXPECT_EQ(value("sznVMList", list, "Nazev").toString(), QStringLiteral("Opakování 2"));
    // The chapter row keeps its ID, so the variations that point at it still belong to it.
    EXPECT_EQ(IdOf(QStringLiteral("sznVMItems"), QStringLiteral("ALLNazev = ?"), {QStringLiteral("Písemka 1")}), prk);
    EXPECT_EQ(count("sznGVLists"), 2);

    // A changed rule asks, naming how many printed variations go; "No" saves nothing and keeps the edit.
    Click(m_window->btnVMListEdit);
    SetSpin(m_window->dtRuleAutoPocPrikladu, 3);
    m_answers = {mrNo};
    Click(m_window->btnVMListPost);
    ASSERT_FALSE(m_kit->shown().isEmpty());
    // The question names the two variations made by StoredMaterial(2).
    EXPECT_TRUE(m_kit->shown().last().contains(QStringLiteral("(počet: 2)"))) << qPrintable(m_kit->shown().last());
    EXPECT_TRUE(m_window->IsEditing());
    EXPECT_EQ(count("sznGVLists"), 2);
    // value(0) of an empty result is an empty map and reads as 0, so a missing rule fails here
    // too.
    EXPECT_EQ(m_kit->rows(QStringLiteral("SELECT AutoPocPrikladu FROM sznVMItemPrk")).value(0).value("autopocprikladu").toInt(), 2);

    // "Yes" saves the rule and removes the variations with everything generated for them, in one go.
    m_answers = {mrYes};
    Click(m_window->btnVMListPost);
    EXPECT_FALSE(m_window->IsEditing());
    EXPECT_EQ(m_kit->rows(QStringLiteral("SELECT AutoPocPrikladu FROM sznVMItemPrk")).value(0).value("autopocprikladu").toInt(), 3);
    // The variations, their sequences, their generated items and their assignments are all gone.
    EXPECT_EQ(count("sznGVLists"), 0);
    EXPECT_EQ(count("sznGVItemSeq"), 0);
    EXPECT_EQ(count("sznGVItems"), 0);
    EXPECT_EQ(count("sznGVZad"), 0);
    // PRKTSTPocet follows the rule's new count of 3.
    EXPECT_EQ(value("sznVMItems", IdOf("sznVMItems", "Typ = 1"), "PRKTSTPocet").toInt(), 3);
    EXPECT_FALSE(m_transactionAtQuestion) << "the question was asked holding the database";
}

TEST_P(VyukaVMWindowTest, EvaluatedOnScreenResultsOutliveTheirMaterialAndChapter)
{
    int32_t prk = -1;
    const int32_t list = StoredMaterial(1, &prk);
    // The ID of the test chapter of the stored material.
    const int32_t tst = IdOf(QStringLiteral("sznVMItems"), QStringLiteral("ListID = ? AND Typ = 2"), {list});
    // An evaluated on-screen written test, an evaluated on-screen test and one still being written.
    const int32_t evaluatedPrk = insert("sznGVItems", {{"ItemID", prk}, {"ForPrint", false}, {"Vyhodnoceno", true}, {"VMTyp", 3},
                                                       {"VMListID", list}, {"PocetBodu", 7}});
    insert("sznGVZad", {{"GVItemID", evaluatedPrk}, {"Typ", -1}});
    const int32_t evaluatedTst = insert("sznGVItems", {{"ItemID", tst}, {"ForPrint", false}, {"Vyhodnoceno", true}, {"VMTyp", 3},
                                                       {"VMListID", list}});
    // An on-screen test not yet evaluated; it goes with the material.
    const int32_t open = insert("sznGVItems", {{"ItemID", tst}, {"ForPrint", false}, {"Vyhodnoceno", false}, {"VMTyp", 3},
                                               {"VMListID", list}});
    // A textbook whose chapter was examined on screen.
    const int32_t book = insert("sznVMList", {{"FolderID", folder}, {"Nazev", QStringLiteral("Učebnice")}, {"Typ", 0}});
    const int32_t bookChapter = insert("sznVMItems", {{"ListID", book}, {"OrderNr", 1}, {"Typ", 1}, {"ALLNazev", QStringLiteral("Cvičení")}});
    const int32_t evaluatedBook = insert("sznGVItems", {{"ItemID", bookChapter}, {"ForPrint", false}, {"Vyhodnoceno", true},
                                                        {"VMTyp", 0}, {"VMListID", book}});
    Open();

    // The textbook's chapter deleted in the window and saved.
    ClickRow(m_window->grdVMList, 1);
    ASSERT_EQ(m_window->Material().ID, book);
    Click(m_window->btnVMListEdit);
    m_answers = {mrYes};
    // Yes to the question before the chapter is removed.
    Click(m_window->btnVMItemsDel);
    Click(m_window->btnVMListPost);
    // Only the two chapters of the stored material are left.
    EXPECT_EQ(count("sznVMItems"), 2);
    EXPECT_EQ(value("sznGVItems", evaluatedBook, "Vyhodnoceno").toBool(), true) << "the result of the textbook stays";

    // The whole "Písemka + Test" material deleted.
    ClickRow(m_window->grdVMList, 0);
    ASSERT_EQ(m_window->Material().ID, list);
    m_answers = {mrYes};
    Click(m_window->btnVMListDel);
    // Only the textbook is left.
    EXPECT_EQ(count("sznVMList"), 1);
    EXPECT_EQ(count("sznVMItems"), 0);
    EXPECT_EQ(count("sznGVLists"), 0);
    const auto kept = m_kit->rows(QStringLiteral("SELECT ID FROM sznGVItems ORDER BY ID"));
    QList<int> ids;
    for (const QVariantMap &row : kept)
        ids << row.value("id").toInt();
    // The printed item of StoredMaterial(1) and the unevaluated one are gone; the three evaluated
    // results stay, in ID order.
    EXPECT_EQ(ids, (QList<int>{evaluatedPrk, evaluatedTst, evaluatedBook})) << "printed and unfinished ones go, results stay";
    EXPECT_FALSE(ids.contains(open));
    // The evaluated written test keeps its assignment.
    EXPECT_EQ(m_kit->rows(QStringLiteral("SELECT ID FROM sznGVZad WHERE GVItemID = ?"), {evaluatedPrk}).size(), 1);
}

TEST_P(VyukaVMWindowTest, DeletingARuleAsksAndTheStateButtonCyclesThroughTheThreeStates)
{
    int32_t prk = -1;
    StoredMaterial(0, &prk);
    // Older data: an ID twice in the always list and one in both lists.
    koAppServices->QueryExec(nullptr, QStringLiteral("UPDATE sznVMItemPrk SET PrimoVybranePriklady = ?, ZakazanePriklady = ?"),
                             {QStringLiteral("%1;%1;%2").arg(pAlgebra[0]).arg(pAlgebra[2]).toUtf8(), QString::number(pAlgebra[2]).toUtf8()});
    Open();
    RulePage(1);
    EXPECT_EQ(StateText(pAlgebra[0]), QStringLiteral("Vybrat"));
    EXPECT_EQ(StateText(pAlgebra[2]), QStringLiteral("Zakázat")) << "the never list wins";
    // While browsing, the state buttons are disabled.
    EXPECT_FALSE(m_window->grdVMItemSeznam->findChild<QPushButton *>(QStringLiteral("btnStylVyberu%1").arg(pAlgebra[0]))->isEnabled());
    Click(m_window->btnVMListEdit);
    RulePage(1);
    // The duplicated ID counts as one Vybrat, so two clicks end at Auto.
    ClickState(pAlgebra[0], 2); // Vybrat -> Zakázat -> Auto
    EXPECT_EQ(StateText(pAlgebra[0]), QStringLiteral("Auto"));
    ClickState(pAlgebra[3], 3); // Auto -> Vybrat -> Zakázat -> Auto
    EXPECT_EQ(StateText(pAlgebra[3]), QStringLiteral("Auto"));
    // One click makes the second question Vybrat before the picture; two more bring it back to
    // Auto.
    ClickState(pAlgebra[1]);
    Picture(QStringLiteral("frmVyukaVM_PrimyVyber_Edit"));
    ClickState(pAlgebra[1], 2);
    // StylVyberu gives 0 for a question in state Auto.
    EXPECT_EQ(m_window->StylVyberu(QString::number(pAlgebra[0])), 0);

    // No to the question keeps the rule.
    m_answers = {mrNo};
    Click(m_window->btnVMItemRuleDel);
    EXPECT_TRUE(m_kit->shown().last().contains(QStringLiteral("Odstranit vybraný tematický celek")));
    EXPECT_EQ(m_window->grdVMItemRules->topLevelItemCount(), 1);
    Click(m_window->btnVMListPost);
    const auto rule = m_kit->rows(QStringLiteral("SELECT * FROM sznVMItemPrk"));
    ASSERT_EQ(rule.size(), 1);
    // The ID in both lists was not touched: it stays so, and counts as forbidden.
    EXPECT_EQ(memoText(rule[0].value("primovybranepriklady")), QString::number(pAlgebra[2]));
    EXPECT_EQ(memoText(rule[0].value("zakazanepriklady")), QString::number(pAlgebra[2]));
    // With the third question counted as forbidden and none chosen, the count stays the rule's 2.
    EXPECT_EQ(value("sznVMItems", prk, "PRKTSTPocet").toInt(), 2);

    Click(m_window->btnVMListEdit);
    m_answers = {mrYes};
    // Yes this time removes the only rule.
    Click(m_window->btnVMItemRuleDel);
    EXPECT_EQ(m_window->grdVMItemRules->topLevelItemCount(), 0);
    // The rule panel is hidden once the chapter has no rule.
    EXPECT_FALSE(m_window->pnlVMItemRule->isVisible());
    Click(m_window->btnVMListPost);
    EXPECT_EQ(count("sznVMItemPrk"), 0);
}

TEST_P(VyukaVMWindowTest, TextbookChaptersAreInsertedMovedAndNamedAfterTheirUnit)
{
    folder = insert("sznVMFolders", {{"Nazev", QStringLiteral("Učebnice")}, {"ParentID", -1}});
    // A file attached to Algebra, offered to text chapters over that unit.
    insert("sznTemFiles", {{"TemCelekID", algebra}, {"Nazev", QStringLiteral("Tabulka")}, {"FileName", QStringLiteral("tab.xlsx")}});
    // The unit's texts as the authoring window stores them, each with a picture of its own: both are known in
    // their texts by the same name.
    const auto withPicture = [](const QString &aText, QRgb aColour) {
        TkoRichMemo memo;
        memo.InnerRichMemo()->setPlainText(aText);
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(aColour);
        QMimeData data;
        data.setImageData(picture);
        QTextCursor cursor(memo.InnerRichMemo()->document());
        cursor.movePosition(QTextCursor::End);
        koRichTextClipboard::InsertAt(cursor, data);
        return memo.EditValue();
    };
    koAppServices->QueryExec(nullptr, QStringLiteral("UPDATE sznTemCelky SET UcebniText = ?, DPZapis = ? WHERE ID = ?"),
                             {withPicture(QStringLiteral("Rovnice se řeší úpravami."), qRgb(200, 0, 0)),
                              withPicture(QStringLiteral("Zapiš si vzorec."), qRgb(0, 0, 200)), algebra});
    Open();
    // Kind index 0 of the New menu is the textbook, which starts without chapters.
    ClickInMenu(m_window->btnVMListNew, m_window->btnVMListNewTyp[0]);
    typeText(QApplication::focusWidget(), QStringLiteral("Sbírka"));
    EXPECT_EQ(m_window->grdVMItems->topLevelItemCount(), 0);
    EXPECT_FALSE(m_window->pnlVMItem->isVisible());
    for (int i = 0; i < 4; ++i) {
        // K1 to K4 get the chapter kinds 0, 1, 2 and 0; each new chapter focuses its name edit.
        ClickInMenu(m_window->btnVMItemsNew, m_window->btnVMItemsNewTyp[i == 1 ? 1 : i == 2 ? 2 : 0]);
        EXPECT_EQ(QApplication::focusWidget(), m_window->dtVMItemNazev);
        typeText(QApplication::focusWidget(), QStringLiteral("K%1").arg(i + 1));
    }
    EXPECT_FALSE(m_window->btnVMItemsDown->isEnabled()) << "the last chapter cannot go down";
    ClickRow(m_window->grdVMItems, 0);
    // With K1 current the up button is disabled; with K4, the last, the down button was.
    EXPECT_FALSE(m_window->btnVMItemsUp->isEnabled()) << "the first chapter cannot go up";
    // A text chapter behind the second: between K2 and K3.
    ClickRow(m_window->grdVMItems, 1);
    // A new chapter goes behind the current one, here K2, so it takes index 2.
    ClickInMenu(m_window->btnVMItemsNew, m_window->btnVMItemsNewTyp[0]);
    ASSERT_EQ(m_window->CurrentChapterIndex(), 2);
    m_person.PickUnit(algebra);
    // The click on the unit field opens the picker that the queued step answers with Algebra.
    QTest::mouseClick(m_window->dtVMItemTextTemCelekID, Qt::LeftButton);
    Settle();
    EXPECT_EQ(m_window->dtVMItemNazev->text(), QStringLiteral("Algebra")) << "an empty name takes the unit's";
    // The preview shows the learning text only; the note follows when its box is ticked.
    EXPECT_TRUE(m_window->memVMItemTextPreview->toPlainText().contains(QStringLiteral("UČEBNÍ TEXT")));
    EXPECT_TRUE(m_window->memVMItemTextPreview->toPlainText().contains(QStringLiteral("Rovnice se řeší úpravami.")));
    EXPECT_FALSE(m_window->memVMItemTextPreview->toPlainText().contains(QStringLiteral("ZÁPIS")));
    ClickBox(m_window->dtVMItemTextShowText[1]);
    EXPECT_TRUE(m_window->memVMItemTextPreview->toPlainText().contains(QStringLiteral("Zapiš si vzorec.")))
        << qPrintable(m_window->memVMItemTextPreview->toPlainText());
    // Both pictures are shown, each its own, not a broken icon.
    QTextDocument *shown = m_window->memVMItemTextPreview->document();
    QStringList pictureNames;
    QList<QRgb> pictureColours;
    // Walks every fragment of every block and keeps the name and the top-left colour of each image
    // in document order.
    for (QTextBlock block = shown->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QString name = it.fragment().charFormat().toImageFormat().name();
                pictureNames.append(name);
                const QImage picture = qvariant_cast<QImage>(shown->resource(QTextDocument::ImageResource, QUrl(name)));
                // A picture the document cannot find gives colour 0, which fails the comparison
                // below.
                pictureColours.append(picture.isNull() ? 0 : picture.pixel(0, 0));
            }
    ASSERT_EQ(pictureNames.size(), 2);
    EXPECT_NE(pictureNames[0], pictureNames[1]);
    // The learning text's red picture comes first, then the note's blue one.
    EXPECT_EQ(pictureColours, (QList<QRgb>{qRgb(200, 0, 0), qRgb(0, 0, 200)}));
    // The one file of Algebra is offered, named with its file name in brackets.
    ASSERT_EQ(m_window->dtTXTShowFiles->count(), 1);
    EXPECT_EQ(m_window->dtTXTShowFiles->item(0)->text(), QStringLiteral("Tabulka (tab.xlsx)"));
    m_window->dtTXTShowFiles->item(0)->setCheckState(Qt::Checked);
    // A name the teacher gave stays when the unit changes.
    ClickAndType(m_window->dtVMItemNazev, QStringLiteral("Úvod"));
    // Switching to Geometrie keeps the name the teacher typed.
    m_person.PickUnit(geometrie);
    QTest::mouseClick(m_window->dtVMItemTextTemCelekID, Qt::LeftButton);
    Settle();
    EXPECT_EQ(m_window->dtVMItemNazev->text(), QStringLiteral("Úvod"));
    m_person.PickUnit(algebra);
    QTest::mouseClick(m_window->dtVMItemTextTemCelekID, Qt::LeftButton);
    Settle();
    m_window->dtTXTShowFiles->item(0)->setCheckState(Qt::Checked);
    Picture(QStringLiteral("frmVyukaVM_Ucebnice_Edit"));
    // K1 down one place.
    ClickRow(m_window->grdVMItems, 0);
    Click(m_window->btnVMItemsDown);
    Click(m_window->btnVMListPost);
    ASSERT_FALSE(m_window->IsEditing()) << qPrintable(m_kit->shown().join('\n'));
    const int32_t list = IdOf(QStringLiteral("sznVMList"), QStringLiteral("Nazev = ?"), {QStringLiteral("Sbírka")});
    const auto items = Rows(QStringLiteral("sznVMItems"), QStringLiteral("ListID = ?"), {list});
    QStringList names;
    QList<int> orders;
    for (const QVariantMap &item : items) {
        names << item.value("allnazev").toString();
        orders << item.value("ordernr").toInt();
    }
    // K1 swapped with K2, and Úvod sits where it was inserted, between K2 and K3; OrderNr is
    // renumbered 1 to 5.
    EXPECT_EQ(names, (QStringList{"K2", "K1", "Úvod", "K3", "K4"}));
    EXPECT_EQ(orders, (QList<int>{1, 2, 3, 4, 5}));
    const QVariantMap uvod = items[2];
    EXPECT_EQ(uvod.value("txttemcelekid").toInt(), algebra);
    // Defaults of a new chapter: font size 9, bold, first two text parts shown and the third not.
    EXPECT_EQ(uvod.value("fontsize").toInt(), 9);
    EXPECT_TRUE(uvod.value("txtprkshowtext1").toBool());
    EXPECT_TRUE(uvod.value("txtprkshowtext2").toBool());
    EXPECT_FALSE(uvod.value("txtprkshowtext3").toBool());
    EXPECT_TRUE(uvod.value("fontbold").toBool());
    // The ticked file is stored as text of its ID.
    EXPECT_EQ(memoText(uvod.value("txtshowfiles")),
              QString::number(IdOf(QStringLiteral("sznTemFiles"), QStringLiteral("TemCelekID = ?"), {algebra})));
    // K2, a chapter without a unit, stores -1.
    EXPECT_EQ(items[0].value("txttemcelekid").toInt(), -1);
    ClickRow(m_window->grdVMItems, 2);
    Picture(QStringLiteral("frmVyukaVM_Ucebnice_Browse"));
}

TEST_P(VyukaVMWindowTest, FoldersAreRenamedAndOnlyEmptyOnesDeleted)
{
    const int32_t top = insert("sznVMFolders", {{"Nazev", QStringLiteral("A")}, {"ParentID", -1}});
    const int32_t sub = insert("sznVMFolders", {{"Nazev", QStringLiteral("B")}, {"ParentID", top}});
    insert("sznVMList", {{"FolderID", top}, {"Nazev", QStringLiteral("M")}, {"Typ", 1}});
    Open();
    // The first folder, A, is selected on opening.
    ASSERT_EQ(m_window->FolderID(), top);
    EXPECT_EQ(m_window->tlVMFolders->topLevelItem(0)->childCount(), 1);
    // A holds both a subfolder and a material; the subfolder is reported and nothing is deleted.
    Click(m_window->mnuVMFoldersDel);
    EXPECT_TRUE(m_kit->shown().last().contains(QStringLiteral("obsahuje podsložky"))) << "the subfolder message comes first";
    EXPECT_EQ(count("sznVMFolders"), 2);

    // The name dialog opened by Edit folder is answered with Áčko.
    m_person.AnswerValue(QStringLiteral("Áčko"));
    Click(m_window->mnuVMFoldersEdit);
    Settle();
    EXPECT_EQ(value("sznVMFolders", top, "Nazev").toString(), QStringLiteral("Áčko"));

    // An empty answer changes nothing.
    m_person.AnswerValue(QString());
    Click(m_window->mnuVMFoldersEdit);
    Settle();
    EXPECT_EQ(value("sznVMFolders", top, "Nazev").toString(), QStringLiteral("Áčko"));

    // The subfolder B is selected by a click on its node.
    QTreeWidgetItem *subItem = m_window->tlVMFolders->topLevelItem(0)->child(0);
    QTest::mouseClick(m_window->tlVMFolders->viewport(), Qt::LeftButton, {}, m_window->tlVMFolders->visualItemRect(subItem).center());
    Settle();
    ASSERT_EQ(m_window->FolderID(), sub);
    EXPECT_FALSE(m_window->pnlVMContent->isVisible()) << "an empty folder shows no material";
    // No to the question keeps B.
    m_answers = {mrNo};
    Click(m_window->mnuVMFoldersDel);
    EXPECT_EQ(count("sznVMFolders"), 2);
    // With no queued answer the default Yes deletes the empty folder B.
    Click(m_window->mnuVMFoldersDel);
    EXPECT_EQ(count("sznVMFolders"), 1);
    // The selection goes back to the parent A.
    ASSERT_EQ(m_window->FolderID(), top);
    m_kit->shown().clear();
    // A, now without subfolder, still holds a material, and that is reported.
    Click(m_window->mnuVMFoldersDel);
    EXPECT_TRUE(m_kit->shown().last().contains(QStringLiteral("obsahuje výukové materiály")));
    // A material moved to another folder.
    const int32_t other = insert("sznVMFolders", {{"Nazev", QStringLiteral("C")}, {"ParentID", -1}});
    // Material() is M, the one material of the selected folder A.
    EXPECT_TRUE(m_window->MoveMaterialToFolder(m_window->Material().ID, other));
    EXPECT_EQ(value("sznVMList", IdOf("sznVMList", "Nazev = 'M'"), "FolderID").toInt(), other);
}

TEST_P(VyukaVMWindowTest, WrittenTestAndTestMaterialsShowTheirSingleChapter)
{
    folder = insert("sznVMFolders", {{"Nazev", QStringLiteral("Písemky")}, {"ParentID", -1}});
    Open();
    // Kind 1 is the written test alone and kind 2 the test alone; each material has one chapter.
    for (int typ : {1, 2}) {
        ClickInMenu(m_window->btnVMListNew, m_window->btnVMListNewTyp[typ]);
        typeText(QApplication::focusWidget(), typ == 1 ? QStringLiteral("Písemka A") : QStringLiteral("Test A"));
        EXPECT_FALSE(m_window->grdVMItems->isVisible()) << "the single chapter fills the area";
        ASSERT_EQ(m_window->Material().Chapters.size(), 1);
        AddRule(algebra);
        if (typ == 1) {
            SetSpin(m_window->dtRuleAutoPocPrikladu, 3);
            EXPECT_EQ(m_window->lblVMItemPrkPocet->text(), QStringLiteral("Celkový počet otevřených otázek: 3"));
        } else {
            RulePage(0);
            SetSpin(m_window->dtRuleAutoPocOt[0], 4);
            // The rule list's second column shows the line-1 count.
            EXPECT_EQ(m_window->grdVMItemRules->topLevelItem(0)->text(1), QStringLiteral("4"));
            ClickBox(m_window->dtVMItemTstShowResults);
            // With results shown, moving between questions is disabled, and it is stored as off.
            EXPECT_FALSE(m_window->dtVMItemTstAllowMoving->isEnabled());
        }
        Picture(typ == 1 ? QStringLiteral("frmVyukaVM_Pisemka_Edit") : QStringLiteral("frmVyukaVM_Test_Edit"));
        // Ctrl+S saves while the spin box still has the focus.
        Key(Qt::Key_S, Qt::ControlModifier);
        ASSERT_FALSE(m_window->IsEditing()) << qPrintable(m_kit->shown().join('\n'));
        Picture(typ == 1 ? QStringLiteral("frmVyukaVM_Pisemka_Browse") : QStringLiteral("frmVyukaVM_Test_Browse"));
    }
    const auto items = m_kit->rows(QStringLiteral("SELECT sznVMItems.* FROM sznVMItems ORDER BY ID"));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].value("typ").toInt(), 1);
    EXPECT_EQ(items[0].value("prktstpocet").toInt(), 3);
    EXPECT_EQ(items[1].value("typ").toInt(), 2);
    EXPECT_TRUE(items[1].value("tstshowresults").toBool());
    EXPECT_FALSE(items[1].value("tstallowmoving").toBool());
    const auto tst = m_kit->rows(QStringLiteral("SELECT * FROM sznVMItemTst"));
    ASSERT_EQ(tst.size(), 1);
    EXPECT_EQ(tst[0].value("automask1").toString(), QStringLiteral("TTTTT")) << "a new test rule draws every kind in line 1";
    EXPECT_EQ(tst[0].value("automask5").toString(), QStringLiteral("FFFFF"));
}

TEST_P(VyukaVMWindowTest, ATestChapterIsEditedByKeyboardOnASmallScreen)
{
    // a screen of 1366 x 768 with a title bar of 30 pixels leaves the window 1366 x 738
    const QSize screen(1366, 738);
    const int32_t list = StoredMaterial(0);
    Open();
    ASSERT_EQ(m_window->Material().ID, list);
    Click(m_window->btnVMListEdit);
    ASSERT_TRUE(m_window->IsEditing());
    // Row 1 is the test chapter of the stored material.
    ClickRow(m_window->grdVMItems, 1);
    ASSERT_EQ(m_window->lblVMItemHeader->text(), QStringLiteral("TEST - Informace a nastavení"));
    ClickRow(m_window->grdVMItemRules, 0);
    RulePage(0);
    QApplication::processEvents();
    // The window must fit the screen at its minimum size, whichever of minimumSize and
    // minimumSizeHint is larger.
    const QSize minimum = m_window->minimumSize().expandedTo(m_window->minimumSizeHint());
    EXPECT_LE(minimum.width(), screen.width());
    EXPECT_LE(minimum.height(), screen.height());
    m_window->resize(screen);
    QApplication::processEvents();
    // The window takes the full screen size when its minimum allows it.
    ASSERT_EQ(m_window->size(), screen);
    Picture(QStringLiteral("frmVyukaVM_Test_1366x768"));
    // the direct choice's state buttons show their whole captions
    RulePage(1);
    // oAlgebra[0] shows Vybrat, oAlgebra[2] Zakázat after two clicks and oAlgebra[4] stays Auto,
    // so each caption is measured.
    ClickState(oAlgebra[0]);
    ClickState(oAlgebra[2], 2);
    Picture(QStringLiteral("frmVyukaVM_Test_1366x768_Direct"));
    for (int32_t question : {oAlgebra[0], oAlgebra[2], oAlgebra[4]}) {
        auto *button = m_window->grdVMItemSeznam->findChild<QPushButton *>(QStringLiteral("btnStylVyberu%1").arg(question));
        ASSERT_NE(button, nullptr);
        // A button narrower than its size hint cuts its caption.
        EXPECT_GE(button->width(), button->sizeHint().width()) << qPrintable(button->text());
    }
    RulePage(0);

    // from the chapter's name on, Tab reaches every setting of the chapter and of its rule, each shown on the
    // window when it has the focus
    ClickAndType(m_window->dtVMItemNazev, QStringLiteral("Test"));
    // The settings Tab must reach: the chapter's options, then the rule's.
    QList<QWidget *> settings{m_window->dtVMItemFontSize, m_window->dtVMItemFontBold, m_window->dtVMItemPrintOnNewPage,
                              m_window->dtVMItemTstMixSeparate, m_window->dtVMItemTstOrderByDifficulty,
                              m_window->dtVMItemTstAllowMoving, m_window->dtVMItemTstShowResults,
                              m_window->dtVMItemTstHasTimeLimit, m_window->dtRuleAutoUseSubTemCelky};
    // For each of the five lines: its count and the first and fifth box of its mask.
    for (int line = 0; line < 5; ++line)
        settings << m_window->dtRuleAutoPocOt[line] << m_window->dtRuleAutoMask[line][0] << m_window->dtRuleAutoMask[line][4];
    // For each of the three kinds: the limit box and its number.
    for (int kind = 0; kind < 3; ++kind)
        settings << m_window->dtRuleOmezitOdp[kind] << m_window->dtRulePocetOdp[kind];
    QSet<QWidget *> reached;
    // At most 120 Tabs, stopping when the last setting, the third kind's number, has the focus.
    for (int i = 0; i < 120 && QApplication::focusWidget() != m_window->dtRulePocetOdp[2]; ++i) {
        Key(Qt::Key_Tab);
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        reached.insert(focused);
        const QRect onWindow(focused->mapTo(m_window, QPoint(0, 0)), focused->size());
        // a setting shows whole; a list larger than the area at least in part
        const bool small = focused->height() < 60;
        EXPECT_TRUE(small ? m_window->rect().contains(onWindow.center()) : m_window->rect().intersects(onWindow))
            << qPrintable(focused->objectName());
        // Inside the scroll area the focused widget must be scrolled into view: a 24 pixel high
        // setting must show at least 12 pixels, a larger list at least one.
        if (m_window->scrVMItem->isAncestorOf(focused)) {
            QWidget *viewport = m_window->scrVMItem->viewport();
            const QRect onViewport(focused->mapTo(viewport, QPoint(0, 0)), focused->size());
            const QRect shown = viewport->rect().intersected(onViewport);
            EXPECT_GE(shown.height(), small ? onViewport.height() / 2 : 1)
                << qPrintable(focused->objectName()) << " scrolled into view: " << onViewport.y() << "+" << onViewport.height()
                << " in " << viewport->height();
        }
    }
    // Every setting listed was reached on the way.
    for (QWidget *setting : settings)
        EXPECT_TRUE(reached.contains(setting)) << qPrintable(setting->objectName());
    ASSERT_EQ(QApplication::focusWidget(), m_window->dtRulePocetOdp[2]);
    // the limit of matching pairs: its box ticked by Shift+Tab and space, its number typed
    Key(Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), m_window->dtRuleOmezitOdp[2]);
    Key(Qt::Key_Space);
    EXPECT_TRUE(m_window->dtRuleOmezitOdp[2]->isChecked());
    Key(Qt::Key_Tab);
    // Ctrl+A selects the number so 7 replaces it.
    Key(Qt::Key_A, Qt::ControlModifier);
    typeText(QApplication::focusWidget(), QStringLiteral("7"));
    Key(Qt::Key_Tab);
    Picture(QStringLiteral("frmVyukaVM_Test_1366x768_Limits"));
    Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(m_window->IsEditing()) << qPrintable(m_kit->shown().join('\n'));
    // The limit box and the number 7 are stored in the one test rule.
    const auto rules = m_kit->rows(QStringLiteral("SELECT OmezitOdpPrir, PocetOdpPrir FROM sznVMItemTst"));
    ASSERT_EQ(rules.size(), 1);
    EXPECT_TRUE(rules[0].value("omezitodpprir").toBool());
    EXPECT_EQ(rules[0].value("pocetodpprir").toInt(), 7);
}

TEST_P(VyukaVMWindowTest, ASaveTheDatabaseRefusesChangesNothingAndKeepsTheEdit)
{
    folder = insert("sznVMFolders", {{"Nazev", QStringLiteral("Pololetí")}, {"ParentID", -1}});
    // A direct connection to the server, used to add a trigger outside the window.
    SqlConnection &conn = m_kit->server().Connection(false);
    // The table name is quoted by the dialect of the engine in use.
    const QString table = conn.dialect().quote(QStringLiteral("sznvmitemtst"));
    if (GetParam() == TestEngine::Sqlite) {
        // On SQLite the trigger aborts every insert into the test rules with the text checked
        // below.
        conn.execDirect(QStringLiteral("CREATE TRIGGER tst_refuse BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'Odmítnuto testem.'); END")
                            .arg(table));
    } else {
        // On PostgreSQL the trigger calls a function that raises the same text.
        conn.execDirect(QStringLiteral("CREATE OR REPLACE FUNCTION tst_refuse() RETURNS trigger LANGUAGE plpgsql AS "
                                       "$$ BEGIN RAISE EXCEPTION 'Odmítnuto testem.'; END $$"));
        conn.execDirect(QStringLiteral("CREATE TRIGGER tst_refuse BEFORE INSERT ON %1 FOR EACH ROW EXECUTE FUNCTION tst_refuse()")
                            .arg(table));
    }
    const QMap<QString, int> before = counts();
    Open();
    // A new written test with test, one rule in each chapter; the test rule's insert is the one
    // refused.
    ClickInMenu(m_window->btnVMListNew, m_window->btnVMListNewTyp[3]);
    typeText(QApplication::focusWidget(), QStringLiteral("Odmítnutý"));
    AddRule(algebra);
    ClickRow(m_window->grdVMItems, 1);
    AddRule(geometrie);
    m_kit->shown().clear();
    Click(m_window->btnVMListPost);
    // Exactly one message reports the failure and quotes the database's text.
    ASSERT_EQ(m_kit->shown().size(), 1);
    EXPECT_TRUE(m_kit->shown().first().contains(QStringLiteral("nepodařilo uložit"))) << qPrintable(m_kit->shown().first());
    EXPECT_TRUE(m_kit->shown().first().contains(QStringLiteral("Odmítnuto testem."))) << qPrintable(m_kit->shown().first());
    EXPECT_EQ(counts(), before) << "the material, its chapters and the first rule went back with the refused one";
    EXPECT_TRUE(m_window->IsEditing());
    // The failed save leaves no transaction open.
    EXPECT_FALSE(koAppServices->TransactionInrogress());

    // The same edit saves once the database takes it.
    conn.execDirect(GetParam() == TestEngine::Sqlite ? QStringLiteral("DROP TRIGGER tst_refuse")
                                                     : QStringLiteral("DROP TRIGGER tst_refuse ON %1").arg(table));
    // The edit kept in the window saves unchanged once the trigger is gone.
    Click(m_window->btnVMListPost);
    EXPECT_FALSE(m_window->IsEditing()) << qPrintable(m_kit->shown().join('\n'));
    EXPECT_EQ(count("sznVMList"), 1);
    EXPECT_EQ(count("sznVMItems"), 2);
    EXPECT_EQ(count("sznVMItemPrk"), 1);
    EXPECT_EQ(count("sznVMItemTst"), 1);
}

// Teacher 1 edits a material while teacher 2 deletes a part of it. Teacher 1's save hits a row that is gone:
// it is refused with a message naming what went, nothing is written, and the edit is kept with that part
// made new, so the next save writes it anew; a rule whose unit went too has nothing to draw from and goes.
TEST_P(VyukaVMWindowTest, SavingAMaterialAfterAPartOfItWasDeletedElsewhereKeepsTheEdit)
{
    // Each case names what teacher 2 deletes, the start of the message expected, and the chapter
    // and rule counts after the second save.
    const struct
    {
        const char *name;
        const char *message;
        int chaptersAfter, rulesAfter;
    } cases[] = {
        {"chapter", "Kapitolu výukového materiálu mezitím odstranil jiný uživatel", 2, 2},
        {"rule", "Tematický celek z výběru otázek kapitoly mezitím odstranil jiný uživatel", 2, 2},
        {"unit of a rule", "Tematický celek z výběru otázek kapitoly mezitím odstranil jiný uživatel", 2, 2},
        {"material", "Výukový materiál mezitím odstranil jiný uživatel", 2, 2},
    };
    folder = insert("sznVMFolders", {{"Nazev", QStringLiteral("Pololetí")}, {"ParentID", -1}});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TkoVMMaterial material;
        material.FolderID = folder;
        material.Nazev = QStringLiteral("Písemka a test");
        material.Typ = 3;
        // InitialChapters for Typ 3 gives the two chapters, the written test and the test, as the
        // checks of two chapters below need.
        material.Chapters = TkoVMStore::InitialChapters(3);
        TkoVMRule rule;
        rule.TemCelekID = algebra;
        rule.AutoPocPrikladu = 2;
        material.Chapters[0].Rules << rule;
        rule.TemCelekID = geometrie;
        material.Chapters[1].Rules << rule;
        // The first save stores a new material; an empty TkoVMMaterial as the earlier state means
        // nothing was stored before.
        TkoVMStore::Save(material, TkoVMMaterial(), false);

        // Teacher 1 reads the material and edits the written test's chapter and rule.
        const TkoVMMaterial before = TkoVMStore::Load(material.ID);
        // The edit is a copy of what was loaded; before stays as the state the save compares
        // against.
        TkoVMMaterial edit = before;
        edit.Chapters[0].ALLNazev = QStringLiteral("Úpravy učitele 1");
        edit.Chapters[0].Rules[0].AutoPocPrikladu = 3;
        edit.Chapters[1].Rules[0].AutoPocPrikladu = 1;

        // Teacher 2 deletes a part of it.
        const QString what = QString::fromUtf8(c.name);
        int32_t unit = -1;
        if (what == "chapter") {
            // The written-test chapter goes.
            dmVyukaDelete()->DeleteVMItems({before.Chapters[0].ID});
        } else if (what == "rule") {
            // The test chapter's rule goes.
            dmVyukaDelete()->DeleteVMItemTst({before.Chapters[1].Rules[0].ID});
        } else if (what == "unit of a rule") {
            // The test rule is moved to a new unit, the edit gets a second rule over Geometrie
            // with ID -1 so it is new, and then the unit is deleted.
            unit = insert("sznTemCelky", {{"Nazev", QStringLiteral("Smazaný celek")}, {"ParentID", -1}});
            koAppServices->QueryExec(nullptr, QStringLiteral("UPDATE sznVMItemTst SET TemCelekID = ? WHERE ID = ?"),
                                     {unit, before.Chapters[1].Rules[0].ID});
            edit.Chapters[1].Rules[0].TemCelekID = unit;
            edit.Chapters[1].Rules << edit.Chapters[1].Rules[0];
            edit.Chapters[1].Rules[1].ID = -1;
            edit.Chapters[1].Rules[1].TemCelekID = geometrie;
            dmVyukaDelete()->DeleteTemCelky({unit});
        } else {
            // The whole material goes.
            dmVyukaDelete()->DeleteVMList({material.ID});
        }
        // Row counts right after teacher 2's delete, to show the refused save wrote nothing.
        const QMap<QString, int> deleted = counts();

        try {
            // The save must throw, with a message that starts with the text of the case.
            TkoVMStore::Save(edit, before, false);
            ADD_FAILURE() << "the save reported success over a deleted row";
        } catch (const std::exception &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QString::fromUtf8(c.message))) << e.what();
        }
        EXPECT_EQ(counts(), deleted) << "the refused save wrote nothing";
        EXPECT_FALSE(koAppServices->TransactionInrogress());
        EXPECT_EQ(edit.Chapters[0].ALLNazev, QStringLiteral("Úpravy učitele 1")) << "the edit is kept";

        // Saved again, the edit is written whole, the deleted part anew.
        TkoVMStore::Save(edit, before, false);
        const TkoVMMaterial saved = TkoVMStore::Load(edit.ID);
        ASSERT_EQ(saved.Chapters.size(), c.chaptersAfter);
        EXPECT_EQ(saved.Chapters[0].ALLNazev, QStringLiteral("Úpravy učitele 1"));
        ASSERT_EQ(saved.Chapters[0].Rules.size(), 1);
        EXPECT_EQ(saved.Chapters[0].Rules[0].AutoPocPrikladu, 3);
        EXPECT_EQ(saved.Chapters[0].Rules.size() + saved.Chapters[1].Rules.size(), c.rulesAfter);
        EXPECT_EQ(saved.Chapters[1].Rules.last().TemCelekID, geometrie);
    }
}

TEST_P(VyukaVMWindowTest, TheCatalogueFunctionOpensTheWindow)
{
    // The catalogue function needs a logged-in user.
    ASSERT_TRUE(m_kit->manager().Login());
    bool opened = false;
    QTimer watch;
    watch.setInterval(10);
    // Polls every 10 ms for the window shown modally, notes it and closes it so the blocking call
    // below returns.
    QObject::connect(&watch, &QTimer::timeout, [&opened, &watch] {
        auto *window = qobject_cast<TfrmVyukaVM *>(QApplication::activeModalWidget());
        if (!window || !window->isVisible())
            return;
        opened = true;
        watch.stop();
        window->close();
    });
    watch.start();
    // Runs the module's ShowVyukMat procedure, which returns only after the window has closed.
    koAppServices->CallProcedure(nullptr, QStringLiteral("koVyuka"), QStringLiteral("ShowVyukMat"), {});
    EXPECT_TRUE(opened) << qPrintable(m_kit->shown().join('\n'));
}

// Every test runs once on SQLite and once on PostgreSQL, named by the engine.
INSTANTIATE_TEST_SUITE_P(Engines, VyukaVMWindowTest, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &info) { return testEngineName(info.param); });

namespace {

// Gives the stored form of a rich text holding aText.
QVariant storedRichText(const QString &aText)
{
    TkoRichMemo memo;
    memo.InnerRichMemo()->setPlainText(aText);
    return memo.EditValue();
}

// Every text of the pages the viewer shows, page after page.
QString viewerText(const ReportPreview *aViewer)
{
    // No pages gives an empty string; otherwise the texts of each page, joined by newlines.
    const auto pages = aViewer->pages();
    QStringList texts;
    for (int page = 0; pages && page < int(pages->pages.size()); ++page)
        texts << pages->pageTexts(page);
    return texts.join(u'\n');
}

// A 120 × 90 picture filled with one colour, stored as PNG bytes.
QByteArray picturePng(const QColor &aColor)
{
    QImage picture(120, 90, QImage::Format_RGB32);
    picture.fill(aColor);
    return koTestImageBytes(picture, "PNG");
}

} // namespace

// The test questions of a rule are previewed as the book prints them, through the print-reports module into the
// viewer of the direct selection: the question focused by a click or the arrow keys, its text and its choices
// (pictures three to a row), one report per question the teacher stops at, and an empty viewer without a question.
TEST_P(VyukaVMWindowTest, TestQuestionsArePreviewedAsPrintedInTheViewer)
{
    // The preview goes through the print-reports module, so it must be installed.
    ASSERT_TRUE(m_kit->manager().InstallModule(QStringLiteral("koPrintReports.so"))) << qPrintable(m_kit->shown().join('\n'));
    m_kit->shown().clear();
    // In the list (kind, then ID): klas, klas2, obr, dopl, ...
    const int32_t klas = oAlgebra[0];
    const int32_t klas2 = oAlgebra[4];
    const int32_t obr = oAlgebra[2];
    const int32_t dopl = oAlgebra[1];
    auto exec = [](const QString &aSQL, const QVariantList &aParams) { koAppServices->QueryExec(nullptr, aSQL, aParams); };
    exec(QStringLiteral("UPDATE sznOtazky SET Zadani = ? WHERE ID = ?"), {storedRichText(QStringLiteral("Kolik je dvě a tři?")), klas});
    exec(QStringLiteral("UPDATE sznOtazky SET Zadani = ? WHERE ID = ?"), {storedRichText(QStringLiteral("Kolik stran má trojúhelník?")), klas2});
    // This question is changed to kind 1, the picture question.
    exec(QStringLiteral("UPDATE sznOtazky SET Zadani = ?, TypOtazky = 1 WHERE ID = ?"), {storedRichText(QStringLiteral("Který obrázek je zelený?")), obr});
    exec(QStringLiteral("UPDATE sznOtazky SET Zadani = ? WHERE ID = ?"), {storedRichText(QStringLiteral("Doplňte slovo do věty.")), dopl});
    // Two choices for the first question, only the first right, and one for the second.
    insert("sznOdpKlas", {{"OtazkaID", klas}, {"Odpoved", storedRichText(QStringLiteral("Pět jablek"))}, {"Spravna", true}});
    insert("sznOdpKlas", {{"OtazkaID", klas}, {"Odpoved", storedRichText(QStringLiteral("Šest hrušek"))}, {"Spravna", false}});
    insert("sznOdpKlas", {{"OtazkaID", klas2}, {"Odpoved", storedRichText(QStringLiteral("Tři strany"))}, {"Spravna", true}});
    const QColor colours[3] = {Qt::red, Qt::darkGreen, Qt::blue};
    // Three pictures, red, green and blue; only the green one is right.
    for (int i = 0; i < 3; ++i)
        insert("sznOdpObr", {{"OtazkaID", obr}, {"Obrazek", picturePng(colours[i])}, {"Spravna", i == 1}});
    // The fill-in question's answer.
    insert("sznOdpDopl", {{"OtazkaID", dopl}, {"Odpoved", QByteArray("kořen")}});
    StoredMaterial(0);
    // A second rule over a unit without questions.
    const int32_t tst = IdOf("sznVMItems", "Typ = 2");
    const int32_t prazdny = insert("sznTemCelky", {{"Nazev", QStringLiteral("Prázdný")}, {"ParentID", -1}});
    insert("sznVMItemTst", {{"ItemsID", tst}, {"TemCelekID", prazdny}, {"OrderNr", 2}, {"AutoPocOt1", 1},
                            {"AutoMask1", QStringLiteral("TTTTT")}, {"AutoMask2", QStringLiteral("FFFFF")},
                            {"AutoMask3", QStringLiteral("FFFFF")}, {"AutoMask4", QStringLiteral("FFFFF")},
                            {"AutoMask5", QStringLiteral("FFFFF")}});
    Open();
    // The test chapter, and on page 1 the direct list of its first rule.
    ClickRow(m_window->grdVMItems, 1);
    RulePage(1);
    ReportPreview *viewer = m_window->vwrOtazka;
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_FALSE(m_window->memVMItemPreview->isVisible()) << "test questions are previewed as printed";
    // Waits up to 5 seconds for the viewer's pages to contain aText.
    auto shows = [&](const QString &aText) { return QTest::qWaitFor([&] { return viewerText(viewer).contains(aText); }, 5000); };

    // The first question of the list is focused and previewed: its text, its choices with the right one ticked.
    ASSERT_EQ(m_window->grdVMItemSeznam->currentItem()->data(0, Qt::UserRole).toInt(), klas);
    ASSERT_TRUE(shows(QStringLiteral("Kolik je dvě a tři?"))) << qPrintable(viewerText(viewer));
    QString text = viewerText(viewer);
    for (const char *expected : {"Otázka č.:", "ZADÁNÍ:", "VOLBY:", "Pět jablek", "Šest hrušek"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << qPrintable(text);
    EXPECT_TRUE(text.contains(QString::number(klas)));
    EXPECT_FALSE(text.contains(QStringLiteral("Tři strany"))) << "only the focused question";
    EXPECT_FALSE(text.contains(QStringLiteral("kořen")));
    QList<bool> ticks;
    // The tick items of the choices follow their Spravna flags in order.
    for (const auto &[page, item] : viewer->pages()->itemsOf(QStringLiteral("dcKlasSpravna")))
        ticks << item->checked;
    EXPECT_EQ(ticks, QList<bool>({true, false}));
    // One report was made for the first question.
    EXPECT_EQ(m_window->PreviewRuns(), 1);
    EXPECT_TRUE(m_kit->shown().isEmpty()) << qPrintable(m_kit->shown().join('\n'));

    // A click on the question shown makes no new report.
    ClickRow(m_window->grdVMItemSeznam, 0);
    // Waiting twice the preview delay gives a pending preview time to start.
    QTest::qWait(TfrmVyukaVM::PreviewDelay * 2);
    EXPECT_EQ(m_window->PreviewRuns(), 1);
    EXPECT_EQ(QApplication::focusWidget(), m_window->grdVMItemSeznam);

    // Two steps down with the keys: the question passed over is not made, the picture question is. No event
    // runs between the two keys, so the selection has not rested on the first one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    ASSERT_EQ(m_window->grdVMItemSeznam->currentItem()->data(0, Qt::UserRole).toInt(), obr);
    ASSERT_TRUE(shows(QStringLiteral("Který obrázek je zelený?"))) << qPrintable(viewerText(viewer));
    // The second report is the picture question's; the second question was never previewed.
    EXPECT_EQ(m_window->PreviewRuns(), 2) << "the question passed over was not previewed";
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == m_window->grdVMItemSeznam; }, 2000))
        << "the focus goes back to the list after the preview";
    const auto pictures = viewer->pages()->itemsOf(QStringLiteral("diObrazek"));
    // The three pictures come in insertion order with their own colours.
    ASSERT_EQ(pictures.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const ReportItem *picture = pictures[size_t(i)].second;
        ASSERT_FALSE(picture->image.isNull()) << i;
        const QColor centre = picture->image.pixelColor(picture->image.width() / 2, picture->image.height() / 2);
        EXPECT_EQ(centre, colours[i]) << i;
        // All three share the first one's top and each lies to the right of the one before.
        EXPECT_DOUBLE_EQ(picture->rect.top(), pictures[0].second->rect.top()) << "three to a row";
        if (i > 0) {
            EXPECT_GT(picture->rect.left(), pictures[size_t(i - 1)].second->rect.left());
        }
    }
    QList<bool> obrTicks;
    for (const auto &[page, item] : viewer->pages()->itemsOf(QStringLiteral("dcObrSpravna")))
        obrTicks << item->checked;
    EXPECT_EQ(obrTicks, QList<bool>({false, true, false}));
    EXPECT_TRUE(viewer->pages()->itemsOf(QStringLiteral("drKlasOdpoved")).empty()) << "only the choices of its kind";
    Picture(QStringLiteral("frmVyukaVM_Test_Preview"));

    // The fill-in question, by a click.
    ClickRow(m_window->grdVMItemSeznam, 3);
    ASSERT_TRUE(shows(QStringLiteral("Doplňte slovo do věty."))) << qPrintable(viewerText(viewer));
    EXPECT_TRUE(viewerText(viewer).contains(QStringLiteral("kořen")));
    EXPECT_TRUE(viewer->pages()->itemsOf(QStringLiteral("diObrazek")).empty());

    // The rule over a unit without questions: nothing focused, an empty viewer, no message.
    ClickRow(m_window->grdVMItemRules, 1);
    RulePage(1);
    // The unit without questions gives an empty list.
    EXPECT_EQ(m_window->grdVMItemSeznam->topLevelItemCount(), 0);
    QTest::qWait(TfrmVyukaVM::PreviewDelay * 2);
    EXPECT_EQ(viewer->pageCount(), 0);
    EXPECT_TRUE(m_kit->shown().isEmpty()) << qPrintable(m_kit->shown().join('\n'));

    // Back to the first rule; the preview switched off leaves the viewer empty.
    const int runs = m_window->PreviewRuns();
    ClickRow(m_window->grdVMItemRules, 0);
    RulePage(1);
    ASSERT_TRUE(shows(QStringLiteral("Kolik je dvě a tři?"))) << qPrintable(viewerText(viewer));
    // Coming back makes one new report for the first question.
    EXPECT_EQ(m_window->PreviewRuns(), runs + 1);
    // Unticking the preview box empties the viewer; ticking it again shows the question once more.
    ClickBox(m_window->dtVMItemShowPreview);
    EXPECT_EQ(viewer->pageCount(), 0);
    ClickBox(m_window->dtVMItemShowPreview);
    ASSERT_TRUE(shows(QStringLiteral("Kolik je dvě a tři?")));
    EXPECT_TRUE(m_kit->shown().isEmpty()) << qPrintable(m_kit->shown().join('\n'));
}

// The preview's template ships inside the package, keeps its model through a copy, and shows the choices of
// each kind of question in a subreport of its own.
TEST(VyukaPreviewOtazkyTemplate, LoadsAndHoldsASubreportPerKindOfQuestion)
{
    TrepVyukaPreviewOtazky form;
    const Report &shipped = form.repPreviewOtazky->Template();
    EXPECT_EQ(shipped.documentName, QStringLiteral("Náhled testové otázky"));
    Report copy;
    QString error;
    // The shipped template is saved and loaded again; the copy must equal it.
    ASSERT_TRUE(ReportTemplate::load(ReportTemplate::save(shipped), copy, &error)) << error.toStdString();
    EXPECT_TRUE(copy == shipped);
    // The subreports for each kind of choice and the components for the text and the choices must
    // survive the copy.
    for (const char *name : {"repOtKlas", "repOtObr", "repOtPrir", "repOtSer", "repOtDopl", "drZadani", "lblVolby"})
        EXPECT_NE(copy.findComponent(QString::fromLatin1(name)), nullptr) << name;
}

// A test whose rules cannot give what they ask is saved as the teacher made it, and the teacher is told which
// chapter gets fewer questions and why: a count larger than the unit, a unit deleted meanwhile, a directly chosen
// question deleted meanwhile, a rule that asks for nothing. A rule that gets all it asks says nothing.
TEST_P(VyukaVMWindowTest, AChapterGettingFewerQuestionsThanItsRulesAskIsNamedWhenSaved)
{
    folder = insert("sznVMFolders", {{"Nazev", QStringLiteral("Testy")}, {"ParentID", -1}});
    // A unit with one question, deleted later in its case while the rule stays.
    const int32_t zruseny = insert("sznTemCelky", {{"Nazev", QStringLiteral("Zrušený celek")}, {"ParentID", -1}});
    insert("sznOtazky", {{"TemCelekID", zruseny}, {"TypOtazky", 0}});
    struct Case
    {
        const char *material;
        std::function<void()> rules;
        // The sentence the save must show for the case.
        QString expected; // empty: nothing said
    };
    const Case cases[] = {
        {"Třicet z deseti",
         [this] {
             AddRule(geometrie);
             RulePage(0);
             // 30 asked from Geometrie, which has 4 test questions, so at most 4.
             SetSpin(m_window->dtRuleAutoPocOt[0], 30);
         },
         QStringLiteral("Kapitola \"Třicet z deseti\": pravidlo tematického celku \"Geometrie\" žádá 30 náhodně vybraných "
                        "otázek, vybere se jich nejvýše 4.")},
        {"Smazaný celek",
         [this, zruseny] {
             AddRule(zruseny);
             RulePage(0);
             SetSpin(m_window->dtRuleAutoPocOt[0], 1);
             // Another teacher deletes the unit while this one edits.
             koAppServices->QueryExec(nullptr, QStringLiteral("DELETE FROM sznTemCelky WHERE ID = ?"), {zruseny});
         },
         QStringLiteral("Kapitola \"Smazaný celek\": tematický celek pravidla (ID %1) už neexistuje, z 1 otázek se nevybere "
                        "žádná.").arg(zruseny)},
        {"Smazaná otázka",
         [this] {
             AddRule(geometrie);
             RulePage(1);
             ClickState(oGeometrie[0]);
             // The chosen question is deleted after being chosen.
             koAppServices->QueryExec(nullptr, QStringLiteral("DELETE FROM sznOtazky WHERE ID = ?"), {oGeometrie[0]});
         },
         QStringLiteral("Kapitola \"Smazaná otázka\": přímo vybraná otázka (ID %1) už neexistuje.").arg(oGeometrie[0])},
        {"Nula otázek", [this] { AddRule(algebra); },
         QStringLiteral("Kapitola \"Nula otázek\": pravidlo tematického celku \"Algebra\" nevybírá žádnou otázku.")},
        {"Vše v pořádku",
         [this] {
             AddRule(algebra);
             RulePage(0);
             // 6 asked from Algebra's 6 questions, all given, so nothing is said.
             SetSpin(m_window->dtRuleAutoPocOt[0], 6);
         },
         QString()},
    };
    Open();
    for (const Case &c : cases) {
        // Kind index 2 of the New menu is the test alone, whose single chapter gets the rules.
        ClickInMenu(m_window->btnVMListNew, m_window->btnVMListNewTyp[2]);
        typeText(QApplication::focusWidget(), QString::fromUtf8(c.material));
        // The chapter is named like the material, as the message quotes the chapter's name.
        ClickAndType(m_window->dtVMItemNazev, QString::fromUtf8(c.material));
        c.rules();
        m_kit->shown().clear();
        Click(m_window->btnVMListPost);
        // Every case saves, even when questions will be fewer.
        ASSERT_FALSE(m_window->IsEditing()) << c.material << qPrintable(m_kit->shown().join('\n'));
        EXPECT_GT(IdOf(QStringLiteral("sznVMList"), QStringLiteral("Nazev = ?"), {QString::fromUtf8(c.material)}), 0)
            << "saved as the teacher made it: " << c.material;
        const QString shown = m_kit->shown().join('\n');
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(shown.isEmpty()) << c.material << qPrintable(shown);
        } else {
            // Any warning starts with a line saying some chapters get fewer questions, followed by
            // the case's sentence.
            EXPECT_TRUE(shown.contains(QStringLiteral("Některé kapitoly dostanou méně otázek"))) << c.material << qPrintable(shown);
            EXPECT_TRUE(shown.contains(c.expected)) << c.material << qPrintable(shown);
        }
    }
}
