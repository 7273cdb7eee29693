/*
 * Shows the teaching-materials dialog: a folder tree, the material list of the current folder with
 * the material's settings, and the chapter area, which has a page for each chapter kind and one
 * rule editor shared by the written-test and test pages. The constructor builds all widgets once,
 * then ConnectCommands wires them, wrapping every command and focus change in Guarded so that an
 * exception becomes an error dialog. A focus change cascades: folder, then LoadMaterials, then
 * LoadCurrentMaterial, which fills m_current through TkoVMStore::Load. While lists are refilled
 * from code, the counter m_lock makes the change handlers return early. An open edit (IsEditing)
 * blocks closing, Esc, drag and drop, and switching to another material.
 */
#include "frmVyukaVMUnit.h"

#include "frmVyukaVMRes.h"
#include "koVyukaResourcesUnit.h"
#include "koVyukaUnit.h"
#include "popVyukaVMSelectTemCelek.h"
#include "repVyukaPreviewOtazkyUnit.h"

#include <koApplicationServices.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koErrorDialog.h>
#include <koFormHeader.h>
#include <koFormSaver.h>
#include <koToolBarKeys.h>
#include <koInnerRichMemo.h>
#include <koProgramTitle.h>
#include <koProgressIntfUnit.h>
#include <koRichMemo.h>
#include <koTextAndMediaIntfUnit.h>

#include <ReportPreview.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// The default picker opens modally for aMode with aCurrent preselected, and a cancelled picker
// gives -1, which every caller here reads as no choice. Because this is an assignable
// std::function, replacing it changes how every unit in the window is picked.
std::function<int32_t(QWidget *aParent, int aMode, int32_t aCurrent)> TfrmVyukaVM::SelectTemCelek =
    [](QWidget *aParent, int aMode, int32_t aCurrent) -> int32_t {
    TpopVyukaVMSelectTemCelek picker(aParent);
    picker.SetSelectForVMTyp(aMode);
    picker.SetSelectedID(aCurrent);
    if (picker.exec() != QDialog::Accepted)
        return -1;
    return picker.SelectedID();
};

