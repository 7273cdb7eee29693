/*
 * Prints variations of teaching materials. The left side shows a folder tree over the list of
 * published materials. For the focused material, the right side can generate new variations and
 * print them at once, or print, delete or evaluate variations generated earlier. The three data
 * sources stay closed until the first show. FormShow then opens them and chains them as master and
 * detail: materials follow the focused folder, and variations follow the focused material. Each
 * focus change reloads the right panel through fdcVMListLoadEditControls, which drops the
 * variation marks and refreshes the count and the buttons. Printing and the card-count question go
 * through the replaceable statics PrintReports and AskCardCount.
 */
#include "frmVyukaTiskVariaciUnit.h"
#include "koVyukaKontrolaPravidel.h"

#include "dmVyukaGenerovaniVariaciUnit.h"
#include "frmVyukaTiskVariaciVyhTab.h"
#include "koVyukaUnit.h"
#include "koVyukaVariaceRes.h"
#include "repVyukaVariaceUnit.h"

#include <koApplicationServices.h>
#include <koDBTreeList.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koDataSource.h>
#include <koErrorDialog.h>
#include <koFormDataController.h>
#include <koFormHeader.h>
#include <koFormSaver.h>
#include <koGrid.h>
#include <koGridSortFilterModel.h>
#include <koGridView.h>
#include <koGuard.h>
#include <koLoadable.h>
#include <koPrintReportsIntfUnit.h>
#include <koProgressIntfUnit.h>
#include <koReport.h>
#include <koTextAndMediaIntfUnit.h>
#include <koVyukaGenerateVariationsGenerator.h>

#include <QDebug>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace {

// Default for PrintReports. When the print-reports interface is absent or not installed, it shows
// a warning and prints nothing. Otherwise it passes the reports, the record IDs and the parameters
// to that interface under the koVyuka module.
void defaultPrintReports(const QList<TkoReport *> &aReports, const QString &aRecords, const QString &aParams)
{
    if (!koPrintReportsIntf || !koPrintReportsIntf->IsInstalled()) {
        ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_VAR_PrintReportsMissing), mtWarning, {mbOK});
        return;
    }
    // The list does not own its items: the report forms release them.
    TkoObjectList list;
    for (TkoReport *report : aReports)
        list.Add(report);
    koPrintReportsIntf->PrintReports(koVyuka, QString(), &list, aRecords, aParams);
}

// Default for AskCardCount. Without the text-and-media interface it returns aValue unchanged, so
// AskKartickyCount then gets 1 and accepts it without asking anyone.
int defaultAskCardCount(const QString &aCaption, int aValue)
{
    return koTextAndMediaIntf ? koTextAndMediaIntf->IntegerEdit(koVyuka, aCaption, aValue) : aValue;
}

// Returns a titled group box; callers give it its layout and usually an object name.
QGroupBox *section(QWidget *aParent, const char *aTitle)
{
    auto *box = new QGroupBox(QString::fromUtf8(aTitle), aParent);
    return box;
}

} // namespace

// Both hooks start as the defaults above and can be replaced, for example by tests, before the
// window prints.
TfrmVyukaTiskVariaci::TPrintReports TfrmVyukaTiskVariaci::PrintReports = defaultPrintReports;
std::function<int(const QString &, int)> TfrmVyukaTiskVariaci::AskCardCount = defaultAskCardCount;

