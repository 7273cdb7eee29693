// The administrator's main window: adding and removing modules through the window, the busy state, and the
// command script run in the process.
#include "koTestReady.h"
#include "shellTestTools.h"
#include "shellWindowsKit.h"

#include <frmAddModule.h>
#include <frmExportProgress.h>
#include <frmShowMessage.h>
#include <frmAdminMain.h>
#include <koCustomModule.h>
#include <koGrid.h>
#include <koGridCardView.h>
#include <koModuleData.h>
#include <koSettingsStore.h>

#include <SqlConnection.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QTabWidget>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Registers aAct to run on the next TfrmAddModule dialog. Every test here registers it before
// triggering actAdd, the command that opens that dialog.
void whenAddDialogOpens(std::function<void(TfrmAddModule &)> aAct)
{
    whenDialogOpens<TfrmAddModule>(std::move(aAct));
}

// Clicks the item through the list's viewport at the centre of its visual rectangle, so the list's
// own click and selection handling decides whether OK becomes enabled. A failed ASSERT returns
// from this helper only, so OK is not clicked when the name is missing, listed twice, or leaves OK
// disabled.
void choosePackage(TfrmAddModule &aDialog, const QString &aFileName)
{
    const QList<QListWidgetItem *> items = aDialog.lbAvailModules()->findItems(aFileName, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << aFileName.toStdString();
    const QRect rect = aDialog.lbAvailModules()->visualItemRect(items.first());
    QTest::mouseClick(aDialog.lbAvailModules()->viewport(), Qt::LeftButton, {}, rect.center());
    ASSERT_TRUE(aDialog.btnOK()->isEnabled());
    QTest::mouseClick(aDialog.btnOK(), Qt::LeftButton);
}

// Walks RowsInOrder rather than record numbers, so the result follows the grid's grouping and
// sorting. That is why the first test expects tstStandard, tstCatalogue, tstMain and not the
// installation order.
QStringList listedModules(TfrmAdminMain &aWindow)
{
    QStringList names;
    GridView *view = aWindow.viewSznModulu();
    const int name = view->GetDataSet()->FieldIndex(QStringLiteral("Name"));
    for (int row : view->RowsInOrder())
        names << view->GetDataSet()->ValueAt(row, name).toString();
    return names;
}

// Runs once per engine given to INSTANTIATE_TEST_SUITE_P. Each test gets a fresh kit in which four
// packages can be installed, none of them installed yet, with the administrator logged in.
class AdminMainTest : public ::testing::TestWithParam<TestEngine>
{
protected:
    void SetUp() override
    {
        m_kit = std::make_unique<ShellWindowsKit>(GetParam(), QStringLiteral("admin"));
        // Checked straight after the kit is built, before any package is added to it.
        KO_REQUIRE_READY(*m_kit);
        // The packages are only made available here; the window opens with an empty list, which
        // the first test checks through the hidden grid.
        for (const char *target : {"tstMain", "tstStandard", "tstExtender", "tstCatalogue"})
            ASSERT_TRUE(m_kit->addPackage(QString::fromLatin1(target)));
        m_kit->loginAdmin();
    }

    // Destroys the window, then the data module, then the kit; the window and the data module are
    // both built on the kit's manager.
    void TearDown() override
    {
        // Ends every pending BeginBusy first. A busy window refuses to close, and a window in
        // script mode stays busy after its script, as
        // ScriptModeRunsOnceWhenTheWindowIsReadyAndEnds shows.
        if (m_window) {
            while (m_window->IsBusy())
                m_window->EndBusy();
        }
        m_window.reset();
        m_data.reset();
        m_kit.reset();
    }

    // An empty aScript opens the window in normal mode; a path makes it run that script.
    TfrmAdminMain &openWindow(const QString &aScript = QString())
    {
        m_window = std::make_unique<TfrmAdminMain>(&m_kit->manager());
        // The test application must not be told to end.
        m_window->OnScriptFinished = [this](int aExitCode) { m_exitCode = aExitCode; };
        m_window->SetScript(aScript);
        m_data = std::make_unique<TdmModuleData>(&m_kit->manager());
        // After the window is exposed, one processEvents pass lets pending startup work run. That
        // one pass does not finish a script; the script-mode test pumps events again itself.
        m_window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        QCoreApplication::processEvents();
        return *m_window;
    }

    void addThroughDialog(TfrmAdminMain &aWindow, const QString &aFileName)
    {
        // The handler is registered before the trigger, so it is in place when the dialog opens.
        whenAddDialogOpens([aFileName](TfrmAddModule &aDialog) { choosePackage(aDialog, aFileName); });
        aWindow.actAdd()->trigger();
    }

    ShellWindowsKit &kit() { return *m_kit; }

    std::unique_ptr<ShellWindowsKit> m_kit;
    std::unique_ptr<TfrmAdminMain> m_window;
    std::unique_ptr<TdmModuleData> m_data;
    // Stays -1 until a script run by a window from openWindow reports its end.
    int m_exitCode = -1;
};

TEST_P(AdminMainTest, AddInstallsTheChosenPackageAndRemoveTakesItAndAllAfterIt)
{
    TfrmAdminMain &window = openWindow();
    // The grid is hidden while no module is installed and shown again after the first install.
    EXPECT_FALSE(window.grdSznModulu()->isVisible()) << "no module: no grid";

    QStringList offered;
    // Only the Sqlite instance saves screenshots, so each picture is saved once per suite run.
    const bool sqlite = GetParam() == TestEngine::Sqlite;
    whenAddDialogOpens([&offered, sqlite](TfrmAddModule &aDialog) {
        for (int i = 0; i < aDialog.lbAvailModules()->count(); ++i)
            offered << aDialog.lbAvailModules()->item(i)->text();
        EXPECT_FALSE(aDialog.btnOK()->isEnabled()) << "nothing selected yet";
        if (sqlite)
            saveScreenshot(aDialog, QStringLiteral("frmAddModule"));
        choosePackage(aDialog, QStringLiteral("tstMain.so"));
    });
    window.actAdd()->trigger();
    // QStringList equality is ordered, so the dialog must offer the packages in the same order the
    // kit lists them.
    EXPECT_EQ(offered, kit().packages());
    addThroughDialog(window, QStringLiteral("tstStandard.so"));
    addThroughDialog(window, QStringLiteral("tstCatalogue.so"));
    // installedRows gives folder/file entries in installation order, unlike listedModules, which
    // gives grid order.
    EXPECT_EQ(kit().installedRows(), (QStringList{QStringLiteral("tstMain/tstMain.so"),
                                                  QStringLiteral("tstStandard/tstStandard.so"),
                                                  QStringLiteral("tstCatalogue/tstCatalogue.so")}));
    EXPECT_TRUE(window.grdSznModulu()->isVisible());
    // Grouped by type, names descending within a group.
    EXPECT_EQ(listedModules(window), (QStringList{QStringLiteral("tstStandard"), QStringLiteral("tstCatalogue"),
                                                  QStringLiteral("tstMain")}));
    EXPECT_FALSE(window.IsBusy());

    // A loaded package is not offered again.
    QStringList offeredNow;
    whenAddDialogOpens([&offeredNow](TfrmAddModule &aDialog) {
        for (int i = 0; i < aDialog.lbAvailModules()->count(); ++i)
            offeredNow << aDialog.lbAvailModules()->item(i)->text();
    });
    window.actAdd()->trigger();
    // After three installs only the fourth package, tstExtender.so, is left to offer.
    EXPECT_EQ(offeredNow, QStringList{QStringLiteral("tstExtender.so")});

    // The detail cards show the focused module.
    GridView *view = window.viewSznModulu();
    const int nameField = view->GetDataSet()->FieldIndex(QStringLiteral("Name"));
    // Focuses each row whose name matches; names are unique here, so exactly one row is focused.
    for (int row : view->RowsInOrder()) {
        if (view->GetDataSet()->ValueAt(row, nameField).toString() == QLatin1String("tstCatalogue"))
            view->FocusRow(row);
    }
    // The card model keeps a row for every module and hides the others, so exactly one visible row
    // means the cards follow the focused module.
    int shownCards = 0;
    for (int r = 0; r < window.cardModuleInfo()->model()->rowCount(); ++r)
        shownCards += window.cardModuleInfo()->isRowHidden(r) ? 0 : 1;
    EXPECT_EQ(shownCards, 1);
    if (GetParam() == TestEngine::Sqlite) {
        saveScreenshot(window, QStringLiteral("frmAdminMain"));
        // Tab 1 is captured for the author screenshot, then tab 0 is restored so the rest of the
        // test sees the usual page.
        window.findChild<QTabWidget *>()->setCurrentIndex(1);
        saveScreenshot(window, QStringLiteral("frmAdminMainAuthor"));
        window.findChild<QTabWidget *>()->setCurrentIndex(0);
    }

    // Removing the standard module keeps the main module installed before it.
    kit().setAnswer(mrYes);
    for (int row : view->RowsInOrder()) {
        if (view->GetDataSet()->ValueAt(row, nameField).toString() == QLatin1String("tstStandard"))
            view->FocusRow(row);
    }
    window.actRemove()->trigger();
    // tstCatalogue was installed after tstStandard, so both go and only tstMain, installed
    // earlier, stays.
    EXPECT_EQ(kit().installedRows(), QStringList{QStringLiteral("tstMain/tstMain.so")});
    EXPECT_EQ(listedModules(window), QStringList{QStringLiteral("tstMain")});
    EXPECT_EQ(kit().manager().koModuleCollection().Count(), 1);

    // tstMain is the only row left, so this removal empties the table and hides the grid again.
    window.actRemove()->trigger();
    EXPECT_TRUE(kit().installedRows().isEmpty());
    EXPECT_FALSE(window.grdSznModulu()->isVisible());
    EXPECT_FALSE(window.IsBusy());
}

TEST_P(AdminMainTest, TheShippedModulesAreListedWithTheirDetails)
{
    // An empty list must come back from installing the shipped packages.
    ASSERT_EQ(kit().installShippedPackages(), QStringList());
    TfrmAdminMain &window = openWindow();
    QStringList expected;
    for (TkoCustomModule *module : kit().manager().koModuleCollection().Modules())
        expected << module->objectName();
    // Both lists are sorted before comparing, because the grid orders by type and name while the
    // collection has its own order.
    QStringList listed = listedModules(window);
    listed.sort();
    expected.sort();
    EXPECT_EQ(listed, expected);
    EXPECT_GE(listed.size(), 5);
    if (GetParam() == TestEngine::Sqlite)
        saveScreenshot(window, QStringLiteral("frmAdminMainShipped"));
}

TEST_P(AdminMainTest, TheModuleListIsNumberedFromOneAtEveryRefresh)
{
    for (const char *package : {"tstMain.so", "tstStandard.so", "tstCatalogue.so"})
        ASSERT_TRUE(kit().manager().InstallModule(QString::fromLatin1(package)));
    TfrmAdminMain &window = openWindow();
    // The number of every listed module, by name.
    auto numbers = [&window] {
        QMap<QString, int> byName;
        DataSet *data = window.viewSznModulu()->GetDataSet();
        const int id = data->FieldIndex(QStringLiteral("ID"));
        const int name = data->FieldIndex(QStringLiteral("Name"));
        for (int row = 0; row < data->RecordCount(); ++row)
            byName.insert(data->ValueAt(row, name).toString(), data->ValueAt(row, id).toInt());
        return byName;
    };
    const QMap<QString, int> first = numbers();
    const int count = kit().manager().koModuleCollection().Count();
    ASSERT_EQ(count, 3);
    ASSERT_EQ(first.size(), count);
    QList<int> ids = first.values();
    // With 3 modules, the sorted IDs must start at 1 and end at 3.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids.front(), 1);
    EXPECT_EQ(ids.back(), count);
    // Coming back to the window rebuilds the list, twice.
    for (int i = 0; i < 2; ++i) {
        // sendEvent delivers the activation synchronously, and processEvents runs what it queues.
        // Matching maps mean each rebuild numbers from 1 again rather than going on at 4.
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&window, &activate);
        QCoreApplication::processEvents();
        EXPECT_EQ(numbers(), first) << "refresh " << i + 1;
    }
    // The author's card names each row by its own caption.
    QStringList captions;
    for (int c = 0; c < window.cardModuleAuthor()->ColumnCount(); ++c)
        captions << window.cardModuleAuthor()->Column(c).caption;
    // Each caption is compared through t(), so the check holds in whatever language t() gives.
    EXPECT_EQ(captions, (QStringList{t("Logo"), t("Organizace"), t("Adresa"), t("Fax"), t("Telefon"), t("E-Mail"),
                                     t("Web"), t("Poznámka")}));
}

