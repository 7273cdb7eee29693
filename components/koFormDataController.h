#pragma once

#include "koCompExport.h"
#include "koLoadable.h"
#include "koPageControl.h"
#include "koPanel.h"

#include <koCallArgs.h>
#include <koGridView.h>

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <functional>

class DataSet;
class QAction;
class QKeyEvent;
class TkoFormSaver;

enum TkoLastOperation { loMove, loEdit };

using TkoGetDataSetEvent = std::function<void(QObject *aSender, DataSet *&aDataSet)>;
using TkoValidateControlsEvent = std::function<void(QObject *aSender, bool &aAllDataOK)>;
using TkoDeleteRecordEvent = std::function<void(DataSet *aDataSet, int32_t aID, bool &aAllow)>;
using TkoActivateSelectionModeEvent = std::function<void(QObject *aSender, const TkoArgs &aParams)>;
using TkoFormNotifyEvent = std::function<void(QObject *aSender)>;

// Runs the list form: a grid over one data set, a detail panel with the current record's editors, the tool bar
// (New, Edit, Delete, Save, Cancel, Refresh and the four moves, as actions), counters, marking with F8, a master
// list it follows, the sheet frames it tells the current record, and selection mode. Records are identified by
// the data set's integer field "ID".
class KOCOMP_EXPORT TkoFormDataController : public QObject, public TkoLoadable, public IkoSheetFrameNotifier
{
    Q_OBJECT
    Q_INTERFACES(TkoLoadable IkoSheetFrameNotifier)

public:
    enum ButtonKind { bkCancel, bkDel, bkEdit, bkFirst, bkLast, bkNew, bkNext, bkPost, bkPrior, bkRefresh, bkCount };

    explicit TkoFormDataController(QObject *aParent = nullptr);
    ~TkoFormDataController() override;

    // The list; the controller installs its handlers on it (releasing those of the view it had before).
    GridView *GridDBTableView() const { return m_gridView; }
    void SetGridDBTableView(GridView *aView);
    TkoPanel *DetailPanel() const { return m_detailPanel; }
    void SetDetailPanel(TkoPanel *aPanel) { m_detailPanel = aPanel; }
    TkoPanel *SelectionPanel() const { return m_selectionPanel; }
    void SetSelectionPanel(TkoPanel *aPanel) { m_selectionPanel = aPanel; }
    QWidget *SetFocusOnEditTo() const { return m_focusOnEdit; }
    void SetSetFocusOnEditTo(QWidget *aControl) { m_focusOnEdit = aControl; }
    TkoFormDataController *MasterFormDataController() const { return m_master; }
    void SetMasterFormDataController(TkoFormDataController *aMaster);

    // The ten buttons: giving one releases the controller's click handler of the old one, connects the new one
    // (unless loading, AssignOnClickEvents is off or the caller asks otherwise) and gives it its shortcut.
    QAction *Button(ButtonKind aKind) const { return m_buttons[aKind]; }
    void SetButton(ButtonKind aKind, QAction *aAction, bool aOwnClickHandler = false);
    static QString ButtonShortCut(ButtonKind aKind);
    QAction *mnuCountAll() const { return m_countAll; }
    QAction *mnuCountVisible() const { return m_countVisible; }
    QAction *mnuCountSelected() const { return m_countSelected; }
    void SetCountItems(QAction *aAll, QAction *aVisible, QAction *aSelected);

    bool AllowF8Selection() const { return m_allowF8Selection; }
    void SetAllowF8Selection(bool aAllow);
    bool AssignMenuShortCuts = true;
    bool AssignOnClickEvents = true;
    bool AssignOnFocusedRecordChangedEvent() const { return m_assignFocusedRecordChanged; }
    void SetAssignOnFocusedRecordChangedEvent(bool aAssign);
    bool DetailPanelHover = true;
    bool OnlyOwnRecordButtons = false;
    bool StandardizeGridDBTableView() const { return m_standardize; }
    void SetStandardizeGridDBTableView(bool aStandardize);
    QColor SelectedHignlightColor = Qt::yellow;

    TkoGetDataSetEvent OnGetDataSet;
    TkoValidateControlsEvent OnValidateControls;
    TkoDeleteRecordEvent OnDeleteRecord;
    TkoActivateSelectionModeEvent OnActivateSelectionMode;
    TkoFormNotifyEvent OnDisableEditControls, OnEnableEditControls, OnLoadEditControls, OnSaveEditControls,
        AfterPostPassed, AfterPostFailed;