namespace {

// IdRole holds the database ID of the row in column 0. ParentRole holds a folder's ParentID, with
// -1 for NULL, and is read only while LoadFolders links the tree.
constexpr int IdRole = Qt::UserRole;
constexpr int ParentRole = Qt::UserRole + 1;

// Captions of the answer-kind boxes on each random line, indexed by kind in BuildRules.
const char *const kindMarks[5] = {"KLAS", "OBR", "PŘIŘ", "SEŘ", "DOPL"};

QAction *action(QObject *aParent, const QString &aName, const QString &aCaption)
{
    auto *result = new QAction(aCaption, aParent);
    result->setObjectName(aName);
    return result;
}

// Text-only buttons, so the actions need no icons.
QToolBar *toolBar(QWidget *aParent, const QString &aName, const QString &aCaption)
{
    auto *bar = new QToolBar(aCaption, aParent);
    bar->setObjectName(aName);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return bar;
}

// With InstantPopup a click opens the menu at once. The action itself has no triggered handler in
// ConnectCommands; only its menu entries do. When the bar's widget is not a QToolButton,
// qobject_cast gives null and the popup mode stays as it was.
void menuButton(QToolBar *aBar, QAction *aAction, QMenu *aMenu)
{
    aAction->setMenu(aMenu);
    aBar->addAction(aAction);
    if (auto *button = qobject_cast<QToolButton *>(aBar->widgetForAction(aAction)))
        button->setPopupMode(QToolButton::InstantPopup);
}

// A flat grid: no root decoration, and the last column takes the spare width.
QTreeWidget *list(QWidget *aParent, const QString &aName, const QStringList &aColumns)
{
    auto *result = new QTreeWidget(aParent);
    result->setObjectName(aName);
    result->setHeaderLabels(aColumns);
    result->setRootIsDecorated(false);
    result->setUniformRowHeights(true);
    result->setAllColumnsShowFocus(true);
    result->header()->setStretchLastSection(true);
    return result;
}

QCheckBox *check(QWidget *aParent, const QString &aName, const QString &aCaption)
{
    auto *result = new QCheckBox(aCaption, aParent);
    result->setObjectName(aName);
    return result;
}

QSpinBox *spin(QWidget *aParent, const QString &aName, int aMin, int aMax)
{
    auto *result = new QSpinBox(aParent);
    result->setObjectName(aName);
    result->setRange(aMin, aMax);
    return result;
}

QLabel *caption(const QString &aText, QWidget *aParent)
{
    auto *label = new QLabel(aText, aParent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// A null item gives -1, the same value as an unsaved row, so a missing selection reads as nothing
// to load.
int32_t itemID(const QTreeWidgetItem *aItem)
{
    return aItem ? aItem->data(0, IdRole).toInt() : -1;
}

// The current row of a flat list; -1 without one.
int currentRow(const QTreeWidget *aList)
{
    const QTreeWidgetItem *item = aList->currentItem();
    return item ? aList->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(item)) : -1;
}

} // namespace

// BuildFrame must run before ConnectCommands, because it creates every action and widget that
// ConnectCommands connects.
TfrmVyukaVM::TfrmVyukaVM(QWidget *aParent)
    : QDialog(aParent)
{
    setObjectName(QStringLiteral("frmVyukaVM"));
    setWindowTitle(koProgramTitle() + QStringLiteral(" (") + QString::fromUtf8(_STR_Kolmar_Scholix) + QStringLiteral(")"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    BuildFrame();
    ConnectCommands();
    // The commands of the tool bars have no menu of their own.
    koLetTabReachToolBars(this);
    // No material is shown before the folders are read: the window opens without the chapter area, whose
    // settings would otherwise set its first size.
    pnlVMContent->hide();
    // The size is set before koPlaceForm, which then fits the window to the screen.
    resize(1280, 720);
    // On a smaller screen the window opens as large as the screen allows, never past its edge.
    koPlaceForm(this, nullptr);
}

TfrmVyukaVM::~TfrmVyukaVM() = default;

// --- building ---

void TfrmVyukaVM::BuildFrame()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    mnuMain = new QMenuBar(this);
    mnuMain->setObjectName(QStringLiteral("mnuMain"));
    // setMenuBar puts the bar above the layout's contents rather than as one of its rows.
    layout->setMenuBar(mnuMain);
    Header = new TkoFormHeader(this);
    Header->setObjectName(QStringLiteral("Header"));
    Header->SetHeaderCaption(QString::fromUtf8(_STR_VM_Caption));
    Header->SetHeaderPicture(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(24, 24).toImage());
    layout->addWidget(Header);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splVMFolders"));
    // BuildFolders must run before the menu lines below, because it creates the folder actions
    // they add. Each action then appears both on the bar and in the menu.
    splitter->addWidget(BuildFolders(splitter));
    splitter->addWidget(BuildMaterials(splitter));
    // Spare width goes to the materials side; the folder tree keeps its size.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({230, 950});
    layout->addWidget(splitter, 1);

    QMenu *folders = mnuMain->addMenu(QStringLiteral("Složky"));
    folders->setObjectName(QStringLiteral("mnuVMFolders"));
    folders->addAction(mnuVMFoldersNewAsSibling);
    folders->addAction(mnuVMFoldersNewAsChild);
    folders->addAction(mnuVMFoldersDel);
    folders->addAction(mnuVMFoldersEdit);
    QMenu *main = mnuMain->addMenu(QStringLiteral("Učební materiály"));
    main->setObjectName(QStringLiteral("mnuUcebniMaterialy"));
    // Created here rather than in a panel builder because only the main menu carries these two
    // actions.
    btnShowTemCelky = action(this, QStringLiteral("btnShowTemCelky"), QStringLiteral("Zobrazit tematické celky"));
    mnuExit = action(this, QStringLiteral("mnuExit"), QStringLiteral("Konec"));
    main->addAction(btnShowTemCelky);
    main->addSeparator();
    main->addAction(mnuExit);
}

QWidget *TfrmVyukaVM::BuildFolders(QWidget *aParent)
{
    auto *panel = new QWidget(aParent);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    barVMFolders = toolBar(panel, QStringLiteral("barVMFolders"), QStringLiteral("Složky"));
    mnuVMFoldersNew = action(this, QStringLiteral("mnuVMFoldersNew"), QStringLiteral("Nová složka"));
    mnuVMFoldersNewAsSibling = action(this, QStringLiteral("mnuVMFoldersNewAsSibling"), QStringLiteral("Stejná úroveň"));
    mnuVMFoldersNewAsChild = action(this, QStringLiteral("mnuVMFoldersNewAsChild"), QStringLiteral("Podřízená úroveň"));
    mnuVMFoldersDel = action(this, QStringLiteral("mnuVMFoldersDel"), QStringLiteral("Odstranit"));
    mnuVMFoldersEdit = action(this, QStringLiteral("mnuVMFoldersEdit"), QStringLiteral("Přejmenovat"));
    auto *newMenu = new QMenu(this);
    newMenu->addAction(mnuVMFoldersNewAsSibling);
    newMenu->addAction(mnuVMFoldersNewAsChild);
    menuButton(barVMFolders, mnuVMFoldersNew, newMenu);
    barVMFolders->addAction(mnuVMFoldersDel);
    barVMFolders->addAction(mnuVMFoldersEdit);
    layout->addWidget(barVMFolders);
    tlVMFolders = new QTreeWidget(panel);
    tlVMFolders->setObjectName(QStringLiteral("tlVMFolders"));
    tlVMFolders->setHeaderLabels({QStringLiteral("Složky výukových materiálů")});
    tlVMFolders->setUniformRowHeights(true);
    // Item views deliver drag and drop events to their viewport, so the filter is installed there
    // and eventFilter decides what a drop does.
    tlVMFolders->setAcceptDrops(true);
    tlVMFolders->setDropIndicatorShown(true);
    tlVMFolders->viewport()->installEventFilter(this);
    layout->addWidget(tlVMFolders, 1);
    // Every folder command stays on the bar, none in its overflow menu.
    panel->setMinimumWidth(barVMFolders->sizeHint().width() + 8);
    return panel;
}

QWidget *TfrmVyukaVM::BuildMaterials(QWidget *aParent)
{
    auto *panel = new QWidget(aParent);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    barVMList = toolBar(panel, QStringLiteral("barVMList"), QStringLiteral("Výukové materiály"));
    btnVMListNew = action(this, QStringLiteral("btnVMListNew"), QStringLiteral("Nový"));
    auto *newMenu = new QMenu(this);
    // The index typ is both the position in _STR_VMTypes and the material type passed to
    // btnVMListNewClick. It is also stored in the action's data.
    for (int typ = 0; typ < 4; ++typ) {
        btnVMListNewTyp[typ] = action(this, QStringLiteral("btnVMListNew%1").arg(typ), QString::fromUtf8(_STR_VMTypes[typ]));
        btnVMListNewTyp[typ]->setData(typ);
        newMenu->addAction(btnVMListNewTyp[typ]);
    }
    menuButton(barVMList, btnVMListNew, newMenu);
    btnVMListEdit = action(this, QStringLiteral("btnVMListEdit"), QStringLiteral("Změnit"));
    btnVMListPost = action(this, QStringLiteral("btnVMListPost"), QStringLiteral("Uložit změny"));
    btnVMListStorno = action(this, QStringLiteral("btnVMListStorno"), QStringLiteral("Storno"));
    btnVMListDel = action(this, QStringLiteral("btnVMListDel"), QStringLiteral("Odstranit"));
    // Esc also reaches reject(), which does nothing while editing, so during an edit Esc acts only
    // as Storno.
    btnVMListEdit->setShortcut(QKeySequence(Qt::Key_F2));
    btnVMListPost->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    btnVMListStorno->setShortcut(QKeySequence(Qt::Key_Escape));
    barVMList->addAction(btnVMListEdit);
    barVMList->addAction(btnVMListPost);
    barVMList->addAction(btnVMListStorno);
    barVMList->addSeparator();
    barVMList->addAction(btnVMListDel);
    barVMList->addSeparator();
    cbVMListNastaveniShow = check(barVMList, QStringLiteral("cbVMListNastaveniShow"), QStringLiteral("Zobrazit nastavení"));
    // Shown at start; the toggled connection in ConnectCommands shows or hides pnlVMListNastaveni
    // with it.
    cbVMListNastaveniShow->setChecked(true);
    barVMList->addWidget(cbVMListNastaveniShow);
    layout->addWidget(barVMList);

    auto *splitter = new QSplitter(Qt::Vertical, panel);
    splitter->setObjectName(QStringLiteral("splVMList"));
    auto *top = new QWidget(splitter);
    auto *topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    grdVMList = list(top, QStringLiteral("grdVMList"),
                     {QStringLiteral("Název výukového materiálu"), QStringLiteral("Typ"), QStringLiteral("Publikovat"),
                      QStringLiteral("Vytvořil")});
    // Several materials can be selected and dragged together; eventFilter moves every selected
    // one.
    grdVMList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grdVMList->setDragEnabled(true);
    grdVMList->setColumnWidth(0, 300);
    grdVMList->setColumnWidth(1, 110);
    grdVMList->setColumnWidth(2, 80);
    topLayout->addWidget(grdVMList, 3);
    pnlVMListNastaveni = new QWidget(top);
    pnlVMListNastaveni->setObjectName(QStringLiteral("pnlVMListNastaveni"));
    auto *settings = new QFormLayout(pnlVMListNastaveni);
    settings->setContentsMargins(4, 0, 0, 0);
    dtVMListNazev = new QLineEdit(pnlVMListNastaveni);
    dtVMListNazev->setObjectName(QStringLiteral("dtVMListNazev"));
    // Caps the name at 250 characters.
    dtVMListNazev->setMaxLength(250);
    dtVMListPublikovat = check(pnlVMListNastaveni, QStringLiteral("dtVMListPublikovat"),
                               QStringLiteral("Publikovat (nabízet ke zkoušení na obrazovce)"));
    dtVMListPoznamka = new TkoRichMemo(pnlVMListNastaveni);
    dtVMListPoznamka->setObjectName(QStringLiteral("dtVMListPoznamka"));
    dtVMListPoznamka->SetAutoHeight(false);
    dtVMListPoznamka->setMinimumHeight(60);
    settings->addRow(QStringLiteral("Název:"), dtVMListNazev);
    settings->addRow(QString(), dtVMListPublikovat);
    settings->addRow(QStringLiteral("Poznámka:"), dtVMListPoznamka);
    topLayout->addWidget(pnlVMListNastaveni, 2);
    splitter->addWidget(top);

    // Hidden by the constructor until the folders have been read.
    pnlVMContent = new QWidget(splitter);
    pnlVMContent->setObjectName(QStringLiteral("pnlVMContent"));
    auto *content = new QVBoxLayout(pnlVMContent);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(2);
    lblVMListHeader = caption(QString(), pnlVMContent);
    lblVMListHeader->setObjectName(QStringLiteral("lblVMListHeader"));
    QFont headerFont = lblVMListHeader->font();
    headerFont.setPointSize(headerFont.pointSize() + 2);
    lblVMListHeader->setFont(headerFont);
    content->addWidget(lblVMListHeader);
    content->addWidget(BuildChapters(pnlVMContent), 1);
    splitter->addWidget(pnlVMContent);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({190, 520});
    layout->addWidget(splitter, 1);
    return panel;
}

QWidget *TfrmVyukaVM::BuildChapters(QWidget *aParent)
{
    auto *panel = new QWidget(aParent);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    barVMItems = toolBar(panel, QStringLiteral("barVMItems"), QStringLiteral("Položky výukového materiálu"));
    btnVMItemsNew = action(this, QStringLiteral("btnVMItemsNew"), QStringLiteral("Nová kapitola"));
    auto *newMenu = new QMenu(this);
    // The index is the chapter Typ (0 text, 1 written test, 2 test), passed to btnVMItemsNewClick.
    static const char *const newCaptions[3] = {"Text", "Otevřené otázky", "Testové otázky"};
    for (int typ = 0; typ < 3; ++typ) {
        btnVMItemsNewTyp[typ] = action(this, QStringLiteral("btnVMItemsNew%1").arg(typ), QString::fromUtf8(newCaptions[typ]));
        newMenu->addAction(btnVMItemsNewTyp[typ]);
    }
    menuButton(barVMItems, btnVMItemsNew, newMenu);
    btnVMItemsDel = action(this, QStringLiteral("btnVMItemsDel"), QStringLiteral("Odstranit kapitolu"));
    btnVMItemsUp = action(this, QStringLiteral("btnVMItemsUp"), QStringLiteral("Nahoru"));
    btnVMItemsDown = action(this, QStringLiteral("btnVMItemsDown"), QStringLiteral("Dolů"));
    barVMItems->addAction(btnVMItemsDel);
    barVMItems->addSeparator();
    barVMItems->addAction(btnVMItemsUp);
    barVMItems->addAction(btnVMItemsDown);
    layout->addWidget(barVMItems);

    splVMItems = new QSplitter(Qt::Horizontal, panel);
    splVMItems->setObjectName(QStringLiteral("splVMItems"));
    grdVMItems = list(splVMItems, QStringLiteral("grdVMItems"), {QStringLiteral("Kapitola"), QStringLiteral("Druh")});
    grdVMItems->setColumnWidth(0, 140);
    grdVMItems->setMinimumWidth(230);
    splVMItems->addWidget(grdVMItems);

    // The chapter's settings and question rules are taller and wider than a small screen leaves them: they
    // scroll (and Tab scrolls the focused setting into view) instead of pushing the window past the screen.
    scrVMItem = new QScrollArea(splVMItems);
    scrVMItem->setObjectName(QStringLiteral("scrVMItem"));
    // The panel grows with the scroll area until it reaches its minimum size; beyond that the
    // scroll bars take over.
    scrVMItem->setWidgetResizable(true);
    scrVMItem->setFrameShape(QFrame::NoFrame);
    pnlVMItem = new QWidget(scrVMItem);
    pnlVMItem->setObjectName(QStringLiteral("pnlVMItem"));
    auto *item = new QVBoxLayout(pnlVMItem);
    item->setContentsMargins(4, 0, 0, 0);
    item->setSpacing(2);
    lblVMItemHeader = caption(QString(), pnlVMItem);
    lblVMItemHeader->setObjectName(QStringLiteral("lblVMItemHeader"));
    item->addWidget(lblVMItemHeader);
    item->addWidget(BuildChapterInfo(pnlVMItem));
    pgctrlVMItem = new QStackedWidget(pnlVMItem);
    pgctrlVMItem->setObjectName(QStringLiteral("pgctrlVMItem"));
    // Pages are added in Typ order, so the index of each page in pgctrlVMItem equals the chapter
    // Typ it shows.
    pgctrlVMItem->addWidget(BuildTextPage(pgctrlVMItem));
    pgctrlVMItem->addWidget(BuildPrikladyPage(pgctrlVMItem));
    pgctrlVMItem->addWidget(BuildTestPage(pgctrlVMItem));
    item->addWidget(pgctrlVMItem, 1);
    scrVMItem->setWidget(pnlVMItem);
    splVMItems->addWidget(scrVMItem);
    splVMItems->setStretchFactor(1, 1);
    splVMItems->setSizes({290, 650});
    layout->addWidget(splVMItems, 1);
    return panel;
}

QWidget *TfrmVyukaVM::BuildChapterInfo(QWidget *aParent)
{
    auto *panel = new QWidget(aParent);
    panel->setObjectName(QStringLiteral("pnlVMItemInfo"));
    auto *layout = new QGridLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    dtVMItemNazev = new QLineEdit(panel);
    dtVMItemNazev->setObjectName(QStringLiteral("dtVMItemNazev"));
    dtVMItemNazev->setMaxLength(250);
    // The font size range, 6 to 36, includes the new-chapter default of 9.
    dtVMItemFontSize = spin(panel, QStringLiteral("dtVMItemFontSize"), 6, 36);
    dtVMItemFontBold = check(panel, QStringLiteral("dtVMItemFontBold"), QStringLiteral("Tučně"));
    dtVMItemFontItalic = check(panel, QStringLiteral("dtVMItemFontItalic"), QStringLiteral("Kurzíva"));
    dtVMItemFontUnderline = check(panel, QStringLiteral("dtVMItemFontUnderline"), QStringLiteral("Podtržení"));
    dtVMItemPrintOnNewPage = check(panel, QStringLiteral("dtVMItemPrintOnNewPage"), QStringLiteral("Tisknout na novou stránku"));
    dtVMItemPoznamka = new TkoRichMemo(panel);
    dtVMItemPoznamka->setObjectName(QStringLiteral("dtVMItemPoznamka"));
    dtVMItemPoznamka->SetAutoHeight(false);
    // A fixed height keeps the note from pushing the pages below it down.
    dtVMItemPoznamka->setFixedHeight(46);
    layout->addWidget(new QLabel(QStringLiteral("Název kapitoly:"), panel), 0, 0);
    layout->addWidget(dtVMItemNazev, 0, 1, 1, 5);
    layout->addWidget(new QLabel(QStringLiteral("Písmo:"), panel), 1, 0);
    layout->addWidget(dtVMItemFontSize, 1, 1);
    layout->addWidget(dtVMItemFontBold, 1, 2);
    layout->addWidget(dtVMItemFontItalic, 1, 3);
    layout->addWidget(dtVMItemFontUnderline, 1, 4);
    layout->addWidget(dtVMItemPrintOnNewPage, 1, 5);
    layout->addWidget(new QLabel(QStringLiteral("Poznámka:"), panel), 2, 0, Qt::AlignTop);
    layout->addWidget(dtVMItemPoznamka, 2, 1, 1, 5);
    layout->setColumnStretch(5, 1);
    return panel;
}

QWidget *TfrmVyukaVM::BuildTextPage(QWidget *aParent)
{
    auto *page = new QWidget(aParent);
    page->setObjectName(QStringLiteral("sheetVMItemText"));
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *settings = new QWidget(page);
    auto *form = new QVBoxLayout(settings);
    form->setContentsMargins(0, 0, 0, 0);
    form->addWidget(new QLabel(QStringLiteral("Tematický celek:"), settings));
    // The unit is shown as a button whose caption is set elsewhere; clicking it opens
    // SelectTemCelek, wired in ConnectCommands.
    dtVMItemTextTemCelekID = new QPushButton(settings);
    dtVMItemTextTemCelekID->setObjectName(QStringLiteral("dtVMItemTextTemCelekID"));
    dtVMItemTextTemCelekID->setStyleSheet(QStringLiteral("text-align: left; padding: 3px"));
    form->addWidget(dtVMItemTextTemCelekID);
    static const char *const texts[4] = {"Učební text", "Zápis", "Pozn. pro studenty", "Pozn. pro učitele"};
    for (int i = 0; i < 4; ++i) {
        // Object names are numbered 1 to 4, while the array indexes are 0 to 3.
        dtVMItemTextShowText[i] = check(settings, QStringLiteral("dtVMItemTextShowText%1").arg(i + 1), QString::fromUtf8(texts[i]));
        form->addWidget(dtVMItemTextShowText[i]);
    }
    form->addWidget(new QLabel(QStringLiteral("Soubory zobrazené s textem:"), settings));
    dtTXTShowFiles = new QListWidget(settings);
    dtTXTShowFiles->setObjectName(QStringLiteral("dtTXTShowFiles"));
    form->addWidget(dtTXTShowFiles, 1);
    dtVMItemTextShowPreview = check(settings, QStringLiteral("dtVMItemTextShowPreview"),
                                    QStringLiteral("Zobrazit náhled vybraných textů"));
    // The preview is on by default.
    dtVMItemTextShowPreview->setChecked(true);
    form->addWidget(dtVMItemTextShowPreview);
    // A fixed width leaves all spare width to the text preview.
    settings->setFixedWidth(240);
    layout->addWidget(settings);
    // The stored texts' own view: their pictures shown, and a copy carries them with their bytes.
    memVMItemTextPreview = new TkoCustomInnerRichMemo(page);
    memVMItemTextPreview->setObjectName(QStringLiteral("memVMItemTextPreview"));
    memVMItemTextPreview->setFrameShape(QFrame::StyledPanel);
    memVMItemTextPreview->setReadOnly(true);
    layout->addWidget(memVMItemTextPreview, 1);
    return page;
}

QWidget *TfrmVyukaVM::BuildPrikladyPage(QWidget *aParent)
{
    auto *page = new QWidget(aParent);
    page->setObjectName(QStringLiteral("sheetVMItemPriklady"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *settings = new QHBoxLayout;
    settings->addWidget(new QLabel(QStringLiteral("Zobrazit:"), page));
    static const char *const texts[4] = {"Zadání", "Návod", "Řešení", "Výsledek"};
    for (int i = 0; i < 4; ++i) {
        dtVMItemPrikladShowText[i] = check(page, QStringLiteral("dtVMItemPrikladShowText%1").arg(i + 1), QString::fromUtf8(texts[i]));
        settings->addWidget(dtVMItemPrikladShowText[i]);
    }
    settings->addStretch(1);
    layout->addLayout(settings);
    // On a line of its own: beside the four boxes it would widen the chapter's settings past a 1366-pixel screen.
    dtVMItemPrkMixSeparate = check(page, QStringLiteral("dtVMItemPrkMixSeparate"),
                                   QStringLiteral("Mixovat otázky odděleně (vzhledem k tem. celkům)"));
    layout->addWidget(dtVMItemPrkMixSeparate);
    lblVMItemPrkPocet = caption(QString(), page);
    lblVMItemPrkPocet->setObjectName(QStringLiteral("lblVMItemPrkPocet"));
    layout->addWidget(lblVMItemPrkPocet);
    // Stays an empty host with a layout. BuildRules places the one shared rule panel on the test
    // page, and the layout here is what lets the panel be moved into this page.
    auto *rules = new QWidget(page);
    rules->setObjectName(QStringLiteral("pnlVMItemPrkRules"));
    new QVBoxLayout(rules);
    rules->layout()->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(rules, 1);
    return page;
}

QWidget *TfrmVyukaVM::BuildTestPage(QWidget *aParent)
{
    auto *page = new QWidget(aParent);
    page->setObjectName(QStringLiteral("sheetVMItemTest"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *settings = new QGridLayout;
    dtVMItemTstMixSeparate = check(page, QStringLiteral("dtVMItemTstMixSeparate"), QStringLiteral("Mixovat otázky odděleně"));
    dtVMItemTstOrderByDifficulty = check(page, QStringLiteral("dtVMItemTstOrderByDifficulty"),
                                         QStringLiteral("Seřadit otázky dle obtížnosti (nejlehčí na začátek)"));
    dtVMItemTstHasTimeLimit = check(page, QStringLiteral("dtVMItemTstHasTimeLimit"), QStringLiteral("Časový limit (minut):"));
    // The time limit ranges from 1 to 480 minutes.
    dtVMItemTstTimeLimit = spin(page, QStringLiteral("dtVMItemTstTimeLimit"), 1, 480);
    dtVMItemTstAllowMoving = check(page, QStringLiteral("dtVMItemTstAllowMoving"), QStringLiteral("Povolit listování mezi otázkami"));
    dtVMItemTstShowResults = check(page, QStringLiteral("dtVMItemTstShowResults"),
                                   QStringLiteral("Zobrazit výsledek ihned po zodpovězení otázky"));
    settings->addWidget(dtVMItemTstMixSeparate, 0, 0);
    settings->addWidget(dtVMItemTstOrderByDifficulty, 0, 1, 1, 2);
    settings->addWidget(dtVMItemTstAllowMoving, 1, 0);
    settings->addWidget(dtVMItemTstShowResults, 1, 1, 1, 2);
    settings->addWidget(dtVMItemTstHasTimeLimit, 2, 0);
    settings->addWidget(dtVMItemTstTimeLimit, 2, 1, Qt::AlignLeft);
    settings->setColumnStretch(2, 1);
    layout->addLayout(settings);
    auto *rules = new QWidget(page);
    rules->setObjectName(QStringLiteral("pnlVMItemTstRules"));
    new QVBoxLayout(rules);
    rules->layout()->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(rules, 1);
    // The rule panel starts on the test page.
    BuildRules(rules);
    return page;
}

// The rules' controls exist once; UpdateItemsControls moves them to the page of the focused chapter's kind.
QWidget *TfrmVyukaVM::BuildRules(QWidget *aParent)
{
    auto *panel = new QWidget(aParent);
    panel->setObjectName(QStringLiteral("pnlVMItemRules"));
    // Adds itself to aParent's layout, so aParent must already have one; both rule hosts create a
    // QVBoxLayout first.
    aParent->layout()->addWidget(panel);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    barVMItemRules = toolBar(panel, QStringLiteral("barVMItemRules"), QStringLiteral("Výběr otázek"));
    btnVMItemRuleNew = action(this, QStringLiteral("btnVMItemRuleNew"), QStringLiteral("Přidat"));
    btnVMItemRuleNew->setToolTip(QStringLiteral("Přidat tematický celek"));
    btnVMItemRuleDel = action(this, QStringLiteral("btnVMItemRuleDel"), QStringLiteral("Odstranit"));
    btnVMItemRuleDel->setToolTip(QStringLiteral("Odstranit tematický celek"));
    btnVMItemRuleUp = action(this, QStringLiteral("btnVMItemRuleUp"), QStringLiteral("Nahoru"));
    btnVMItemRuleDown = action(this, QStringLiteral("btnVMItemRuleDown"), QStringLiteral("Dolů"));
    barVMItemRules->addAction(btnVMItemRuleNew);
    barVMItemRules->addAction(btnVMItemRuleDel);
    barVMItemRules->addSeparator();
    barVMItemRules->addAction(btnVMItemRuleUp);
    barVMItemRules->addAction(btnVMItemRuleDown);
    layout->addWidget(barVMItemRules);

    auto *splitter = new QSplitter(Qt::Horizontal, panel);
    grdVMItemRules = list(splitter, QStringLiteral("grdVMItemRules"),
                          {QStringLiteral("Tematický celek"), QStringLiteral("Počet")});
    grdVMItemRules->setColumnWidth(0, 140);
    splitter->addWidget(grdVMItemRules);

    pnlVMItemRule = new QWidget(splitter);
    pnlVMItemRule->setObjectName(QStringLiteral("pnlVMItemRule"));
    auto *rule = new QVBoxLayout(pnlVMItemRule);
    rule->setContentsMargins(2, 0, 0, 0);
    pgctrlVMItemRule = new QTabWidget(pnlVMItemRule);
    pgctrlVMItemRule->setObjectName(QStringLiteral("pgctrlVMItemRule"));

    auto *random = new QWidget(pgctrlVMItemRule);
    random->setObjectName(QStringLiteral("sheetNahodnyVyber"));
    auto *grid = new QGridLayout(random);
    // The random count ranges from 0 to 9999.
    dtRuleAutoPocPrikladu = spin(random, QStringLiteral("dtRuleAutoPocPrikladu"), 0, 9999);
    auto *prkLabel = new QLabel(QStringLiteral("Počet náhodně vybraných otázek:"), random);
    prkLabel->setObjectName(QStringLiteral("lblRuleAutoPocPrikladu"));
    grid->addWidget(prkLabel, 0, 0, 1, 3);
    grid->addWidget(dtRuleAutoPocPrikladu, 0, 3, 1, 2);
    auto *linesLabel = new QLabel(QStringLiteral("Počet otázek v řádku a druhy otázek, ze kterých se vybírá:"), random);
    linesLabel->setObjectName(QStringLiteral("lblRuleLines"));
    grid->addWidget(linesLabel, 1, 0, 1, 7);
    // Random lines take grid rows 2 to 6. In each row, column 0 holds the line number, column 1
    // the count, and the kind boxes follow from column 2.
    for (int line = 0; line < 5; ++line) {
        dtRuleAutoPocOt[line] = spin(random, QStringLiteral("dtRuleAutoPocOt%1").arg(line + 1), 0, 9999);
        auto *number = new QLabel(QStringLiteral("%1.").arg(line + 1), random);
        number->setObjectName(QStringLiteral("lblRuleLine%1").arg(line + 1));
        grid->addWidget(number, line + 2, 0);
        grid->addWidget(dtRuleAutoPocOt[line], line + 2, 1);
        // dtRuleAutoMask is indexed [line][kind], matching the line and kind loops here.
        for (int kind = 0; kind < KindCount; ++kind) {
            dtRuleAutoMask[line][kind] = check(random, QStringLiteral("dtRuleAutoMask%1_%2").arg(line + 1).arg(kind + 1),
                                               QString::fromUtf8(kindMarks[kind]));
            grid->addWidget(dtRuleAutoMask[line][kind], line + 2, kind + 2);
        }
    }
    dtRuleAutoUseSubTemCelky = check(random, QStringLiteral("dtRuleAutoUseSubTemCelky"),
                                     QStringLiteral("Vybrat otázky také z podřízených tematických celků"));
    grid->addWidget(dtRuleAutoUseSubTemCelky, 7, 0, 1, 7);
    auto *limits = new QLabel(QStringLiteral("Maximální počet odpovědí u vybraných testových otázek:"), random);
    limits->setObjectName(QStringLiteral("lblRuleLimits"));
    grid->addWidget(limits, 8, 0, 1, 7);
    static const char *const limitCaptions[3] = {"Klasické", "Obrázkové", "Přiřazovací (dvojic)"};
    static const char *const limitHints[3] = {"Zadejte maximální počet odpovědí u klasických otázek",
                                              "Zadejte maximální počet odpovědí u obrázkových otázek",
                                              "Zadejte maximální počet dvojic u přiřazovacích otázek"};
    // The three answer limits take rows 9 to 11, each box on the left with its count on the right.
    // Counts range from 1 to 99.
    for (int kind = 0; kind < 3; ++kind) {
        dtRuleOmezitOdp[kind] = check(random, QStringLiteral("dtRuleOmezitOdp%1").arg(kind + 1), QString::fromUtf8(limitCaptions[kind]));
        dtRulePocetOdp[kind] = spin(random, QStringLiteral("dtRulePocetOdp%1").arg(kind + 1), 1, 99);
        dtRulePocetOdp[kind]->setToolTip(QString::fromUtf8(limitHints[kind]));
        grid->addWidget(dtRuleOmezitOdp[kind], 9 + kind, 0, 1, 3);
        grid->addWidget(dtRulePocetOdp[kind], 9 + kind, 3, 1, 2);
    }
    // The stretch on row 12 keeps the controls together at the top of the tab.
    grid->setRowStretch(12, 1);
    grid->setColumnStretch(7, 1);
    pgctrlVMItemRule->addTab(random, QStringLiteral("Náhodný výběr"));

    auto *direct = new QWidget(pgctrlVMItemRule);
    direct->setObjectName(QStringLiteral("sheetPrimyVyber"));
    auto *directLayout = new QHBoxLayout(direct);
    directLayout->setContentsMargins(2, 2, 2, 2);
    // The question list and the preview share the page; the teacher moves the border between them.
    auto *splSeznam = new QSplitter(Qt::Horizontal, direct);
    splSeznam->setObjectName(QStringLiteral("splVMItemSeznam"));
    auto *seznamPane = new QWidget(splSeznam);
    auto *seznam = new QVBoxLayout(seznamPane);
    seznam->setContentsMargins(0, 0, 0, 0);
    // Created with direct as parent, then added to seznamPane's layout, which reparents it.
    grdVMItemSeznam = list(direct, QStringLiteral("grdVMItemSeznam"),
                           {QStringLiteral("Ident. ot."), QStringLiteral("Druh"), QStringLiteral("Výběr")});
    grdVMItemSeznam->setColumnWidth(0, 70);
    grdVMItemSeznam->setColumnWidth(1, 90);
    seznam->addWidget(grdVMItemSeznam, 1);
    lblVMItemSeznamFooter = new QLabel(direct);
    lblVMItemSeznamFooter->setObjectName(QStringLiteral("lblVMItemSeznamFooter"));
    QFont small = lblVMItemSeznamFooter->font();
    small.setPointSize(7);
    lblVMItemSeznamFooter->setFont(small);
    seznam->addWidget(lblVMItemSeznamFooter);
    splSeznam->addWidget(seznamPane);
    auto *previewPane = new QWidget(splSeznam);
    auto *preview = new QVBoxLayout(previewPane);
    preview->setContentsMargins(0, 0, 0, 0);
    dtVMItemShowPreview = check(direct, QStringLiteral("dtVMItemShowPreview"), QStringLiteral("Zobrazit náhled"));
    dtVMItemShowPreview->setChecked(true);
    preview->addWidget(dtVMItemShowPreview);
    // The stored texts' own view: their pictures shown, and a copy carries them with their bytes.
    memVMItemPreview = new TkoCustomInnerRichMemo(direct);
    memVMItemPreview->setObjectName(QStringLiteral("memVMItemPreview"));
    memVMItemPreview->setFrameShape(QFrame::StyledPanel);
    memVMItemPreview->setReadOnly(true);
    preview->addWidget(memVMItemPreview, 1);
    // Starts hidden behind memVMItemPreview; both share the preview pane.
    vwrOtazka = new ReportPreview(direct);
    vwrOtazka->setObjectName(QStringLiteral("vwrOtazka"));
    vwrOtazka->setZoomMode(ReportPreview::ZoomMode::PageWidth);
    vwrOtazka->setOutlineVisible(false);
    vwrOtazka->setSearchVisible(false);
    vwrOtazka->hide();
    preview->addWidget(vwrOtazka, 1);
    splSeznam->addWidget(previewPane);
    // The list and the preview split the width 2 to 3.
    splSeznam->setStretchFactor(0, 2);
    splSeznam->setStretchFactor(1, 3);
    directLayout->addWidget(splSeznam, 1);
    pgctrlVMItemRule->addTab(direct, QStringLiteral("Přímý výběr"));
    rule->addWidget(pgctrlVMItemRule, 1);
    splitter->addWidget(pnlVMItemRule);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 480});
    layout->addWidget(splitter, 1);
    return panel;
}

// Runs a command and turns an exception into an error dialog: a std::exception shows its what()
// text and anything else shows _STR_VM_CommandFailed. Nothing is rethrown, so a failed command
// leaves whatever state it had reached.
void TfrmVyukaVM::Guarded(const std::function<void()> &aCommand)
{
    try {
        aCommand();
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowError(QString::fromUtf8(_STR_VM_CommandFailed));
    }
}

void TfrmVyukaVM::ConnectCommands()
{
    // Every command goes through Guarded, so an exception from a click never propagates into Qt's
    // event loop.
    const auto on = [this](QAction *aAction, std::function<void()> aHandler) {
        connect(aAction, &QAction::triggered, this, [this, aHandler] { Guarded(aHandler); });
    };
    on(mnuVMFoldersNewAsSibling, [this] { CreateNewVMFolder(true); });
    on(mnuVMFoldersNewAsChild, [this] { CreateNewVMFolder(false); });
    on(mnuVMFoldersEdit, [this] { mnuVMFoldersEditClick(); });
    on(mnuVMFoldersDel, [this] { mnuVMFoldersDelClick(); });
    // typ is captured by value, so each menu entry passes its own type.
    for (int typ = 0; typ < 4; ++typ)
        on(btnVMListNewTyp[typ], [this, typ] { btnVMListNewClick(typ); });
    on(btnVMListEdit, [this] { btnVMListEditClick(); });
    on(btnVMListPost, [this] { btnVMListPostClick(); });
    on(btnVMListStorno, [this] { btnVMListStornoClick(); });
    on(btnVMListDel, [this] { btnVMListDelClick(); });
    for (int typ = 0; typ < 3; ++typ)
        on(btnVMItemsNewTyp[typ], [this, typ] { btnVMItemsNewClick(typ); });
    on(btnVMItemsDel, [this] { btnVMItemsDelClick(); });
    on(btnVMItemsUp, [this] { btnVMItemsUpClick(); });
    on(btnVMItemsDown, [this] { btnVMItemsDownClick(); });
    on(btnVMItemRuleNew, [this] { btnVMItemRuleNewClick(); });
    on(btnVMItemRuleDel, [this] { btnVMItemRuleDelClick(); });
    on(btnVMItemRuleUp, [this] { btnVMItemRuleUpClick(); });
    on(btnVMItemRuleDown, [this] { btnVMItemRuleDownClick(); });
    on(btnShowTemCelky, [this] {
        // CallProcedure runs only when the application services exist. This window is raised and
        // activated afterwards in either case.
        if (koAppServices)
            koAppServices->CallProcedure(koVyuka, QStringLiteral("koVyuka"), QStringLiteral("ShowTemCelky"), {});
        raise();
        activateWindow();
    });
    // close() reaches closeEvent, which refuses while an edit is open.
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);
    connect(cbVMListNastaveniShow, &QCheckBox::toggled, pnlVMListNastaveni, &QWidget::setVisible);
    // The list shows the name as it is being typed.
    connect(dtVMListNazev, &QLineEdit::textEdited, this, [this](const QString &aText) {
        // Only while editing, and only for the row being edited.
        if (IsEditing() && grdVMList->currentItem())
            grdVMList->currentItem()->setText(0, aText);
    });

    // Each list's focus change runs through Guarded. The handlers themselves check m_lock, so
    // refills done from code do not cascade.
    connect(tlVMFolders, &QTreeWidget::currentItemChanged, this, [this] { Guarded([this] { folderChanged(); }); });
    connect(grdVMList, &QTreeWidget::currentItemChanged, this, [this] { Guarded([this] { materialChanged(); }); });
    connect(grdVMItems, &QTreeWidget::currentItemChanged, this, [this] { Guarded([this] { chapterChanged(); }); });
    connect(grdVMItemRules, &QTreeWidget::currentItemChanged, this, [this] { Guarded([this] { ruleChanged(); }); });
    connect(grdVMItemSeznam, &QTreeWidget::currentItemChanged, this, [this] { Guarded([this] { ReloadVMItemPreview(); }); });
    // Single-shot: each start shows one test preview PreviewDelay milliseconds later, and a
    // restart before then pushes it back.
    m_previewTimer = new QTimer(this);
    m_previewTimer->setObjectName(QStringLiteral("tmrVMItemTestPreview"));
    m_previewTimer->setSingleShot(true);
    m_previewTimer->setInterval(PreviewDelay);
    connect(m_previewTimer, &QTimer::timeout, this, [this] { Guarded([this] { ReloadVMItemTestPreview(); }); });
    // Switching between random and direct choice reloads the preview for the tab now shown.
    connect(pgctrlVMItemRule, &QTabWidget::currentChanged, this, [this] { Guarded([this] { ReloadVMItemPreview(); }); });
    connect(dtVMItemTextTemCelekID, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            // Without an edited chapter the click does nothing; a cancelled picker changes nothing
            // either.
            TkoVMChapter *chapter = EditedChapter();
            if (!chapter)
                return;
            const int32_t unit = SelectTemCelek(this, 0, chapter->TXTTemCelekID);
            if (unit < 0)
                return;
            // SaveVMItemsDetail runs before the chapter is changed and before FillChapters refills
            // the controls from the chapters.
            SaveVMItemsDetail();
            chapter->TXTTemCelekID = unit;
            // A chapter keeps a name the teacher gave it; an empty one takes the unit's.
            if (chapter->ALLNazev.trimmed().isEmpty())
                chapter->ALLNazev = TemCelekNazev(unit);
            // A newly chosen unit also clears the chosen files.
            chapter->TXTShowFiles.clear();
            // Refills the chapter list and keeps focus on the same chapter index.
            FillChapters(CurrentChapterIndex());
        });
    });
    // Connected to clicked, which fires only on user clicks and not on setChecked, so filling the
    // controls from code does not reload the preview.
    for (QCheckBox *box : dtVMItemTextShowText)
        connect(box, &QCheckBox::clicked, this, [this] { Guarded([this] { ReloadVMItemTextPreview(); }); });
    connect(dtVMItemTextShowPreview, &QCheckBox::clicked, this, [this] { Guarded([this] { ReloadVMItemTextPreview(); }); });
    for (QCheckBox *box : dtVMItemPrikladShowText)
        connect(box, &QCheckBox::clicked, this, [this] { Guarded([this] { ReloadVMItemPreview(); }); });
    connect(dtVMItemShowPreview, &QCheckBox::clicked, this, [this] { Guarded([this] { ReloadVMItemPreview(); }); });
    // Uses toggled rather than clicked, so the dependent state also follows values set from code.
    // Moving stays enabled only while editing and while results are not shown.
    connect(dtVMItemTstShowResults, &QCheckBox::toggled, this, [this](bool aOn) {
        // Moving back to a question whose result was shown would let the answer be changed knowing it.
        if (aOn)
            dtVMItemTstAllowMoving->setChecked(false);
        dtVMItemTstAllowMoving->setEnabled(IsEditing() && !aOn);
    });
    // The time limit can be edited only while editing and when the limit is on.
    connect(dtVMItemTstHasTimeLimit, &QCheckBox::toggled, this,
            [this](bool aOn) { dtVMItemTstTimeLimit->setEnabled(IsEditing() && aOn); });
    connect(dtRuleAutoPocPrikladu, &QSpinBox::valueChanged, this, [this] {
        // m_lock is above zero while the controls are filled from code; the count is recomputed
        // only for the user's own changes during an edit.
        if (m_lock == 0 && IsEditing())
            UpdatePocetPrikladu();
    });
    // The rules list shows a test rule's count as the lines are set.
    for (QSpinBox *count : dtRuleAutoPocOt)
        connect(count, &QSpinBox::valueChanged, this, [this] {
            // SaveRuleDetail runs for user changes during an edit, never while the controls are
            // being filled.
            if (m_lock == 0 && IsEditing())
                SaveRuleDetail();
        });
}

