/*
 * Drives the window of teaching units the way a person does: mouse clicks, typed keys, drag and
 * drop, menus and modal dialogs. Every test runs on both engines and checks the rows the window
 * writes. A Person object runs queued steps from a timer, so menus and dialogs that open inside
 * nested event loops still get answered. A message-dispatcher hook records each message box and
 * answers it from a queue. Helpers find units in the tree, switch pages, enter answers of each
 * question kind and read back what was stored. The tests cover authoring, copying, printing,
 * searching, enabling rules, update suppression, files, refused writes and database locks.
 */
#include "koVyukaTestFixture.h"

#include "../dmVyukaTemCelkyUnit.h"
#include "../frmVyukaTemCelekEditUnit.h"
#include "../frmVyukaTemCelkyUnit.h"
#include "../frmVyukaTemCelkyExportUnit.h"
#include "../frmVyukaTemCelkyImportUnit.h"
#include <koWizard.h>
#include <QTreeWidget>

#include <koApplicationServices.h>
#include <koButtons.h>
#include <koCheckBox.h>
#include <koDBTreeList.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koDataSource.h>
#include <koGrid.h>
#include <koGridGroupModel.h>
#include <koGridView.h>
#include <koTreeListModel.h>
#include <koMsgDisp.h>
#include <koPanel.h>
#include <koRichMemo.h>
#include <koSpinEdit.h>
#include <koTextEdit.h>
#include <SqlConnection.h>
#include <SqlDialect.h>
#include <koFormDataController.h>
#include <koFormHeader.h>
#include <koImage.h>
#include <koPictureFile.h>
#include <koVyukaCompOtazka.h>
#include <koVyukaCompOtazkaDopl.h>
#include <koVyukaCompOtazkaKlas.h>
#include <koVyukaCompOtazkaObr.h>
#include <koVyukaCompOtazkaPrir.h>
#include <koVyukaCompOtazkaSer.h>
#include <koRandom.h>
#include <koSqlRecordSink.h>
#include <koVyukaCompConst.h>
#include <koVyukaGenerateBank.h>
#include <koVyukaGenerateSql.h>

#include <PgCluster.h>
#include <koConnectionServices.h>
#include <koTestMain.h>

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <deque>
#include <functional>
#include <iostream>
#include <string>

namespace {

// Types text as a Czech keyboard sends it: one key event per character with the character as its text
// (QTest's key clicks know only ASCII).
void typeText(QWidget *aWidget, const QString &aText)
{
    // Sends each character as its own press and release, synchronously, so the widget has handled
    // one character before the next arrives.
    for (const QChar ch : aText) {
        // Only ASCII letters and digits get a key code: their upper-case character, which is the
        // Qt key code for letters ('a' gives 65). Any other character, such as 'Á' or a space,
        // goes as key 0 carrying only its text, and text widgets insert that text.
        const int key = ch.isLetterOrNumber() && ch.unicode() < 128 ? ch.toUpper().unicode() : 0;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(aWidget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(aWidget, &release);
    }
}

// What a person does next when a menu or a modal window comes up: each step waits for its window and then
// acts on it. The steps run from a timer, so they also run inside the nested loops of menus and dialogs.
class Person : public QObject
{
public:
    Person()
    {
        m_timer.setInterval(5);
        // Every 5 ms the first queued step is tried. A step returns false while its window is not
        // up yet and is tried again on the next tick; when it returns true, it is removed.
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (!m_steps.empty() && m_steps.front()())
                m_steps.pop_front();
        });
        m_timer.start();
    }
    // Steps run strictly in queue order: a later step waits until every earlier one has returned
    // true.
    void Then(std::function<bool()> aStep) { m_steps.push_back(std::move(aStep)); }
    // Tests check this to confirm that every window they expected actually came up and was acted
    // on.
    bool Done() const { return m_steps.empty(); }
    // Drops the waiting steps, so a step left over from a failed test cannot act on the windows of
    // the next test.
    void Clear() { m_steps.clear(); }

    // Clicks an item of the menu that is open.
    void ChooseInMenu(QAction *aItem)
    {
        Then([aItem] {
            // The step waits until the open popup is a menu holding that item; a different popup,
            // or none, leaves it queued.
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu || !menu->actions().contains(aItem))
                return false;
            // Acted on from a fresh timer: what the click opens may run a loop of its own, and the person's
            // timer must keep firing inside it.
            QTimer::singleShot(0, menu, [menu, aItem] {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(aItem).center());
            });
            return true;
        });
    }
    // Acts on the modal window of that class once it is up.
    template <class T> void InModal(std::function<void(T *)> aAction)
    {
        Then([aAction] {
            // The step waits for a visible modal widget of class T; a modal of any other class
            // leaves it waiting.
            auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return false;
            // The action runs from a zero timer whose context is the dialog. The step itself
            // returns at once, and if the dialog is destroyed before the timer fires, the call is
            // dropped.
            QTimer::singleShot(0, dialog, [dialog, aAction] { aAction(dialog); });
            return true;
        });
    }
    // Types into the one-value editor of the text and media module and confirms with OK (or cancels).
    void AnswerValue(const QString &aValue, bool aOk = true)
    {
        Then([aValue, aOk] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            // Any visible modal dialog counts except the units window itself, which can also be
            // opened modally and must not be taken for the value editor.
            if (!dialog || !dialog->isVisible() || qobject_cast<TfrmVyukaTemCelky *>(dialog))
                return false;
            QTimer::singleShot(0, dialog, [dialog, aValue, aOk] { Answer(dialog, aValue, aOk); });
            return true;
        });
    }

private:
    static void Answer(QDialog *dialog, const QString &aValue, bool aOk)
    {
        {
            // A spin box is used before a line edit, and the current text is selected first so the
            // typing replaces it. With neither editor present, only the button is clicked.
            if (auto *spin = dialog->findChild<QAbstractSpinBox *>()) {
                spin->selectAll();
                typeText(spin, aValue);
            } else if (auto *line = dialog->findChild<QLineEdit *>()) {
                line->selectAll();
                typeText(line, aValue);
            }
            // Buttons are matched by their text including the '&' accelerator; a dialog whose
            // buttons carry other texts is left open.
            for (auto *button : dialog->findChildren<QPushButton *>())
                if (button->text() == (aOk ? QStringLiteral("&OK") : QStringLiteral("&Storno")))
                    QTest::mouseClick(button, Qt::LeftButton);
        }
    }

    QTimer m_timer;
    std::deque<std::function<bool()>> m_steps;
};

// The plain text of a stored rich text (compressed RTF) or of a plain memo.
QString plainOf(const QVariant &aStored)
{
    // A null value gives an empty string without building a memo widget.
    if (aStored.isNull())
        return QString();
    // The memo widget decodes the stored form itself, so tests compare its plain text with what
    // was typed, whether the value was RTF or a plain memo.
    TkoRichMemo memo;
    memo.SetEditValue(aStored);
    return memo.InnerRichMemo()->toPlainText();
}

QString outputPicture(const QString &aName)
{
    return koTestOutputFile(aName);
}

} // namespace

// One answer of a test question as the teacher enters it: the text (the left side of a pair, the picture's
// file), the right side of a pair, and whether it is correct.
struct KindAnswer
{
    QString a;
    QString b;
    bool spravna;
};

class TemCelkyWindowTest : public VyukaTest
{
protected:
    void SetUp() override
    {
        VyukaTest::SetUp();
        // The base set-up may have skipped the test because the kit is not ready; nothing more is
        // installed then.
        if (IsSkipped())
            return;
        ASSERT_TRUE(InstallAll());
        // The text and media module is installed as well, because AnswerValue types into its
        // one-value editor.
        ASSERT_TRUE(m_kit->manager().InstallModule(QStringLiteral("koTextAndMedia.so")))
            << qPrintable(m_kit->shown().join('\n'));
        // Each message box is recorded in the kit's shown list as "caption | text" and answered
        // from m_answers in order. Once the queue is empty, the answer is Yes if the box offers
        // Yes, otherwise OK. Tests fill m_answers just before the action that raises the box.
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
    }
    void TearDown() override
    {
        // Waiting steps are dropped first, so none fires into the window while it is being
        // deleted.
        m_person.Clear();
        if (m_window) {
            // An edit left open by a failed test must not stop the window from going.
            m_window->hide();
            delete m_window;
        }
    }

