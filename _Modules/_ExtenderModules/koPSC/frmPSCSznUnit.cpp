/*
 * Builds the list windows of postal codes, districts and regions on TkoListForm. TfrmPSCSzn sets
 * the common title, keeps the record position with the form's saved state, wires list printing and
 * closes the opening progress bar when the window is first shown. Each subclass then adds its grid
 * columns, its detail editors and, for an ID of another list, a lookup bound to a TableSource of
 * that table whose button opens the other list's selection window through koPSCIntf. The
 * postal-code window drops its district source when hidden and binds it again on the next show.
 */
#include "frmPSCSznUnit.h"

#include "koPSCIntfUnit.h"
#include "koPSCResUnit.h"
#include "koPSCUnit.h"

#include <koApplicationServices.h>
#include <koDataSet.h>
#include <koDataSource.h>
#include <koFormSaver.h>
#include <koGrid.h>
#include <koGridOperations.h>
#include <koLookupComboBox.h>
#include <koMaskEdit.h>
#include <koProgressIntfUnit.h>
#include <koTextEdit.h>

#include <QAction>

namespace {

// Creates an editor on aParent bound to aFieldName, accepting at most aMaxLength characters.
TkoTextEdit *textEditor(QWidget *aParent, const QString &aName, const QString &aFieldName, int aMaxLength)
{
    auto *edit = new TkoTextEdit(aParent);
    edit->setObjectName(aName);
    edit->SetFieldName(aFieldName);
    edit->setMaxLength(aMaxLength);
    return edit;
}

// A Lookup column holds aFieldName, an ID, and takes its text from aTextField of the source that
// BindLookup later gives it.
GridColumn lookupColumn(const QString &aName, const QString &aFieldName, const QString &aCaption,
                        const QString &aTextField)
{
    GridColumn column(aName, aFieldName, aCaption, GridCellKind::Lookup);
    column.lookupTextField = aTextField;
    return column;
}

// A free function, because the base class needs the finished setup in the member initializer list,
// before the constructor body runs.
TkoListFormSetup listSetup(const QString &aName, const QString &aTableName, const QString &aHeader,
                           const QString &aDetailCaption)
{
    TkoListFormSetup setup(aName, aTableName, aHeader, aDetailCaption, QStringLiteral("koPSC"), koPSC);
    setup.CancelCaption = QStringLiteral("Zrušit");
    return setup;
}

} // namespace

TfrmPSCSzn::TfrmPSCSzn(QWidget *aParent, const QString &aName, const QString &aTableName, const QString &aHeader,
                       const QString &aDetailCaption)
    : TkoListForm(aParent, listSetup(aName, aTableName, aHeader, aDetailCaption))
{
    setWindowTitle(QString::fromUtf8(_STR_PSC_FormCaption));
    // Together with the form saver, lets the data source restore the remembered record position.
    srcSzn->AllowSavePosition = true;
    srcSzn->SetFormSaver(FormSaver());
    // Printing runs through PrintList, so its messages and errors stay inside the window.
    connect(mnuPrintList, &QAction::triggered, this, [this] { PrintList(); });
    // No report of one record exists for these lists: the command stays, without an action.
    mnuPrintRecord->setEnabled(false);
    resize(720, 520);
}

void TfrmPSCSzn::PrintList()
{
    try {
        DataSet *ds = fdcSzn->GetDataSet();
        // A missing data set counts as empty: the person gets an information message and nothing
        // is printed.
        if (!ds || ds->IsEmpty()) {
            ShowMsgDlg(windowTitle(), QString::fromUtf8(_STR_PSC_NoPrintable), mtInformation, {mbOK});
            return;
        }
        TkoGridPrint::DoPrint(viewSzn);
    } catch (const std::exception &error) {
        ShowMsgDlg(windowTitle(), QString::fromUtf8(error.what()), mtError, {mbOK});
    }
}