// --- showing and closing ---

void TfrmVyukaVM::showEvent(QShowEvent *aEvent)
{
    // The base class handles the show first. m_shown makes the first-show work run once; later
    // show events do nothing.
    QDialog::showEvent(aEvent);
    if (m_shown)
        return;
    m_shown = true;
    Guarded([this] { FormShow(); });
}

void TfrmVyukaVM::FormShow()
{
    // The progress display steps once for the folder read and closes after it, when progress
    // reporting is available.
    if (koProgressIntf)
        koProgressIntf->StepIt(koVyuka);
    // LoadFolders raises its own m_lock, so the current-item change it causes does not start
    // folderChanged.
    LoadFolders(-1);
    if (koProgressIntf)
        koProgressIntf->Close(koVyuka);
    // m_lock is set to 0 outright, whatever value it held before the first show, so that the
    // explicit folderChanged below loads the materials.
    m_lock = 0;
    folderChanged();
    tlVMFolders->setFocus();
}

void TfrmVyukaVM::closeEvent(QCloseEvent *aEvent)
{
    // FormCloseQuery: an open edit must be saved or cancelled first.
    if (IsEditing()) {
        // aEvent->ignore() keeps the window open while the message is shown.
        ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_WARNING_NowEditting), mtInformation, {mbOK});
        aEvent->ignore();
        return;
    }
    QDialog::closeEvent(aEvent);
}