TEST_P(AdminMainTest, RemovingTheFirstInstalledModuleRemovesEveryModule)
{
    TfrmAdminMain &window = openWindow();
    // Installs through the window rather than the manager, so the window's list is refreshed.
    for (const char *file : {"tstMain.so", "tstExtender.so", "tstStandard.so"})
        ASSERT_TRUE(window.InstallModule(QString::fromLatin1(file)));
    GridView *view = window.viewSznModulu();
    const int nameField = view->GetDataSet()->FieldIndex(QStringLiteral("Name"));
    for (int row : view->RowsInOrder()) {
        if (view->GetDataSet()->ValueAt(row, nameField).toString() == QLatin1String("tstMain"))
            view->FocusRow(row);
    }
    kit().setAnswer(mrYes);
    window.actRemove()->trigger();
    // tstMain was installed first, so removing it takes tstExtender and tstStandard with it.
    EXPECT_TRUE(kit().installedRows().isEmpty());
    EXPECT_EQ(kit().manager().koModuleCollection().Count(), 0);
}

// Once the message dialog is up, notes its text and clicks the button with that caption.
void whenQuestionOpens(const QString &aButton, QString &aText)
{
    whenDialogOpens<TfrmShowMessage>([aButton, &aText](TfrmShowMessage &aDialog) {
        // Reads the text through the property system, which works whatever widget type lblText()
        // returns.
        aText = aDialog.lblText()->property("text").toString();
        // A caption must match exactly, mnemonic ampersand included, and only visible buttons
        // count.
        for (QPushButton *button : aDialog.findChildren<QPushButton *>()) {
            if (button->isVisible() && button->text() == aButton)
                QTest::mouseClick(button, Qt::LeftButton);
        }
    });
}

