/*
 * An administration window for the rights of user groups and users. A two-level grid lists the
 * groups with their users beneath. A tree, built from the modules in the module manager's
 * collection, shows one lamp per function key that is under rights. Focusing a group or a user
 * loads its stored lists into the lamps. Edit puts that record into edit mode and lets clicks
 * cycle the lamps, and Post writes the lamps back into the memo fields, keeping any keys the tree
 * does not show. The handlers share m_loading, which silences focus-driven reloads while tables
 * open or close, and m_editing, which locks the grid until a post or cancel.
 */
#include "frmSetGroupAndUserRights.h"

#include "frmSetPasswordUnit.h"
#include "frmSetUserNameUnit.h"
#include "koResStrWindows.h"
#include "koShellCommands.h"
#include "koShellErrors.h"
#include "koShellText.h"

#include <koApplicationServices.h>
#include <koCustomModule.h>
#include <koDatabaseServer.h>
#include <koErrorDialog.h>
#include <koDBRecordChanged.h>
#include <koDataField.h>
#include <koDataSrc.h>
#include <koFormHeader.h>
#include <koFormSaver.h>
#include <koToolBarKeys.h>
#include <koFunctions.h>
#include <koGrid.h>
#include <koLoadable.h>
#include <koLoginAndRights.h>
#include <koModuleManager.h>
#include <koUtils.h>

#include <SqlTable.h>

#include <QAction>
#include <QCloseEvent>
#include <QCollator>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Holds the rights key of a function node; category nodes leave it empty, and that is how the code
// tells the two kinds apart.
constexpr int KeyRole = Qt::UserRole + 1;
// The node's current lamp state, read back by KeysInState and tvFuntionsClick.
constexpr int StateRole = Qt::UserRole + 2;
// The plain caption, used to find an existing category and as the sort key.
constexpr int CaptionRole = Qt::UserRole + 3;
// The group with this ID shows every right as allowed and cannot be put into edit.
constexpr int AdministratorsID = 1;

// The pictures of the states: a green, a red and a grey lamp, and a folder for a category.
QIcon rightsLed(int aIndex)
{
    // Any aIndex other than CategoryPicture must be 0, 1 or 2, because it indexes colours
    // directly.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (aIndex == TfrmSetGroupAndUserRights::CategoryPicture) {
        painter.setPen(QColor(0x9a, 0x7b, 0x1c));
        painter.setBrush(QColor(0xf2, 0xc9, 0x4c));
        painter.drawRect(QRectF(1.5, 4.5, 13, 9));
        painter.drawRect(QRectF(1.5, 2.5, 6, 2));
        return QIcon(pixmap);
    }
    const QColor colours[] = {QColor(0x2e, 0xa0, 0x43), QColor(0xd0, 0x33, 0x2b), QColor(0x8c, 0x96, 0xa3)};
    // The outline is the fill colour darkened; the small translucent white ellipse drawn next is a
    // highlight.
    painter.setPen(colours[aIndex].darker(140));
    painter.setBrush(colours[aIndex]);
    painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 110));
    painter.drawEllipse(QRectF(5, 4.5, 4, 3));
    return QIcon(pixmap);
}

// A memo field's text (memos are held as the bytes stored, UTF-8).
QString memoText(const QVariant &aValue)
{
    if (aValue.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(aValue.toByteArray());
    return aValue.toString();
}

void setMemo(Field *aField, const QString &aText)
{
    // The counterpart of memoText: a blob field receives UTF-8 bytes, so text read with memoText
    // and written back here round-trips.
    if (IsBlobType(aField->DataType()))
        aField->SetValue(aText.toUtf8());
    else
        aField->SetAsString(aText);
}

bool containsKey(const QStringList &aList, const QString &aKey)
{
    // Rights keys are compared case-insensitively everywhere, matching m_nodesByKey, which is
    // keyed in lower case.
    return aList.contains(aKey, Qt::CaseInsensitive);
}

} // namespace

