// The unit commands of the thematic units window: new units, deleting with descendants, parameters,
// reloading, the searches by ID and GUID and moving questions to another unit by drag and drop.
#include "frmVyukaTemCelkyUnit.h"

#include "frmVyukaArchiveWizardParts.h"

#include "dmVyukaTemCelkyUnit.h"
#include "frmVyukaTemCelekEditUnit.h"
#include "koVyukaResourcesUnit.h"
#include "koVyukaUnit.h"

#include <koApplicationServices.h>
#include <koDBTreeList.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koDataSource.h>
#include <koErrorDialog.h>
#include <koGridView.h>
#include <koPanel.h>
#include <koProgressIntfUnit.h>
#include <koTextAndMediaIntfUnit.h>
// after the grid view and panel, whose full types its inline setters need
#include <koFormDataController.h>

#include <QSet>
#include <QTabWidget>

namespace {

// A message text of the string table with printf-like %d / %s places.
QString format(const char *aText, int aNumber)
{
    return QString::fromUtf8(aText).replace(QStringLiteral("%d"), QString::number(aNumber));
}

QString format(const char *aText, const QString &aValue)
{
    return QString::fromUtf8(aText).replace(QStringLiteral("%s"), aValue);
}

bool askYes(const QString &aText, TkoMsgDlgType aType)
{
    return ShowMsgDlg(koApplicationTitle(), aText, aType, {mbYes, mbNo}) == mrYes;
}

} // namespace

// --- new unit, delete, parameters ---

void TfrmVyukaTemCelky::CreateNewTemCelek(bool aAsSibling)
{
    ++m_busy;
    const int32_t previousID = TemCelekID();
    DataSet *units = Units();
    // No transaction is open while the dialog waits for the person: on the embedded engine it would hold the
    // whole database file. The dialog writes the new unit only on OK.
    try {
        TfrmVyukaTemCelekEdit dialog(this);
        dialog.IsNew = true;
        if (!units || units->IsEmpty())
            dialog.ParentID = -1;
        else
            dialog.ParentID = aAsSibling ? FieldInt(units, "ParentID") : previousID;
        if (dialog.exec() != QDialog::Accepted) {
            if (units && units->IsEditing())
                units->Cancel();
            dm->RefreshAll();
            dm->srcSznTemCelky->LocateRecord(previousID);
        }
    } catch (const std::exception &e) {
        // The new unit is undone; the failure is said, not swallowed.
        if (units && units->IsEditing())
            units->Cancel();
        dm->RefreshAll();
        dm->srcSznTemCelky->LocateRecord(previousID);
        ShowError(QString::fromUtf8(_STR_TemCelekNotCreated) + QStringLiteral("\r\n\r\n") + QString::fromUtf8(e.what()));
    }
    --m_busy;
    // The first levels open; a tree of thousands of levels (an old import) is never laid out whole at once.
    twTemCelky->expandToDepth(koVyukaExpandedLevels - 1);
    UpdateControls();
}

void TfrmVyukaTemCelky::mnuTemCelkyEditClick()
{
    if (TemCelekID() < 0)
        return;
    TfrmVyukaTemCelekEdit dialog(this);
    dialog.ParentID = FieldInt(Units(), "ParentID");
    dialog.exec();
    UpdateControls();
}

QStringList TfrmVyukaTemCelky::GetChildKeys(int aNodeRow) const
{
    QStringList keys;
    if (aNodeRow < 0)
        return keys;
    keys << QString::number(NodeID(aNodeRow));
    const std::vector<int> order = twTemCelky->DepthFirst();
    auto it = std::find(order.begin(), order.end(), aNodeRow);
    if (it == order.end())
        return keys;
    // The branch follows its node in depth-first order and ends at the first node whose parent lies outside it
    // (each node's parent looked up once: a chain of thousands of levels costs no more than a flat list).
    QSet<int> branch{aNodeRow};
    for (++it; it != order.end() && branch.contains(twTemCelky->ParentNode(*it)); ++it) {
        branch.insert(*it);
        keys << QString::number(NodeID(*it));
    }
    return keys;
}