    void Open()
    {
        // Created without a parent and owned by the fixture; TearDown deletes it.
        m_window = new TfrmVyukaTemCelky;
        m_window->show();
        // The window a person works in is the active one: keys go to the focus in it.
        m_window->activateWindow();
        // Waiting for activation makes later key clicks and focus checks land in this window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_window));
        QApplication::processEvents();
    }
    // Clicks the tool bar button of an item (the first bar of the window that shows it).
    void Click(QAction *aItem)
    {
        QWidget *button = nullptr;
        // When several visible bars show the action, the last bar found wins. A missing or
        // disabled button fails the test before any click.
        for (QToolBar *bar : m_window->findChildren<QToolBar *>())
            if (bar->isVisible() && bar->widgetForAction(aItem))
                button = bar->widgetForAction(aItem);
        ASSERT_NE(button, nullptr) << qPrintable(aItem->objectName());
        ASSERT_TRUE(button->isEnabled()) << qPrintable(aItem->objectName());
        QTest::mouseClick(button, Qt::LeftButton);
        Settle();
    }
    // Opens the drop-down of a bar button and chooses an item in it.
    // aThen queues what the person does in the window the item opens.
    void ClickInMenu(QAction *aMenuItem, QAction *aItem, const std::function<void()> &aThen = {})
    {
        // The menu step must be queued before the click: the click opens the menu's own event loop
        // and returns only when the menu closes. Steps added by aThen come after it in the queue,
        // so they act on the window the menu item opens.
        m_person.ChooseInMenu(aItem);
        if (aThen)
            aThen();
        Click(aMenuItem);
    }
    void Settle()
    {
        // Waits up to 50 × 5 ms = 250 ms for the person's queued steps, then 120 ms more for the
        // window's update timer. A step still waiting after that stays queued.
        for (int i = 0; i < 50 && !m_person.Done(); ++i)
            QTest::qWait(5);
        QApplication::processEvents();
        QTest::qWait(120); // the update timer's interval and then some
    }
    // Creates a unit through the parameters dialog: "Nový" and one of its two items.
    void NewUnit(QAction *aItem, const QString &aName)
    {
        // The dialog step checks the header picture, types the name and an author, and clicks OK;
        // the new unit is read back by its name.
        ClickInMenu(m_window->mnuTemCelkyNew, aItem, [this, aName] {
            m_person.InModal<TfrmVyukaTemCelekEdit>([aName](TfrmVyukaTemCelekEdit *aDialog) {
                EXPECT_FALSE(aDialog->Header->HeaderPicture().isNull()) << "the header shows the module's picture";
                typeText(aDialog->dtNazev, aName);
                typeText(aDialog->dtAutorName, QStringLiteral("Jan Ámos"));
                QTest::mouseClick(aDialog->btnOk, Qt::LeftButton);
            });
        });
    }
    void FocusUnit(int32_t aID)
    {
        // The unit's row is taken from the data set, and the click goes to the centre of that
        // row's name cell, as a mouse would. The window's own current unit must then follow the
        // click.
        DataSet *units = dmVyukaTemCelky()->srcSznTemCelky->GetDataSet();
        ASSERT_TRUE(units->Locate(QStringLiteral("ID"), aID));
        const int row = units->CurrentRow();
        const QModelIndex index = NodeIndex(row);
        m_window->twTemCelky->scrollTo(index);
        QTest::mouseClick(m_window->twTemCelky->viewport(), Qt::LeftButton, {},
                          m_window->twTemCelky->visualRect(index).center());
        Settle();
        ASSERT_EQ(m_window->TemCelekID(), aID);
    }
    // The name cell of a unit's node (the ID column is hidden).
    QModelIndex NodeIndex(int aRow)
    {
        return m_window->twTemCelky->TreeModel()->IndexOfRow(
            aRow, m_window->twTemCelky->ColumnIndex(QStringLiteral("colTemCelkyNazev")));
    }
    void TypeInto(TkoRichMemo *aMemo, const QString &aText)
    {
        // The click goes to the inner editor's viewport, the area a person clicks in; the focus
        // then sits in the inner editor.
        ClickAndType(aMemo->InnerRichMemo()->viewport(), aText);
    }
    // A click on a control and the text typed into whatever has the focus then (which must be that control
    // or the one it hands its focus to).
    void ClickAndType(QWidget *aControl, const QString &aText)
    {
        // A click into a window that is not active activates it first, as the window manager does (the
        // offscreen platform has none: after a dialog has closed no window is active).
        if (!aControl->window()->isActiveWindow()) {
            aControl->window()->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(aControl->window()));
        }
        QTest::mouseClick(aControl, Qt::LeftButton);
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        // The focus may be the control itself, a child of it (such as a memo's inner editor) or a
        // parent that holds the focus for it. Anything else fails, naming the class and object
        // that got the focus.
        EXPECT_TRUE(focused == aControl || focused->isAncestorOf(aControl) || aControl->isAncestorOf(focused))
            << "the click left the focus in " << focused->metaObject()->className() << " "
            << qPrintable(focused->objectName());
        // Typing continues after a failed focus check, so the rest of the test still runs and
        // reports.
        typeText(focused, aText);
    }
    // A key (with its modifiers) pressed wherever the focus is, as a keyboard does.
    void Key(int aKey, Qt::KeyboardModifiers aModifiers = Qt::NoModifier)
    {
        QWidget *focused = QApplication::focusWidget();
        // With no focused widget, the key goes to the window itself.
        QTest::keyClick(focused ? focused : m_window, Qt::Key(aKey), aModifiers);
        Settle();
    }
    void KindPage(int aKind)
    {
        QTabBar *kindBar = m_window->pgctrlOtazky->tabBar();
        // The tab index is the question kind number (0 to KindCount - 1), the same number stored
        // in TypOtazky.
        QTest::mouseClick(kindBar, Qt::LeftButton, {}, kindBar->tabRect(aKind).center());
        Settle();
        ASSERT_EQ(m_window->pgctrlOtazky->currentIndex(), aKind);
    }
    // A picture file of one colour, 60 x 40, in aFolder; its path.
    static QString PictureFile(const QTemporaryDir &aFolder, const QString &aName, QColor aColor)
    {
        // One colour fills the whole picture, so reading pixel (0, 0) identifies it. Qt::gray, for
        // example, reads back as #a0a0a4.
        QImage image(60, 40, QImage::Format_RGB32);
        image.fill(aColor);
        const QString path = aFolder.filePath(aName + QStringLiteral(".png"));
        image.save(path);
        return path;
    }
    // Enters an answer into an answer row: a click into each field and the text typed into whatever has the
    // focus; a picture loaded with the row's button from the file aAnswer.a; the correct box clicked.
    void EnterAnswer(TkoOdpoved *aRow, const KindAnswer &aAnswer)
    {
        if (auto *klas = qobject_cast<TkoOdpovedKlas *>(aRow)) {
            ClickAndType(klas->Text()->InnerRichMemo()->viewport(), aAnswer.a);
            if (aAnswer.spravna)
                QTest::mouseClick(klas->Spravna(), Qt::LeftButton, {}, QPoint(6, 10));
        } else if (auto *obr = qobject_cast<TkoOdpovedObr *>(aRow)) {
            const QString file = aAnswer.a;
            // The file dialog is replaced by a chooser that returns the given path for this one
            // load, then reset so later code gets the normal dialog.
            koSetPictureFileChooser([file](QWidget *) { return file; });
            if (aAnswer.spravna)
                QTest::mouseClick(obr->Spravna(), Qt::LeftButton, {}, QPoint(6, 10));
            QTest::mouseClick(obr->Obrazek()->ButtonLoadFile(), Qt::LeftButton);
            koSetPictureFileChooser(nullptr);
        } else if (auto *prir = qobject_cast<TkoOdpovedPrir *>(aRow)) {
            ClickAndType(prir->Left()->InnerRichMemo()->viewport(), aAnswer.a);
            ClickAndType(prir->Right()->InnerRichMemo()->viewport(), aAnswer.b);
        } else if (auto *ser = qobject_cast<TkoOdpovedSer *>(aRow)) {
            ClickAndType(ser->Text()->InnerRichMemo()->viewport(), aAnswer.a);
        } else if (auto *dopl = qobject_cast<TkoOdpovedDopl *>(aRow)) {
            // A fill-in row's Text() is a plain control, clicked directly rather than through a
            // memo viewport.
            ClickAndType(dopl->Text(), aAnswer.a);
        }
        QApplication::processEvents();
    }
    int32_t CurrentOtazkaID()
    {
        DataSet *questions = dmVyukaTemCelky()->srcSznOtazky->GetDataSet();
        // Returns -1 when the list of questions is empty.
        return questions->IsEmpty() ? -1 : questions->FieldByName(QStringLiteral("ID"))->AsInteger();
    }
    void Page(int aPage)
    {
        QTabBar *bar = m_window->pgctrlTemCelek->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(aPage).center());
        Settle();
    }
    int32_t IdOf(const QString &aTable, const QString &aWhere, const QVariantList &aParams = {})
    {
        // Returns the lowest matching ID, or -1 when nothing matches. aWhere goes into the
        // statement as written; only aParams are bound.
        const auto rows = koAppServices->QueryOpen(nullptr, QStringLiteral("SELECT ID FROM %1 WHERE %2 ORDER BY ID").arg(aTable, aWhere), aParams);
        return rows->IsEmpty() ? -1 : rows->FieldByName(QStringLiteral("ID"))->AsInteger();
    }
    // Drags the focused record of a list onto a unit of the tree, as a mouse does: press on the row, move
    // over the node, release.
    bool DragTo(GridView *aView, int32_t aTargetUnit)
    {
        const int row = aView->FocusedRow();
        const QRect cell = aView->CellRect(row, 0);
        // Press and release on the row focus it as a click does. The mime data is then built by
        // the list's own model from its current index, which is what a real drag would carry.
        QTest::mousePress(aView->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseRelease(aView->viewport(), Qt::LeftButton, {}, cell.center());
        std::unique_ptr<QMimeData> mime(aView->GroupModel()->mimeData({aView->currentIndex()}));
        DataSet *units = dmVyukaTemCelky()->srcSznTemCelky->GetDataSet();
        // The target unit's row is found by ID among the loaded units; the result is -1 when the
        // unit is not in the data set.
        const int unitRow = [&] {
            const int field = units->FieldIndex(QStringLiteral("ID"));
            for (int i = 0; i < units->RecordCount(); ++i)
                if (units->ValueAt(i, field).toInt() == aTargetUnit)
                    return i;
            return -1;
        }();
        const QPoint at = m_window->twTemCelky->visualRect(NodeIndex(unitRow)).center();
        // Enter, move and drop go straight to the tree's viewport, as a drag over it delivers
        // them. If the tree refuses the move, the drag ends without a drop, as it would for a
        // person.
        QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(m_window->twTemCelky->viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(m_window->twTemCelky->viewport(), &move);
        if (!move.isAccepted())
            return false;
        QDropEvent drop(at, Qt::MoveAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(m_window->twTemCelky->viewport(), &drop);
        Settle();
        // The result is whether the drop was accepted, so a drop the tree ignores counts as a
        // failed drag.
        return drop.isAccepted();
    }
    void Picture(const QString &aName)
    {
        QApplication::processEvents();
        // A grab that cannot be saved to the output file fails the test.
        ASSERT_TRUE(m_window->grab().save(outputPicture(aName)));
    }

    // Makes the engine refuse every INSERT or UPDATE (aWhat) on the table.
    void Refuse(const QString &aWhat, const QString &aTable)
    {
        // Uses the same trigger scheme as refuseDeletes, but names each trigger after its
        // statement kind (tst_refuse_insert, tst_refuse_update), so refusals of different kinds do
        // not clash by name.
        SqlConnection &conn = m_kit->server().Connection(false);
        const QString quoted = conn.dialect().quote(aTable.toLower());
        const QString name = QStringLiteral("tst_refuse_") + aWhat.toLower();
        if (GetParam() == TestEngine::Sqlite) {
            conn.execDirect(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 BEGIN SELECT RAISE(ABORT, 'Odmítnuto testem.'); END")
                                .arg(name, aWhat, quoted));
            return;
        }
        conn.execDirect(QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS "
                                       "$$ BEGIN RAISE EXCEPTION 'Odmítnuto testem.'; END $$").arg(name));
        conn.execDirect(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %1()")
                            .arg(name, aWhat, quoted));
    }

    // Generates a test chapter whose one rule takes the question directly, as the generator does for a
    // teacher's material: the key it stored (sznGVZad.SpravnaOdpoved) and the answer rows it showed
    // (sznGVOdp in display order).
    std::pair<QString, QList<QVariantMap>> Generated(int32_t aOtazkaID)
    {
        // Writes a material with one test chapter whose rule names the question by ID, then
        // generates one variation of that chapter. It reads back the first generated task and its
        // answer rows; the maps use lower-case column names.
        SqlConnection &conn = m_kit->server().Connection(false);
        TkoSqlRecordSink sink(conn);
        TkoVyukaBank bank(sink);
        TkoVariationsGenerator generator;
        koWireGenerator(generator, conn, sink);
        const int32_t item = bank.Kapitola(bank.Material(), CONST_VMITEM_TYP_Test);
        TkoVyukaBank::TstRule rule;
        rule.Primo = QString::number(aOtazkaID);
        bank.PravidloTst(item, rule);
        const int32_t gvItem = generator.GenerateVMItemVariation(item, false);
        const QVariantMap zad = m_kit->rows(QStringLiteral("SELECT * FROM sznGVZad WHERE GVItemID = ?"), {gvItem}).value(0);
        // When nothing was generated, value(0) gives an empty map: the key is empty and the second
        // query, bound to an invalid ID, finds no rows.
        return {zad.value("spravnaodpoved").toString(),
                m_kit->rows(QStringLiteral("SELECT * FROM sznGVOdp WHERE GVZadID = ? ORDER BY ID"), {zad.value("id")})};
    }

    // Answers waiting windows from its timer; TearDown clears it before the window goes.
    Person m_person;
    // Message-box answers, used up in order by the dispatcher hook that SetUp installs.
    std::deque<TkoModalResult> m_answers;
    // Deleted in TearDown; a test that deletes the window itself must set this to nullptr.
    TfrmVyukaTemCelky *m_window = nullptr;
};

TEST_P(TemCelkyWindowTest, AnAuthoringSessionWritesEveryTableAsTheTeacherMeantIt)
{
    Open();
    EXPECT_FALSE(m_window->Header->HeaderPicture().isNull()) << "the header shows the module's picture";
    // Before any unit exists, only a top-level unit can be created; there is nothing to be a child
    // of.
    EXPECT_FALSE(m_window->pnlTemCelek->isVisible()) << "no unit yet: the right side is hidden";
    EXPECT_FALSE(m_window->mnuTemCelkyNewAsChild->isEnabled());
    EXPECT_TRUE(m_window->mnuTemCelkyNewAsSibling->isEnabled());

    // A top-level unit and a sub-unit through the parameters dialog.
    NewUnit(m_window->mnuTemCelkyNewAsSibling, QStringLiteral("Fyzika pro 6. ročník"));
    const int32_t fyzika = IdOf(QStringLiteral("sznTemCelky"), QStringLiteral("Nazev = ?"), {QStringLiteral("Fyzika pro 6. ročník")});
    ASSERT_GT(fyzika, 0);
    // A top-level unit stores -1 as its parent, not null.
    EXPECT_EQ(value(QStringLiteral("sznTemCelky"), fyzika, QStringLiteral("ParentID")).toInt(), -1);
    EXPECT_EQ(m_window->TemCelekID(), fyzika);
    NewUnit(m_window->mnuTemCelkyNewAsChild, QStringLiteral("Optika"));
    const int32_t optika = IdOf(QStringLiteral("sznTemCelky"), QStringLiteral("Nazev = ?"), {QStringLiteral("Optika")});
    ASSERT_GT(optika, 0);
    EXPECT_EQ(value(QStringLiteral("sznTemCelky"), optika, QStringLiteral("ParentID")).toInt(), fyzika);
    // A GUID in braces has 38 characters: 32 hex digits, 4 hyphens and 2 braces.
    EXPECT_EQ(value(QStringLiteral("sznTemCelky"), optika, QStringLiteral("GUID")).toString().size(), 38);
    EXPECT_EQ(value(QStringLiteral("sznTemCelky"), optika, QStringLiteral("AutorName")).toString(), QStringLiteral("Jan Ámos"));
    EXPECT_EQ(m_window->TemCelekID(), optika);
    EXPECT_EQ(m_window->lblVMListHeader->text(), QStringLiteral("Optika"));
    // A unit below the sub-unit, so that the sub-unit has descendants to go with it; then back to the sub-unit.
    NewUnit(m_window->mnuTemCelkyNewAsChild, QStringLiteral("Lom světla"));
    const int32_t lom = IdOf(QStringLiteral("sznTemCelky"), QStringLiteral("Nazev = ?"), {QStringLiteral("Lom světla")});
    EXPECT_EQ(value(QStringLiteral("sznTemCelky"), lom, QStringLiteral("ParentID")).toInt(), optika);
    FocusUnit(optika);

    // The learning text of the sub-unit.
    Page(TfrmVyukaTemCelky::pgUcebniText);
    Click(m_window->mnuTemCelekEdit);
    // The edit is saved only through the page's Post button; the message explains why the tree
    // must be disabled meanwhile.
    EXPECT_FALSE(m_window->twTemCelky->isEnabled()) << "an open edit locks the tree";
    TypeInto(m_window->dtUcebniText, QStringLiteral("Světlo se šíří přímočaře."));
    Picture(QStringLiteral("frmVyukaTemCelky_editing_text.png"));
    Click(m_window->mnuTemCelekPost);
    EXPECT_TRUE(m_window->twTemCelky->isEnabled());
    // The stored IsEmpty flag follows the saved text: once text is saved, the flag is false.
    EXPECT_FALSE(value(QStringLiteral("sznTemCelky"), optika, QStringLiteral("UcebniTextIsEmpty")).toBool());
    Picture(QStringLiteral("frmVyukaTemCelky_page1.png"));

    // The notes: the record-book note and the teacher's note; the pupils' note stays empty.
    Page(TfrmVyukaTemCelky::pgPoznamky);
    Click(m_window->mnuTemCelekEdit);
    TypeInto(m_window->dtDPZapis, QStringLiteral("Zápis: odraz a lom světla."));
    TypeInto(m_window->dtDPProUcitele, QStringLiteral("Připravit zrcátka."));
    Click(m_window->mnuTemCelekPost);
    EXPECT_FALSE(value(QStringLiteral("sznTemCelky"), optika, QStringLiteral("DPZapisIsEmpty")).toBool());
    EXPECT_FALSE(value(QStringLiteral("sznTemCelky"), optika, QStringLiteral("DPProUciteleIsEmpty")).toBool());
    EXPECT_TRUE(value(QStringLiteral("sznTemCelky"), optika, QStringLiteral("DPProStudentyIsEmpty")).toBool());
    Picture(QStringLiteral("frmVyukaTemCelky_page2.png"));

    // Two open questions.
    Page(TfrmVyukaTemCelky::pgPriklady);
    for (const QString &text : {QStringLiteral("Co je odraz světla?"), QStringLiteral("Proč se lžička ve sklenici láme?")}) {
        Click(m_window->mnuPrikladyAdd);
        // While an open question is being edited, the other pages of the unit are locked.
        EXPECT_FALSE(m_window->pgctrlTemCelek->isTabEnabled(TfrmVyukaTemCelky::pgUcebniText));
        TypeInto(m_window->dtPrikladyZadani, text);
        TypeInto(m_window->dtPrikladyVysledek, QStringLiteral("Úhel dopadu = úhel odrazu."));
        Click(m_window->mnuPrikladyPost);
    }
    EXPECT_EQ(count(QStringLiteral("sznPriklady")), 2);
    EXPECT_EQ(value(QStringLiteral("sznTemCelky"), optika, QStringLiteral("PocetOtevrenychOtazek")).toInt(), 2);
    // CustID numbers open questions within their unit, 1 and 2 here; the second question must also
    // have the higher ID.
    const int32_t priklad1 = IdOf(QStringLiteral("sznPriklady"), QStringLiteral("CustID = 1"));
    const int32_t priklad2 = IdOf(QStringLiteral("sznPriklady"), QStringLiteral("CustID = 2"));
    ASSERT_GT(priklad2, priklad1);
    Picture(QStringLiteral("frmVyukaTemCelky_page3.png"));

    // An open question dragged to the top-level unit; dropping on its own unit is refused.
    m_window->viewPriklady->LocateByID(priklad1);
    Settle();
    EXPECT_FALSE(DragTo(m_window->viewPriklady, optika)) << "a question cannot move to its own unit";
    // A node of the tree dropped on another node is taken by the cursor but changes nothing.
    {
        // Takes the tree's current node, builds mime data from it and drops it at its own centre;
        // no open question may change its unit as a result.
        const QModelIndex fyzikaNode = NodeIndex(dmVyukaTemCelky()->srcSznTemCelky->GetDataSet()->CurrentRow());
        QTest::mousePress(m_window->twTemCelky->viewport(), Qt::LeftButton, {}, m_window->twTemCelky->visualRect(fyzikaNode).center());
        QTest::mouseRelease(m_window->twTemCelky->viewport(), Qt::LeftButton, {}, m_window->twTemCelky->visualRect(fyzikaNode).center());
        std::unique_ptr<QMimeData> mime(m_window->twTemCelky->TreeModel()->mimeData({fyzikaNode}));
        const QPoint at = m_window->twTemCelky->visualRect(fyzikaNode).center();
        QDropEvent drop(at, Qt::MoveAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(m_window->twTemCelky->viewport(), &drop);
        Settle();
        EXPECT_EQ(value(QStringLiteral("sznPriklady"), priklad1, QStringLiteral("TemCelekID")).toInt(), optika);
        EXPECT_EQ(value(QStringLiteral("sznPriklady"), priklad2, QStringLiteral("TemCelekID")).toInt(), optika);
        // Esc with nothing to cancel leaves the window open.
        QTest::keyClick(m_window, Qt::Key_Escape);
        EXPECT_TRUE(m_window->isVisible());
        // Focus and page are set again, since the drop on the tree may have moved them.
        FocusUnit(optika);
        Page(TfrmVyukaTemCelky::pgPriklady);
    }
    m_window->viewPriklady->LocateByID(priklad1);
    Settle();
    // A drop on another unit moves the question there and counts both units again: the source goes
    // from 2 to 1, the target from 0 to 1.
    EXPECT_TRUE(DragTo(m_window->viewPriklady, fyzika));
    EXPECT_EQ(value(QStringLiteral("sznPriklady"), priklad1, QStringLiteral("TemCelekID")).toInt(), fyzika);
    EXPECT_EQ(value(QStringLiteral("sznTemCelky"), optika, QStringLiteral("PocetOtevrenychOtazek")).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("sznTemCelky"), fyzika, QStringLiteral("PocetOtevrenychOtazek")).toInt(), 1);
    EXPECT_EQ(m_window->TemCelekID(), optika) << "the source unit stays focused";

    // Searches: the unit by ID, the moved question by ID, and the sub-unit by its GUID.
    ClickInMenu(m_window->mnuTemCelkyNajit, m_window->btnSearchTemCelekID, [&] { m_person.AnswerValue(QString::number(fyzika)); });
    EXPECT_EQ(m_window->TemCelekID(), fyzika);
    ClickInMenu(m_window->mnuTemCelkyNajit, m_window->mnuTemCelkyNajitPriklad, [&] { m_person.AnswerValue(QString::number(priklad2)); });
    EXPECT_EQ(m_window->TemCelekID(), optika);
    EXPECT_EQ(m_window->pgctrlTemCelek->currentIndex(), int(TfrmVyukaTemCelky::pgPriklady));
    EXPECT_EQ(dmVyukaTemCelky()->srcSznPriklady->GetDataSet()->FieldByName(QStringLiteral("ID"))->AsInteger(), priklad2);
    FocusUnit(fyzika);
    const QString optikaGuid = value(QStringLiteral("sznTemCelky"), optika, QStringLiteral("GUID")).toString();
    ClickInMenu(m_window->mnuTemCelkyNajit, m_window->btnFindByGUID, [&] { m_person.AnswerValue(optikaGuid); });
    EXPECT_EQ(m_window->TemCelekID(), optika);
    const int shownBefore = int(m_kit->shown().size());
    ClickInMenu(m_window->mnuTemCelkyNajit, m_window->btnFindByGUID, [&] { m_person.AnswerValue(QStringLiteral("{00000000-0000-0000-0000-000000000000}")); });
    // A GUID that matches nothing raises exactly one message, the not-found notice.
    ASSERT_EQ(int(m_kit->shown().size()), shownBefore + 1);
    EXPECT_TRUE(m_kit->shown().last().contains(QStringLiteral("ani otevřená nebo testová otázka s GUID\r\n{0000")));

    // The sub-unit goes with its descendant and its question after two questions; the parent is focused and
    // keeps the moved question.
    m_answers = {mrYes, mrYes};
    Click(m_window->mnuTemCelkyDel);
    ASSERT_GE(m_kit->shown().size(), 2);
    // The two last messages are, in order, the warning about sub-units and the count to delete: 2,
    // the sub-unit and its descendant.
    EXPECT_TRUE(m_kit->shown().at(m_kit->shown().size() - 2).contains(QStringLiteral("obsahuje podřízené tematické celky!")));
    EXPECT_TRUE(m_kit->shown().last().contains(QStringLiteral("Počet vybraných tematických celků k odstranění: 2\r\n")));
    // The question moved to the parent earlier stays with the parent after the sub-unit is
    // deleted.
    EXPECT_EQ(value(QStringLiteral("sznPriklady"), priklad1, QStringLiteral("TemCelekID")).toInt(), fyzika);
    EXPECT_EQ(m_window->TemCelekID(), fyzika);
    // Every table: one unit with its one open question, nothing else anywhere.
    QMap<QString, int> expected;
    for (const QString &table : vyukaTables())
        expected.insert(table, 0);
    expected[QStringLiteral("sznTemCelky")] = 1;
    expected[QStringLiteral("sznPriklady")] = 1;
    // Comparing whole maps lets a failure name every table whose count differs.
    EXPECT_EQ(counts(), expected);
    EXPECT_EQ(value(QStringLiteral("sznTemCelky"), fyzika, QStringLiteral("PocetOtevrenychOtazek")).toInt(), 1);
}

TEST_P(TemCelkyWindowTest, AnOpenQuestionIsCopiedWithItsStoredTextsAndDeletedAfterTheQuestion)
{
    const int unit = insert(QStringLiteral("sznTemCelky"), {{"Nazev", QStringLiteral("Matematika")}, {"ParentID", -1}});
    // The texts are stored as raw bytes; the copy must carry them byte for byte.
    const QByteArray zadani("{\\rtf1\\ansi Kolik je 2 + 2?\\par}");
    // CustID 1, 2 and 7 are used, so the copy must take 8, one past the highest, not 3, the first
    // gap.
    for (int custID : {1, 2, 7})
        insert(QStringLiteral("sznPriklady"), {{"TemCelekID", unit}, {"CustID", custID}, {"Zadani", zadani},
                                               {"Vysledek", QByteArray("4")}, {"GUID", QStringLiteral("{G%1}").arg(custID)}});
    Open();
    FocusUnit(unit);
    Page(TfrmVyukaTemCelky::pgPriklady);
    const int32_t original = IdOf(QStringLiteral("sznPriklady"), QStringLiteral("CustID = 7"));
    m_window->viewPriklady->LocateByID(original);
    Settle();
    Click(m_window->mnuPrikladyCopy);
    const int32_t copy = IdOf(QStringLiteral("sznPriklady"), QStringLiteral("CustID = 8"));
    ASSERT_GT(copy, 0) << "the copy takes the next number of the unit";
    EXPECT_EQ(value(QStringLiteral("sznPriklady"), copy, QStringLiteral("Zadani")).toByteArray(), zadani);
    EXPECT_EQ(value(QStringLiteral("sznPriklady"), copy, QStringLiteral("Vysledek")).toByteArray(), QByteArray("4"));
    // The copy gets a new GUID, not the one of the question it was copied from.
    EXPECT_NE(value(QStringLiteral("sznPriklady"), copy, QStringLiteral("GUID")).toString(), QStringLiteral("{G7}"));
    EXPECT_TRUE(dmVyukaTemCelky()->srcSznPriklady->GetDataSet()->IsEditing()) << "the copy is open for editing";
    // 3 questions plus the copy gives 4: the copy is stored before the edit even starts.
    EXPECT_EQ(value(QStringLiteral("sznTemCelky"), unit, QStringLiteral("PocetOtevrenychOtazek")).toInt(), 4);
    // Cancelling the open copy asks first, and Yes ends the edit; the stored copy stays, so the
    // count below is still 4.
    m_answers = {mrYes};
    Click(m_window->mnuPrikladyStorno);
    // Deleting asks first; No keeps the question.
    m_answers = {mrNo};
    Click(m_window->mnuPrikladyDel);
    EXPECT_EQ(count(QStringLiteral("sznPriklady")), 4);
    m_answers = {mrYes};
    Click(m_window->mnuPrikladyDel);
    EXPECT_TRUE(m_kit->shown().last().endsWith(QStringLiteral("Odstranit vybranou otevřenou otázku?")));
    EXPECT_EQ(count(QStringLiteral("sznPriklady")), 3);
    EXPECT_EQ(value(QStringLiteral("sznTemCelky"), unit, QStringLiteral("PocetOtevrenychOtazek")).toInt(), 3);
}

TEST_P(TemCelkyWindowTest, PrintingHandsTheUnitOrItsWholeBranchInTreeOrderToTheReport)
{
    const int top = insert(QStringLiteral("sznTemCelky"), {{"Nazev", QStringLiteral("Výtvarná výchova")}, {"ParentID", -1}});
    insert(QStringLiteral("sznTemCelky"), {{"Nazev", QStringLiteral("Zeměpis")}, {"ParentID", -1}});
    const int second = insert(QStringLiteral("sznTemCelky"), {{"Nazev", QStringLiteral("Malba")}, {"ParentID", top}});
    const int first = insert(QStringLiteral("sznTemCelky"), {{"Nazev", QStringLiteral("Kresba")}, {"ParentID", top}});
    const int inner = insert(QStringLiteral("sznTemCelky"), {{"Nazev", QStringLiteral("Akvarel")}, {"ParentID", second}});
    QStringList printed;
    // PrintUnits is a replaceable static hook. The test records each ID string it receives and
    // restores the default before checking.
    const auto defaultPrint = TfrmVyukaTemCelky::PrintUnits;
    TfrmVyukaTemCelky::PrintUnits = [&](const QString &aIDs) { printed << aIDs; };
    Open();
    QTest::qWait(150);
    FocusUnit(top);
    // Print on the top unit hands over only its ID. Multiple hands over the whole branch in tree
    // order, joined by ';'. Multiple on a leaf hands over only the leaf. Kresba was inserted after
    // Malba but still comes first, because the tree is sorted by name.
    ClickInMenu(m_window->mnuTemCelkyTisk, m_window->mnuTemCelkyPrint);
    ClickInMenu(m_window->mnuTemCelkyTisk, m_window->btnTiskMultiple);
    FocusUnit(inner);
    ClickInMenu(m_window->mnuTemCelkyTisk, m_window->btnTiskMultiple);
    TfrmVyukaTemCelky::PrintUnits = defaultPrint;
    // the tree is sorted by name: Kresba before Malba, Akvarel below Malba
    EXPECT_EQ(printed, QStringList({QString::number(top),
                                    QStringLiteral("%1;%2;%3;%4").arg(top).arg(first).arg(second).arg(inner),
                                    QString::number(inner)}));
}

TEST_P(TemCelkyWindowTest, PrintingWithoutThePrintReportsModuleTellsTheUserAndImportAndExportOpenTheirWizards)
{
    insert(QStringLiteral("sznTemCelky"), {{"Nazev", QStringLiteral("Výtvarná výchova")}, {"ParentID", -1}});
    Open();
    QTest::qWait(150);
    ClickInMenu(m_window->mnuTemCelkyTisk, m_window->mnuTemCelkyPrint);
    // Only the last recorded message is checked, the one the print command raised.
    const QStringList shown = m_kit->shown().mid(m_kit->shown().size() - 1);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral("Modul \"Tiskové sestavy\" není nainstalován, tematický celek proto nelze vytisknout."))) << qPrintable(shown[0]);

    // Each button opens its wizard modally; the export wizard starts on the window's current unit.
    QString opened;
    QString focusedUnit;
    // Each close is queued on a zero timer before trigger(), because trigger() returns only after
    // the modal wizard ends; the timer fires inside the wizard's event loop.
    const auto closeWizard = [&] {
        QTimer::singleShot(0, m_window, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *exportWizard = qobject_cast<TfrmVyukaTemCelkyExport *>(modal)) {
                opened += QStringLiteral("export;");
                // The export wizard is moved past its first page, and the current item of its unit
                // list is read after that.
                exportWizard->wzrdExport->GoNext();
                if (exportWizard->tlTemCelky->currentItem())
                    focusedUnit = exportWizard->tlTemCelky->currentItem()->text(0);
                exportWizard->reject();
            } else if (auto *importWizard = qobject_cast<TfrmVyukaTemCelkyImport *>(modal)) {
                opened += QStringLiteral("import;");
                importWizard->reject();
            } else if (modal) {
                modal->close();
            }
        });
    };
    closeWizard();
    m_window->btnImprot->trigger();
    closeWizard();
    m_window->btnExport->trigger();
    EXPECT_EQ(opened, QStringLiteral("import;export;"));
    EXPECT_EQ(focusedUnit, QStringLiteral("Výtvarná výchova"));
}

