// The rights editor driven as the administrator uses it: rows and tree nodes clicked, the lists written to the
// groups and users tables and read back through the login services.
#include "koTestReady.h"
#include "shellTestTools.h"
#include "shellWindowsKit.h"

#include <frmSetGroupAndUserRights.h>
#include <koCustomModule.h>
#include <frmSetPasswordUnit.h>
#include <frmSetUserNameUnit.h>
#include <koGrid.h>
#include <koUtils.h>
#include <koProgramTitle.h>
#include <koGridControl.h>
#include <koGridView.h>

#include <SqlConnection.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace {

using State = TfrmSetGroupAndUserRights::NodeState;

class RightsEditorTest : public ::testing::TestWithParam<TestEngine>
{
protected:
    // Each step needs the one before it. The kit must be ready before the package is added, and
    // the administrator must be logged in before the module is installed. The module's name is
    // then read from the first loaded module. The group must exist before its ID can be read back
    // and the teacher's account created in it. Clearing the shown messages at the end means later
    // checks of shownTexts see only what the test itself caused.
    void SetUp() override
    {
        m_kit = std::make_unique<ShellWindowsKit>(GetParam(), QStringLiteral("rights"));
        KO_REQUIRE_READY(*m_kit);
        ASSERT_TRUE(m_kit->addPackage(QStringLiteral("tstCatalogue")));
        m_kit->loginAdmin();
        ASSERT_TRUE(m_kit->manager().InstallModule(ShellWindowsKit::packageOf(QStringLiteral("tstCatalogue"))));
        // Every function key in these tests is this name, an underscore and the function's name
        // (see key()), so the name must be taken from the installed module.
        m_module = m_kit->manager().koModuleCollection().GetkoModules(0)->objectName();
        // A group of teachers with one teacher; the group may use the list, and a module not loaded now.
        m_kit->login().BuildDefaultGroupAndRights(m_module, {{t("Učitelé"), {QStringLiteral("Listed")}}});
        // The caption is passed through t() in the same way as in BuildDefaultGroupAndRights
        // above, so the lookup matches the stored text.
        m_groupID = exec("SELECT ID FROM tblSznGroups WHERE Caption = ?", {t("Učitelé")}).toInt();
        m_userID = m_kit->login().UserAccountCreate(QStringLiteral("ucitel"), QStringLiteral("heslo1"), m_groupID);
        m_kit->clearShown();
    }

    // The window was built with a pointer to the kit's manager, so it is destroyed before the kit.
    void TearDown() override
    {
        m_window.reset();
        m_kit.reset();
    }

    ShellWindowsKit &kit() { return *m_kit; }

    // Reads the first value of a query, with positional parameters bound in order. With no
    // parameters it runs the statement as it stands.
    QVariant exec(const char *aSql, const QVariantList &aParams = {})
    {
        return m_kit->server().Connection(true).selectValue(QString::fromUtf8(aSql), aParams);
    }

    // Writes the group's list straight into the table, past the window. This is how the tests set
    // starting rights and how another administrator's save is played. The list is stored as UTF-8
    // bytes of ListToString.
    void setGroupList(const QStringList &aKeys)
    {
        m_kit->server().Connection(true).exec(QStringLiteral("UPDATE tblSznGroups SET AllowedFunctionNames = ? WHERE ID = ?"),
                                              {ListToString(aKeys).toUtf8(), m_groupID});
    }

    // Both of the user's lists are written in one update, so a case never sees one list changed
    // and the other stale.
    void setUserLists(const QStringList &aAdded, const QStringList &aRemoved)
    {
        m_kit->server().Connection(true).exec(
            QStringLiteral("UPDATE tblSznUsers SET GroupAddFunctionNames = ?, GroupDelFunctionNames = ? WHERE ID = ?"),
            {ListToString(aAdded).toUtf8(), ListToString(aRemoved).toUtf8(), m_userID});
    }