// Prints the focused unit on its own pages.
void TfrmVyukaTemCelky::mnuTemCelekPrintClick()
{
    const int node = twTemCelky->FocusedNode();
    if (node >= 0)
        PrintUnits(QString::number(NodeID(node)));
}

// Prints the focused unit and then every unit below it, in the order the tree shows them.
void TfrmVyukaTemCelky::btnTiskMultipleClick()
{
    const int node = twTemCelky->FocusedNode();
    if (node >= 0)
        PrintUnits(GetChildKeys(node).join(QLatin1Char(';')));
}

void TfrmVyukaTemCelky::mnuTemCelkyDelClick()
{
    const int node = twTemCelky->FocusedNode();
    if (node < 0)
        return;
    if (twTemCelky->HasChildren(node)) {
        if (!askYes(QString::fromUtf8(_STR_TemCelekHasChildren1), mtInformation))
            return;
        const QStringList keys = GetChildKeys(node);
        if (!askYes(format(_STR_TemCelekHasChildren2, int(keys.size())), mtInformation))
            return;
        DeleteByIDs(keys.join(QLatin1Char(';')));
        return;
    }
    if (!askYes(QString::fromUtf8(_STR_DeleteTemCelek), mtConfirmation))
        return;
    DeleteByIDs(QString::number(NodeID(node)));
}

void TfrmVyukaTemCelky::DeleteByIDs(const QString &aIDs)
{
    const int node = twTemCelky->FocusedNode();
    int next = twTemCelky->NextSibling(node);
    if (next < 0)
        next = twTemCelky->PrevSibling(node);
    if (next < 0)
        next = twTemCelky->ParentNode(node);
    const int32_t nextID = NodeID(next);
    koVyukaIntf->DeleteRecords(koVyuka, QStringLiteral("sznTemCelky"), aIDs);
    {
        TkoSuppressUpdates suppress(this);
        dm->RefreshAll();
        dm->srcSznTemCelky->LocateRecord(nextID);
    }
    ClearSelections();
    UpdateControls();
}

void TfrmVyukaTemCelky::ReloadTemCelky()
{
    const int32_t id = TemCelekID();
    {
        TkoSuppressUpdates suppress(this);
        dm->RefreshAll();
        dm->srcSznTemCelky->LocateRecord(id);
    }
    UpdateControls();
}

// --- searches ---

int TfrmVyukaTemCelky::AskInteger(const QString &aCaption)
{
    return koTextAndMediaIntf ? koTextAndMediaIntf->IntegerEdit(koVyuka, aCaption, -1) : -1;
}

QString TfrmVyukaTemCelky::AskText(const QString &aCaption, const QString &aText)
{
    return koTextAndMediaIntf ? koTextAndMediaIntf->TextEdit(koVyuka, aCaption, aText) : aText;
}

bool TfrmVyukaTemCelky::LocateTemCelek(int32_t aID)
{
    return aID >= 0 && dm->srcSznTemCelky->LocateRecord(aID);
}

void TfrmVyukaTemCelky::ActivatePage(int aPage)
{
    pgctrlTemCelek->setCurrentIndex(aPage);
}

bool TfrmVyukaTemCelky::LocatePriklad(const DataSet &aRow)
{
    if (!LocateTemCelek(aRow.FieldByName(QStringLiteral("TemCelekID"))->AsInteger()))
        return false;
    dm->srcSznPriklady->LocateRecord(aRow.FieldByName(QStringLiteral("ID"))->AsInteger());
    ActivatePage(pgPriklady);
    return true;
}

bool TfrmVyukaTemCelky::LocateOtazka(const DataSet &aRow)
{
    if (!LocateTemCelek(aRow.FieldByName(QStringLiteral("TemCelekID"))->AsInteger()))
        return false;
    const int kind = aRow.FieldByName(QStringLiteral("TypOtazky"))->AsInteger();
    if (kind >= 0 && kind < KindCount && kind != pgctrlOtazky->currentIndex()) {
        pgctrlOtazky->setCurrentIndex(kind);
        m_activeKind = kind;
        dm->FilterOtazkyDleTypu(kind);
    }
    dm->srcSznOtazky->LocateRecord(aRow.FieldByName(QStringLiteral("ID"))->AsInteger());
    ActivatePage(pgOtazky);
    return true;
}

