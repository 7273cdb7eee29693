#pragma once

#include "koShellExport.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QStringList>

#include <memory>

class DataSource;
class GridView;
class QAction;
class QLabel;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TkoFormHeader;
class TkoFormSaver;
class TkoGrid;
class TkoModuleManager;
class TkonxTable;

// The administrator's editor of groups, users and their rights to the functions of the loaded modules: the
// groups with their users in a grid, and one function tree whose nodes show a state each (allowed, denied,
// or for a user: as the group). "Nastavit přístupová práva" puts the focused group or user into edit; clicks
// on function nodes change their states (and those of the nodes they govern); "Uložit změny" writes the
// lists of keys. The window also changes a user's password and login name.
//
// Keys the tree cannot show (functions of modules not loaded now, functions not under rights) stay in the
// lists when a group or user is saved. The administrators' group (ID 1), its members and user 1 show every
// function allowed and cannot be given other rights here. Hiding or closing the window while a group or user is
// in edit asks whether to save the changes.
class KOSHELL_EXPORT TfrmSetGroupAndUserRights : public QDialog
{
    Q_OBJECT

public:
    // The states of a function node (its picture index); 3 is the picture of a category node.
    enum NodeState { Allowed = 0, Denied = 1, AsGroup = 2, CategoryPicture = 3 };
    enum class Editing { None, Group, User };

    explicit TfrmSetGroupAndUserRights(TkoModuleManager *aModuleManager, QWidget *aParent = nullptr);
    ~TfrmSetGroupAndUserRights() override;

    TkoGrid *grdGroupsAndUsers() const { return m_grid; }
    GridView *viewGroups() const;
    GridView *viewUsers() const;
    QTreeWidget *tvFuntions() const { return m_tree; }
    QLabel *lblGroupCaption() const { return m_lblGroupCaption; }
    QLabel *lblUserName() const { return m_lblUserName; }
    QLabel *lblUserFullName() const { return m_lblUserFullName; }
    QAction *btnPost() const { return m_btnPost; }
    QAction *btnEdit() const { return m_btnEdit; }
    QAction *btnRefresh() const { return m_btnRefresh; }
    QAction *btnStorno() const { return m_btnStorno; }
    QAction *btnClose() const { return m_btnClose; }
    QAction *btnSetUserName() const { return m_btnSetUserName; }
    QAction *btnSetPassword() const { return m_btnSetPassword; }
    QAction *btnUserInfo() const { return m_btnUserInfo; }
    QToolBar *barUser() const { return m_bar; }
    DataSource *srcGroups() const { return m_srcGroups; }
    DataSource *srcUsers() const { return m_srcUsers; }
    Editing CurrentEditing() const { return m_editing; }
    bool Loading() const { return m_loading; }

    // The handlers (public so that tests drive them as the window's events do).
    void FormShow();
    void FormHide();
    // Closing while a group or user is in edit asks whether to save: Yes saves, No discards, Cancel keeps the
    // window open. False keeps the window.
    bool FormCloseQuery();
    void viewGroupsFocusedRecordChanged();
    void viewUsersFocusedRecordChanged();
    void grdGroupsAndUsersFocusedViewChanged();
    void tvFuntionsClick(QTreeWidgetItem *aNode);
    void btnEditClick();
    void btnPostClick();
    void btnStornoClick();
    void btnRefreshClick();
    void btnSetPasswordClick();
    void btnSetUserNameClick();

    // The tree: the node of a rights key (none when not shown), a node's key (empty for a category) and state.
    QTreeWidgetItem *FunctionNode(const QString &aKey) const;
    static QString NodeKey(const QTreeWidgetItem *aNode);
    static int NodeStateOf(const QTreeWidgetItem *aNode);
    // The keys of all function nodes in tree order (depth first).
    QStringList TreeKeys() const;
    // The keys of all function nodes in that state, in tree order.
    QStringList KeysInState(int aState) const;
    // Whether the users' view (rather than the groups') is the one the commands act on.
    bool UsersFocused() const;

protected:
    void showEvent(QShowEvent *aEvent) override;
    void hideEvent(QHideEvent *aEvent) override;
    void keyPressEvent(QKeyEvent *aEvent) override;
    void reject() override;

private:
    void CreateActions();
    void CreateGrid();
    void CreateTree();
    void BuildTree();
    void SortNodes(QTreeWidgetItem *aParent);
    void SetNodeState(QTreeWidgetItem *aNode, int aState);
    void SetStateBelow(QTreeWidgetItem *aNode, int aState);
    void AllowAbove(QTreeWidgetItem *aNode);
    void LoadGroupRights();
    void LoadUserRights();
    void GroupBrowseState();
    void GroupEditState();
    void UserBrowseState();
    void UserEditState();
    // The dataset of the view the commands act on, and its record's ID (-1 when none).
    TkonxTable *CurrentTable() const;
    int CurrentID(TkonxTable *aTable) const;
    int CurrentUserGroupID() const;
    void ShowError(const QString &aText);
    // Asks about an edit in progress before the window goes; false when the person wants to stay.
    bool ResolvePendingEdit();
    void ReleaseTables();

    QPointer<TkoModuleManager> m_moduleManager;
    TkoFormSaver *m_formSaver = nullptr;
    TkoFormHeader *m_header = nullptr;
    TkoGrid *m_grid = nullptr;
    GridView *m_viewUsers = nullptr;
    QTreeWidget *m_tree = nullptr;
    QLabel *m_lblGroupCaption = nullptr;
    QLabel *m_lblUserName = nullptr;
    QLabel *m_lblUserFullName = nullptr;
    QToolBar *m_bar = nullptr;
    QAction *m_btnPost = nullptr;
    QAction *m_btnEdit = nullptr;
    QAction *m_btnRefresh = nullptr;
    QAction *m_btnStorno = nullptr;
    QAction *m_btnClose = nullptr;
    QAction *m_btnSetUserName = nullptr;
    QAction *m_btnSetPassword = nullptr;
    QAction *m_btnUserInfo = nullptr;
    DataSource *m_srcGroups = nullptr;
    DataSource *m_srcUsers = nullptr;
    std::unique_ptr<TkonxTable> m_groups;
    std::unique_ptr<TkonxTable> m_users;
    QHash<QString, QTreeWidgetItem *> m_nodesByKey; // lower-case key
    Editing m_editing = Editing::None;
    bool m_loading = true;
    bool m_usersFocused = false;
};
