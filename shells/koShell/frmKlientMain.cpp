/*
 * Builds and drives the client's main window. The grid has a category level with the function rows
 * nested under it, and it sits beside a side bar and a small menu whose entries share the same
 * handlers. The catalogue is bound to the module data on the first visible activation only. A
 * click on a caption or Enter runs the current function through the module manager while the
 * window is hidden. Hover state (m_linkHover, m_hoveredRow) is fed by mouse moves and the
 * viewport's Leave event and read by the style callback to underline one caption. The
 * administrator commands check the user's rights again when they run.
 */
#include "frmKlientMain.h"

#include "koModuleData.h"
#include "koSideBar.h"
#include "koResStrShell.h"
#include "koResStrWindows.h"
#include "frmExportProgress.h"
#include "frmSetGroupAndUserRights.h"
#include "frmSetPasswordUnit.h"
#include "koShellCommands.h"
#include "koShellText.h"

#include <koApplicationServices.h>
#include <koProxyInfo.h>
#include <koErrorDialog.h>
#include <koFormHeader.h>
#include <koFormSaver.h>
#include <koGrid.h>
#include <koLoadable.h>
#include <koDatabaseServer.h>
#include <koLoginAndRights.h>
#include <koModuleKinds.h>
#include <koModuleManager.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QVBoxLayout>

TfrmKlientMain::TfrmKlientMain(TkoModuleManager *aModuleManager, QWidget *aParent)
    : QMainWindow(aParent)
    , m_moduleManager(aModuleManager)
{
    setObjectName(QStringLiteral("frmKlientMain"));
    setWindowTitle(koShellText(_STR_KlientCaption));
    m_formSaver = new TkoFormSaver(this);
    m_formSaver->setObjectName(QStringLiteral("koFormSaver"));
    m_formSaver->OnGetApplication = [](QObject *, QString &aAppName, QString &aVersion) {
        aAppName = QStringLiteral("Klient");
        aVersion = QStringLiteral("2.20");
    };

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new TkoFormHeader(central);
    m_header->setObjectName(QStringLiteral("koFormHeader"));
    m_header->SetHeaderCaption(koShellText(_STR_KlientHeader));
    m_header->SetHeaderPicture(koShellHeaderPicture());
    layout->addWidget(m_header);
    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    layout->addLayout(body, 1);
    setCentralWidget(central);

    // These create m_navBar and m_grdFunctions, so they must run before the lines below add those
    // widgets to the layouts.
    CreateNavBar();
    CreateGrid();
    CreateMenu();
    body->addWidget(m_navBar);
    auto *catalogue = new QVBoxLayout;
    catalogue->setContentsMargins(0, 0, 0, 0);
    m_lblNoFunctions = new QLabel(koShellText(_STR_NoFunctions), central);
    m_lblNoFunctions->setObjectName(QStringLiteral("lblNoFunctions"));
    m_lblNoFunctions->setWordWrap(true);
    m_lblNoFunctions->setMargin(16);
    m_lblNoFunctions->setStyleSheet(QStringLiteral("font-size: 11pt; background: #fff8d0;"));
    m_lblNoFunctions->hide();
    catalogue->addWidget(m_lblNoFunctions);
    catalogue->addWidget(m_grdFunctions, 1);
    body->addLayout(catalogue, 1);
    resize(820, 560);
    koFormLoaded(this);
}

TfrmKlientMain::~TfrmKlientMain() = default;

TdmModuleData *TfrmKlientMain::ModuleData() const
{
    // m_moduleData is a QPointer: once a set data module is destroyed, this falls back to the
    // global dmModuleData.
    return m_moduleData ? m_moduleData.data() : dmModuleData;
}

GridView *TfrmKlientMain::tblViewFunctionsCategory() const
{
    return m_grdFunctions->View(0);
}

GridView *TfrmKlientMain::tblViewFunctionsNames() const
{
    return m_functionsView;
}

