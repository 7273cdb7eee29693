/*
 * Coordinates a data-entry form around one data set. It enables and runs the navigation and edit
 * actions, moves values between the detail panel's editors and the current record, and keeps a
 * list of F8-marked record IDs that can be deleted together or used as a grid filter. The data set
 * comes from the grid view or, failing that, from the OnGetDataSet handler, and is looked up again
 * on every call. Grid callbacks and action connections lead into Click, UpdateAfterMove and
 * UpdateAfterEdit, which refresh the buttons, editors, counters, details and sheet frames.
 * Controllers chain as master and details: a detail's edit start and end switch the master's Post
 * and Cancel, and each refresh of a master is passed on to its details.
 */
#include "koFormDataController.h"

#include "koButtons.h"
#include "koFormSaver.h"
#include "koGrid.h"
#include "koPanel.h"
#include "koResStrBase.h"
#include "koResStrComp.h"

#include <koApplicationServices.h>
#include <koDataSet.h>
#include <koDBRecordChanged.h>
#include <koException.h>
#include <koDataField.h>
#include <koGridNavigator.h>
#include <koGridView.h>
#include <koSheetUtils.h>

#include <QAction>
#include <QKeyEvent>
#include <QPainter>
#include <QSet>
#include <QStackedWidget>
#include <QTabWidget>
#include <qdrawutil.h>

namespace {

// The field whose value identifies a record for marking, locating, deleting and filtering.
const QString fieldID = QString::fromLatin1(_STR_FieldID);

void setEnabled(QAction *aAction, bool aEnabled)
{
    if (aAction)
        aAction->setEnabled(aEnabled);
}

// The tab widget whose page aWidget is, or null.
QTabWidget *tabWidgetOfPage(QWidget *aWidget)
{
    // A QTabWidget keeps its pages in an internal QStackedWidget, so a page's parent is the stack
    // and the stack's parent is the tab widget; indexOf confirms the widget really is one of its
    // pages.
    QWidget *stack = aWidget ? aWidget->parentWidget() : nullptr;
    if (!qobject_cast<QStackedWidget *>(stack))
        return nullptr;
    auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget());
    return tabs && tabs->indexOf(aWidget) >= 0 ? tabs : nullptr;
}

void focusIfPossible(QWidget *aWidget)
{
    // The focus only moves to a widget that can take it: visible, enabled and accepting focus.
    if (aWidget && aWidget->isVisible() && aWidget->isEnabled() && aWidget->focusPolicy() != Qt::NoFocus)
        aWidget->setFocus();
}

TkoGrid *gridOf(QWidget *aView)
{
    // The view may sit inside the grid widget, so the parent chain is walked upward from the view
    // itself; the first TkoGrid found is returned.
    for (QWidget *w = aView; w; w = w->parentWidget())
        if (auto *grid = qobject_cast<TkoGrid *>(w))
            return grid;
    return nullptr;
}

void showError(const QString &aMessage, TkoMsgDlgType aType = mtError)
{
    ShowMsgDlg(QString(), aMessage, aType, {mbOK});
}

} // namespace

TkoFormDataController::TkoFormDataController(QObject *aParent) : QObject(aParent) {}

// Cuts every link into other objects: the action connections, the grid callbacks (which capture
// this), the data set connection and the master's list of details. This way no callback can reach
// a destroyed controller.
TkoFormDataController::~TkoFormDataController()
{
    for (int k = 0; k < bkCount; ++k)
        disconnect(m_buttonConnections[k]);
    ReleaseGridViewEvents(false);
    disconnect(m_dataSetConnection);
    if (m_master)
        m_master->m_details.removeAll(this);
}

// --- properties ---

void TkoFormDataController::SetGridDBTableView(GridView *aView)
{
    // Setting the same view again does nothing, so its callbacks and the marks stay. A different
    // view first drops the old view's callbacks and all marks.
    if (m_gridView == aView)
        return;
    ReleaseGridViewEvents(false);
    m_gridView = aView;
    AssignGridViewEvents();
    if (m_standardize)
        ApplyStandardGridSettings();
}

void TkoFormDataController::SetMasterFormDataController(TkoFormDataController *aMaster)
{
    // A controller is kept in at most one master's list, so it leaves the previous one first.
    // Setting itself as its own master is not added to its own details, which would make
    // UpdateAfterMove call itself through StateNotification.
    if (m_master)
        m_master->m_details.removeAll(this);
    m_master = aMaster;
    if (aMaster && aMaster != this)
        aMaster->m_details.append(this);
}

QString TkoFormDataController::ButtonShortCut(ButtonKind aKind)
{
    // The table is indexed by ButtonKind and must hold one shortcut per kind, in the enum's order;
    // a new kind needs a new entry here.
    static const char *const keys[bkCount] = {"Esc",      "Ctrl+Y",     "F2",     "Ctrl+PgUp", "Ctrl+PgDown",
                                              "Ctrl+N",   "Ctrl+Right", "Ctrl+S", "Ctrl+Left", "F5"};
    return QString::fromLatin1(keys[aKind]);
}

