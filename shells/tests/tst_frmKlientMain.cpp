// The client's main window: the catalogue rule seen through the window, running a function by click and by
// Enter, captions as links, the side bar.
#include "koTestReady.h"
#include "shellTestTools.h"
#include "shellWindowsKit.h"

#include <dmModuleManagerUnit.h>
#include <frmKlientMain.h>
#include <frmSetupProxyUnit.h>
#include <koConstUnit.h>
#include <koErrorDialog.h>
#include <koProxyInfo.h>
#include <koProxyLoader.h>
#include <frmSetPasswordUnit.h>
#include <koGrid.h>
#include <koModuleData.h>
#include <koSideBar.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace {

// What the window lists: category -> function names in their shown order, the functions read as the rows nested
// under each category row.
using Catalogue = std::map<QString, QStringList>;

// Drives the client's main window with a test package installed and reads back what it shows. Each
// test gets a kit, logs in as administrator or as a teacher with allowed functions, and opens the
// window, then the data module, over the kit's manager. The catalogue is read from the grid views:
// category rows in display order, with NestedRowsOf giving the function dataset rows under each,
// whose FunctionName values fill a Catalogue map. Runs and messages are observed through the kit's
// runs() and shownTexts(). ProxySetup points the program folder at a temporary one for the proxy
// tests.
Catalogue shownCatalogue(TfrmKlientMain &aWindow)
{
    Catalogue catalogue;
    GridView *categories = aWindow.tblViewFunctionsCategory();
    GridView *functions = aWindow.tblViewFunctionsNames();
    // The field index is looked up once. NestedRowsOf yields dataset rows of the function view,
    // which ValueAt reads directly.
    const int functionField = functions->GetDataSet()->FieldIndex(QStringLiteral("FunctionName"));
    for (int categoryRow : categories->RowsInOrder()) {
        QStringList names;
        for (int row : categories->NestedRowsOf(categoryRow))
            names << functions->GetDataSet()->ValueAt(row, functionField).toString();
        // Keyed by the displayed category text, so the map orders categories by QString
        // comparison, not by display order. Two rows with the same text would keep only the later
        // list.
        catalogue[categories->DisplayText(categoryRow, 0)] = names;
    }
    return catalogue;
}

// The dataset row of the function of that name in the function view.
int focusFunction(TfrmKlientMain &aWindow, const QString &aFunctionName)
{
    GridView *categories = aWindow.tblViewFunctionsCategory();
    GridView *functions = aWindow.tblViewFunctionsNames();
    const int functionField = functions->GetDataSet()->FieldIndex(QStringLiteral("FunctionName"));
    for (int categoryRow : categories->RowsInOrder()) {
        for (int row : categories->NestedRowsOf(categoryRow)) {
            if (functions->GetDataSet()->ValueAt(row, functionField).toString() == aFunctionName)
                return row;
        }
    }
    // Returns -1 when no listed function has that name, as for one the user may not see. The
    // callers assert a row of at least 0 and focus it themselves when they need to.
    return -1;
}

class KlientMainTest : public ::testing::TestWithParam<TestEngine>
{
protected:
    // The package is added before the login and installed after it, through the manager. The shown
    // messages are cleared last, so messages from installing do not count in tests that count
    // shownTexts.
    void SetUp() override
    {
        m_kit = std::make_unique<ShellWindowsKit>(GetParam(), QStringLiteral("klient"));
        KO_REQUIRE_READY(*m_kit);
        ASSERT_TRUE(m_kit->addPackage(QStringLiteral("tstCatalogue")));
        m_kit->loginAdmin();
        ASSERT_TRUE(m_kit->manager().InstallModule(ShellWindowsKit::packageOf(QStringLiteral("tstCatalogue"))));
        m_kit->clearShown();
    }

    void TearDown() override
    {
        // The window and the data module were both made over the kit's manager, so both go before
        // the kit.
        m_window.reset();
        m_data.reset();
        m_kit.reset();
    }

    // The window as the program entry makes it: the window first, then the data module.
    TfrmKlientMain &openWindow()
    {
        m_window = std::make_unique<TfrmKlientMain>(&m_kit->manager());
        m_data = std::make_unique<TdmModuleData>(&m_kit->manager());
        m_window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        QCoreApplication::processEvents();
        return *m_window;
    }

    ShellWindowsKit &kit() { return *m_kit; }

    std::unique_ptr<ShellWindowsKit> m_kit;
    std::unique_ptr<TfrmKlientMain> m_window;
    std::unique_ptr<TdmModuleData> m_data;
};

// One function of the test module and whether the catalogue lists it for an administrator and for a teacher
// whose group is allowed Listed, Hidden, Free, LowerCase, Parent and ParentEdit.
struct CatalogueCase
{
    const char *Function;
    // Why is only printed beside a failing check.
    const char *Why;
    // Admin and Teacher say whether the name appears anywhere in the catalogue for each login.
    bool Admin;
    bool Teacher;
};