TEST_P(TemCelkyWindowTest, TheFocusedUnitIsRememberedForTheNextOpening)
{
    insert(QStringLiteral("sznTemCelky"), {{"Nazev", QStringLiteral("A")}, {"ParentID", -1}});
    const int second = insert(QStringLiteral("sznTemCelky"), {{"Nazev", QStringLiteral("B")}, {"ParentID", -1}});
    ASSERT_TRUE(m_kit->manager().Login());
    Open();
    FocusUnit(second);
    // Close and delete stand for the end of a session. Clearing the pointer keeps TearDown from
    // deleting the window a second time.
    m_window->close();
    delete m_window;
    m_window = nullptr;
    Open();
    QTest::qWait(150);
    EXPECT_EQ(m_window->TemCelekID(), second);
}

// The key that the answers as entered call for, over the rows the generator showed: the designations of the
// correct choices (a picture known by its colour), each left side's number with the letter of its partner,
// the ordering numbers in the entered order, the accepted fill-in answers.
QString keyCalledFor(int aTyp, const QList<KindAnswer> &aAnswers, const QList<QVariantMap> &aRows)
{
    // A picture is known by its pixel at (0, 0); a picture that failed to decode gives 0.
    const auto colourOf = [](const QImage &aPicture) { return aPicture.isNull() ? QRgb(0) : aPicture.pixel(0, 0); };
    QString key;
    switch (aTyp) {
    // Choice and picture kinds: the key is the designation (oznaceni1) of each shown row whose
    // content matches a correct entered answer, in the shown order. If the wrong answer is shown
    // first and the correct one second, the key is only the second row's designation.
    case otKlas:
    case otObr:
        for (const QVariantMap &row : aRows)
            for (const KindAnswer &answer : aAnswers) {
                const bool same = aTyp == otKlas ? plainOf(row.value("odp1")) == answer.a
                                                 : colourOf(koDecodePicture(row.value("obrazek").toByteArray()))
                                                       == colourOf(QImage(answer.a));
                if (same && answer.spravna)
                    key += row.value("oznaceni1").toString();
            }
        break;
    // Pairing kind: the entered answers give each shown left side its partner's text. The left
    // side's designation is then followed by oznaceni2 of the shown row whose right side holds
    // that partner. A left side without a partner adds nothing.
    case otPrir:
        for (const QVariantMap &row : aRows) {
            QString partner;
            for (const KindAnswer &answer : aAnswers)
                if (answer.a == plainOf(row.value("odp1")))
                    partner = answer.b;
            for (const QVariantMap &other : aRows)
                if (!partner.isEmpty() && plainOf(other.value("odp2")) == partner)
                    key += row.value("oznaceni1").toString() + other.value("oznaceni2").toString();
        }
        break;
    // Ordering kind: designations follow the order in which the answers were entered, which undoes
    // the shuffle the rows were shown in.
    case otSer:
        for (const KindAnswer &answer : aAnswers)
            for (const QVariantMap &row : aRows)
                if (plainOf(row.value("odp1")) == answer.a)
                    key += row.value("oznaceni1").toString();
        break;
    // Fill-in and any other kind: the accepted answers, each followed by "; ", so one answer
    // "přímočaře" gives "přímočaře; ".
    default:
        for (const KindAnswer &answer : aAnswers)
            key += answer.a + QStringLiteral("; ");
        break;
    }
    return key;
}