void TkoFormDataController::SetButton(ButtonKind aKind, QAction *aAction, bool aOwnClickHandler)
{
    // An earlier action for this kind is disconnected first, so replacing an action never leaves
    // two click routes.
    disconnect(m_buttonConnections[aKind]);
    m_buttons[aKind] = aAction;
    if (!aAction)
        return;
    // The flag is stored on the action itself, because Loaded reads it from there when it makes
    // the deferred connections.
    aAction->setProperty("koOwnClickHandler", aOwnClickHandler);
    if (AssignMenuShortCuts)
        aAction->setShortcut(QKeySequence(ButtonShortCut(aKind)));
    // Before the form is loaded the connection waits; Loaded then connects every stored action
    // that has no click handler of its own.
    if (IsLoaded() && AssignOnClickEvents && !aOwnClickHandler)
        ConnectButton(aKind);
}

void TkoFormDataController::ConnectButton(ButtonKind aKind)
{
    // Disconnecting first keeps at most one connection per kind, even when SetButton and Loaded
    // both connect the same action.
    disconnect(m_buttonConnections[aKind]);
    if (QAction *action = m_buttons[aKind])
        m_buttonConnections[aKind] = connect(action, &QAction::triggered, this, [this, aKind] { Click(aKind); });
}

void TkoFormDataController::SetCountItems(QAction *aAll, QAction *aVisible, QAction *aSelected)
{
    m_countAll = aAll;
    m_countVisible = aVisible;
    m_countSelected = aSelected;
}

void TkoFormDataController::SetAllowF8Selection(bool aAllow)
{
    m_allowF8Selection = aAllow;
    // Marks are no longer painted once marking is off, yet OnClickDel would still delete them, so
    // they are dropped together with the mark counter.
    if (!aAllow) {
        m_selected.clear();
        UpdateStaticCountItems();
    }
}

void TkoFormDataController::SetAssignOnFocusedRecordChangedEvent(bool aAssign)
{
    m_assignFocusedRecordChanged = aAssign;
    // Switching off removes only the focused-record callback. Switching on reassigns all grid
    // callbacks, because AssignGridViewEvents installs them together.
    if (m_gridView && !aAssign)
        m_gridView->onFocusedRecordChanged = nullptr;
    else if (m_gridView)
        AssignGridViewEvents();
}

void TkoFormDataController::SetStandardizeGridDBTableView(bool aStandardize)
{
    m_standardize = aStandardize;
    if (aStandardize)
        ApplyStandardGridSettings();
}

void TkoFormDataController::Loaded()
{
    for (int k = 0; k < bkCount; ++k)
        if (m_buttons[k] && AssignOnClickEvents && !m_buttons[k]->property("koOwnClickHandler").toBool())
            ConnectButton(ButtonKind(k));
    // From here on UpdateAfterMove and UpdateAfterEdit run instead of returning at once.
    m_updatingDisabled = false;
    WatchDataSet();
}

// --- data set and marks ---

DataSet *TkoFormDataController::GetDataSet()
{
    // The grid view's data set comes first, and OnGetDataSet is asked only when there is no view
    // or the view has none.
    if (m_gridView && m_gridView->GetDataSet())
        return m_gridView->GetDataSet();
    return TriggerOnGetDataSet();
}

bool TkoFormDataController::GetIsEditing()
{
    DataSet *ds = GetDataSet();
    return ds && ds->IsEditing();
}

bool TkoFormDataController::GetIsInserting()
{
    DataSet *ds = GetDataSet();
    return ds && ds->State() == DataSetState::Insert;
}

int32_t TkoFormDataController::GetSelectedID()
{
    DataSet *ds = GetDataSet();
    // -1 means no record: there is no data set, it is closed or empty, it has no ID field, or the
    // ID is null.
    if (!ds || !ds->Active() || ds->IsEmpty())
        return -1;
    Field *id = ds->FindField(fieldID);
    return id && !id->IsNull() ? id->AsInteger() : -1;
}

QString TkoFormDataController::GetSelectedAsString() const
{
    // With no marks, the ID cached by the last move is used. Example: current ID 12 gives "12",
    // and marks 5 and 7 give "5;7".
    return m_selected.isEmpty() ? QString::number(m_currentID) : m_selected.join(QLatin1Char(';'));
}

QString TkoFormDataController::GetSelectedSQL() const
{
    // Example: no marks and current ID 12 give "ID = 12"; one mark 5 gives "ID = 5"; marks 5 and 7
    // give "ID IN (5, 7)".
    if (m_selected.isEmpty())
        return QStringLiteral("ID = %1").arg(m_currentID);
    if (m_selected.size() == 1)
        return QStringLiteral("ID = ") + m_selected.first();
    return QStringLiteral("ID IN (") + m_selected.join(QStringLiteral(", ")) + QLatin1Char(')');
}

void TkoFormDataController::AddToSelected(int32_t aID)
{
    // Marks are kept as decimal strings, so every check compares text; marking an ID that is
    // already marked adds nothing.
    if (!IsMarked(aID))
        m_selected.append(QString::number(aID));
}

void TkoFormDataController::DeleteFromSelected(int32_t aID)
{
    m_selected.removeAll(QString::number(aID));
}

void TkoFormDataController::SelectionUpdate(int32_t aID)
{
    // Toggles the mark on one ID, so pressing F8 twice on a row leaves it unmarked.
    if (IsMarked(aID))
        DeleteFromSelected(aID);
    else
        AddToSelected(aID);
    UpdateStaticCountItems();
}