// Parent is listed, but its child ParentEdit is not, even when allowed. The last three are listed
// for the administrator only, since the teacher's group lacks them.
const CatalogueCase CatalogueCases[] = {
    {"Listed", "procedure, Rights, Visible, allowed", true, true},
    {"Hidden", "procedure with Rights but not Visible", false, false},
    {"Free", "procedure without Rights", false, false},
    {"Echo", "not a procedure", false, false},
    {"LowerCase", "category spelt in lower case", true, true},
    {"Parent", "root with a child", true, true},
    {"ParentEdit", "child function, allowed", false, false},
    {"Forbidden", "not allowed for the teachers' group", true, false},
    {"OpensWindow", "not allowed for the teachers' group", true, false},
    {"Throws", "not allowed for the teachers' group", true, false},
};

QStringList listedFunctions(const Catalogue &aCatalogue)
{
    QStringList names;
    // The order follows the map's categories; callers only test membership, so the order does not
    // matter.
    for (const auto &[category, functions] : aCatalogue)
        names << functions;
    return names;
}

TEST_P(KlientMainTest, AdministratorSeesEveryVisibleProcedureUnderRights)
{
    TfrmKlientMain &window = openWindow();
    const Catalogue catalogue = shownCatalogue(window);
    const QStringList listed = listedFunctions(catalogue);
    // Each case's name is looked up among all listed functions, and a mismatch prints the case's
    // reason.
    for (const CatalogueCase &c : CatalogueCases)
        EXPECT_EQ(listed.contains(QString::fromUtf8(c.Function)), c.Admin) << c.Function << ": " << c.Why;
    // Categories differing only in letter case are one, spelt as the first function listed spells it;
    // functions are sorted by caption (Czech order), categories by name.
    const Catalogue expected{{QStringLiteral("Evidence"), {QStringLiteral("Listed"), QStringLiteral("LowerCase")}},
                             {QStringLiteral("Správa"), {QStringLiteral("Parent"), QStringLiteral("Forbidden")}},
                             {QStringLiteral("Testy"), {QStringLiteral("Throws"), QStringLiteral("OpensWindow")}}};
    // The whole map is compared, so an extra function or category fails as well as a missing one.
    EXPECT_EQ(catalogue, expected);
    EXPECT_TRUE(window.grpForAdministrator()->isVisible());
    // No main module: the program's own version, and the password change stays enabled.
    EXPECT_EQ(window.lblAktualniVerze()->text(), t("Kolmar 2.20 (bez hlavního modulu)"));
    EXPECT_TRUE(window.nbiChangePassword()->isEnabled());
    // Focuses the second category row before the screenshot; value(1) gives 0 when there is no
    // second row.
    window.tblViewFunctionsCategory()->FocusRow(window.tblViewFunctionsCategory()->RowsInOrder().value(1));
    if (GetParam() == TestEngine::Sqlite)
        saveScreenshot(window, QStringLiteral("frmKlientMain"));
}

TEST_P(KlientMainTest, FunctionsAreNestedUnderEveryExpandedCategoryAndTheFirstCategoryIsFocused)
{
    TfrmKlientMain &window = openWindow();
    GridView *categories = window.tblViewFunctionsCategory();
    GridView *functions = window.tblViewFunctionsNames();
    // The function view is hosted by the category view and has its rows drawn there, so it is
    // never shown on its own.
    EXPECT_EQ(functions->HostView(), categories);
    EXPECT_FALSE(functions->isVisible()) << "no separate list of functions";
    ASSERT_FALSE(categories->RowsInOrder().isEmpty());
    EXPECT_EQ(categories->FocusedRow(), categories->RowsInOrder().first());
    EXPECT_TRUE(categories->hasFocus());
    QAbstractItemModel *model = categories->model();
    // For every category: the row is expanded, it holds as many child rows as NestedRowsOf
    // reports, and each function's cells lie below and to the right of the category and inside the
    // viewport.
    for (int r = 0; r < model->rowCount(); ++r) {
        const QModelIndex category = model->index(r, 0);
        const QList<int> rows = categories->NestedRowsOf(categories->RowsInOrder().at(r));
        EXPECT_TRUE(categories->isExpanded(category)) << r;
        ASSERT_EQ(model->rowCount(category), rows.size()) << r;
        const QRect categoryRect = categories->visualRect(category);
        for (int row : rows) {
            const QRect caption = functions->CellRect(row, 1);
            EXPECT_GT(caption.top(), categoryRect.top());
            EXPECT_GT(functions->CellRect(row, 0).left(), categoryRect.left()) << "functions are indented";
            EXPECT_TRUE(categories->viewport()->rect().intersects(caption));
        }
    }
    // The key down from the first category focuses its first function: the functions' cursor goes to it, the
    // categories' cursor stays on its category.
    QTest::keyClick(categories, Qt::Key_Down);
    // value(0, -1) gives -1 for a category without functions, which cannot match a dataset row.
    const int first = categories->NestedRowsOf(categories->RowsInOrder().first()).value(0, -1);
    EXPECT_EQ(functions->GetDataSet()->CurrentRow(), first);
    // Evidence sorts first and Listed is its first function, so the module data's current record
    // follows the cursor to it.
    EXPECT_EQ(window.ModuleData()->memSznFunctions->FieldByName(QStringLiteral("FunctionName"))->AsString(),
              QStringLiteral("Listed"));
    EXPECT_EQ(categories->GetDataSet()->CurrentRow(), categories->RowsInOrder().first());
    // Moving the cursor runs nothing.
    EXPECT_TRUE(kit().runs().isEmpty());
}