    // The memo column can come back either as bytes or as text. Bytes are decoded as UTF-8 to
    // match how setGroupList and setUserLists write them; anything else goes through toString.
    QString memo(const char *aSql, int aID)
    {
        const QVariant value = exec(aSql, {aID});
        return value.typeId() == QMetaType::QByteArray ? QString::fromUtf8(value.toByteArray()) : value.toString();
    }
    QString groupList() { return memo("SELECT AllowedFunctionNames FROM tblSznGroups WHERE ID = ?", m_groupID); }
    QString userAdded() { return memo("SELECT GroupAddFunctionNames FROM tblSznUsers WHERE ID = ?", m_userID); }
    QString userRemoved() { return memo("SELECT GroupDelFunctionNames FROM tblSznUsers WHERE ID = ?", m_userID); }

    // For example, with m_module "koKatalog" the function "Parent" gives "koKatalog_Parent", the
    // form used both in the stored lists and by FunctionNode.
    QString key(const QString &aFunction) const { return m_module + QLatin1Char('_') + aFunction; }
    QStringList keys(const QStringList &aFunctions) const
    {
        QStringList result;
        for (const QString &name : aFunctions)
            result << key(name);
        return result;
    }

    // Assigning to m_window destroys any window from an earlier case. Waiting for exposure and
    // then processing events lets the window's opening selection and details settle before a test
    // reads them. EXPECT is used rather than ASSERT because the helper must still return the
    // reference.
    TfrmSetGroupAndUserRights &openWindow()
    {
        m_window = std::make_unique<TfrmSetGroupAndUserRights>(&m_kit->manager());
        m_window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        QCoreApplication::processEvents();
        return *m_window;
    }

    // Clicks the row of the view whose field holds the value; false when there is none.
    bool clickRow(GridView *aView, const char *aField, const QVariant &aValue)
    {
        DataSet *data = aView->GetDataSet();
        const int field = data->FieldIndex(QString::fromLatin1(aField));
        // Rows are searched in the order the view shows them, and the first row whose value
        // compares equal as a QVariant is clicked in its first column. Processing events
        // afterwards lets the selection handlers fill the details before the caller checks them.
        for (int row : aView->RowsInOrder()) {
            if (data->ValueAt(row, field) == aValue) {
                QTest::mouseClick(aView->viewport(), Qt::LeftButton, {}, aView->CellRect(row, 0).center());
                QCoreApplication::processEvents();
                return true;
            }
        }
        return false;
    }
    bool clickGroup(int aID) { return clickRow(m_window->viewGroups(), "ID", aID); }
    // The user's group is read from tblSznUsers and clicked first; the user's row is searched only
    // after that. The result is false if either row is not found.
    bool clickUser(int aID)
    {
        if (!clickGroup(exec("SELECT GroupID FROM tblSznUsers WHERE ID = ?", {aID}).toInt()))
            return false;
        return clickRow(m_window->viewUsers(), "ID", aID);
    }

    // The node is scrolled into view first so that its visual rect lies inside the viewport the
    // click is sent to. A failed ASSERT here only leaves this helper, and the test goes on.
    void clickNode(const QString &aFunction)
    {
        QTreeWidget *tree = m_window->tvFuntions();
        QTreeWidgetItem *node = m_window->FunctionNode(key(aFunction));
        ASSERT_NE(node, nullptr) << aFunction.toStdString();
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
    }

    // Returns an int so it compares directly with the State values that ClickCase stores as ints.
    int stateOf(const QString &aFunction) const
    {
        return TfrmSetGroupAndUserRights::NodeStateOf(m_window->FunctionNode(key(aFunction)));
    }

    // Logs the teacher in and asks the login services whether the function may run.
    bool teacherMay(const QString &aFunction)
    {
        EXPECT_FALSE(m_kit->login().UserLoginStatus(QStringLiteral("ucitel"), QStringLiteral("heslo1")));
        return m_kit->login().FunctionIsAllowed(m_module, aFunction, true);
    }

