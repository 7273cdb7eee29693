/*
 * Shows the results of examinations and lets a teacher delete, recalculate, evaluate and print
 * them. The dialog has three pages (all evaluated results, the results of one material chosen
 * through folders and materials, and unfinished attempts); all three share the one data source
 * srcGVItems, which only the active page's list is attached to. Results are read a page at a time
 * through m_dotaz, and more pages are read as the list is scrolled to its end. The second page,
 * the unfinished page and the question detail pane are built only when first needed. The flag
 * m_nacita marks the form's own reading, so the grids' order, filter, scroll and focus handlers do
 * not start another read meanwhile. koVyukaPrepocitatVysledky and koVyukaVyhodnotitPokus recompute
 * the stored totals in their own transactions.
 */
#include "frmVyukaVysledkyUnit.h"

#include "dmVyukaDeleteUnit.h"
#include "koVyukaUnit.h"
#include "koVyukaUtils.h"
#include "koVyukaVariaceRes.h"
#include "koVyukaZkouseniRes.h"

#include <koApplicationServices.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koErrorDialog.h>
#include <koException.h>
#include <koPrintReportsIntfUnit.h>
#include <koReport.h>
#include <koProgressIntfUnit.h>
#include <koRichMemo.h>
#include <koVyukaCompConst.h>
#include <koVyukaCompModuleLinkInfoUnit.h>
#include <koVyukaCompOdpovedi.h>
#include <koVyukaCompUspesnost.h>
#include <koVyukaScoring.h>

#include <koDataSource.h>
#include <koDBTreeList.h>
#include <koFormDataController.h>
#include <koFormSaver.h>
#include <koGrid.h>
#include <koGridDataModel.h>
#include <koGridGroupModel.h>
#include <koGuard.h>
#include <koLoadable.h>
#include <koMemTable.h>

#include <QAction>
#include <QGridLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>
#include <utility>

namespace {

// A group row names its value only, without the column's caption, with the number of its records (given by
// aCount when the view holds only some of them).
void drawGroupsByValue(GridView *aView, std::function<int(const QString &aValue)> aCount = {})
{
    // Takes over the drawing of a group row's first cell only; every other cell and every data row
    // returns at once and is drawn by the grid as usual.
    aView->onCustomDrawCell = [aView, aCount](QPainter *aPainter, const QStyleOptionViewItem &aOption, const QModelIndex &aIndex,
                                      bool &aDone) {
        if (!aIndex.data(GridRole::IsGroup).toBool() || aIndex.column() != 0)
            return;
        QString caption = aIndex.data().toString();
        // The grid's group caption has the form "column : value"; everything up to and including
        // the " : " is dropped, so "Nazev : Kapitola 1" is drawn as "Kapitola 1".
        const int colon = int(caption.indexOf(QStringLiteral(" : ")));
        if (colon >= 0)
            caption = caption.mid(colon + 3);
        aPainter->save();
        if (aOption.state & QStyle::State_Selected)
            aPainter->fillRect(aOption.rect, aOption.palette.highlight());
        QFont font = aOption.font;
        font.setBold(true);
        aPainter->setFont(font);
        aPainter->setPen(aOption.state & QStyle::State_Selected ? aOption.palette.highlightedText().color()
                                                               : aOption.palette.text().color());
        // aCount returns -1 for a value it does not know, and then the records the group model
        // holds are counted. With a total of 12 known for "Kapitola 1", the row reads "Kapitola 1
        // (12)" even while only part of that chapter has been read.
        const int known = aCount ? aCount(caption) : -1;
        const int count = known >= 0 ? known : aView->GroupModel()->RecordCount(aIndex);
        aPainter->drawText(aOption.rect.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                           QStringLiteral("%1 (%2)").arg(caption).arg(count));
        aPainter->restore();
        // Tells the grid that the cell is drawn, so it does not draw its default text over this
        // one.
        aDone = true;
    };
}

// A label's font made bold (and of another size): what a style sheet would do, without the style sheet's cost.
QFont boldFont(QFont aFont, int aPointSize = 0)
{
    // aFont is taken by value, so the caller's font is left as it was; a size of 0 or less keeps
    // the point size.
    aFont.setBold(true);
    if (aPointSize > 0)
        aFont.setPointSize(aPointSize);
    return aFont;
}

} // namespace

// Recomputes the points, the share of points and the count of questions shown for every evaluated
// on-screen result (ForPrint false) from its stored questions, and returns how many results were
// rewritten.
int koVyukaPrepocitatVysledky()
{
    // One result with the totals as stored and its questions; the stored totals are compared with
    // the recomputed ones.
    struct Vysledek
    {
        int32_t ID = -1;
        int MinBodu = 0;
        int MaxBodu = 0;
        int PocetBodu = 0;
        int PocetZobrazenych = 0;
        int Uspesnost = 0;
        QList<TkoScoredQuestion> Otazky;
    };
    int changed = 0;
    // The results are read a batch at a time in ID order, so that the memory used does not grow with them.
    constexpr int Davka = 2000;
    // The whole recalculation runs in one transaction: an exception in any batch rolls back every
    // update made so far and is thrown on to the caller.
    koAppServices->TransactionStart();
    try {
        int32_t last = -1;
        for (;;) {
            // Finds the upper ID bound of the next batch: the largest of the next Davka qualifying
            // IDs after last. With qualifying IDs 1 to 4500 the batches are (-1, 2000], (2000,
            // 4000] and (4000, 4500], and the fourth query finds no rows.
            const auto upper = koAppServices->QueryOpen(
                koVyuka,
                QStringLiteral("SELECT MAX(ID) AS ID FROM (SELECT ID FROM sznGVItems WHERE ForPrint = ? AND Vyhodnoceno = ? "
                               "AND ID > ? ORDER BY ID LIMIT %1) d").arg(Davka),
                QVariantList{false, true, last});
            // MAX over no rows still returns one row whose ID is NULL, so both cases end the loop.
            if (upper->IsEmpty() || upper->FieldByName(QStringLiteral("ID"))->IsNull())
                break;
            const int32_t to = upper->FieldByName(QStringLiteral("ID"))->AsInteger();
            // Reads the batch with its questions. The left join gives a result with no questions
            // one row whose ZID is NULL, so it still gets totals, computed from an empty list.
            const auto rows = koAppServices->QueryOpen(
                koVyuka,
                QStringLiteral("SELECT g.ID AS GID, g.MinBodu, g.MaxBodu, g.PocetBodu, g.PocetZobrazenych, g.Uspesnost, "
                               "z.ID AS ZID, %1 FROM sznGVItems g "
                               "LEFT JOIN sznGVZad z ON z.GVItemID = g.ID "
                               "WHERE g.ForPrint = ? AND g.Vyhodnoceno = ? AND g.ID > ? AND g.ID <= ? ORDER BY g.ID, z.ID")
                    .arg(koVyukaScoredColumns(QStringLiteral("z"))),
                QVariantList{false, true, last, to});
            // The next batch starts after this one's bound whatever happens to the rows read.
            last = to;
            QList<Vysledek> vysledky;
            for (rows->First(); !rows->Eof(); rows->Next()) {
                const int32_t id = koVyukaFieldNumber(*rows, "GID");
                // Rows come ordered by result ID, so a new Vysledek starts whenever the ID changes
                // and the following question rows join the last one.
                if (vysledky.isEmpty() || vysledky.last().ID != id) {
                    Vysledek vysledek;
                    vysledek.ID = id;
                    vysledek.MinBodu = koVyukaFieldNumber(*rows, "MinBodu");
                    vysledek.MaxBodu = koVyukaFieldNumber(*rows, "MaxBodu");
                    vysledek.PocetBodu = koVyukaFieldNumber(*rows, "PocetBodu");
                    vysledek.PocetZobrazenych = koVyukaFieldNumber(*rows, "PocetZobrazenych");
                    vysledek.Uspesnost = koVyukaFieldNumber(*rows, "Uspesnost");
                    vysledky.append(vysledek);
                }
                if (!rows->FieldByName(QStringLiteral("ZID"))->IsNull())
                    vysledky.last().Otazky.append(koVyukaScoredQuestion(*rows));
            }
            for (const Vysledek &vysledek : vysledky) {
                const TkoVysledekTestu totals = koVysledekTestu(vysledek.Otazky);
                const int uspesnost = CalcUspesnost(vysledek.MinBodu, vysledek.MaxBodu, totals.PocetBodu);
                // A result whose stored totals already match is not written and is not counted.
                if (totals.PocetBodu == vysledek.PocetBodu && totals.PocetZobrazenych == vysledek.PocetZobrazenych
                    && uspesnost == vysledek.Uspesnost)
                    continue;
                koAppServices->QueryExec(
                    koVyuka,
                    QStringLiteral("UPDATE sznGVItems SET PocetBodu = ?, Uspesnost = ?, PocetZobrazenych = ? WHERE ID = ?"),
                    QVariantList{totals.PocetBodu, uspesnost, totals.PocetZobrazenych, vysledek.ID});
                ++changed;
            }
        }
        koAppServices->TransactionCommit();
    } catch (...) {
        koAppServices->TransactionRollback();
        throw;
    }
    return changed;
}