// Marks only records the user can still see: after a refresh, a filter or a master move the rest are dropped,
// so that deleting the marked records never reaches one that has left the list.
void TkoFormDataController::DropVanishedMarks()
{
    if (m_selected.isEmpty())
        return;
    DataSet *ds = GetDataSet();
    QSet<QString> present;
    // A missing or closed data set leaves present empty, which drops every mark.
    if (ds && ds->Active()) {
        const int idField = ds->FieldIndex(fieldID);
        // Without an ID field nothing can be checked, so the marks are kept as they are.
        if (idField < 0)
            return;
        // When the grid shows this data set and the mark filter is off, only the rows the grid
        // shows count. Under the mark filter the grid shows nothing but marked rows, so every
        // record of the data set is checked instead.
        const bool gridRows = m_gridView && m_gridView->GetDataSet() == ds && !m_selectionFilterActive;
        const QList<int> rows = gridRows ? m_gridView->RowsInOrder() : QList<int>();
        const int count = gridRows ? int(rows.size()) : ds->RecordCount();
        for (int i = 0; i < count; ++i) {
            // An ID is compared as the decimal text of its 64-bit value, the same form in which
            // marks are stored.
            const QVariant value = ds->RawValueAt(gridRows ? rows[i] : i, idField);
            if (!value.isNull())
                present.insert(QString::number(value.toLongLong()));
        }
    }
    const int before = int(m_selected.size());
    m_selected.removeIf([&present](const QString &id) { return !present.contains(id); });
    // The counters and the grid are refreshed only when a mark was actually dropped.
    if (m_selected.size() != before) {
        UpdateStaticCountItems();
        if (m_gridView)
            m_gridView->viewport()->update();
    }
}

void TkoFormDataController::WatchDataSet()
{
    DataSet *ds = GetDataSet();
    // Only a change of data set rewires the connection, so calling this on every move never
    // connects twice.
    if (ds == m_watchedDataSet)
        return;
    disconnect(m_dataSetConnection);
    m_watchedDataSet = ds;
    if (ds)
        m_dataSetConnection = connect(ds, &DataSet::DataSetChanged, this, [this] { DropVanishedMarks(); });
}

// --- refreshes ---