TEST_P(TemCelkyWindowTest, EveryKindOfTestQuestionIsWrittenCancelledAndMovedThroughTheWindow)
{
    const int fyzika = insert(QStringLiteral("sznTemCelky"), {{"Nazev", QStringLiteral("Fyzika")}, {"ParentID", -1}});
    // A unit with its own default font, so that new questions in it start with that font.
    const int optika = insert(QStringLiteral("sznTemCelky"),
                              {{"Nazev", QStringLiteral("Optika")}, {"ParentID", fyzika}, {"DefaultFontName", QStringLiteral("Tahoma")},
                               {"DefaultFontSize", 10}});
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto picture = [&](const QString &aName, QColor aColor) { return PictureFile(folder, aName, aColor); };
    const QList<QPair<QString, QList<KindAnswer>>> kinds{
        {QStringLiteral("Který paprsek se láme ke kolmici?"),
         {{QStringLiteral("Při přechodu do hustšího prostředí"), {}, true}, {QStringLiteral("Nikdy"), {}, false}}},
        {QStringLiteral("Vyberte barvy duhy."), {{picture(QStringLiteral("cervena"), Qt::red), {}, true},
                                                  {picture(QStringLiteral("seda"), Qt::gray), {}, false}}},
        {QStringLiteral("Přiřaďte přístroje k jevům."),
         {{QStringLiteral("Lupa"), QStringLiteral("Zvětšení"), true}, {QStringLiteral("Zrcadlo"), QStringLiteral("Odraz"), true}}},
        {QStringLiteral("Seřaďte barvy duhy."),
         {{QStringLiteral("Červená"), {}, true}, {QStringLiteral("Oranžová"), {}, true}, {QStringLiteral("Žlutá"), {}, true}}},
        {QStringLiteral("Doplňte: Světlo se šíří ..."), {{QStringLiteral("přímočaře"), {}, true}}}};
    Open();
    FocusUnit(optika);
    Page(TfrmVyukaTemCelky::pgOtazky);
    // The loop index is both the kind number and the tab of that kind.
    for (int kind = 0; kind < TfrmVyukaTemCelky::KindCount; ++kind) {
        QTabBar *kindBar = m_window->pgctrlOtazky->tabBar();
        QTest::mouseClick(kindBar, Qt::LeftButton, {}, kindBar->tabRect(kind).center());
        Settle();
        ASSERT_EQ(m_window->pgctrlOtazky->currentIndex(), kind);
        Click(m_window->btnOtazkyNew);
        TkoOtazka *editor = m_window->CurrentOtazkaPanel();
        ASSERT_TRUE(editor->GetIsEditting());
        EXPECT_FALSE(m_window->twTemCelky->isEnabled());
        // The tab of the next kind is locked during the edit; after the last kind it wraps round,
        // so kind 4 checks tab 0.
        EXPECT_FALSE(m_window->pgctrlOtazky->isTabEnabled((kind + 1) % TfrmVyukaTemCelky::KindCount));
        EXPECT_FALSE(m_window->pgctrlTemCelek->isTabEnabled(TfrmVyukaTemCelky::pgPriklady));
        TypeInto(editor->OtazkaRichMemo(), kinds[kind].first);
        for (const KindAnswer &answer : kinds[kind].second)
            EnterAnswer(editor->Odpovedi().last(), answer);
        if (kind == 1)
            Picture(QStringLiteral("frmVyukaTemCelky_page4_editing.png"));
        Click(m_window->btnOtazkuPost);
        ASSERT_TRUE(editor->GetIsBrowsing()) << kind;
        EXPECT_TRUE(m_window->twTemCelky->isEnabled());
    }
    // Every kind is stored once with its answers; the unit counts all kinds.
    const QStringList answerTables{QStringLiteral("sznOdpKlas"), QStringLiteral("sznOdpObr"), QStringLiteral("sznOdpPrir"),
                                   QStringLiteral("sznOdpSer"), QStringLiteral("sznOdpDopl")};
    EXPECT_EQ(count(QStringLiteral("sznOtazky")), 5);
    for (int kind = 0; kind < TfrmVyukaTemCelky::KindCount; ++kind) {
        const int32_t question = IdOf(QStringLiteral("sznOtazky"), QStringLiteral("TypOtazky = ?"), {kind});
        ASSERT_GT(question, 0) << kind;
        EXPECT_EQ(value(QStringLiteral("sznOtazky"), question, QStringLiteral("TemCelekID")).toInt(), optika);
        EXPECT_EQ(value(QStringLiteral("sznOtazky"), question, QStringLiteral("GUID")).toString().size(), 38);
        // The answer tables are listed in kind order, so index kind names the table for that kind.
        EXPECT_EQ(count(answerTables[kind]), int(kinds[kind].second.size())) << qPrintable(answerTables[kind]);
    }
    // The lowest ID overall in the choice answers must be the row marked correct.
    EXPECT_EQ(IdOf(QStringLiteral("sznOdpKlas"), QStringLiteral("Spravna = ?"), {true}),
              IdOf(QStringLiteral("sznOdpKlas"), QStringLiteral("1 = 1")))
        << "the first answer is the correct one";
    EXPECT_EQ(value(QStringLiteral("sznTemCelky"), optika, QStringLiteral("PocetTestovychOtazek")).toInt(), 5);
    Picture(QStringLiteral("frmVyukaTemCelky_page4.png"));

    // Editing and cancelling keeps the stored question as it was.
    const int32_t dopl = IdOf(QStringLiteral("sznOtazky"), QStringLiteral("TypOtazky = 4"));
    const QVariant before = value(QStringLiteral("sznOtazky"), dopl, QStringLiteral("Zadani"));
    Click(m_window->btnOtazkyEdit);
    TypeInto(m_window->CurrentOtazkaPanel()->OtazkaRichMemo(), QStringLiteral(" (navíc)"));
    Click(m_window->btnOtazkyStorno);
    EXPECT_EQ(value(QStringLiteral("sznOtazky"), dopl, QStringLiteral("Zadani")), before);
    EXPECT_EQ(count(QStringLiteral("sznOtazky")), 5);

    // The ordering question moves to the parent unit by drag and drop; both units count again.
    QTabBar *kindBar = m_window->pgctrlOtazky->tabBar();
    QTest::mouseClick(kindBar, Qt::LeftButton, {}, kindBar->tabRect(3).center());
    Settle();
    const int32_t ser = IdOf(QStringLiteral("sznOtazky"), QStringLiteral("TypOtazky = 3"));
    EXPECT_TRUE(m_window->viewOtazky[3]->LocateByID(ser));
    Settle();
    EXPECT_TRUE(DragTo(m_window->viewOtazky[3], fyzika));
    EXPECT_EQ(value(QStringLiteral("sznOtazky"), ser, QStringLiteral("TemCelekID")).toInt(), fyzika);
    EXPECT_EQ(value(QStringLiteral("sznTemCelky"), optika, QStringLiteral("PocetTestovychOtazek")).toInt(), 4);
    EXPECT_EQ(value(QStringLiteral("sznTemCelky"), fyzika, QStringLiteral("PocetTestovychOtazek")).toInt(), 1);
    // The three ordering answers are still present after their question moves to the parent unit.
    EXPECT_EQ(count(QStringLiteral("sznOdpSer")), 3) << "answers travel with their question";

    // Found by ID from the other unit: the kind page and the question come back.
    FocusUnit(fyzika);
    // Kind 0 is selected first, so the search has to switch the kind page itself to show kind 2.
    QTest::mouseClick(kindBar, Qt::LeftButton, {}, kindBar->tabRect(0).center());
    Settle();
    const int32_t prir = IdOf(QStringLiteral("sznOtazky"), QStringLiteral("TypOtazky = 2"));
    ClickInMenu(m_window->mnuTemCelkyNajit, m_window->mnuTemCelkyNajitOtazku, [&] { m_person.AnswerValue(QString::number(prir)); });
    EXPECT_EQ(m_window->TemCelekID(), optika);
    EXPECT_EQ(m_window->pgctrlOtazky->currentIndex(), 2);
    EXPECT_EQ(dmVyukaTemCelky()->srcSznOtazky->GetDataSet()->FieldByName(QStringLiteral("ID"))->AsInteger(), prir);
    // By GUID: a test question of kind 3 shows "&Seřazovací" with the question focused.
    const QString serGuid = value(QStringLiteral("sznOtazky"), ser, QStringLiteral("GUID")).toString();
    ClickInMenu(m_window->mnuTemCelkyNajit, m_window->btnFindByGUID, [&] { m_person.AnswerValue(serGuid); });
    EXPECT_EQ(m_window->TemCelekID(), fyzika);
    EXPECT_EQ(m_window->pgctrlTemCelek->currentIndex(), int(TfrmVyukaTemCelky::pgOtazky));
    EXPECT_EQ(m_window->pgctrlOtazky->currentIndex(), 3);
    EXPECT_EQ(dmVyukaTemCelky()->srcSznOtazky->GetDataSet()->FieldByName(QStringLiteral("ID"))->AsInteger(), ser);

    // The generator's key of each question, computed from the rows the window wrote, is what the entered
    // answers call for.
    koRandomSeed(20261214);
    for (int kind = 0; kind < TfrmVyukaTemCelky::KindCount; ++kind) {
        SCOPED_TRACE(kind);
        // The stored key is compared with one derived from the rows the generator showed, so the
        // check holds whatever order those rows took.
        const auto [stored, rows] = Generated(IdOf(QStringLiteral("sznOtazky"), QStringLiteral("TypOtazky = ?"), {kind}));
        EXPECT_EQ(rows.size(), kinds[kind].second.size());
        EXPECT_FALSE(stored.isEmpty());
        EXPECT_EQ(stored.toStdString(), keyCalledFor(kind, kinds[kind].second, rows).toStdString());
    }
}

