#include "frmPSCSznUnit.h"

#include "koPSCIntfUnit.h"
#include "koPSCResUnit.h"
#include "koPSCUnit.h"

#include <koApplicationServices.h>
#include <koButtons.h>
#include <koDataSet.h>
#include <koDataSource.h>
#include <koFormHeader.h>
#include <koFormSaver.h>
#include <koGrid.h>
#include <koGridOperations.h>
#include <koLookupComboBox.h>
#include <koMaskEdit.h>
#include <koPageControl.h>
#include <koPanel.h>
#include <koTextEdit.h>

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

QAction *command(QWidget *aForm, const char *aName, const QString &aCaption)
{
    auto *action = new QAction(aCaption, aForm);
    action->setObjectName(QString::fromLatin1(aName));
    aForm->addAction(action);
    return action;
}

TkoTextEdit *textEditor(QWidget *aParent, const QString &aName, const QString &aFieldName, int aMaxLength)
{
    auto *edit = new TkoTextEdit(aParent);
    edit->setObjectName(aName);
    edit->SetFieldName(aFieldName);
    edit->setMaxLength(aMaxLength);
    return edit;
}

GridColumn lookupColumn(const QString &aName, const QString &aFieldName, const QString &aCaption,
                        const QString &aTextField)
{
    GridColumn column(aName, aFieldName, aCaption, GridCellKind::Lookup);
    column.lookupTextField = aTextField;
    return column;
}

} // namespace

TfrmPSCSzn::TfrmPSCSzn(QWidget *aParent, const QString &aName, const QString &aTableName, const QString &aHeader,
                       const QString &aDetailCaption)
    : QDialog(aParent)
{
    setObjectName(aName);
    setWindowTitle(QString::fromUtf8(_STR_PSC_FormCaption));
    m_formSaver = new TkoFormSaver(this);
    m_formSaver->OnGetModule = [](QObject *, TkoCustomModule *&aModule) { aModule = koPSC; };
    srcSzn = TableSource(QStringLiteral("srcSzn"), aTableName);
    srcSzn->AllowSavePosition = true;
    srcSzn->SetFormSaver(m_formSaver);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new TkoFormHeader(this);
    m_header->SetHeaderCaption(aHeader);
    m_header->SetHeaderPicture(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(24, 24).toImage());
    layout->addWidget(m_header);
    m_bar = new QToolBar(this);
    m_bar->setObjectName(QStringLiteral("barZaznamy"));
    m_bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(m_bar);

    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("splDetail"));
    splitter->setChildrenCollapsible(false);
    grdSzn = new TkoGrid(splitter);
    grdSzn->setObjectName(QStringLiteral("grdSzn"));
    viewSzn = grdSzn->View();
    viewSzn->setObjectName(QStringLiteral("viewSzn"));
    m_pages = new TkoPageControl(splitter);
    m_pages->setObjectName(QStringLiteral("pgDetail"));
    pnlDetail = new TkoPanel(m_pages);
    pnlDetail->setObjectName(QStringLiteral("pnlDetail"));
    auto *detailLayout = new QGridLayout(pnlDetail);
    detailLayout->setContentsMargins(12, 10, 12, 10);
    detailLayout->setColumnStretch(1, 1);
    detailLayout->setRowStretch(99, 1);
    m_pages->addTab(pnlDetail, aDetailCaption);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);

    pnlSelection = new TkoPanel(this);
    pnlSelection->setObjectName(QStringLiteral("pnlSelection"));
    auto *selectionLayout = new QHBoxLayout(pnlSelection);
    selectionLayout->setContentsMargins(12, 6, 12, 8);
    selectionLayout->addStretch();
    m_ok = new TkoButton(QStringLiteral("OK"), pnlSelection);
    m_ok->setObjectName(QStringLiteral("btnSelectionOk"));
    m_cancel = new TkoButton(QStringLiteral("Zrušit"), pnlSelection);
    m_cancel->setObjectName(QStringLiteral("btnSelectionCancel"));
    selectionLayout->addWidget(m_ok);
    selectionLayout->addWidget(m_cancel);
    connect(m_ok, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    pnlSelection->setVisible(false);
    layout->addWidget(pnlSelection);

    fdcSzn = new TkoFormDataController(this);
    fdcSzn->setObjectName(QStringLiteral("fdcSzn"));
    fdcSzn->SetStandardizeGridDBTableView(true);
    BuildCommands();
    resize(720, 520);
}