TfrmSetGroupAndUserRights::TfrmSetGroupAndUserRights(TkoModuleManager *aModuleManager, QWidget *aParent)
    : QDialog(aParent)
    , m_moduleManager(aModuleManager)
{
    // Starts true so focus callbacks fired while the grid and tree are built do nothing; FormShow
    // clears it once the tables are attached.
    m_loading = true;
    setObjectName(QStringLiteral("frmSetGroupAndUserRights"));
    // The running program's title, as its other windows have ("Kolmar - Klient").
    setWindowTitle(koApplicationTitle());
    m_formSaver = new TkoFormSaver(this);
    m_formSaver->setObjectName(QStringLiteral("koFormSaver"));
    // Supplies the fixed application name and version that the form saver asks for.
    m_formSaver->OnGetApplication = [](QObject *, QString &aAppName, QString &aVersion) {
        aAppName = QStringLiteral("Klient");
        aVersion = QStringLiteral("2.20");
    };
    // Created empty; FormShow attaches the tables and FormHide detaches them again.
    m_srcGroups = new DataSource(this);
    m_srcGroups->setObjectName(QStringLiteral("srcGroups"));
    m_srcUsers = new DataSource(this);
    m_srcUsers->setObjectName(QStringLiteral("srcUsers"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new TkoFormHeader(this);
    m_header->setObjectName(QStringLiteral("koFormHeader"));
    m_header->SetHeaderCaption(koShellText(_STR_RightsHeader));
    m_header->SetHeaderPicture(koShellHeaderPicture());
    layout->addWidget(m_header);
    // Creates m_bar, so it must run before the toolbar is added to the layout.
    CreateActions();
    layout->addWidget(m_bar);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    CreateGrid();
    auto *left = new QWidget(splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(6, 6, 3, 6);
    leftLayout->addWidget(m_grid, 1);
    auto *info = new QWidget(left);
    auto *infoLayout = new QVBoxLayout(info);
    infoLayout->setContentsMargins(0, 6, 0, 0);
    // Each value label starts as "-", the same text the browse states use when no record is
    // current.
    const auto addInfo = [&](const char *aCaption, const char *aName) {
        auto *caption = new QLabel(koShellText(aCaption), info);
        infoLayout->addWidget(caption);
        auto *value = new QLabel(QStringLiteral("-"), info);
        value->setObjectName(QString::fromLatin1(aName));
        QFont bold = value->font();
        bold.setBold(true);
        value->setFont(bold);
        value->setIndent(12);
        infoLayout->addWidget(value);
        return value;
    };
    m_lblGroupCaption = addInfo(_STR_RightsLblGroup, "lblGroupCaption");
    m_lblUserName = addInfo(_STR_RightsLblUserName, "lblUserName");
    m_lblUserFullName = addInfo(_STR_RightsLblUserFullName, "lblUserFullName");
    leftLayout->addWidget(info);
    splitter->addWidget(left);

    CreateTree();
    auto *right = new QWidget(splitter);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(3, 6, 6, 6);
    rightLayout->addWidget(m_tree, 1);
    auto *legend = new QHBoxLayout;
    // The state also indexes texts, in the same order as the colours in rightsLed.
    for (int state : {int(Allowed), int(Denied), int(AsGroup)}) {
        auto *picture = new QLabel(right);
        picture->setPixmap(rightsLed(state).pixmap(16, 16));
        legend->addWidget(picture);
        const char *texts[] = {_STR_RightsLegendAllowed, _STR_RightsLegendDenied, _STR_RightsLegendAsGroup};
        legend->addWidget(new QLabel(koShellText(texts[state]), right));
        legend->addSpacing(12);
    }
    legend->addStretch(1);
    rightLayout->addLayout(legend);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    layout->addWidget(splitter, 1);

    // Changing a login name or a password and the user's information have no key of their own.
    koLetTabReachToolBars(this);
    resize(1000, 600);
    koFormLoaded(this);
    koPlaceForm(this, m_formSaver);
}

TfrmSetGroupAndUserRights::~TfrmSetGroupAndUserRights()
{
    // Raised first so callbacks fired during teardown find the window loading and touch no table.
    // An unposted edit is cancelled by ReleaseTables, not saved.
    m_loading = true;
    ReleaseTables();
}

GridView *TfrmSetGroupAndUserRights::viewGroups() const
{
    // View 0 is the grid's top level, the groups.
    return m_grid->View(0);
}

GridView *TfrmSetGroupAndUserRights::viewUsers() const
{
    return m_viewUsers;
}

void TfrmSetGroupAndUserRights::CreateActions()
{
    m_bar = new QToolBar(koShellText(_STR_RightsBarUser), this);
    m_bar->setObjectName(QStringLiteral("barUser"));
    m_bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Each action is also added to the dialog, so its WindowShortcut key works anywhere in this
    // window.
    const auto add = [this](const char *aName, const char *aCaption, const QKeySequence &aKey) {
        auto *action = new QAction(koShellText(aCaption), this);
        action->setObjectName(QString::fromLatin1(aName));
        action->setShortcut(aKey);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        m_bar->addAction(action);
        return action;
    };
    m_btnPost = add("btnPost", _STR_RightsPost, QKeySequence(Qt::CTRL | Qt::Key_S));
    m_btnEdit = add("btnEdit", _STR_RightsEdit, QKeySequence(Qt::Key_F2));
    m_btnRefresh = add("btnRefresh", _STR_RightsRefresh, QKeySequence(Qt::Key_F5));
    // Esc cancels an edit in progress (keyPressEvent); without one it closes the window as in any dialog.
    m_btnStorno = add("btnStorno", _STR_RightsStorno, QKeySequence());
    m_bar->addSeparator();
    m_btnSetUserName = add("btnSetUserName", _STR_RightsSetUserName, QKeySequence());
    m_btnSetPassword = add("btnSetPassword", _STR_RightsSetPassword, QKeySequence());
    m_btnUserInfo = add("btnUserInfo", _STR_RightsUserInfo, QKeySequence());
    m_bar->addSeparator();
    m_btnClose = add("btnClose", _STR_RightsClose, QKeySequence());
    connect(m_btnPost, &QAction::triggered, this, &TfrmSetGroupAndUserRights::btnPostClick);
    connect(m_btnEdit, &QAction::triggered, this, &TfrmSetGroupAndUserRights::btnEditClick);
    connect(m_btnRefresh, &QAction::triggered, this, &TfrmSetGroupAndUserRights::btnRefreshClick);
    connect(m_btnStorno, &QAction::triggered, this, &TfrmSetGroupAndUserRights::btnStornoClick);
    connect(m_btnSetUserName, &QAction::triggered, this, &TfrmSetGroupAndUserRights::btnSetUserNameClick);
    connect(m_btnSetPassword, &QAction::triggered, this, &TfrmSetGroupAndUserRights::btnSetPasswordClick);
    // The window's own close button and "Zavřít" leave the same way (asking about an edit first).
    connect(m_btnClose, &QAction::triggered, this, &QDialog::close);
}

void TfrmSetGroupAndUserRights::CreateGrid()
{
    m_grid = new TkoGrid(this);
    m_grid->setObjectName(QStringLiteral("grdGroupsAndUsers"));
    GridView *groups = m_grid->View(0);
    groups->setObjectName(QStringLiteral("viewGroups"));
    GridColumn caption(QStringLiteral("colCaption"), QStringLiteral("Caption"), koShellText(_STR_RightsColGroup));
    caption.width = 260;
    groups->AddColumn(caption);
    groups->SetColumnAutoWidth(true);
    groups->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The users level is added under the groups, with ID and GroupID passed as its key fields.
    m_viewUsers = m_grid->AddView(QStringLiteral("viewUsers"), koShellText(_STR_RightsUsersLevel), QStringLiteral("ID"),
                                  QStringLiteral("GroupID"));
    GridColumn userName(QStringLiteral("colUserName"), QStringLiteral("UserName"),
                        koShellText(_STR_RightsColUserName));
    userName.width = 260;
    m_viewUsers->AddColumn(userName);
    m_viewUsers->SetColumnAutoWidth(true);
    m_viewUsers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Each level's record callback acts only while that level has the focus, so a cursor moving in
    // the level not being shown does not reload the tree.
    groups->onFocusedRecordChanged = [this](int, int) {
        if (!UsersFocused())
            viewGroupsFocusedRecordChanged();
    };
    m_viewUsers->onFocusedRecordChanged = [this](int, int) {
        if (UsersFocused())
            viewUsersFocusedRecordChanged();
    };
    // Focus moving to any other widget inside the grid is ignored; only a switch between the two
    // levels updates m_usersFocused before the refresh.
    m_grid->Control()->onFocusedViewChanged = [this](QWidget *, QWidget *aNow) {
        if (aNow != viewGroups() && aNow != m_viewUsers)
            return;
        m_usersFocused = aNow == m_viewUsers;
        grdGroupsAndUsersFocusedViewChanged();
    };
}

void TfrmSetGroupAndUserRights::CreateTree()
{
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tvFuntions"));
    m_tree->setColumnCount(1);
    m_tree->setHeaderLabels({koShellText(_STR_RightsFunctions)});
    m_tree->setRootIsDecorated(true);
    m_tree->setUniformRowHeights(true);
    m_tree->setIconSize(QSize(16, 16));
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *aItem, int) { tvFuntionsClick(aItem); });
    // Space on the current node works as a click, for those who use the keyboard.
    connect(m_tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *aItem, int) { tvFuntionsClick(aItem); });
}