    // The data set of the grid view, else the one OnGetDataSet supplies.
    DataSet *GetDataSet();
    bool GetIsEditing();
    bool GetIsInserting();
    // Field "ID" of the current record; -1 without a data set or when it is empty.
    int32_t GetSelectedID();
    int32_t CurrentID() const { return m_currentID; }
    int GetSelectedCount() const { return int(m_selected.size()); }
    QString GetSelected(int aIndex) const { return m_selected.value(aIndex); }
    // The marked IDs joined with semicolons, else the current ID.
    QString GetSelectedAsString() const;
    // A condition on ID for a WHERE clause: "ID = 5" or "ID IN (5, 7)", so it can follow an AND.
    QString GetSelectedSQL() const;
    void AddToSelected(int32_t aID);
    void DeleteFromSelected(int32_t aID);
    void SelectionUpdate(int32_t aID);
    bool SelectionFilterActive() const { return m_selectionFilterActive; }

    void UpdateAfterMove();
    void UpdateAfterEdit();
    void UpdateButtons();
    void UpdateStaticCountItems();
    void DisableUpdating() { m_updatingDisabled = true; }
    void EnableUpdating() { m_updatingDisabled = false; }
    bool UpdatingDisabled() const { return m_updatingDisabled; }
    void DisableUpdatingFocus() { m_focusUpdatingDisabled = true; }
    void EnableUpdatingFocus() { m_focusUpdatingDisabled = false; }

    void ActivateSelectionMode(int32_t aID, const TkoArgs &aParams);
    void CurrentIDChanged() override;
    void DetailStartEditting();
    void DetailEndEditting();
    TkoFormSaver *GetFormSaver() const;
    void AssignGridViewEvents();
    void ReleaseGridViewEvents(bool aKeepSelection);
    void ApplyStandardGridSettings();
    // The indicator corner: switches the filter down to the marked records on and off.
    void ToggleSelectionFilter();

    // End of loading: buttons get their click handlers, updating is enabled.
    void Loaded() override;

    // The operations in their fixed order; the click operations are called by other packages.
    virtual void InternalDisableEditControls();
    virtual void InternalEnableEditControls();
    virtual void InternalLoadEditControls();
    virtual void InternalSaveEditControls();
    virtual void TriggerOnActivateSelectionMode(const TkoArgs &aParams);
    virtual void TriggerOnDeleteRecords(int32_t aID, bool &aAllow);
    virtual void TriggerOnDisableEditControls();
    virtual void TriggerOnEnableEditControls();
    virtual DataSet *TriggerOnGetDataSet();
    virtual void TriggerOnLoadEditControls();
    virtual void TriggerOnSaveEditControls();
    virtual bool TriggerOnValidateControls();
    virtual void TriggerAfterPostFailed();
    virtual void TriggerAfterPostPassed();
    virtual void OnClickCancel(QObject *aSender);
    virtual void OnClickDel(QObject *aSender);
    virtual void OnClickEdit(QObject *aSender);
    virtual void OnClickFirst(QObject *aSender);
    virtual void OnClickLast(QObject *aSender);
    virtual void OnClickNew(QObject *aSender);
    virtual void OnClickNext(QObject *aSender);
    virtual void OnClickPost(QObject *aSender);
    virtual void OnClickPrior(QObject *aSender);
    virtual void OnClickRefresh(QObject *aSender);
    virtual void StateNotification(TkoLastOperation aOperation);
    void CurrentIDChangedNotification(QWidget *aFrame) override;

private:
    void ConnectButton(ButtonKind aKind);
    void Click(ButtonKind aKind);
    void StartEditing(bool aInsert);
    void GridKeyDown(QKeyEvent *aEvent, bool &aHandled);
    void MarkAllRows();
    bool DeleteOneRecord(int32_t aID);
    void ReloadAfterConflict();
    void DeleteRecords();
    void DropVanishedMarks();
    void WatchDataSet();
    void NotifyFrames();
    bool IsMarked(int32_t aID) const { return m_selected.contains(QString::number(aID)); }

    QPointer<GridView> m_gridView;
    QPointer<TkoPanel> m_detailPanel;
    QPointer<TkoPanel> m_selectionPanel;
    QPointer<QWidget> m_focusOnEdit;
    QPointer<TkoFormDataController> m_master;
    QPointer<QAction> m_buttons[bkCount];
    QMetaObject::Connection m_buttonConnections[bkCount];
    QPointer<QAction> m_countAll, m_countVisible, m_countSelected;
    QList<QPointer<TkoFormDataController>> m_details;
    QList<QPointer<QWidget>> m_frames;
    QMetaObject::Connection m_filterConnection;
    QMetaObject::Connection m_dataSetConnection;
    QPointer<DataSet> m_watchedDataSet;
    QStringList m_selected;
    int32_t m_currentID = -1;
    bool m_allowF8Selection = false;
    bool m_assignFocusedRecordChanged = true;
    bool m_standardize = false;
    bool m_updatingDisabled = true;
    bool m_focusUpdatingDisabled = false;
    bool m_selectionFilterActive = false;
    bool m_settingSelectionFilter = false;
};