void TfrmKlientMain::CreateGrid()
{
    m_grdFunctions = new TkoGrid(this);
    m_grdFunctions->setObjectName(QStringLiteral("grdFunctions"));
    GridView *categories = m_grdFunctions->View(0);
    categories->setObjectName(QStringLiteral("tblViewFunctionsCategory"));
    GridColumn category(QStringLiteral("colCategory"), QStringLiteral("Category"),
                        koShellText(_STR_AvailableFunctions));
    category.width = 400;
    categories->AddColumn(category);
    categories->SetColumnAutoWidth(true);
    categories->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The list of categories is not a table to arrange: no moving, sizing, sorting or filtering by the user.
    categories->header()->setSectionsMovable(false);
    categories->header()->setSectionsClickable(false);
    categories->header()->setContextMenuPolicy(Qt::NoContextMenu);
    categories->SetSortKeys({GridSortKey{0, Qt::AscendingOrder}});
    QFont bold = categories->font();
    bold.setBold(true);
    categories->setFont(bold);

    // Adds the function level to the grid with the ID and CategoryID fields. The nested level
    // display set at the end of this method shows these rows inside the category rows.
    m_functionsView = m_grdFunctions->AddView(QStringLiteral("tblViewFunctionsNames"), koShellText(_STR_FLD_Function),
                                              QStringLiteral("ID"), QStringLiteral("CategoryID"));
    GridView *functions = m_functionsView;
    GridColumn image(QStringLiteral("colImage"), QStringLiteral("Image"), QString(), GridCellKind::Picture);
    image.width = 22;
    image.canFocus = false;
    functions->AddColumn(image);
    GridColumn caption(QStringLiteral("colCaption"), QStringLiteral("Caption"), koShellText(_STR_FLD_Function));
    caption.width = 330;
    // The picture was added as column 0, so the caption is column 1. The style callback,
    // incremental search, sort key and hover test all use this index, so reordering the columns
    // means updating it.
    m_captionColumn = 1;
    functions->AddColumn(caption);
    GridColumn description(QStringLiteral("colDescription"), QStringLiteral("Description"),
                           koShellText(_STR_FLD_Description), GridCellKind::Memo);
    description.width = 360;
    functions->AddColumn(description);
    functions->SetHeaderVisible(false);
    functions->SetCellAutoHeight(true);
    // The picture keeps its width; the description takes what is left.
    functions->SetColumnAutoWidth(false);
    functions->header()->setStretchLastSection(true);
    functions->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    functions->SetIncSearchColumn(m_captionColumn);
    functions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    functions->setSelectionBehavior(QAbstractItemView::SelectRows);
    functions->SetSortKeys({GridSortKey{m_captionColumn, Qt::AscendingOrder}});
    functions->onCellClick = [this](int aRow, int aColumn) { tblViewFunctionsNamesCellClick(aRow, aColumn); };
    functions->onKeyDown = [this](QKeyEvent *aEvent, bool &aHandled) { tblViewFunctionsNamesKeyDown(aEvent, aHandled); };
    functions->onMouseMove = [this](const GridHitInfo &aHit, QMouseEvent *) { tblViewFunctionsNamesMouseMove(aHit); };
    // The mouse also passes over the category rows, where no caption is a link.
    categories->onMouseMove = functions->onMouseMove;
    functions->onGetContentStyle = [this](int aRow, int aColumn, GridCellStyle &aStyle) {
        if (aColumn != m_captionColumn)
            return;
        // Captions read as links; the hovered one is underlined.
        aStyle.textColor = QColor(0x1c, 0x4f, 0x8c);
        aStyle.font = m_functionsView->font();
        // Only the row in m_hoveredRow is underlined, and only while m_linkHover is set, so no
        // link shows before the catalogue is filled or while a function runs.
        aStyle.font.setUnderline(m_linkHover && aRow == m_hoveredRow);
        aStyle.fontSet = true;
    };
    // The functions are listed under their categories, in the categories' view.
    m_grdFunctions->Control()->SetLevelDisplay(0, GridLevelDisplay::Nested);
    // The filter is installed on the viewport so that eventFilter sees its Leave event and drops
    // the hover.
    functions->HostView()->viewport()->installEventFilter(this);
}