    std::unique_ptr<ShellWindowsKit> m_kit;
    std::unique_ptr<TfrmSetGroupAndUserRights> m_window;
    QString m_module;
    // Both IDs stay -1 until SetUp has created the group and the user.
    int m_groupID = -1;
    int m_userID = -1;
};

// One click on a node of a group or user in edit: the lists before, the node clicked, the states after (of the
// parent "Parent", its child "ParentEdit" and the unrelated "Forbidden"), and what the teacher may run once saved.
struct ClickCase
{
    // Passed to SCOPED_TRACE so a failure names its case.
    const char *Why;
    // True edits the teacher's own lists; false edits the group's list.
    bool User;
    // The lists and TeacherMay hold bare function names; key() adds the module prefix when they
    // are used.
    QStringList GroupAllowed;
    QStringList UserAdded;
    QStringList UserRemoved;
    const char *Clicked;
    // The expected NodeState of each node after the single click, stored as int.
    int Parent;
    int ParentEdit;
    int Forbidden;
    // The functions the teacher must be allowed to run after the save; the other two of the three
    // must be refused.
    QStringList TeacherMay;
};

TEST_P(RightsEditorTest, ClicksChangeStatesAndTheNodesTheyGovernAndTheSavedRightsHold)
{
    const QStringList both{QStringLiteral("Parent"), QStringLiteral("ParentEdit")};
    // Two cases traced through. In "group: allowing a child allows its parent" the group list
    // starts empty; clicking ParentEdit makes it and Parent Allowed, leaves Forbidden Denied, and
    // the teacher may run exactly those two. In the last case the group allows both and the user
    // removes both; clicking Parent turns both back to AsGroup, so the teacher may run them again
    // through the group.
    const ClickCase cases[] = {
        {"group: denying a parent denies its child", false, both, {}, {}, "Parent", State::Denied, State::Denied,
         State::Denied, {}},
        {"group: allowing a child allows its parent", false, {}, {}, {}, "ParentEdit", State::Allowed, State::Allowed,
         State::Denied, both},
        {"group: allowing a parent leaves its child", false, {}, {}, {}, "Parent", State::Allowed, State::Denied,
         State::Denied, {QStringLiteral("Parent")}},
        {"group: an unrelated node alone", false, both, {}, {}, "Forbidden", State::Allowed, State::Allowed,
         State::Allowed, {QStringLiteral("Parent"), QStringLiteral("ParentEdit"), QStringLiteral("Forbidden")}},
        {"user: as the group becomes allowed, and the parent too", true, {}, {}, {}, "ParentEdit", State::Allowed,
         State::Allowed, State::AsGroup, both},
        {"user: as the group on a parent leaves its child", true, {}, {}, {}, "Parent", State::Allowed,
         State::AsGroup, State::AsGroup, {QStringLiteral("Parent")}},
        {"user: allowed becomes denied, and the child too", true, both, both, {}, "Parent", State::Denied,
         State::Denied, State::AsGroup, {}},
        {"user: denied becomes as the group, and the child too", true, both, {}, both, "Parent", State::AsGroup,
         State::AsGroup, State::AsGroup, both},
    };
    for (const ClickCase &c : cases) {
        SCOPED_TRACE(c.Why);
        // The previous window is destroyed before the stored lists are rewritten, so the new
        // window reads them fresh.
        m_window.reset();
        setGroupList(keys(c.GroupAllowed));
        setUserLists(keys(c.UserAdded), keys(c.UserRemoved));
        // The previous case's teacherMay left the teacher logged in, so the administrator logs
        // back in before the editor opens.
        kit().loginAdmin();
        TfrmSetGroupAndUserRights &window = openWindow();
        ASSERT_TRUE(c.User ? clickUser(m_userID) : clickGroup(m_groupID));
        ASSERT_TRUE(window.btnEdit()->isEnabled());
        window.btnEdit()->trigger();
        ASSERT_EQ(window.CurrentEditing(), c.User ? TfrmSetGroupAndUserRights::Editing::User
                                                  : TfrmSetGroupAndUserRights::Editing::Group);
        // While a record is in edit, the grid of groups and users is disabled.
        EXPECT_FALSE(window.grdGroupsAndUsers()->isEnabled()) << "one record in edit at a time";
        clickNode(QString::fromLatin1(c.Clicked));
        EXPECT_EQ(stateOf(QStringLiteral("Parent")), c.Parent);
        EXPECT_EQ(stateOf(QStringLiteral("ParentEdit")), c.ParentEdit);
        EXPECT_EQ(stateOf(QStringLiteral("Forbidden")), c.Forbidden);
        // Ctrl+S saves the edit. Afterwards the window must be out of edit and must have shown no
        // message.
        QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(window.CurrentEditing(), TfrmSetGroupAndUserRights::Editing::None);
        EXPECT_TRUE(kit().shownTexts().isEmpty()) << kit().shownTexts().join('\n').toStdString();
        // Each of the three functions is checked both ways: allowed exactly when the case lists
        // it.
        for (const QString &function : {QStringLiteral("Parent"), QStringLiteral("ParentEdit"), QStringLiteral("Forbidden")})
            EXPECT_EQ(teacherMay(function), c.TeacherMay.contains(function)) << function.toStdString();
    }
}

