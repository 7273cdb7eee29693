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
#include <koTextAndMediaIntfCustom.h>
#include <koTextAndMediaIntfUnit.h>
#include <koVyukaCompOtazka.h>
#include <koVyukaCompOtazkaDopl.h>
#include <koVyukaCompOtazkaKlas.h>
#include <koVyukaCompOtazkaObr.h>
#include <koVyukaCompOtazkaPrir.h>
#include <koVyukaCompOtazkaSer.h>
// after the grid view and panel, whose full types its inline setters need
#include <koFormDataController.h>

#include <QTabWidget>
#include <QVBoxLayout>

void TfrmVyukaTemCelky::CreateOtazkaEditors()
{
    // The five answer sources follow the order of the switch below (0 Klas, 1 Obr, 2 Prir, 3 Ser,
    // 4 Dopl), which is also the order of the object names, the host panels, pnlOtazka, grdOtazky
    // and the tabs of pgctrlOtazky, so one index names the same kind everywhere.
    const std::array<TkoDataSource *, KindCount> answers{dm->srcSznOdpKlas, dm->srcSznOdpObr, dm->srcSznOdpPrir,
                                                         dm->srcSznOdpSer, dm->srcSznOdpDopl};
    static const char *const names[KindCount] = {"pnlKlas", "pnlObr", "pnlPrir", "pnlSer", "pnlDopl"};
    for (int kind = 0; kind < KindCount; ++kind) {
        QWidget *host = pnlOtazkaHost[size_t(kind)];
        TkoOtazka *editor = nullptr;
        switch (kind) {
        case 0: editor = new TkoOtazkaKlas(host); break;
        case 1: {
            auto *pictures = new TkoOtazkaObr(host);
            // A picture from the library; a failure of the library leaves the picture as it was.
            pictures->OnClickLoadAlbum = [](QObject *, QImage &aPicture) {
                try {
                    TkoBitmap bitmap;
                    if (!koTextAndMediaIntf || !koTextAndMediaIntf->LoadBitmapFromAlbum(koVyuka, &bitmap))
                        return false;
                    aPicture = bitmap.Bitmap();
                    return !aPicture.isNull();
                } catch (const std::exception &) {
                    return false;
                }
            };
            editor = pictures;
            break;
        }
        case 2: editor = new TkoOtazkaPrir(host); break;
        case 3: editor = new TkoOtazkaSer(host); break;
        // Every index past 3 gets the Dopl editor, so kind 4 ends here.
        default: editor = new TkoOtazkaDopl(host); break;
        }
        editor->setObjectName(QString::fromLatin1(names[kind]));
        // All five editors share the one question source and differ only in their answer source,
        // so the kind filter on the questions decides which rows the current editor sees.
        editor->SetDataSourceOt(dm->srcSznOtazky);
        editor->SetDataSourceOdp(answers[size_t(kind)]);
        // Each host panel must already have a layout, since it is used here without a check.
        host->layout()->addWidget(editor);
        pnlOtazka[size_t(kind)] = editor;
    }
}

// The current tab index is the kind; -1 (no tab) or an index past the last kind gives nullptr,
// which every caller treats as nothing to do.
TkoOtazka *TfrmVyukaTemCelky::CurrentOtazkaPanel() const
{
    const int kind = pgctrlOtazky->currentIndex();
    return kind >= 0 && kind < KindCount ? pnlOtazka[size_t(kind)] : nullptr;
}

void TfrmVyukaTemCelky::pgctrlOtazkyChange()
{
    {
        TkoSuppressUpdates suppress(this);
        // The filter runs inside the TkoSuppressUpdates scope; the extra braces end that scope
        // before UpdateControls is called once.
        dm->FilterOtazkyDleTypu(pgctrlOtazky->currentIndex());
    }
    UpdateControls();
}

void TfrmVyukaTemCelky::UpdateOtazkyControls()
{
    // The unit's default font goes to every editor, not just the visible one, so a later switch of
    // tab already finds it; an empty name or a size of 0 leaves the editor's own value.
    DataSet *units = Units();
    const bool hasUnit = units && units->Active() && !units->IsEmpty();
    for (TkoOtazka *editor : pnlOtazka) {
        if (!editor || !hasUnit)
            continue;
        const QString font = units->FieldByName(QStringLiteral("DefaultFontName"))->AsString();
        const int size = units->FieldByName(QStringLiteral("DefaultFontSize"))->AsInteger();
        if (!font.isEmpty())
            editor->SetDefaultFontName(font);
        if (size > 0)
            editor->SetDefaultFontSize(size);
    }
    const int kind = pgctrlOtazky->currentIndex();
    TkoOtazka *editor = CurrentOtazkaPanel();
    if (!editor)
        return;
    // While a question is being edited, its grid is disabled so the current row cannot move under
    // the editor, and Load is skipped so the typed changes are not replaced by the stored record.
    const bool editing = !editor->GetIsBrowsing();
    grdOtazky[size_t(kind)]->setEnabled(!editing);
    if (!editing)
        editor->Load();
    OtazkyButtons(editing);
    UpdateOtazkySheetsEnabled(editing);
}