TEST_P(AdminMainTest, RemovingAsksWhichModulesGoAndNoKeyRemovesThem)
{
    TfrmAdminMain &window = openWindow();
    for (const char *file : {"tstMain.so", "tstExtender.so", "tstStandard.so"})
        ASSERT_TRUE(window.InstallModule(QString::fromLatin1(file)));
    const QStringList installed = kit().installedRows();
    ASSERT_EQ(installed.size(), 3);
    // From here the question comes up as a TfrmShowMessage dialog, answered through
    // whenQuestionOpens instead of a preset answer.
    kit().useMessageDialog();

    // The person clicks the main module's row and presses Ctrl+Del, then Del: nothing is removed.
    GridView *view = window.viewSznModulu();
    const int nameField = view->GetDataSet()->FieldIndex(QStringLiteral("Name"));
    int mainRow = -1;
    for (int row : view->RowsInOrder()) {
        if (view->GetDataSet()->ValueAt(row, nameField).toString() == QLatin1String("tstMain"))
            mainRow = row;
    }
    ASSERT_GE(mainRow, 0);
    // Clicks a cell of column 2 of the row so the grid takes focus; the keys then go to whatever
    // widget has focus.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->CellRect(mainRow, 2).center());
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    QCoreApplication::processEvents();
    EXPECT_EQ(kit().installedRows(), installed) << "no key removes modules";
    // actRemove has no shortcut, so Ctrl+Del and Del reach the grid without running it.
    EXPECT_TRUE(window.actRemove()->shortcut().isEmpty());

    // The command asks, naming every module that goes (the chosen one and all installed after it); No keeps them.
    QWidget *removeButton = window.tbModules()->widgetForAction(window.actRemove());
    ASSERT_NE(removeButton, nullptr);
    QString question;
    whenQuestionOpens(QStringLiteral("&Ne"), question);
    QTest::mouseClick(removeButton, Qt::LeftButton);
    // The chosen module and both modules installed after it must all be named in the question.
    for (const char *name : {"tstMain", "tstExtender", "tstStandard"})
        EXPECT_TRUE(question.contains(QLatin1String(name))) << name << " in: " << question.toStdString();
    EXPECT_EQ(kit().installedRows(), installed);
    EXPECT_FALSE(window.IsBusy());

    // Removing the last installed module names only that one; Yes removes it.
    int standardRow = -1;
    for (int row : view->RowsInOrder()) {
        if (view->GetDataSet()->ValueAt(row, nameField).toString() == QLatin1String("tstStandard"))
            standardRow = row;
    }
    ASSERT_GE(standardRow, 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->CellRect(standardRow, 2).center());
    // tstStandard is the last installed, so the question names only it, and Yes leaves the first
    // two rows.
    whenQuestionOpens(QStringLiteral("&Ano"), question);
    QTest::mouseClick(removeButton, Qt::LeftButton);
    EXPECT_TRUE(question.contains(QLatin1String("tstStandard")));
    EXPECT_FALSE(question.contains(QLatin1String("tstExtender")));
    EXPECT_EQ(kit().installedRows(), installed.mid(0, 2));
}