TEST_P(RightsEditorTest, SavingUnchangedWritesTheShownKeysInTreeOrderAndKeepsKeysOfModulesNotLoaded)
{
    // A key whose prefix is not a loaded module, so the tree has no node for it.
    const QString foreign = QStringLiteral("koStaryModul_Funkce");
    // The keys are stored out of tree order on purpose. "Free" is listed although its function has
    // no node in the tree.
    setGroupList({key(QStringLiteral("Forbidden")), foreign, key(QStringLiteral("Listed")), key(QStringLiteral("Free"))});
    TfrmSetGroupAndUserRights &window = openWindow();
    ASSERT_TRUE(clickGroup(m_groupID));
    EXPECT_EQ(window.lblGroupCaption()->text(), t("Učitelé"));
    EXPECT_EQ(window.lblUserName()->text(), QStringLiteral("-"));
    // A function whose key is missing from the list shows denied; one without rights is not in the tree.
    EXPECT_EQ(stateOf(QStringLiteral("Parent")), State::Denied);
    EXPECT_EQ(stateOf(QStringLiteral("Listed")), State::Allowed);
    EXPECT_EQ(window.FunctionNode(key(QStringLiteral("Free"))), nullptr);
    window.btnEdit()->trigger();
    // Posting without any change still rewrites the list, which is what lets the order be checked.
    window.btnPost()->trigger();
    // Tree order: category "Evidence" before "Správa"; inside "Evidence" by caption.
    const QStringList saved = StringToList(groupList());
    EXPECT_EQ(saved, (QStringList{key(QStringLiteral("Listed")), key(QStringLiteral("Forbidden")), foreign,
                                  key(QStringLiteral("Free"))}));
    // The user's lists: nothing added or removed shows every node as the group; saving writes empty lists and
    // keeps what the tree does not show.
    setUserLists({QStringLiteral("koStaryModul_Jina")}, {});
    // Refresh makes the window reread the lists written behind its back.
    window.btnRefresh()->trigger();
    ASSERT_TRUE(clickUser(m_userID));
    EXPECT_EQ(window.lblUserName()->text(), QStringLiteral("ucitel"));
    EXPECT_EQ(window.lblGroupCaption()->text(), t("Učitelé"));
    for (const QString &k : window.TreeKeys())
        EXPECT_EQ(TfrmSetGroupAndUserRights::NodeStateOf(window.FunctionNode(k)), State::AsGroup) << k.toStdString();
    window.btnEdit()->trigger();
    window.btnPost()->trigger();
    // After the save the added list still holds the unshown key, and the removed list stays empty.
    EXPECT_EQ(userAdded(), QStringLiteral("koStaryModul_Jina"));
    EXPECT_EQ(userRemoved(), QString());
}

