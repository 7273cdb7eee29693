// The commands of the teaching materials window: folders, materials, chapters and the rules of chapters.
#include "frmVyukaVMUnit.h"
#include "koVyukaKontrolaPravidel.h"

#include "dmVyukaDeleteUnit.h"
#include "frmVyukaVMRes.h"
#include "koVyukaResourcesUnit.h"
#include "koVyukaUnit.h"

#include <koApplicationServices.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koErrorDialog.h>
#include <koGuard.h>
#include <koRichMemo.h>

#include <algorithm>

#include <QCheckBox>
#include <QPushButton>
#include <QLineEdit>
#include <QTreeWidget>

namespace {

// Every folder tree and material list row keeps its record ID in column 0 under this role.
constexpr int IdRole = Qt::UserRole;

int32_t itemID(const QTreeWidgetItem *aItem)
{
    // A null item gives -1, which callers treat as no record.
    return aItem ? aItem->data(0, IdRole).toInt() : -1;
}

} // namespace

// --- folders ---

void TfrmVyukaVM::CreateNewVMFolder(bool aAsSibling)
{
    if (IsEditing())
        return;
    int32_t parent = -1;
    // With no focused folder, the new folder's parent is -1. As a child, its parent is the focused
    // folder's ID; as a sibling, it takes the value the focused item keeps under Qt::UserRole + 1.
    if (QTreeWidgetItem *focused = tlVMFolders->currentItem())
        parent = aAsSibling ? focused->data(0, Qt::UserRole + 1).toInt() : itemID(focused);
    const QString name = AskText(QString::fromUtf8(_STR_VM_EnterFolderName), QString()).trimmed();
    // A blank answer cancels without touching the database.
    if (name.isEmpty())
        return;
    // The name is cut to 250 characters. RETURNING ID gives the new ID, so the reloaded tree can
    // focus the new folder.
    const auto rows = koAppServices->QueryOpen(koVyuka,
                                               QStringLiteral("INSERT INTO sznVMFolders (ParentID, Nazev) VALUES (?, ?) RETURNING ID"),
                                               {parent, name.left(250)});
    LoadFolders(rows->FieldByName(QStringLiteral("ID"))->AsInteger());
    folderChanged();
}

void TfrmVyukaVM::mnuVMFoldersEditClick()
{
    QTreeWidgetItem *focused = tlVMFolders->currentItem();
    if (IsEditing() || !focused)
        return;
    const QString before = focused->text(0);
    const QString name = AskText(QString::fromUtf8(_STR_VM_EnterFolderName), before).trimmed();
    // A blank answer or an unchanged name runs no UPDATE.
    if (name.isEmpty() || name == before)
        return;
    koAppServices->QueryExec(koVyuka, QStringLiteral("UPDATE sznVMFolders SET Nazev = ? WHERE ID = ?"),
                             {name.left(250), itemID(focused)});
    LoadFolders(itemID(focused));
}

void TfrmVyukaVM::mnuVMFoldersDelClick()
{
    QTreeWidgetItem *focused = tlVMFolders->currentItem();
    if (IsEditing() || !focused)
        return;
    const int32_t id = itemID(focused);
    const auto count = [id](const QString &aSQL) {
        auto rows = koAppServices->QueryOpen(koVyuka, aSQL, {id});
        return rows->FieldByName(QStringLiteral("Pocet"))->AsInteger();
    };
    // Deletion is refused while the folder has subfolders or materials, and both checks run before
    // the confirmation question.
    if (count(QStringLiteral("SELECT Count(ID) AS Pocet FROM sznVMFolders WHERE ParentID = ?")) > 0) {
        ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_VM_FolderHasChildren), mtInformation, {mbOK});
        return;
    }
    if (count(QStringLiteral("SELECT Count(ID) AS Pocet FROM sznVMList WHERE FolderID = ?")) > 0) {
        ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_VM_FolderNotEmpty), mtInformation, {mbOK});
        return;
    }
    if (!Ask(QString::fromUtf8(_STR_VM_DeleteFolder)))
        return;
    koAppServices->QueryExec(koVyuka, QStringLiteral("DELETE FROM sznVMFolders WHERE ID = ?"), {id});
    LoadFolders(-1);
    folderChanged();
}