void TfrmKlientMain::CreateNavBar()
{
    m_navBar = new TkoSideBar(this);
    m_navBar->setObjectName(QStringLiteral("dxNavBar"));
    m_navBar->setFixedWidth(210);
    TkoSideBarGroup *user = m_navBar->AddGroup(QStringLiteral("grpLoggedUser"), koShellText(_STR_GrpLoggedUser));
    m_nbiChangePassword = user->AddItem(QStringLiteral("nbiChangePassword"), koShellText(_STR_ChangePassword));
    m_nbiLogout = user->AddItem(QStringLiteral("nbiLogout"), koShellText(_STR_Logout));
    m_grpForAdministrator =
        m_navBar->AddGroup(QStringLiteral("grpForAdministrator"), koShellText(_STR_GrpAdministration));
    m_nbiPristupovaPrava =
        m_grpForAdministrator->AddItem(QStringLiteral("nbiPristupovaPrava"), koShellText(_STR_RightsAndPasswords));
    m_nbiZalohovaniDat =
        m_grpForAdministrator->AddItem(QStringLiteral("nbiZalohovaniDat"), koShellText(_STR_DataBackup));
    m_nbiSetupProxy = m_grpForAdministrator->AddItem(QStringLiteral("nbiSetupProxy"), koShellText(_STR_ProxySetup));
    TkoSideBarGroup *info = m_navBar->AddGroup(QStringLiteral("grpInformation"), koShellText(_STR_GrpInformation));
    auto *versionRow = new QWidget(info);
    auto *versionLayout = new QHBoxLayout(versionRow);
    versionLayout->setContentsMargins(4, 2, 4, 2);
    versionLayout->addWidget(new QLabel(koShellText(_STR_CurrentVersion), versionRow));
    m_lblAktualniVerze = new QLabel(versionRow);
    m_lblAktualniVerze->setWordWrap(true);
    m_lblAktualniVerze->setObjectName(QStringLiteral("lblAktualniVerze"));
    QFont bold = m_lblAktualniVerze->font();
    bold.setBold(true);
    m_lblAktualniVerze->setFont(bold);
    versionLayout->addWidget(m_lblAktualniVerze, 1);
    info->AddWidget(versionRow);

    connect(m_nbiChangePassword, &QAction::triggered, this, &TfrmKlientMain::nbiChangePasswordClick);
    connect(m_nbiLogout, &QAction::triggered, this, &TfrmKlientMain::nbiLogoutClick);
    connect(m_nbiPristupovaPrava, &QAction::triggered, this, &TfrmKlientMain::nbiPristupovaPravaClick);
    connect(m_nbiZalohovaniDat, &QAction::triggered, this, &TfrmKlientMain::nbiZalohovaniDatClick);
    connect(m_nbiSetupProxy, &QAction::triggered, this, &TfrmKlientMain::nbiSetupProxyClick);
}

void TfrmKlientMain::CreateMenu()
{
    QMenu *user = menuBar()->addMenu(koShellText(_STR_MenuUser));
    user->setObjectName(QStringLiteral("mnuUser"));
    // The entries of the menu bar do what the side bar's items of the same names do.
    m_mnuChangePassword = user->addAction(koShellText(_STR_ChangePassword));
    m_mnuChangePassword->setObjectName(QStringLiteral("mnuChangePassword"));
    m_mnuLogout = user->addAction(koShellText(_STR_Logout));
    m_mnuLogout->setObjectName(QStringLiteral("mnuLogout"));
    connect(m_mnuChangePassword, &QAction::triggered, this, &TfrmKlientMain::nbiChangePasswordClick);
    connect(m_mnuLogout, &QAction::triggered, this, &TfrmKlientMain::nbiLogoutClick);
}

bool TfrmKlientMain::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    // The mouse left the function view: no caption is hovered any more.
    if (aEvent->type() == QEvent::Leave && m_functionsView && aWatched == m_functionsView->HostView()->viewport())
        SetHoveredRow(-1);
    return QMainWindow::eventFilter(aWatched, aEvent);
}

bool TfrmKlientMain::event(QEvent *aEvent)
{
    // Each activation calls FormActivate, but only the first one that finds the window visible
    // does any work.
    if (aEvent->type() == QEvent::WindowActivate)
        FormActivate();
    return QMainWindow::event(aEvent);
}

void TfrmKlientMain::showEvent(QShowEvent *aEvent)
{
    QMainWindow::showEvent(aEvent);
    FormShow();
    // Activation may not follow a show on every platform; the catalogue must be there either way. It is filled
    // from the event loop: a show before the loop runs (the program entry) must not process events itself.
    QMetaObject::invokeMethod(this, &TfrmKlientMain::FormActivate, Qt::QueuedConnection);
}