void TfrmVyukaVM::reject()
{
    // Esc is the Storno key while editing; it never closes the window over an open edit.
    if (IsEditing())
        return;
    QDialog::reject();
}

// Materials dragged from their list onto a folder node move to that folder; anything else is refused.
bool TfrmVyukaVM::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    const QEvent::Type type = aEvent->type();
    // Every other object, and any event that is not a drag or a drop, goes to the base filter.
    if (aWatched != tlVMFolders->viewport()
        || (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop))
        return QDialog::eventFilter(aWatched, aEvent);
    // QDragEnterEvent and QDragMoveEvent both derive from QDropEvent, so one cast covers all three
    // event types.
    auto *drop = static_cast<QDropEvent *>(aEvent);
    QTreeWidgetItem *target = tlVMFolders->itemAt(drop->position().toPoint());
    // Refused unless it comes from the material list, lands on a folder and no edit is open.
    // Returning true keeps the tree's own drop handling from seeing the event.
    if (drop->source() != grdVMList || !target || IsEditing()) {
        drop->ignore();
        return true;
    }
    drop->acceptProposedAction();
    if (type == QEvent::Drop) {
        // The IDs of all selected materials are collected first, and only then moved, one by one,
        // to the target folder.
        QList<int32_t> ids;
        for (QTreeWidgetItem *item : grdVMList->selectedItems())
            ids << itemID(item);
        const int32_t folder = itemID(target);
        // One Guarded wraps all the moves, so an exception stops the ones still left.
        Guarded([this, ids, folder] {
            for (int32_t id : ids)
                MoveMaterialToFolder(id, folder);
        });
    }
    return true;
}