void TfrmVyukaTemCelky::OtazkyButtons(bool aEditing)
{
    DataSet *questions = Otazky();
    const bool any = questions && questions->Active() && !questions->IsEmpty();
    // New needs only browsing; Edit, Delete and Copy also need at least one question of the
    // current kind; Post and Cancel exist only during an edit.
    btnOtazkyNew->setEnabled(!aEditing);
    for (QAction *item : {btnOtazkyEdit, btnOtazkyDel, btnOtazkyCopy})
        item->setEnabled(!aEditing && any);
    btnOtazkuPost->setEnabled(aEditing);
    btnOtazkyStorno->setEnabled(aEditing);
}

void TfrmVyukaTemCelky::UpdateOtazkySheetsEnabled(bool aEditing)
{
    const int active = pgctrlOtazky->currentIndex();
    // During an edit only the active tab stays enabled, so the kind cannot change until the
    // question is posted or cancelled; in browse mode every tab is enabled.
    for (int kind = 0; kind < KindCount; ++kind)
        pgctrlOtazky->setTabEnabled(kind, !aEditing || kind == active);
}

void TfrmVyukaTemCelky::btnOtazkyNewClick()
{
    TkoOtazka *editor = CurrentOtazkaPanel();
    const int32_t unitID = TemCelekID();
    // A negative TemCelekID means there is no current unit, so no question can be attached.
    if (!editor || unitID < 0)
        return;
    {
        TkoSuppressUpdates suppress(this);
        editor->New(unitID);
    }
    UpdateControls();
}

void TfrmVyukaTemCelky::btnOtazkyEditClick()
{
    // The controls are refreshed only when Edit reports success.
    if (TkoOtazka *editor = CurrentOtazkaPanel(); editor && editor->Edit())
        UpdateControls();
}

void TfrmVyukaTemCelky::btnOtazkuPostClick()
{
    TkoOtazka *editor = CurrentOtazkaPanel();
    if (!editor || !editor->Post())
        return;
    // The unit's summary is rewritten only after a successful Post, so its date and question count
    // include the saved question.
    UpdateTemCelekDatumPosledniZmeny();
    UpdateControls();
}

void TfrmVyukaTemCelky::btnOtazkyStornoClick()
{
    TkoOtazka *editor = CurrentOtazkaPanel();
    if (!editor)
        return;
    {
        TkoSuppressUpdates suppress(this);
        editor->Cancel();
    }
    UpdateControls();
}

void TfrmVyukaTemCelky::btnOtazkyDelClick()
{
    DataSet *questions = Otazky();
    const int32_t id = FieldInt(questions, "ID");
    // A negative ID means there is no current question; an edit in progress also blocks the
    // delete.
    if (id < 0 || questions->IsEditing())
        return;
    if (ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_DeleteOtazku), mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    koVyukaIntf->DeleteRecords(koVyuka, QStringLiteral("sznOtazky"), QString::number(id));
    {
        TkoSuppressUpdates suppress(this);
        // The question list and the current kind's answer list are both re-read, because the row
        // was deleted through koVyukaIntf and not through these datasets.
        questions->Refresh();
        if (TkoOtazka *editor = CurrentOtazkaPanel(); editor && editor->DataSourceOdp() && editor->DataSourceOdp()->GetDataSet())
            editor->DataSourceOdp()->GetDataSet()->Refresh();
    }
    UpdateTemCelekDatumPosledniZmeny();
    UpdateControls();
}

void TfrmVyukaTemCelky::btnOtazkyCopyClick()
{
    TkoOtazka *editor = CurrentOtazkaPanel();
    if (!editor)
        return;
    bool copied = false;
    {
        TkoSuppressUpdates suppress(this);
        // Edit runs only when Copy succeeded, so copied is true just when the copy is open for
        // editing.
        copied = editor->Copy() && editor->Edit();
    }
    if (copied)
        UpdateControls();
}