// Builds only widgets and unopened data sources. The data is attached in FormShow on the first
// show, because each source is created with AutoActivate off.
TfrmVyukaTiskVariaci::TfrmVyukaTiskVariaci(QWidget *aParent)
    : QDialog(aParent)
{
    setObjectName(QStringLiteral("frmVyukaTiskVariaci"));
    setWindowTitle(QString::fromUtf8(_STR_VAR_Caption));
    setSizeGripEnabled(true);
    resize(980, 640);

    // The folders, the materials and the generated variations (table sznGVLists). All three are
    // configured alike by AddSource.
    srcVMFolders = AddSource(QStringLiteral("srcVMFolders"), QStringLiteral("sznVMFolders"));
    srcVMList = AddSource(QStringLiteral("srcVMList"), QStringLiteral("sznVMList"));
    srcGVLists = AddSource(QStringLiteral("srcGVLists"), QStringLiteral("sznGVLists"));

    FormSaver = new TkoFormSaver(this);
    FormSaver->setObjectName(QStringLiteral("FormSaver"));
    FormSaver->OnGetModule = [](QObject *, TkoCustomModule *&aModule) { aModule = koVyuka; };

    koFormHeader = new TkoFormHeader(this);
    koFormHeader->setObjectName(QStringLiteral("koFormHeader"));
    koFormHeader->SetHeaderCaption(QString::fromUtf8(_STR_VAR_Header));
    koFormHeader->SetHeaderPicture(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(24, 24).toImage());

    // left: folders over materials
    auto *left = new QSplitter(Qt::Vertical, this);
    left->setObjectName(QStringLiteral("spltrLeft"));
    auto *boxFolders = section(left, _STR_VAR_Slozky);
    tlVMFolders = new TkoDBTreeList(boxFolders);
    tlVMFolders->setObjectName(QStringLiteral("tlVMFolders"));
    tlVMFolders->AutoLoadSaveLayout = false;
    tlVMFolders->SetKeyField(QStringLiteral("ID"));
    tlVMFolders->SetParentField(QStringLiteral("ParentID"));
    tlVMFolders->SetRootValue(-1);
    GridColumn folderName(QStringLiteral("colVMFoldersNazev"), QStringLiteral("Nazev"), QStringLiteral("Název složky"));
    folderName.width = 240;
    tlVMFolders->AddColumn(folderName);
    tlVMFolders->SetSortKeys({GridSortKey{0, Qt::AscendingOrder}});
    tlVMFolders->SetIncSearchColumn(0);
    tlVMFolders->setDragEnabled(false);
    tlVMFolders->setAcceptDrops(false);
    tlVMFolders->header()->setStretchLastSection(true);
    (new QVBoxLayout(boxFolders))->addWidget(tlVMFolders);

    auto *boxList = section(left, _STR_VAR_VyukoveMaterialy);
    grdVMList = new TkoGrid(boxList);
    grdVMList->setObjectName(QStringLiteral("grdVMList"));
    viewVMList = grdVMList->View();
    viewVMList->setObjectName(QStringLiteral("viewVMList"));
    viewVMList->AddColumn(GridColumn(QStringLiteral("colVMListID"), QStringLiteral("ID"), QStringLiteral("ID"), GridCellKind::Number));
    viewVMList->AddColumn(GridColumn(QStringLiteral("colVMListFolderID"), QStringLiteral("FolderID"), QStringLiteral("ID složky"),
                                     GridCellKind::Number));
    GridColumn nazev(QStringLiteral("colVMListNazev"), QStringLiteral("Nazev"), QStringLiteral("Název"));
    nazev.width = 220;
    viewVMList->AddColumn(nazev);
    GridColumn publikovat(QStringLiteral("colVMListPublikovat"), QStringLiteral("Publikovat"), QStringLiteral("Publikovat"),
                          GridCellKind::CheckBox);
    publikovat.width = 70;
    viewVMList->AddColumn(publikovat);
    GridColumn typ(QStringLiteral("colVMListTyp"), QStringLiteral("Typ"), QStringLiteral("Typ"));
    typ.width = 110;
    // Maps Typ values 0 to 3 to their names in _STR_VAR_TypNames, so Typ 2 shows the third name.
    // Any other value, or a missing field, shows empty text.
    typ.onGetDisplayText = [this](int aRow, QString &aText) {
        DataSet *rows = viewVMList->GetDataSet();
        const int field = rows ? rows->FieldIndex(QStringLiteral("Typ")) : -1;
        if (field < 0 || aRow < 0)
            return;
        const int value = rows->ValueAt(aRow, field).toInt();
        aText = value >= 0 && value < 4 ? QString::fromUtf8(_STR_VAR_TypNames[value]) : QString();
    };
    // Hands the raw integer to the sort. The first sort key therefore orders materials by type
    // number, not by the spelling of the type name.
    typ.onGetDataText = [this](int aRow, QVariant &aData) {
        DataSet *rows = viewVMList->GetDataSet();
        const int field = rows ? rows->FieldIndex(QStringLiteral("Typ")) : -1;
        if (field >= 0 && aRow >= 0)
            aData = rows->ValueAt(aRow, field).toInt();
    };
    viewVMList->AddColumn(typ);
    viewVMList->AddColumn(GridColumn(QStringLiteral("colVMListUserID"), QStringLiteral("UserID"), QStringLiteral("Uživatel"),
                                     GridCellKind::Number));
    // These columns stay in the view for their values but are not shown to the user.
    for (const char *hidden : {"colVMListID", "colVMListFolderID", "colVMListUserID"})
        viewVMList->SetColumnVisible(viewVMList->ColumnIndex(QString::fromLatin1(hidden)), false);
    viewVMList->SetSortKeys({GridSortKey{viewVMList->ColumnIndex(QStringLiteral("colVMListTyp")), Qt::AscendingOrder},
                             GridSortKey{viewVMList->ColumnIndex(QStringLiteral("colVMListNazev")), Qt::AscendingOrder}});
    viewVMList->SetIncSearchColumn(viewVMList->ColumnIndex(QStringLiteral("colVMListNazev")));
    lblVMListNazev = new QLabel(boxList);
    lblVMListNazev->setObjectName(QStringLiteral("lblVMListNazev"));
    lblVMListNazev->setWordWrap(true);
    auto *listLayout = new QVBoxLayout(boxList);
    listLayout->addWidget(grdVMList, 1);
    listLayout->addWidget(lblVMListNazev);
    fdcVMList = new TkoFormDataController(this);
    fdcVMList->setObjectName(QStringLiteral("fdcVMList"));
    fdcVMList->SetGridDBTableView(viewVMList);
    // Every reload of the right panel from a list move runs guarded, like the button handlers
    // below.
    fdcVMList->OnLoadEditControls = [this](QObject *) { koRunGuarded([this] { fdcVMListLoadEditControls(); }); };

    // right: the focused material
    pnlVMListContent = new QWidget(this);
    pnlVMListContent->setObjectName(QStringLiteral("pnlVMListContent"));
    lblVMListHeader = new QLabel(pnlVMListContent);
    lblVMListHeader->setObjectName(QStringLiteral("lblVMListHeader"));
    QFont headerFont = lblVMListHeader->font();
    headerFont.setBold(true);
    headerFont.setPointSize(headerFont.pointSize() + 2);
    lblVMListHeader->setFont(headerFont);
    auto *lblCaption = new QLabel(QString::fromUtf8(_STR_VAR_TiskVybranehoVM), pnlVMListContent);
    lblCaption->setObjectName(QStringLiteral("lblVMListContentCaption"));

    auto *boxNew = section(pnlVMListContent, _STR_VAR_GenerovaniNovych);
    boxNew->setObjectName(QStringLiteral("grpGenAndPrint"));
    auto *lblCount = new QLabel(QString::fromUtf8(_STR_VAR_ZadejtePocet), boxNew);
    dtGenAndPrintVarCount = new QSpinBox(boxNew);
    dtGenAndPrintVarCount->setObjectName(QStringLiteral("dtGenAndPrintVarCount"));
    // One run generates between 1 and 99 variations.
    dtGenAndPrintVarCount->setRange(1, 99);
    dtGenAndPrintVarCount->setValue(1);
    lblCount->setBuddy(dtGenAndPrintVarCount);
    btnGenAndPrintVariations = new QPushButton(QString::fromUtf8(_STR_VAR_GenerovatAVytisknout), boxNew);
    btnGenAndPrintVariations->setObjectName(QStringLiteral("btnGenAndPrintVariations"));
    btnGenAndPrintVariations->setAutoDefault(false);
    auto *newLayout = new QHBoxLayout(boxNew);
    newLayout->addWidget(lblCount);
    newLayout->addWidget(dtGenAndPrintVarCount);
    newLayout->addStretch(1);
    newLayout->addWidget(btnGenAndPrintVariations);

    auto *boxOld = section(pnlVMListContent, _STR_VAR_TiskVygenerovanych);
    boxOld->setObjectName(QStringLiteral("grpVariace"));
    grdVariace = new TkoGrid(boxOld);
    grdVariace->setObjectName(QStringLiteral("grdVariace"));
    viewVariace = grdVariace->View();
    viewVariace->setObjectName(QStringLiteral("viewVariace"));
    GridColumn cislo(QStringLiteral("colVariaceCisloVariace"), QStringLiteral("CisloVariace"), QStringLiteral("Číslo variace"),
                     GridCellKind::Number);
    cislo.alignment = Qt::AlignCenter;
    cislo.width = 200;
    // colVariaceCisloVariaceGetDisplayText
    cislo.onGetDisplayText = [this](int aRow, QString &aText) {
        DataSet *rows = viewVariace->GetDataSet();
        const int field = rows ? rows->FieldIndex(QStringLiteral("CisloVariace")) : -1;
        if (field >= 0 && aRow >= 0)
            aText = QString::fromUtf8(_STR_VAR_CisloVariace).arg(rows->ValueAt(aRow, field).toString());
    };
    // sorted by the number, not by its text ("Variace číslo 10." after 9, not after 1)
    cislo.onGetDataText = [this](int aRow, QVariant &aData) {
        DataSet *rows = viewVariace->GetDataSet();
        const int field = rows ? rows->FieldIndex(QStringLiteral("CisloVariace")) : -1;
        if (field >= 0 && aRow >= 0)
            aData = rows->ValueAt(aRow, field).toInt();
    };
    viewVariace->AddColumn(cislo);
    viewVariace->SetSortKeys({GridSortKey{0, Qt::AscendingOrder}});
    viewVariace->header()->setStretchLastSection(true);
    fdcVariace = new TkoFormDataController(this);
    fdcVariace->setObjectName(QStringLiteral("fdcVariace"));
    // F8 marking is what the print and delete buttons read through GetSelectedAsString. Marked
    // rows are drawn in yellow.
    fdcVariace->SetAllowF8Selection(true);
    fdcVariace->SelectedHignlightColor = Qt::yellow;
    fdcVariace->SetGridDBTableView(viewVariace);
    auto *lblCountCaption = new QLabel(QString::fromUtf8(_STR_VAR_PocetVygenerovanych), boxOld);
    lblVariaceCount = new QLabel(QStringLiteral("0"), boxOld);
    lblVariaceCount->setObjectName(QStringLiteral("lblVariaceCount"));
    btnPrintVariace = new QPushButton(QString::fromUtf8(_STR_VAR_TiskVybranych), boxOld);
    btnPrintVariace->setObjectName(QStringLiteral("btnPrintVariace"));
    btnDeleteVariace = new QPushButton(QString::fromUtf8(_STR_VAR_OdstranitVybrane), boxOld);
    btnDeleteVariace->setObjectName(QStringLiteral("btnDeleteVariace"));
    btnPrintVyhodnocovaciTabulku = new QPushButton(QString::fromUtf8(_STR_VAR_TiskTabulky), boxOld);
    btnPrintVyhodnocovaciTabulku->setObjectName(QStringLiteral("btnPrintVyhodnocovaciTabulku"));
    for (QPushButton *button : {btnPrintVariace, btnDeleteVariace, btnPrintVyhodnocovaciTabulku})
        button->setAutoDefault(false);
    auto *countLayout = new QHBoxLayout;
    countLayout->addWidget(lblCountCaption);
    countLayout->addWidget(lblVariaceCount);
    countLayout->addStretch(1);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(btnPrintVariace);
    buttons->addWidget(btnDeleteVariace);
    buttons->addWidget(btnPrintVyhodnocovaciTabulku);
    buttons->addStretch(1);
    auto *oldGrid = new QVBoxLayout;
    oldGrid->addWidget(grdVariace, 1);
    oldGrid->addLayout(countLayout);
    auto *oldLayout = new QHBoxLayout(boxOld);
    oldLayout->addLayout(oldGrid, 1);
    oldLayout->addLayout(buttons);

    auto *contentLayout = new QVBoxLayout(pnlVMListContent);
    contentLayout->addWidget(lblVMListHeader);
    contentLayout->addWidget(lblCaption);
    contentLayout->addWidget(boxNew);
    contentLayout->addWidget(boxOld, 1);

    auto *main = new QSplitter(Qt::Horizontal, this);
    main->setObjectName(QStringLiteral("spltrMain"));
    main->addWidget(left);
    main->addWidget(pnlVMListContent);
    main->setStretchFactor(0, 2);
    main->setStretchFactor(1, 3);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(koFormHeader);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(6, 6, 6, 6);
    body->addWidget(main, 1);
    layout->addLayout(body, 1);

    connect(btnGenAndPrintVariations, &QPushButton::clicked, this,
            [this] { koRunGuarded([this] { btnGenAndPrintVariationsClick(); }); });
    connect(btnPrintVariace, &QPushButton::clicked, this, [this] { koRunGuarded([this] { btnPrintVariaceClick(); }); });
    connect(btnDeleteVariace, &QPushButton::clicked, this, [this] { koRunGuarded([this] { btnDeleteVariaceClick(); }); });
    connect(btnPrintVyhodnocovaciTabulku, &QPushButton::clicked, this,
            [this] { koRunGuarded([this] { btnPrintVyhodnocovaciTabulkuClick(); }); });
    // Materials depend on the focused folder, so a folder move must update the list controller and
    // then rebuild the right panel for the material now current.
    tlVMFolders->onFocusedNodeChanged = [this](int, int) {
        koRunGuarded([this] {
            fdcVMList->UpdateAfterMove();
            fdcVMListLoadEditControls();
        });
    };
    koFormLoaded(this);
    koPlaceForm(this, FormSaver);
}