// --- reading ---

void TfrmVyukaVM::LoadFolders(int32_t aFocusID)
{
    // The lock keeps clear() and setCurrentItem from triggering folderChanged. Increments nest, so
    // a caller that already holds the lock keeps it.
    ++m_lock;
    tlVMFolders->clear();
    auto rows = koAppServices->QueryOpen(koVyuka, QStringLiteral("SELECT ID, ParentID, Nazev FROM sznVMFolders ORDER BY Nazev, ID"));
    QHash<int32_t, QTreeWidgetItem *> items;
    QList<QTreeWidgetItem *> all;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        auto *item = new QTreeWidgetItem({rows->FieldByName(QStringLiteral("Nazev"))->AsString()});
        const int32_t id = rows->FieldByName(QStringLiteral("ID"))->AsInteger();
        const Field *parent = rows->FieldByName(QStringLiteral("ParentID"));
        item->setData(0, IdRole, id);
        // A NULL ParentID is stored as -1, which no folder has, so such a folder goes to the root.
        item->setData(0, ParentRole, parent->IsNull() ? -1 : parent->AsInteger());
        item->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
        items.insert(id, item);
        all << item;
    }
    // Linking happens in a second pass, after every folder exists. Rows are sorted by name, so a
    // child may come before its parent.
    for (QTreeWidgetItem *item : all) {
        // A folder whose chain of parents does not end at the root (a parent gone, or a cycle in damaged data) is
        // shown at the root.
        QTreeWidgetItem *parent = items.value(item->data(0, ParentRole).toInt(), nullptr);
        // Walks up the parents. Example: if A's parent is B and B's parent is A, then for A the
        // walk goes B, then A, meets A itself, and drops the parent; B does the same, so both end
        // at the root. A folder that is its own parent is caught on the first step.
        int steps = 0;
        for (QTreeWidgetItem *up = parent; up && parent; up = items.value(up->data(0, ParentRole).toInt(), nullptr))
            if (up == item || ++steps > items.size())
                parent = nullptr;
        if (parent && parent != item)
            parent->addChild(item);
        else
            tlVMFolders->addTopLevelItem(item);
    }
    tlVMFolders->expandAll();
    // Falls back to the first root folder when aFocusID is not found, and to no current item when
    // the tree is empty.
    QTreeWidgetItem *focus = items.value(aFocusID, nullptr);
    if (!focus && tlVMFolders->topLevelItemCount() > 0)
        focus = tlVMFolders->topLevelItem(0);
    tlVMFolders->setCurrentItem(focus);
    --m_lock;
}