TEST_P(AdminMainTest, TheAddDialogWithNothingLeftKeepsOKDisabled)
{
    TfrmAdminMain &window = openWindow();
    for (const char *file : {"tstMain.so", "tstExtender.so", "tstStandard.so", "tstCatalogue.so"})
        ASSERT_TRUE(window.InstallModule(QString::fromLatin1(file)));
    int count = -1;
    bool okEnabled = true;
    const bool sqlite = GetParam() == TestEngine::Sqlite;
    whenAddDialogOpens([&](TfrmAddModule &aDialog) {
        count = aDialog.lbAvailModules()->count();
        // Clicks near the corner of an empty list, where no item can be selected.
        QTest::mouseClick(aDialog.lbAvailModules()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        okEnabled = aDialog.btnOK()->isEnabled();
        if (sqlite)
            saveScreenshot(aDialog, QStringLiteral("frmAddModuleEmpty"));
    });
    window.actAdd()->trigger();
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(okEnabled);
}

TEST_P(AdminMainTest, AFailedInstallIsShownAndTheWindowIsReadyAgain)
{
    TfrmAdminMain &window = openWindow();
    // A standard module needs its main module first: refused, nothing recorded.
    EXPECT_FALSE(window.InstallModule(QStringLiteral("tstStandard.so")));
    EXPECT_FALSE(window.InstallModule(QStringLiteral("chybi.so")));
    EXPECT_TRUE(kit().installedRows().isEmpty());
    EXPECT_FALSE(window.IsBusy());
    EXPECT_TRUE(window.actAdd()->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Every command of the menus and the tool bar does something a person sees: a window or a dialog opens, a
// message is shown, or (Konec) the window closes. Help, which the program ships without, says so.
TEST_P(AdminMainTest, EveryMenuAndToolBarCommandHasAnEffect)
{
    // A module is listed and chosen, so that "Odstranit" has something to ask about (the answer keeps it).
    ASSERT_TRUE(kit().manager().InstallModule(ShellWindowsKit::packageOf(QStringLiteral("tstMain"))));
    // mrNo keeps tstMain when Odstranit asks, so later commands still see it listed.
    kit().setAnswer(mrNo);
    TfrmAdminMain &window = openWindow();
    QList<QAction *> actions;
    // The same QAction can be both in a menu and on a tool bar; it is collected once.
    for (QAction *menu : window.menuBar()->actions())
        for (QAction *action : menu->menu()->actions())
            if (!action->isSeparator() && !actions.contains(action))
                actions << action;
    for (QToolBar *bar : window.findChildren<QToolBar *>())
        for (QAction *action : bar->actions())
            if (!action->isSeparator() && !actions.contains(action))
                actions << action;
    ASSERT_TRUE(actions.contains(window.actEnd()));
    ASSERT_TRUE(actions.contains(window.actHelp()));
    // Konec last: it closes the window.
    actions.removeAll(window.actEnd());
    actions << window.actEnd();
    for (QAction *action : actions) {
        SCOPED_TRACE(action->text().toStdString());
        kit().clearShown();
        QStringList opened;
        QTimer closer;
        // Polls every 20 ms, so the timer also fires inside a modal dialog's event loop and closes
        // it, letting trigger() return.
        closer.setInterval(20);
        QObject::connect(&closer, &QTimer::timeout, [&opened] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                // The main window is skipped, so only windows a command opened are noted and
                // closed.
                if (!top->isVisible() || qobject_cast<TfrmAdminMain *>(top) || !(top->isModal() || top->isWindow()))
                    continue;
                opened << top->objectName();
                top->close();
            }
        });
        closer.start();
        action->trigger();
        // Lets the timer and queued events run for windows that open without blocking trigger().
        QTest::qWait(1);
        QCoreApplication::processEvents();
        closer.stop();
        const bool effect = !opened.isEmpty() || !kit().shownTexts().isEmpty() || !window.isVisible();
        EXPECT_TRUE(effect) << "nothing happened";
        // Help has no window of its own; its only effect is this exact message.
        if (action == window.actHelp()) {
            EXPECT_EQ(kit().shownTexts().join('\n').toStdString(),
                      "Nápověda pro koAdmin není k dispozici: program se dodává bez nápovědy.");
        }
    }
    EXPECT_FALSE(window.isVisible()) << "Konec closes the window";
}

TEST_P(AdminMainTest, AboutOpensItsWindow)
{
    TfrmAdminMain &window = openWindow();
    bool shown = false;
    const bool sqlite = GetParam() == TestEngine::Sqlite;
    // Fires 50 ms later, inside the About window's modal loop. If no modal widget is up by then,
    // shown stays false.
    QTimer::singleShot(50, [&shown, sqlite] {
        if (QWidget *about = QApplication::activeModalWidget()) {
            shown = about->objectName() == QLatin1String("frmAdminAbout");
            if (sqlite)
                saveScreenshot(*about, QStringLiteral("frmAdminAbout"));
            about->close();
        }
    });
    window.actAbout()->trigger();
    EXPECT_TRUE(shown);
}

// The backup command: the folder asked for, both databases copied; the folder of the live data refused with a
// message, nothing changed there.
TEST_P(AdminMainTest, BackupAsksForTheFolderAndRefusesTheLiveOne)
{
    TfrmAdminMain &window = openWindow();
    QTemporaryDir target;
    ASSERT_TRUE(target.isValid());
    // Schedules accepting the next QFileDialog with aFolder chosen; it must be called before the
    // backup is triggered.
    const auto chooseFolder = [](const QString &aFolder) {
        QTimer::singleShot(50, [aFolder] {
            if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                dialog->setDirectory(aFolder);
                static_cast<QDialog *>(dialog)->accept();
            }
        });
    };
    kit().clearShown();
    chooseFolder(target.path());
    // The progress window, looked at while the backup runs (it processes events at every step).
    bool progressShown = false;
    QTimer watch;
    // Polls every millisecond. It fires during the backup only because the progress window
    // processes events at each step; progressShown records the first sight of it.
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        TfrmExportProgress *progress = frmExportProgress();
        if (!progress || progressShown)
            return;
        progressShown = progress->isVisible();
        if (GetParam() == TestEngine::Sqlite)
            saveScreenshot(*progress, QStringLiteral("frmExportProgress"));
    });
    watch.start();
    window.actBackup()->trigger();
    watch.stop();
    EXPECT_TRUE(progressShown);
    EXPECT_EQ(frmExportProgress(), nullptr) << "the window goes with the backup";
    EXPECT_EQ(kit().shownTexts(), QStringList{t("Záloha dat byla vytvořena.")});
    // BackupFileName is asked for both values of its flag, one file for each of the two databases.
    EXPECT_TRUE(QFileInfo::exists(kit().server().BackupFileName(target.path(), false)));
    EXPECT_TRUE(QFileInfo::exists(kit().server().BackupFileName(target.path(), true)));
    EXPECT_FALSE(window.IsBusy());
    // The refusal of the live folder is checked only with the Sqlite engine.
    if (GetParam() != TestEngine::Sqlite)
        return;
    kit().clearShown();
    const QString live = kit().server().AliasPathData;
    // The live folder's file list is taken before and after, so the refused backup must leave it
    // unchanged.
    const QStringList before = QDir(live).entryList(QDir::Files, QDir::Name);
    chooseFolder(live);
    window.actBackup()->trigger();
    ASSERT_EQ(kit().shownTexts().size(), 1);
    EXPECT_TRUE(kit().shownTexts().first().startsWith(t("Došlo k chybě při exportu dat. Záloha nebyla vytvořena.")));
    EXPECT_TRUE(kit().shownTexts().first().contains(t("jsou v ní data")));
    EXPECT_EQ(QDir(live).entryList(QDir::Files, QDir::Name), before);
    // A folder that is not there.
    kit().clearShown();
    // Calls koBackupData directly with a folder that does not exist, so no folder dialog is
    // involved.
    koBackupData(kit().server(), target.filePath(QStringLiteral("chybi")), &window);
    EXPECT_EQ(kit().shownTexts(),
              QStringList{t("Složka \"%1\" neexistuje.\nZáloha dat nebyla vytvořena.").arg(target.filePath(QStringLiteral("chybi")))});
}