// The stored answers of a question in ID order, one line each: a choice "text|correct", a picture "colour|correct",
// a pair "left|right", an item or an accepted answer "text".
QStringList storedAnswers(int aTyp, int32_t aOtazkaID)
{
    QStringList result;
    // Each kind keeps its answers in its own table, found through koOdpovediTableName.
    const auto rows = koAppServices->QueryOpen(
        nullptr, QStringLiteral("SELECT * FROM %1 WHERE OtazkaID = ? ORDER BY ID").arg(koOdpovediTableName(aTyp)), {aOtazkaID});
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const auto field = [&](const char *aName) { return rows->FieldByName(QString::fromLatin1(aName))->Value(); };
        switch (aTyp) {
        case otKlas:
            // The bool goes through the integer overload of arg, so a correct answer reads "|1"
            // and a wrong one "|0".
            result << plainOf(field("Odpoved")) + QStringLiteral("|%1").arg(field("Spravna").toBool());
            break;
        case otObr: {
            const QImage picture = koDecodePicture(field("Obrazek").toByteArray());
            // QColor::name gives #rrggbb, so the red picture reads "#ff0000"; a picture that
            // failed to decode gives an empty colour.
            result << (picture.isNull() ? QString() : QColor(picture.pixel(0, 0)).name())
                          + QStringLiteral("|%1").arg(field("Spravna").toBool());
            break;
        }
        case otPrir:
            result << plainOf(field("Left")) + QLatin1Char('|') + plainOf(field("Right"));
            break;
        default:
            result << plainOf(field("Odpoved"));
            break;
        }
    }
    return result;
}

// What the person does with each kind: the answers entered into a new question, then, after F2, one answer
// changed (and for fill-in one more accepted answer in the empty row), and the answers stored in the end.
struct KindSession
{
    QString zadani;
    QList<KindAnswer> answers;
    QStringList stored;
    QStringList changed;
};

TEST_P(TemCelkyWindowTest, EachKindIsCreatedReopenedWithF2AndChangedByKeyboardAndMouse)
{
    const int unit = insert(QStringLiteral("sznTemCelky"), {{"Nazev", QStringLiteral("Optika")}, {"ParentID", -1}});
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto picture = [&](const QString &aName, QColor aColor) { return PictureFile(folder, aName, aColor); };
    const QString red = picture(QStringLiteral("cervena"), QColor(Qt::red));
    const QString gray = picture(QStringLiteral("seda"), QColor(Qt::gray));
    const QString blue = picture(QStringLiteral("modra"), QColor(Qt::blue));
    const QList<KindSession> sessions{
        {QStringLiteral("Kdy se paprsek láme ke kolmici?"),
         {{QStringLiteral("Při přechodu do hustšího prostředí"), {}, true}, {QStringLiteral("Nikdy"), {}, false}},
         {QStringLiteral("Při přechodu do hustšího prostředí|1"), QStringLiteral("Nikdy|0")},
         {QStringLiteral("Vždy při přechodu do opticky hustšího prostředí|1"), QStringLiteral("Nikdy|0")}},
        {QStringLiteral("Vyberte barvy duhy."), {{red, {}, true}, {gray, {}, false}},
         {QStringLiteral("#ff0000|1"), QStringLiteral("#a0a0a4|0")},
         {QStringLiteral("#0000ff|0"), QStringLiteral("#a0a0a4|0")}},
        {QStringLiteral("Přiřaďte přístroje k jevům."),
         {{QStringLiteral("Lupa"), QStringLiteral("Zvětšení"), true}, {QStringLiteral("Zrcadlo"), QStringLiteral("Odraz"), true}},
         {QStringLiteral("Lupa|Zvětšení"), QStringLiteral("Zrcadlo|Odraz")},
         {QStringLiteral("Lupa|Zvětšený obraz"), QStringLiteral("Zrcadlo|Odraz")}},
        {QStringLiteral("Seřaďte barvy duhy."),
         {{QStringLiteral("Červená"), {}, true}, {QStringLiteral("Oranžová"), {}, true}, {QStringLiteral("Žlutá"), {}, true}},
         {QStringLiteral("Červená"), QStringLiteral("Oranžová"), QStringLiteral("Žlutá")},
         {QStringLiteral("Červená barva"), QStringLiteral("Oranžová"), QStringLiteral("Žlutá")}},
        {QStringLiteral("Doplňte: Světlo se šíří ..."), {{QStringLiteral("přímočaře"), {}, true}},
         {QStringLiteral("přímočaře")},
         {QStringLiteral("přímo"), QStringLiteral("rovně")}}};
    Open();
    FocusUnit(unit);
    Page(TfrmVyukaTemCelky::pgOtazky);
    for (int kind = 0; kind < TfrmVyukaTemCelky::KindCount; ++kind) {
        SCOPED_TRACE(koTypOtazkyName(kind).toStdString());
        const KindSession &session = sessions[kind];
        KindPage(kind);
        // Ctrl+N starts a new question; the focus must already be in its text, with no click
        // needed.
        Key(Qt::Key_N, Qt::ControlModifier);
        TkoOtazka *editor = m_window->CurrentOtazkaPanel();
        ASSERT_TRUE(editor->GetIsEditting());
        ASSERT_EQ(QApplication::focusWidget(), editor->OtazkaRichMemo()->InnerRichMemo()) << "a new question starts in its text";
        typeText(QApplication::focusWidget(), session.zadani);
        for (const KindAnswer &answer : session.answers)
            EnterAnswer(editor->Odpovedi().last(), answer);
        Key(Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(editor->GetIsBrowsing());
        const int32_t id = CurrentOtazkaID();
        ASSERT_GT(id, 0);
        EXPECT_EQ(storedAnswers(kind, id), session.stored);
        const QString guid = value(QStringLiteral("sznOtazky"), id, QStringLiteral("GUID")).toString();
        // The stored GUID must already be in upper case.
        EXPECT_EQ(guid, guid.toUpper()) << "GUIDs are stored in upper case";

        // Reopened with F2: the rows that were loaded take the focus and the typing.
        Key(Qt::Key_F2);
        ASSERT_TRUE(editor->GetIsEditting());
        const QList<TkoOdpoved *> rows = editor->Odpovedi();
        // The answers that were loaded plus the empty row kept at the end for the next answer.
        ASSERT_EQ(rows.size(), session.answers.size() + 1);
        switch (kind) {
        case otKlas:
            // Clicks into the first row without typing, selects all with Ctrl+A, then types the
            // replacement over it.
            ClickAndType(qobject_cast<TkoOdpovedKlas *>(rows[0])->Text()->InnerRichMemo()->viewport(), QString());
            Key(Qt::Key_A, Qt::ControlModifier);
            typeText(QApplication::focusWidget(), QStringLiteral("Vždy při přechodu do opticky hustšího prostředí"));
            break;
        case otObr: {
            auto *obr = qobject_cast<TkoOdpovedObr *>(rows[0]);
            // The correct box of the red row is cleared and a blue picture loaded into it, so the
            // row reads "#0000ff|0".
            QTest::mouseClick(obr->Spravna(), Qt::LeftButton, {}, QPoint(6, 10));
            koSetPictureFileChooser([blue](QWidget *) { return blue; });
            QTest::mouseClick(obr->Obrazek()->ButtonLoadFile(), Qt::LeftButton);
            koSetPictureFileChooser(nullptr);
            break;
        }
        case otPrir:
            ClickAndType(qobject_cast<TkoOdpovedPrir *>(rows[0])->Right()->InnerRichMemo()->viewport(), QString());
            Key(Qt::Key_A, Qt::ControlModifier);
            typeText(QApplication::focusWidget(), QStringLiteral("Zvětšený obraz"));
            break;
        case otSer:
            ClickAndType(qobject_cast<TkoOdpovedSer *>(rows[0])->Text()->InnerRichMemo()->viewport(), QString());
            // Ctrl+End puts the cursor at the end of the text, so "Červená" becomes "Červená
            // barva".
            Key(Qt::Key_End, Qt::ControlModifier);
            typeText(QApplication::focusWidget(), QStringLiteral(" barva"));
            break;
        default:
            ClickAndType(qobject_cast<TkoOdpovedDopl *>(rows[0])->Text(), QString());
            Key(Qt::Key_A, Qt::ControlModifier);
            typeText(QApplication::focusWidget(), QStringLiteral("přímo"));
            // Tab moves on to the empty row below, which takes the next accepted answer.
            Key(Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), qobject_cast<TkoOdpovedDopl *>(rows[1])->Text());
            typeText(QApplication::focusWidget(), QStringLiteral("rovně"));
            break;
        }
        Key(Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(editor->GetIsBrowsing());
        EXPECT_EQ(CurrentOtazkaID(), id) << "the saved question stays focused";
        EXPECT_EQ(storedAnswers(kind, id), session.changed);
        EXPECT_EQ(plainOf(value(QStringLiteral("sznOtazky"), id, QStringLiteral("Zadani"))), session.zadani);
    }
    EXPECT_EQ(count(QStringLiteral("sznOtazky")), TfrmVyukaTemCelky::KindCount);
}

TEST_P(TemCelkyWindowTest, TheSavedTestQuestionStaysFocusedAndCtrlYDeletesThatOne)
{
    const int unit = insert(QStringLiteral("sznTemCelky"), {{"Nazev", QStringLiteral("Mechanika")}, {"ParentID", -1}});
    const int first = insert(QStringLiteral("sznOtazky"), {{"TemCelekID", unit}, {"TypOtazky", otDopl}, {"Zadani", QByteArray("První")}});
    const int second = insert(QStringLiteral("sznOtazky"), {{"TemCelekID", unit}, {"TypOtazky", otDopl}, {"Zadani", QByteArray("Druhá")}});
    Open();
    FocusUnit(unit);
    Page(TfrmVyukaTemCelky::pgOtazky);
    KindPage(otDopl);
    GridView *list = m_window->viewOtazky[otDopl];
    // Clicks the second row (row 1) of the fill-in list, the question "Druhá".
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->CellRect(1, 0).center());
    Settle();
    ASSERT_EQ(CurrentOtazkaID(), second);

    // Changed and saved: the second question stays the focused one, in the data and in the list.
    Key(Qt::Key_F2);
    // No click comes between F2 and the typing, and the text lands in front: "Opravená " + "Druhá"
    // = "Opravená Druhá".
    typeText(QApplication::focusWidget(), QStringLiteral("Opravená "));
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(CurrentOtazkaID(), second);
    EXPECT_EQ(list->FocusedRow(), 1);
    EXPECT_EQ(plainOf(value(QStringLiteral("sznOtazky"), second, QStringLiteral("Zadani"))), QStringLiteral("Opravená Druhá"));

    // A new question saved stays focused too.
    Key(Qt::Key_N, Qt::ControlModifier);
    typeText(QApplication::focusWidget(), QStringLiteral("Třetí"));
    Key(Qt::Key_S, Qt::ControlModifier);
    // The first ID above the second question's is the new one.
    const int third = IdOf(QStringLiteral("sznOtazky"), QStringLiteral("ID > ?"), {second});
    ASSERT_GT(third, second);
    EXPECT_EQ(CurrentOtazkaID(), third);

    // Ctrl+Y asks about and deletes the question just saved, not the first one.
    m_kit->shown().clear();
    Key(Qt::Key_Y, Qt::ControlModifier);
    ASSERT_EQ(m_kit->shown().size(), 1);
    EXPECT_TRUE(m_kit->shown().first().endsWith(QStringLiteral("Odstranit vybranou testovou otázku?")));
    EXPECT_EQ(count(QStringLiteral("sznOtazky")), 2);
    EXPECT_EQ(IdOf(QStringLiteral("sznOtazky"), QStringLiteral("ID = ?"), {third}), -1);
    EXPECT_EQ(IdOf(QStringLiteral("sznOtazky"), QStringLiteral("ID = ?"), {first}), first);
    // Two questions remain, and the unit's counter of test questions reads 2.
    EXPECT_EQ(value(QStringLiteral("sznTemCelky"), unit, QStringLiteral("PocetTestovychOtazek")).toInt(), 2);
}