bool TfrmVyukaVM::MoveMaterialToFolder(int32_t aListID, int32_t aFolderID)
{
    // Returns false with no change while editing or when either ID is negative.
    if (IsEditing() || aListID < 0 || aFolderID < 0)
        return false;
    koAppServices->QueryExec(koVyuka, QStringLiteral("UPDATE sznVMList SET FolderID = ? WHERE ID = ?"), {aFolderID, aListID});
    LoadMaterials(-1);
    return true;
}

// --- materials ---

void TfrmVyukaVM::btnVMListNewClick(int aTyp)
{
    if (IsEditing())
        return;
    // A new material needs a selected folder to belong to.
    if (FolderID() < 0) {
        ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_VM_NoFolder), mtInformation, {mbOK});
        return;
    }
    // The new material lives only in memory until posted. m_before is a default material, the
    // chapters come from InitialChapters for the kind, and the grid gets a placeholder row with ID
    // -1.
    m_before = TkoVMMaterial();
    m_edit = TkoVMMaterial();
    m_edit.FolderID = FolderID();
    m_edit.Typ = aTyp;
    m_edit.UserID = koAppServices ? koAppServices->GetCurrentUserID() : -1;
    m_edit.Publikovat = true;
    m_edit.Chapters = TkoVMStore::InitialChapters(aTyp);
    m_state = stInsert;
    ++m_lock;
    auto *item = new QTreeWidgetItem({QString(), QString::fromUtf8(_STR_VMTypes[aTyp]), QString::fromUtf8(_STR_Ano),
                                      UserName(m_edit.UserID)});
    item->setData(0, IdRole, -1);
    grdVMList->addTopLevelItem(item);
    grdVMList->setCurrentItem(item);
    --m_lock;
    cbVMListNastaveniShow->setChecked(true);
    LoadMaterialDetail();
    FillChapters(0);
    UpdateListControls();
    dtVMListNazev->setFocus();
}

void TfrmVyukaVM::btnVMListEditClick()
{
    if (IsEditing() || m_current.ID < 0)
        return;
    // Nothing is deleted here: the printed variations stay unless the saved chapters or rules differ.
    m_current = TkoVMStore::Load(m_current.ID);
    m_before = m_current;
    m_edit = m_current;
    m_state = stEdit;
    cbVMListNastaveniShow->setChecked(true);
    // The chapter index is taken before the detail reload, so FillChapters can reselect the same
    // chapter.
    const int chapter = CurrentChapterIndex();
    LoadMaterialDetail();
    FillChapters(chapter);
    UpdateListControls();
    dtVMListNazev->setFocus();
}