// Evaluates one attempt. It returns false, with nothing written, when the ID does not name an
// on-screen attempt that is still unevaluated. Otherwise it writes the totals and the evaluated
// flag and returns true.
bool koVyukaVyhodnotitPokus(int32_t aGVItemID)
{
    koAppServices->TransactionStart();
    try {
        const auto item = koAppServices->QueryOpen(
            koVyuka, QStringLiteral("SELECT MinBodu, MaxBodu FROM sznGVItems WHERE ID = ? AND ForPrint = ? AND Vyhodnoceno = ?"),
            QVariantList{aGVItemID, false, false});
        // The read transaction is rolled back here because the catch below handles only
        // exceptions.
        if (item->IsEmpty()) {
            koAppServices->TransactionRollback();
            return false;
        }
        // The examination's own rule: a question never displayed scores its minimum.
        const TkoVysledekTestu totals = koVysledekTestu(koVyukaScoredQuestions(aGVItemID));
        const int uspesnost =
            CalcUspesnost(koVyukaFieldNumber(*item, "MinBodu"), koVyukaFieldNumber(*item, "MaxBodu"), totals.PocetBodu);
        // Only an attempt still unevaluated is written: a window evaluating it meanwhile wins.
        koAppServices->QueryExec(
            koVyuka,
            QStringLiteral("UPDATE sznGVItems SET Vyhodnoceno = ?, PocetBodu = ?, PocetZobrazenych = ?, Uspesnost = ? "
                           "WHERE ID = ? AND Vyhodnoceno = ?"),
            QVariantList{true, totals.PocetBodu, totals.PocetZobrazenych, uspesnost, aGVItemID, false});
        koAppServices->TransactionCommit();
    } catch (...) {
        koAppServices->TransactionRollback();
        throw;
    }
    return true;
}

// Loads the results report from the application's resources. The caller owns the returned report,
// and a file that fails to load throws koException with the loader's error in the message.
std::unique_ptr<TkoReport> koVyukaVysledkyReport()
{
    auto report = std::make_unique<TkoReport>();
    report->setObjectName(QStringLiteral("koReport"));
    QString error;
    if (!report->LoadFromFile(QStringLiteral(":/koVyuka/reports/repVyukaVysledkyZkouseni.rtm"), &error))
        throw koException(QString::fromUtf8(_STR_Vy_SestavaNelze).arg(error));
    return report;
}

TfrmVyukaVysledky::TfrmVyukaVysledky(QWidget *aParent)
    : QDialog(aParent)
{
    setObjectName(QStringLiteral("frmVyukaVysledky"));
    setWindowTitle(QString::fromUtf8(_STR_Vy_VysledkyZkouseniTitle));
    // The dialog gets maximize and minimize buttons on top of its default flags.
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    resize(1150, 650);
    FormSaver = new TkoFormSaver(this);
    FormSaver->setObjectName(QStringLiteral("FormSaver"));
    // The form saver stores the window's layout under the koVyuka module.
    FormSaver->OnGetModule = [](QObject *, TkoCustomModule *&aModule) { aModule = koVyuka; };
    // The lists show query results: the evaluated on-screen results of the active page, and the materials that
    // have such results.
    const auto source = [this](const QString &aName) {
        auto *src = new TkoDataSource(this);
        src->setObjectName(aName);
        // The sources are not activated on their own and do not put records into edit mode. Their
        // data sets are handed to them already read (TakeDataSet), and only the folder source is
        // bound to a table.
        src->AutoActivate = false;
        src->SetAutoEdit(false);
        return src;
    };
    srcGVItems = source(QStringLiteral("srcGVItems"));
    srcVMList = source(QStringLiteral("srcVMList"));
    srcVMFolders = source(QStringLiteral("srcVMFolders"));
    srcVMFolders->ModuleName = QStringLiteral("koVyuka");
    srcVMFolders->TableName = QStringLiteral("sznVMFolders");
    // The folder source does not store its position.
    srcVMFolders->AllowSavePosition = false;
    srcVMFolders->OnGetModule = [](QObject *, TkoCustomModule *&aModule) { aModule = koVyuka; };

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    auto *menuBar = new QMenuBar(this);
    QMenu *menu = menuBar->addMenu(QString::fromUtf8(_STR_Vy_Zaznamy));
    btnDel = menu->addAction(QString::fromUtf8(_STR_Vy_Odstranit));
    btnDel->setToolTip(QString::fromUtf8(_STR_Vy_OdstranitHint));
    btnDel->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    btnShowDetail = menu->addAction(QString::fromUtf8(_STR_Vy_ZobrazitPodrobnosti));
    btnShowDetail->setCheckable(true);
    btnPrint = menu->addAction(QString::fromUtf8(_STR_Vy_TiskPodrobnosti));
    btnPrint->setToolTip(QString::fromUtf8(_STR_Vy_TiskPodrobnostiHint));
    btnRecalcVysledky = menu->addAction(QString::fromUtf8(_STR_Vy_Prepocitat));
    btnVyhodnotit = menu->addAction(QString::fromUtf8(_STR_Vy_Vyhodnotit));
    btnVyhodnotit->setToolTip(QString::fromUtf8(_STR_Vy_VyhodnotitHint));
    menu->addSeparator();
    mnuExit = menu->addAction(QString::fromUtf8(_STR_Vy_Konec));
    root->setMenuBar(menuBar);
    auto *toolBar = new QToolBar(this);
    toolBar->addAction(btnDel);
    toolBar->addAction(btnShowDetail);
    toolBar->addAction(btnPrint);
    toolBar->addAction(btnVyhodnotit);
    root->addWidget(toolBar);
    // Every command runs through koRunGuarded, so an exception in it does not leave the slot.
    connect(btnDel, &QAction::triggered, this, [this] { koRunGuarded([this] { btnDelClick(); }); });
    connect(btnShowDetail, &QAction::toggled, this, [this] { koRunGuarded([this] { UpdateControls(); }); });
    connect(btnPrint, &QAction::triggered, this, [this] { koRunGuarded([this] { btnPrintClick(); }); });
    connect(btnRecalcVysledky, &QAction::triggered, this, [this] { koRunGuarded([this] { btnRecalcVysledkyClick(); }); });
    connect(btnVyhodnotit, &QAction::triggered, this, [this] { koRunGuarded([this] { btnVyhodnotitClick(); }); });
    // Exit only rejects the dialog; it goes through no command and changes no data.
    connect(mnuExit, &QAction::triggered, this, &QDialog::reject);

    auto *header = new QLabel(QString::fromUtf8(_STR_Zk_VysledkyZkouseni), this);
    header->setFont(boldFont(header->font(), 14));
    root->addWidget(header);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("spltrDetail"));
    m_splitter = splitter;
    pgctrlVysledky = new QTabWidget(splitter);
    pgctrlVysledky->setObjectName(QStringLiteral("pgctrlVysledky"));
    sheetTesty = new QWidget;
    sheetTesty->setObjectName(QStringLiteral("sheetTesty"));
    auto *testy = new QVBoxLayout(sheetTesty);
    grdSznVysledky = CreateList(sheetTesty, QStringLiteral("viewSznVysledky"), fdcSznVysledky);
    viewSznVysledky = grdSznVysledky->View();
    testy->addWidget(grdSznVysledky);
    // The other pages and the detail pane get their widgets when they are first shown.
    sheetVM = new QWidget;
    sheetVM->setObjectName(QStringLiteral("sheetVM"));
    sheetNeukoncene = new QWidget;
    sheetNeukoncene->setObjectName(QStringLiteral("sheetNeukoncene"));
    pgctrlVysledky->addTab(sheetTesty, QString::fromUtf8(_STR_Vy_VysledkyTestu));
    pgctrlVysledky->addTab(sheetVM, QString::fromUtf8(_STR_Vy_VysledkyOstatnich));
    pgctrlVysledky->addTab(sheetNeukoncene, QString::fromUtf8(_STR_Vy_Neukoncene));
    // Changing the tab creates the page on its first visit and reads that page's results.
    connect(pgctrlVysledky, &QTabWidget::currentChanged, this, [this] {
        koRunGuarded([this] {
            // Counts the pages built so far. Building a page on this switch raises the count, for
            // example from 0 to 1 on the first visit of the materials page, and then the detail
            // pane is moved behind the new widgets in the focus chain.
            const auto made = [this] { return int(bool(viewVMSznVysledky)) + int(bool(viewNeukoncene)); };
            const int pages = made();
            if (pgctrlVysledky->currentWidget() == sheetVM)
                NactiSlozky();
            else if (pgctrlVysledky->currentWidget() == sheetNeukoncene)
                CreateUnfinishedPage();
            UpdateTableFilter();
            if (made() != pages)
                DetailLastInFocusChain();
        });
    });

    splitter->addWidget(pgctrlVysledky);
    splitter->setStretchFactor(0, 1);
    root->addWidget(splitter, 1);

    // The module can supply its own caption for the category column of the first page; without one
    // the default caption stays.
    const QString zarazeni = koVyukaModuleLinkInfo.ZarazeniColName;
    if (!zarazeni.isEmpty())
        viewSznVysledky->Column(colZarazeni).caption = zarazeni;
    // koFormLoaded comes before koPlaceForm and before the first read, so the saved column layout
    // is in place when the list is first filled.
    koFormLoaded(this);
    koPlaceForm(this, FormSaver);
    // The first page's controller does not follow the focus on its own; focus changes are handled
    // through OnLoadEditControls and UpdateTableFilter.
    fdcSznVysledky->DisableUpdatingFocus();
    // Opening reads the first page of the tests' results only; the folders and materials of the second page are
    // read when that page is first shown.
    koRunGuarded([this] { UpdateTableFilter(); });
}