TEST_P(TemCelkyWindowTest, GUIDsAreFoundWhateverTheCaseOfTheirLetters)
{
    const int unit = insert(QStringLiteral("sznTemCelky"), {{"Nazev", QStringLiteral("Akustika")}, {"ParentID", -1}});
    const int other = insert(QStringLiteral("sznTemCelky"), {{"Nazev", QStringLiteral("Zvuk")}, {"ParentID", -1}});
    // Stored in lower case by an older version, and in the upper case of today.
    const QString lower = QStringLiteral("{6f1b1e4c-3a5d-4c2e-9b7a-0d8e2f4a6c1b}");
    const QString upper = QStringLiteral("{0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}");
    const int lowerQuestion = insert(QStringLiteral("sznOtazky"),
                                     {{"TemCelekID", unit}, {"TypOtazky", otSer}, {"Zadani", QByteArray("Stará")}, {"GUID", lower}});
    insert(QStringLiteral("sznPriklady"), {{"TemCelekID", other}, {"CustID", 1}, {"GUID", upper}});
    Open();
    FocusUnit(other);
    // The lower-case GUID, searched in upper case, finds the test question and opens the ordering
    // kind page with it focused.
    ClickInMenu(m_window->mnuTemCelkyNajit, m_window->btnFindByGUID, [&] { m_person.AnswerValue(lower.toUpper()); });
    EXPECT_EQ(m_window->TemCelekID(), unit);
    EXPECT_EQ(m_window->pgctrlTemCelek->currentIndex(), int(TfrmVyukaTemCelky::pgOtazky));
    EXPECT_EQ(m_window->pgctrlOtazky->currentIndex(), int(otSer));
    EXPECT_EQ(CurrentOtazkaID(), lowerQuestion);

    m_kit->shown().clear();
    // The upper-case GUID, searched in lower case, finds the open question of the other unit
    // without raising any message.
    ClickInMenu(m_window->mnuTemCelkyNajit, m_window->btnFindByGUID, [&] { m_person.AnswerValue(upper.toLower()); });
    EXPECT_EQ(m_window->TemCelekID(), other);
    EXPECT_EQ(m_window->pgctrlTemCelek->currentIndex(), int(TfrmVyukaTemCelky::pgPriklady));
    EXPECT_TRUE(m_kit->shown().isEmpty()) << qPrintable(m_kit->shown().join('\n'));
}

// The enabling rules: what the unit commands, the tree, the pages and the page's own tool bar allow in each
// state of the window. "1" enabled, "0" disabled, in the order of the columns named below.
struct EnablingCase
{
    const char *state;
    // Index of the tab of pgctrlTemCelek that is opened before the state is entered.
    int page;
    // What the person does to get there (nothing: browsing).
    std::function<void(TfrmVyukaTemCelky *)> enter;
    // New, Sibling, Import | Child, Delete, Parameters, Print, Search | tree
    const char *unitCommands;
    // the five pages
    const char *pages;
    // the page's bar: Save, Storno, New, Delete, Change, Copy (pages 0 and 1: Save, Storno, Change)
    const char *bar;
};