TEST_P(KlientMainTest, TeacherSeesOnlyAllowedFunctionsAndNoAdministration)
{
    // The fixture's administrator is logged out first, so the teacher's rights apply.
    kit().login().Logout();
    kit().loginTeacher({QStringLiteral("Listed"), QStringLiteral("Hidden"), QStringLiteral("Free"),
                        QStringLiteral("LowerCase"), QStringLiteral("Parent"), QStringLiteral("ParentEdit")});
    ASSERT_FALSE(kit().login().GetCurrentUserIsAdmin());
    TfrmKlientMain &window = openWindow();
    const Catalogue catalogue = shownCatalogue(window);
    const QStringList listed = listedFunctions(catalogue);
    for (const CatalogueCase &c : CatalogueCases)
        EXPECT_EQ(listed.contains(QString::fromUtf8(c.Function)), c.Teacher) << c.Function << ": " << c.Why;
    // For this teacher only Evidence and Správa keep listed functions; Testy disappears.
    EXPECT_EQ(catalogue.size(), 2u) << "a category without listed functions is not shown";
    EXPECT_FALSE(window.grpForAdministrator()->isVisible());
    // The administrator's commands do nothing for others.
    kit().clearShown();
    // Neither trigger may show any message.
    window.nbiPristupovaPrava()->trigger();
    window.nbiZalohovaniDat()->trigger();
    EXPECT_TRUE(kit().shownTexts().isEmpty());
}

