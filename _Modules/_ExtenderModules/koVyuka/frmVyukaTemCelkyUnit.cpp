/*
 * Builds and runs the window for editing tematické celky (teaching units): a tree of units on the
 * left and, on the right, five tab pages for the focused unit's text, notes, open questions, test
 * questions in five kinds, and files. Every grid, tree and memo is bound to the data sources
 * reached through dm, and every command is an action that ConnectCommands wires to a handler. All
 * enabling, page locking and shortcut assignment happens in UpdateControls. UpdateControls does
 * nothing while updates are suppressed and counts its own nesting in m_busy. Focus changes that
 * arrive while it runs are deferred to a 100 ms timer, and page changes made during that time are
 * undone. Updates stay suppressed until FormShow, which runs once on the first show, attaches the
 * tree to its data inside a transaction.
 */
#include "frmVyukaTemCelkyUnit.h"

#include "frmVyukaArchiveWizardParts.h"

#include "dmVyukaTemCelkyUnit.h"
#include "frmVyukaTemCelkyExportUnit.h"
#include "frmVyukaTemCelkyImportUnit.h"
#include "koVyukaResourcesUnit.h"
#include "koVyukaUnit.h"
#include "repVyukaTemCelkyUnit.h"

#include <koApplicationServices.h>
#include <koFileDialogs.h>
#include <koDBTreeList.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koDataSource.h>
#include <koErrorDialog.h>
#include <koFormHeader.h>
#include <koFormSaver.h>
#include <koGrid.h>
#include <koGridView.h>
#include <koLabel.h>
#include <koPanel.h>
#include <koProgressIntfUnit.h>
#include <koRichMemo.h>
// after the grid view and panel, whose full types its inline setters need
#include <koFormDataController.h>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Default print hook: it hands the string of unit IDs straight to PrintTemCelekDetail.
std::function<void(const QString &aIDs)> TfrmVyukaTemCelky::PrintUnits = [](const QString &aIDs) { PrintTemCelekDetail(aIDs); };

// Default open-file hook: it shows the file dialog under the "Prilohy" key with an all-files
// filter and returns what koGetOpenFileName returns.
std::function<QString(QWidget *aParent)> TfrmVyukaTemCelky::GetOpenFileName = [](QWidget *aParent) {
    return koGetOpenFileName(aParent, QStringLiteral("Prilohy"), QStringLiteral("Vyberte soubor"),
                             QStringLiteral("Všechny soubory (*.*)"));
};

