/*
 * The main administration window: a grid of installed modules grouped by type, with two detail
 * cards and a navigator, and commands to add and remove packages, back up and repair data, set
 * rights and run the update wizard. Every command brackets its work in BeginBusy and EndBusy, a
 * counter whose first and last steps disable the menus, toolbar and grid and set or restore the
 * wait cursor. Each activation or show reaches FormActivate, which refreshes the list from the
 * module data. In script mode the first such activation starts a zero-interval timer that runs the
 * command file line by line and then reports an exit code through OnScriptFinished. Removing a
 * package unloads every package, uninstalls the one chosen and loads the others again.
 */
#include "frmAdminMain.h"

#include "frmAddModule.h"
#include "frmAdminAutoUpdate.h"
#include "frmAdminAbout.h"
#include "frmDataRepair.h"
#include "frmExportProgress.h"
#include "frmSetGroupAndUserRights.h"
#include "frmSplashUnit.h"
#include "frmTextProgressUnit.h"
#include "koConstUnit.h"
#include "koKlientUtilsUnit.h"
#include "koModuleData.h"
#include "koResStrUpdate.h"
#include "koResStrWindows.h"
#include "koScriptMessagePresenter.h"
#include "koShellCommands.h"
#include "koShellText.h"

#include <koApplicationServices.h>
#include <koCustomModule.h>
#include <koErrorDialog.h>
#include <koException.h>
#include <koFormDataController.h>
#include <koFormHeader.h>
#include <koFormSaver.h>
#include <koGrid.h>
#include <koGridCardView.h>
#include <koGridNavigator.h>
#include <koLoadable.h>
#include <koModuleManager.h>
#include <koSettingsStore.h>
#include <koSystemLibrary.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScopeGuard>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtDebug>

#include <algorithm>

#include <cstdio>

namespace {

// Script lines are matched by prefix with startsWith. The add-modules command is looked for only
// on the first line, where ScriptLines acts on it; RunScriptCommand matches none of these to it,
// so that line itself does nothing.
const QString UninstallAllCommand = QStringLiteral("UNINSTALL all");
const QString InstallCommand = QStringLiteral("INSTALL");
const QString RepairDataCommand = QStringLiteral("REPAIR DATA");
const QString AddModulesCommand = QStringLiteral("ADD MODULES INSTALL TO END");

// A file name from a script as a plain name: whatever folder the line gives is dropped, so that a script can
// only name a package of the Modules folder.
QString plainFileName(const QString &aFileName)
{
    // Both separators count, and the later one wins: "sub/dir\\pkg.so" gives "pkg.so". A name
    // without either separator makes both indexes -1 and is returned as it is.
    const qsizetype slash = std::max(aFileName.lastIndexOf(QLatin1Char('/')), aFileName.lastIndexOf(QLatin1Char('\\')));
    return slash < 0 ? aFileName : aFileName.mid(slash + 1);
}

} // namespace

TfrmAdminMain::TfrmAdminMain(TkoModuleManager *aModuleManager, QWidget *aParent)
    : QMainWindow(aParent)
    , m_moduleManager(aModuleManager)
{
    setObjectName(QStringLiteral("frmAdminMain"));
    setWindowTitle(koShellText(_STR_AdminCaption));
    setMinimumWidth(400);
    m_formSaver = new TkoFormSaver(this);
    m_formSaver->setObjectName(QStringLiteral("koFormSaver"));
    // Whenever the form saver asks, it gets a fixed application name and version.
    m_formSaver->OnGetApplication = [](QObject *, QString &aAppName, QString &aVersion) {
        aAppName = QStringLiteral("koAdmin");
        aVersion = QStringLiteral("2.20");
    };
    m_tmrUpdate = new QTimer(this);
    m_tmrUpdate->setObjectName(QStringLiteral("tmrUpdate"));
    // The script runs as soon as the event loop is free after the first activation (the window shown and
    // painted); a fixed wait would only delay an unattended installation.
    m_tmrUpdate->setInterval(0);
    m_tmrUpdate->setSingleShot(true);
    connect(m_tmrUpdate, &QTimer::timeout, this, &TfrmAdminMain::tmrUpdateTimer);
    // Default handlers that a caller may replace. Ending the script ends the event loop with the
    // script's exit code. The updater starts detached, with its own folder as the working folder,
    // and the handler returns whether it started.
    OnScriptFinished = [](int aExitCode) { QCoreApplication::exit(aExitCode); };
    OnStartUpdater = [](const QString &aProgram) {
        return QProcess::startDetached(aProgram, {}, QFileInfo(aProgram).absolutePath());
    };

    // From top to bottom: the header, the grid, the navigator and a hidden "no modules" label. The
    // grid and the label both stretch, and UpdateGridVisibility shows either the grid and
    // navigator or the label.
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new TkoFormHeader(central);
    m_header->setObjectName(QStringLiteral("koFormHeader"));
    m_header->SetHeaderCaption(koShellText(_STR_AdminHeader));
    m_header->SetHeaderPicture(koShellHeaderPicture());
    layout->addWidget(m_header);
    // CreateActions must run before CreateMenus, which adds the action pointers. CreateGrid must
    // run before the layout lines below, which add m_grdSznModulu and m_navigator.
    CreateActions();
    CreateMenus();
    CreateGrid();
    layout->addWidget(m_grdSznModulu, 1);
    layout->addWidget(m_navigator);
    m_lblEmpty = new QLabel(koShellText(_STR_NoModulesInstalled), central);
    m_lblEmpty->setObjectName(QStringLiteral("lblEmpty"));
    m_lblEmpty->setAlignment(Qt::AlignCenter);
    m_lblEmpty->setWordWrap(true);
    m_lblEmpty->hide();
    layout->addWidget(m_lblEmpty, 1);
    setCentralWidget(central);
    resize(900, 620);
    koFormLoaded(this);
    // m_controller exists only after CreateGrid. RestoreMenuLayout must follow the toolbar's
    // creation, because Qt's restoreState applies saved state to existing toolbars found by object
    // name.
    m_controller->SetStandardizeGridDBTableView(true);
    RestoreMenuLayout();
    koPlaceForm(this, m_formSaver);
}