void TfrmPSCSzn::FirstShown()
{
    // The progress module may not be installed; without its interface there is no bar to close.
    if (koProgressIntf)
        koProgressIntf->Close(koPSC);
}

// --- postal codes ---

TfrmPSCSznPSC::TfrmPSCSznPSC(QWidget *aParent)
    : TfrmPSCSzn(aParent, QStringLiteral("frmPSCSznPSC"), QStringLiteral("pscSznPSC"), QStringLiteral("Seznam PSČ"),
                 QStringLiteral("Detail PSČ"))
{
    // The district source feeds both the grid's Okres column and the detail's district lookup.
    m_srcOkr = TableSource(QStringLiteral("srcLookupOkr"), QStringLiteral("pscSznOkr"));
    // Widths for the longest town names; the district, last, takes the rest.
    viewSzn->AddColumn(GridColumn(QStringLiteral("colPSC"), QStringLiteral("PSC"), QStringLiteral("PSČ"))).width = 70;
    viewSzn->AddColumn(GridColumn(QStringLiteral("colMesto"), QStringLiteral("Mesto"), QStringLiteral("Město"))).width = 260;
    viewSzn->AddColumn(GridColumn(QStringLiteral("colStat"), QStringLiteral("Stat"), QStringLiteral("Stát"))).width = 120;
    viewSzn->AddColumn(lookupColumn(QStringLiteral("colOkres"), QStringLiteral("OkresID"), QStringLiteral("Okres"),
                                    QStringLiteral("Okres")));
    // Incremental search in the grid runs on column 0, the postal code.
    viewSzn->SetIncSearchColumn(0);

    dtMesto = textEditor(pnlDetail, QStringLiteral("dtMesto"), QStringLiteral("Mesto"), 70);
    AddDetailRow(QStringLiteral("&Město"), dtMesto);
    auto *psc = new TkoMaskEdit(pnlDetail);
    psc->setObjectName(QStringLiteral("dtPSC"));
    psc->SetFieldName(QStringLiteral("PSC"));
    // The mask keeps the space of the stored form: typing 79201 stores 792 01, as the window test
    // checks.
    psc->SetEditMask(QStringLiteral("000 00;1;_"));
    dtPSC = psc;
    AddDetailRow(QStringLiteral("&PSČ"), dtPSC);
    // The lookup's button calls SelectSznOkr with the current district ID and stores the ID it
    // returns.
    dtOkres = AddLookupRow(QStringLiteral("&Okres"), QStringLiteral("dtOkres"), QStringLiteral("OkresID"), m_srcOkr,
                           QStringLiteral("Okres"),
                           [](int32_t aCurrent) { return koPSCIntf->SelectSznOkr(koPSC, aCurrent); });
    dtStat = textEditor(pnlDetail, QStringLiteral("dtStat"), QStringLiteral("Stat"), 100);
    AddDetailRow(QStringLiteral("&Stát"), dtStat);
    // dtMesto is handed to FinishForm; after Ctrl+N the window test types the town first.
    FinishForm(dtMesto);
    // The grid's district names come from m_srcOkr; showEvent repeats this binding after hideEvent
    // has released the source.
    BindLookup(QStringLiteral("colOkres"), m_srcOkr);
}

void TfrmPSCSznPSC::showEvent(QShowEvent *aEvent)
{
    // After hideEvent the source has no data set, so both the grid column and the combo box are
    // bound again before the base class shows the window.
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
    // Regions for the grid's Kraj column and for the detail lookup, whose button opens
    // SelectSznKrj.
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
    // Regions refer to no other list, so the window has one column and one editor.
    viewSzn->AddColumn(GridColumn(QStringLiteral("colKraj"), QStringLiteral("Kraj"), QStringLiteral("Kraj")));
    viewSzn->SetIncSearchColumn(0);
    dtKraj = textEditor(pnlDetail, QStringLiteral("dtKraj"), QStringLiteral("Kraj"), 70);
    AddDetailRow(QStringLiteral("&Kraj"), dtKraj);
    FinishForm(dtKraj);
}