// --- the tree ---

QString TfrmSetGroupAndUserRights::NodeKey(const QTreeWidgetItem *aNode)
{
    // Empty for a null node and for a category node.
    return aNode ? aNode->data(0, KeyRole).toString() : QString();
}

int TfrmSetGroupAndUserRights::NodeStateOf(const QTreeWidgetItem *aNode)
{
    // -1 for a null node, which matches none of the states.
    return aNode ? aNode->data(0, StateRole).toInt() : -1;
}

QTreeWidgetItem *TfrmSetGroupAndUserRights::FunctionNode(const QString &aKey) const
{
    // The lookup is lower-cased; for a key that occurs twice in the tree, the first node inserted
    // is returned.
    return m_nodesByKey.value(aKey.toLower());
}

void TfrmSetGroupAndUserRights::SetNodeState(QTreeWidgetItem *aNode, int aState)
{
    // Category nodes keep their folder picture. Because nodes without a key are skipped here,
    // SetStateBelow and AllowAbove can walk through categories without special cases.
    if (NodeKey(aNode).isEmpty())
        return;
    aNode->setData(0, StateRole, aState);
    aNode->setIcon(0, rightsLed(aState));
}

void TfrmSetGroupAndUserRights::SetStateBelow(QTreeWidgetItem *aNode, int aState)
{
    // Depth-first: each child takes the state and then passes it on to its own subtree.
    for (int i = 0; i < aNode->childCount(); ++i) {
        SetNodeState(aNode->child(i), aState);
        SetStateBelow(aNode->child(i), aState);
    }
}

