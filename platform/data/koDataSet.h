#pragma once

#include "koBookmarkIndex.h"
#include "koDataExport.h"
#include "koDataError.h"
#include "koDataField.h"
#include "koDataProvider.h"

#include <QFlags>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

class DataSource;
class FilterExpression;
struct DataRow;
class RowStore;

enum class DataSetState { Inactive, Browse, Edit, Insert };

enum class LocateOption { CaseInsensitive = 1, PartialKey = 2 };
Q_DECLARE_FLAGS(LocateOptions, LocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(LocateOptions)

// A bookmark names a row by its key (the "ID" field), or by a row number given at load when rows have no key.
using Bookmark = qint64;
inline constexpr Bookmark NoBookmark = std::numeric_limits<qint64>::min();

// A cursor over rows held in memory, with the classic states, moves, editing, events, filters, index order and
// master-detail ranges. The rows come from a DataProvider (an SQL table or query); without one the dataset
// keeps its rows itself (MemTable).
//
// Events fire in the classic order; a Before handler cancels the operation silently by calling Abort():
//   Open:    BeforeOpen, AfterOpen, AfterScroll (when not empty)
//   Close:   BeforeClose, AfterClose (a pending edit is discarded)
//   Insert/Append: (auto-post), BeforeInsert, BeforeScroll, OnNewRecord, AfterInsert, AfterScroll
//   Edit:    BeforeEdit, AfterEdit (Edit of an empty dataset inserts)
//   Post:    BeforePost, AfterPost
//   Cancel:  BeforeCancel, AfterCancel
//   Delete:  BeforeDelete, BeforeScroll, AfterDelete, AfterScroll (Delete while inserting cancels)
//   First/Last/Next/Prior/MoveBy/RecNo/Locate/GotoBookmark: (auto-post), BeforeScroll, AfterScroll
//     (Locate and GotoBookmark fire AfterScroll only when found)
//   Refresh: (auto-post), BeforeRefresh, AfterRefresh
// "Auto-post": a record in edit or insert state is posted when modified, else cancelled, before any move.
class KODATA_EXPORT DataSet : public QObject
{
    Q_OBJECT

public:
    using Event = std::function<void(DataSet &)>;

    explicit DataSet(QObject *parent = nullptr);
    explicit DataSet(std::unique_ptr<DataProvider> provider, QObject *parent = nullptr);
    ~DataSet() override;

    // The record source; may be replaced only while the dataset is closed.
    void SetProvider(std::unique_ptr<DataProvider> provider);
    DataProvider *Provider() const { return m_provider.get(); }

    // A name for messages (the table name); the object name when empty.
    QString Name() const;
    void SetName(const QString &name) { m_name = name; }

    // Opening and closing.
    void Open();
    void Close();
    bool Active() const { return m_state != DataSetState::Inactive; }
    virtual void SetActive(bool active);
    DataSetState State() const { return m_state; }
    bool IsEditing() const { return m_state == DataSetState::Edit || m_state == DataSetState::Insert; }

    // Cursor over the visible rows (after range and filter).
    bool IsEmpty() const { return m_view.empty(); }
    int RecordCount() const { return int(m_view.size()); }
    int RecNo() const; // 1-based; 0 when empty
    void SetRecNo(int recNo);
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);

    // Editing.
    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    void CheckBrowseMode();
    bool Modified() const { return m_modified; }
    void Refresh();

    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // False when read-only, by the dataset's flag or its provider.
    bool CanModify() const;

    // Fields, matched by name without regard to case.
    const QList<FieldDef> &FieldDefs() const { return m_fieldDefs; }
    int FieldCount() const { return int(m_fields.size()); }
    Field *Fields(int index) const;
    Field *FieldByName(const QString &name) const; // raises EDatabaseError when missing
    Field *FindField(const QString &name) const;   // null when missing
    int FieldIndex(const QString &name) const;     // -1 when missing
    int KeyField() const { return m_keyField; }

    // Locate by one or more fields ("ID" or "Name;Type"); several values are passed as a QVariantList.
    bool Locate(const QString &keyFields, const QVariant &keyValues, LocateOptions options = {});

    // Bookmarks.
    Bookmark GetBookmark() const;
    bool BookmarkValid(Bookmark bookmark) const;
    bool GotoBookmark(Bookmark bookmark);

    // Bound controls: counted; while disabled no notices are sent, and the last EnableControls sends one.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    // Filter text such as "Nazev = 'O''Brien' and (Typ = 1 or Typ = null)". A bad text raises EDatabaseError
    // and leaves the dataset unfiltered.
    QString Filter() const { return m_filterText; }
    void SetFilter(const QString &filter);
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool filtered);

    // Index order: IndexName chooses an index of the provider (or of a MemTable); IndexFieldNames orders by
    // the named fields ascending ("A;B"). Setting one clears the other.
    const QList<IndexDef> &IndexDefs() const { return m_indexDefs; }
    QString IndexName() const { return m_indexName; }
    void SetIndexName(const QString &indexName);
    QString IndexFieldNames() const { return m_indexFieldNames; }
    void SetIndexFieldNames(const QString &fieldNames);

    // Master-detail: the visible rows are those whose leading index fields equal the master's MasterFields.
    DataSource *MasterSource() const;
    void SetMasterSource(DataSource *source);
    QString MasterFields() const { return m_masterFields; }
    void SetMasterFields(const QString &fields);

    // Random access to the visible rows without moving the cursor (for grid models). Values are in the
    // user-facing form of Field::Value.
    QVariant ValueAt(int row, int field);
    // The same in canonical form (koDataProvider.h): Currency scaled by 10000.
    const QVariant &RawValueAt(int row, int field);
    // Asks memory for the visible rows from `first` on ahead of RawValueAt, so that a walk over many rows
    // overlaps their memory reads.
    void PrefetchRows(int first, int count) const;
    Bookmark BookmarkAt(int row) const;
    int CurrentRow() const { return m_cur; } // 0-based; -1 when empty

    // Events; assignable values (a data source copies its handlers into them).
    Event BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    Event BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    Event BeforePost, AfterPost, BeforeCancel, AfterCancel;
    Event BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    Event BeforeRefresh, AfterRefresh;
    Event OnNewRecord;