// Two administrators edit the same group's rights: the other one saves first. Saving here is refused with
// the message, the window shows the rights as the other one stored them, and a change made again on top of
// them saves.
TEST_P(RightsEditorTest, ASaveOverAnotherAdministratorsChangeIsRefusedAndTheRightsAreShownAsStored)
{
    setGroupList({key(QStringLiteral("Listed"))});
    TfrmSetGroupAndUserRights &window = openWindow();
    ASSERT_TRUE(clickGroup(m_groupID));
    ASSERT_EQ(stateOf(QStringLiteral("Forbidden")), State::Denied);
    window.btnEdit()->trigger();
    // Parent goes from Denied to Allowed, so this edit differs from what the other administrator
    // will store.
    clickNode(QStringLiteral("Parent"));
    ASSERT_EQ(stateOf(QStringLiteral("Parent")), State::Allowed);
    // The other administrator allows Forbidden and saves.
    setGroupList({key(QStringLiteral("Listed")), key(QStringLiteral("Forbidden"))});
    // Cleared so that exactly one message, the refusal, can be counted.
    kit().clearShown();
    window.btnPost()->trigger();
    ASSERT_EQ(kit().shownTexts().size(), 1) << qPrintable(kit().shownTexts().join('\n'));
    // The refusal must be the message about the record having been changed in the meantime, not
    // some other error.
    EXPECT_TRUE(kit().shownTexts().first().contains(t("mezitím změněn"))) << qPrintable(kit().shownTexts().first());
    EXPECT_EQ(StringToList(groupList()), keys({QStringLiteral("Listed"), QStringLiteral("Forbidden")}))
        << "the other administrator's save stays";
    EXPECT_EQ(stateOf(QStringLiteral("Forbidden")), State::Allowed) << "the window shows the rights as stored";
    EXPECT_EQ(stateOf(QStringLiteral("Parent")), State::Denied);
    // After the refusal the window is out of edit: Edit is enabled and Post is not.
    EXPECT_TRUE(window.btnEdit()->isEnabled());
    EXPECT_FALSE(window.btnPost()->isEnabled());

    // The second attempt starts from the reloaded rights, so the save goes through. The message
    // count stays at 1, meaning no new message was shown.
    window.btnEdit()->trigger();
    clickNode(QStringLiteral("Parent"));
    window.btnPost()->trigger();
    EXPECT_EQ(kit().shownTexts().size(), 1);
    const QStringList saved = StringToList(groupList());
    EXPECT_TRUE(saved.contains(key(QStringLiteral("Parent"))));
    EXPECT_TRUE(saved.contains(key(QStringLiteral("Forbidden"))));
}