void TfrmSetGroupAndUserRights::AllowAbove(QTreeWidgetItem *aNode)
{
    // An allowed function makes every function above it allowed; the category at the top is
    // skipped by SetNodeState.
    for (QTreeWidgetItem *parent = aNode->parent(); parent; parent = parent->parent())
        SetNodeState(parent, Allowed);
}

QStringList TfrmSetGroupAndUserRights::TreeKeys() const
{
    QStringList keys;
    // Duplicate keys are listed once per node.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        const QString key = NodeKey(*it);
        if (!key.isEmpty())
            keys << key;
    }
    return keys;
}

QStringList TfrmSetGroupAndUserRights::KeysInState(int aState) const
{
    QStringList keys;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        const QString key = NodeKey(*it);
        if (!key.isEmpty() && NodeStateOf(*it) == aState)
            keys << key;
    }
    return keys;
}

void TfrmSetGroupAndUserRights::BuildTree()
{
    // Both are cleared together, so a rebuild on a later showing leaves no pointers to deleted
    // nodes in the map.
    m_tree->clear();
    m_nodesByKey.clear();
    if (!m_moduleManager)
        return;
    const std::function<void(QTreeWidgetItem *, TkoCustomModule *, TkoCustomFunction *)> addFunction =
        [&](QTreeWidgetItem *aParent, TkoCustomModule *aModule, TkoCustomFunction *aFunction) {
            auto *node = new QTreeWidgetItem(aParent);
            const QString key = TkoLoginAndRights::RightsKey(aModule->objectName(), aFunction->Name());
            node->setText(0, aFunction->Caption());
            node->setData(0, KeyRole, key);
            node->setData(0, CaptionRole, aFunction->Caption());
            node->setToolTip(0, key);
            // Every function starts denied; the real states come from LoadGroupRights or
            // LoadUserRights once a record is focused.
            SetNodeState(node, Denied);
            if (!m_nodesByKey.contains(key.toLower()))
                m_nodesByKey.insert(key.toLower(), node);
            // Child functions come whatever their own flags.
            for (int i = 0; i < aFunction->GetChildFunctionCount(); ++i)
                addFunction(node, aModule, aFunction->GetChildFunctions(i));
        };
    QFont bold = m_tree->font();
    bold.setBold(true);
    const TkoModuleCollection &modules = m_moduleManager->koModuleCollection();
    for (int m = 0; m < modules.Count(); ++m) {
        TkoCustomModule *module = modules.GetkoModules(m);
        if (!module || !module->koFunctionDefinitions())
            continue;
        TkoFunctionDefinitions *definitions = module->koFunctionDefinitions();
        for (int f = 0; f < definitions->GetRootFunctionCount(); ++f) {
            TkoCustomFunction *function = definitions->GetRootFunctions(f);
            // Only root functions that are under rights enter the tree.
            if (!function->Rights())
                continue;
            QTreeWidgetItem *category = nullptr;
            // Categories are matched by exact caption, so root functions of different modules with
            // the same category share one top-level node.
            for (int c = 0; c < m_tree->topLevelItemCount() && !category; ++c) {
                if (m_tree->topLevelItem(c)->data(0, CaptionRole).toString() == function->Category())
                    category = m_tree->topLevelItem(c);
            }
            if (!category) {
                category = new QTreeWidgetItem(m_tree);
                category->setText(0, function->Category());
                category->setData(0, CaptionRole, function->Category());
                category->setIcon(0, rightsLed(CategoryPicture));
                category->setFont(0, bold);
            }
            addFunction(category, module, function);
        }
    }
    // Sorting happens once, after every node exists, so the insertion order of modules does not
    // show.
    SortNodes(m_tree->invisibleRootItem());
    m_tree->expandAll();
    if (m_tree->topLevelItemCount() > 0)
        m_tree->scrollToItem(m_tree->topLevelItem(0));
}