void TfrmVyukaVysledky::CreateMaterialsPage()
{
    // Called once, from NactiSlozky; the page's widgets and the controllers fdcVMSznVysledky and
    // fdcVMList exist only after this.
    auto *vm = new QHBoxLayout(sheetVM);
    // The folders and materials on the left take a narrow part that can be widened; the results take the rest.
    auto *vmSplitter = new QSplitter(Qt::Horizontal, sheetVM);
    vmSplitter->setObjectName(QStringLiteral("spltrVM"));
    vmSplitter->setChildrenCollapsible(false);
    // Left: the folders over the materials of the focused folder.
    auto *vmLeft = new QSplitter(Qt::Vertical, vmSplitter);
    vmLeft->setObjectName(QStringLiteral("spltrVMLeft"));
    vmLeft->setChildrenCollapsible(false);
    tlSznVMFolders = new TkoDBTreeList(vmLeft);
    tlSznVMFolders->setObjectName(QStringLiteral("tlSznVMFolders"));
    tlSznVMFolders->AutoLoadSaveLayout = false;
    tlSznVMFolders->SetKeyField(QStringLiteral("ID"));
    tlSznVMFolders->SetParentField(QStringLiteral("ParentID"));
    // The folder tree is built from ID and ParentID, and a folder whose ParentID is -1 is a
    // top-level node.
    tlSznVMFolders->SetRootValue(-1);
    GridColumn folderName(QStringLiteral("colSznVMFoldersNazev"), QStringLiteral("Nazev"), QString::fromUtf8(_STR_Vy_Slozka));
    folderName.width = 220;
    tlSznVMFolders->AddColumn(folderName);
    tlSznVMFolders->SetSortKeys({GridSortKey{0, Qt::AscendingOrder}});
    tlSznVMFolders->SetIncSearchColumn(0);
    // The folders can only be browsed here: dragging and dropping are off.
    tlSznVMFolders->setDragEnabled(false);
    tlSznVMFolders->setAcceptDrops(false);
    tlSznVMFolders->header()->setStretchLastSection(true);
    vmLeft->addWidget(tlSznVMFolders);
    // Creates grdSznVM and its controller fdcVMList, which are used in the following lines.
    CreateMaterialList(vmLeft);
    vmLeft->addWidget(grdSznVM);
    // The folders get two parts of the height and the materials three; the left side stays between
    // 190 and 360 pixels wide.
    vmLeft->setStretchFactor(0, 2);
    vmLeft->setStretchFactor(1, 3);
    vmLeft->setMinimumWidth(190);
    vmLeft->setMaximumWidth(360);
    vmSplitter->addWidget(vmLeft);
    auto *vmRightPanel = new QWidget(vmSplitter);
    auto *vmRight = new QVBoxLayout(vmRightPanel);
    vmRight->setContentsMargins(0, 0, 0, 0);
    lblVMName = new QLabel(sheetVM);
    lblVMName->setObjectName(QStringLiteral("lblVMName"));
    lblVMName->setFont(boldFont(lblVMName->font()));
    vmRight->addWidget(lblVMName);
    // The material's results use the same list as the first page (the same columns, sorting and
    // paging), with a different caption for the category column.
    grdVMSznVysledky = CreateList(sheetVM, QStringLiteral("viewVMSznVysledky"), fdcVMSznVysledky);
    fdcVMSznVysledky->DisableUpdatingFocus();
    viewVMSznVysledky = grdVMSznVysledky->View();
    viewVMSznVysledky->Column(colZarazeni).caption = QString::fromUtf8(_STR_Vy_Zarazeni);
    // The results of a material are grouped by its chapters.
    viewVMSznVysledky->SetGroupColumns({colNazev});
    vmRight->addWidget(grdVMSznVysledky);
    vmSplitter->addWidget(vmRightPanel);
    vmSplitter->setStretchFactor(1, 1);
    // The starting widths of the left and right parts; a saved layout restored by PageCreated can
    // replace them.
    vmSplitter->setSizes({250, 800});
    vm->addWidget(vmSplitter);
    fdcVMList->DisableUpdatingFocus();
    PageCreated(vmSplitter);
}