TEST_P(RightsEditorTest, TheAdministratorsCannotBeGivenOtherRights)
{
    setGroupList({});
    TfrmSetGroupAndUserRights &window = openWindow();
    // Group 1 is the administrators' group; the comment on the second member below and the checks
    // on opening rely on that.
    ASSERT_TRUE(clickGroup(1));
    EXPECT_FALSE(window.btnEdit()->isEnabled());
    for (const QString &k : window.TreeKeys())
        EXPECT_EQ(TfrmSetGroupAndUserRights::NodeStateOf(window.FunctionNode(k)), State::Allowed) << k.toStdString();
    // Triggering Edit while it is disabled must not start an edit.
    window.btnEdit()->trigger();
    EXPECT_EQ(window.CurrentEditing(), TfrmSetGroupAndUserRights::Editing::None);
    // User 1 is the administrator's account, as the "admin" label checked in the opening test
    // shows.
    ASSERT_TRUE(clickUser(1));
    EXPECT_FALSE(window.btnEdit()->isEnabled());
    // The administrator's password can still be set, but the user info command stays off.
    EXPECT_TRUE(window.btnSetPassword()->isEnabled());
    EXPECT_FALSE(window.btnUserInfo()->isEnabled());
    for (const QString &k : window.TreeKeys())
        EXPECT_EQ(TfrmSetGroupAndUserRights::NodeStateOf(window.FunctionNode(k)), State::Allowed) << k.toStdString();
    // Another member of the administrators' group is locked alike.
    const int second = kit().login().UserAccountCreate(QStringLiteral("spravce2"), QStringLiteral("heslo2"), 1);
    // Refresh is needed so that the newly created account appears as a row.
    window.btnRefresh()->trigger();
    ASSERT_TRUE(clickUser(second));
    EXPECT_FALSE(window.btnEdit()->isEnabled());
    // A teacher can be edited; clicks do nothing while no record is in edit.
    ASSERT_TRUE(clickUser(m_userID));
    EXPECT_TRUE(window.btnEdit()->isEnabled());
    // The click falls while no record is in edit, so the node keeps its AsGroup state.
    clickNode(QStringLiteral("Parent"));
    EXPECT_EQ(stateOf(QStringLiteral("Parent")), State::AsGroup);
    // The screenshot is taken under one engine only. Storno then drops the edit, so the clicks are
    // never saved.
    if (GetParam() == TestEngine::Sqlite) {
        window.btnEdit()->trigger();
        clickNode(QStringLiteral("ParentEdit"));
        clickNode(QStringLiteral("Forbidden"));
        clickNode(QStringLiteral("Forbidden"));
        saveScreenshot(window, QStringLiteral("frmSetGroupAndUserRights"));
        window.btnStorno()->trigger();
    }
}

// On opening, the row shown as selected has its details filled (caption, user, the tree's states) without a
// click, and the window carries the program's title as the others do.
TEST_P(RightsEditorTest, TheSelectedRowsDetailsAreShownOnOpening)
{
    setGroupList({QStringLiteral("Listed")});
    // The current title is kept and restored after opening, so later tests see it unchanged. The
    // window must keep the title it had when it was opened.
    const QString title = koProgramTitle();
    koSetProgramTitle(t("Kolmar - Klient"));
    TfrmSetGroupAndUserRights &window = openWindow();
    // Activation and focus settle as a window manager gives them.
    window.activateWindow();
    // The short wait lets activation and focus settle before the focused view is read.
    QTest::qWait(100);
    koSetProgramTitle(title);
    EXPECT_EQ(window.windowTitle(), t("Kolmar - Klient"));

    // The focused view may be either the groups or the users, so both branches below are checked.
    GridView *focused = qobject_cast<GridView *>(window.grdGroupsAndUsers()->Control()->FocusedView());
    ASSERT_NE(focused, nullptr);
    const int row = focused->FocusedRow();
    ASSERT_GE(row, 0) << "a row is selected";
    DataSet *data = focused->GetDataSet();
    // Only the focused view shows a selected row: the one whose details are shown.
    GridView *other = focused == window.viewUsers() ? window.viewGroups() : window.viewUsers();
    // The users view must look empty only when a group is the focused row.
    if (focused == window.viewGroups()) {
        EXPECT_TRUE(other->selectionModel()->selectedIndexes().isEmpty()) << "a user looks selected beside the group's details";
    }
    EXPECT_FALSE(focused->selectionModel()->selectedIndexes().isEmpty());
    if (focused == window.viewUsers()) {
        EXPECT_EQ(window.lblUserName()->text(), data->ValueAt(row, data->FieldIndex(QStringLiteral("UserName"))).toString());
        EXPECT_NE(window.lblGroupCaption()->text(), QStringLiteral("-"));
    } else {
        const QString caption = data->ValueAt(row, data->FieldIndex(QStringLiteral("Caption"))).toString();
        EXPECT_EQ(window.lblGroupCaption()->text(), caption);
        EXPECT_EQ(window.lblUserName()->text(), QStringLiteral("-"));
    }
    // The tree shows that row's rights: every node allowed for the administrators, the group's own list else.
    const int id = data->ValueAt(row, data->FieldIndex(QStringLiteral("ID"))).toInt();
    // A group row counts as the administrators when its ID is 1; a user row counts when its own ID
    // or its GroupID is 1.
    const bool administrators =
        focused == window.viewGroups()
            ? id == 1
            : id == 1 || data->ValueAt(row, data->FieldIndex(QStringLiteral("GroupID"))).toInt() == 1;
    if (administrators) {
        for (const QString &k : window.TreeKeys())
            EXPECT_EQ(TfrmSetGroupAndUserRights::NodeStateOf(window.FunctionNode(k)), State::Allowed) << k.toStdString();
    } else if (focused == window.viewGroups()) {
        EXPECT_EQ(stateOf(QStringLiteral("Listed")), State::Allowed);
        EXPECT_EQ(stateOf(QStringLiteral("Forbidden")), State::Denied);
    }
    // Edit is enabled exactly when the shown record is not the administrators'.
    EXPECT_TRUE(window.btnEdit()->isEnabled() == !administrators);
    if (GetParam() == TestEngine::Sqlite)
        saveScreenshot(window, QStringLiteral("frmSetGroupAndUserRights-open"));

    // A click on a user selects it with its details; a click on a group leaves no user looking selected.
    ASSERT_TRUE(clickUser(1));
    EXPECT_EQ(window.lblUserName()->text(), QStringLiteral("admin"));
    EXPECT_FALSE(window.viewUsers()->selectionModel()->selectedIndexes().isEmpty());
    ASSERT_TRUE(clickGroup(m_groupID));
    EXPECT_EQ(window.lblGroupCaption()->text(), t("Učitelé"));
    EXPECT_EQ(window.lblUserName()->text(), QStringLiteral("-"));
    EXPECT_TRUE(window.viewUsers()->selectionModel()->selectedIndexes().isEmpty());
}