void TfrmSetGroupAndUserRights::SortNodes(QTreeWidgetItem *aParent)
{
    // The children are taken out, sorted and put back, and then each child's own children are
    // sorted the same way.
    QList<QTreeWidgetItem *> children = aParent->takeChildren();
    QCollator collator(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    collator.setCaseSensitivity(Qt::CaseSensitive);
    // Function nodes come before category nodes, and then captions follow Czech collation, so
    // "Cena" < "Číslo" < "Doklad". The stable sort keeps equal captions in their insertion order.
    std::stable_sort(children.begin(), children.end(), [&collator](QTreeWidgetItem *a, QTreeWidgetItem *b) {
        const bool aFunction = !NodeKey(a).isEmpty();
        const bool bFunction = !NodeKey(b).isEmpty();
        if (aFunction != bFunction)
            return aFunction;
        return collator.compare(a->data(0, CaptionRole).toString(), b->data(0, CaptionRole).toString()) < 0;
    });
    aParent->addChildren(children);
    for (QTreeWidgetItem *child : children)
        SortNodes(child);
}

// --- showing and hiding ---

void TfrmSetGroupAndUserRights::showEvent(QShowEvent *aEvent)
{
    QDialog::showEvent(aEvent);
    // Runs after construction and after every FormHide, both of which leave m_loading raised and
    // the tables released. A show event while the window is already open finds m_loading down and
    // does nothing.
    if (m_loading && !m_groups)
        FormShow();
}

void TfrmSetGroupAndUserRights::hideEvent(QHideEvent *aEvent)
{
    QDialog::hideEvent(aEvent);
    FormHide();
}

void TfrmSetGroupAndUserRights::FormShow()
{
    // The tree must exist before the first rights are loaded into it.
    BuildTree();
    TkoLoginAndRights *login = m_moduleManager ? m_moduleManager->koLoginAndRights() : nullptr;
    try {
        if (login) {
            m_groups = login->TableOpenSznGroups(false);
            m_users = login->TableOpenSznUsers(false);
        }
    } catch (const std::exception &error) {
        ShowError(koErrorText(error));
    }
    // A failed open, whether thrown or returned empty, releases both tables. m_loading is lowered
    // so the window stays usable, with CurrentID seeing no record.
    if (!m_groups || !m_users) {
        ReleaseTables();
        ShowError(koShellText(_STR_RightsTablesMissing));
        m_loading = false;
        return;
    }
    try {
        m_users->SetIndexName(QStringLiteral("idxGroupID"));
    } catch (const std::exception &error) {
        // The failure is only logged, and the window carries on.
        qWarning("The users are not ordered by their groups: %s", error.what());
    }
    // Tables go into the sources and the sources into the views; RefreshDetails then fills the
    // users level for the current group.
    m_srcGroups->SetDataSet(m_groups.get());
    m_srcUsers->SetDataSet(m_users.get());
    viewGroups()->SetDataSource(m_srcGroups);
    m_viewUsers->SetDataSource(m_srcUsers);
    m_grid->Control()->RefreshDetails();
    viewGroups()->First();
    viewGroups()->setFocus();
    m_usersFocused = false;
    // Lowered only after everything is attached. The explicit refresh that follows loads the first
    // group's rights, because callbacks fired during setup were ignored.
    m_loading = false;
    grdGroupsAndUsersFocusedViewChanged();
}

void TfrmSetGroupAndUserRights::FormHide()
{
    // Nothing was loaded, or it has already been released.
    if (m_loading)
        return;
    m_loading = true;
    // The views let go of their sources before the tables are destroyed, so no view is left
    // reading a freed table.
    viewGroups()->SetDataSource(nullptr);
    m_viewUsers->SetDataSource(nullptr);
    m_srcGroups->SetDataSet(nullptr);
    m_srcUsers->SetDataSet(nullptr);
    ReleaseTables();
    m_editing = Editing::None;
}

void TfrmSetGroupAndUserRights::ReleaseTables()
{
    // Only an active table that is not browsing is cancelled, so pending changes are dropped,
    // never posted.
    if (m_groups && m_groups->State() != DataSetState::Browse && m_groups->Active())
        m_groups->Cancel();
    if (m_users && m_users->State() != DataSetState::Browse && m_users->Active())
        m_users->Cancel();
    m_users.reset();
    m_groups.reset();
}

bool TfrmSetGroupAndUserRights::ResolvePendingEdit()
{
    if (m_editing == Editing::None)
        return true;
    const TkoModalResult answer =
        ShowMsgDlg(koApplicationTitle(), koShellText(_STR_RightsSaveQuestion), mtConfirmation, mbYesNoCancel);
    // Yes closes only if the post really ended the edit.
    if (answer == mrYes) {
        btnPostClick();
        // A save that failed leaves the edit open: the window stays, so nothing is lost.
        return m_editing == Editing::None;
    }
    if (answer == mrNo) {
        btnStornoClick();
        return true;
    }
    // Cancel, or dismissing the question, keeps the window open with the edit intact.
    return false;
}

bool TfrmSetGroupAndUserRights::FormCloseQuery()
{
    m_tree->setFocus();
    return ResolvePendingEdit();
}

void TfrmSetGroupAndUserRights::keyPressEvent(QKeyEvent *aEvent)
{
    // While editing, Esc cancels the edit instead of closing; otherwise the key goes to QDialog.
    if (aEvent->key() == Qt::Key_Escape && aEvent->modifiers() == Qt::NoModifier && m_editing != Editing::None) {
        btnStornoClick();
        aEvent->accept();
        return;
    }
    QDialog::keyPressEvent(aEvent);
}

void TfrmSetGroupAndUserRights::reject()
{
    // Esc, "Zavřít" and the window's close button all come here (a dialog's close is its rejection): an edit
    // is settled first.
    if (!FormCloseQuery())
        return;
    QDialog::reject();
}

// --- focus ---

bool TfrmSetGroupAndUserRights::UsersFocused() const
{
    return m_usersFocused;
}

void TfrmSetGroupAndUserRights::grdGroupsAndUsersFocusedViewChanged()
{
    // Only the row whose details are shown looks selected: the users' current row is highlighted only while
    // the users have the focus (a highlighted user beside the group's details would look like an empty user).
    if (QItemSelectionModel *users = m_viewUsers->selectionModel()) {
        const QModelIndex current = m_viewUsers->currentIndex();
        if (!UsersFocused())
            users->clearSelection();
        else if (current.isValid())
            users->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // The rights and labels then follow the level that now has the focus.
    if (UsersFocused())
        viewUsersFocusedRecordChanged();
    else
        viewGroupsFocusedRecordChanged();
}

TkonxTable *TfrmSetGroupAndUserRights::CurrentTable() const
{
    return UsersFocused() ? m_users.get() : m_groups.get();
}

int TfrmSetGroupAndUserRights::CurrentID(TkonxTable *aTable) const
{
    // -1 for a null or inactive table or one with no records; callers treat any negative result as
    // "no record".
    if (!aTable || !aTable->Active() || aTable->RecordCount() == 0)
        return -1;
    return aTable->FieldByName(QStringLiteral("ID"))->AsInteger();
}

int TfrmSetGroupAndUserRights::CurrentUserGroupID() const
{
    // -1 when there is no current user.
    if (CurrentID(m_users.get()) < 0)
        return -1;
    return m_users->FieldByName(QStringLiteral("GroupID"))->AsInteger();
}

void TfrmSetGroupAndUserRights::viewGroupsFocusedRecordChanged()
{
    if (m_loading)
        return;
    LoadGroupRights();
    GroupBrowseState();
}

void TfrmSetGroupAndUserRights::viewUsersFocusedRecordChanged()
{
    if (m_loading)
        return;
    LoadUserRights();
    UserBrowseState();
}

// --- rights into the tree ---

void TfrmSetGroupAndUserRights::LoadGroupRights()
{
    if (m_loading)
        return;
    const int id = CurrentID(m_groups.get());
    // With no current group the list is empty, so every function shows denied.
    const QStringList allowed =
        id < 0 ? QStringList() : StringToList(memoText(m_groups->FieldByName(QStringLiteral("AllowedFunctionNames"))->Value()));
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        const QString key = NodeKey(*it);
        if (key.isEmpty())
            continue;
        // The administrators' group shows every right allowed, whatever its list holds.
        SetNodeState(*it, containsKey(allowed, key) || id == AdministratorsID ? Allowed : Denied);
    }
}

void TfrmSetGroupAndUserRights::LoadUserRights()
{
    if (m_loading)
        return;
    const int id = CurrentID(m_users.get());
    QStringList added;
    QStringList removed;
    if (id >= 0) {
        added = StringToList(memoText(m_users->FieldByName(QStringLiteral("GroupAddFunctionNames"))->Value()));
        removed = StringToList(memoText(m_users->FieldByName(QStringLiteral("GroupDelFunctionNames"))->Value()));
    }
    // User 1 and the administrators' members may use everything, whatever their lists say.
    const bool administrator = id == 1 || (id >= 0 && CurrentUserGroupID() == AdministratorsID);
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        const QString key = NodeKey(*it);
        if (key.isEmpty())
            continue;
        // A key in neither list follows the group. A key found in both lists ends up denied,
        // because the removed list is checked last.
        int state = AsGroup;
        if (containsKey(added, key))
            state = Allowed;
        if (containsKey(removed, key))
            state = Denied;
        SetNodeState(*it, administrator ? Allowed : state);
    }
}