signals:
    // Notices for data sources and bound controls (none while controls are disabled).
    void DataSetChanged();            // rows, order, filter, range, open/close changed: re-read everything
    void Scrolled();                  // the current row moved
    void StateChanged();              // the state changed
    void RecordChanged(Field *field); // a value of the current record changed (null: the whole record)

protected:
    // Used by MemTable: field and index definitions made in code for a dataset without a provider.
    void SetFieldDefs(const QList<FieldDef> &defs);
    void SetIndexDefs(const QList<IndexDef> &defs) { m_indexDefs = defs; }
    void RemoveAllRows();
    // Appends a posted row directly (no events, no notices); values in canonical form. After a batch,
    // RowsChanged shows the new rows (cursor on the first row, one DataSetChanged notice).
    void AppendRowDirect(RowValues values);
    void RowsChanged();

private:
    friend class Field;

    enum class Notice { DataSet, Scroll, State, Record };
    struct IndexKey {
        int field;
        bool descending;
        bool caseInsensitive;
    };

    // Opening and loading.
    void DoOpen();
    void DoClose();
    void CreateFields();
    void LoadRows();
    void CheckActive() const;
    void CheckCanModify() const;
    void CheckEditing() const;
    void AssignBookmark(DataRow *row);

    // Order, range and filter.
    void ResolveIndex();
    void ChangeIndex(const QString &indexName, const QString &fieldNames);
    int CompareKeys(const QVariant *a, const QVariant *b, size_t keyCount) const;
    int CompareRange(const DataRow &row) const;
    void RebuildOrder();
    void PlaceInOrder(DataRow *row, const DataRow *before);
    void TakeFromOrder(DataRow *row);
    void RebuildView();
    bool BelongsToView(const DataRow &row) const;
    bool ShowRow(DataRow *row, const DataRow *before);
    void HideRow(DataRow *row);
    void NumberView(size_t from);
    void CompileFilter();
    void ApplyFilter();
    bool LeaveEditing();
    int ViewPosOf(const DataRow *row) const;
    int ViewPosOfBookmark(Bookmark bookmark) const;
    void PlaceCursor(int viewPos);
    // Moves to `viewPos` once BeforeScroll has fired: tells the views when the row changed, then fires AfterScroll.
    void ScrollTo(int viewPos);

    // Moving.
    template <typename Move>
    void MoveTo(Move move);
    int FindRow(const std::vector<int> &fields, QVariantList values, LocateOptions options);
    void Fire(const Event &event);
    void Notify(Notice notice, Field *field = nullptr);

    // Editing.
    void CheckBrowseModeOrAbort();
    void BeginInsert(bool append);
    void InitNewRecord();
    void CheckRequired() const;
    void PostEdit();
    void PostInsert();
    void EndEdit();
    // Takes a row of the store into natural and index order.
    void AddRow(DataRow *row, const DataRow *before);
    // A new row of the store holding `values`.
    DataRow *NewRow(RowValues &&values);
    void RemoveRow(DataRow *row);
    void AssignAutoInc(RowValues &values);
    const QVariant &CurrentValue(int field);
    void SetCurrentValue(int field, const QVariant &canonical);
    const QVariant &FetchedValue(DataRow &row, int field);
    // The rows around `row` (in view order) whose value of the lazy `field` is still unread, `row` first.
    std::vector<DataRow *> LazyBatch(DataRow &row, int field, int bit) const;
    void RememberFetched(DataRow &row, int field, qsizetype bytes);
    void ForgetFetched();

    // Master-detail.
    void RelinkMaster();
    void FollowMaster();
    void SetRangeQuietly();
    bool MasterChanged();
    bool MasterValues(RowValues &values) const;
    void ShowNewRange();

    std::unique_ptr<DataProvider> m_provider;
    QString m_name;
    DataSetState m_state = DataSetState::Inactive;
    bool m_readOnly = false;

    QList<FieldDef> m_fieldDefs;
    QList<IndexDef> m_indexDefs;
    std::vector<std::unique_ptr<Field>> m_fields;
    int m_keyField = -1;
    std::vector<int> m_lazyBit; // per field: bit in DataRow::fetched, -1 not lazy, -2 lazy but never cached
    // Lazy values read so far, oldest first, with their size: the oldest are dropped again (and read again
    // when asked for) once they hold more than LazyCacheBytes, so walking a table of large blobs stays
    // within a bound.
    struct LazyEntry { Bookmark bookmark; int field; qsizetype bytes; };
    std::deque<LazyEntry> m_lazyCache;
    qint64 m_lazyCacheBytes = 0;
    std::vector<qint64> m_lazyReadBytes; // per field: bytes and values read, for the size of the next batch
    std::vector<qint64> m_lazyReadCount;

    std::unique_ptr<RowStore> m_store;            // owns the rows
    std::vector<DataRow *> m_rows;                // natural order
    std::vector<DataRow *> m_ordered;             // index order (natural order without an index)
    std::vector<DataRow *> m_view;                // visible rows in order
    BookmarkIndex m_byBookmark;
    bool m_keyDuplicates = false;
    bool m_orderDirty = false;
    quint32 m_viewGen = 1;
    qint64 m_nextSerial = 1;
    qint64 m_autoIncSeed = 0;

    int m_cur = -1;
    bool m_bof = true;
    bool m_eof = true;

    RowValues m_buf;
    quint64 m_bufFetched = 0;
    std::vector<char> m_changed;
    bool m_modified = false;
    DataRow *m_editRow = nullptr;
    bool m_insertAppend = false;
    const DataRow *m_insertBefore = nullptr;

    int m_disableCount = 0;

    QString m_filterText;
    bool m_filtered = false;
    std::unique_ptr<FilterExpression> m_filter;

    QString m_indexName;
    QString m_indexFieldNames;
    std::vector<IndexKey> m_indexKeys;

    // Held as a QObject: QPointer needs the complete type, and koDataSrc.h includes this header.
    QPointer<QObject> m_masterSource;
    QString m_masterFields;
    QMetaObject::Connection m_masterConnections[4];
    bool m_rangeActive = false;
    bool m_rangeEmpty = false;
    RowValues m_rangeValues;
};
