// Page 3 of the thematic units window: the test questions of the five kinds, each kind with its list and its
// question editor.
#include "frmVyukaTemCelkyUnit.h"

#include "dmVyukaTemCelkyUnit.h"
#include "koVyukaResourcesUnit.h"
#include "koVyukaUnit.h"

#include <koApplicationServices.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koDataSource.h>
#include <koErrorDialog.h>
#include <koGrid.h>
#include <koGridView.h>
#include <koPanel.h>
// after the grid view and panel, whose full types its inline setters need
#include <koFormDataController.h>

#include <QTabWidget>

void TfrmVyukaTemCelky::CreateOtazkaEditors()
{
}

TkoOtazka *TfrmVyukaTemCelky::CurrentOtazkaPanel() const
{
    const int kind = pgctrlOtazky->currentIndex();
    return kind >= 0 && kind < KindCount ? pnlOtazka[size_t(kind)] : nullptr;
}

void TfrmVyukaTemCelky::pgctrlOtazkyChange()
{
    {
        TkoSuppressUpdates suppress(this);
        dm->FilterOtazkyDleTypu(pgctrlOtazky->currentIndex());
    }
    UpdateControls();
}

void TfrmVyukaTemCelky::UpdateOtazkyControls()
{
    const int kind = pgctrlOtazky->currentIndex();
    if (kind < 0 || kind >= KindCount)
        return;
    DataSet *questions = Otazky();
    const bool editing = questions && questions->IsEditing();
    grdOtazky[size_t(kind)]->setEnabled(!editing);
    OtazkyButtons(editing);
    UpdateOtazkySheetsEnabled(editing);
}

void TfrmVyukaTemCelky::OtazkyButtons(bool aEditing)
{
    DataSet *questions = Otazky();
    const bool any = questions && questions->Active() && !questions->IsEmpty();
    const bool editor = CurrentOtazkaPanel() != nullptr;
    btnOtazkyNew->setEnabled(!aEditing && editor);
    for (QAction *item : {btnOtazkyEdit, btnOtazkyDel, btnOtazkyCopy})
        item->setEnabled(!aEditing && any && (editor || item == btnOtazkyDel));
    btnOtazkuPost->setEnabled(aEditing);
    btnOtazkyStorno->setEnabled(aEditing);
}

void TfrmVyukaTemCelky::UpdateOtazkySheetsEnabled(bool aEditing)
{
    const int active = pgctrlOtazky->currentIndex();
    for (int kind = 0; kind < KindCount; ++kind)
        pgctrlOtazky->setTabEnabled(kind, !aEditing || kind == active);
}

void TfrmVyukaTemCelky::btnOtazkyNewClick()
{
}

void TfrmVyukaTemCelky::btnOtazkyEditClick()
{
}

void TfrmVyukaTemCelky::btnOtazkuPostClick()
{
}

void TfrmVyukaTemCelky::btnOtazkyStornoClick()
{
}

void TfrmVyukaTemCelky::btnOtazkyDelClick()
{
    DataSet *questions = Otazky();
    const int32_t id = FieldInt(questions, "ID");
    if (id < 0 || questions->IsEditing())
        return;
    if (ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_DeleteOtazku), mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    koVyukaIntf->DeleteRecords(koVyuka, QStringLiteral("sznOtazky"), QString::number(id));
    {
        TkoSuppressUpdates suppress(this);
        questions->Refresh();
    }
    UpdateTemCelekDatumPosledniZmeny();
    UpdateControls();
}

void TfrmVyukaTemCelky::btnOtazkyCopyClick()
{
}