TfrmVyukaTiskVariaci::~TfrmVyukaTiskVariaci()
{
    // Controllers are unhooked from their views first, then views from their sources. This way
    // none of them still refers to another object while Qt deletes the dialog's children in its
    // own order.
    fdcVariace->SetGridDBTableView(nullptr);
    fdcVMList->SetGridDBTableView(nullptr);
    viewVariace->SetDataSource(nullptr);
    viewVMList->SetDataSource(nullptr);
    tlVMFolders->SetDataSource(nullptr);
}

// Shared setup of the three sources: the koVyuka module, the given table, no automatic editing and
// no saved position.
TkoDataSource *TfrmVyukaTiskVariaci::AddSource(const QString &aName, const QString &aTable)
{
    auto *source = new TkoDataSource(this);
    source->setObjectName(aName);
    source->ModuleName = QStringLiteral("koVyuka");
    source->TableName = aTable;
    source->SetAutoEdit(false);
    source->AllowSavePosition = false;
    source->AutoActivate = false; // opened when the window is shown
    source->OnGetModule = [](QObject *, TkoCustomModule *&aModule) { aModule = koVyuka; };
    return source;
}

// m_shown limits FormShow to the first show; showing the window again later keeps its current data
// and focus.
void TfrmVyukaTiskVariaci::showEvent(QShowEvent *aEvent)
{
    QDialog::showEvent(aEvent);
    if (m_shown)
        return;
    m_shown = true;
    koRunGuarded([this] { FormShow(); });
}