TEST_P(TemCelkyWindowTest, TheEnablingRulesKeepThePersonInsideOneEdit)
{
    const int unit = insert(QStringLiteral("sznTemCelky"), {{"Nazev", QStringLiteral("Chemie")}, {"ParentID", -1}});
    insert(QStringLiteral("sznPriklady"), {{"TemCelekID", unit}, {"CustID", 1}});
    insert(QStringLiteral("sznOtazky"), {{"TemCelekID", unit}, {"TypOtazky", 0}, {"Zadani", QByteArray("Co je voda?")}});
    // Each string is compared character for character. For example, "editing the notes" enables
    // only page 1 ("01000") and Save and Storno but not Change ("110"). Page 4 has no bar string
    // because no bar is read there.
    const QList<EnablingCase> cases{
        {"browsing the learning text", 0, nullptr, "11111111" "1", "11111", "001"},
        {"editing the learning text", 0, [](TfrmVyukaTemCelky *w) { w->mnuTemCelekEditClick(); }, "00000000" "0", "10000", "110"},
        {"editing the notes", 1, [](TfrmVyukaTemCelky *w) { w->mnuTemCelekEditClick(); }, "00000000" "0", "01000", "110"},
        {"browsing open questions", 2, nullptr, "11111111" "1", "11111", "001111"},
        {"a new open question", 2, [](TfrmVyukaTemCelky *w) { w->mnuPrikladyAddClick(); }, "00000000" "0", "00100", "110000"},
        {"changing an open question", 2, [](TfrmVyukaTemCelky *w) { w->mnuPrikladyEditClick(); }, "00000000" "0", "00100", "110000"},
        {"browsing test questions", 3, nullptr, "11111111" "1", "11111", "001111"},
        {"a new test question", 3, [](TfrmVyukaTemCelky *w) { w->btnOtazkyNewClick(); }, "00000000" "0", "00010", "110000"},
        {"changing a test question", 3, [](TfrmVyukaTemCelky *w) { w->btnOtazkyEditClick(); }, "00000000" "0", "00010", "110000"},
        {"browsing files", 4, nullptr, "11111111" "1", "11111", ""},
    };
    Open();
    FocusUnit(unit);
    const auto bits = [](std::initializer_list<bool> aValues) {
        QString result;
        for (bool value : aValues)
            result += value ? QLatin1Char('1') : QLatin1Char('0');
        return result;
    };
    for (const EnablingCase &c : cases) {
        SCOPED_TRACE(c.state);
        Page(c.page);
        if (c.enter) {
            // A state is entered by calling the window's click handler directly, then the window
            // settles.
            c.enter(m_window);
            Settle();
        }
        TfrmVyukaTemCelky *w = m_window;
        EXPECT_EQ(bits({w->mnuTemCelkyNew->isEnabled(), w->mnuTemCelkyNewAsSibling->isEnabled(), w->btnImprot->isEnabled(),
                        w->mnuTemCelkyNewAsChild->isEnabled(), w->mnuTemCelkyDel->isEnabled(), w->mnuTemCelkyEdit->isEnabled(),
                        w->mnuTemCelkyPrint->isEnabled(), w->mnuTemCelkyNajit->isEnabled(), w->twTemCelky->isEnabled()}),
                  QString::fromLatin1(c.unitCommands));
        QString pages;
        for (int page = 0; page < 5; ++page)
            pages += w->pgctrlTemCelek->isTabEnabled(page) ? QLatin1Char('1') : QLatin1Char('0');
        EXPECT_EQ(pages, QString::fromLatin1(c.pages));
        QString bar;
        if (c.page <= 1)
            bar = bits({w->mnuTemCelekPost->isEnabled(), w->mnuTemCelekStorno->isEnabled(), w->mnuTemCelekEdit->isEnabled()});
        else if (c.page == 2)
            bar = bits({w->mnuPrikladyPost->isEnabled(), w->mnuPrikladyStorno->isEnabled(), w->mnuPrikladyAdd->isEnabled(),
                        w->mnuPrikladyDel->isEnabled(), w->mnuPrikladyEdit->isEnabled(), w->mnuPrikladyCopy->isEnabled()});
        else if (c.page == 3)
            bar = bits({w->btnOtazkuPost->isEnabled(), w->btnOtazkyStorno->isEnabled(), w->btnOtazkyNew->isEnabled(),
                        w->btnOtazkyDel->isEnabled(), w->btnOtazkyEdit->isEnabled(), w->btnOtazkyCopy->isEnabled()});
        EXPECT_EQ(bar, QString::fromLatin1(c.bar));
        // The page's keys: Ctrl+S saves on the page that is open (files keep their own keys).
        if (c.page <= 3) {
            // The Save action of the open page; pages 0 and 1 share the unit's Post action.
            QAction *save = c.page <= 1 ? w->mnuTemCelekPost : c.page == 2 ? w->mnuPrikladyPost : w->btnOtazkuPost;
            EXPECT_EQ(save->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
        }
        if (c.enter) {
            // Leaving the edit: the window cannot close until then, and Storno (answered Yes) ends it.
            w->close();
            EXPECT_TRUE(w->isVisible()) << "an open edit keeps the window open";
            EXPECT_TRUE(m_kit->shown().last().endsWith(QStringLiteral("Před zavřením dialogu uložte rozpracovaná data.")));
            if (c.page <= 1)
                w->mnuTemCelekStornoClick();
            else if (c.page == 2)
                w->mnuPrikladyStornoClick();
            else
                w->btnOtazkyStornoClick();
            Settle();
            EXPECT_TRUE(w->twTemCelky->isEnabled());
        }
    }
    // The empty test question is not kept after Storno; the count is still the one question
    // inserted at the start.
    EXPECT_EQ(count(QStringLiteral("sznOtazky")), 1) << "the new, empty test question went with Storno";
    EXPECT_EQ(count(QStringLiteral("sznPriklady")), 1);
}

TEST_P(TemCelkyWindowTest, NestedSuppressionsDoNotEndEachOtherEarly)
{
    const int unit = insert(QStringLiteral("sznTemCelky"), {{"Nazev", QStringLiteral("Dějepis")}, {"ParentID", -1}});
    Open();
    FocusUnit(unit);
    // The window counts as suppressed while any TkoSuppressUpdates guard lives. The summary's own
    // suppression, and an inner guard ending, must leave the outer guard in force.
    EXPECT_FALSE(m_window->IsSuppressed());
    {
        TkoSuppressUpdates outer(m_window);
        // The unit's summary suppresses updates of its own while it counts the questions of all kinds.
        m_window->UpdateTemCelekDatumPosledniZmeny();
        EXPECT_TRUE(m_window->IsSuppressed()) << "the summary must not end the caller's suppression";
        {
            TkoSuppressUpdates inner(m_window);
        }
        EXPECT_TRUE(m_window->IsSuppressed());
    }
    EXPECT_FALSE(m_window->IsSuppressed());
}

TEST_P(TemCelkyWindowTest, F8MarksGoWhenTheUnitChangesAlsoWhileTheWindowIsBusy)
{
    const int first = insert(QStringLiteral("sznTemCelky"), {{"Nazev", QStringLiteral("A")}, {"ParentID", -1}});
    const int second = insert(QStringLiteral("sznTemCelky"), {{"Nazev", QStringLiteral("B")}, {"ParentID", -1}});
    for (int custID : {1, 2})
        insert(QStringLiteral("sznPriklady"), {{"TemCelekID", first}, {"CustID", custID}});
    Open();
    FocusUnit(first);
    Page(TfrmVyukaTemCelky::pgPriklady);
    // Shift+F8 marks every open question of the unit.
    m_window->viewPriklady->setFocus();
    // Shift+F8 marks every open question of the unit.
    QTest::keyClick(m_window->viewPriklady, Qt::Key_F8, Qt::ShiftModifier);
    ASSERT_EQ(m_window->fdcPriklady->GetSelectedCount(), 2);
    // Dragging marked questions asks first; No moves nothing.
    m_answers = {mrNo};
    EXPECT_FALSE(DragTo(m_window->viewPriklady, second));
    EXPECT_TRUE(m_kit->shown().last().endsWith(QStringLiteral("Počet vybraných otázek: 2.")));
    EXPECT_EQ(IdOf(QStringLiteral("sznPriklady"), QStringLiteral("TemCelekID = ?"), {second}), -1);
    ASSERT_EQ(m_window->fdcPriklady->GetSelectedCount(), 2);
    // While a new unit's dialog is open the window is busy: the tree moving to another unit takes the timer
    // path, and the marks must go there too.
    int marksWhileBusy = -1;
    bool busy = false;
    ClickInMenu(m_window->mnuTemCelkyNew, m_window->mnuTemCelkyNewAsSibling, [&] {
        m_person.InModal<TfrmVyukaTemCelekEdit>([&](TfrmVyukaTemCelekEdit *aDialog) {
            busy = m_window->IsBusy();
            DataSet *units = dmVyukaTemCelky()->srcSznTemCelky->GetDataSet();
            // Cancelling through the data controller drops the new record, and the hook's default
            // answer confirms it. The units data set then moves to the second unit while the
            // dialog is still up.
            aDialog->fdcTemCelek->OnClickCancel(aDialog); // the new record is dropped ("Ano")
            units->Locate(QStringLiteral("ID"), second);
            QApplication::processEvents();
            // Marks are read after the events have run, so the move's update path has had its
            // chance to clear them.
            marksWhileBusy = m_window->fdcPriklady->GetSelectedCount();
            aDialog->close();
        });
    });
    EXPECT_TRUE(busy);
    EXPECT_EQ(marksWhileBusy, 0);
    EXPECT_EQ(count(QStringLiteral("sznTemCelky")), 2) << "the cancelled unit leaves no record behind";
    EXPECT_EQ(m_window->TemCelekID(), first) << "the unit focused before comes back";
    // Marked again and dragged with Yes: both move, and both units count again.
    Page(TfrmVyukaTemCelky::pgPriklady);
    m_window->viewPriklady->setFocus();
    QTest::keyClick(m_window->viewPriklady, Qt::Key_F8, Qt::ShiftModifier);
    ASSERT_EQ(m_window->fdcPriklady->GetSelectedCount(), 2);
    m_answers = {mrYes};
    // Answered Yes, both marked questions move: the counters become 2 and 0, and the marks are
    // gone.
    EXPECT_TRUE(DragTo(m_window->viewPriklady, second));
    EXPECT_EQ(count(QStringLiteral("sznPriklady")), 2);
    EXPECT_EQ(IdOf(QStringLiteral("sznPriklady"), QStringLiteral("TemCelekID = ?"), {first}), -1);
    EXPECT_EQ(value(QStringLiteral("sznTemCelky"), second, QStringLiteral("PocetOtevrenychOtazek")).toInt(), 2);
    EXPECT_EQ(value(QStringLiteral("sznTemCelky"), first, QStringLiteral("PocetOtevrenychOtazek")).toInt(), 0);
    EXPECT_EQ(m_window->fdcPriklady->GetSelectedCount(), 0);
}

TEST_P(TemCelkyWindowTest, TheParametersDialogStaysOpenAfterARefusedSaveAndAfterNo)
{
    const int unit = insert(QStringLiteral("sznTemCelky"),
                            {{"Nazev", QStringLiteral("Zeměpis")}, {"ParentID", -1}, {"BodovaniOtazek", 7},
                             {"AutorName", QStringLiteral("Eva")}, {"DefaultFontName", QStringLiteral("Tahoma")}, {"DefaultFontSize", 9}});
    Open();
    FocusUnit(unit);
    // From here on every UPDATE of the units is refused, so OK in the parameters dialog fails
    // inside the engine.
    Refuse(QStringLiteral("UPDATE"), QStringLiteral("sznTemCelky"));
    bool openAfterRefusal = false;
    bool openAfterNo = false;
    bool closedAfterYes = false;
    bool authorReadOnly = false;
    bool noScoring = false;
    m_person.InModal<TfrmVyukaTemCelekEdit>([&](TfrmVyukaTemCelekEdit *aDialog) {
        authorReadOnly = !aDialog->dtAutorName->isEnabled();
        // The stored scoring mode is 7, so neither radio button may be checked.
        noScoring = !aDialog->rbBodyZaOtazku->isChecked() && !aDialog->rbBodyZaOdpoved->isChecked();
        aDialog->dtNazev->selectAll();
        typeText(aDialog->dtNazev, QStringLiteral("Zeměpis Evropy"));
        QTest::mouseClick(aDialog->btnOk, Qt::LeftButton);
        openAfterRefusal = aDialog->isVisible();
        aDialog->grab().save(outputPicture(QStringLiteral("frmVyukaTemCelekEdit_refused.png")));
        // No to the cancel question keeps the dialog open; the following Yes closes it.
        m_answers = {mrNo};
        QTest::mouseClick(aDialog->btnCancel, Qt::LeftButton);
        openAfterNo = aDialog->isVisible();
        m_answers = {mrYes};
        QTest::mouseClick(aDialog->btnCancel, Qt::LeftButton);
        closedAfterYes = !aDialog->isVisible();
    });
    Click(m_window->mnuTemCelkyEdit);
    EXPECT_TRUE(authorReadOnly) << "the author is entered once, for a new unit";
    EXPECT_TRUE(noScoring) << "a stored scoring mode other than 0 or 1 selects neither button";
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_TRUE(openAfterNo);
    EXPECT_TRUE(closedAfterYes);
    EXPECT_TRUE(m_kit->shown().filter(QStringLiteral("Odmítnuto testem.")).size() >= 1) << qPrintable(m_kit->shown().join('\n'));
    // The refused save leaves the stored name as it was.
    EXPECT_EQ(value(QStringLiteral("sznTemCelky"), unit, QStringLiteral("Nazev")).toString(), QStringLiteral("Zeměpis"));
    EXPECT_FALSE(dmVyukaTemCelky()->srcSznTemCelky->GetDataSet()->IsEditing());
    EXPECT_TRUE(m_window->twTemCelky->isEnabled());
}

TEST_P(TemCelkyWindowTest, ANewUnitStartsWithItsDefaultsAndTheFirstWordOfItsParent)
{
    // Logged in, so the new unit records the user who created it; ID 1 is expected below.
    ASSERT_TRUE(m_kit->manager().Login());
    const int parent = insert(QStringLiteral("sznTemCelky"), {{"Nazev", QStringLiteral("Fyzika pro 6. ročník")}, {"ParentID", -1}});
    Open();
    FocusUnit(parent);
    bool okDisabledWhileEmpty = false;
    QString firstWord;
    ClickInMenu(m_window->mnuTemCelkyNew, m_window->mnuTemCelkyNewAsChild, [&] {
        m_person.InModal<TfrmVyukaTemCelekEdit>([&](TfrmVyukaTemCelekEdit *aDialog) {
            // OK is disabled while the name is empty.
            okDisabledWhileEmpty = !aDialog->btnOk->isEnabled();
            // The parent's name "Fyzika pro 6. ročník" gives its first word, "Fyzika".
            QTest::mouseClick(aDialog->btnUseParent, Qt::LeftButton);
            firstWord = aDialog->dtNazev->text();
            aDialog->grab().save(outputPicture(QStringLiteral("frmVyukaTemCelekEdit_new.png")));
            QTest::mouseClick(aDialog->btnOk, Qt::LeftButton);
        });
    });
    EXPECT_TRUE(okDisabledWhileEmpty);
    EXPECT_EQ(firstWord, QStringLiteral("Fyzika"));
    const int32_t unit = IdOf(QStringLiteral("sznTemCelky"), QStringLiteral("ParentID = ?"), {parent});
    ASSERT_GT(unit, 0);
    const QList<QPair<const char *, QVariant>> expected{
        {"Nazev", QStringLiteral("Fyzika")}, {"BodyOdpSpravne", 1}, {"BodyOdpChyba", 0}, {"BodyPriklad", 1},
        {"BodovaniOtazek", 0}, {"DefaultFontName", QStringLiteral("Tahoma")}, {"DefaultFontSize", 8},
        {"PocetOtevrenychOtazek", 0}, {"PocetTestovychOtazek", 0}, {"CreatedByUserID", 1}};
    // Values are compared as strings, so integer and boolean columns match whatever type the
    // engine returns.
    for (const auto &[field, wanted] : expected)
        EXPECT_EQ(value(QStringLiteral("sznTemCelky"), unit, QString::fromLatin1(field)).toString(), wanted.toString()) << field;
    for (const char *flag : {"Public", "UcebniTextIsEmpty", "DPProStudentyIsEmpty", "DPProUciteleIsEmpty", "DPZapisIsEmpty"})
        EXPECT_TRUE(value(QStringLiteral("sznTemCelky"), unit, QString::fromLatin1(flag)).toBool()) << flag;
}

TEST_P(TemCelkyWindowTest, FilesAreInsertedRenamedSavedAndARefusedInsertIsSaid)
{
    const int unit = insert(QStringLiteral("sznTemCelky"), {{"Nazev", QStringLiteral("Hudební výchova")}, {"ParentID", -1}});
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString source = folder.filePath(QStringLiteral("noty.txt"));
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Ó, vlasti má");
    }
    QString chosen = source;
    // The file dialogs are replaceable static hooks; the test swaps them and restores them at the
    // end.
    const auto defaultOpen = TfrmVyukaTemCelky::GetOpenFileName;
    const auto defaultSave = TfrmVyukaTemCelky::GetSaveFileName;
    TfrmVyukaTemCelky::GetOpenFileName = [&](QWidget *) { return chosen; };
    const QString target = folder.filePath(QStringLiteral("kopie.txt"));
    // The filter comes from the extension, and the proposed name stays "noty.txt" even after the
    // rename to "Hymna".
    TfrmVyukaTemCelky::GetSaveFileName = [&](QWidget *, const QString &aFilter, const QString &aProposed) {
        EXPECT_EQ(aFilter, QStringLiteral("*.txt"));
        EXPECT_EQ(aProposed, QStringLiteral("noty.txt"));
        return target;
    };
    Open();
    FocusUnit(unit);
    Page(TfrmVyukaTemCelky::pgFiles);
    EXPECT_FALSE(m_window->btnTemFilesRemove->isEnabled()) << "no file yet";
    // The name editor cancelled: the file keeps its own name.
    ClickInMenu(m_window->btnTemFilesInsert, m_window->btnTemFilesFromFile, [&] { m_person.AnswerValue(QString(), false); });
    ASSERT_EQ(count(QStringLiteral("sznTemFiles")), 1);
    const int32_t file = IdOf(QStringLiteral("sznTemFiles"), QStringLiteral("1 = 1"));
    EXPECT_EQ(value(QStringLiteral("sznTemFiles"), file, QStringLiteral("Nazev")).toString(), QStringLiteral("noty.txt"));
    EXPECT_EQ(value(QStringLiteral("sznTemFiles"), file, QStringLiteral("Data")).toByteArray(), QByteArray("Ó, vlasti má"));
    EXPECT_EQ(value(QStringLiteral("sznTemCelky"), unit, QStringLiteral("PocetFiles")).toInt(), 1);
    EXPECT_TRUE(m_window->btnTemFilesRemove->isEnabled());
    // The answer is queued before the click, because the click opens the name editor modally.
    m_person.AnswerValue(QStringLiteral("Hymna"));
    Click(m_window->btnTemFilesRename);
    EXPECT_EQ(value(QStringLiteral("sznTemFiles"), file, QStringLiteral("Nazev")).toString(), QStringLiteral("Hymna"));
    Click(m_window->btnTemFilesSave);
    QFile copy(target);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("Ó, vlasti má"));
    Picture(QStringLiteral("frmVyukaTemCelky_page5.png"));

    // A refused insert is undone and said.
    Refuse(QStringLiteral("INSERT"), QStringLiteral("sznTemFiles"));
    ClickInMenu(m_window->btnTemFilesInsert, m_window->btnTemFilesFromFile, [&] { m_person.AnswerValue(QStringLiteral("Druhý")); });
    EXPECT_EQ(count(QStringLiteral("sznTemFiles")), 1);
    EXPECT_TRUE(m_kit->shown().last().contains(QStringLiteral("Soubor se nepodařilo vložit"))) << qPrintable(m_kit->shown().last());
    // After the refused insert, the files data set must not be left in edit mode.
    EXPECT_FALSE(dmVyukaTemCelky()->srcSznTemFiles->GetDataSet()->IsEditing());
    TfrmVyukaTemCelky::GetOpenFileName = defaultOpen;
    TfrmVyukaTemCelky::GetSaveFileName = defaultSave;
}