TfrmPSCSzn::~TfrmPSCSzn()
{
    // The controller and the grid read the data sources: they go first.
    delete fdcSzn;
    delete grdSzn;
}

TkoDataSource *TfrmPSCSzn::TableSource(const QString &aName, const QString &aTableName)
{
    auto *source = new TkoDataSource(this);
    source->setObjectName(aName);
    source->ModuleName = QStringLiteral("koPSC");
    source->TableName = aTableName;
    source->OnGetModule = [](QObject *, TkoCustomModule *&aModule) { aModule = koPSC; };
    return source;
}

void TfrmPSCSzn::BuildCommands()
{
    mnuNew = command(this, "mnuNew", QStringLiteral("Nový"));
    mnuDel = command(this, "mnuDel", QStringLiteral("Odstranit"));
    mnuEdit = command(this, "mnuEdit", QStringLiteral("Změnit"));
    mnuPost = command(this, "mnuPost", QStringLiteral("Uložit změny"));
    mnuCancel = command(this, "mnuCancel", QStringLiteral("Storno"));
    mnuClose = command(this, "mnuClose", QStringLiteral("Zavřít"));
    mnuPrintList = command(this, "mnuPrintList", QStringLiteral("Tisk seznamu"));
    mnuPrintRecord = command(this, "mnuPrintRecord", QStringLiteral("Tisk vybraného záznamu"));
    m_bar->addActions({mnuNew, mnuEdit, mnuDel});
    m_bar->addSeparator();
    m_bar->addActions({mnuPost, mnuCancel});
    m_bar->addSeparator();
    m_bar->addActions({mnuPrintList, mnuPrintRecord});
    m_bar->addSeparator();
    m_bar->addAction(mnuClose);
    fdcSzn->SetButton(TkoFormDataController::bkNew, mnuNew);
    fdcSzn->SetButton(TkoFormDataController::bkDel, mnuDel);
    fdcSzn->SetButton(TkoFormDataController::bkEdit, mnuEdit);
    fdcSzn->SetButton(TkoFormDataController::bkPost, mnuPost);
    fdcSzn->SetButton(TkoFormDataController::bkCancel, mnuCancel);
    connect(mnuClose, &QAction::triggered, this, &QWidget::close);
    connect(mnuPrintList, &QAction::triggered, this, [this] { PrintList(); });
    // No report of one record exists for these lists: the command stays, without an action.
    mnuPrintRecord->setEnabled(false);
}

void TfrmPSCSzn::PrintList()
{
    try {
        DataSet *ds = fdcSzn->GetDataSet();
        if (!ds || ds->IsEmpty()) {
            ShowMsgDlg(windowTitle(), QString::fromUtf8(_STR_PSC_NoPrintable), mtInformation, {mbOK});
            return;
        }
        TkoGridPrint::DoPrint(viewSzn);
    } catch (const std::exception &error) {
        ShowMsgDlg(windowTitle(), QString::fromUtf8(error.what()), mtError, {mbOK});
    }
}

void TfrmPSCSzn::AddDetailRow(const QString &aLabel, QWidget *aEditor, QWidget *aButton)
{
    auto *grid = static_cast<QGridLayout *>(pnlDetail->layout());
    const int row = m_detailRows++;
    auto *label = new QLabel(aLabel, pnlDetail);
    label->setBuddy(aEditor);
    grid->addWidget(label, row, 0);
    if (!aButton) {
        grid->addWidget(aEditor, row, 1);
        return;
    }
    auto *line = new QHBoxLayout;
    line->addWidget(aEditor, 1);
    line->addWidget(aButton);
    grid->addLayout(line, row, 1);
}