void TfrmKlientMain::FormShow()
{
    TkoMainModule *mainModule =
        m_moduleManager ? m_moduleManager->koModuleCollection().GetkoMainModule() : nullptr;
    const QString installed = mainModule ? mainModule->TriggerGetInstalledVersion() : QString();
    // Without a main module (or one that names no version) the program's own version is what is known.
    m_lblAktualniVerze->setText(installed.trimmed().isEmpty()
                                    ? koShellText(_STR_NoMainModuleVersion).arg(koShellText(_STR_ShellVersion))
                                    : installed);
}

void TfrmKlientMain::FormActivate()
{
    // The flag is cleared only after these checks pass. An activation while hidden or while a
    // function runs leaves the fill for a later activation.
    if (!m_firstActivation || m_running || !isVisible())
        return;
    m_firstActivation = false;
    TdmModuleData *data = ModuleData();
    if (data) {
        // The data is refreshed before the views are bound. ExpandAll opens every category so all
        // functions show, and the focus goes to the first category.
        data->RefreshModuleData();
        tblViewFunctionsCategory()->SetDataSource(data->srcSznCategories);
        m_functionsView->SetDataSource(data->srcSznFunctions);
        m_grdFunctions->Control()->ExpandAll();
        tblViewFunctionsCategory()->First();
        tblViewFunctionsCategory()->setFocus();
    }
    // A user whose rights name no function yet is told why the catalogue is empty and whom to ask.
    m_lblNoFunctions->setVisible(!data || data->memSznFunctions->IsEmpty());
    m_linkHover = true;
    // Evaluated once, on the first activation, so the group follows the rights the user had at
    // that moment.
    m_grpForAdministrator->setVisible(m_moduleManager && m_moduleManager->GetCurrentUserIsAdmin());
    UpdateChangePasswordEnabled();
}

void TfrmKlientMain::UpdateChangePasswordEnabled()
{
    TkoMainModule *mainModule =
        m_moduleManager ? m_moduleManager->koModuleCollection().GetkoMainModule() : nullptr;
    // Without a main module the command stays enabled; otherwise the main module decides for the
    // current user ID.
    bool enabled = true;
    if (mainModule && m_moduleManager)
        enabled = mainModule->TriggerUserCanChangePassword(m_moduleManager->GetCurrentUserID());
    m_nbiChangePassword->setEnabled(enabled);
    m_mnuChangePassword->setEnabled(enabled);
}

void TfrmKlientMain::tblViewFunctionsNamesCellClick(int aRow, int aColumn)
{
    Q_UNUSED(aColumn);
    if (aRow < 0)
        return;
    RunCurrentFunction();
}

void TfrmKlientMain::tblViewFunctionsNamesKeyDown(QKeyEvent *aEvent, bool &aHandled)
{
    if (aEvent->key() != Qt::Key_Return && aEvent->key() != Qt::Key_Enter)
        return;
    // Enter is consumed even when no row is focused, in which case nothing runs.
    aHandled = true;
    if (m_functionsView->FocusedRow() >= 0)
        RunCurrentFunction();
}

void TfrmKlientMain::RunCurrentFunction()
{
    TdmModuleData *data = ModuleData();
    // m_running blocks a second run while CallProcedure is still inside a function. The module and
    // function names come from the dataset's current record; the row argument of the click handler
    // is not used for this.
    if (m_running || !data || !m_moduleManager || data->memSznFunctions->IsEmpty())
        return;
    const QString moduleName = data->memSznFunctions->FieldByName(QStringLiteral("ModuleName"))->AsString();
    const QString functionName = data->memSznFunctions->FieldByName(QStringLiteral("FunctionName"))->AsString();
    m_linkHover = false;
    m_running = true;
    // While the catalogue is hidden, a module's own window that closes is not the program's last one.
    const bool quitOnLastWindowClosed = QGuiApplication::quitOnLastWindowClosed();
    // The previous setting is saved here and restored after the call, on both the success and the
    // failure path.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    hide();
    QString failure;
    try {
        // Exceptions are caught and turned into text, so the window is always shown again and the
        // flags reset. A failure whose text is empty shows no message.
        m_moduleManager->CallProcedure(nullptr, moduleName, functionName, {});
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = koShellText(_STR_FunctionFailed);
    }
    // The window comes back before anything is said about a failure.
    show();
    QGuiApplication::setQuitOnLastWindowClosed(quitOnLastWindowClosed);
    m_running = false;
    m_linkHover = true;
    if (!failure.isEmpty())
        ShowMsgDlg(koApplicationTitle(), failure, mtError, {mbOK});
}