TEST_P(TemCelkyWindowTest, TheCatalogueFunctionOpensTheWindowModallyWithItsProgressClosed)
{
    ASSERT_TRUE(m_kit->manager().Login());
    insert(QStringLiteral("sznTemCelky"), {{"Nazev", QStringLiteral("Zeměpis")}, {"ParentID", -1}});
    QString title;
    QString header;
    // The step is queued before the call, because CallProcedure opens the window modally and
    // returns only after it closes.
    m_person.InModal<TfrmVyukaTemCelky>([&](TfrmVyukaTemCelky *aWindow) {
        title = aWindow->windowTitle();
        header = aWindow->lblVMListHeader->text();
        aWindow->close();
    });
    m_kit->shown().clear();
    koAppServices->CallProcedure(nullptr, QStringLiteral("koVyuka"), QStringLiteral("ShowTemCelky"), {});
    EXPECT_EQ(title, QStringLiteral("Tematické celky učiva"));
    EXPECT_EQ(header, QStringLiteral("Zeměpis"));
    EXPECT_TRUE(m_person.Done());
    EXPECT_TRUE(m_kit->shown().isEmpty()) << qPrintable(m_kit->shown().join('\n'));
    // When the call returns, no top-level window may still be visible, the progress window
    // included.
    for (QWidget *widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(widget->isVisible()) << qPrintable(widget->metaObject()->className());
}

namespace {

// The second program of the test below: this test binary started again to run only the worker, with the
// database file, the chapter and the number of variations in its environment.
constexpr char kWorkerDb[] = "KOLMAR_TEMCELKY_WORKER_DB";
constexpr char kWorkerItem[] = "KOLMAR_TEMCELKY_WORKER_ITEM";
constexpr char kWorkerCount[] = "KOLMAR_TEMCELKY_WORKER_COUNT";

} // namespace

// Generates on-screen variations of a chapter on its own connection to the file, as a second workstation
// does, and reports the calls that failed and the variations made.
TEST(TemCelkyDialogWorker, DISABLED_GeneratesOnScreen)
{
    const QString file = qEnvironmentVariable(kWorkerDb);
    // Without the variable, the test was started on its own rather than by the parent test, so it
    // skips.
    if (file.isEmpty())
        GTEST_SKIP() << "run only by ANewUnitIsWrittenOnOkAndHoldsNoLockWhileTheDialogWaits";
    const int32_t item = qEnvironmentVariableIntValue(kWorkerItem);
    const int variations = qEnvironmentVariableIntValue(kWorkerCount);
    // Uses its own connection to the same database file, separate from the parent's.
    std::unique_ptr<SqlConnection> conn = SqlConnection::openSqlite(file);
    TkoSqlRecordSink sink(*conn);
    TkoConnectionServices services(*conn);
    TkoVariationsGenerator generator;
    koWireGenerator(generator, *conn, sink);
    int failed = 0;
    int made = 0;
    // A generation that returns CONST_GENERATE_Chyba counts as failed; there is a 20 ms pause
    // between tries.
    for (int i = 0; i < variations; ++i) {
        if (generator.GenerateVMItemVariation(item, false) == CONST_GENERATE_Chyba)
            ++failed;
        else
            ++made;
        QThread::msleep(20);
    }
    // The parent test parses this line to read the two counts.
    std::cout << "worker failed " << failed << " made " << made << std::endl;
}

// While the new-unit dialog waits for the person nothing holds the database: no transaction is open, and on
// the embedded engine another program generates variations meanwhile without a failure. The unit is written
// on OK with what was typed. (A longer run: KOLMAR_TEMCELKY_DIALOG_VARIATIONS and KOLMAR_TEMCELKY_DIALOG_HOLD_MS.)
TEST_P(TemCelkyWindowTest, ANewUnitIsWrittenOnOkAndHoldsNoLockWhileTheDialogWaits)
{
    // 4 variations unless the variable is set.
    const int variations = qEnvironmentVariableIsSet("KOLMAR_TEMCELKY_DIALOG_VARIATIONS")
        ? qEnvironmentVariableIntValue("KOLMAR_TEMCELKY_DIALOG_VARIATIONS") : 4;
    // An unset variable reads as 0, meaning the dialog is not held open after the worker ends.
    const int holdMs = qEnvironmentVariableIntValue("KOLMAR_TEMCELKY_DIALOG_HOLD_MS");
    int32_t item = 0;
    {
        // The question bank and a test chapter with a rule over the bank's unit are written before
        // the window opens, so the worker has something to generate from.
        SqlConnection &conn = m_kit->server().Connection(false);
        TkoSqlRecordSink sink(conn);
        TkoVyukaBank bank(sink);
        const int32_t bankUnit = bank.TemCelek();
        bank.Otazky(bankUnit, otKlas, 10, 4);
        item = bank.Kapitola(bank.Material(), CONST_VMITEM_TYP_Test);
        TkoVyukaBank::TstRule rule;
        rule.TemCelekID = bankUnit;
        rule.Pocty = {3, 0, 0, 0, 0};
        bank.PravidloTst(item, rule);
    }
    const int unitsBefore = count(QStringLiteral("sznTemCelky"));
    Open();
    bool transactionWhileOpen = true;
    QByteArray workerOutput;
    int workerExit = -1;
    ClickInMenu(m_window->mnuTemCelkyNew, m_window->mnuTemCelkyNewAsSibling, [&] {
        m_person.InModal<TfrmVyukaTemCelekEdit>([&](TfrmVyukaTemCelekEdit *aDialog) {
            QTest::mouseClick(aDialog->dtNazev, Qt::LeftButton);
            typeText(QApplication::focusWidget(), QStringLiteral("Akustika"));
            // Checked while the dialog waits for the person: a transaction open at this point
            // would be held for as long as the person takes.
            transactionWhileOpen = koAppServices->TransactionInrogress();
            if (GetParam() == TestEngine::Sqlite) {
                QElapsedTimer held;
                held.start();
                QProcess worker;
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                // The worker gets the path of the database file that the window is using.
                env.insert(QString::fromLatin1(kWorkerDb), m_kit->server().Connection(false).databaseName());
                env.insert(QString::fromLatin1(kWorkerItem), QString::number(item));
                env.insert(QString::fromLatin1(kWorkerCount), QString::number(variations));
                worker.setProcessEnvironment(env);
                worker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
                // Runs this same test binary, filtered to the disabled worker test, with disabled
                // tests allowed to run.
                worker.start(QCoreApplication::applicationFilePath(),
                             {QStringLiteral("--gtest_filter=TemCelkyDialogWorker.DISABLED_GeneratesOnScreen"),
                              QStringLiteral("--gtest_also_run_disabled_tests")});
                // Waits up to 600000 ms (10 minutes), then kills the worker.
                if (!worker.waitForFinished(600000))
                    worker.kill();
                workerOutput = worker.readAllStandardOutput();
                workerExit = worker.exitCode();
                // Keeps the dialog open until holdMs have passed since the worker started.
                while (held.elapsed() < holdMs)
                    QTest::qWait(50);
            }
            QTest::mouseClick(aDialog->btnOk, Qt::LeftButton);
        });
    });
    EXPECT_FALSE(transactionWhileOpen) << "no transaction waits with the person";
    EXPECT_TRUE(m_person.Done());
    EXPECT_EQ(count(QStringLiteral("sznTemCelky")), unitsBefore + 1);
    const int32_t unit = IdOf(QStringLiteral("sznTemCelky"), QStringLiteral("Nazev = ?"), {QStringLiteral("Akustika")});
    ASSERT_GT(unit, 0);
    EXPECT_EQ(m_window->TemCelekID(), unit);
    if (GetParam() != TestEngine::Sqlite)
        return;
    EXPECT_EQ(workerExit, 0) << workerOutput.toStdString();
    const QRegularExpressionMatch reported =
        QRegularExpression(QStringLiteral("worker failed (\\d+) made (\\d+)")).match(QString::fromUtf8(workerOutput));
    ASSERT_TRUE(reported.hasMatch()) << workerOutput.toStdString();
    // No failed generation, every requested variation made, and one sznGVItems row per variation.
    EXPECT_EQ(reported.captured(1).toInt(), 0);
    EXPECT_EQ(reported.captured(2).toInt(), variations);
    EXPECT_EQ(count(QStringLiteral("sznGVItems")), variations);
}

// A server restart while the new-unit dialog is open: OK saves what was typed, at the latest on the click
// after the loss was said, and the loss is said at most once.
TEST_P(TemCelkyWindowTest, ANewUnitTypedDuringAServerRestartIsSavedByOk)
{
    if (GetParam() != TestEngine::Postgres)
        GTEST_SKIP() << "a server restart";
    Open();
    int clicks = 0;
    bool restarted = false;
    ClickInMenu(m_window->mnuTemCelkyNew, m_window->mnuTemCelkyNewAsSibling, [&] {
        m_person.InModal<TfrmVyukaTemCelekEdit>([&](TfrmVyukaTemCelekEdit *aDialog) {
            QTest::mouseClick(aDialog->dtNazev, Qt::LeftButton);
            typeText(QApplication::focusWidget(), QStringLiteral("Elektřina"));
            // The server restarts while the dialog is open, with the name already typed.
            restarted = PgCluster::instance().restartServer();
            m_kit->shown().clear();
            // Up to three OK clicks, stopping as soon as the dialog closes; the count checked
            // below says the second click at the latest must save.
            for (; clicks < 3 && aDialog->isVisible(); ++clicks)
                QTest::mouseClick(aDialog->btnOk, Qt::LeftButton);
            if (aDialog->isVisible())
                QTest::mouseClick(aDialog->btnCancel, Qt::LeftButton); // never saved: the test goes on
        });
    });
    ASSERT_TRUE(restarted) << qPrintable(PgCluster::instance().errorText());
    EXPECT_LE(clicks, 2);
    // At most one message: the loss of the connection is reported once, if at all.
    EXPECT_LE(m_kit->shown().size(), 1) << qPrintable(m_kit->shown().join('\n'));
    EXPECT_GT(IdOf(QStringLiteral("sznTemCelky"), QStringLiteral("Nazev = ?"), {QStringLiteral("Elektřina")}), 0);
    EXPECT_FALSE(dmVyukaTemCelky()->srcSznTemCelky->GetDataSet()->IsEditing());
}

// Runs every test of the fixture on both engines, each test named after its engine.
INSTANTIATE_TEST_SUITE_P(Engines, TemCelkyWindowTest, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &info) { return testEngineName(info.param); });