TEST_P(KlientMainTest, ClickOnACaptionRunsItsFunctionAndTheWindowComesBack)
{
    TfrmKlientMain &window = openWindow();
    const int row = focusFunction(window, QStringLiteral("LowerCase"));
    ASSERT_GE(row, 0);
    GridView *functions = window.tblViewFunctionsNames();
    // Column 1 holds the caption. The click goes to the host view's viewport, where the function
    // rows are drawn.
    const QRect cell = functions->CellRect(row, 1);
    ASSERT_TRUE(cell.isValid());
    QTest::mouseClick(functions->HostView()->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(kit().runs(), QStringList{QStringLiteral("LowerCase")});
    EXPECT_TRUE(window.isVisible());
    // After the click the pointer still rests on the caption, which keeps the link hover set.
    EXPECT_TRUE(window.LinkHover());
}

TEST_P(KlientMainTest, EnterRunsTheFocusedFunctionLikeAClick)
{
    TfrmKlientMain &window = openWindow();
    const int row = focusFunction(window, QStringLiteral("Parent"));
    ASSERT_GE(row, 0);
    GridView *functions = window.tblViewFunctionsNames();
    GridView *catalogue = functions->HostView();
    // The host view takes focus before the function row is focused, so the key presses below reach
    // it.
    catalogue->setFocus();
    functions->FocusRow(row);
    EXPECT_TRUE(catalogue->currentIndex().parent().isValid()) << "the function's row under its category is focused";
    EXPECT_EQ(catalogue->currentIndex().data().toString(), functions->DisplayText(row, 1));
    // Enter on a category row runs nothing.
    catalogue->First();
    QTest::keyClick(catalogue, Qt::Key_Return);
    EXPECT_TRUE(kit().runs().isEmpty());
    functions->FocusRow(row);
    QTest::keyClick(catalogue, Qt::Key_Return);
    EXPECT_EQ(kit().runs(), QStringList{QStringLiteral("Parent")});
    // Keypad Enter behaves as Return, so the function runs a second time.
    QTest::keyClick(catalogue, Qt::Key_Enter);
    EXPECT_EQ(kit().runs(), (QStringList{QStringLiteral("Parent"), QStringLiteral("Parent")}));
    EXPECT_TRUE(window.isVisible());
}

TEST_P(KlientMainTest, WhileAFunctionRunsItsWindowsAreNotTheProgramsLast)
{
    TfrmKlientMain &window = openWindow();
    const int row = focusFunction(window, QStringLiteral("OpensWindow"));
    ASSERT_GE(row, 0);
    // The application must start with the flag set; otherwise the restore check below proves
    // nothing.
    ASSERT_TRUE(QGuiApplication::quitOnLastWindowClosed());
    window.tblViewFunctionsNames()->FocusRow(row);
    window.RunCurrentFunction();
    // The run is recorded with the flag's value during the call. That value is 0, so closing the
    // function's windows cannot end the program. Afterwards the flag is true again.
    EXPECT_EQ(kit().runs(), QStringList{QStringLiteral("OpensWindow:quitOnLastWindowClosed=0")});
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
    EXPECT_TRUE(window.isVisible());
}

TEST_P(KlientMainTest, AFunctionThatFailsBringsTheWindowBackAndShowsWhy)
{
    TfrmKlientMain &window = openWindow();
    const int row = focusFunction(window, QStringLiteral("Throws"));
    ASSERT_GE(row, 0);
    GridView *functions = window.tblViewFunctionsNames();
    // The function throws during its run. The window must come back, and the error text must be
    // among the shown messages.
    QTest::mouseClick(functions->HostView()->viewport(), Qt::LeftButton, {}, functions->CellRect(row, 1).center());
    EXPECT_EQ(kit().runs(), QStringList{QStringLiteral("Throws")});
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(kit().shownTexts().contains(QStringLiteral("Funkce selhala při zkoušce."))) << kit().shownTexts().join(
        QLatin1Char('|')).toStdString();
}

TEST_P(KlientMainTest, CaptionsActAsLinksUnderTheMouse)
{
    TfrmKlientMain &window = openWindow();
    const int row = focusFunction(window, QStringLiteral("Listed"));
    ASSERT_GE(row, 0);
    GridView *functions = window.tblViewFunctionsNames();
    QWidget *viewport = functions->HostView()->viewport();
    // Sends a button-less move event straight to the viewport, so hovering is tested without
    // moving the real pointer.
    auto moveTo = [viewport](const QPoint &aPoint) {
        QMouseEvent move(QEvent::MouseMove, aPoint, viewport->mapToGlobal(aPoint), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    };
    moveTo(functions->CellRect(row, 1).center());
    EXPECT_EQ(window.HoveredRow(), row);
    EXPECT_EQ(viewport->cursor().shape(), Qt::PointingHandCursor);
    // Column 2 is not a caption, so the hover ends and the arrow cursor returns.
    moveTo(functions->CellRect(row, 2).center());
    EXPECT_EQ(window.HoveredRow(), -1);
    EXPECT_EQ(viewport->cursor().shape(), Qt::ArrowCursor);
    // Over a category row no caption is a link.
    moveTo(functions->CellRect(row, 1).center());
    GridView *categories = window.tblViewFunctionsCategory();
    moveTo(categories->CellRect(categories->RowsInOrder().value(0), 0).center());
    EXPECT_EQ(window.HoveredRow(), -1);
    EXPECT_EQ(viewport->cursor().shape(), Qt::ArrowCursor);
}

TEST_P(KlientMainTest, BusyStateDisablesTheCommandsAndReadyStateRestoresThem)
{
    TfrmKlientMain &window = openWindow();
    window.SetBusyState();
    // A null override cursor is read as the arrow, so the check fails rather than dereferencing
    // null.
    EXPECT_EQ(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor,
              Qt::WaitCursor);
    for (QAction *action : {window.nbiChangePassword(), window.nbiLogout(), window.nbiPristupovaPrava(),
                            window.nbiZalohovaniDat(), window.nbiSetupProxy(), window.mnuChangePassword(),
                            window.mnuLogout()})
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    EXPECT_FALSE(window.grdFunctions()->isEnabled());
    window.SetReadyState();
    // The ready state leaves no override cursor at all.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    for (QAction *action : {window.nbiChangePassword(), window.nbiLogout(), window.nbiPristupovaPrava(),
                            window.nbiZalohovaniDat(), window.nbiSetupProxy(), window.mnuChangePassword(),
                            window.mnuLogout()})
        EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();
    EXPECT_TRUE(window.grdFunctions()->isEnabled());
}

TEST_P(KlientMainTest, LogoutClosesTheWindowAndTellsTheModules)
{
    ASSERT_TRUE(kit().addPackage(QStringLiteral("tstMain")));
    ASSERT_TRUE(kit().manager().InstallModule(ShellWindowsKit::packageOf(QStringLiteral("tstMain"))));
    TfrmKlientMain &window = openWindow();
    // Runs recorded while installing and opening are dropped, so only what the logout causes
    // remains.
    kit().clearRuns();
    window.nbiLogout()->trigger();
    EXPECT_FALSE(window.isVisible());
    // The main module is told it is about to be destroyed.
    EXPECT_EQ(kit().runs(), QStringList{QStringLiteral("tstMain:toBeDestroyed")});
}

// The entries of the menu "Uživatel" do what the side bar's items of the same names do: the password dialog
// opens, and the logout closes the window.
TEST_P(KlientMainTest, TheUserMenuChangesThePasswordAndLogsOut)
{
    TfrmKlientMain &window = openWindow();
    QString opened;
    // The handler only records the dialog's name; an empty name afterwards means the dialog never
    // opened.
    whenDialogOpens<TfrmSetPassword>([&opened](TfrmSetPassword &aDialog) { opened = aDialog.objectName(); });
    window.mnuChangePassword()->trigger();
    EXPECT_FALSE(opened.isEmpty()) << "the password dialog did not open";
    ASSERT_TRUE(window.isVisible());
    window.mnuLogout()->trigger();
    EXPECT_FALSE(window.isVisible());
}