void TkoFormDataController::UpdateAfterMove()
{
    // While updates are disabled (before Loaded, or during MarkAllRows) moves are not reported.
    if (m_updatingDisabled)
        return;
    WatchDataSet();
    // m_currentID is cached here for GetSelectedAsString and GetSelectedSQL, so it is only as
    // fresh as the last move.
    m_currentID = GetSelectedID();
    UpdateButtons();
    // Editors are disabled first and then reloaded, so after a move while browsing they show the
    // new record read-only.
    TriggerOnDisableEditControls();
    DataSet *ds = GetDataSet();
    if (m_detailPanel) {
        // The panel's direct children are hidden while there is no record and shown once there is
        // one; only a child whose visibility differs is touched.
        const bool hasRecords = ds && ds->Active() && !ds->IsEmpty();
        for (QWidget *child : m_detailPanel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (child->isVisibleTo(m_detailPanel) != hasRecords)
                child->setVisible(hasRecords);
        // The grid takes the focus back unless a master's notification asked to keep it where it
        // is (see StateNotification).
        if (!m_focusUpdatingDisabled && m_gridView)
            focusIfPossible(m_gridView);
    }
    TriggerOnLoadEditControls();
    UpdateStaticCountItems();
    // Details are held by QPointer, so a destroyed detail is skipped rather than called.
    for (const QPointer<TkoFormDataController> &detail : std::as_const(m_details))
        if (detail)
            detail->StateNotification(loMove);
    NotifyFrames();
}

void TkoFormDataController::UpdateAfterEdit()
{
    if (m_updatingDisabled)
        return;
    // Runs once editing has started: the buttons switch to Post and Cancel, the editors are
    // enabled and loaded with the record being edited, and the details are told with loEdit.
    UpdateButtons();
    TriggerOnEnableEditControls();
    TriggerOnLoadEditControls();
    for (const QPointer<TkoFormDataController> &detail : std::as_const(m_details))
        if (detail)
            detail->StateNotification(loEdit);
}

void TkoFormDataController::UpdateButtons()
{
    DataSet *ds = GetDataSet();
    if (!ds)
        return;
    // locked means the form allows only its own buttons or the data set cannot be modified.
    // blocked means this is a detail whose master is not editing a stored record (browsing or
    // inserting), so the detail can change records only while its master edits an existing one.
    const bool locked = OnlyOwnRecordButtons || !ds->CanModify();
    const bool blocked = m_master && !(m_master->GetIsEditing() && !m_master->GetIsInserting());
    if (ds->State() == DataSetState::Browse) {
        const bool empty = ds->IsEmpty();
        // Without a grid view the position comes from RecNo, counted from 1: RecNo 1 is first, and
        // RecNo equal to RecordCount is last. An empty set with RecNo 0 and count 0 counts as
        // both.
        const bool atFirst = m_gridView ? m_gridView->IsFirst() : ds->RecNo() <= 1;
        const bool atLast = m_gridView ? m_gridView->IsLast() : ds->RecNo() >= ds->RecordCount();
        // A group row stands for no single record, so Edit is off there.
        const bool groupRow = m_gridView && m_gridView->FocusedRowIsGroup();
        setEnabled(m_buttons[bkFirst], !atFirst);
        setEnabled(m_buttons[bkPrior], !atFirst);
        setEnabled(m_buttons[bkNext], !atLast);
        setEnabled(m_buttons[bkLast], !atLast);
        setEnabled(m_buttons[bkNew], !locked && !blocked);
        setEnabled(m_buttons[bkDel], !locked && !empty && !blocked);
        setEnabled(m_buttons[bkEdit], !locked && !empty && !groupRow && !blocked);
        setEnabled(m_buttons[bkPost], false);
        setEnabled(m_buttons[bkCancel], false);
        setEnabled(m_buttons[bkRefresh], true);
    } else if (ds->IsEditing()) {
        for (ButtonKind k : {bkFirst, bkPrior, bkNext, bkLast, bkNew, bkDel, bkEdit, bkRefresh})
            setEnabled(m_buttons[k], false);
        setEnabled(m_buttons[bkPost], true);
        setEnabled(m_buttons[bkCancel], true);
    }
}

void TkoFormDataController::UpdateStaticCountItems()
{
    DataSet *ds = GetDataSet();
    // The counters need both a data set and the grid view; without either one, none is updated,
    // not even the mark count.
    if (!ds || !m_gridView)
        return;
    // An inactive data set leaves the total with its last text.
    if (m_countAll && ds->Active())
        m_countAll->setText(QString::number(ds->RecordCount()));
    if (m_countVisible)
        m_countVisible->setText(QString::number(m_gridView->RecordCountShown()));
    if (m_countSelected)
        m_countSelected->setText(QString::number(m_selected.size()));
}

// --- editor hooks ---

void TkoFormDataController::InternalDisableEditControls()
{
    if (m_detailPanel) {
        // With DetailPanelHover the panel loses its frame while browsing and gets a raised frame
        // while editing.
        if (DetailPanelHover)
            m_detailPanel->setFrameStyle(QFrame::NoFrame);
        m_detailPanel->SetControlsEnabled(false);
    }
    // In selection mode only the OK button depends on there being a record; the panel's other
    // direct children are enabled.
    if (m_selectionPanel && m_selectionPanel->isVisible()) {
        DataSet *ds = GetDataSet();
        const bool hasRecords = ds && ds->Active() && !ds->IsEmpty();
        for (QWidget *child : m_selectionPanel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            auto *button = qobject_cast<TkoButton *>(child);
            const bool okButton = button && button->property("ModalResult").toInt() == mrOk;
            child->setEnabled(!okButton || hasRecords);
        }
    }
    // Browsing enables the grid again after editing disabled it.
    if (TkoGrid *grid = gridOf(m_gridView))
        grid->setEnabled(true);
}

void TkoFormDataController::InternalEnableEditControls()
{
    if (m_detailPanel) {
        if (DetailPanelHover)
            m_detailPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
        m_detailPanel->SetControlsEnabled(true);
    }
    if (m_selectionPanel && m_selectionPanel->isVisible())
        for (QWidget *child : m_selectionPanel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            child->setEnabled(false);
    // While editing, the grid is disabled, so the user cannot move off the record being edited.
    if (TkoGrid *grid = gridOf(m_gridView))
        grid->setEnabled(false);
}

void TkoFormDataController::InternalLoadEditControls()
{
    DataSet *ds = GetDataSet();
    if (m_detailPanel && ds)
        m_detailPanel->LoadData(ds);
}

void TkoFormDataController::InternalSaveEditControls()
{
    DataSet *ds = GetDataSet();
    if (m_detailPanel && ds)
        m_detailPanel->SaveData(ds);
}

void TkoFormDataController::TriggerOnActivateSelectionMode(const TkoArgs &aParams)
{
    if (OnActivateSelectionMode)
        OnActivateSelectionMode(this, aParams);
}

void TkoFormDataController::TriggerOnDeleteRecords(int32_t aID, bool &aAllow)
{
    // The handler gets the data set and the ID, and may clear aAllow to keep the record; if it
    // raises, DeleteOneRecord rolls the transaction back.
    if (OnDeleteRecord)
        OnDeleteRecord(GetDataSet(), aID, aAllow);
}

void TkoFormDataController::TriggerOnDisableEditControls()
{
    InternalDisableEditControls();
    if (OnDisableEditControls)
        OnDisableEditControls(this);
}

void TkoFormDataController::TriggerOnEnableEditControls()
{
    InternalEnableEditControls();
    if (OnEnableEditControls)
        OnEnableEditControls(this);
}

DataSet *TkoFormDataController::TriggerOnGetDataSet()
{
    // Null when no handler is set or the handler leaves it unset.
    DataSet *ds = nullptr;
    if (OnGetDataSet)
        OnGetDataSet(this, ds);
    return ds;
}

void TkoFormDataController::TriggerOnLoadEditControls()
{
    InternalLoadEditControls();
    if (OnLoadEditControls)
        OnLoadEditControls(this);
}

void TkoFormDataController::TriggerOnSaveEditControls()
{
    InternalSaveEditControls();
    if (OnSaveEditControls)
        OnSaveEditControls(this);
}

bool TkoFormDataController::TriggerOnValidateControls()
{
    // Validation passes unless the handler sets allDataOK to false, so without a handler it always
    // passes.
    bool allDataOK = true;
    if (OnValidateControls)
        OnValidateControls(this, allDataOK);
    return allDataOK;
}

void TkoFormDataController::TriggerAfterPostFailed()
{
    if (AfterPostFailed)
        AfterPostFailed(this);
}

void TkoFormDataController::TriggerAfterPostPassed()
{
    if (AfterPostPassed)
        AfterPostPassed(this);
}

// --- the buttons ---

// Clicks come from the event loop: an error is shown here and goes no further.
void TkoFormDataController::Click(ButtonKind aKind)
{
    try {
        switch (aKind) {
        case bkCancel: OnClickCancel(m_buttons[aKind]); break;
        case bkDel: OnClickDel(m_buttons[aKind]); break;
        case bkEdit: OnClickEdit(m_buttons[aKind]); break;
        case bkFirst: OnClickFirst(m_buttons[aKind]); break;
        case bkLast: OnClickLast(m_buttons[aKind]); break;
        case bkNew: OnClickNew(m_buttons[aKind]); break;
        case bkNext: OnClickNext(m_buttons[aKind]); break;
        case bkPost: OnClickPost(m_buttons[aKind]); break;
        case bkPrior: OnClickPrior(m_buttons[aKind]); break;
        case bkRefresh: OnClickRefresh(m_buttons[aKind]); break;
        // bkCount only counts the kinds; it is listed so that the switch covers the whole enum.
        case bkCount: break;
        }
    } catch (const std::exception &e) {
        // Only std::exception is caught here; anything else goes on to the caller.
        showError(QString::fromUtf8(e.what()));
    }
}

void TkoFormDataController::OnClickCancel(QObject *)
{
    DataSet *ds = GetDataSet();
    if (!ds || !ds->IsEditing())
        return;
    // Any answer other than Yes leaves the edit open.
    if (ShowMsgDlg(QString::fromUtf8(_STR_Question), QString::fromUtf8(_STR_ConfirmCancel), mtConfirmation,
                   {mbYes, mbNo}) != mrYes)
        return;
    ds->Cancel();
    // The master gets its Post and Cancel back, because this detail's edit is over.
    if (m_master)
        m_master->DetailEndEditting();
    // The grid does not report a record that stays focused, so the refresh is done here in any case.
    UpdateAfterMove();
}

void TkoFormDataController::OnClickDel(QObject *)
{
    DataSet *ds = GetDataSet();
    // Deleting follows the same rules as the enabling of the delete button: browse state only, and
    // not on a form limited to its own buttons.
    if (!ds || ds->State() != DataSetState::Browse || OnlyOwnRecordButtons)
        return;
    const QString caption = QString::fromUtf8(_STR_Question);
    // With no marks, the current record is deleted after one confirmation. With marks there are
    // two confirmations, the second showing the count, for example 3.
    if (m_selected.isEmpty()) {
        const int32_t id = GetSelectedID();
        if (id == -1
            || ShowMsgDlg(caption, QString::fromUtf8(_STR_ConfirmDelete), mtConfirmation, {mbYes, mbNo}) != mrYes)
            return;
        DeleteOneRecord(id);
    } else {
        if (ShowMsgDlg(caption, QString::fromUtf8(_STR_ConfirmDeletes), mtConfirmation, {mbYes, mbNo}) != mrYes)
            return;
        if (ShowMsgDlg(caption, QString::fromUtf8(_STR_ConfirmDeletes2).arg(m_selected.size()), mtConfirmation,
                       {mbYes, mbNo})
            != mrYes)
            return;
        DeleteRecords();
    }
    UpdateAfterMove();
}

// From the last marked to the first; a database error stops, the records not deleted stay marked.
void TkoFormDataController::DeleteRecords()
{
    // A copy is walked because DeleteOneRecord removes each deleted ID from m_selected.
    const QStringList marked = m_selected;
    // Walks in reverse order: with marks 5, 7 and 9, record 9 is deleted first.
    for (auto it = marked.crbegin(); it != marked.crend(); ++it)
        if (!DeleteOneRecord(it->toInt()))
            break;
}

// The form's own deletion work and the record's delete succeed or fail together: one transaction, a savepoint
// when the caller has one open. Returns false when the database refused (shown to the user).
bool TkoFormDataController::DeleteOneRecord(int32_t aID)
{
    DataSet *ds = GetDataSet();
    if (!ds)
        return false;
    // Without application services the delete runs without a transaction of its own.
    TkoApplicationServices *services = koAppServices;
    bool allow = true;
    if (services)
        services->TransactionStart();
    try {
        TriggerOnDeleteRecords(aID, allow);
        // A handler that clears allow, or an ID that Locate cannot find, leaves the record in
        // place, yet the handler's own work is still committed.
        if (allow && ds->Locate(fieldID, aID))
            ds->Delete();
        if (services)
            services->TransactionCommit();
    } catch (const koDBRecordChanged &) {
        // Another user changed or removed the record since it was read: everything is rolled back,
        // a warning is shown and the data is read again.
        if (services)
            services->TransactionRollback();
        showError(QString::fromUtf8(_STR_RecordChangedMeanwhile), mtWarning);
        ds->Refresh();
        return false;
    } catch (const koDBException &e) {
        if (services)
            services->TransactionRollback();
        showError(e.Message());
        return false;
    } catch (...) {
        // Other errors are rolled back and passed on to Click, which shows them.
        if (services)
            services->TransactionRollback();
        throw;
    }
    // While allow stays true the ID is unmarked, even when Locate found no such record; the
    // counters are refreshed either way.
    if (allow)
        DeleteFromSelected(aID);
    UpdateStaticCountItems();
    return true;
}

void TkoFormDataController::StartEditing(bool aInsert)
{
    DataSet *ds = GetDataSet();
    // The buttons are off, and so is every other way into editing (a double click, a shortcut, a call).
    if (!ds || ds->State() != DataSetState::Browse || OnlyOwnRecordButtons)
        return;
    // Grid callbacks are detached while the data set goes into edit or insert, so the switch does
    // not run UpdateAfterMove. Passing true keeps the marks, and the callbacks come back on both
    // success and failure.
    ReleaseGridViewEvents(true);
    try {
        if (m_detailPanel) {
            // When the panel sits on a tab page, that page is brought forward so the editors can
            // be seen.
            if (QTabWidget *tabs = tabWidgetOfPage(m_detailPanel->parentWidget()))
                tabs->setCurrentWidget(m_detailPanel->parentWidget());
            // An empty list leaves the panel's children hidden (see UpdateAfterMove), and
            // inserting into it needs them shown.
            for (QWidget *child : m_detailPanel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                child->setVisible(true);
        }
        if (aInsert)
            ds->Append();
        else
            ds->Edit();
        UpdateAfterEdit();
        // The editors take the focus only once they are enabled for editing.
        if (!m_focusUpdatingDisabled)
            focusIfPossible(m_focusOnEdit);
        if (m_master)
            m_master->DetailStartEditting();
    } catch (...) {
        AssignGridViewEvents();
        throw;
    }
    AssignGridViewEvents();
}

void TkoFormDataController::OnClickEdit(QObject *)
{
    // Editing needs a current record, and not a group row.
    if (GetSelectedID() == -1 || (m_gridView && m_gridView->FocusedRowIsGroup()))
        return;
    StartEditing(false);
}

void TkoFormDataController::OnClickNew(QObject *)
{
    StartEditing(true);
}

void TkoFormDataController::OnClickPost(QObject *)
{
    DataSet *ds = GetDataSet();
    if (!ds || !ds->IsEditing())
        return;
    // A failed validation keeps the edit open and writes nothing from the editors into the record.
    if (!TriggerOnValidateControls())
        return;
    // Controls are disabled around saving the editors and posting, and every path below enables
    // them again.
    ds->DisableControls();
    try {
        TriggerOnSaveEditControls();
        ds->Post();
    } catch (const koDBRecordChanged &) {
        ds->EnableControls();
        TriggerAfterPostFailed();
        showError(QString::fromUtf8(_STR_RecordChangedMeanwhile), mtWarning);
        ReloadAfterConflict();
        return;
    } catch (const koDBException &e) {
        ds->EnableControls();
        TriggerAfterPostFailed();
        // Nothing is cancelled, so the record and the editors keep the user's input, and the user
        // can correct it and post again.
        showError(e.Message());
        return;
    } catch (...) {
        ds->EnableControls();
        throw;
    }
    // The record is saved: a failure of the form's follow-up work is its own message, not a failed save.
    try {
        TriggerAfterPostPassed();
    } catch (const std::exception &e) {
        showError(QString::fromUtf8(e.what()), mtWarning);
    }
    ds->EnableControls();
    // UpdateAfterMove is used here rather than UpdateAfterEdit, because after Post the data set is
    // browsing again: the buttons, the read-only editors and the details follow the saved record.
    UpdateAfterMove();
    if (m_master)
        m_master->DetailEndEditting();
}

// The edit started from a row that is no longer stored as it was read: it is dropped and the row is read
// again, so that the editors show the other user's change and the user can make theirs on top of it.
void TkoFormDataController::ReloadAfterConflict()
{
    DataSet *ds = GetDataSet();
    if (!ds)
        return;
    // The edit is dropped before the refresh, so the values read again replace the user's.
    if (ds->IsEditing())
        ds->Cancel();
    ds->Refresh();
    UpdateAfterMove();
    if (m_master)
        m_master->DetailEndEditting();
}

void TkoFormDataController::OnClickRefresh(QObject *)
{
    DataSet *ds = GetDataSet();
    // Refreshes only while browsing, so an edit in progress is never thrown away.
    if (!ds || ds->State() != DataSetState::Browse)
        return;
    ds->Refresh();
    UpdateAfterMove();
}

void TkoFormDataController::OnClickFirst(QObject *)
{
    // Navigation goes through the grid view, so its sorting, grouping and filter apply; without a
    // view these buttons do nothing.
    if (m_gridView && GetDataSet())
        m_gridView->First();
}

void TkoFormDataController::OnClickLast(QObject *)
{
    if (m_gridView && GetDataSet())
        m_gridView->Last();
}

void TkoFormDataController::OnClickNext(QObject *)
{
    if (m_gridView && GetDataSet())
        m_gridView->Next();
}

void TkoFormDataController::OnClickPrior(QObject *)
{
    if (m_gridView && GetDataSet())
        m_gridView->Prior();
}

// --- master and detail ---

void TkoFormDataController::StateNotification(TkoLastOperation)
{
    // A master's refresh must not pull the focus to this detail's grid. The earlier flag is
    // restored afterward, so a flag already set by the caller stays set.
    const bool wasDisabled = m_focusUpdatingDisabled;
    m_focusUpdatingDisabled = true;
    UpdateAfterMove();
    if (!wasDisabled)
        m_focusUpdatingDisabled = false;
}

void TkoFormDataController::DetailStartEditting()
{
    // While a detail edits, the master must not post or cancel beneath it.
    setEnabled(m_buttons[bkCancel], false);
    setEnabled(m_buttons[bkPost], false);
}

void TkoFormDataController::DetailEndEditting()
{
    // Post and Cancel are turned on first, and UpdateButtons then sets them as the master's own
    // state requires; while browsing they end up off.
    setEnabled(m_buttons[bkCancel], true);
    setEnabled(m_buttons[bkPost], true);
    UpdateButtons();
}

// --- frames ---

void TkoFormDataController::CurrentIDChangedNotification(QWidget *aFrame)
{
    // Only widgets that implement IkoSheetFrame are kept, each one once; a QPointer lets a
    // destroyed frame drop out of the notifications.
    if (!aFrame || !qobject_cast<IkoSheetFrame *>(aFrame))
        return;
    for (const QPointer<QWidget> &frame : std::as_const(m_frames))
        if (frame == aFrame)
            return;
    m_frames.append(aFrame);
}

void TkoFormDataController::CurrentIDChanged()
{
    NotifyFrames();
}

void TkoFormDataController::NotifyFrames()
{
    if (m_frames.isEmpty())
        return;
    // Every frame gets the same current ID, -1 when there is no record. Hidden or disabled frames
    // are skipped until a later notification.
    const int32_t id = GetSelectedID();
    TkoFormSaver *formSaver = GetFormSaver();
    for (const QPointer<QWidget> &frame : std::as_const(m_frames)) {
        if (!frame || !frame->isVisible() || !frame->isEnabled())
            continue;
        if (auto *sheet = qobject_cast<IkoSheetFrame *>(frame.data())) {
            sheet->UpdateContent(id);
            sheet->AttachToFormSaver(formSaver);
        }
    }
}

TkoFormSaver *TkoFormDataController::GetFormSaver() const
{
    // The form saver is searched among the descendants of the controller's parent widget; when
    // there are several, the last one in findChildren order is used.
    auto *owner = qobject_cast<QWidget *>(parent());
    if (!owner)
        return nullptr;
    const QList<TkoFormSaver *> savers = owner->findChildren<TkoFormSaver *>();
    return savers.isEmpty() ? nullptr : savers.last();
}

// --- selection mode ---

void TkoFormDataController::ActivateSelectionMode(int32_t aID, const TkoArgs &aParams)
{
    // Selection mode turns marking off and drops the marks, shows the selection panel and moves to
    // the record to be selected.
    SetAllowF8Selection(false);
    if (m_selectionPanel)
        m_selectionPanel->setVisible(true);
    if (DataSet *ds = GetDataSet())
        ds->Locate(fieldID, aID);
    TriggerOnActivateSelectionMode(aParams);
}

// --- grid handlers ---

void TkoFormDataController::AssignGridViewEvents()
{
    GridView *view = m_gridView;
    if (!view)
        return;
    if (m_assignFocusedRecordChanged)
        view->onFocusedRecordChanged = [this](int, int) {
            // Grid callbacks come from the event loop, so errors are shown here and go no further.
            try {
                UpdateAfterMove();
            } catch (const std::exception &e) {
                showError(QString::fromUtf8(e.what()));
            }
        };
    view->onKeyDown = [this](QKeyEvent *event, bool &handled) {
        try {
            GridKeyDown(event, handled);
        } catch (const std::exception &e) {
            showError(QString::fromUtf8(e.what()));
        }
    };
    view->onGetContentStyle = [this](int row, int, GridCellStyle &style) {
        // Rows are painted as marked only while marking is allowed and updates run. The row is
        // used as a data-set record index and checked against RecordCount.
        if (!m_allowF8Selection || m_updatingDisabled || m_selected.isEmpty())
            return;
        DataSet *ds = m_gridView ? m_gridView->GetDataSet() : nullptr;
        const int idField = ds ? ds->FieldIndex(fieldID) : -1;
        if (idField < 0 || row < 0 || row >= ds->RecordCount())
            return;
        const QVariant &id = ds->RawValueAt(row, idField);
        if (!id.isNull() && m_selected.contains(QString::number(id.toLongLong())))
            style.background = SelectedHignlightColor;
    };
    view->onCustomDrawIndicatorHeader = [this](QPainter *painter, const QRect &rect, bool &done) {
        // While the mark filter is on, the indicator header is painted in the highlight colour as
        // a raised panel.
        if (!m_selectionFilterActive)
            return;
        painter->fillRect(rect, SelectedHignlightColor);
        qDrawShadePanel(painter, rect, m_gridView->palette(), false, 1);
        done = true;
    };
    // A click on the indicator header switches the mark filter, but only while marking is allowed.
    view->onIndicatorHeaderMouseDown = [this] {
        if (m_allowF8Selection)
            ToggleSelectionFilter();
    };
    // Reconnecting replaces an earlier filter connection, so assigning the events again does not
    // add a second one.
    disconnect(m_filterConnection);
    m_filterConnection = connect(view, &GridView::FilterChanged, this, [this] {
        // A filter change not made by ToggleSelectionFilter came from the user. The mark filter is
        // then over, and marks on rows that are no longer shown are dropped.
        if (!m_settingSelectionFilter) {
            m_selectionFilterActive = false;
            DropVanishedMarks();
        }
        UpdateStaticCountItems();
        // After any filter change the grid goes to its first row.
        if (m_gridView)
            m_gridView->First();
    });
}

void TkoFormDataController::ReleaseGridViewEvents(bool aKeepSelection)
{
    if (GridView *view = m_gridView) {
        view->onFocusedRecordChanged = nullptr;
        view->onKeyDown = nullptr;
        view->onGetContentStyle = nullptr;
        view->onCustomDrawIndicatorHeader = nullptr;
        view->onIndicatorHeaderMouseDown = nullptr;
    }
    disconnect(m_filterConnection);
    // false drops the marks, for a new view or on destruction; StartEditing passes true to keep
    // them through the edit.
    if (!aKeepSelection)
        m_selected.clear();
}

void TkoFormDataController::GridKeyDown(QKeyEvent *aEvent, bool &aHandled)
{
    // F8 acts only while marking is allowed, on a record row, and with a current record.
    if (aEvent->key() != Qt::Key_F8 || !m_allowF8Selection || !m_gridView || m_gridView->FocusedRowIsGroup())
        return;
    const int32_t id = GetSelectedID();
    if (id == -1)
        return;
    aHandled = true;
    // Shift+F8 clears all marks when there are any, and otherwise marks every shown row; F8 alone
    // toggles the mark on the focused record.
    if (aEvent->modifiers() & Qt::ShiftModifier) {
        if (!m_selected.isEmpty()) {
            m_selected.clear();
            UpdateStaticCountItems();
        } else {
            MarkAllRows();
        }
    } else {
        SelectionUpdate(id);
        m_gridView->RepaintRow(m_gridView->FocusedRow());
    }
    m_gridView->viewport()->update();
}

// Walks the rows the grid shows (collapsed groups and filtered rows are not reached) and marks each record;
// then goes back to the record the user was on and refreshes as after a move, so that what the form shows
// and acts on is that record again.
void TkoFormDataController::MarkAllRows()
{
    GridView *view = m_gridView;
    DataSet *ds = GetDataSet();
    if (!view || !ds)
        return;
    const int32_t back = GetSelectedID();
    const bool wasDisabled = m_updatingDisabled;
    // Walking the grid would run UpdateAfterMove for each row. With updates disabled the walk
    // stays silent, and a single refresh follows at the end.
    m_updatingDisabled = true;
    try {
        view->First();
        // The guard caps the walk at 2 × RecordCount + 2 steps (22 for 10 records), so the walk
        // ends even if IsLast never becomes true.
        for (int guard = 2 * ds->RecordCount() + 2; guard > 0; --guard) {
            if (!view->FocusedRowIsGroup() && view->FocusedRow() >= 0) {
                const int32_t id = GetSelectedID();
                if (id != -1)
                    AddToSelected(id);
            }
            if (view->IsLast())
                break;
            view->Next();
        }
        // Goes back to the record the user was on, found by its ID.
        if (back != -1)
            view->LocateByID(back);
    } catch (...) {
        // The earlier flag is restored before the error goes on, so updates are not left disabled.
        m_updatingDisabled = wasDisabled;
        throw;
    }
    m_updatingDisabled = wasDisabled;
    UpdateAfterMove();
}

void TkoFormDataController::ToggleSelectionFilter()
{
    GridView *view = m_gridView;
    if (!view)
        return;
    // The flag tells the FilterChanged handler that this change belongs to the mark filter, so the
    // handler neither ends the mark filter nor drops marks.
    m_settingSelectionFilter = true;
    if (m_selectionFilterActive) {
        // Turning the mark filter off clears every filter condition, including any the user set
        // before.
        view->SetFilterConditions({});
        m_selectionFilterActive = false;
    } else if (!m_selected.isEmpty() && view->ColumnIndex(fieldID) >= 0) {
        GridFilterCondition condition;
        condition.column = view->ColumnIndex(fieldID);
        condition.op = GridFilterCondition::InList;
        for (const QString &id : std::as_const(m_selected))
            condition.ids.append(id.toLongLong());
        condition.displayText = QLatin1Char('(') + GetSelectedAsString() + QLatin1Char(')');
        view->SetFilterConditions({condition});
        m_selectionFilterActive = true;
    }
    m_settingSelectionFilter = false;
    view->viewport()->update();
    view->update();
}

// --- standard settings ---

void TkoFormDataController::ApplyStandardGridSettings()
{
    GridView *view = m_gridView;
    if (!view)
        return;
    // Forms get a read-only grid that selects one whole row at a time, with filtering on and
    // incremental search on the first visible column unless a column is already set.
    view->SetFilterActive(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    if (view->IncSearchColumn() < 0 && !view->VisibleColumns().isEmpty())
        view->SetIncSearchColumn(view->VisibleColumns().first());
    view->setTextElideMode(Qt::ElideRight);
    // Each column keeps its own width (never narrower than its heading); the last one takes the rest.
    view->SetKeepColumnWidths(true);
    view->SetIndicatorVisible(true);
    QWidget *window = view->window();
    // Only navigators of this view in the same window are set up; each one shows all its buttons
    // with the library's hints.
    for (GridNavigator *navigator : window->findChildren<GridNavigator *>()) {
        if (navigator->View() != view)
            continue;
        // The hint table follows GridNavigator's button order and must hold ButtonCount entries.
        const char *const hints[GridNavigator::ButtonCount] = {
            _STR_HINT_First,   _STR_HINT_Prior,        _STR_HINT_Next,         _STR_HINT_Last,
            _STR_HINT_Refresh, _STR_HINT_SaveBookmark, _STR_HINT_GotoBookmark, _STR_HINT_Filter};
        for (int b = 0; b < GridNavigator::ButtonCount; ++b) {
            navigator->SetButtonVisible(GridNavigator::Button(b), true);
            navigator->SetHint(GridNavigator::Button(b), QString::fromUtf8(hints[b]));
        }
        navigator->setVisible(true);
    }
}