void TfrmVyukaVysledky::CreateUnfinishedPage()
{
    // Returns at once when the page exists, so only the first visit builds it.
    if (viewNeukoncene)
        return;
    // Attempts started and never evaluated, of any material, the latest first.
    auto *neukoncene = new QVBoxLayout(sheetNeukoncene);
    grdNeukoncene = CreateList(sheetNeukoncene, QStringLiteral("viewNeukoncene"), fdcNeukoncene);
    fdcNeukoncene->DisableUpdatingFocus();
    viewNeukoncene = grdNeukoncene->View();
    // On this page the date column shows when the attempt started, with the time of day included.
    viewNeukoncene->Column(colDate).caption = QString::fromUtf8(_STR_Vy_Zahajeno);
    viewNeukoncene->Column(colDate).kind = GridCellKind::DateTime;
    viewNeukoncene->Column(colDate).width = 120;
    // An unfinished attempt has no success score or finish time, so those columns are hidden; the
    // computer name is shown in their place.
    for (int column : {int(colUspesnost), int(colUspesnostText), int(colTime)})
        viewNeukoncene->SetColumnVisible(column, false);
    viewNeukoncene->SetColumnVisible(colPCIdent, true);
    // The order is passed to the database with the query (m_dotaz.Razeni); the list itself keeps
    // the rows in the order read.
    viewNeukoncene->SetSortKeys({{colDate, Qt::DescendingOrder}});
    neukoncene->addWidget(grdNeukoncene);
    PageCreated(grdNeukoncene);
}

// Widgets made in a window already shown are shown with it, and their layouts are restored as at opening.
void TfrmVyukaVysledky::PageCreated(QWidget *aTop)
{
    // A widget added to a dialog that is already visible stays hidden until it is shown
    // explicitly.
    aTop->show();
    koFormLoaded(this);
}

// Widgets made after the detail pane come after it in the window's focus chain. Taken out of the window and put
// back, the pane and its widgets go to the end of the chain as one block: Tab goes from the pages to the pane, as
// when everything was made at once.
void TfrmVyukaVysledky::DetailLastInFocusChain()
{
    // Nothing is moved until the detail pane exists.
    if (!pnlDetail)
        return;
    // Removing and adding back the pane would change the splitter's sizes and the pane's
    // visibility, so both are restored afterwards.
    const QList<int> sizes = m_splitter->sizes();
    const bool shown = !pnlDetail->isHidden();
    pnlDetail->setParent(nullptr);
    m_splitter->addWidget(pnlDetail);
    pnlDetail->setVisible(shown);
    m_splitter->setSizes(sizes);
}

// Builds the question detail pane on its first use, from UpdateControls, hidden at the end of the
// splitter.
void TfrmVyukaVysledky::CreateDetail()
{
    pnlDetail = new QWidget(m_splitter);
    pnlDetail->setObjectName(QStringLiteral("pnlDetail"));
    auto *detail = new QVBoxLayout(pnlDetail);
    auto *info = new QHBoxLayout;
    info->addWidget(new QLabel(QString::fromUtf8(_STR_Zk_OtazkaC), pnlDetail));
    lblOtazkaOznaceni = new QLabel(pnlDetail);
    info->addWidget(lblOtazkaOznaceni);
    info->addStretch(1);
    info->addWidget(new QLabel(QString::fromUtf8(_STR_Zk_ID), pnlDetail));
    lblOtazkaID = new QLabel(pnlDetail);
    info->addWidget(lblOtazkaID);
    detail->addLayout(info);
    auto *scroll = new QScrollArea(pnlDetail);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget;
    auto *question = new QVBoxLayout(content);
    question->addWidget(new QLabel(QString::fromUtf8(_STR_Zk_Zadani), content));
    dtVMItemTestZadani = new TkoRichMemo(content);
    dtVMItemTestZadani->SetReadOnly(true);
    question->addWidget(dtVMItemTestZadani);
    question->addWidget(new QLabel(QString::fromUtf8(_STR_Zk_Volby), content));
    pnlOdpovedi = new TkoOdpovedi(content);
    pnlOdpovedi->BorderLeft = 8;
    pnlOdpovedi->SetMode(omProhlizeni);
    pnlOdpovedi->setMinimumHeight(40);
    question->addWidget(pnlOdpovedi);
    question->addStretch(1);
    scroll->setWidget(content);
    detail->addWidget(scroll, 1);
    auto *answers = new QGridLayout;
    answers->addWidget(new QLabel(QString::fromUtf8(_STR_Zk_InfoOtazka), pnlDetail), 0, 0, 1, 2);
    // Adds a caption and a bold value label on one row of the grid layout and returns the value
    // label, which is filled for each question.
    const auto pair = [&](int aRow, const char *aCaption) {
        answers->addWidget(new QLabel(QString::fromUtf8(aCaption), pnlDetail), aRow, 0);
        auto *value = new QLabel(pnlDetail);
        value->setFont(boldFont(value->font()));
        answers->addWidget(value, aRow, 1);
        return value;
    };
    lblOdpSpr = pair(1, _STR_Zk_Spravne);
    lblOdpZad = pair(2, _STR_Zk_VaseVolba);
    lblOdpBody = pair(3, _STR_Zk_BodyZaOtazku);
    answers->setColumnStretch(1, 1);
    detail->addLayout(answers);
    auto *buttons = new QHBoxLayout;
    btnOtazkaPrior = new QPushButton(QString::fromUtf8(_STR_Zk_PredchoziOtazka), pnlDetail);
    btnOtazkaNext = new QPushButton(QString::fromUtf8(_STR_Zk_DalsiOtazka), pnlDetail);
    // With autoDefault off, Enter in the dialog does not press these buttons.
    btnOtazkaPrior->setAutoDefault(false);
    btnOtazkaNext->setAutoDefault(false);
    buttons->addWidget(btnOtazkaPrior);
    buttons->addWidget(btnOtazkaNext);
    detail->addLayout(buttons);
    connect(btnOtazkaNext, &QPushButton::clicked, this, [this] {
        // The index can go below zero or past the last question here; LoadQuestion clamps it to
        // the questions of the result.
        ++m_zadaniIndex;
        koRunGuarded([this] { LoadQuestion(); });
    });
    connect(btnOtazkaPrior, &QPushButton::clicked, this, [this] {
        --m_zadaniIndex;
        koRunGuarded([this] { LoadQuestion(); });
    });
    pnlDetail->setMinimumWidth(335);
    // The pane starts hidden; UpdateControls shows it and sets its width when detail is turned on.
    pnlDetail->hide();
    m_splitter->addWidget(pnlDetail);
    koFormLoaded(this);
}

void TfrmVyukaVysledky::NactiSlozky()
{
    // The folders and materials are built and read only on the first visit of the second page.
    if (m_slozky)
        return;
    m_slozky = true;
    CreateMaterialsPage();
    // The data source reads its folders (Initialize) before the tree is attached to it, so the
    // tree is filled from loaded rows.
    srcVMFolders->Initialize();
    tlSznVMFolders->SetDataSource(srcVMFolders);
    tlSznVMFolders->expandAll();
    tlSznVMFolders->FocusTopNode();
    // The first material list is read for the top folder before the focus handler is attached, so
    // focusing the top node does not run the handler.
    LoadMaterials();
    tlSznVMFolders->onFocusedNodeChanged = [this](int, int) {
        koRunGuarded([this] {
            LoadMaterials();
            UpdateTableFilter();
        });
    };
}

TfrmVyukaVysledky::~TfrmVyukaVysledky()
{
    // With m_nacita set, the grids' order, filter, scroll and focus handlers do nothing while the
    // controllers and views are taken apart below.
    m_nacita = true; // nothing is read any more while the lists go
    // Pages never built leave their controllers and views null, and those are skipped.
    for (TkoFormDataController *controller : {fdcSznVysledky, fdcVMSznVysledky, fdcVMList, fdcNeukoncene})
        if (controller)
            controller->SetGridDBTableView(nullptr);
    for (GridView *view : {viewSznVysledky, viewVMSznVysledky, viewSznVM, viewNeukoncene})
        if (view)
            view->SetDataSource(nullptr);
    if (tlSznVMFolders) {
        tlSznVMFolders->onFocusedNodeChanged = nullptr;
        tlSznVMFolders->SetDataSource(nullptr);
    }
}