TEST_P(KlientMainTest, ChangePasswordStoresTheNewPasswordOnlyWithTheRightPreviousOne)
{
    TfrmKlientMain &window = openWindow();
    // Answers the dialog once it is up (a loaded machine may take a while to show it).
    auto answer = [](const QString &aPrevious, const QString &aNew) {
        // The function reaches itself only through a weak_ptr, so it does not keep itself alive.
        // Each scheduled retry holds a strong reference taken when it is scheduled, which keeps
        // the chain alive until it stops.
        auto poll = std::make_shared<std::function<void(int)>>();
        *poll = [weak = std::weak_ptr(poll), aPrevious, aNew](int aTries) {
            auto *dialog = qobject_cast<TfrmSetPassword *>(QApplication::activeModalWidget());
            if (!dialog) {
                // Up to 1000 retries 10 ms apart, about ten seconds, before giving up.
                if (aTries > 0)
                    QTimer::singleShot(10, [poll = weak.lock(), aTries] { (*poll)(aTries - 1); });
                return;
            }
            QTest::keyClicks(dialog->dtUserPassOriginal(), aPrevious);
            QTest::keyClicks(dialog->dtUserPassNew1(), aNew);
            QTest::keyClicks(dialog->dtUserPassNew2(), aNew);
            QTest::mouseClick(dialog->btnOK(), Qt::LeftButton);
            // With a wrong previous password the dialog stays open after OK. It is rejected so the
            // modal trigger can return.
            if (dialog->isVisible())
                dialog->reject();
        };
        // Scheduled before the trigger, because trigger() does not return until the modal dialog
        // closes.
        QTimer::singleShot(0, [poll] { (*poll)(1000); });
    };
    answer(QStringLiteral("spatne"), QStringLiteral("nove1"));
    window.nbiChangePassword()->trigger();
    // The wrong previous password leaves user 1's old password in place and shows one message.
    EXPECT_TRUE(kit().login().CheckUserPass(1, QStringLiteral("tajne1")));
    EXPECT_EQ(kit().shownTexts().size(), 1) << "the user is told";
    answer(QStringLiteral("tajne1"), QStringLiteral("nove1"));
    window.nbiChangePassword()->trigger();
    // Given the right previous password, the new one is stored.
    EXPECT_TRUE(kit().login().CheckUserPass(1, QStringLiteral("nove1")));
}

TEST_P(KlientMainTest, AdministrationCommandsOpenTheRightsEditorAndBackUpTheData)
{
    TfrmKlientMain &window = openWindow();
    QString opened;
    // Fires inside the modal loop that the trigger starts, records which dialog opened and closes
    // it.
    QTimer::singleShot(50, [&opened] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            opened = dialog->objectName();
            dialog->close();
        }
    });
    window.nbiPristupovaPrava()->trigger();
    EXPECT_EQ(opened, QStringLiteral("frmSetGroupAndUserRights"));

    QTemporaryDir target;
    ASSERT_TRUE(target.isValid());
    kit().clearShown();
    // Points the directory dialog at the temporary folder and accepts it.
    QTimer::singleShot(50, [&target] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            dialog->setDirectory(target.path());
            static_cast<QDialog *>(dialog)->accept();
        }
    });
    window.nbiZalohovaniDat()->trigger();
    EXPECT_EQ(kit().shownTexts(), QStringList{t("Záloha dat byla vytvořena.")});
    // Both backup file names, for false and for true, must exist in the chosen folder.
    EXPECT_TRUE(QFileInfo::exists(kit().server().BackupFileName(target.path(), false)));
    EXPECT_TRUE(QFileInfo::exists(kit().server().BackupFileName(target.path(), true)));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "ready again";
}

TEST_P(KlientMainTest, AdministrationCommandsDoNothingForOthers)
{
    kit().loginTeacher({QStringLiteral("Listed")});
    TfrmKlientMain &window = openWindow();
    EXPECT_FALSE(window.grpForAdministrator()->isVisible());
    QString opened;
    QTimer::singleShot(50, [&opened] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            opened = dialog->objectName();
            dialog->close();
        }
    });
    window.nbiPristupovaPrava()->trigger();
    window.nbiZalohovaniDat()->trigger();
    // Lets the 50 ms timer fire even though no modal loop ran; the timer must find no modal
    // dialog.
    QTest::qWait(100);
    EXPECT_TRUE(opened.isEmpty()) << opened.toStdString();
}