TfrmAdminMain::~TfrmAdminMain()
{
    // A window that goes while busy (the program ends) must not leave the hourglass behind.
    if (m_busyCount > 0)
        QApplication::restoreOverrideCursor();
}

TdmModuleData *TfrmAdminMain::ModuleData() const
{
    // Returns this window's own module data when it is set, otherwise the shared dmModuleData. The
    // result may be null, and every caller checks it.
    return m_moduleData ? m_moduleData.data() : dmModuleData;
}

GridView *TfrmAdminMain::viewSznModulu() const
{
    return m_grdSznModulu->View(0);
}

void TfrmAdminMain::SetScript(const QString &aScriptFileName)
{
    // An empty file name turns script mode off.
    m_scriptMode = !aScriptFileName.isEmpty();
    m_scriptFileName = aScriptFileName;
}

// The caption is a text resource passed through koShellText. Window-context shortcuts fire only
// while this window is active.
QAction *TfrmAdminMain::NewAction(const char *aName, const char *aCaption, const QKeySequence &aShortcut)
{
    auto *action = new QAction(koShellText(aCaption), this);
    action->setObjectName(QString::fromLatin1(aName));
    action->setShortcut(aShortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    return action;
}

void TfrmAdminMain::CreateActions()
{
    m_actAdd = NewAction("actAdd", _STR_CmdAdd, QKeySequence(Qt::Key_Insert));
    // Removing takes every module installed after the chosen one: no key may do it by accident.
    m_actRemove = NewAction("actRemove", _STR_CmdRemove, QKeySequence());
    // End closes the window through closeEvent, which refuses while the window is busy.
    m_actEnd = NewAction("actEnd", _STR_CmdEnd, QKeySequence());
    m_actBackup = NewAction("actBackup", _STR_CmdBackup, QKeySequence(Qt::CTRL | Qt::Key_B));
    m_actRepair = NewAction("actRepair", _STR_CmdRepair, QKeySequence(Qt::CTRL | Qt::Key_U));
    m_actRights = NewAction("actRights", _STR_CmdRights, QKeySequence(Qt::CTRL | Qt::Key_R));
    m_actAutoUpdate = NewAction("actAutoUpdate", _STR_CmdAutoUpdate, QKeySequence(Qt::CTRL | Qt::Key_T));
    m_actHelp = NewAction("actHelp", _STR_CmdHelp, QKeySequence(Qt::Key_F1));
    m_actAbout = NewAction("actAbout", _STR_CmdAbout, QKeySequence());

    connect(m_actAdd, &QAction::triggered, this, &TfrmAdminMain::AddModule);
    connect(m_actRemove, &QAction::triggered, this, &TfrmAdminMain::RemoveModule);
    connect(m_actBackup, &QAction::triggered, this, &TfrmAdminMain::BackupCommand);
    // The menu command is the interactive repair; the script calls RepairData(true) itself.
    connect(m_actRepair, &QAction::triggered, this, [this] { RepairData(false); });
    connect(m_actRights, &QAction::triggered, this, &TfrmAdminMain::ShowRights);
    connect(m_actAutoUpdate, &QAction::triggered, this, &TfrmAdminMain::AutoUpdate);
    connect(m_actAbout, &QAction::triggered, this, &TfrmAdminMain::ShowAbout);
    connect(m_actEnd, &QAction::triggered, this, &QWidget::close);
    connect(m_actHelp, &QAction::triggered, this, &TfrmAdminMain::ShowHelp);
}

void TfrmAdminMain::CreateMenus()
{
    // The leading "&" makes the first letter of each caption the menu's mnemonic.
    QMenu *modules = menuBar()->addMenu(QStringLiteral("&") + koShellText(_STR_MenuModules));
    modules->setObjectName(QStringLiteral("mnuModules"));
    modules->addActions({m_actAdd, m_actRemove});
    modules->addSeparator();
    modules->addAction(m_actEnd);
    QMenu *data = menuBar()->addMenu(QStringLiteral("&") + koShellText(_STR_MenuData));
    data->setObjectName(QStringLiteral("mnuData"));
    data->addActions({m_actBackup, m_actRepair});
    QMenu *users = menuBar()->addMenu(QStringLiteral("&") + koShellText(_STR_MenuUsers));
    users->setObjectName(QStringLiteral("mnuUsers"));
    users->addAction(m_actRights);
    QMenu *update = menuBar()->addMenu(QStringLiteral("&") + koShellText(_STR_MenuUpdate));
    update->setObjectName(QStringLiteral("mnuUpdate"));
    update->addAction(m_actAutoUpdate);
    QMenu *help = menuBar()->addMenu(QStringLiteral("&") + koShellText(_STR_MenuHelp));
    help->setObjectName(QStringLiteral("mnuHelp"));
    help->addActions({m_actHelp, m_actAbout});

    m_toolBar = addToolBar(koShellText(_STR_MenuModules));
    // Qt's saveState and restoreState recognise a toolbar by its object name.
    m_toolBar->setObjectName(QStringLiteral("tbModules"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_toolBar->addActions({m_actAdd, m_actRemove});
    m_toolBar->addSeparator();
    m_toolBar->addActions({m_actBackup, m_actRepair});
    m_toolBar->addSeparator();
    m_toolBar->addActions({m_actRights, m_actAutoUpdate});
    m_toolBar->addSeparator();
    m_toolBar->addAction(m_actHelp);
}

void TfrmAdminMain::CreateGrid()
{
    m_grdSznModulu = new TkoGrid(this);
    m_grdSznModulu->setObjectName(QStringLiteral("grdSznModulu"));
    GridView *view = m_grdSznModulu->View(0);
    view->setObjectName(QStringLiteral("viewSznModulu"));
    // Column indexes follow the AddColumn order, so 1 is Type and 2 is Name. The view groups by
    // type and sorts by type ascending, then by name descending, and incremental search works on
    // the name.
    GridColumn id(QStringLiteral("colID"), QStringLiteral("ID"), koShellText(_STR_ColID), GridCellKind::Number);
    id.width = 50;
    view->AddColumn(id);
    GridColumn type(QStringLiteral("colType"), QStringLiteral("Type"), koShellText(_STR_ColModuleType));
    type.width = 130;
    view->AddColumn(type);
    GridColumn name(QStringLiteral("colName"), QStringLiteral("Name"), koShellText(_STR_FLD_ModuleName));
    name.width = 220;
    view->AddColumn(name);
    GridColumn version(QStringLiteral("colVersion"), QStringLiteral("Version"), koShellText(_STR_FLD_ModuleVersion));
    version.width = 70;
    view->AddColumn(version);
    view->SetGroupColumns({1});
    view->SetSortKeys({GridSortKey{1, Qt::AscendingOrder}, GridSortKey{2, Qt::DescendingOrder}});
    view->SetIncSearchColumn(2);

    GridControl *control = m_grdSznModulu->Control();
    // Both detail cards are linked through the ID field. RefreshList gives them srcSznModuluDetail
    // whenever it gives the view a new master source.
    m_cardInfo = control->AddDetailCardView(QStringLiteral("cardModuleInfo"), koShellText(_STR_TabModuleInfo),
                                            QStringLiteral("ID"), QStringLiteral("ID"));
    m_cardInfo->AddColumn(GridColumn(QStringLiteral("colType"), QStringLiteral("Type"), koShellText(_STR_ColType)));
    m_cardInfo->AddColumn(
        GridColumn(QStringLiteral("colName"), QStringLiteral("Name"), koShellText(_STR_ColIdentification)));
    m_cardInfo->AddColumn(
        GridColumn(QStringLiteral("colVersion"), QStringLiteral("Version"), koShellText(_STR_FLD_ModuleVersion)));
    m_cardInfo->AddColumn(
        GridColumn(QStringLiteral("colCaption"), QStringLiteral("ModuleCaption"), koShellText(_STR_ColCaption)));
    m_cardInfo->AddColumn(GridColumn(QStringLiteral("colDescription"), QStringLiteral("ModuleDescription"),
                                     koShellText(_STR_ColDescription), GridCellKind::Memo));
    m_cardInfo->SetCardWidth(420);

    m_cardAuthor = control->AddDetailCardView(QStringLiteral("cardModuleAuthor"), koShellText(_STR_TabModuleAuthor),
                                              QStringLiteral("ID"), QStringLiteral("ID"));
    m_cardAuthor->AddColumn(
        GridColumn(QStringLiteral("colLogo"), QStringLiteral("AutorLogo"), koShellText(_STR_ColLogo),
                   GridCellKind::Picture));
    m_cardAuthor->AddColumn(
        GridColumn(QStringLiteral("colCompany"), QStringLiteral("AutorCompany"), koShellText(_STR_ColCompany)));
    m_cardAuthor->AddColumn(
        GridColumn(QStringLiteral("colAddress"), QStringLiteral("AutorAddress"), koShellText(_STR_ColAddress)));
    m_cardAuthor->AddColumn(GridColumn(QStringLiteral("colFax"), QStringLiteral("AutorFax"), koShellText(_STR_ColFax)));
    m_cardAuthor->AddColumn(
        GridColumn(QStringLiteral("colPhone"), QStringLiteral("AutorPhone"), koShellText(_STR_ColPhone)));
    m_cardAuthor->AddColumn(
        GridColumn(QStringLiteral("colEmail"), QStringLiteral("AutroEmail"), koShellText(_STR_ColEmail)));
    m_cardAuthor->AddColumn(GridColumn(QStringLiteral("colWeb"), QStringLiteral("AutorWeb"), koShellText(_STR_ColWeb)));
    m_cardAuthor->AddColumn(GridColumn(QStringLiteral("colAuthorDescription"), QStringLiteral("AutorDescription"),
                                       koShellText(_STR_ColNote), GridCellKind::Memo));
    m_cardAuthor->SetCardWidth(420);

    m_navigator = new GridNavigator(this);
    m_navigator->setObjectName(QStringLiteral("navSznModulu"));
    m_navigator->SetView(view);

    // The controller is bound to the module view here; the constructor turns on its standardize
    // setting only after koFormLoaded.
    m_controller = new TkoFormDataController(this);
    m_controller->setObjectName(QStringLiteral("koFormDataController"));
    m_controller->SetGridDBTableView(view);
}

QString TfrmAdminMain::MenuLayoutKey()
{
    // SaveMenuLayout and RestoreMenuLayout share this key, with the value name "State".
    return QStringLiteral("Software\\Orvenik\\Kolmar\\2.0\\koAdmin\\frmAdminMain\\Menu");
}

void TfrmAdminMain::RestoreMenuLayout()
{
    // A settings error is only logged, so the window still opens. An empty state means nothing was
    // saved yet, and the layout built in code stays.
    try {
        const QByteArray state = TkoSettingsStore().ReadBinary(MenuLayoutKey(), QStringLiteral("State"));
        if (!state.isEmpty())
            restoreState(state);
    } catch (const std::exception &error) {
        qWarning().noquote() << "The menu layout of koAdmin was not restored:" << QString::fromUtf8(error.what());
    }
}

void TfrmAdminMain::SaveMenuLayout()
{
    // Flush makes the write reach the store before the window closes.
    try {
        TkoSettingsStore store;
        store.WriteBinary(MenuLayoutKey(), QStringLiteral("State"), saveState());
        store.Flush();
    } catch (const std::exception &error) {
        qWarning().noquote() << "The menu layout of koAdmin was not saved:" << QString::fromUtf8(error.what());
    }
}

// --- activation and state ---

bool TfrmAdminMain::event(QEvent *aEvent)
{
    // Every activation refreshes the list before the base class handles the event. FormActivate
    // itself skips the refresh while busy or hidden.
    if (aEvent->type() == QEvent::WindowActivate)
        FormActivate();
    return QMainWindow::event(aEvent);
}

void TfrmAdminMain::showEvent(QShowEvent *aEvent)
{
    QMainWindow::showEvent(aEvent);
    // Activation may not follow a show on every platform; the list and the script must not depend on it. It
    // runs from the event loop: a show before the loop runs (the program entry) must not process events itself.
    QMetaObject::invokeMethod(this, &TfrmAdminMain::FormActivate, Qt::QueuedConnection);
}

void TfrmAdminMain::RefreshList()
{
    TdmModuleData *data = ModuleData();
    if (!data)
        return;
    // The data source is reassigned only when the module data offers a different one, so repeated
    // refreshes leave the view and cards bound as they are. ExpandAll then opens every type group
    // again after the reload.
    data->RefreshModuleData();
    if (viewSznModulu()->GetDataSource() != data->srcSznModulu) {
        viewSznModulu()->SetDataSource(data->srcSznModulu);
        m_cardInfo->SetDataSource(data->srcSznModuluDetail);
        m_cardAuthor->SetDataSource(data->srcSznModuluDetail);
    }
    viewSznModulu()->ExpandAll();
    m_grdSznModulu->Control()->RefreshDetails();
}

void TfrmAdminMain::FormActivate()
{
    // A command refreshes the list when it ends; an activation in its middle (a message closed) must not. An
    // activation queued by the show comes too late for a window closed meanwhile.
    if (IsBusy() || !isVisible())
        return;
    RefreshList();
    CloseSplash();
    // Show and activation both call FormActivate. m_scriptStarted lets the script start only once.
    // This BeginBusy has no matching EndBusy: RunScript's own pair brings the counter back to one,
    // so the window stays disabled and closeEvent refuses to close it.
    if (m_scriptMode) {
        if (!m_scriptStarted) {
            m_scriptStarted = true;
            BeginBusy();
            ShowTextProgress(koShellText(_STR_PreparingUpdate));
            m_tmrUpdate->start();
        }
    } else {
        UpdateGridVisibility();
    }
    // The window is repainted and pending events run, so the window and the progress text appear
    // before the timer's script starts.
    update();
    QCoreApplication::processEvents();
}

void TfrmAdminMain::UpdateGridVisibility()
{
    TdmModuleData *data = ModuleData();
    // Missing module data counts as empty: the label is shown in place of the grid and navigator.
    const bool visible = data && !data->memSznModulu->IsEmpty();
    m_grdSznModulu->setVisible(visible);
    m_navigator->setVisible(visible);
    m_lblEmpty->setVisible(!visible);
}

QList<QAction *> TfrmAdminMain::BusyActions() const
{
    return {m_actAdd,        m_actRemove, m_actBackup, m_actRepair, m_actRights,
            m_actAutoUpdate, m_actEnd,    m_actHelp,   m_actAbout};
}

void TfrmAdminMain::ApplyBusyState(bool aBusy)
{
    // Everything the user could start is disabled together. The override cursor is set and
    // restored only here, and BeginBusy and EndBusy call this only on the steps between zero and
    // one, so each set has exactly one restore.
    for (QAction *action : BusyActions())
        action->setEnabled(!aBusy);
    m_grdSznModulu->setEnabled(!aBusy);
    centralWidget()->setEnabled(!aBusy);
    menuBar()->setEnabled(!aBusy);
    m_toolBar->setEnabled(!aBusy);
    if (aBusy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TfrmAdminMain::BeginBusy()
{
    // The counter nests. RunScript's BeginBusy inside the script's busy state moves it from 1 to 2
    // without touching the widgets, and its EndBusy moves it back to 1.
    if (m_busyCount++ == 0)
        ApplyBusyState(true);
}

void TfrmAdminMain::EndBusy()
{
    // A surplus EndBusy at zero does nothing, so the counter never goes negative and no cursor is
    // restored that was not set.
    if (m_busyCount == 0)
        return;
    if (--m_busyCount == 0)
        ApplyBusyState(false);
}

void TfrmAdminMain::closeEvent(QCloseEvent *aEvent)
{
    // While a command runs, closing is refused. Otherwise the module manager is told first; an
    // error there is shown but does not stop the close, and the toolbar layout is then saved.
    if (IsBusy()) {
        aEvent->ignore();
        return;
    }
    if (m_moduleManager) {
        try {
            m_moduleManager->TriggerToBeDestroyed();
        } catch (const std::exception &error) {
            koShowErrorDialog(QString::fromUtf8(error.what()));
        }
    }
    SaveMenuLayout();
    aEvent->accept();
}

void TfrmAdminMain::ShowError(const QString &aText)
{
    ShowMsgDlg(koApplicationTitle(), aText, mtError, {mbOK});
}

// --- commands ---

void TfrmAdminMain::AddModule()
{
    // The dialog lives only in this block, so it is destroyed before the installation and its busy
    // state begin.
    if (!m_moduleManager || IsBusy())
        return;
    QString fileName;
    {
        TfrmAddModule dialog(*m_moduleManager, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        fileName = dialog.SelectedFileName();
    }
    if (!fileName.isEmpty())
        InstallModule(fileName);
}

bool TfrmAdminMain::InstallModule(const QString &aFileName)
{
    if (!m_moduleManager)
        return false;
    BeginBusy();
    // The guard closes any text progress and ends the busy state on every exit, including an
    // exception.
    const auto ready = qScopeGuard([this] {
        CloseTextProgress();
        EndBusy();
    });
    bool installed = false;
    try {
        // On an exception the error is shown, the list is not refreshed, and the method returns
        // false.
        installed = m_moduleManager->InstallModule(aFileName);
        RefreshList();
        UpdateGridVisibility();
    } catch (const std::exception &error) {
        ShowError(QString::fromUtf8(error.what()));
    }
    return installed;
}

QString TfrmAdminMain::CurrentModuleFileName() const
{
    TdmModuleData *data = ModuleData();
    if (!data || !m_moduleManager || data->memSznModulu->IsEmpty())
        return {};
    // The current record's Index field is a position in the module collection; an index outside it
    // gives an empty name. Only the plain file name is returned, the form that ModulesRemovedWith
    // and the module manager's uninstall are given.
    const int index = data->memSznModulu->FieldByName(QStringLiteral("Index"))->AsInteger();
    const TkoModuleCollection &modules = m_moduleManager->koModuleCollection();
    if (index < 0 || index >= modules.Count())
        return {};
    return QFileInfo(modules.Item(index).FileName).fileName();
}

QStringList TfrmAdminMain::ModulesRemovedWith(const QString &aFileName) const
{
    QStringList names;
    if (!m_moduleManager)
        return names;
    const TkoModuleCollection &modules = m_moduleManager->koModuleCollection();
    bool removed = false;
    // removed latches at the first match and stays set. For a collection a, b, c and the name "b",
    // the result names b and c. Each entry is the package file name when no module object is
    // loaded, the object name when the caption is empty or equals it, and otherwise both through
    // _STR_RemoveModuleName.
    for (int i = 0; i < modules.Count(); ++i) {
        const TkoModuleItem &item = modules.Item(i);
        removed = removed || QFileInfo(item.FileName).fileName() == aFileName;
        if (!removed)
            continue;
        const TkoCustomModule *module = item.Module.get();
        if (!module)
            names << QFileInfo(item.FileName).fileName();
        else if (module->ModuleCaption().isEmpty() || module->ModuleCaption() == module->objectName())
            names << module->objectName();
        else
            names << koShellText(_STR_RemoveModuleName).arg(module->ModuleCaption(), module->objectName());
    }
    return names;
}

bool TfrmAdminMain::ConfirmRemoval(const QString &aFileName)
{
    const QStringList names = ModulesRemovedWith(aFileName);
    // The names go into the question one per line; only Yes confirms.
    const QString text = koShellText(_STR_RemoveModulesQuestion).arg(names.join(QLatin1Char('\n')));
    return ShowMsgDlg(koApplicationTitle(), text, mtConfirmation, {mbYes, mbNo}) == mrYes;
}

void TfrmAdminMain::UninstallPackage(const QString &aFileName)
{
    // All packages are unloaded before any uninstall. The failure message is kept and thrown again
    // as a koException only after the reload and refresh, so callers still see it.
    m_moduleManager->UnloadModulePackages();
    // The packages that stay are loaded again whatever the removal did.
    QString failure;
    try {
        m_moduleManager->UninstallModule(aFileName);
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    m_moduleManager->LoadModulePackages();
    RefreshList();
    if (!failure.isEmpty())
        throw koException(failure);
}

void TfrmAdminMain::RemoveModule()
{
    if (!m_moduleManager || IsBusy())
        return;
    const QString fileName = CurrentModuleFileName();
    // Without a current module, or when the user declines, nothing happens and the window never
    // becomes busy.
    if (fileName.isEmpty() || !ConfirmRemoval(fileName))
        return;
    BeginBusy();
    // The removal may leave no modules, so the guard also switches between the grid and the empty
    // label.
    const auto ready = qScopeGuard([this] {
        CloseTextProgress();
        UpdateGridVisibility();
        EndBusy();
    });
    try {
        UninstallPackage(fileName);
    } catch (const std::exception &error) {
        ShowError(QString::fromUtf8(error.what()));
    }
}

void TfrmAdminMain::AutoUpdate()
{
    // Other machines only get a message.
    if (!IsInstallMachine()) {
        ShowMsg(koApplicationTitle(), koShellText(_STR_UPD_NotInstallMachine));
        return;
    }
    // the wizard and Qt Network are loaded only now, from beside this library (frmAdminAutoUpdate.h)
    static TkoSystemLibrary library(QFile::encodeName(TkoSystemLibrary::BesideCodeOf(
        reinterpret_cast<const void *>(&plainFileName), QString::fromLatin1(koShellUpdateLibrary))).constData());
    auto wizard = reinterpret_cast<TkoAutoUpdateWizardFunction>(library.Function(koAutoUpdateWizardEntry));
    // When the entry point is not found, the message gives the library name and the loader's
    // reason.
    if (!wizard) {
        ShowMsg(koApplicationTitle(), koShellText(_STR_UPD_LibraryMissing).arg(QString::fromLatin1(koShellUpdateLibrary), library.Reason()));
        return;
    }
    // The list is refreshed whether or not the wizard prepared the installation.
    const bool ready = wizard(m_moduleManager, nullptr);
    // The preparation uninstalled the modules.
    RefreshList();
    if (!ready)
        return;
    const QString updater = UpdaterFileName();
    // The updater must exist and be executable before the window closes, so a missing updater
    // leaves the administration running.
    if (!QFileInfo(updater).isExecutable()) {
        ShowMsg(koApplicationTitle(), koShellText(_STR_UPD_UpdaterMissing).arg(QDir::toNativeSeparators(updater)));
        return;
    }
    close();
    if (!OnStartUpdater || !OnStartUpdater(updater))
        ShowMsg(koApplicationTitle(), koShellText(_STR_UPD_UpdaterNotStarted).arg(QDir::toNativeSeparators(updater)));
}

void TfrmAdminMain::BackupCommand()
{
    // The command needs a database server; an empty folder means the choice was cancelled.
    if (!m_moduleManager || !m_moduleManager->koDatabaseServer() || IsBusy())
        return;
    const QString folder = koChooseBackupFolder(this);
    if (folder.isEmpty())
        return;
    BeginBusy();
    const auto ready = qScopeGuard([this] { EndBusy(); });
    koBackupData(*m_moduleManager->koDatabaseServer(), folder, this);
}

bool TfrmAdminMain::RepairData(bool aUnattended)
{
    if (!m_moduleManager || !m_moduleManager->koDatabaseServer())
        return false;
    // The script holds the window busy already; an interactive command does so itself.
    if (!aUnattended && IsBusy())
        return false;
    BeginBusy();
    const auto ready = qScopeGuard([this] { EndBusy(); });
    // The wizard's result is its Succeeded flag, whatever exec returns.
    TfrmDataRepair wizard(m_moduleManager->koDatabaseServer(), this);
    wizard.SetUnattended(aUnattended);
    wizard.exec();
    return wizard.Succeeded();
}

void TfrmAdminMain::ShowRights()
{
    if (!m_moduleManager || IsBusy())
        return;
    TfrmSetGroupAndUserRights rights(m_moduleManager, this);
    rights.exec();
}

void TfrmAdminMain::ShowHelp()
{
    // No help is shipped with the program: the command says so instead of doing nothing.
    ShowMsgDlg(koApplicationTitle(), koShellText(_STR_NoHelp), mtInformation, {mbOK});
}

void TfrmAdminMain::ShowAbout()
{
    TfrmAdminAbout about(this);
    about.exec();
}

// --- command script ---

void TfrmAdminMain::ScriptLog(const QString &aText) const
{
    koWriteScriptLog(aText);
}

QStringList TfrmAdminMain::ScriptLines(bool *aOk) const
{
    // *aOk stays false until the file has been read. An unreadable file is logged and gives an
    // empty list.
    if (aOk)
        *aOk = false;
    QFile file(m_scriptFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        ScriptLog(koShellText(_STR_SCRIPT_CannotRead).arg(m_scriptFileName, file.errorString()));
        return {};
    }
    QByteArray bytes = file.readAll();
    // A byte order mark (editors on Windows write one) is the file's encoding, not part of the first line.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QString content = QString::fromUtf8(bytes);
    // For example, "A\r\nB\r\n" splits into "A\r", "B\r" and "", then becomes "A" and "B".
    QStringList lines = content.split(QLatin1Char('\n'));
    // The break after the last line ends that line; it starts none.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Scripts written on Windows end their lines with CR LF; the CR is no part of the line.
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    // One install line per package installed now, in collection order, is appended. The names are
    // taken when the file is read, before any line runs, so a later uninstall line does not change
    // them.
    if (!lines.isEmpty() && lines.first().startsWith(AddModulesCommand) && m_moduleManager) {
        const TkoModuleCollection &modules = m_moduleManager->koModuleCollection();
        for (int i = 0; i < modules.Count(); ++i)
            lines.append(InstallCommand + QLatin1Char(' ') + QFileInfo(modules.Item(i).FileName).fileName());
    }
    if (aOk)
        *aOk = true;
    return lines;
}

bool TfrmAdminMain::RunScriptCommand(const QString &aLine, int aLineNumber)
{
    // The three prefixes are checked one after another. A line that matches none, such as a blank
    // line, does nothing and counts as a success. Any exception marks only this line failed, and
    // the next line still runs.
    bool succeeded = true;
    try {
        if (aLine.startsWith(UninstallAllCommand)) {
            ScriptLog(koShellText(_STR_SCRIPT_Command).arg(aLineNumber).arg(aLine));
            succeeded = UninstallAll(aLineNumber) && succeeded;
        }
        if (aLine.startsWith(InstallCommand)) {
            ScriptLog(koShellText(_STR_SCRIPT_Command).arg(aLineNumber).arg(aLine));
            succeeded = ScriptInstall(aLine, aLineNumber) && succeeded;
        }
        if (aLine.startsWith(RepairDataCommand)) {
            ScriptLog(koShellText(_STR_SCRIPT_Command).arg(aLineNumber).arg(aLine));
            if (!RepairData(true)) {
                ScriptLog(koShellText(_STR_SCRIPT_RepairFailed).arg(aLineNumber));
                succeeded = false;
            }
        }
    } catch (const std::exception &error) {
        ScriptLog(koShellText(_STR_SCRIPT_CommandFailed).arg(aLineNumber).arg(QString::fromUtf8(error.what())));
        succeeded = false;
    } catch (...) {
        ScriptLog(koShellText(_STR_SCRIPT_CommandFailed).arg(aLineNumber).arg(koShellText(_STR_FunctionFailed)));
        succeeded = false;
    }
    // The window repaints and handles events between lines.
    update();
    QCoreApplication::processEvents();
    return succeeded;
}

bool TfrmAdminMain::UninstallAll(int aLineNumber)
{
    TdmModuleData *data = ModuleData();
    if (!data || !m_moduleManager)
        return false;
    // The refresh makes the record list match the collection. Each round removes the current
    // record's package, and UninstallPackage refreshes the list again, until no record is left.
    RefreshList();
    while (!data->memSznModulu->IsEmpty()) {
        const int before = m_moduleManager->koModuleCollection().Count();
        const QString fileName = CurrentModuleFileName();
        if (!fileName.isEmpty())
            UninstallPackage(fileName);
        // A round that removes nothing would run for ever (a record that does not match its package).
        if (fileName.isEmpty() || m_moduleManager->koModuleCollection().Count() >= before) {
            ScriptLog(koShellText(_STR_SCRIPT_UninstallStuck).arg(aLineNumber));
            return false;
        }
    }
    return true;
}

bool TfrmAdminMain::ScriptInstall(const QString &aLine, int aLineNumber)
{
    // The name is the text after the first blank: "INSTALL pkg.so" gives "pkg.so", and "INSTALL"
    // alone gives an empty name, which is logged as failed. Only a plain name is installed;
    // "INSTALL dir/pkg.so" is logged as reduced to "pkg.so".
    const qsizetype blank = aLine.indexOf(QLatin1Char(' '));
    const QString given = blank < 0 ? QString() : aLine.mid(blank + 1);
    const QString fileName = plainFileName(given);
    if (fileName != given)
        ScriptLog(koShellText(_STR_SCRIPT_NameReduced).arg(aLineNumber).arg(given, fileName));
    bool installed = false;
    if (!fileName.isEmpty())
        installed = m_moduleManager && m_moduleManager->InstallModule(fileName);
    RefreshList();
    if (!installed)
        ScriptLog(koShellText(_STR_SCRIPT_InstallFailed).arg(aLineNumber).arg(fileName.isEmpty() ? given : fileName));
    return installed;
}

int TfrmAdminMain::RunScript()
{
    BeginBusy();
    const auto ready = qScopeGuard([this] { EndBusy(); });
    QCoreApplication::processEvents();
    bool read = false;
    const QStringList lines = ScriptLines(&read);
    // An unreadable file counts as one failure. Each failed line adds one: five lines with two
    // failures log 2 and return 1. Only zero failures give exit code 0.
    int failed = read ? 0 : 1;
    for (int i = 0; i < lines.size(); ++i) {
        if (!RunScriptCommand(lines.at(i), i + 1))
            ++failed;
    }
    CloseTextProgress();
    ScriptLog(koShellText(_STR_SCRIPT_Finished).arg(failed));
    return failed == 0 ? 0 : 1;
}

void TfrmAdminMain::tmrUpdateTimer()
{
    // m_scriptDone keeps the script from running twice, however often the timer fires.
    m_tmrUpdate->stop();
    if (!m_scriptMode || m_scriptDone)
        return;
    m_scriptDone = true;
    m_scriptExitCode = RunScript();
    // The window stays busy until the program ends; the program's shut-down tells the modules.
    if (OnScriptFinished)
        OnScriptFinished(m_scriptExitCode);
}