void TfrmVyukaVM::LoadMaterials(int32_t aFocusID)
{
    ++m_lock;
    grdVMList->clear();
    // Without a current folder (-1) the list stays empty and LoadCurrentMaterial loads an empty
    // material.
    const int32_t folder = FolderID();
    if (folder >= 0) {
        auto rows = koAppServices->QueryOpen(
            koVyuka, QStringLiteral("SELECT ID, Nazev, Typ, Publikovat, UserID FROM sznVMList WHERE FolderID = ? ORDER BY Nazev, ID"),
            {folder});
        QList<QTreeWidgetItem *> items;
        items.reserve(rows->RecordCount());
        // The Field pointers are looked up once and read inside the loop, where each read gives
        // the value of the current row.
        Field *id = rows->FieldByName(QStringLiteral("ID"));
        Field *nazev = rows->FieldByName(QStringLiteral("Nazev"));
        Field *typ = rows->FieldByName(QStringLiteral("Typ"));
        Field *publikovat = rows->FieldByName(QStringLiteral("Publikovat"));
        Field *user = rows->FieldByName(QStringLiteral("UserID"));
        for (rows->First(); !rows->Eof(); rows->Next()) {
            // A NULL Typ counts as 0; a value outside 0..3 leaves the type column empty.
            const int t = typ->IsNull() ? 0 : typ->AsInteger();
            auto *item = new QTreeWidgetItem(
                {nazev->AsString(), t >= 0 && t < 4 ? QString::fromUtf8(_STR_VMTypes[t]) : QString(),
                 publikovat->AsBoolean() ? QString::fromUtf8(_STR_Ano) : QString::fromUtf8(_STR_Ne),
                 UserName(user->IsNull() ? -1 : user->AsInteger())});
            item->setData(0, IdRole, id->AsInteger());
            items << item;
        }
        // All rows are added in one call rather than one by one.
        grdVMList->addTopLevelItems(items);
    }
    QTreeWidgetItem *focus = nullptr;
    // Looks for aFocusID, and falls back to the first row, or to none when the list is empty.
    for (int i = 0; i < grdVMList->topLevelItemCount() && !focus; ++i)
        if (itemID(grdVMList->topLevelItem(i)) == aFocusID)
            focus = grdVMList->topLevelItem(i);
    if (!focus && grdVMList->topLevelItemCount() > 0)
        focus = grdVMList->topLevelItem(0);
    grdVMList->setCurrentItem(focus);
    // The lock is released before the explicit load, since the focus change during the lock was
    // ignored.
    --m_lock;
    LoadCurrentMaterial();
}