// The shell data module's proxy loader on a program folder of the test: the settings of the user of this
// computer, edited through the dialog.
class ProxySetup
{
public:
    // Writes the system ini, proxy settings with a password included, into the temporary program
    // folder. Any per-user proxy ini is removed, so the loader starts from the system ini. The
    // loader is then published through the global koProxyInfo.
    ProxySetup()
    {
        SetProgramFolder(m_program.path());
        QFile ini(SystemIniFileName());
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[PROXY]\nUseProxy=1\nProxyServer=proxy.skola.cz\nProxyPort=3128\nProxyPassword=cizi\n");
        ini.close();
        QFile::remove(ProxyIniFileName());
        m_data.SetupProxyLoader();
        koProxyInfo = m_data.koProxyLoader();
    }
    ~ProxySetup()
    {
        // The global pointer is cleared in the body, before m_data and its loader are destroyed.
        koProxyInfo = nullptr;
        SetProgramFolder(QString());
        QFile::remove(ProxyIniFileName());
        QFile::remove(ProxyKeyFileName());
    }
    QByteArray systemIni() const
    {
        QFile ini(SystemIniFileName());
        // Empty when the file cannot be read.
        return ini.open(QIODevice::ReadOnly) ? ini.readAll() : QByteArray();
    }

    QTemporaryDir m_program;
    // Members are destroyed in reverse order, so the manager goes before the temporary folder.
    TdmModuleManager m_data;
};

// A check box is clicked on its box, as a person aims at it.
void clickBox(QCheckBox *aBox)
{
    // Half the height from the left and top edges lands on the indicator at the box's left side,
    // not on the middle of a possibly wide label.
    QTest::mouseClick(aBox, Qt::LeftButton, {}, QPoint(aBox->height() / 2, aBox->height() / 2));
}

void typeInto(QWidget *aField, const QString &aText)
{
    QTest::mouseClick(aField, Qt::LeftButton);
    // The click must have given the field focus. A failed assertion returns from this helper only,
    // and the test goes on.
    ASSERT_EQ(QApplication::focusWidget(), aField);
    // Ctrl+A selects the current text, so the typed text replaces it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), aText);
}