TEST_P(AdminMainTest, TheRightsCommandOpensTheEditor)
{
    TfrmAdminMain &window = openWindow();
    QString opened;
    // Fires inside the editor's modal loop, notes its object name and closes it so trigger()
    // returns.
    QTimer::singleShot(50, [&opened] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            opened = dialog->objectName();
            dialog->close();
        }
    });
    window.actRights()->trigger();
    EXPECT_EQ(opened, QStringLiteral("frmSetGroupAndUserRights"));
}

TEST_P(AdminMainTest, ClosingIsRefusedWhileACommandRuns)
{
    TfrmAdminMain &window = openWindow();
    // BeginBusy nests: two begins need two EndBusy calls before the window is free again.
    window.BeginBusy();
    window.BeginBusy();
    // While busy, commands are disabled, even About.
    EXPECT_FALSE(window.actAdd()->isEnabled());
    EXPECT_FALSE(window.actAbout()->isEnabled());
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    window.EndBusy();
    EXPECT_FALSE(window.close()) << "the outer command still runs";
    window.EndBusy();
    EXPECT_TRUE(window.actAdd()->isEnabled());
    // A successful close writes the menu and tool bar layout to the settings store under
    // MenuLayoutKey, value State.
    EXPECT_TRUE(window.close());
    // The menu and tool bar layout is kept for the next start.
    EXPECT_FALSE(TkoSettingsStore().ReadBinary(TfrmAdminMain::MenuLayoutKey(), QStringLiteral("State")).isEmpty());
}