// The order matters here. Focus updating is switched off before the sources open. The
// master-detail links are set before the views attach, and the filter is set before the views
// display rows.
void TfrmVyukaTiskVariaci::FormShow()
{
    fdcVMList->DisableUpdatingFocus();
    fdcVariace->DisableUpdatingFocus();
    for (TkoDataSource *source : {srcVMFolders, srcVMList, srcGVLists})
        source->Initialize();
    // Materials are linked through index idxFolderID to the folder ID, and variations through
    // idxListID to the material ID. A link is made only when application services exist and the
    // detail set is open.
    if (koAppServices) {
        if (srcVMList->GetDataSet())
            koAppServices->SetMasterDataSourceRelation(srcVMList->GetDataSet(), srcVMFolders, QStringLiteral("idxFolderID"),
                                                       QStringLiteral("ID"));
        if (srcGVLists->GetDataSet())
            koAppServices->SetMasterDataSourceRelation(srcGVLists->GetDataSet(), srcVMList, QStringLiteral("idxListID"),
                                                       QStringLiteral("ID"));
    }
    // Only published materials are offered.
    if (DataSet *materials = srcVMList->GetDataSet()) {
        // Filtering is switched off while the filter text changes and then back on, so the new
        // condition takes effect.
        materials->SetFiltered(false);
        materials->SetFilter(QStringLiteral("Publikovat = True"));
        materials->SetFiltered(true);
    }
    tlVMFolders->SetDataSource(srcVMFolders);
    viewVMList->SetDataSource(srcVMList);
    viewVariace->SetDataSource(srcGVLists);
    tlVMFolders->expandAll();
    // One explicit refresh fills the right panel for the first material, because the focus-change
    // handlers did not run during the setup.
    fdcVMList->UpdateAfterMove();
    fdcVMListLoadEditControls();
    tlVMFolders->setFocus();
    if (koProgressIntf)
        koProgressIntf->Close(koVyuka);
}