void TfrmVyukaVM::btnVMListPostClick()
{
    if (!IsEditing())
        return;
    // The editors are copied into m_edit first, so the name check and the save see what is on
    // screen.
    SaveMaterialDetail();
    SaveVMItemsDetail();
    // A missing name leaves the form in its editing state.
    if (m_edit.Nazev.trimmed().isEmpty()) {
        ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_VM_NoName), mtInformation, {mbOK});
        dtVMListNazev->setFocus();
        return;
    }
    // The question comes before any transaction: nothing waits for the teacher's answer holding the database.
    bool deleteVariations = false;
    if (m_state == stEdit && TkoVMStore::ChaptersChanged(m_before, m_edit)) {
        const int printed = TkoVMStore::PrintedVariations(m_edit.ID);
        if (printed > 0) {
            // This question arises only when editing a material whose chapters differ from
            // m_before and which already has printed variations. Declining returns before anything
            // is written and keeps the edit open.
            if (!Ask(QString::fromUtf8(_STR_VM_DeleteVariations).arg(printed)))
                return;
            deleteVariations = true;
        }
    }
    try {
        TkoVMStore::Save(m_edit, m_before, deleteVariations);
    } catch (const std::exception &e) {
        // A failed save keeps m_state and m_edit, so the teacher can correct the edit and post
        // again.
        ShowError(QString::fromUtf8(_STR_VM_NotSaved).arg(QString::fromUtf8(e.what())));
        return;
    }
    // The ID and chapter index are read before m_edit is reset, so the reload can reselect the
    // saved material and chapter.
    const int32_t id = m_edit.ID;
    const int chapter = CurrentChapterIndex();
    m_state = stBrowse;
    m_edit = TkoVMMaterial();
    m_before = TkoVMMaterial();
    LoadMaterials(id);
    FillChapters(chapter);
    UpdateListControls();
    // Saved as the teacher made it; a chapter that will get fewer questions than its rules ask is named.
    koRunGuarded([id] {
        const QString message = koVyukaNedostatkyZprava(koVyukaNedostatkyPravidel(id));
        if (!message.isEmpty())
            ShowMsgDlg(koApplicationTitle(), message, mtWarning, {mbOK});
    });
}

void TfrmVyukaVM::btnVMListStornoClick()
{
    if (!IsEditing())
        return;
    // The edit lived only in memory: dropping it is all there is to undo.
    const int32_t id = m_state == stInsert ? m_current.ID : m_edit.ID;
    m_state = stBrowse;
    m_edit = TkoVMMaterial();
    m_before = TkoVMMaterial();
    LoadMaterials(id);
}

void TfrmVyukaVM::btnVMListDelClick()
{
    if (IsEditing() || grdVMList->topLevelItemCount() == 0)
        return;
    QStringList ids;
    // All selected rows are deleted, or the current row when nothing is selected. Their IDs go to
    // DeleteRecords joined by ";".
    for (QTreeWidgetItem *item : grdVMList->selectedItems())
        ids << QString::number(itemID(item));
    if (ids.isEmpty() && grdVMList->currentItem())
        ids << QString::number(itemID(grdVMList->currentItem()));
    if (ids.isEmpty() || !Ask(QString::fromUtf8(_STR_VM_DeleteList)))
        return;
    dmVyukaDelete()->DeleteRecords(QStringLiteral("sznVMList"), ids.join(QLatin1Char(';')));
    LoadMaterials(-1);
}

// --- chapters ---

void TfrmVyukaVM::btnVMItemsNewClick(int aTyp)
{
    // Chapters can be added or removed only while editing a material of kind 0.
    if (!IsEditing() || m_edit.Typ != 0)
        return;
    // The shown chapter's editors are saved before the list shifts, so its changes stay with the
    // right chapter.
    SaveVMItemsDetail();
    // The new chapter goes right after the current one, or first in an empty list.
    const int at = m_edit.Chapters.isEmpty() ? 0 : CurrentChapterIndex() + 1;
    m_edit.Chapters.insert(at, TkoVMStore::NewChapter(aTyp));
    FillChapters(at);
    UpdateListControls();
    dtVMItemNazev->setFocus();
}

void TfrmVyukaVM::btnVMItemsDelClick()
{
    const int index = CurrentChapterIndex();
    if (!IsEditing() || m_edit.Typ != 0 || index < 0)
        return;
    if (!Ask(QString::fromUtf8(_STR_VM_DeleteItem)))
        return;
    m_edit.Chapters.removeAt(index);
    // Keeps the same position, or the last chapter when the removed one was last. Deleting index 2
    // of 3 selects index 1; an emptied list gives -1.
    FillChapters(std::min(index, int(m_edit.Chapters.size()) - 1));
    UpdateListControls();
}

void TfrmVyukaVM::btnVMItemsUpClick()
{
    MoveChapter(-1);
}