void TfrmVyukaVysledky::showEvent(QShowEvent *aEvent)
{
    QDialog::showEvent(aEvent);
    // Closes the module's progress window once the dialog appears, if a progress interface is
    // present.
    if (koProgressIntf)
        koProgressIntf->Close(koVyuka);
}

QVariant TfrmVyukaVysledky::Value(int aRow, const QString &aField) const
{
    DataSet *rows = srcGVItems->GetDataSet();
    // A missing data set, a row out of range or an unknown field gives an invalid QVariant, which
    // Number turns into 0.
    const int field = rows && aRow >= 0 && aRow < rows->RecordCount() ? rows->FieldIndex(aField) : -1;
    return field >= 0 ? rows->ValueAt(aRow, field) : QVariant();
}

int TfrmVyukaVysledky::Number(int aRow, const QString &aField) const
{
    return Value(aRow, aField).toInt();
}

TkoGrid *TfrmVyukaVysledky::CreateList(QWidget *aParent, const QString &aName, TkoFormDataController *&aController)
{
    auto *grid = new TkoGrid(aParent);
    // The grid is named after the view, with its first four characters replaced: "viewSznVysledky"
    // becomes "grdSznVysledky"; the controller below gets "fdcSznVysledky" the same way.
    grid->setObjectName(QString(aName).replace(0, 4, QStringLiteral("grd")));
    GridView *view = grid->View();
    view->setObjectName(aName);
    // Returns a reference to the column as stored in the view, so display, data and style handlers
    // can be attached to it after it is added.
    const auto add = [view](const char *aColumn, const char *aField, const char *aCaption, GridCellKind aKind, int aWidth,
                            bool aVisible) -> GridColumn & {
        GridColumn column(QString::fromLatin1(aColumn), QString::fromLatin1(aField), QString::fromUtf8(aCaption), aKind);
        column.width = aWidth;
        column.visible = aVisible;
        return view->AddColumn(column);
    };
    add("colSznVysledkyFullName", "FullName", _STR_Vy_Osoba, GridCellKind::Text, 160, true);
    add("colSznVysledkyVMNazev", "VMNazev", _STR_Vy_NazevTestu, GridCellKind::Text, 160, true);
    add("colSznVysledkyZarazeni", "Zarazeni", _STR_Vy_Zarazeni, GridCellKind::Text, 80, true);
    // "9 z 9" before "10 z 12": the points and the questions answered sort as numbers.
    GridColumn &body = add("colSznVysledkyPrehledBody", "", _STR_Vy_DosazenoBodu, GridCellKind::Text, 110, true);
    body.alignment = Qt::AlignCenter;
    // Shows the points reached out of the maximum through the _STR_Vy_Z format, with the two
    // numbers put in as its first and second arguments.
    body.onGetDisplayText = [this](int aRow, QString &aText) {
        aText = QString::fromUtf8(_STR_Vy_Z).arg(Number(aRow, QStringLiteral("PocetBodu"))).arg(Number(aRow, QStringLiteral("MaxBodu")));
    };
    body.onGetDataText = [this](int aRow, QVariant &aData) { aData = Number(aRow, QStringLiteral("PocetBodu")); };
    GridColumn &otazky = add("colSznVysledkyPrehledOtazky", "", _STR_Vy_ZodpovezenoOtazek, GridCellKind::Text, 145, true);
    otazky.alignment = Qt::AlignCenter;
    otazky.onGetDisplayText = [this](int aRow, QString &aText) {
        aText = QString::fromUtf8(_STR_Vy_Z).arg(Number(aRow, QStringLiteral("PocetZobrazenych"))).arg(Number(aRow, QStringLiteral("Pocet")));
    };
    otazky.onGetDataText = [this](int aRow, QVariant &aData) {
        // Sorts by questions answered first and by the total second: 5 answered of 12 gives
        // 5.000012, which comes before 5 answered of 20 (5.00002) and after 4 answered of
        // anything.
        aData = double(Number(aRow, QStringLiteral("PocetZobrazenych"))) + Number(aRow, QStringLiteral("Pocet")) / 1e6;
    };
    // The bar's colour follows the points reached, as in every list of results.
    const auto barColour = [this](int aRow, GridProgressStyle &aStyle) {
        aStyle.barColor = koVyukaUspesnostColor(Value(aRow, QStringLiteral("PocetBodu")));
    };
    GridColumn &graf = add("colSznVysledkyUspesnost", "Uspesnost", _STR_Vy_UspesnostGraf, GridCellKind::ProgressBar, 120, true);
    graf.onGetProgressStyle = [barColour](int aRow, GridProgressStyle &aStyle) {
        barColour(aRow, aStyle);
        aStyle.showText = false;
    };
    // The same Uspesnost field drawn a second time, as a bar with its text and in a fixed colour.
    GridColumn &text = add("colSznVysledkyUspesnostText", "Uspesnost", _STR_Vy_Uspesnost, GridCellKind::ProgressBar, 105, true);
    text.onGetProgressStyle = [](int, GridProgressStyle &aStyle) { aStyle.barColor = QColor(0x3c, 0x8d, 0xd8); };
    add("colSznVysledkyDate", "Date", _STR_Vy_Datum, GridCellKind::Date, 80, true);
    add("colSznVysledkyTime", "Time", _STR_Vy_Cas, GridCellKind::Time, 70, true);
    // The columns from here on start hidden and can be shown by the user; their captions are plain
    // text and not _STR_ constants.
    add("colSznVysledkyPocet", "Pocet", "Celkem", GridCellKind::Number, 60, false);
    add("colSznVysledkyPocetZobrazenych", "PocetZobrazenych", "Zodpovězeno", GridCellKind::Number, 80, false);
    add("colSznVysledkyMinBodu", "MinBodu", "Minimální počet bodů", GridCellKind::Number, 80, false);
    add("colSznVysledkyMaxBodu", "MaxBodu", "Maximální počet bodů", GridCellKind::Number, 80, false);
    add("colSznVysledkyPocetBodu", "PocetBodu", _STR_Vy_DosazenoBodu, GridCellKind::Number, 80, false);
    add("colSznVysledkyPCIdent", "PCIdent", "Název počítače", GridCellKind::Text, 100, false);
    add("colSznVysledkyPCUser", "PCUser", "Přihlášený uživatel", GridCellKind::Text, 100, false);
    add("colSznVysledkyNazev", "Nazev", _STR_Vy_NazevKapitoly, GridCellKind::Text, 160, false);
    // The database sorts the rows; the list keeps them in the order they were read.
    view->SetCompareHandler([view](int aColumn, int aLeft, int aRight, int &aResult) {
        // The grid turns the result round for a descending key: the rows still come out as read.
        // Read as a constant list: a loop over the temporary would copy the keys on every comparison.
        Qt::SortOrder order = Qt::AscendingOrder;
        const QList<GridSortKey> keys = view->SortKeys();
        for (const GridSortKey &key : keys)
            if (key.column == aColumn)
                order = key.order;
        // aLeft and aRight are row numbers in read order, so comparing rows 3 and 7 gives -4 for
        // an ascending key and 4 for a descending one.
        aResult = order == Qt::DescendingOrder ? aRight - aLeft : aLeft - aRight;
        return true;
    });
    // The starting order, sent to the database with the first query: material, then category, then
    // person.
    view->SetSortKeys({{colVMNazev, Qt::AscendingOrder}, {colZarazeni, Qt::AscendingOrder}, {colFullName, Qt::AscendingOrder}});
    // Another order or filter reads the list again; its end reached by scrolling reads the next page.
    const auto znovu = [this, view] {
        // Reads again only for the list on the active page, when the list already has data and the
        // form is not reading at the time.
        if (!m_nacita && view == ActiveList() && view->GetDataSet())
            koRunGuarded([this] { UpdateTableFilter(); });
    };
    const auto jinePoradi = [this, view, znovu] {
        // Sorting that the form caused itself leaves the keys equal to those of the last query, so
        // it does not read again.
        if (view->SortKeys() != m_dotaz.Razeni)
            znovu();
    };
    // A click on a caption sorts at once; the header menu's sorting is noticed once the grid has sorted.
    connect(view->header(), &QHeaderView::sectionClicked, this, jinePoradi);
    // The queued connection makes the keys get checked after the grid has finished its own
    // sorting.
    connect(view->SortModel(), &QAbstractItemModel::layoutChanged, this, jinePoradi, Qt::QueuedConnection);
    connect(view, &GridView::FilterChanged, this, znovu);
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, view](int aValue) {
        // At the bottom of the scroll range the next page is read, unless every row has been read
        // or a read is going on.
        if (!m_vse && !m_nacita && view == ActiveList() && aValue >= view->verticalScrollBar()->maximum())
            koRunGuarded([this] { NactiDalsi(); });
    });
    view->SetIncSearchColumn(colFullName);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Chapter groups use the chapter totals collected in m_kapitoly, since the list may hold only
    // some of a chapter's rows; elsewhere the -1 default lets the grid count its own rows.
    drawGroupsByValue(view, [this](const QString &aValue) { return m_kapitoly.value(aValue, -1); });
    aController = new TkoFormDataController(this);
    aController->setObjectName(QString(aName).replace(0, 4, QStringLiteral("fdc")));
    // F8 selection lets several results be marked for deleting, printing or evaluating;
    // SelectedIDs reads them back.
    aController->SetAllowF8Selection(true);
    aController->SelectedHignlightColor = Qt::yellow;
    aController->SetGridDBTableView(view);
    // While a list is read its focus moves from row to row; the controls are loaded once, when it has been read.
    aController->OnLoadEditControls = [this](QObject *) {
        // During the form's own reading this does nothing; UpdateTableFilter loads the controls
        // once after the read.
        if (!m_nacita)
            koRunGuarded([this] { fdcSznVysledkyLoadEditControls(); });
    };
    return grid;
}