// --- states of the commands ---

void TfrmSetGroupAndUserRights::GroupBrowseState()
{
    m_editing = Editing::None;
    const int id = CurrentID(m_groups.get());
    // Browsing groups shows only the group's caption; the user labels are reset to "-".
    m_lblGroupCaption->setText(id < 0 ? QStringLiteral("-") : m_groups->FieldByName(QStringLiteral("Caption"))->AsString());
    m_lblUserName->setText(QStringLiteral("-"));
    m_lblUserFullName->setText(QStringLiteral("-"));
    m_btnStorno->setEnabled(false);
    m_btnPost->setEnabled(false);
    // Edit is only for a real group other than the administrators; the user commands stay off at
    // this level.
    m_btnEdit->setEnabled(id >= 0 && id != AdministratorsID);
    m_btnSetPassword->setEnabled(false);
    m_btnSetUserName->setEnabled(false);
    m_btnUserInfo->setEnabled(false);
    m_btnRefresh->setEnabled(true);
    m_grid->setEnabled(true);
}

void TfrmSetGroupAndUserRights::GroupEditState()
{
    m_editing = Editing::Group;
    m_btnStorno->setEnabled(true);
    m_btnPost->setEnabled(true);
    m_btnEdit->setEnabled(false);
    m_btnRefresh->setEnabled(false);
    // The grid is locked so the cursor cannot leave the record that is in edit.
    m_grid->setEnabled(false);
}