void TfrmVyukaVM::LoadCurrentMaterial()
{
    const int32_t id = itemID(grdVMList->currentItem());
    // Without a current row the window shows an empty material, which has ID -1 and no chapters.
    m_current = id >= 0 ? TkoVMStore::Load(id) : TkoVMMaterial();
    LoadMaterialDetail();
    // Focus goes to the first chapter of the loaded material.
    FillChapters(0);
    UpdateListControls();
}

QString TfrmVyukaVM::UserName(int32_t aUserID)
{
    if (aUserID < 0 || !koAppServices)
        return QString();
    // Names are cached per user ID for the life of the window, including empty names.
    auto known = m_userNames.constFind(aUserID);
    if (known != m_userNames.constEnd())
        return *known;
    QString name;
    // A user that cannot be read is cached as an empty name, so the lookup is not repeated. Only
    // std::exception is caught; any other exception propagates.
    try {
        name = koAppServices->UserFullName(aUserID);
    } catch (const std::exception &) {
        // The column stays empty for a user who cannot be read (left the school, no rights to the list).
    }
    m_userNames.insert(aUserID, name);
    return name;
}

QString TfrmVyukaVM::TemCelekNazev(int32_t aID)
{
    if (aID < 0)
        return QString();
    // Not cached: each call queries the unit table, and a missing unit gives an empty name.
    auto rows = koAppServices->QueryOpen(koVyuka, QStringLiteral("SELECT Nazev FROM sznTemCelky WHERE ID = ?"), {aID});
    return rows && !rows->IsEmpty() ? rows->FieldByName(QStringLiteral("Nazev"))->AsString() : QString();
}