// Rebuilds the right panel for the current material. The panel is hidden when the filtered list is
// empty, for example when a folder holds no published material. The header shows the type name
// after a space, or nothing when SelectedVMListTyp gives -1.
void TfrmVyukaTiskVariaci::fdcVMListLoadEditControls()
{
    DataSet *materials = srcVMList->GetDataSet();
    if (materials)
        pnlVMListContent->setVisible(!materials->IsEmpty());
    const int32_t typ = SelectedVMListTyp();
    lblVMListHeader->setText(typ >= 0 && typ < 4 ? u' ' + QString::fromUtf8(_STR_VAR_TypNames[typ]) : QString());
    if (materials && !materials->IsEmpty())
        lblVMListNazev->setText(materials->FieldByName(QStringLiteral("Nazev"))->AsString());
    else
        lblVMListNazev->clear();
    // Marks are dropped on every move, so variations marked under one material are never printed
    // or deleted under another.
    ClearVariaceMarks();
    UpdateVariaceControls();
}

// Returns -1 when the material set is missing or empty; otherwise returns the Typ of the current
// material.
int32_t TfrmVyukaTiskVariaci::SelectedVMListTyp()
{
    DataSet *materials = srcVMList->GetDataSet();
    if (!materials || materials->IsEmpty())
        return -1;
    return materials->FieldByName(QStringLiteral("Typ"))->AsInteger();
}