void TfrmSetGroupAndUserRights::UserBrowseState()
{
    m_editing = Editing::None;
    const int id = CurrentID(m_users.get());
    const int groupID = CurrentUserGroupID();
    QString groupCaption = QStringLiteral("-");
    if (m_groups && groupID >= 0) {
        const int idField = m_groups->FieldIndex(QStringLiteral("ID"));
        const int captionField = m_groups->FieldIndex(QStringLiteral("Caption"));
        // The user's group is found by scanning every group row; "-" stays if no row has that ID.
        for (int row = 0; row < m_groups->RecordCount(); ++row) {
            if (m_groups->ValueAt(row, idField).toInt() == groupID)
                groupCaption = m_groups->ValueAt(row, captionField).toString();
        }
    }
    m_lblGroupCaption->setText(groupCaption);
    m_lblUserName->setText(id < 0 ? QStringLiteral("-") : m_users->FieldByName(QStringLiteral("UserName"))->AsString());
    m_lblUserFullName->setText(QString());
    m_btnStorno->setEnabled(false);
    m_btnPost->setEnabled(false);
    // User 1 and members of the administrators' group cannot be edited, but their name and
    // password can still be changed.
    m_btnEdit->setEnabled(id >= 0 && id != 1 && groupID != AdministratorsID);
    m_btnSetPassword->setEnabled(id >= 0);
    m_btnSetUserName->setEnabled(id >= 0);
    m_btnUserInfo->setEnabled(id >= 0 && id != 1);
    m_btnRefresh->setEnabled(true);
    m_grid->setEnabled(true);
}

void TfrmSetGroupAndUserRights::UserEditState()
{
    m_editing = Editing::User;
    m_btnStorno->setEnabled(true);
    m_btnPost->setEnabled(true);
    // While a user is edited, every other user command is off.
    for (QAction *action : {m_btnEdit, m_btnRefresh, m_btnSetPassword, m_btnSetUserName, m_btnUserInfo})
        action->setEnabled(false);
    m_grid->setEnabled(false);
}

// --- commands ---

void TfrmSetGroupAndUserRights::ShowError(const QString &aText)
{
    ShowMsgDlg(koApplicationTitle(), aText, mtError, {mbOK});
}

void TfrmSetGroupAndUserRights::btnEditClick()
{
    // The same conditions are checked again, so a direct call while loading, during an edit or
    // with the command off does nothing.
    if (m_loading || m_editing != Editing::None || !m_btnEdit->isEnabled())
        return;
    TkonxTable *table = CurrentTable();
    const int id = CurrentID(table);
    if (id < 0)
        return;
    // The administrators keep every right: the command is off for them, and a call past it changes nothing.
    if (UsersFocused() ? id == 1 || CurrentUserGroupID() == AdministratorsID : id == AdministratorsID)
        return;
    try {
        table->Edit();
    } catch (const std::exception &error) {
        ShowError(koErrorText(error));
        return;
    }
    if (UsersFocused()) {
        // The lamps are reloaded from the record as it stands in edit mode, and the matching edit
        // state locks the grid.
        LoadUserRights();
        UserEditState();
    } else {
        LoadGroupRights();
        GroupEditState();
    }
}

void TfrmSetGroupAndUserRights::tvFuntionsClick(QTreeWidgetItem *aNode)
{
    // Clicks count only while editing and only on function nodes; category nodes are ignored.
    if (m_loading || !m_btnPost->isEnabled() || m_editing == Editing::None || NodeKey(aNode).isEmpty())
        return;
    const int state = NodeStateOf(aNode);
    if (m_editing == Editing::Group) {
        // A group toggles between allowed and denied. A denial spreads to the whole subtree, and
        // an allowance lights every function above: allowing a child also allows its parent.
        if (state == Allowed) {
            SetNodeState(aNode, Denied);
            SetStateBelow(aNode, Denied);
        } else {
            SetNodeState(aNode, Allowed);
            AllowAbove(aNode);
        }
        return;
    }
    // A user cycles allowed → denied → as group → allowed. Denied and as-group spread down the
    // subtree, and allowed spreads up.
    if (state == Allowed) {
        SetNodeState(aNode, Denied);
        SetStateBelow(aNode, Denied);
    } else if (state == Denied) {
        SetNodeState(aNode, AsGroup);
        SetStateBelow(aNode, AsGroup);
    } else {
        SetNodeState(aNode, Allowed);
        AllowAbove(aNode);
    }
}