void TfrmVyukaVysledky::CreateMaterialList(QWidget *aParent)
{
    grdSznVM = new TkoGrid(aParent);
    grdSznVM->setObjectName(QStringLiteral("grdSznVM"));
    viewSznVM = grdSznVM->View();
    viewSznVM->setObjectName(QStringLiteral("viewSznVM"));
    GridColumn nazev(QStringLiteral("colSznVMNazev"), QStringLiteral("Nazev"), QString::fromUtf8(_STR_Vy_Nazev));
    nazev.width = 150;
    viewSznVM->AddColumn(nazev);
    GridColumn publikovat(QStringLiteral("colSznVMPublikovat"), QStringLiteral("Publikovat"), QStringLiteral("Publikovat"),
                          GridCellKind::CheckBox);
    publikovat.width = 80;
    viewSznVM->AddColumn(publikovat);
    // The ID, folder and user columns stay hidden. ID is the key that fdcVMList and LocateByID
    // look up.
    for (const auto &[name, field, caption] : {std::tuple{"colSznVMID", "ID", "ID"}, std::tuple{"colSznVMFolderID", "FolderID", "ID složky"},
                                               std::tuple{"colSznVMUserID", "UserID", "Uživatel"}}) {
        GridColumn column(QString::fromLatin1(name), QString::fromLatin1(field), QString::fromUtf8(caption), GridCellKind::Number);
        column.visible = false;
        viewSznVM->AddColumn(column);
    }
    GridColumn typ(QStringLiteral("colSznVMTyp"), QStringLiteral("Typ"), QStringLiteral("Typ"), GridCellKind::ImageCombo);
    // The four material kinds are listed by their numbers 0 to 3, each with a name from
    // _STR_VAR_TypNames.
    for (int value = 0; value < 4; ++value)
        typ.items.append({value, QIcon(), QString::fromUtf8(_STR_VAR_TypNames[value])});
    typ.visible = false;
    // Sorted by the kind's number (a combined material first), not by its description.
    typ.onGetDataText = [this](int aRow, QVariant &aData) {
        DataSet *rows = srcVMList->GetDataSet();
        const int field = rows && aRow >= 0 ? rows->FieldIndex(QStringLiteral("Typ")) : -1;
        if (field >= 0)
            aData = rows->ValueAt(aRow, field).toInt();
    };
    viewSznVM->AddColumn(typ);
    const int typColumn = viewSznVM->ColumnIndex(QStringLiteral("colSznVMTyp"));
    // The materials are grouped by kind. The group rows count the rows the model holds, since this
    // list is always read in full.
    viewSznVM->SetGroupColumns({typColumn});
    viewSznVM->SetSortKeys({{typColumn, Qt::DescendingOrder}, {0, Qt::AscendingOrder}});
    viewSznVM->SetIncSearchColumn(0);
    viewSznVM->setEditTriggers(QAbstractItemView::NoEditTriggers);
    drawGroupsByValue(viewSznVM);
    fdcVMList = new TkoFormDataController(this);
    fdcVMList->setObjectName(QStringLiteral("fdcVMList"));
    fdcVMList->SetAllowF8Selection(true);
    fdcVMList->SetGridDBTableView(viewSznVM);
    // The results are read again only when the materials page is the one shown.
    fdcVMList->OnLoadEditControls = [this](QObject *) {
        koRunGuarded([this] {
            if (pgctrlVysledky->currentWidget() == sheetVM)
                UpdateTableFilter();
        });
    };
}

GridView *TfrmVyukaVysledky::ActiveList() const
{
    // The results list of the tab shown; a page is built before it can be current, so its view
    // exists by the time this is called.
    if (pgctrlVysledky->currentWidget() == sheetNeukoncene)
        return viewNeukoncene;
    return pgctrlVysledky->currentWidget() == sheetVM ? viewVMSznVysledky : viewSznVysledky;
}

TkoFormDataController *TfrmVyukaVysledky::ActiveController() const
{
    if (pgctrlVysledky->currentWidget() == sheetNeukoncene)
        return fdcNeukoncene;
    return pgctrlVysledky->currentWidget() == sheetVM ? fdcVMSznVysledky : fdcSznVysledky;
}

// The second page lists the materials of the focused folder that have evaluated results, published or not, so that
// a material taken off the list of published ones keeps its results reachable. Without any folder it lists all
// materials with results.
void TfrmVyukaVysledky::LoadMaterials()
{
    // The material focused before is looked up again after the list is read, so it stays focused
    // if it is still listed.
    const int32_t current = fdcVMList->GetSelectedID();
    const int32_t folder = FocusedFolderID();
    // The first parameter removes materials of kind CONST_VMLIST_TYP_Test from this list; the
    // other two require an evaluated on-screen result.
    QVariantList params{CONST_VMLIST_TYP_Test, false, true};
    QString sql = QStringLiteral(
        "SELECT l.ID, l.Nazev, l.Publikovat, l.FolderID, l.UserID, l.Typ FROM sznVMList l WHERE l.Typ <> ? "
        "AND EXISTS (SELECT 1 FROM sznGVItems g WHERE g.VMListID = l.ID AND g.ForPrint = ? AND g.Vyhodnoceno = ?) ");
    if (folder >= 0) {
        sql += QStringLiteral("AND l.FolderID = ? ");
        params << folder;
    }
    sql += QStringLiteral("ORDER BY l.Nazev, l.ID");
    // The view is detached while its data set is replaced, then attached again and expanded so
    // every group is open.
    viewSznVM->SetDataSource(nullptr);
    srcVMList->TakeDataSet(koAppServices->QueryOpen(koVyuka, sql, params));
    viewSznVM->SetDataSource(srcVMList);
    viewSznVM->ExpandAll();
    // If that material is not listed any more (or none was focused), the first row in display
    // order is focused; an empty list focuses nothing.
    if (current < 0 || !viewSznVM->LocateByID(current)) {
        const QList<int> rows = viewSznVM->RowsInOrder();
        if (!rows.isEmpty())
            viewSznVM->FocusRow(rows.first());
    }
}