TkoLookupComboBox *TfrmPSCSzn::AddLookupRow(const QString &aLabel, const QString &aName, const QString &aFieldName,
                                            TkoDataSource *aListSource, const QString &aListField,
                                            std::function<int32_t(int32_t)> aSelect)
{
    auto *combo = new TkoLookupComboBox(pnlDetail);
    combo->setObjectName(aName);
    combo->SetFieldName(aFieldName);
    combo->ListFieldNames = aListField;
    combo->SetListSource(aListSource);
    auto *button = new TkoButton(QStringLiteral("..."), pnlDetail);
    button->setObjectName(QStringLiteral("btn") + aName.mid(2));
    button->setFixedWidth(28);
    connect(button, &QAbstractButton::clicked, this, [this, combo, aListSource, select = std::move(aSelect)] {
        try {
            if (!fdcSzn->GetIsEditing())
                return;
            const QVariant current = combo->EditValue();
            const int32_t chosen = select(current.isValid() ? current.toInt() : -1);
            if (DataSet *list = aListSource->GetDataSet())
                list->Refresh();
            combo->SetEditValue(chosen);
        } catch (const std::exception &error) {
            ShowMsgDlg(windowTitle(), QString::fromUtf8(error.what()), mtError, {mbOK});
        }
    });
    AddDetailRow(aLabel, combo, button);
    return combo;
}

void TfrmPSCSzn::BindLookup(const QString &aColumnName, TkoDataSource *aListSource)
{
    if (!aListSource->Active())
        aListSource->Initialize();
    const int column = viewSzn->ColumnIndex(aColumnName);
    if (column < 0)
        return;
    viewSzn->Column(column).lookupDataSet = aListSource->GetDataSet();
    viewSzn->viewport()->update();
}

void TfrmPSCSzn::FinishForm(QWidget *aFocusOnEdit)
{
    viewSzn->SetDataSource(srcSzn);
    fdcSzn->SetDetailPanel(pnlDetail);
    fdcSzn->SetSelectionPanel(pnlSelection);
    fdcSzn->SetSetFocusOnEditTo(aFocusOnEdit);
    fdcSzn->SetGridDBTableView(viewSzn);
    m_pages->SetFormDataController(fdcSzn);
    // The detail sheet always shows all its editors; the grid gives way when the window is made smaller.
    m_pages->setMinimumHeight(m_pages->sizeHint().height());
    koFormLoaded(this);
}

void TfrmPSCSzn::showEvent(QShowEvent *aEvent)
{
    QDialog::showEvent(aEvent);
    if (m_shown)
        return;
    m_shown = true;
    fdcSzn->UpdateAfterMove();
    viewSzn->setFocus();
    if (koProgressIntf)
        koProgressIntf->Close(koPSC);
}

void TfrmPSCSzn::closeEvent(QCloseEvent *aEvent)
{
    // An edit in progress is saved or cancelled first, as the controller asks.
    if (fdcSzn->GetIsEditing()) {
        fdcSzn->OnClickCancel(this);
        if (fdcSzn->GetIsEditing()) {
            aEvent->ignore();
            return;
        }
    }
    QDialog::closeEvent(aEvent);
}

// --- postal codes ---

TfrmPSCSznPSC::TfrmPSCSznPSC(QWidget *aParent)
    : TfrmPSCSzn(aParent, QStringLiteral("frmPSCSznPSC"), QStringLiteral("pscSznPSC"), QStringLiteral("Seznam PSČ"),
                 QStringLiteral("Detail PSČ"))
{
    m_srcOkr = TableSource(QStringLiteral("srcLookupOkr"), QStringLiteral("pscSznOkr"));
    // Widths for the longest town names; the district, last, takes the rest.
    viewSzn->AddColumn(GridColumn(QStringLiteral("colPSC"), QStringLiteral("PSC"), QStringLiteral("PSČ"))).width = 70;
    viewSzn->AddColumn(GridColumn(QStringLiteral("colMesto"), QStringLiteral("Mesto"), QStringLiteral("Město"))).width = 260;
    viewSzn->AddColumn(GridColumn(QStringLiteral("colStat"), QStringLiteral("Stat"), QStringLiteral("Stát"))).width = 120;
    viewSzn->AddColumn(lookupColumn(QStringLiteral("colOkres"), QStringLiteral("OkresID"), QStringLiteral("Okres"),
                                    QStringLiteral("Okres")));
    viewSzn->SetIncSearchColumn(0);

    dtMesto = textEditor(pnlDetail, QStringLiteral("dtMesto"), QStringLiteral("Mesto"), 70);
    AddDetailRow(QStringLiteral("&Město"), dtMesto);
    auto *psc = new TkoMaskEdit(pnlDetail);
    psc->setObjectName(QStringLiteral("dtPSC"));
    psc->SetFieldName(QStringLiteral("PSC"));
    psc->SetEditMask(QStringLiteral("000 00;1;_"));
    dtPSC = psc;
    AddDetailRow(QStringLiteral("&PSČ"), dtPSC);
    dtOkres = AddLookupRow(QStringLiteral("&Okres"), QStringLiteral("dtOkres"), QStringLiteral("OkresID"), m_srcOkr,
                           QStringLiteral("Okres"),
                           [](int32_t aCurrent) { return koPSCIntf->SelectSznOkr(koPSC, aCurrent); });
    dtStat = textEditor(pnlDetail, QStringLiteral("dtStat"), QStringLiteral("Stat"), 100);
    AddDetailRow(QStringLiteral("&Stát"), dtStat);
    FinishForm(dtMesto);
    BindLookup(QStringLiteral("colOkres"), m_srcOkr);
}