// An edit in progress is not lost without asking when the window goes: each answer and what it leaves.
TEST_P(RightsEditorTest, ClosingWithAnEditInProgressAsks)
{
    // Each case clicks Forbidden in an empty list, so the only possible save is that one key.
    setGroupList({});
    struct Case
    {
        const char *Why;
        TkoModalResult Answer;
        bool StaysOpen;
        QStringList Saved;
    };
    const Case cases[] = {
        {"cancel keeps the window and the edit", mrCancel, true, {}},
        {"no discards", mrNo, false, {}},
        {"yes saves", mrYes, false, {QStringLiteral("Forbidden")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Why);
        setGroupList({});
        TfrmSetGroupAndUserRights &window = openWindow();
        ASSERT_TRUE(clickGroup(m_groupID));
        window.btnEdit()->trigger();
        clickNode(QStringLiteral("Forbidden"));
        kit().clearShown();
        // Sets beforehand the answer the kit gives to the question that closing raises.
        kit().setAnswer(c.Answer);
        window.btnClose()->trigger();
        // Lets the close finish before visibility and the stored list are checked.
        QCoreApplication::processEvents();
        // Exactly one question is asked, whatever the answer.
        EXPECT_EQ(kit().shownTexts().size(), 1);
        EXPECT_EQ(window.isVisible(), c.StaysOpen);
        // "Yes" stores only Forbidden; cancel and "no" leave the list empty.
        EXPECT_EQ(StringToList(groupList()), keys(c.Saved));
        if (c.StaysOpen) {
            EXPECT_EQ(window.CurrentEditing(), TfrmSetGroupAndUserRights::Editing::Group);
            // Esc is "Storno": the edit goes, the window stays; then it closes without a question.
            kit().clearShown();
            // The first Esc drops the edit and returns Forbidden to Denied. The second Esc closes
            // the window; it asks nothing because no edit is left.
            QTest::keyClick(&window, Qt::Key_Escape);
            EXPECT_EQ(window.CurrentEditing(), TfrmSetGroupAndUserRights::Editing::None);
            EXPECT_EQ(stateOf(QStringLiteral("Forbidden")), State::Denied);
            EXPECT_TRUE(window.isVisible());
            QTest::keyClick(&window, Qt::Key_Escape);
            EXPECT_FALSE(window.isVisible());
            EXPECT_TRUE(kit().shownTexts().isEmpty());
            EXPECT_TRUE(StringToList(groupList()).isEmpty());
        }
        // The answer goes back to mrOk, so a question raised when the window is destroyed or in
        // the next case is not answered with this case's reply.
        kit().setAnswer(mrOk);
        m_window.reset();
    }
}

TEST_P(RightsEditorTest, PasswordAndLoginNameChangesThenTheTeacherLogsInWithThem)
{
    TfrmSetGroupAndUserRights &window = openWindow();
    ASSERT_TRUE(clickUser(m_userID));
    // These commands have no key of their own: Tab reaches their buttons and Space runs them.
    const auto pressByKeyboard = [&](QAction *aCommand) {
        QWidget *button = window.findChild<QToolBar *>(QStringLiteral("barUser"))->widgetForAction(aCommand);
        // active again after a dialog, as the window manager makes it (the offscreen platform has none)
        window.activateWindow();
        (void)QTest::qWaitForWindowActive(&window);
        for (int i = 0; i < 40 && QApplication::focusWidget() != button; ++i)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), button) << qPrintable(aCommand->objectName());
        QTest::keyClick(button, Qt::Key_Space);
    };
    bool previousDisabled = false;
    // The handler is registered before the command runs, because the dialog it answers is modal.
    whenDialogOpens<TfrmSetPassword>([&](TfrmSetPassword &aDialog) {
        // Records whether the old-password field is off when the administrator sets another user's
        // password; this is checked after the dialog closes.
        previousDisabled = !aDialog.dtUserPassOriginal()->isEnabled();
        QTest::mouseClick(aDialog.dtUserPassNew1(), Qt::LeftButton);
        // Clicking the first new-password field gives it focus; Tab then moves to the confirmation
        // field, which gets the same text.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("nove-heslo"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("nove-heslo"));
        QTest::mouseClick(aDialog.btnOK(), Qt::LeftButton);
    });
    pressByKeyboard(window.btnSetPassword());
    EXPECT_TRUE(previousDisabled);
    // The dialog must open with the current login name filled in. selectAll makes the typed text
    // replace it rather than extend it.
    whenDialogOpens<TfrmSetUserName>([&](TfrmSetUserName &aDialog) {
        EXPECT_EQ(aDialog.dtUserName()->text(), QStringLiteral("ucitel"));
        aDialog.dtUserName()->selectAll();
        QTest::keyClicks(aDialog.dtUserName(), QStringLiteral("novak"));
        QTest::mouseClick(aDialog.btnOK(), Qt::LeftButton);
    });
    pressByKeyboard(window.btnSetUserName());
    EXPECT_EQ(window.lblUserName()->text(), QStringLiteral("novak"));
    // UserLoginStatus gives true for a refused login. The old name is refused, the new name with
    // the old password is refused, and only the new name with the new password is accepted.
    EXPECT_TRUE(kit().login().UserLoginStatus(QStringLiteral("ucitel"), QStringLiteral("heslo1")));
    EXPECT_TRUE(kit().login().UserLoginStatus(QStringLiteral("novak"), QStringLiteral("heslo1")));
    EXPECT_FALSE(kit().login().UserLoginStatus(QStringLiteral("novak"), QStringLiteral("nove-heslo")));
    // The last accepted login leaves the teacher as the current user.
    EXPECT_EQ(kit().login().GetCurrentUserID(), m_userID);
}

// Every test runs once under each engine, and testEngineName supplies the name of each run.
INSTANTIATE_TEST_SUITE_P(Engines, RightsEditorTest, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &info) { return testEngineName(info.param); });

} // namespace