TEST_P(KlientMainTest, ProxySettingsAreTheUsersOwnAndEditedByAnAdministrator)
{
    ProxySetup setup;
    const QByteArray systemIni = setup.systemIni();
    // A user without settings of his own starts from the system ini, without another user's password.
    TkoProxyLoader &loader = *setup.m_data.koProxyLoader();
    EXPECT_TRUE(loader.UseProxy);
    EXPECT_EQ(loader.Server, QStringLiteral("proxy.skola.cz"));
    EXPECT_EQ(loader.Port, 3128);
    // The password in the system ini is not taken over.
    EXPECT_TRUE(loader.Password.isEmpty());

    TfrmKlientMain &window = openWindow();
    bool shown = false;
    const bool sqlite = GetParam() == TestEngine::Sqlite;
    // The handler runs while the dialog is up. It checks the initial state, edits the fields as a
    // person would and accepts with OK.
    whenDialogOpens<TfrmSetupProxy>([&](TfrmSetupProxy &aDialog) {
        shown = true;
        aDialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&aDialog));
        EXPECT_EQ(aDialog.windowTitle(), koApplicationTitle());
        EXPECT_TRUE(aDialog.lblStorage()->text().contains(QDir::toNativeSeparators(ProxyIniFileName())));
        EXPECT_TRUE(aDialog.dtProxyServer()->isEnabled());
        EXPECT_FALSE(aDialog.dtProxyUserName()->isEnabled()) << "no authorization asked";
        // Closing by the window frame is refused: only the buttons close it.
        aDialog.close();
        EXPECT_TRUE(aDialog.isVisible());
        clickBox(aDialog.dtProxyAthentication());
        EXPECT_TRUE(aDialog.dtProxyUserName()->isEnabled());
        typeInto(aDialog.dtProxyServer(), QStringLiteral("brana.skola.cz"));
        typeInto(aDialog.dtProxyUserName(), QStringLiteral("ucitel"));
        typeInto(aDialog.dtProxyPassword(), QStringLiteral("Tajne heslo 7"));
        if (sqlite)
            saveScreenshot(aDialog, QStringLiteral("frmSetupProxy"));
        // Without a proxy nothing else applies.
        clickBox(aDialog.dtUseProxy());
        // Unchecking the proxy disables all five fields; checking it again re-enables them, the
        // password field included.
        for (QWidget *field : {static_cast<QWidget *>(aDialog.dtProxyServer()), static_cast<QWidget *>(aDialog.dtProxyPort()),
                               static_cast<QWidget *>(aDialog.dtProxyAthentication()),
                               static_cast<QWidget *>(aDialog.dtProxyUserName()),
                               static_cast<QWidget *>(aDialog.dtProxyPassword())})
            EXPECT_FALSE(field->isEnabled()) << field->objectName().toStdString();
        if (sqlite)
            saveScreenshot(aDialog, QStringLiteral("frmSetupProxy-noProxy"));
        clickBox(aDialog.dtUseProxy());
        EXPECT_TRUE(aDialog.dtProxyPassword()->isEnabled());
        QTest::mouseClick(aDialog.btnOK(), Qt::LeftButton);
    });
    window.nbiSetupProxy()->trigger();
    ASSERT_TRUE(shown);
    // The system ini is byte for byte unchanged; the edit goes to the per-user ini.
    EXPECT_EQ(setup.systemIni(), systemIni) << "the shared ini is not written";

    // Read back as the next start of either program reads it: the same values, the password opened.
    TdmModuleManager again;
    // A fresh manager reads the per-user ini, the same path the dialog showed.
    again.SetupProxyLoader();
    const TkoProxyLoader &read = *again.koProxyLoader();
    EXPECT_EQ(read.INIFileName, ProxyIniFileName());
    EXPECT_TRUE(read.UseProxy);
    EXPECT_EQ(read.Server, QStringLiteral("brana.skola.cz"));
    EXPECT_EQ(read.Port, 3128);
    EXPECT_TRUE(read.Authenticate);
    EXPECT_EQ(read.UserName, QStringLiteral("ucitel"));
    EXPECT_EQ(read.Password, QStringLiteral("Tajne heslo 7"));
    QFile stored(ProxyIniFileName());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    // The stored file does not hold the password's opening letters as plain text.
    EXPECT_FALSE(stored.readAll().contains("Tajn"));

    // Storno and Escape keep what was there.
    whenDialogOpens<TfrmSetupProxy>([](TfrmSetupProxy &aDialog) {
        aDialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&aDialog));
        // Escape, pressed while the server field has focus, cancels the dialog, so the typed
        // server is dropped.
        typeInto(aDialog.dtProxyServer(), QStringLiteral("jiny"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    window.nbiSetupProxy()->trigger();
    // loader is the first manager's loader, the one koProxyInfo points at, and its server is
    // unchanged.
    EXPECT_EQ(loader.Server, QStringLiteral("brana.skola.cz"));
}

TEST_P(KlientMainTest, ProxySettingsAreForAdministratorsOnly)
{
    ProxySetup setup;
    // A teacher with no allowed functions asks for the proxy settings.
    kit().loginTeacher({});
    TfrmKlientMain &window = openWindow();
    kit().clearShown();
    bool shown = false;
    whenDialogOpens<TfrmSetupProxy>([&shown](TfrmSetupProxy &) { shown = true; });
    window.nbiSetupProxy()->trigger();
    EXPECT_FALSE(shown);
    EXPECT_EQ(kit().shownTexts(), QStringList{t("Tato funkce je dostupná pouze pro administrátora.")});
    // The refusal writes no per-user ini.
    EXPECT_FALSE(QFile::exists(ProxyIniFileName()));
}

TEST_P(KlientMainTest, AUserWithoutAnyFunctionIsToldWhomToAsk)
{
    kit().loginTeacher({});
    TfrmKlientMain &window = openWindow();
    EXPECT_TRUE(shownCatalogue(window).empty());
    ASSERT_TRUE(window.lblNoFunctions()->isVisible());
    EXPECT_TRUE(window.lblNoFunctions()->text().startsWith(t("Zatím nemáte přístup k žádné funkci.")));
    EXPECT_TRUE(window.lblNoFunctions()->text().contains(t("administrátora")));
    // This screenshot is taken on every engine, unlike the others.
    saveScreenshot(window, QStringLiteral("frmKlientMainNoFunctions"));
}

TEST_P(KlientMainTest, AUserWithFunctionsSeesNoSuchNote)
{
    kit().loginTeacher({QStringLiteral("Listed")});
    TfrmKlientMain &window = openWindow();
    EXPECT_FALSE(shownCatalogue(window).empty());
    EXPECT_FALSE(window.lblNoFunctions()->isVisible());
}

TEST_P(KlientMainTest, TheShippedModulesFillTheCatalogue)
{
    // installShippedPackages returns the packages that failed; none may fail.
    ASSERT_EQ(kit().installShippedPackages(), QStringList());
    TfrmKlientMain &window = openWindow();
    Catalogue catalogue = shownCatalogue(window);
    // The test package's categories are removed, leaving only what the shipped modules add.
    catalogue.erase(QStringLiteral("Evidence"));
    catalogue.erase(QStringLiteral("Správa"));
    catalogue.erase(QStringLiteral("Testy"));
    const Catalogue expected{
        {QStringLiteral("Administrativa"),
         {QStringLiteral("ShowSznStud"), QStringLiteral("ShowSznTrid"), QStringLiteral("ShowSznZam")}},
        {QStringLiteral("Nastavení"), {QStringLiteral("ShowNastaveni")}},
        {QStringLiteral("Číselníky"),
         {QStringLiteral("ShowImageLibrary"), QStringLiteral("procShowSznKrj"), QStringLiteral("procShowSznOkr"),
          QStringLiteral("procShowSznPSC")}},
        {QStringLiteral("Výuka"),
         {QStringLiteral("ShowZkouseniVariaci"), QStringLiteral("ShowTemCelky"), QStringLiteral("ShowVyukMat"),
          QStringLiteral("ShowTiskVariaci"), QStringLiteral("ShowVysledky")}}};
    EXPECT_EQ(catalogue, expected);
    if (GetParam() == TestEngine::Sqlite) {
        GridView *categories = window.tblViewFunctionsCategory();
        for (int row : categories->RowsInOrder()) {
            // Focuses the Výuka category for the screenshot.
            if (categories->DisplayText(row, 0) == QStringLiteral("Výuka"))
                categories->FocusRow(row);
        }
        EXPECT_EQ(categories->currentIndex().data().toString(), QStringLiteral("Výuka"));
        saveScreenshot(window, QStringLiteral("frmKlientMainShipped"));
    }
}

// Every window the shipped modules open from the catalogue, and the main window itself, fits a screen of
// 1366 x 768 (less a title bar of 30 pixels): neither its minimum size nor the size it opens with is larger. Each
// function is run by Enter as a person does; a modal window is measured and closed once it has settled, the others
// when the function is back.
TEST_P(KlientMainTest, EveryWindowOfTheShippedModulesFitsASmallScreen)
{
    // 768 pixels high, less the 30 pixel title bar.
    const QSize screen(1366, 738);
    ASSERT_EQ(kit().installShippedPackages(), QStringList());
    TfrmKlientMain &window = openWindow();
    const auto minimumOf = [](QWidget *aWindow) {
        // Activating the layout first brings the size hint up to date. The larger of the set
        // minimum and the hint is what the window needs.
        if (aWindow->layout())
            aWindow->layout()->activate();
        return aWindow->minimumSize().expandedTo(aWindow->minimumSizeHint());
    };
    QStringList tooLarge;
    QStringList measured;
    // Records the window's name, and adds one line when its minimum size and one when its opening
    // size exceeds the screen in either dimension.
    const auto measure = [&](QWidget *aWindow, const QString &aFunction) {
        const QSize minimum = minimumOf(aWindow);
        const QString name = aFunction + QStringLiteral(": ") + aWindow->metaObject()->className() + u' ' + aWindow->objectName();
        measured << name;
        if (minimum.width() > screen.width() || minimum.height() > screen.height())
            tooLarge << QStringLiteral("%1 needs %2 x %3").arg(name).arg(minimum.width()).arg(minimum.height());
        const QSize opened = aWindow->size();
        if (opened.width() > screen.width() || opened.height() > screen.height())
            tooLarge << QStringLiteral("%1 opens at %2 x %3").arg(name).arg(opened.width()).arg(opened.height());
    };
    measure(&window, QStringLiteral("koKlient"));
    // Windows already measured are skipped later, so a window reused by several functions counts
    // once.
    QSet<QWidget *> seen{&window};
    const QStringList functions = [&] {
        QStringList names;
        // the shipped modules' categories (the test package has others)
        const QStringList shipped{QStringLiteral("Administrativa"), QStringLiteral("Nastavení"), QStringLiteral("Číselníky"),
                                  QStringLiteral("Výuka")};
        for (const auto &[category, inCategory] : shownCatalogue(window))
            if (shipped.contains(category))
                names << inCategory;
        return names;
    }();
    // Thirteen functions across the four shipped categories: 3, 1, 4 and 5.
    ASSERT_EQ(functions.size(), 13);
    for (const QString &function : functions) {
        QString current = function;
        // a modal window is measured and closed once it stays the active one for two polls
        QPointer<QWidget> lastModal;
        QTimer poll;
        poll.setInterval(20);
        // A modal window is measured only when the same one is found on two ticks in a row; the
        // QPointer becomes null if that window is deleted between ticks. Dialogs are rejected, and
        // other modal windows are closed.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || modal == &window)
                return;
            if (modal != lastModal) {
                lastModal = modal;
                return;
            }
            if (!seen.contains(modal)) {
                seen.insert(modal);
                measure(modal, current);
            }
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        });
        poll.start();
        const int row = focusFunction(window, function);
        ASSERT_GE(row, 0) << qPrintable(function);
        GridView *catalogue = window.tblViewFunctionsNames()->HostView();
        catalogue->setFocus();
        window.tblViewFunctionsNames()->FocusRow(row);
        // A function that opens a modal window returns here only after the poll has closed that
        // window.
        QTest::keyClick(catalogue, Qt::Key_Return);
        QTest::qWait(50);
        poll.stop();
        // Whatever visible top-level windows remain are measured once and closed; popups and tool
        // tips are skipped.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top == &window || !top->isVisible() || top->windowType() == Qt::Popup || top->windowType() == Qt::ToolTip)
                continue;
            if (!seen.contains(top)) {
                seen.insert(top);
                measure(top, function);
            }
            top->close();
        }
        QApplication::processEvents();
    }
    // The main window counts among the measured ones.
    EXPECT_GE(measured.size(), functions.size()) << qPrintable(measured.join('\n'));
    EXPECT_TRUE(tooLarge.isEmpty()) << qPrintable(tooLarge.join('\n'));
}

INSTANTIATE_TEST_SUITE_P(Engines, KlientMainTest, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &info) { return testEngineName(info.param); });

} // namespace