void TfrmPSCSznPSC::showEvent(QShowEvent *aEvent)
{
    if (!m_srcOkr->Active()) {
        BindLookup(QStringLiteral("colOkres"), m_srcOkr);
        dtOkres->SetListSource(m_srcOkr);
    }
    TfrmPSCSzn::showEvent(aEvent);
}

void TfrmPSCSznPSC::hideEvent(QHideEvent *aEvent)
{
    // The districts are read again when the window is shown next: a list chosen meanwhile may have changed.
    m_srcOkr->TakeDataSet(nullptr);
    TfrmPSCSzn::hideEvent(aEvent);
}

// --- districts ---

TfrmPSCSznOkr::TfrmPSCSznOkr(QWidget *aParent)
    : TfrmPSCSzn(aParent, QStringLiteral("frmPSCSznOkr"), QStringLiteral("pscSznOkr"), QStringLiteral("Seznam okresů"),
                 QStringLiteral("Detail okresu"))
{
    m_srcKrj = TableSource(QStringLiteral("srcLookupKrj"), QStringLiteral("pscSznKrj"));
    viewSzn->AddColumn(GridColumn(QStringLiteral("colOkres"), QStringLiteral("Okres"), QStringLiteral("Okres"))).width = 180;
    viewSzn->AddColumn(lookupColumn(QStringLiteral("colKraj"), QStringLiteral("KrajID"), QStringLiteral("Kraj"),
                                    QStringLiteral("Kraj")));
    viewSzn->SetIncSearchColumn(0);
    dtOkres = textEditor(pnlDetail, QStringLiteral("dtOkres"), QStringLiteral("Okres"), 70);
    AddDetailRow(QStringLiteral("&Okres"), dtOkres);
    dtKraj = AddLookupRow(QStringLiteral("&Kraj"), QStringLiteral("dtKraj"), QStringLiteral("KrajID"), m_srcKrj,
                          QStringLiteral("Kraj"),
                          [](int32_t aCurrent) { return koPSCIntf->SelectSznKrj(koPSC, aCurrent); });
    FinishForm(dtOkres);
    BindLookup(QStringLiteral("colKraj"), m_srcKrj);
}

// --- regions ---

TfrmPSCSznKrj::TfrmPSCSznKrj(QWidget *aParent)
    : TfrmPSCSzn(aParent, QStringLiteral("frmPSCSznKrj"), QStringLiteral("pscSznKrj"), QStringLiteral("Seznam krajů"),
                 QStringLiteral("Detail kraje"))
{
    viewSzn->AddColumn(GridColumn(QStringLiteral("colKraj"), QStringLiteral("Kraj"), QStringLiteral("Kraj")));
    viewSzn->SetIncSearchColumn(0);
    dtKraj = textEditor(pnlDetail, QStringLiteral("dtKraj"), QStringLiteral("Kraj"), 70);
    AddDetailRow(QStringLiteral("&Kraj"), dtKraj);
    FinishForm(dtKraj);
}