void TfrmVyukaTemCelky::btnSearchTemCelekIDClick()
{
    const int id = AskInteger(QString::fromUtf8(_STR_EnterTemCelekID));
    if (id <= -1)
        return;
    bool found = false;
    {
        TkoSuppressUpdates suppress(this);
        const auto rows = koAppServices->QueryOpen(koVyuka, QStringLiteral("SELECT ID FROM sznTemCelky WHERE ID = ?"),
                                                   QVariantList{id});
        found = rows && !rows->IsEmpty() && LocateTemCelek(id);
    }
    if (!found)
        ShowError(format(_STR_TemCelekIDNotFound, id));
    UpdateControls();
}

void TfrmVyukaTemCelky::mnuTemCelkyNajitPrikladClick()
{
    FindQuestionByID(_STR_EnterPrikladID, _STR_PrikladNotFound, QStringLiteral("SELECT * FROM sznPriklady WHERE ID = ?"),
                     &TfrmVyukaTemCelky::LocatePriklad);
}

void TfrmVyukaTemCelky::mnuTemCelkyNajitOtazkuClick()
{
    FindQuestionByID(_STR_EnterOtazkaID, _STR_OtazkaNotFound, QStringLiteral("SELECT * FROM sznOtazky WHERE ID = ?"),
                     &TfrmVyukaTemCelky::LocateOtazka);
}

void TfrmVyukaTemCelky::FindQuestionByID(const char *aPrompt, const char *aNotFound, const QString &aSql,
                                         bool (TfrmVyukaTemCelky::*aLocate)(const DataSet &))
{
    const int id = AskInteger(QString::fromUtf8(aPrompt));
    if (id <= -1)
        return;
    bool found = false;
    {
        TkoSuppressUpdates suppress(this);
        const auto rows = koAppServices->QueryOpen(koVyuka, aSql, QVariantList{id});
        found = rows && !rows->IsEmpty();
        if (found)
            (this->*aLocate)(*rows);
    }
    if (!found)
        ShowError(format(aNotFound, id));
    UpdateControls();
}

void TfrmVyukaTemCelky::btnFindByGUIDClick()
{
    const QString guid = AskText(QString::fromUtf8(_STR_EnterGUID), QString()).trimmed();
    if (guid.isEmpty())
        return;
    bool found = false;
    {
        TkoSuppressUpdates suppress(this);
        // GUIDs are compared without regard to case: older data and archives may hold them in lower case.
        const QVariantList params{guid.toUpper()};
        auto rows = koAppServices->QueryOpen(koVyuka, QStringLiteral("SELECT ID FROM sznTemCelky WHERE Upper(GUID) = ?"), params);
        found = rows && !rows->IsEmpty() && LocateTemCelek(rows->FieldByName(QStringLiteral("ID"))->AsInteger());
        if (!found) {
            rows = koAppServices->QueryOpen(koVyuka, QStringLiteral("SELECT * FROM sznPriklady WHERE Upper(GUID) = ?"), params);
            found = rows && !rows->IsEmpty() && LocatePriklad(*rows);
        }
        if (!found) {
            rows = koAppServices->QueryOpen(koVyuka, QStringLiteral("SELECT * FROM sznOtazky WHERE Upper(GUID) = ?"), params);
            found = rows && !rows->IsEmpty() && LocateOtazka(*rows);
        }
    }
    if (!found)
        ShowError(format(_STR_GUIDNotFound, guid));
    UpdateControls();
}

// --- moving questions ---