void TfrmKlientMain::tblViewFunctionsNamesMouseMove(const GridHitInfo &aHit)
{
    if (!m_linkHover)
        return;
    const bool onCaption =
        aHit.view == m_functionsView && aHit.area == GridHitInfo::Cell && aHit.column == m_captionColumn;
    m_functionsView->HostView()->viewport()->setCursor(onCaption ? Qt::PointingHandCursor : Qt::ArrowCursor);
    SetHoveredRow(onCaption ? aHit.row : -1);
}

void TfrmKlientMain::SetHoveredRow(int aRow)
{
    // Only rows that change are repainted. Moving from row 2 to row 5 repaints 2 and 5; leaving
    // the view (-1) repaints only 2.
    if (aRow == m_hoveredRow)
        return;
    const int previous = m_hoveredRow;
    m_hoveredRow = aRow;
    if (previous >= 0)
        m_functionsView->RepaintRow(previous);
    if (aRow >= 0)
        m_functionsView->RepaintRow(aRow);
}

void TfrmKlientMain::nbiChangePasswordClick()
{
    // Without a login object nothing happens. An error from the dialog is shown, not passed up.
    if (!m_moduleManager || !m_moduleManager->koLoginAndRights())
        return;
    try {
        koChangeOwnPassword(*m_moduleManager->koLoginAndRights(), this);
    } catch (const std::exception &error) {
        koShowErrorDialog(QString::fromUtf8(error.what()));
    }
}

void TfrmKlientMain::nbiLogoutClick()
{
    // Logging out is closing the window, which lets closeEvent notify the modules.
    close();
}

void TfrmKlientMain::nbiPristupovaPravaClick()
{
    // The side bar shows the command to administrators only; the check holds whatever shows it.
    if (!m_moduleManager || !m_moduleManager->GetCurrentUserIsAdmin())
        return;
    TfrmSetGroupAndUserRights rights(m_moduleManager, this);
    rights.exec();
}

void TfrmKlientMain::nbiZalohovaniDatClick()
{
    // The guards repeat the side bar's admin check and also require a database server. An empty
    // folder means the user cancelled.
    if (!m_moduleManager || !m_moduleManager->GetCurrentUserIsAdmin() || !m_moduleManager->koDatabaseServer())
        return;
    const QString folder = koChooseBackupFolder(this);
    if (folder.isEmpty())
        return;
    SetBusyState();
    // The guard brings back the ready state even if koBackupData throws.
    const auto ready = qScopeGuard([this] { SetReadyState(); });
    koBackupData(*m_moduleManager->koDatabaseServer(), folder, this);
}

void TfrmKlientMain::nbiSetupProxyClick()
{
    // The proxy loader asks for the administrator, shows the dialog and saves the user's settings.
    if (koProxyInfo)
        koProxyInfo->Edit();
}

void TfrmKlientMain::SetBusyState()
{
    // Override cursors stack, so each SetBusyState needs exactly one SetReadyState to undo it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (QAction *action : {m_nbiChangePassword, m_nbiLogout, m_nbiPristupovaPrava, m_nbiZalohovaniDat,
                            m_nbiSetupProxy, m_mnuChangePassword, m_mnuLogout})
        action->setEnabled(false);
    m_grdFunctions->setEnabled(false);
}

void TfrmKlientMain::SetReadyState()
{
    // The change-password entries are left out of this list; UpdateChangePasswordEnabled sets them
    // from the main module's answer instead.
    for (QAction *action : {m_nbiLogout, m_nbiPristupovaPrava, m_nbiZalohovaniDat, m_nbiSetupProxy, m_mnuLogout})
        action->setEnabled(true);
    UpdateChangePasswordEnabled();
    m_grdFunctions->setEnabled(true);
    QApplication::restoreOverrideCursor();
}

void TfrmKlientMain::closeEvent(QCloseEvent *aEvent)
{
    // Every module is told, the last loaded first; closing is always allowed.
    if (m_moduleManager) {
        try {
            // A module's exception is shown and the close still goes ahead.
            m_moduleManager->TriggerToBeDestroyed();
        } catch (const std::exception &error) {
            koShowErrorDialog(QString::fromUtf8(error.what()));
        }
    }
    aEvent->accept();
}