// --- focus changes ---

int32_t TfrmVyukaVM::FolderID() const
{
    // -1 without a current folder.
    return itemID(tlVMFolders->currentItem());
}

int TfrmVyukaVM::CurrentChapterIndex() const
{
    // -1 without a current chapter row.
    return currentRow(grdVMItems);
}

int TfrmVyukaVM::CurrentRuleIndex() const
{
    return currentRow(grdVMItemRules);
}

void TfrmVyukaVM::folderChanged()
{
    // Ignored while m_lock holds, because LoadFolders and FormShow load the materials themselves.
    if (m_lock > 0)
        return;
    LoadMaterials(-1);
    UpdateFolderControls();
}

void TfrmVyukaVM::materialChanged()
{
    // Ignored during an edit, so moving in the list does not replace m_current while it is being
    // edited.
    if (m_lock > 0 || IsEditing())
        return;
    LoadCurrentMaterial();
}

// --- messages ---

void TfrmVyukaVM::ShowError(const QString &aText)
{
    ShowMsgDlg(koApplicationTitle(), aText, mtError, {mbOK});
}

bool TfrmVyukaVM::Ask(const QString &aText)
{
    // True only for Yes; any other answer gives false.
    return ShowMsgDlg(koApplicationTitle(), aText, mtConfirmation, {mbYes, mbNo}) == mrYes;
}

QString TfrmVyukaVM::AskText(const QString &aCaption, const QString &aText)
{
    // Gives an empty text when the text service is missing.
    return koTextAndMediaIntf ? koTextAndMediaIntf->TextEdit(koVyuka, aCaption, aText) : QString();
}