int32_t TfrmVyukaVysledky::FocusedFolderID() const
{
    DataSet *folders = srcVMFolders->GetDataSet();
    // -1 when the folder data set is missing or inactive or no node is focused; LoadMaterials then
    // lists the materials of every folder.
    const int row = folders && folders->Active() ? tlSznVMFolders->FocusedNode() : -1;
    const int field = row >= 0 ? folders->FieldIndex(QStringLiteral("ID")) : -1;
    return field >= 0 ? folders->ValueAt(row, field).toInt() : -1;
}

// The list of the active page reads its first page of results; the lists of the other pages are detached.
void TfrmVyukaVysledky::UpdateTableFilter()
{
    // Clears the F8 selection of every list by removing its first entry until none remain, so no
    // selection from the former rows survives.
    for (TkoFormDataController *controller : {fdcSznVysledky, fdcVMSznVysledky, fdcNeukoncene})
        while (controller && controller->GetSelectedCount() > 0)
            controller->DeleteFromSelected(controller->GetSelected(0).toInt());
    {
        // The former value of m_nacita is restored by the scope guard even when reading throws, so
        // a read that fails does not leave the handlers turned off.
        const bool was = std::exchange(m_nacita, true);
        const auto done = qScopeGuard([this, was] { m_nacita = was; });
        NactiVysledky();
        // Brings the active controller up to date with the rows read. The controls are loaded once
        // afterwards, after m_nacita has been reset.
        ActiveController()->UpdateAfterMove();
    }
    fdcSznVysledkyLoadEditControls();
}

void TfrmVyukaVysledky::NactiVysledky()
{
    const QWidget *page = pgctrlVysledky->currentWidget();
    GridView *list = ActiveList();
    const bool was = std::exchange(m_nacita, true);
    const auto done = qScopeGuard([this, was] { m_nacita = was; });
    // Read again on the same page (another filter or order, a refresh): the rows are replaced in the table the list
    // shows, which keeps the grid's columns and header as they are; another page's list is attached anew.
    auto *shownRows = qobject_cast<MemTable *>(srcGVItems->GetDataSet());
    const bool inPlace = shownRows && list->GetDataSource() == srcGVItems;
    if (!inPlace) {
        // Every view is detached before the shared source drops its data set, so no view is left
        // showing a data set that has gone.
        for (GridView *view : {viewSznVysledky, viewVMSznVysledky, viewNeukoncene})
            if (view)
                view->SetDataSource(nullptr);
        srcGVItems->TakeDataSet(nullptr);
    }
    // Every read starts afresh: no rows counted, no chapter totals, and a query built only from
    // the list's active filter and its sort keys.
    m_nacteno = 0;
    m_vse = true;
    m_kapitoly.clear();
    m_dotaz = TkoVysledkyDotaz();
    m_dotaz.Filtr = list->FilterActive() ? list->FilterConditions() : QList<GridFilterCondition>();
    m_dotaz.Razeni = list->SortKeys();
    if (page == sheetVM) {
        DataSet *materials = srcVMList->GetDataSet();
        const bool any = materials && materials->Active() && !materials->IsEmpty();
        // The material's name above the list comes from the materials data set's current record.
        lblVMName->setText(any ? materials->FieldByName(QStringLiteral("Nazev"))->AsString() : QString());
        m_dotaz.Rozsah = TkoVysledkyDotaz::rzMaterial;
        // With no material listed, the query gets VMListID -1.
        m_dotaz.VMListID = any ? fdcVMList->GetSelectedID() : -1;
        // The totals per chapter feed the counts drawn on the group rows through
        // drawGroupsByValue.
        for (const auto &[nazev, pocet] : m_dotaz.PocetPodleKapitol())
            m_kapitoly.insert(nazev, pocet);
    } else if (page == sheetNeukoncene) {
        m_dotaz.Rozsah = TkoVysledkyDotaz::rzNeukoncene;
    }
    std::unique_ptr<DataSet> first;
    try {
        first = m_dotaz.Stranka(0, StrankaRadku);
    } catch (...) {
        // Nothing read: the list shows no rows rather than those of the former filter.
        if (inPlace)
            shownRows->EmptyTable();
        throw;
    }
    m_nacteno = first->RecordCount();
    // A first page shorter than StrankaRadku holds every row, so no further page is read when
    // scrolling.
    m_vse = m_nacteno < StrankaRadku;
    if (inPlace) {
        // The grid follows the replaced rows once, when both are done: the same records read again are one change
        // of their values, other records one reset, rather than every row removed and every new one inserted,
        // with the focus lost and found again on each. The controller is brought up to date by the caller.
        shownRows->DisableControls();
        // EnableControls runs even when loading throws, so the table is not left with its controls
        // disabled.
        const auto enable = qScopeGuard([shownRows] { shownRows->EnableControls(); });
        shownRows->EmptyTable();
        shownRows->LoadFromDataSet(*first);
    } else {
        auto rows = std::make_unique<MemTable>();
        rows->LoadFromDataSet(*first);
        srcGVItems->TakeDataSet(std::move(rows));
        list->SetDataSource(srcGVItems);
    }
    // The material page's list is grouped by chapter, so its groups are opened after every read.
    if (page == sheetVM)
        list->ExpandAll();
    const QList<int> shown = list->RowsInOrder();
    if (!shown.isEmpty())
        list->FocusRow(shown.first());
    // Reads more pages until the list fills its height, as described at NaplnVysku.
    NaplnVysku();
}

void TfrmVyukaVysledky::NactiDalsi()
{
    auto *rows = qobject_cast<MemTable *>(srcGVItems->GetDataSet());
    // Does nothing once every row has been read, or when the source holds no MemTable.
    if (m_vse || !rows)
        return;
    const bool was = std::exchange(m_nacita, true);
    const auto done = qScopeGuard([this, was] { m_nacita = was; });
    GridView *list = ActiveList();
    // Appending rows can move the focus and the scroll position, so both are saved before the read
    // and restored after it.
    const int focused = list->FocusedRow();
    const int scrolled = list->verticalScrollBar()->value();
    // The next page starts after the rows read so far. After two full pages m_nacteno is twice
    // StrankaRadku, and the third page starts there.
    std::unique_ptr<DataSet> next = m_dotaz.Stranka(m_nacteno, StrankaRadku);
    rows->LoadFromDataSet(*next);
    m_nacteno += next->RecordCount();
    m_vse = next->RecordCount() < StrankaRadku;
    if (pgctrlVysledky->currentWidget() == sheetVM)
        list->ExpandAll();
    if (focused >= 0)
        list->FocusRow(focused);
    list->verticalScrollBar()->setValue(scrolled);
}

// The grid's own filter can hide some of the rows read (letters whose case the engine does not fold): pages are
// read until the list has more rows than it shows at once, or has them all.
void TfrmVyukaVysledky::NaplnVysku()
{
    GridView *list = ActiveList();
    // No more than 50 further pages are read in one call, even when the filter hides almost every
    // row.
    for (int i = 0; i < 50 && !m_vse && list->RecordCountShown() < StrankaRadku; ++i)
        NactiDalsi();
}