void TfrmSetGroupAndUserRights::btnPostClick()
{
    if (m_editing == Editing::None)
        return;
    // Keys that no node of the tree stands for (modules not loaded now, functions not under rights) are not
    // the tree's to drop: they are kept as they were.
    const QStringList shown = TreeKeys();
    // Returns the stored keys that have no node: with a stored list of A and X, where X has no
    // node, and lamps allowing A and B, the saved list is A, B, X.
    const auto keptFrom = [&shown](const QString &aList) {
        QStringList kept;
        for (const QString &key : StringToList(aList)) {
            if (!key.isEmpty() && !containsKey(shown, key))
                kept << key;
        }
        return kept;
    };
    try {
        if (m_editing == Editing::Group) {
            Field *allowed = m_groups->FieldByName(QStringLiteral("AllowedFunctionNames"));
            setMemo(allowed, ListToString(KeysInState(Allowed) + keptFrom(memoText(allowed->Value()))));
            // If Post throws, the browse state below is skipped, so the record and the commands
            // stay in edit.
            m_groups->Post();
            GroupBrowseState();
        } else {
            Field *added = m_users->FieldByName(QStringLiteral("GroupAddFunctionNames"));
            Field *removed = m_users->FieldByName(QStringLiteral("GroupDelFunctionNames"));
            const QStringList keepAdded = keptFrom(memoText(added->Value()));
            const QStringList keepRemoved = keptFrom(memoText(removed->Value()));
            // Keys whose lamps show as-group go into neither list.
            setMemo(added, ListToString(KeysInState(Allowed) + keepAdded));
            setMemo(removed, ListToString(KeysInState(Denied) + keepRemoved));
            m_users->Post();
            UserBrowseState();
        }
    } catch (const koDBRecordChanged &) {
        // Another administrator saved this group or user meanwhile: the edit is dropped and the rights are
        // shown as they are stored now, to be changed again on top of theirs.
        ShowMsgDlg(koApplicationTitle(), koShellText(_STR_RightsChangedMeanwhile), mtWarning, {mbOK});
        // The cancel comes first because it ends the edit, and btnRefreshClick refuses to run
        // while one is open.
        btnStornoClick();
        btnRefreshClick();
    } catch (const std::exception &error) {
        // The record stays in edit with the tree as it is: the person may try again or cancel.
        ShowError(koErrorText(error));
    }
}

void TfrmSetGroupAndUserRights::btnStornoClick()
{
    if (m_editing == Editing::None)
        return;
    // Kept locally because m_editing is cleared before the branch below chooses a level.
    const Editing editing = m_editing;
    TkonxTable *table = editing == Editing::Group ? m_groups.get() : m_users.get();
    try {
        if (table && table->State() != DataSetState::Browse)
            table->Cancel();
    } catch (const std::exception &error) {
        ShowError(koErrorText(error));
    }
    // Cleared even if Cancel threw, so the window always leaves edit mode.
    m_editing = Editing::None;
    if (editing == Editing::Group) {
        LoadGroupRights();
        GroupBrowseState();
    } else {
        LoadUserRights();
        UserBrowseState();
    }
}

void TfrmSetGroupAndUserRights::btnRefreshClick()
{
    // Refused during an edit and when no tables are open.
    if (m_editing != Editing::None || !m_groups || !m_users)
        return;
    try {
        m_groups->Refresh();
        m_users->Refresh();
        m_grid->Control()->RefreshDetails();
    } catch (const std::exception &error) {
        ShowError(koErrorText(error));
    }
    // Runs even after a failed refresh, so the labels, commands and lamps match whatever the
    // tables now hold.
    grdGroupsAndUsersFocusedViewChanged();
}

void TfrmSetGroupAndUserRights::btnSetPasswordClick()
{
    // Only for a focused user outside an edit, and only when a login-and-rights object exists.
    if (m_editing != Editing::None || !UsersFocused() || !m_moduleManager || !m_moduleManager->koLoginAndRights())
        return;
    const int id = CurrentID(m_users.get());
    if (id < 0)
        return;
    try {
        koChangeUserPassword(*m_moduleManager->koLoginAndRights(), id, this);
    } catch (const std::exception &error) {
        ShowError(koErrorText(error));
    }
}

void TfrmSetGroupAndUserRights::btnSetUserNameClick()
{
    if (m_editing != Editing::None || !UsersFocused() || !m_moduleManager || !m_moduleManager->koLoginAndRights())
        return;
    const int id = CurrentID(m_users.get());
    if (id < 0)
        return;
    QString name;
    {
        // The dialog lives only in this block, so it is destroyed before the server is called;
        // Storno returns with nothing changed.
        TfrmSetUserName dialog(this);
        dialog.SetLoginName(m_users->FieldByName(QStringLiteral("UserName"))->AsString());
        if (dialog.exec() != QDialog::Accepted)
            return;
        name = dialog.GetLoginName();
    }
    try {
        m_moduleManager->koLoginAndRights()->UserAccountChangeName(id, name);
    } catch (const std::exception &error) {
        ShowError(koErrorText(error));
    }
    // The list shows the name as stored, whatever happened.
    try {
        m_users->Refresh();
        // Locate by ID puts the cursor back on the same user after the refresh.
        m_users->Locate(QStringLiteral("ID"), id);
    } catch (const std::exception &error) {
        ShowError(koErrorText(error));
    }
    // Reloads that user's labels and lamps.
    viewUsersFocusedRecordChanged();
}