// Unmarks the first mark each time until none is left, then repaints so the yellow highlight
// disappears.
void TfrmVyukaTiskVariaci::ClearVariaceMarks()
{
    while (fdcVariace->GetSelectedCount() > 0)
        fdcVariace->DeleteFromSelected(fdcVariace->GetSelected(0).toInt());
    viewVariace->viewport()->update();
}

// The refresh lets the count include variations just generated or deleted. All three buttons need
// at least one variation. Without a variation set, the labels and buttons are left as they are.
void TfrmVyukaTiskVariaci::UpdateVariaceControls()
{
    DataSet *variace = srcGVLists->GetDataSet();
    if (!variace)
        return;
    variace->Refresh();
    const int count = variace->RecordCount();
    lblVariaceCount->setText(QString::number(count));
    for (QPushButton *button : {btnPrintVyhodnocovaciTabulku, btnPrintVariace, btnDeleteVariace})
        button->setEnabled(count > 0);
}

// The count comes from the spin box and the list from the focused material. A negative ID means no
// material is focused, and nothing happens.
void TfrmVyukaTiskVariaci::btnGenAndPrintVariationsClick()
{
    const int n = dtGenAndPrintVarCount->value();
    const int32_t listID = fdcVMList->GetSelectedID();
    if (listID < 0)
        return;
    // The teacher learns before generating which chapters will get fewer questions than their rules ask.
    if (const QString message = koVyukaNedostatkyZprava(koVyukaNedostatkyPravidel(listID)); !message.isEmpty())
        ShowMsgDlg(koApplicationTitle(), message, mtWarning, {mbOK});
    QStringList records;
    {
        // The progress range is n steps, and the generator's callback advances it. The scope
        // closes before printing, so the progress display is gone when the print dialog opens.
        TkoProgressScope progress(koVyuka, QString::fromUtf8(_STR_VAR_GenerujeSePocet).arg(n), n);
        // All of them in one transaction; a variation that fails is left out, and the wrapper tells why once
        // the others are committed.
        for (int32_t id : GenerateVMListVariations(listID, n, [&progress] { progress.Step(); }))
            records << QString::number(id);
    }
    // IDs are joined by ";", for example three new variations give "17;18;19". Printing is skipped
    // when nothing was generated, but the count is refreshed either way.
    if (!records.isEmpty())
        PrintVariace(records.join(u';'));
    UpdateVariaceControls();
}