// Runs every AdminMainTest once per engine, naming each instance by testEngineName.
INSTANTIATE_TEST_SUITE_P(Engines, AdminMainTest, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &info) { return testEngineName(info.param); });

// --- the command script in the process ---

class AdminScriptTest : public AdminMainTest
{
protected:
    // Writes the script (bytes as given) and runs it in a window of script mode; the exit code.
    int runScript(const QByteArray &aScript)
    {
        // The bytes are written unchanged, so byte order marks, CR LF line ends and a missing last
        // line break reach the window as given.
        const QString path = m_scriptDir.filePath(QStringLiteral("script.txt"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(aScript);
        file.close();
        m_scriptFile = path;
        // The window is built only once and reused by later calls. It is never shown, and its
        // OnScriptFinished does nothing, so the run does not end the test application.
        if (!m_window) {
            m_window = std::make_unique<TfrmAdminMain>(&kit().manager());
            m_window->OnScriptFinished = [](int) {};
            m_data = std::make_unique<TdmModuleData>(&kit().manager());
        }
        m_window->SetScript(path);
        // RunScript runs the whole script before it returns and gives its exit code.
        return m_window->RunScript();
    }

    // File names only, folders dropped, in the collection's order, so load order can be compared.
    QStringList loadedFiles()
    {
        QStringList files;
        const TkoModuleCollection &modules = kit().manager().koModuleCollection();
        for (int i = 0; i < modules.Count(); ++i)
            files << QFileInfo(modules.Item(i).FileName).fileName();
        return files;
    }

    QTemporaryDir m_scriptDir;
    QString m_scriptFile;
};

// A script, the exit code it ends with and the installed-modules table after it.
struct ScriptCase
{
    // Named by SCOPED_TRACE, so a failure tells which case it was.
    const char *Why;
    QByteArray Script;
    // 0 when every line ran; 1 when any INSTALL or UNINSTALL line failed.
    int ExitCode;
    // Rows expected in installedRows after the script, in installation order.
    QStringList Installed;
};

TEST_P(AdminScriptTest, LinesRunAsSpecifiedAndFailuresGiveExitCodeOne)
{
    const QString main = QStringLiteral("tstMain/tstMain.so");
    const QString extender = QStringLiteral("tstExtender/tstExtender.so");
    const ScriptCase cases[] = {
        {"plain install", "INSTALL tstMain.so\n", 0, {main}},
        {"lower case is ignored", "install tstMain.so\nInstall tstMain.so\n", 0, {}},
        {"lines are not trimmed", " INSTALL tstMain.so\n", 0, {}},
        {"CR LF line ends", "INSTALL tstMain.so\r\nINSTALL tstExtender.so\r\n", 0, {main, extender}},
        {"a byte order mark", "\xEF\xBB\xBFINSTALL tstMain.so\n", 0, {main}},
        {"no break after the last line", "INSTALL tstMain.so\nINSTALL tstExtender.so", 0, {main, extender}},
        {"a folder is dropped from the name", "INSTALL /tmp/elsewhere/tstMain.so\n", 0, {main}},
        {"a Windows folder is dropped", "INSTALL ..\\..\\tstMain.so\n", 0, {main}},
        {"a missing package fails", "INSTALL chybi.so\nINSTALL tstMain.so\n", 1, {main}},
        {"INSTALL without a name fails", "INSTALL\n", 1, {}},
        {"a refused package fails", "INSTALL tstStandard.so\n", 1, {}},
        {"UNINSTALL all with nothing loaded", "UNINSTALL all\n", 0, {}},
        {"the add command in a later line does nothing", "INSTALL tstMain.so\nADD MODULES INSTALL TO END\n", 0, {main}},
        {"data repair", "REPAIR DATA\n", 0, {}},
        {"an empty script", "", 0, {}},
        {"other lines are ignored", "# komentář\n\nODINSTALOVAT vše\n", 0, {}},
        {"any line beginning with INSTALL is an install", "INSTALLACE\n", 1, {}},
    };
    for (const ScriptCase &c : cases) {
        SCOPED_TRACE(c.Why);
        // Each case starts from a new kit, torn down in the same order as TearDown. The script kit
        // offers three packages, without tstCatalogue.
        m_window.reset();
        m_data.reset();
        m_kit.reset();
        m_kit = std::make_unique<ShellWindowsKit>(GetParam(), QStringLiteral("script"));
        for (const char *target : {"tstMain", "tstStandard", "tstExtender"})
            ASSERT_TRUE(m_kit->addPackage(QString::fromLatin1(target)));
        m_kit->loginAdmin();
        EXPECT_EQ(runScript(c.Script), c.ExitCode);
        EXPECT_EQ(kit().installedRows(), c.Installed);
        EXPECT_FALSE(m_window->IsBusy());
    }
}

TEST_P(AdminScriptTest, AddModulesInstallToEndWithUninstallAllReinstallsInOrder)
{
    for (const char *file : {"tstMain.so", "tstExtender.so", "tstStandard.so"})
        ASSERT_TRUE(kit().manager().InstallModule(QString::fromLatin1(file)));
    const QStringList before = kit().installedRows();
    ASSERT_EQ(before.size(), 3);
    // ADD MODULES appends an INSTALL line for each loaded module after the file's lines. UNINSTALL
    // all removes everything, then those lines reinstall the modules in the same order.
    EXPECT_EQ(runScript("ADD MODULES INSTALL TO END\r\nUNINSTALL all\r\n"), 0);
    EXPECT_EQ(kit().installedRows(), before);
    EXPECT_EQ(loadedFiles(), (QStringList{QStringLiteral("tstMain.so"), QStringLiteral("tstExtender.so"),
                                          QStringLiteral("tstStandard.so")}));
}

TEST_P(AdminScriptTest, UninstallAllEndsWhenARoundRemovesNothing)
{
    for (const char *file : {"tstMain.so", "tstExtender.so"})
        ASSERT_TRUE(kit().manager().InstallModule(QString::fromLatin1(file)));
    // The engine ignores every removal of a record: each round loads the same modules again.
    kit().server().Connection(true).execDirect(
        GetParam() == TestEngine::Sqlite
            ? QStringLiteral("CREATE TRIGGER tst_keep_modules BEFORE DELETE ON tblSznModulu BEGIN SELECT RAISE(IGNORE); END")
            : QStringLiteral("CREATE RULE tst_keep_modules AS ON DELETE TO tblsznmodulu DO INSTEAD NOTHING"));
    // UNINSTALL all repeats its rounds until a round removes nothing. Here the first round removes
    // nothing, so the command fails with 1 and the modules are loaded again.
    EXPECT_EQ(runScript("UNINSTALL all\n"), 1);
    EXPECT_EQ(kit().installedRows().size(), 2);
    EXPECT_EQ(loadedFiles().size(), 2) << "the packages are loaded again";
    EXPECT_FALSE(m_window->IsBusy());
}

TEST_P(AdminScriptTest, TheAppendedLinesComeAfterEveryLineOfTheFile)
{
    for (const char *file : {"tstMain.so", "tstExtender.so"})
        ASSERT_TRUE(kit().manager().InstallModule(QString::fromLatin1(file)));
    runScript("ADD MODULES INSTALL TO END\nUNINSTALL all\nREPAIR DATA\n");
    // The appended INSTALL lines follow all three lines of the file, even though ADD MODULES was
    // its first line. Line breaks are not part of the stored lines.
    EXPECT_EQ(m_window->ScriptLines(),
              (QStringList{QStringLiteral("ADD MODULES INSTALL TO END"), QStringLiteral("UNINSTALL all"),
                           QStringLiteral("REPAIR DATA"), QStringLiteral("INSTALL tstMain.so"),
                           QStringLiteral("INSTALL tstExtender.so")}));
}

TEST_P(AdminScriptTest, ScriptModeRunsOnceWhenTheWindowIsReadyAndEnds)
{
    QFile script(m_scriptDir.filePath(QStringLiteral("timed.txt")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("INSTALL tstMain.so\n");
    script.close();
    // With a script path, the window is busy from the moment it opens.
    TfrmAdminMain &window = openWindow(script.fileName());
    EXPECT_TRUE(window.IsBusy());
    EXPECT_FALSE(window.close()) << "busy until the program has ended";
    // No fixed wait: the events pending once the window is shown run the script, without any time passing.
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::processEvents();
    EXPECT_EQ(kit().installedRows(), QStringList{QStringLiteral("tstMain/tstMain.so")});
    EXPECT_EQ(window.ScriptExitCode(), 0);
    // m_exitCode is set by the OnScriptFinished that openWindow installs.
    EXPECT_EQ(m_exitCode, 0) << "the program ends";
    EXPECT_TRUE(window.IsBusy()) << "busy until the program has ended";
    // A later activation does not start it again.
    window.FormActivate();
    EXPECT_FALSE(window.tmrUpdate()->isActive());
}

INSTANTIATE_TEST_SUITE_P(Engines, AdminScriptTest, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &info) { return testEngineName(info.param); });

} // namespace