void TfrmVyukaVM::btnVMItemsDownClick()
{
    MoveChapter(1);
}

void TfrmVyukaVM::MoveChapter(int aDelta)
{
    const int index = CurrentChapterIndex();
    const int target = index + aDelta;
    // Moves past either end are ignored: moving up from index 0 gives target -1 and nothing
    // happens.
    if (!IsEditing() || index < 0 || target < 0 || target >= m_edit.Chapters.size())
        return;
    SaveVMItemsDetail();
    m_edit.Chapters.swapItemsAt(index, target);
    FillChapters(target);
}

// --- rules ---

void TfrmVyukaVM::btnVMItemRuleNewClick()
{
    TkoVMChapter *chapter = EditedChapter();
    // Rules exist only in chapters of kind 1 or 2. A negative result from SelectTemCelek means
    // nothing was picked.
    if (!chapter || (chapter->Typ != 1 && chapter->Typ != 2))
        return;
    const int32_t unit = SelectTemCelek(this, chapter->Typ, -1);
    if (unit < 0)
        return;
    // The shown rule's editors are saved before the new rule is appended and selected.
    SaveRuleDetail();
    TkoVMRule rule;
    rule.TemCelekID = unit;
    rule.TemCelekNazev = TemCelekNazev(unit);
    chapter->Rules << rule;
    FillRules(int(chapter->Rules.size()) - 1);
}

void TfrmVyukaVM::btnVMItemRuleDelClick()
{
    TkoVMChapter *chapter = EditedChapter();
    const int index = CurrentRuleIndex();
    if (!chapter || index < 0 || index >= chapter->Rules.size())
        return;
    if (!Ask(QString::fromUtf8(_STR_VM_DeleteRule)))
        return;
    chapter->Rules.removeAt(index);
    // Reselects the same position, or the last rule, or -1 when none are left.
    FillRules(std::min(index, int(chapter->Rules.size()) - 1));
}

void TfrmVyukaVM::btnVMItemRuleUpClick()
{
    MoveRule(-1);
}

void TfrmVyukaVM::btnVMItemRuleDownClick()
{
    MoveRule(1);
}

void TfrmVyukaVM::MoveRule(int aDelta)
{
    TkoVMChapter *chapter = EditedChapter();
    const int index = CurrentRuleIndex();
    const int target = index + aDelta;
    if (!chapter || index < 0 || target < 0 || target >= chapter->Rules.size())
        return;
    SaveRuleDetail();
    chapter->Rules.swapItemsAt(index, target);
    FillRules(target);
}

int TfrmVyukaVM::StylVyberu(const QString &aQuestionID) const
{
    const TkoVMRule *rule = ShownRule();
    if (!rule)
        return 0;
    // The never list is consulted last and wins, as the generator does.
    if (rule->Zakazane.contains(aQuestionID))
        return 2;
    // 0 means neither list, 1 the Primo list and 2 the Zakazane list. With no shown rule the
    // result is 0.
    return rule->Primo.contains(aQuestionID) ? 1 : 0;
}

void TfrmVyukaVM::StylVyberuClick(const QString &aQuestionID)
{
    TkoVMRule *rule = EditedRule();
    if (!rule)
        return;
    // Each click moves the question one step through 0, 1, 2 and back to 0. An ID in Primo moves
    // to Zakazane, and an ID in Zakazane is dropped from both lists.
    const int next = (StylVyberu(aQuestionID) + 1) % 3;
    // Every step clears the ID from both lists first, so an ID stored twice by older data goes as well.
    rule->Primo.removeAll(aQuestionID);
    rule->Zakazane.removeAll(aQuestionID);
    if (next == 1)
        rule->Primo << aQuestionID;
    else if (next == 2)
        rule->Zakazane << aQuestionID;
    // The list marks and the question count are refreshed after every change.
    UpdateSeznamStates();
    UpdatePocetPrikladu();
}