void TfrmVyukaTiskVariaci::btnPrintVariaceClick()
{
    const QString records = fdcVariace->GetSelectedAsString();
    // An empty string or "-1" counts as nothing marked. The marks remain after printing, unlike
    // after a delete.
    if (!records.isEmpty() && records != QStringLiteral("-1"))
        PrintVariace(records);
    UpdateVariaceControls();
}

// The vector owns the report forms until this method returns, so their reports stay alive through
// the whole PrintReports call. Two forms are always printed. The textbook results form is added
// only for materials of Typ 0.
void TfrmVyukaTiskVariaci::PrintVariace(const QString &aIDs)
{
    std::vector<std::unique_ptr<TrepVyukaVariaceForm>> forms;
    forms.push_back(std::make_unique<TrepVyukaTiskVariaci>());
    forms.push_back(std::make_unique<TrepVyukaTiskVariaciPisemka>());
    if (SelectedVMListTyp() == 0)
        forms.push_back(std::make_unique<TrepVyukaTiskVysledkuUcebnice>());
    QList<TkoReport *> reports;
    for (const auto &form : forms)
        reports << form->koReport;
    PrintReports(reports, aIDs, QString());
}

// Deletes the marked variations after a Yes. When koVyukaIntf is absent, nothing is deleted, but
// the marks are still cleared and the count refreshed.
void TfrmVyukaTiskVariaci::btnDeleteVariaceClick()
{
    const QString records = fdcVariace->GetSelectedAsString();
    if (records.isEmpty() || records == QStringLiteral("-1"))
        return;
    if (ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_VAR_OdstranitDotaz), mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    if (koVyukaIntf)
        koVyukaIntf->DeleteRecords(koVyuka, QStringLiteral("sznGVLists"), records);
    ClearVariaceMarks();
    UpdateVariaceControls();
}

// Asks again until the answer is between 1 and 50, proposing 1 each time. An answer of 0 or 60
// shows the warning with that number and repeats the question.
int TfrmVyukaTiskVariaci::AskKartickyCount()
{
    const QString caption = QString::fromUtf8(_STR_VAR_KolikKarticek);
    for (;;) {
        const int count = AskCardCount(caption, 1);
        if (count >= 1 && count <= 50)
            return count;
        ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_VAR_SpatnyPocetKarticek).arg(count), mtWarning, {mbOK});
    }
}

// Needs a focused material. The evaluation data is prepared under a one-step progress display that
// closes before the card count is asked. Both reports then print with the material ID as the
// record and the card count as the parameter.
void TfrmVyukaTiskVariaci::btnPrintVyhodnocovaciTabulkuClick()
{
    const int32_t listID = fdcVMList->GetSelectedID();
    if (listID < 0)
        return;
    {
        TkoProgressScope progress(koVyuka, QString::fromUtf8(_STR_VAR_PripravujeSeTabulka), 1);
        PrepareVyhTab(listID);
        progress.Step();
    }
    const int cards = AskKartickyCount();
    TrepVyukaTiskVyhodnocovaciTabulky tabulka;
    TrepVyukaZkouseciKarticky karticky;
    PrintReports({tabulka.koReport, karticky.koReport}, QString::number(listID), QString::number(cards));
}