bool TfrmVyukaTemCelky::CanMoveTo(int32_t aQuestionUnitID, int32_t aTargetUnitID) const
{
    if (aQuestionUnitID < 0 || aTargetUnitID < 0 || aQuestionUnitID == aTargetUnitID)
        return false;
    const auto rows = koAppServices->QueryOpen(koVyuka, QStringLiteral("SELECT ID FROM sznTemCelky WHERE ID IN (?, ?)"),
                                               QVariantList{aQuestionUnitID, aTargetUnitID});
    return rows && rows->RecordCount() == 2;
}

// The list a drag comes from: the event's source when the drag names one (a tree node is no list), else the
// list last pressed with the mouse.
GridView *TfrmVyukaTemCelky::DraggedList(QWidget *aSourceView) const
{
    if (aSourceView)
        return qobject_cast<GridView *>(aSourceView);
    return qobject_cast<GridView *>(m_dragSourceView.data());
}

bool TfrmVyukaTemCelky::twTemCelkyDragOver(int aTargetRow, QWidget *aSourceView)
{
    if (aTargetRow < 0 || IsBusy())
        return false;
    GridView *view = DraggedList(aSourceView);
    if (!view)
        return true;
    const int32_t target = NodeID(aTargetRow);
    if (view == viewPriklady)
        return CanMoveTo(FieldInt(Priklady(), "TemCelekID"), target);
    if (view->GetDataSource() == dm->srcSznOtazky)
        return CanMoveTo(FieldInt(Otazky(), "TemCelekID"), target);
    return true;
}

bool TfrmVyukaTemCelky::twTemCelkyDragDrop(int aTargetRow, QWidget *aSourceView)
{
    GridView *view = DraggedList(aSourceView);
    if (aTargetRow < 0 || IsBusy() || !view)
        return false;
    bool moved = false;
    {
        TkoSuppressUpdates suppress(this);
        koProgressIntf->New(koVyuka, QString::fromUtf8(_STR_WAIT_MovingOtazku), 3);
        try {
            moved = MoveQuestions(view, NodeID(aTargetRow));
        } catch (...) {
            koProgressIntf->Close(koVyuka);
            throw;
        }
        koProgressIntf->Close(koVyuka);
    }
    if (moved) {
        ClearSelections();
        UpdateControls();
    }
    return moved;
}

bool TfrmVyukaTemCelky::MoveQuestions(GridView *aView, int32_t aTarget)
{
    TkoFormDataController *controller = nullptr;
    QString table;
    DataSet *questions = nullptr;
    if (aView == viewPriklady) {
        controller = fdcPriklady;
        table = QStringLiteral("sznPriklady");
        questions = Priklady();
    } else if (aView->GetDataSource() == dm->srcSznOtazky) {
        for (int kind = 0; kind < KindCount; ++kind)
            if (viewOtazky[size_t(kind)] == aView)
                controller = fdcOtazky[size_t(kind)];
        table = QStringLiteral("sznOtazky");
        questions = Otazky();
    }
    koProgressIntf->StepIt(koVyuka);
    if (!controller)
        return false;
    if (controller->GetSelectedCount() > 1
        && !askYes(format(_STR_MoveSelectedOtazky, controller->GetSelectedCount()), mtConfirmation))
        return false;
    if (!CanMoveTo(FieldInt(questions, "TemCelekID"), aTarget))
        return false;
    // The marked questions, else the one the drag started from (read from the list itself: the controller's
    // own idea of the current record is refreshed only with its focus updating). The condition holds only
    // integer IDs.
    const QString condition = controller->GetSelectedCount() > 0 ? controller->GetSelectedSQL()
                                                                  : QStringLiteral("ID = %1").arg(FieldInt(questions, "ID"));
    koAppServices->QueryExec(koVyuka, QStringLiteral("UPDATE %1 SET TemCelekID = ? WHERE (%2)").arg(table, condition),
                             QVariantList{aTarget});
    questions->Refresh();
    koProgressIntf->StepIt(koVyuka);
    // Both units' summaries: the source first, then the target, and the source is focused again.
    const int32_t source = TemCelekID();
    UpdateTemCelekDatumPosledniZmeny();
    LocateTemCelek(aTarget);
    UpdateTemCelekDatumPosledniZmeny();
    LocateTemCelek(source);
    return true;
}