// Default save-file hook: it returns the chosen path, or an empty string when the dialog is
// cancelled or selects nothing.
std::function<QString(QWidget *aParent, const QString &aFilter, const QString &aProposed)>
    TfrmVyukaTemCelky::GetSaveFileName = [](QWidget *aParent, const QString &aFilter, const QString &aProposed) {
        QFileDialog dialog(aParent, QStringLiteral("Uložení souboru"), QString(), aFilter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // The question about an existing file is the window's own.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        // koExecFileDialog runs the dialog with the proposed name under the "Prilohy" key. The
        // first selected file is taken only when the dialog was accepted and the list is not
        // empty.
        return koExecFileDialog(dialog, QStringLiteral("Prilohy"), aProposed) == QDialog::Accepted
                       && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().first()
                   : QString();
    };

namespace {

// Creates an action owned by aParent. The object name lets the action be found by name.
QAction *action(QObject *aParent, const QString &aName, const QString &aCaption)
{
    auto *result = new QAction(aCaption, aParent);
    result->setObjectName(aName);
    return result;
}

// Creates a text-only tool bar with 16-pixel icons, named so it can be found by name.
QToolBar *toolBar(QWidget *aParent, const QString &aName, const QString &aCaption)
{
    auto *bar = new QToolBar(aCaption, aParent);
    bar->setObjectName(aName);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->setIconSize(QSize(16, 16));
    return bar;
}

// A tool button with a drop-down menu of its own actions (the bar's submenus).
QToolButton *menuButton(QToolBar *aBar, QAction *aAction, QMenu *aMenu)
{
    // The menu goes on the action before the action is added, so the bar builds a tool button with
    // a drop-down for it.
    aAction->setMenu(aMenu);
    aBar->addAction(aAction);
    auto *button = qobject_cast<QToolButton *>(aBar->widgetForAction(aAction));
    // widgetForAction may give no QToolButton, and then the popup mode is skipped and null is
    // returned. InstantPopup makes a click open the menu instead of triggering the action itself.
    if (button)
        button->setPopupMode(QToolButton::InstantPopup);
    return button;
}

// A bold label used as the caption strip of pages and as the unit header.
QLabel *caption(const QString &aText, QWidget *aParent)
{
    auto *label = new QLabel(aText, aParent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// Creates a rich memo bound to aField. aEmptyFlag names the field that FieldNameForIsEmpty should
// use, and an empty string means the memo has no such flag.
TkoRichMemo *memo(QWidget *aParent, const QString &aName, const QString &aField, const QString &aEmptyFlag = QString())
{
    auto *result = new TkoRichMemo(aParent);
    result->setObjectName(aName);
    result->SetFieldName(aField);
    result->FieldNameForIsEmpty = aEmptyFlag;
    return result;
}

// A page frame: the caption strip, the tool bar and the content below.
QWidget *pageFrame(QWidget *aParent, const QString &aCaption, QToolBar *aBar, QWidget *&aContentParent)
{
    // Lays out the page top to bottom with 2-pixel margins and spacing. aContentParent is an out
    // parameter: it receives the content widget, which takes all spare height (stretch 1).
    auto *page = new QWidget(aParent);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(caption(aCaption, page));
    // The bar is created with another parent and is moved onto the page here, so the page owns it.
    aBar->setParent(page);
    layout->addWidget(aBar);
    aContentParent = new QWidget(page);
    layout->addWidget(aContentParent, 1);
    return page;
}

// Columns made here are hidden unless aVisible is true, so in the tree only the name column starts
// visible.
GridColumn column(const QString &aName, const QString &aField, const QString &aCaption,
                  GridCellKind aKind = GridCellKind::Text, bool aVisible = false)
{
    GridColumn result(aName, aField, aCaption, aKind);
    result.visible = aVisible;
    return result;
}

} // namespace

TfrmVyukaTemCelky::TfrmVyukaTemCelky(QWidget *aParent)
    : QDialog(aParent)
    , dm(dmVyukaTemCelky())
{
    // The data module is set up only once: a second window finds the unit source already active
    // and skips DataModuleCreate.
    if (!dm->srcSznTemCelky->Active())
        dm->DataModuleCreate();
    // Updates stay suppressed from here to the end of FormShow (m_suppress starts at 1).
    setObjectName(QStringLiteral("frmVyukaTemCelky"));
    setWindowTitle(QString::fromUtf8(_STR_TemCelkyCaption));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    FormSaver = new TkoFormSaver(this);
    // Every form saver query for its module is answered with koVyuka.
    FormSaver->OnGetModule = [](QObject *, TkoCustomModule *&aModule) { aModule = koVyuka; };
    tmrUpdate = new QTimer(this);
    tmrUpdate->setObjectName(QStringLiteral("tmrUpdate"));
    // The timer drives deferred refreshes: while the window is busy, focus changes start it, and
    // each tick retries every 100 ms until the window is idle.
    tmrUpdate->setInterval(100);
    connect(tmrUpdate, &QTimer::timeout, this, [this] { tmrUpdateTimer(); });
    // The widgets and actions must exist before ConnectCommands wires them and before the saver
    // places the form.
    BuildFrame();
    ConnectCommands();
    koFormLoaded(this);
    koPlaceForm(this, FormSaver);
    // FormCreate: the units keep their current record per user through this window's saver.
    dm->srcSznTemCelky->SetFormSaver(FormSaver);
    // The position is loaded only after the saver is attached, because LoadPosition reads through
    // it.
    dm->srcSznTemCelky->LoadPosition();
    // The first page shown is the teaching text. Any refresh this causes is still suppressed.
    pgctrlTemCelek->setCurrentIndex(pgUcebniText);
}

TfrmVyukaTemCelky::~TfrmVyukaTemCelky()
{
    // The timer stops first so that no deferred refresh fires on a window being torn down.
    tmrUpdate->stop();
    // The current unit is saved while the saver is still attached, and only then detached.
    dm->srcSznTemCelky->SavePosition();
    dm->srcSznTemCelky->SetFormSaver(nullptr);
    // The controllers and lists go before the data module's sources that outlive the window stop being shown.
    for (TkoFormDataController *controller : ListControllers())
        delete controller;
    twTemCelky->SetDataSource(nullptr);
}

void TfrmVyukaTemCelky::BuildFrame()
{
    // The outer layout has no margins. The menu bar is set as the layout's menu bar, so it sits
    // above the header.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    mnuMain = new QMenuBar(this);
    mnuMain->setObjectName(QStringLiteral("mnuMain"));
    layout->setMenuBar(mnuMain);
    Header = new TkoFormHeader(this);
    Header->SetHeaderCaption(QString::fromUtf8(_STR_TemCelkyCaption));
    // The header picture is the style's standard folder icon at 24×24 pixels.
    Header->SetHeaderPicture(style()->standardIcon(QStyle::SP_DirIcon).pixmap(24, 24).toImage());
    layout->addWidget(Header);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splTemCelky"));
    auto *left = new QWidget(splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(2, 2, 2, 2);
    leftLayout->setSpacing(2);
    // The unit tool bar is created before BuildUnitCommands, which fills it with buttons.
    barTemCelky = toolBar(left, QStringLiteral("barTemCelky"), QStringLiteral("Tematické celky"));
    leftLayout->addWidget(barTemCelky);
    BuildTree();
    // The tree is created in BuildTree with the window as parent and moved into the left pane
    // here.
    twTemCelky->setParent(left);
    leftLayout->addWidget(twTemCelky, 1);
    BuildUnitCommands();

    pnlTemCelek = new QWidget(splitter);
    pnlTemCelek->setObjectName(QStringLiteral("pnlTemCelek"));
    auto *right = new QVBoxLayout(pnlTemCelek);
    right->setContentsMargins(2, 2, 2, 2);
    // The label's text is the focused unit's name, set by UpdateTemCelekControls. It starts empty
    // and is two points larger than the bold caption font.
    lblVMListHeader = caption(QString(), pnlTemCelek);
    lblVMListHeader->setObjectName(QStringLiteral("lblVMListHeader"));
    QFont headerFont = lblVMListHeader->font();
    headerFont.setPointSize(headerFont.pointSize() + 2);
    lblVMListHeader->setFont(headerFont);
    right->addWidget(lblVMListHeader);
    pgctrlTemCelek = new QTabWidget(pnlTemCelek);
    pgctrlTemCelek->setObjectName(QStringLiteral("pgctrlTemCelek"));
    // The order of the tabs gives their indexes, and SelectedSheetTemCelek, UpdateTemCelkyControls
    // and UpdateShortCuts compare the current index against the pg constants. BuildPoznamky reuses
    // actions created in BuildUcebniText, so the two must stay in this order.
    pgctrlTemCelek->addTab(BuildUcebniText(), QStringLiteral("&1. Učební text"));
    pgctrlTemCelek->addTab(BuildPoznamky(), QStringLiteral("&2. Poznámky"));
    pgctrlTemCelek->addTab(BuildPriklady(), QStringLiteral("&3. Otevřené otázky"));
    pgctrlTemCelek->addTab(BuildOtazky(), QStringLiteral("&4. Testové otázky"));
    pgctrlTemCelek->addTab(BuildFiles(), QStringLiteral("&5. Soubory"));
    right->addWidget(pgctrlTemCelek, 1);
    splitter->addWidget(left);
    splitter->addWidget(pnlTemCelek);
    // Only the right pane grows with the window: 330 and 650 pixels are the starting widths.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({330, 650});
    layout->addWidget(splitter, 1);
    resize(1040, 700);
}

void TfrmVyukaTemCelky::BuildTree()
{
    twTemCelky = new TkoDBTreeList(this);
    twTemCelky->setObjectName(QStringLiteral("twTemCelky"));
    // The tree is built from the ID and ParentID fields of the unit data, with -1 as the root
    // value.
    twTemCelky->SetKeyField(QStringLiteral("ID"));
    twTemCelky->SetParentField(QStringLiteral("ParentID"));
    twTemCelky->SetRootValue(-1);
    // The ID column has an empty caption and, like every column here except the name, starts
    // hidden.
    GridColumn id = column(QStringLiteral("colTemCelkyID"), QStringLiteral("ID"), QString(), GridCellKind::Number);
    id.alignment = Qt::AlignCenter;
    twTemCelky->AddColumn(id);
    twTemCelky->AddColumn(column(QStringLiteral("colTemCelkyParentID"), QStringLiteral("ParentID"),
                                 QStringLiteral("ID nadřízeného TC"), GridCellKind::Number));
    GridColumn name = column(QStringLiteral("colTemCelkyNazev"), QStringLiteral("Nazev"),
                             QStringLiteral("Název tem. celku"), GridCellKind::Text, true);
    name.width = 240;
    twTemCelky->AddColumn(name);
    twTemCelky->AddColumn(column(QStringLiteral("colTemCelkyDatumPosledniZmeny"), QStringLiteral("DatumPosledniZmeny"),
                                 QStringLiteral("Změněno"), GridCellKind::Date));
    twTemCelky->AddColumn(column(QStringLiteral("colTemCelkyAutorName"), QStringLiteral("AutorName"),
                                 QStringLiteral("Autor - Jméno")));
    twTemCelky->AddColumn(column(QStringLiteral("colTemCelkyPublic"), QStringLiteral("Public"),
                                 QStringLiteral("Veřejný"), GridCellKind::CheckBox));
    // The presence columns show whether the text exists: the stored flag says whether it is empty.
    const auto presence = [this](const QString &aName, const QString &aField, const QString &aCaption) {
        GridColumn result = column(aName, aField, aCaption);
        result.onGetDisplayText = [this, aField](int aRow, QString &aText) {
            DataSet *ds = twTemCelky->GetDataSet();
            // Without a data set or the field, the display text is left as the grid made it.
            const int field = ds ? ds->FieldIndex(aField) : -1;
            if (field < 0)
                return;
            aText = ds->ValueAt(aRow, field).toBool() ? QStringLiteral("False") : QStringLiteral("True");
        };
        twTemCelky->AddColumn(result);
    };
    presence(QStringLiteral("colTemCelkyUcebniTextIsEmpty"), QStringLiteral("UcebniTextIsEmpty"), QStringLiteral("Učební text"));
    presence(QStringLiteral("colTemCelkyDPProStudentyIsEmpty"), QStringLiteral("DPProStudentyIsEmpty"),
             QStringLiteral("Poznámka pro studenty"));
    presence(QStringLiteral("colTemCelkyDPProUciteleIsEmpty"), QStringLiteral("DPProUciteleIsEmpty"),
             QStringLiteral("Poznámka pro učitele"));
    presence(QStringLiteral("colTemCelkyDPZapisIsEmpty"), QStringLiteral("DPZapisIsEmpty"), QStringLiteral("Zápis"));
    twTemCelky->AddColumn(column(QStringLiteral("colTemCelkyPocetOtevrenychOtazek"), QStringLiteral("PocetOtevrenychOtazek"),
                                 QStringLiteral("Poč. otevřených ot."), GridCellKind::Number));
    twTemCelky->AddColumn(column(QStringLiteral("colTemCelkyPocetTestovychOtazek"), QStringLiteral("PocetTestovychOtazek"),
                                 QStringLiteral("Poč. testových ot."), GridCellKind::Number));
    twTemCelky->AddColumn(column(QStringLiteral("colTemCelkyGUID"), QStringLiteral("GUID"), QString()));
    twTemCelky->AddColumn(column(QStringLiteral("colTemCelkyPocetFiles"), QStringLiteral("PocetFiles"),
                                 QStringLiteral("Poč. souborů"), GridCellKind::Number));
    const int nameColumn = twTemCelky->ColumnIndex(QStringLiteral("colTemCelkyNazev"));
    // Nodes are sorted by name, ascending.
    twTemCelky->SetSortKeys({GridSortKey{nameColumn, Qt::AscendingOrder}});
    // The ID column comes first but is hidden: the nodes' levels are drawn in the name column.
    twTemCelky->setTreePosition(nameColumn);
    twTemCelky->SetColumnAutoWidth(true);
    // Incremental search also runs on the name column.
    twTemCelky->SetIncSearchColumn(nameColumn);
    twTemCelky->setHeaderHidden(false);
    // Every change of focused node goes to twTemCelkyFocusedNodeChanged, which clears the F8 marks
    // and then refreshes, or defers the refresh.
    twTemCelky->onFocusedNodeChanged = [this](int, int) { twTemCelkyFocusedNodeChanged(); };
    // Drag over and drop are decided by the window's handlers, which get the target node and the
    // source widget. The handlers can tell which question list the drag began in from
    // m_dragSourceView, set in eventFilter.
    twTemCelky->onDragOver = [this](int aTarget, QWidget *aSource) { return twTemCelkyDragOver(aTarget, aSource); };
    twTemCelky->onDrop = [this](int aTarget, QWidget *aSource, const QList<int> &) {
        return twTemCelkyDragDrop(aTarget, aSource);
    };
    twTemCelky->onError = [this](const QString &aMessage) { ShowError(aMessage); };
    // The filter on the viewport catches mouse presses, to record the drag source, and
    // right-button releases on empty space, to open the tree menu.
    twTemCelky->viewport()->installEventFilter(this);
}

void TfrmVyukaTemCelky::BuildUnitCommands()
{
    // The "Nový" action gets no handler of its own: its button and its main-menu entry only open
    // the two sub-actions.
    mnuTemCelkyNew = action(this, QStringLiteral("mnuTemCelkyNew"), QStringLiteral("Nový"));
    mnuTemCelkyNewAsSibling = action(this, QStringLiteral("mnuTemCelkyNewAsSibling"), QStringLiteral("Stejná úroveň"));
    mnuTemCelkyNewAsChild = action(this, QStringLiteral("mnuTemCelkyNewAsChild"), QStringLiteral("Podřízená úroveň"));
    mnuTemCelkyDel = action(this, QStringLiteral("mnuTemCelkyDel"), QStringLiteral("Odstranit"));
    mnuTemCelkyEdit = action(this, QStringLiteral("mnuTemCelkyEdit"), QStringLiteral("Parametry"));
    mnuTemCelkyTisk = action(this, QStringLiteral("mnuTemCelkyTisk"), QStringLiteral("Tisk"));
    mnuTemCelkyPrint = action(this, QStringLiteral("mnuTemCelkyPrint"), QStringLiteral("Tisk vybraného tematického celku"));
    // Ctrl+P stays on "print the selected unit" at all times. UpdateShortCuts does not touch it.
    mnuTemCelkyPrint->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    btnTiskMultiple = action(this, QStringLiteral("btnTiskMultiple"), QStringLiteral("Tisk tematického celku včetně podřízených"));
    mnuTemCelkyNajit = action(this, QStringLiteral("mnuTemCelkyNajit"), QStringLiteral("Vyhledat"));
    btnSearchTemCelekID = action(this, QStringLiteral("btnSearchTemCelekID"), QStringLiteral("Tematický celek dle ID"));
    mnuTemCelkyNajitPriklad = action(this, QStringLiteral("mnuTemCelkyNajitPriklad"), QStringLiteral("Otevřená otázka"));
    mnuTemCelkyNajitOtazku = action(this, QStringLiteral("mnuTemCelkyNajitOtazku"), QStringLiteral("Testová otázka"));
    btnFindByGUID = action(this, QStringLiteral("btnFindByGUID"), QStringLiteral("Dle GUID"));
    btnImprot = action(this, QStringLiteral("btnImprot"), QStringLiteral("Import"));
    btnExport = action(this, QStringLiteral("btnExport"), QStringLiteral("Export"));
    mnuExit = action(this, QStringLiteral("mnuExit"), QStringLiteral("Konec"));
    // Alt+F4 goes through close, so the check for an open edit in closeEvent still applies.
    mnuExit->setShortcut(QKeySequence(QStringLiteral("Alt+F4")));

    auto *newMenu = new QMenu(this);
    newMenu->addAction(mnuTemCelkyNewAsSibling);
    newMenu->addAction(mnuTemCelkyNewAsChild);
    auto *printMenu = new QMenu(this);
    printMenu->addAction(mnuTemCelkyPrint);
    printMenu->addAction(btnTiskMultiple);
    auto *findMenu = new QMenu(this);
    findMenu->addAction(btnSearchTemCelekID);
    findMenu->addSeparator();
    findMenu->addAction(mnuTemCelkyNajitPriklad);
    findMenu->addAction(mnuTemCelkyNajitOtazku);
    findMenu->addAction(btnFindByGUID);

    // Three of the unit bar's buttons are drop-down buttons made by menuButton: New, Print and
    // Find.
    menuButton(barTemCelky, mnuTemCelkyNew, newMenu);
    barTemCelky->addAction(mnuTemCelkyDel);
    barTemCelky->addAction(mnuTemCelkyEdit);
    menuButton(barTemCelky, mnuTemCelkyTisk, printMenu);
    menuButton(barTemCelky, mnuTemCelkyNajit, findMenu);

    QMenu *main = mnuMain->addMenu(QStringLiteral("Tematické celky"));
    main->setObjectName(QStringLiteral("mnuTemCelky"));
    main->addAction(mnuTemCelkyNew);
    main->addAction(mnuTemCelkyDel);
    main->addAction(mnuTemCelkyEdit);
    main->addAction(mnuTemCelkyNajit);
    main->addSeparator();
    main->addAction(btnImprot);
    main->addAction(btnExport);
    main->addSeparator();
    main->addAction(mnuTemCelkyTisk);
    main->addSeparator();
    main->addAction(mnuExit);

    btnCustomize = action(this, QStringLiteral("btnCustomize"), QStringLiteral("Výběr sloupců"));
    btnAutoWidtColumns = action(this, QStringLiteral("btnAutoWidtColumns"), QStringLiteral("Přizpůsobit všechny sloupce"));
    btnAutoCellHeight = action(this, QStringLiteral("btnAutoCellHeight"), QStringLiteral("Automatická výška"));
    // Being checkable, this action is wired through toggled, so the check state itself switches
    // cell auto height.
    btnAutoCellHeight->setCheckable(true);
    btnReload = action(this, QStringLiteral("btnReload"), QStringLiteral("Obnovit data"));
    Tisk = action(this, QStringLiteral("Tisk"), QStringLiteral("Tisk seznamu tematických celků"));
    // This menu is not shown by a context-menu policy: eventFilter pops it up on a right-button
    // release over empty tree space.
    pmnuTreeView = new QMenu(this);
    pmnuTreeView->setObjectName(QStringLiteral("pmnuTreeView"));
    pmnuTreeView->addAction(btnCustomize);
    pmnuTreeView->addAction(btnAutoWidtColumns);
    pmnuTreeView->addAction(btnAutoCellHeight);
    pmnuTreeView->addSeparator();
    pmnuTreeView->addAction(btnReload);
    pmnuTreeView->addSeparator();
    pmnuTreeView->addAction(Tisk);
}

QWidget *TfrmVyukaTemCelky::BuildUcebniText()
{
    // The Post, Storno and Edit actions for the unit record are created here. BuildPoznamky adds
    // the same three actions to its bar.
    barUcebniText = toolBar(this, QStringLiteral("barUcebniText"), QStringLiteral("Učební text"));
    mnuTemCelekPost = action(this, QStringLiteral("mnuTemCelekPost"), QStringLiteral("Uložit změny"));
    mnuTemCelekStorno = action(this, QStringLiteral("mnuTemCelekStorno"), QStringLiteral("Storno"));
    mnuTemCelekEdit = action(this, QStringLiteral("mnuTemCelekEdit"), QStringLiteral("Změnit"));
    barUcebniText->addAction(mnuTemCelekPost);
    barUcebniText->addAction(mnuTemCelekStorno);
    barUcebniText->addSeparator();
    barUcebniText->addAction(mnuTemCelekEdit);
    QWidget *content = nullptr;
    QWidget *page = pageFrame(pgctrlTemCelek, QStringLiteral(" Kompletní učební text"), barUcebniText, content);
    page->setObjectName(QStringLiteral("sheetUcebniText"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    // The teaching-text memo is bound to UcebniText with UcebniTextIsEmpty as its empty flag, the
    // same flag the tree's presence column shows in reverse.
    dtUcebniText = memo(content, QStringLiteral("dtUcebniText"), QStringLiteral("UcebniText"), QStringLiteral("UcebniTextIsEmpty"));
    // With auto height off, the memo fills the page and keeps its height.
    dtUcebniText->SetAutoHeight(false);
    layout->addWidget(dtUcebniText, 1);
    return page;
}

QWidget *TfrmVyukaTemCelky::BuildPoznamky()
{
    barDulezitePoznamky = toolBar(this, QStringLiteral("barDulezitePoznamky"), QStringLiteral("Důležité poznámky"));
    barDulezitePoznamky->addAction(mnuTemCelekPost);
    barDulezitePoznamky->addAction(mnuTemCelekStorno);
    barDulezitePoznamky->addSeparator();
    barDulezitePoznamky->addAction(mnuTemCelekEdit);
    QWidget *content = nullptr;
    QWidget *page = pageFrame(pgctrlTemCelek, QStringLiteral(" Důležité poznámky k tematickému celku"),
                              barDulezitePoznamky, content);
    page->setObjectName(QStringLiteral("sheetDulezitePoznamky"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    pnlDulezitePoznamky = new QScrollArea(content);
    pnlDulezitePoznamky->setObjectName(QStringLiteral("pnlDulezitePoznamky"));
    // The inner widget follows the scroll area's width. The stretch at the bottom keeps the three
    // memos packed at the top.
    pnlDulezitePoznamky->setWidgetResizable(true);
    auto *inner = new QWidget(pnlDulezitePoznamky);
    auto *innerLayout = new QVBoxLayout(inner);
    dtDPZapis = memo(inner, QStringLiteral("dtDPZapis"), QStringLiteral("DPZapis"), QStringLiteral("DPZapisIsEmpty"));
    dtDPProStudenty = memo(inner, QStringLiteral("dtDPProStudenty"), QStringLiteral("DPProStudenty"),
                           QStringLiteral("DPProStudentyIsEmpty"));
    dtDPProUcitele = memo(inner, QStringLiteral("dtDPProUcitele"), QStringLiteral("DPProUcitele"),
                          QStringLiteral("DPProUciteleIsEmpty"));
    innerLayout->addWidget(new QLabel(QStringLiteral("Zápis do sešitu"), inner));
    innerLayout->addWidget(dtDPZapis);
    innerLayout->addWidget(new QLabel(QStringLiteral("Poznámka k výuce pro studenty"), inner));
    innerLayout->addWidget(dtDPProStudenty);
    innerLayout->addWidget(new QLabel(QStringLiteral("Poznámka k výuce pro učitele"), inner));
    innerLayout->addWidget(dtDPProUcitele);
    innerLayout->addStretch(1);
    pnlDulezitePoznamky->setWidget(inner);
    layout->addWidget(pnlDulezitePoznamky, 1);
    return page;
}

// Builds one question grid and its selection controller. aView and aController are out parameters
// that receive the grid's view and the new controller. Every list starts with only an ID column
// (80 pixels) that also carries the footer summary and incremental search.
TkoGrid *TfrmVyukaTemCelky::BuildQuestionList(QWidget *aParent, const QString &aName, GridView *&aView,
                                              TkoFormDataController *&aController)
{
    auto *grid = new TkoGrid(aParent);
    grid->setObjectName(QStringLiteral("grd") + aName);
    aView = grid->View();
    aView->setObjectName(QStringLiteral("view") + aName);
    GridColumn id(QStringLiteral("col") + aName + QStringLiteral("ID"), QStringLiteral("ID"), QStringLiteral("Ident. ot."),
                  GridCellKind::Number);
    id.width = 80;
    aView->AddColumn(id);
    aView->SetFooterVisible(true);
    // Column 0 is the ID column added just above, the only column at this point.
    aView->SetFooterSummaryColumns({0});
    aView->SetIncSearchColumn(0);
    dm->BindGridStyles(aView);
    grid->setMinimumWidth(110);
    // The filter on the viewport lets a mouse press on this list mark it as the drag source.
    aView->viewport()->installEventFilter(this);
    aController = new TkoFormDataController(this);
    aController->setObjectName(QStringLiteral("fdc") + aName);
    // F8 marks records in the list, and marked records are drawn yellow.
    aController->SetAllowF8Selection(true);
    aController->SelectedHignlightColor = Qt::yellow;
    aController->AssignOnClickEvents = false;
    // The controller is told not to assign its own click and focused-record events. The view's
    // focused-record event is pointed at viewFocusedRecordChanged two lines below.
    aController->SetAssignOnFocusedRecordChangedEvent(false);
    aController->SetGridDBTableView(aView);
    aView->onFocusedRecordChanged = [this](int, int) { viewFocusedRecordChanged(); };
    return grid;
}

QWidget *TfrmVyukaTemCelky::BuildPriklady()
{
    barPriklady = toolBar(this, QStringLiteral("barPriklady"), QStringLiteral("Příklady"));
    mnuPrikladyPost = action(this, QStringLiteral("mnuPrikladyPost"), QStringLiteral("Uložit změny"));
    mnuPrikladyStorno = action(this, QStringLiteral("mnuPrikladyStorno"), QStringLiteral("Storno"));
    mnuPrikladyAdd = action(this, QStringLiteral("mnuPrikladyAdd"), QStringLiteral("Nová"));
    mnuPrikladyDel = action(this, QStringLiteral("mnuPrikladyDel"), QStringLiteral("Odstranit"));
    mnuPrikladyEdit = action(this, QStringLiteral("mnuPrikladyEdit"), QStringLiteral("Změnit"));
    mnuPrikladyCopy = action(this, QStringLiteral("mnuPrikladyCopy"), QStringLiteral("Vytvořit kopii"));
    barPriklady->addActions({mnuPrikladyPost, mnuPrikladyStorno});
    barPriklady->addSeparator();
    barPriklady->addActions({mnuPrikladyAdd, mnuPrikladyDel, mnuPrikladyEdit});
    barPriklady->addSeparator();
    barPriklady->addAction(mnuPrikladyCopy);
    QWidget *content = nullptr;
    QWidget *page = pageFrame(pgctrlTemCelek, QStringLiteral(" Seznam otevřených otázek"), barPriklady, content);
    page->setObjectName(QStringLiteral("sheetPriklady"));
    auto *layout = new QHBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *splitter = new QSplitter(Qt::Horizontal, content);
    grdPriklady = BuildQuestionList(splitter, QStringLiteral("Priklady"), viewPriklady, fdcPriklady);
    // The open-question list is bound to srcSznPriklady, and the memos on the right are bound to
    // its Zadani, Navod, Reseni and Vysledek fields.
    viewPriklady->SetDataSource(dm->srcSznPriklady);
    pnlPriklady = new QScrollArea(splitter);
    pnlPriklady->setObjectName(QStringLiteral("pnlPriklady"));
    pnlPriklady->setWidgetResizable(true);
    auto *inner = new QWidget(pnlPriklady);
    auto *innerLayout = new QVBoxLayout(inner);
    auto *zadaniRow = new QHBoxLayout;
    zadaniRow->addWidget(new QLabel(QStringLiteral("Zadání otázky"), inner));
    zadaniRow->addStretch(1);
    lblPrikladyGUID = new QLabel(inner);
    lblPrikladyGUID->setObjectName(QStringLiteral("lblPrikladyGUID"));
    lblPrikladyGUID->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Double-clicking the GUID label copies its text to the clipboard; eventFilter handles it.
    lblPrikladyGUID->installEventFilter(this);
    zadaniRow->addWidget(lblPrikladyGUID);
    innerLayout->addLayout(zadaniRow);
    dtPrikladyZadani = memo(inner, QStringLiteral("dtPrikladyZadani"), QStringLiteral("Zadani"));
    innerLayout->addWidget(dtPrikladyZadani);
    innerLayout->addWidget(new QLabel(QStringLiteral("Návod k řešení"), inner));
    dtPrikladyNavod = memo(inner, QStringLiteral("dtPrikladyNavod"), QStringLiteral("Navod"));
    innerLayout->addWidget(dtPrikladyNavod);
    innerLayout->addWidget(new QLabel(QStringLiteral("Řešení otázky"), inner));
    dtPrikladyReseni = memo(inner, QStringLiteral("dtPrikladyReseni"), QStringLiteral("Reseni"));
    innerLayout->addWidget(dtPrikladyReseni);
    innerLayout->addWidget(new QLabel(QStringLiteral("Výsledek otázky"), inner));
    dtPrikladyVysledek = memo(inner, QStringLiteral("dtPrikladyVysledek"), QStringLiteral("Vysledek"));
    innerLayout->addWidget(dtPrikladyVysledek);
    innerLayout->addStretch(1);
    pnlPriklady->setWidget(inner);
    splitter->addWidget(grdPriklady);
    splitter->addWidget(pnlPriklady);
    splitter->setStretchFactor(1, 1);
    // The list starts 130 pixels wide, and only the detail side grows with the window.
    splitter->setSizes({130, 520});
    layout->addWidget(splitter);
    return page;
}

QWidget *TfrmVyukaTemCelky::BuildOtazky()
{
    barOtazky = toolBar(this, QStringLiteral("barOtazky"), QStringLiteral("Otázky"));
    btnOtazkuPost = action(this, QStringLiteral("btnOtazkuPost"), QStringLiteral("Uložit změny"));
    btnOtazkyStorno = action(this, QStringLiteral("btnOtazkyStorno"), QStringLiteral("Storno"));
    btnOtazkyNew = action(this, QStringLiteral("btnOtazkyNew"), QStringLiteral("Nová"));
    btnOtazkyDel = action(this, QStringLiteral("btnOtazkyDel"), QStringLiteral("Odstranit"));
    btnOtazkyEdit = action(this, QStringLiteral("btnOtazkyEdit"), QStringLiteral("Změnit"));
    btnOtazkyCopy = action(this, QStringLiteral("btnOtazkyCopy"), QStringLiteral("Vytvořit kopii"));
    barOtazky->addActions({btnOtazkuPost, btnOtazkyStorno});
    barOtazky->addSeparator();
    barOtazky->addActions({btnOtazkyNew, btnOtazkyDel, btnOtazkyEdit});
    barOtazky->addSeparator();
    barOtazky->addAction(btnOtazkyCopy);
    QWidget *content = nullptr;
    QWidget *page = pageFrame(pgctrlTemCelek, QStringLiteral(" Seznam testových otázek"), barOtazky, content);
    page->setObjectName(QStringLiteral("sheetOtazky"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    pgctrlOtazky = new QTabWidget(content);
    pgctrlOtazky->setObjectName(QStringLiteral("pgctrlOtazky"));
    // Both tables have exactly KindCount entries, in the order of the kind tabs. For kind 0 the
    // name "Klas" yields the objects grdKlas, viewKlas, fdcKlas, colKlasID and pnlKlasHost.
    static const char *const names[KindCount] = {"Klas", "Obr", "Prir", "Ser", "Dopl"};
    static const char *const captions[KindCount] = {"&Klasické", "&Obrázkové", "&Přiřazovací", "&Seřazovací",
                                                     "&Doplňovací"};
    for (int kind = 0; kind < KindCount; ++kind) {
        const QString name = QString::fromLatin1(names[kind]);
        auto *sheet = new QWidget(pgctrlOtazky);
        sheet->setObjectName(QStringLiteral("sheet") + name);
        auto *sheetLayout = new QHBoxLayout(sheet);
        sheetLayout->setContentsMargins(0, 0, 0, 0);
        auto *splitter = new QSplitter(Qt::Horizontal, sheet);
        grdOtazky[kind] = BuildQuestionList(splitter, name, viewOtazky[kind], fdcOtazky[kind]);
        // All five kind lists share srcSznOtazky.
        viewOtazky[kind]->SetDataSource(dm->srcSznOtazky);
        // Each host panel starts empty and has a zero-margin layout, ready for the kind's editor.
        pnlOtazkaHost[kind] = new QWidget(splitter);
        pnlOtazkaHost[kind]->setObjectName(QStringLiteral("pnl") + name + QStringLiteral("Host"));
        auto *hostLayout = new QVBoxLayout(pnlOtazkaHost[kind]);
        hostLayout->setContentsMargins(0, 0, 0, 0);
        splitter->addWidget(grdOtazky[kind]);
        splitter->addWidget(pnlOtazkaHost[kind]);
        splitter->setStretchFactor(1, 1);
        splitter->setSizes({130, 520});
        sheetLayout->addWidget(splitter);
        pgctrlOtazky->addTab(sheet, QString::fromUtf8(captions[kind]));
    }
    // CreateOtazkaEditors runs only after the loop, when all five host panels exist.
    CreateOtazkaEditors();
    layout->addWidget(pgctrlOtazky, 1);
    return page;
}

QWidget *TfrmVyukaTemCelky::BuildFiles()
{
    barSoubory = toolBar(this, QStringLiteral("barSoubory"), QStringLiteral("Soubory"));
    btnTemFilesInsert = action(this, QStringLiteral("btnTemFilesInsert"), QStringLiteral("Vložit"));
    btnTemFilesFromFile = action(this, QStringLiteral("btnTemFilesFromFile"), QStringLiteral("Ze souboru"));
    btnTemFilesScan = action(this, QStringLiteral("btnTemFilesScan"), QStringLiteral("Skenovat"));
    // The scan command is hidden; only "Ze souboru" is visible under Insert.
    btnTemFilesScan->setVisible(false);
    btnTemFilesRemove = action(this, QStringLiteral("btnTemFilesRemove"), QStringLiteral("Odstranit"));
    // Ctrl+Y and F2 stay on the file actions at all times, because UpdateShortCuts neither clears
    // nor assigns them.
    btnTemFilesRemove->setShortcut(QKeySequence(QStringLiteral("Ctrl+Y")));
    btnTemFilesRename = action(this, QStringLiteral("btnTemFilesRename"), QStringLiteral("Přejmenovat"));
    btnTemFilesEdit = action(this, QStringLiteral("btnTemFilesEdit"), QStringLiteral("Editovat"));
    btnTemFilesEdit->setShortcut(QKeySequence(QStringLiteral("F2")));
    btnTemFilesEdit->setToolTip(QString::fromUtf8(_STR_TemFilesEditHint));
    btnTemFilesSave = action(this, QStringLiteral("btnTemFilesSave"), QStringLiteral("Uložit"));
    btnTemFilesRun = action(this, QStringLiteral("btnTemFilesRun"), QStringLiteral("Spustit"));
    auto *insertMenu = new QMenu(this);
    insertMenu->addAction(btnTemFilesFromFile);
    insertMenu->addAction(btnTemFilesScan);
    menuButton(barSoubory, btnTemFilesInsert, insertMenu);
    barSoubory->addSeparator();
    barSoubory->addActions({btnTemFilesRemove, btnTemFilesRename, btnTemFilesEdit, btnTemFilesSave});
    barSoubory->addSeparator();
    barSoubory->addAction(btnTemFilesRun);
    QWidget *content = nullptr;
    QWidget *page = pageFrame(pgctrlTemCelek, QStringLiteral(" Soubory k podpoře výuky"), barSoubory, content);
    page->setObjectName(QStringLiteral("sheetFiles"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    grdTemFiles = new TkoGrid(content);
    grdTemFiles->setObjectName(QStringLiteral("grdTemFiles"));
    viewTemFiles = grdTemFiles->View();
    viewTemFiles->setObjectName(QStringLiteral("viewTemFiles"));
    GridColumn icon(QStringLiteral("colTemFilesThumbnail"), QStringLiteral("Thumbnail"), QStringLiteral(" "),
                    GridCellKind::Picture);
    icon.width = 24;
    icon.canFocus = false;
    viewTemFiles->AddColumn(icon);
    GridColumn changed(QStringLiteral("colTemFilesDatumPosledniZmeny"), QStringLiteral("DatumPosledniZmeny"),
                       QStringLiteral("Změněno"), GridCellKind::DateTime);
    changed.visible = false;
    viewTemFiles->AddColumn(changed);
    GridColumn name(QStringLiteral("colTemFilesNazev"), QStringLiteral("Nazev"), QStringLiteral("Název"));
    name.width = 360;
    viewTemFiles->AddColumn(name);
    GridColumn id(QStringLiteral("colTemFilesID"), QStringLiteral("ID"), QStringLiteral("ID"), GridCellKind::Number);
    id.width = 60;
    viewTemFiles->AddColumn(id);
    // Index 2 is the name column (thumbnail 0, changed 1, name 2, ID 3), so files sort and
    // incrementally search by name.
    viewTemFiles->SetSortKeys({GridSortKey{2, Qt::AscendingOrder}});
    viewTemFiles->SetIncSearchColumn(2);
    dm->BindGridStyles(viewTemFiles);
    viewTemFiles->SetDataSource(dm->srcSznTemFiles);
    viewTemFiles->onFocusedRecordChanged = [this](int, int) { viewFocusedRecordChanged(); };
    layout->addWidget(grdTemFiles, 1);
    return page;
}

void TfrmVyukaTemCelky::ConnectCommands()
{
    // Wraps a member handler for an action. Only std::exception is turned into a message; other
    // exception types are not caught here.
    const auto on = [this](QAction *aAction, void (TfrmVyukaTemCelky::*aHandler)()) {
        connect(aAction, &QAction::triggered, this, [this, aHandler] {
            // Database errors of a command reach the user as a message; nothing escapes into the event loop.
            try {
                (this->*aHandler)();
            } catch (const std::exception &e) {
                ShowError(QString::fromUtf8(e.what()));
            }
        });
    };
    // The two new-unit actions call CreateNewTemCelek directly with true for the same level and
    // false for a child, outside the on wrapper.
    connect(mnuTemCelkyNewAsSibling, &QAction::triggered, this, [this] { CreateNewTemCelek(true); });
    connect(mnuTemCelkyNewAsChild, &QAction::triggered, this, [this] { CreateNewTemCelek(false); });
    on(mnuTemCelkyDel, &TfrmVyukaTemCelky::mnuTemCelkyDelClick);
    on(mnuTemCelkyEdit, &TfrmVyukaTemCelky::mnuTemCelkyEditClick);
    on(mnuTemCelkyPrint, &TfrmVyukaTemCelky::mnuTemCelekPrintClick);
    on(btnTiskMultiple, &TfrmVyukaTemCelky::btnTiskMultipleClick);
    on(btnImprot, &TfrmVyukaTemCelky::btnImportClick);
    on(btnExport, &TfrmVyukaTemCelky::btnExportClick);
    on(btnSearchTemCelekID, &TfrmVyukaTemCelky::btnSearchTemCelekIDClick);
    on(mnuTemCelkyNajitPriklad, &TfrmVyukaTemCelky::mnuTemCelkyNajitPrikladClick);
    on(mnuTemCelkyNajitOtazku, &TfrmVyukaTemCelky::mnuTemCelkyNajitOtazkuClick);
    on(btnFindByGUID, &TfrmVyukaTemCelky::btnFindByGUIDClick);
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);
    connect(btnCustomize, &QAction::triggered, this, [this] {
        // The column-choice menu comes from the tree's header menu for column 0 and opens at the
        // cursor. If no menu is returned, nothing happens.
        if (const std::unique_ptr<QMenu> menu = twTemCelky->CreateHeaderMenu(0))
            menu->exec(QCursor::pos());
    });
    connect(btnAutoWidtColumns, &QAction::triggered, this, [this] { twTemCelky->BestFitAll(); });
    connect(btnAutoCellHeight, &QAction::toggled, this, [this](bool aOn) { twTemCelky->SetCellAutoHeight(aOn); });
    on(btnReload, &TfrmVyukaTemCelky::ReloadTemCelky);
    connect(Tisk, &QAction::triggered, this, [this] { twTemCelky->Print(); });

    on(mnuTemCelekEdit, &TfrmVyukaTemCelky::mnuTemCelekEditClick);
    on(mnuTemCelekPost, &TfrmVyukaTemCelky::mnuTemCelekPostClick);
    on(mnuTemCelekStorno, &TfrmVyukaTemCelky::mnuTemCelekStornoClick);
    on(mnuPrikladyAdd, &TfrmVyukaTemCelky::mnuPrikladyAddClick);
    on(mnuPrikladyEdit, &TfrmVyukaTemCelky::mnuPrikladyEditClick);
    on(mnuPrikladyPost, &TfrmVyukaTemCelky::mnuPrikladyPostClick);
    on(mnuPrikladyStorno, &TfrmVyukaTemCelky::mnuPrikladyStornoClick);
    on(mnuPrikladyDel, &TfrmVyukaTemCelky::mnuPrikladyDelClick);
    on(mnuPrikladyCopy, &TfrmVyukaTemCelky::mnuPrikladyCopyClick);
    on(btnOtazkyNew, &TfrmVyukaTemCelky::btnOtazkyNewClick);
    on(btnOtazkyEdit, &TfrmVyukaTemCelky::btnOtazkyEditClick);
    on(btnOtazkuPost, &TfrmVyukaTemCelky::btnOtazkuPostClick);
    on(btnOtazkyStorno, &TfrmVyukaTemCelky::btnOtazkyStornoClick);
    on(btnOtazkyDel, &TfrmVyukaTemCelky::btnOtazkyDelClick);
    on(btnOtazkyCopy, &TfrmVyukaTemCelky::btnOtazkyCopyClick);
    on(btnTemFilesFromFile, &TfrmVyukaTemCelky::btnTemFilesFromFileClick);
    on(btnTemFilesRun, &TfrmVyukaTemCelky::btnTemFilesRunClick);
    on(btnTemFilesEdit, &TfrmVyukaTemCelky::btnTemFilesEditClick);
    on(btnTemFilesRename, &TfrmVyukaTemCelky::btnTemFilesRenameClick);
    on(btnTemFilesRemove, &TfrmVyukaTemCelky::btnTemFilesRemoveClick);
    on(btnTemFilesSave, &TfrmVyukaTemCelky::btnTemFilesSaveClick);

    connect(pgctrlTemCelek, &QTabWidget::currentChanged, this, [this](int aIndex) { pgctrlTemCelekChanged(aIndex); });
    connect(pgctrlOtazky, &QTabWidget::currentChanged, this, [this](int aIndex) {
        // A kind page change while the window is busy is refused: the previous kind page comes back.
        if (IsBusy() && aIndex != m_activeKind) {
            // The blocker keeps the restoring setCurrentIndex from re-entering this handler.
            const QSignalBlocker blocker(pgctrlOtazky);
            pgctrlOtazky->setCurrentIndex(m_activeKind);
            return;
        }
        // m_activeKind is the kind page to restore when the next change is refused.
        m_activeKind = aIndex;
        pgctrlOtazkyChange();
    });
}

// --- showing and closing ---

void TfrmVyukaTemCelky::showEvent(QShowEvent *aEvent)
{
    // The base event runs on every show. FormShow runs only the first time, guarded by m_shown.
    QDialog::showEvent(aEvent);
    if (m_shown)
        return;
    m_shown = true;
    try {
        FormShow();
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
    }
}

void TfrmVyukaTemCelky::FormShow()
{
    // The progress interface and the application services are each optional; every call to them is
    // skipped when they are absent.
    if (koProgressIntf)
        koProgressIntf->StepIt(koVyuka);
    if (koAppServices)
        koAppServices->TransactionStart();
    try {
        // Attaching the tree to the unit source is the first load of unit data, and it runs inside
        // a transaction. The transaction is committed on success or rolled back, and the error is
        // passed on to showEvent's handler.
        twTemCelky->SetDataSource(dm->srcSznTemCelky);
        if (koAppServices)
            koAppServices->TransactionCommit();
    } catch (...) {
        if (koAppServices)
            koAppServices->TransactionRollback();
        throw;
    }
    // The first levels open; a tree of thousands of levels (an old import) is never laid out whole at once.
    twTemCelky->expandToDepth(koVyukaExpandedLevels - 1);
    // m_activeKind is seeded from the current kind tab before the first pgctrlOtazkyChange, so a
    // change refused later has a page to return to.
    m_activeKind = pgctrlOtazky->currentIndex();
    pgctrlOtazkyChange();
    for (TkoFormDataController *controller : ListControllers())
        controller->DisableUpdatingFocus();
    if (koProgressIntf)
        koProgressIntf->Close(koVyuka);
    // From here on UpdateControls does real work, and the call below is its first full refresh.
    --m_suppress;
    UpdateControls();
}

void TfrmVyukaTemCelky::closeEvent(QCloseEvent *aEvent)
{
    // FormCloseQuery: an open edit must be saved or cancelled first.
    if (!twTemCelky->isEnabled()) {
        ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_WARNING_NowEditting), mtInformation, {mbOK});
        aEvent->ignore();
        return;
    }
    QDialog::closeEvent(aEvent);
}

void TfrmVyukaTemCelky::reject()
{
    // reject is QDialog's own way to close, and it gets the same guard as closeEvent.
    if (!twTemCelky->isEnabled()) {
        ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_WARNING_NowEditting), mtInformation, {mbOK});
        return;
    }
    QDialog::reject();
}

void TfrmVyukaTemCelky::keyPressEvent(QKeyEvent *aEvent)
{
    // Esc is the Storno key of the open page; with nothing to cancel it does not close the window.
    if (aEvent->key() == Qt::Key_Escape && aEvent->modifiers() == Qt::NoModifier) {
        aEvent->accept();
        return;
    }
    QDialog::keyPressEvent(aEvent);
}

bool TfrmVyukaTemCelky::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    if (aEvent->type() == QEvent::MouseButtonPress) {
        // A press on the tree clears the drag source, and a press on one of the six question lists
        // records that list. twTemCelkyDragOver and twTemCelkyDragDrop can then tell where a drag
        // began.
        if (aWatched == twTemCelky->viewport())
            m_dragSourceView = nullptr;
        for (GridView *view : {viewPriklady, viewOtazky[0], viewOtazky[1], viewOtazky[2], viewOtazky[3], viewOtazky[4]})
            if (view && aWatched == view->viewport())
                m_dragSourceView = view;
    }
    if (aWatched == twTemCelky->viewport() && aEvent->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(aEvent);
        // The tree menu opens only when the release is over no node, since NodeAt returns a
        // negative value there.
        if (mouse->button() == Qt::RightButton && twTemCelky->NodeAt(mouse->position().toPoint()) < 0)
            pmnuTreeView->popup(mouse->globalPosition().toPoint());
    }
    if (aWatched == lblPrikladyGUID && aEvent->type() == QEvent::MouseButtonDblClick) {
        QApplication::clipboard()->setText(lblPrikladyGUID->text());
        // Returning true consumes the double-click, so the label does nothing else with it.
        return true;
    }
    return QDialog::eventFilter(aWatched, aEvent);
}

// --- the update machinery ---

void TfrmVyukaTemCelky::UpdateControls()
{
    // m_busy is a counter rather than a flag, so nested calls are allowed. Every increment and
    // cursor override is undone on both the normal and the exception path before the exception is
    // passed on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ++m_busy;
    try {
        if (!IsSuppressed()) {
            DataSet *units = Units();
            // The right-hand panel is hidden when there is no active unit data or no unit at all.
            pnlTemCelek->setVisible(units && units->Active() && !units->IsEmpty());
            UpdateTemCelkyControls();
            UpdateTemCelekControls();
        }
    } catch (...) {
        --m_busy;
        QApplication::restoreOverrideCursor();
        throw;
    }
    --m_busy;
    QApplication::restoreOverrideCursor();
}

void TfrmVyukaTemCelky::UpdateTemCelkyControls()
{
    DataSet *units = Units();
    if (!units || !units->Active())
        return;
    // A unit record in edit locks the unit commands, whatever page is showing.
    if (units->IsEditing()) {
        UTCC(true);
        return;
    }
    DataSet *pageData = nullptr;
    // On the text and notes pages the edits go into the unit record, already checked above. Only
    // the other three pages have a data set of their own to check.
    switch (SelectedSheetTemCelek()) {
    case pgPriklady: pageData = Priklady(); break;
    case pgOtazky: pageData = Otazky(); break;
    case pgFiles: pageData = Files(); break;
    default: break;
    }
    UTCC(pageData && pageData->IsEditing());
}

void TfrmVyukaTemCelky::UTCC(bool aEditing)
{
    DataSet *units = Units();
    // hasUnits is false for a missing, inactive or empty unit set.
    const bool hasUnits = units && units->Active() && !units->IsEmpty();
    for (QAction *item : {mnuTemCelkyNew, mnuTemCelkyNewAsSibling, btnImprot})
        item->setEnabled(!aEditing);
    // These commands work on the focused unit, so they need one to exist and no edit to be open.
    for (QAction *item : {mnuTemCelkyNewAsChild, mnuTemCelkyDel, mnuTemCelkyEdit, mnuTemCelkyTisk, mnuTemCelkyPrint,
                          btnTiskMultiple, mnuTemCelkyNajit, btnSearchTemCelekID, mnuTemCelkyNajitPriklad,
                          mnuTemCelkyNajitOtazku, btnFindByGUID, btnExport})
        item->setEnabled(!aEditing && hasUnits);
    // Disabling the tree while editing keeps the focused unit fixed. closeEvent and reject read
    // this state.
    twTemCelky->setEnabled(!aEditing);
}

void TfrmVyukaTemCelky::UpdateTemCelekControls()
{
    DataSet *units = Units();
    // The header keeps the last name it was given when there is no unit to show.
    if (units && units->Active() && !units->IsEmpty())
        lblVMListHeader->setText(units->FieldByName(QStringLiteral("Nazev"))->AsString());
    // The text and notes pages edit the unit record itself, so the unit set is their page data.
    DataSet *pageData = units;
    switch (SelectedSheetTemCelek()) {
    case pgUcebniText: UpdateUcebniTextControls(); break;
    case pgPoznamky: UpdateDulezitePoznamkyControls(); break;
    case pgPriklady:
        UpdatePrikladyControls();
        pageData = Priklady();
        break;
    case pgOtazky:
        UpdateOtazkyControls();
        pageData = Otazky();
        break;
    case pgFiles:
        UpdateFilesControls();
        pageData = Files();
        break;
    default: pageData = nullptr; break;
    }
    // While the page's data set is in edit, every other tab is locked. In browse they are all
    // unlocked, and in any other state the locks are left as they are.
    if (pageData && pageData->IsEditing())
        UPCS(true);
    else if (pageData && pageData->State() == DataSetState::Browse)
        UPCS(false);
    UpdateShortCuts();
}

void TfrmVyukaTemCelky::UPCS(bool aEditing)
{
    // The open page always stays enabled. For example, with five tabs and page 2 in edit, tabs 0,
    // 1, 3 and 4 are disabled.
    const int active = pgctrlTemCelek->currentIndex();
    for (int page = 0; page < pgctrlTemCelek->count(); ++page)
        pgctrlTemCelek->setTabEnabled(page, !aEditing || page == active);
}

void TfrmVyukaTemCelky::UpdateShortCuts()
{
    // All page shortcuts are cleared first, so each key sequence is held by one page's action at a
    // time. Qt fires no action for a shortcut that several enabled actions share.
    for (QAction *item : {mnuTemCelekPost, mnuTemCelekStorno, mnuTemCelekEdit, mnuPrikladyPost, mnuPrikladyStorno,
                          mnuPrikladyAdd, mnuPrikladyDel, mnuPrikladyEdit, btnOtazkuPost, btnOtazkyStorno,
                          btnOtazkyNew, btnOtazkyDel, btnOtazkyEdit})
        item->setShortcut(QKeySequence());
    const auto keys = [](QAction *aPost, QAction *aStorno, QAction *aNew, QAction *aDel, QAction *aEdit) {
        aPost->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
        aStorno->setShortcut(QKeySequence(Qt::Key_Escape));
        // The text and notes pages pass no New or Delete action, so those two keys are skipped for
        // them.
        if (aNew)
            aNew->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
        if (aDel)
            aDel->setShortcut(QKeySequence(QStringLiteral("Ctrl+Y")));
        aEdit->setShortcut(QKeySequence(Qt::Key_F2));
    };
    // The files page gets none of these keys; it keeps the fixed shortcuts set in BuildFiles.
    switch (SelectedSheetTemCelek()) {
    case pgUcebniText:
    case pgPoznamky: keys(mnuTemCelekPost, mnuTemCelekStorno, nullptr, nullptr, mnuTemCelekEdit); break;
    case pgPriklady: keys(mnuPrikladyPost, mnuPrikladyStorno, mnuPrikladyAdd, mnuPrikladyDel, mnuPrikladyEdit); break;
    case pgOtazky: keys(btnOtazkuPost, btnOtazkyStorno, btnOtazkyNew, btnOtazkyDel, btnOtazkyEdit); break;
    default: break;
    }
}

int TfrmVyukaTemCelky::SelectedSheetTemCelek() const
{
    const int index = pgctrlTemCelek->currentIndex();
    // Gives -1 when no tab is current or the index lies outside the page constants, so no
    // page-specific branch runs.
    return index >= pgUcebniText && index <= pgFiles ? index : -1;
}

QList<TkoFormDataController *> TfrmVyukaTemCelky::ListControllers() const
{
    // The open-question controller comes first, then one controller per test-question kind.
    QList<TkoFormDataController *> result{fdcPriklady};
    for (TkoFormDataController *controller : fdcOtazky)
        result << controller;
    return result;
}

// F8 marks belong to one unit's lists: a mark left from another unit would move or delete a question the user
// no longer sees.
void TfrmVyukaTemCelky::ClearSelections()
{
    for (TkoFormDataController *controller : ListControllers()) {
        // Unbuilt controllers and controllers with no marks are skipped, so only lists with marks
        // are repainted.
        if (!controller || controller->GetSelectedCount() == 0)
            continue;
        // The marks are removed one by one from the front. The loop ends only because each
        // DeleteFromSelected lowers GetSelectedCount.
        while (controller->GetSelectedCount() > 0)
            controller->DeleteFromSelected(controller->GetSelected(0).toInt());
        // The count display is refreshed and the viewport repainted, so the yellow marks disappear
        // at once.
        controller->UpdateStaticCountItems();
        if (GridView *view = controller->GridDBTableView())
            view->viewport()->update();
    }
}

void TfrmVyukaTemCelky::twTemCelkyFocusedNodeChanged()
{
    // The marks go with the master record on every path, also when the refresh itself is deferred.
    ClearSelections();
    // While the window is busy, the refresh is left to the timer; start restarts it if it already
    // runs.
    if (IsBusy()) {
        tmrUpdate->start();
        return;
    }
    UpdateControls();
}

void TfrmVyukaTemCelky::viewFocusedRecordChanged()
{
    // While updates are suppressed, a move in a question or file list is dropped outright, not
    // deferred.
    if (IsSuppressed())
        return;
    if (IsBusy()) {
        tmrUpdate->start();
        return;
    }
    UpdateControls();
    // After the refresh, each selection controller is told that its list's record has moved.
    for (TkoFormDataController *controller : ListControllers())
        controller->UpdateAfterMove();
}

void TfrmVyukaTemCelky::tmrUpdateTimer()
{
    // A tick during a busy refresh leaves the timer running, so the refresh is retried 100 ms
    // later.
    if (IsBusy())
        return;
    tmrUpdate->stop();
    try {
        UpdateControls();
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
    }
}

void TfrmVyukaTemCelky::pgctrlTemCelekChanged(int aIndex)
{
    // Page changes are refused while the window is busy: the previous page comes back.
    if (IsBusy() && aIndex != m_activePage) {
        // The blocker keeps the restoring setCurrentIndex from re-entering this handler.
        const QSignalBlocker blocker(pgctrlTemCelek);
        pgctrlTemCelek->setCurrentIndex(m_activePage);
        return;
    }
    // m_activePage is the page to restore when the next change is refused.
    m_activePage = aIndex;
    try {
        UpdateControls();
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
    }
}

// --- small helpers ---

DataSet *TfrmVyukaTemCelky::Units() const
{
    return dm->srcSznTemCelky->GetDataSet();
}

DataSet *TfrmVyukaTemCelky::Priklady() const
{
    return dm->srcSznPriklady->GetDataSet();
}

DataSet *TfrmVyukaTemCelky::Otazky() const
{
    return dm->srcSznOtazky->GetDataSet();
}

DataSet *TfrmVyukaTemCelky::Files() const
{
    return dm->srcSznTemFiles->GetDataSet();
}

// Returns -1 for a missing, inactive or empty data set and for a null field value, so callers need
// only one test for "no value".
int32_t TfrmVyukaTemCelky::FieldInt(DataSet *aDataSet, const char *aField) const
{
    if (!aDataSet || !aDataSet->Active() || aDataSet->IsEmpty())
        return -1;
    const Field *field = aDataSet->FieldByName(QString::fromLatin1(aField));
    return field->IsNull() ? -1 : field->AsInteger();
}

int TfrmVyukaTemCelky::TemCelekID() const
{
    // -1 means there is no current unit.
    return FieldInt(Units(), "ID");
}

int32_t TfrmVyukaTemCelky::NodeID(int aNodeRow) const
{
    DataSet *units = Units();
    // The node number is used as a row of the unit data set, and any row outside 0 to RecordCount
    // - 1 gives -1.
    if (!units || aNodeRow < 0 || aNodeRow >= units->RecordCount())
        return -1;
    const QVariant value = units->ValueAt(aNodeRow, units->FieldIndex(QStringLiteral("ID")));
    return value.isNull() ? -1 : value.toInt();
}

void TfrmVyukaTemCelky::ShowError(const QString &aText)
{
    // Every error is shown with the application title, the error icon and a single OK button.
    ShowMsgDlg(koApplicationTitle(), aText, mtError, {mbOK});
}

void TfrmVyukaTemCelky::btnImportClick()
{
    {
        // The wizard lives in its own block, so it is destroyed before the reload. The list is
        // reloaded however the wizard ended.
        TfrmVyukaTemCelkyImport wizard(this);
        wizard.exec();
    }
    ReloadTemCelky();
}

void TfrmVyukaTemCelky::btnExportClick()
{
    TfrmVyukaTemCelkyExport wizard(this);
    // The export starts with the focused unit preselected, or with -1 when there is none.
    wizard.SetPreselectedID(TemCelekID());
    wizard.exec();
}