QList<int32_t> TfrmVyukaVysledky::SelectedIDs() const
{
    QList<int32_t> ids;
    TkoFormDataController *controller = ActiveController();
    // The selection comes as IDs separated by ';'. Empty parts and negative numbers are dropped,
    // and the IDs are sorted in ascending order.
    for (const QString &id : controller->GetSelectedAsString().split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (const int value = id.toInt(); value >= 0)
            ids << value;
    std::sort(ids.begin(), ids.end());
    return ids;
}

void TfrmVyukaVysledky::fdcSznVysledkyLoadEditControls()
{
    // A new focused result shows its first question, and clearing m_zadaniFor makes LoadQuestion
    // read the questions afresh.
    m_zadaniIndex = 0;
    m_zadani.reset();
    m_zadaniFor = -1;
    UpdateControls();
}

void TfrmVyukaVysledky::UpdateControls()
{
    DataSet *results = srcGVItems->GetDataSet();
    const bool rows = results && results->Active() && !results->IsEmpty();
    btnDel->setEnabled(rows);
    btnPrint->setEnabled(rows);
    // Evaluating applies only to the unfinished page, so the command is enabled only there and
    // only when it has rows.
    btnVyhodnotit->setEnabled(rows && pgctrlVysledky->currentWidget() == sheetNeukoncene);
    if (!btnShowDetail->isChecked()) {
        if (pnlDetail)
            pnlDetail->hide();
        return;
    }
    if (!pnlDetail)
        CreateDetail();
    if (pnlDetail->isHidden()) {
        pnlDetail->show();
        // When the pane appears it gets 335 pixels and the list the rest, at least 200: a splitter
        // 1000 pixels wide becomes 665 and 335.
        m_splitter->setSizes({std::max(m_splitter->width() - 335, 200), 335});
    }
    // The questions of a result are read when the pane shows them.
    LoadQuestion();
}

void TfrmVyukaVysledky::LoadQuestion()
{
    // With no focused row there is no result (-1), even if the controller still holds a selected
    // ID.
    const int32_t result = ActiveList()->FocusedRow() >= 0 ? ActiveController()->GetSelectedID() : -1;
    pnlOdpovedi->Clear();
    dtVMItemTestZadani->InnerRichMemo()->clear();
    for (QLabel *label : {lblOtazkaID, lblOtazkaOznaceni, lblOdpSpr, lblOdpZad, lblOdpBody})
        label->clear();
    if (result < 0) {
        m_zadani.reset();
        btnOtazkaNext->setEnabled(false);
        btnOtazkaPrior->setEnabled(false);
        return;
    }
    // The questions of a result are read once and kept; stepping through them reads only the
    // answers of each question.
    if (!m_zadani || m_zadaniFor != result) {
        m_zadani = koAppServices->QueryOpen(
            koVyuka,
            QStringLiteral("SELECT ID, Typ, Oznaceni, Zadani, SpravnaOdpoved, ZadanaOdpoved, DosazenoBodu FROM sznGVZad "
                           "WHERE GVItemID = ? ORDER BY ID"),
            QVariantList{result});
        m_zadaniFor = result;
    }
    const int count = m_zadani->RecordCount();
    // With no questions the index becomes 0 and both buttons are disabled; with 4 questions an
    // index of 5 becomes 3.
    m_zadaniIndex = std::clamp(m_zadaniIndex, 0, std::max(count - 1, 0));
    btnOtazkaPrior->setEnabled(m_zadaniIndex > 0);
    btnOtazkaNext->setEnabled(m_zadaniIndex + 1 < count);
    if (count == 0)
        return;
    // Record numbers start at 1, the index at 0.
    m_zadani->SetRecNo(m_zadaniIndex + 1);
    lblOtazkaID->setText(koVyukaFieldText(*m_zadani, "ID"));
    lblOtazkaOznaceni->setText(koVyukaFieldText(*m_zadani, "Oznaceni"));
    lblOdpSpr->setText(koVyukaFieldText(*m_zadani, "SpravnaOdpoved"));
    lblOdpZad->setText(koVyukaFieldText(*m_zadani, "ZadanaOdpoved"));
    lblOdpBody->setText(QString::number(koVyukaFieldNumber(*m_zadani, "DosazenoBodu")));
    // The statement memo was cleared above, so a question without a statement leaves it empty.
    if (!m_zadani->FieldByName(QStringLiteral("Zadani"))->IsNull()) {
        dtVMItemTestZadani->SetFieldName(QStringLiteral("Zadani"));
        dtVMItemTestZadani->LoadData(m_zadani.get());
    }
    m_odpovedi = koAppServices->QueryOpen(koVyuka, QStringLiteral("SELECT * FROM sznGVOdp WHERE GVZadID = ? ORDER BY ID"),
                                          QVariantList{koVyukaFieldNumber(*m_zadani, "ID")});
    pnlOdpovedi->SetTypOtazky(koVyukaFieldNumber(*m_zadani, "Typ"));
    pnlOdpovedi->LoadOdpovedi(*m_odpovedi);
    // After loading its answers, the answer panel keeps at least the height it has then.
    pnlOdpovedi->setMinimumHeight(pnlOdpovedi->height());
}

void TfrmVyukaVysledky::btnDelClick()
{
    const QList<int32_t> ids = SelectedIDs();
    if (ids.isEmpty())
        return;
    // Nothing is deleted unless the user confirms with Yes.
    if (ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_Vy_OdstranitDotaz), mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    QStringList list;
    for (int32_t id : ids)
        list << QString::number(id);
    // The chosen IDs are passed to the delete module as one string separated by ';'.
    dmVyukaDelete()->DeleteRecords(QStringLiteral("sznGVItems"), list.join(';'));
    // Deleting can remove the last results of a material, so a material list that has been built
    // is read again.
    if (m_slozky)
        LoadMaterials();
    UpdateTableFilter();
}

void TfrmVyukaVysledky::btnRecalcVysledkyClick()
{
    if (ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_Vy_PrepocitatDotaz), mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    // An error is shown in a message, and the list is read again after either outcome.
    try {
        const int changed = koVyukaPrepocitatVysledky();
        ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_Vy_Prepocitano).arg(changed), mtInformation, {mbOK});
    } catch (const std::exception &error) {
        ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_Zk_Chyba).arg(QString::fromUtf8(error.what())), mtError, {mbOK});
    }
    UpdateTableFilter();
}

void TfrmVyukaVysledky::btnVyhodnotitClick()
{
    if (pgctrlVysledky->currentWidget() != sheetNeukoncene)
        return;
    const QList<int32_t> ids = SelectedIDs();
    if (ids.isEmpty())
        return;
    if (ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_Vy_VyhodnotitDotaz), mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    int evaluated = 0;
    try {
        // Each attempt is evaluated in its own transaction. An exception stops the loop, while the
        // attempts evaluated before it stay written; only those reported true are counted.
        for (int32_t id : ids)
            evaluated += koVyukaVyhodnotitPokus(id) ? 1 : 0;
        ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_Vy_Vyhodnoceno).arg(evaluated), mtInformation, {mbOK});
    } catch (const std::exception &error) {
        ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_Zk_Chyba).arg(QString::fromUtf8(error.what())), mtError, {mbOK});
    }
    // Newly evaluated results can give a material its first evaluated result, so a material list
    // that has been built is read again.
    if (m_slozky)
        LoadMaterials();
    UpdateTableFilter();
}

void TfrmVyukaVysledky::btnPrintClick()
{
    const QList<int32_t> ids = SelectedIDs();
    if (ids.isEmpty())
        return;
    try {
        // Without the print-reports module a warning is shown, and no report is loaded.
        if (!koPrintReportsIntf->IsInstalled()) {
            ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_Vy_TiskoveSestavyChybi), mtWarning, {mbOK});
            return;
        }
        QStringList list;
        for (int32_t id : ids)
            list << QString::number(id);
        // The report lives for this one print.
        const std::unique_ptr<TkoReport> report = koVyukaVysledkyReport();
        // The selected result IDs are passed to the print as one string separated by ';'.
        koPrintReportsIntf->PrintReport(koVyuka, report.get(), list.join(';'), QString());
    } catch (const std::exception &error) {
        ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_Zk_Chyba).arg(QString::fromUtf8(error.what())), mtError, {mbOK});
    }
}
