/*
 * Implements DataSet's open/close, editing and lazy-value reading. Open takes field defs, index
 * defs and rows from an optional DataProvider, or uses defs set by SetFieldDefs for a memory
 * table. It then builds Field objects and bookmarks each row by key or by serial number before
 * ordering the rows and building the view. Edit copies the current row into m_buf, Post sends the
 * changed fields to the provider, writes the values back into the row and repositions it, and
 * Cancel drops the buffer. Lazy blob values are read on demand in batches of neighbouring view
 * rows and kept in a byte-bounded cache that evicts oldest first. An EAbort thrown by a handler
 * stops a step quietly; other errors propagate.
 */
#include "koDataSet.h"

#include "koDataField.h"
#include "koDataFilter.h"
#include "koDataResStr.h"
#include "koDataRow.h"
#include "koDataSrc.h"
#include "koDataValue.h"
#include "koRowBuffer.h"

#include <QDebug>

#include <algorithm>

namespace {

// A single shared invalid QVariant, so the functions returning const references never hand out a
// temporary.
const QVariant &NullValue()
{
    static const QVariant null;
    return null;
}

} // namespace

DataSet::DataSet(QObject *parent) : QObject(parent), m_store(std::make_unique<RowStore>()) {}

DataSet::DataSet(std::unique_ptr<DataProvider> provider, QObject *parent)
    : QObject(parent), m_provider(std::move(provider)), m_store(std::make_unique<RowStore>())
{
}

DataSet::~DataSet()
{
    for (const QMetaObject::Connection &c : m_masterConnections)
        disconnect(c);
}

void DataSet::SetProvider(std::unique_ptr<DataProvider> provider)
{
    // The provider may only change while closed; DatabaseError raises, so the assignment is
    // skipped.
    if (Active())
        DatabaseError(QString::fromUtf8(_STR_DataSetOpen).arg(Name()));
    m_provider = std::move(provider);
}

QString DataSet::Name() const
{
    return m_name.isEmpty() ? objectName() : m_name;
}

// ---------------------------------------------------------------------------------------------------------------
// Opening and closing

void DataSet::Open()
{
    SetActive(true);
}

void DataSet::Close()
{
    SetActive(false);
}

void DataSet::SetActive(bool active)
{
    // Opening an open dataset or closing a closed one does nothing and fires no events.
    if (active == Active())
        return;
    // An EAbort from a handler such as BeforeOpen cancels the change silently; any other exception
    // reaches the caller.
    try {
        if (active)
            DoOpen();
        else
            DoClose();
    } catch (const EAbort &) {
    }
}

void DataSet::DoOpen()
{
    Fire(BeforeOpen);
    try {
        if (m_provider) {
            QList<FieldDef> defs = m_provider->FieldDefs();
            m_indexDefs = m_provider->IndexDefs();
            m_fieldDefs = defs;
            CreateFields();
            m_keyField = m_provider->KeyField(m_fieldDefs);
            // Runs after m_keyField is set, because AssignBookmark bookmarks each loaded row by
            // that key.
            LoadRows();
        } else {
            // Without a provider the defs come from SetFieldDefs, and fields are recreated only if
            // their count no longer matches.
            if (m_fieldDefs.isEmpty())
                DatabaseError(QString::fromUtf8(_STR_NoFieldDefs).arg(Name()));
            if (m_fields.size() != size_t(m_fieldDefs.size()))
                CreateFields();
            m_keyField = FindKeyField(m_fieldDefs);
        }
        ResolveIndex();
    } catch (...) {
        // A failed open drops rows loaded from the provider; a memory table keeps its rows.
        if (m_provider)
            RemoveAllRows();
        throw;
    }
    try {
        CompileFilter();
    } catch (const EDatabaseError &e) {
        // The dataset opens unfiltered; the filter text stays for the caller to correct.
        qWarning().noquote() << e.Message();
        m_filtered = false;
        m_filter.reset();
    }
    RebuildOrder();
    m_state = DataSetState::Browse;
    SetRangeQuietly();
    RebuildView();
    PlaceCursor(0);
    Notify(Notice::State);
    Notify(Notice::DataSet);
    Fire(AfterOpen);
    // AfterScroll fires only when there is a current row.
    if (!IsEmpty())
        Fire(AfterScroll);
}

void DataSet::DoClose()
{
    Fire(BeforeClose);
    // A pending edit is discarded, not posted.
    EndEdit();
    m_state = DataSetState::Inactive;
    // Only provider rows are dropped: a memory table keeps its rows through Close, and DoOpen
    // shows them again without reloading.
    if (m_provider)
        RemoveAllRows();
    m_view.clear();
    // Bumping the generation makes every row's cached viewPos stale.
    ++m_viewGen;
    PlaceCursor(-1);
    m_rangeActive = false;
    Notify(Notice::State);
    Notify(Notice::DataSet);
    Fire(AfterClose);
}

void DataSet::CreateFields()
{
    // Existing Field objects are kept and redefined when name (case-insensitively) and type match
    // position by position, so Field pointers already handed out keep working; any mismatch
    // recreates them all.
    bool same = m_fields.size() == size_t(m_fieldDefs.size());
    for (size_t i = 0; same && i < m_fields.size(); ++i) {
        const FieldDef &def = m_fieldDefs.at(int(i));
        same = m_fields[i]->FieldName().compare(def.name, Qt::CaseInsensitive) == 0 && m_fields[i]->DataType() == def.type;
    }
    if (same) {
        for (size_t i = 0; i < m_fields.size(); ++i)
            m_fields[i]->Redefine(int(i), m_fieldDefs.at(int(i)));
    } else {
        m_fields.clear();
        for (int i = 0; i < m_fieldDefs.size(); ++i)
            m_fields.push_back(std::make_unique<Field>(this, i, m_fieldDefs.at(i)));
    }
    // Maps each field to its bit in DataRow::fetched: -1 for values that arrive with the row,
    // 0..63 for lazy blob fields of a provider, and -2 for lazy blobs past the 64th, which have no
    // bit. For example, lazy blobs at fields 2 and 5 get bits 0 and 1.
    m_lazyBit.assign(m_fieldDefs.size(), -1);
    int bit = 0;
    for (int i = 0; i < m_fieldDefs.size(); ++i) {
        if (!m_provider || !m_fieldDefs.at(i).lazy || !IsBlobType(m_fieldDefs.at(i).type))
            continue;
        m_lazyBit[i] = bit < 64 ? bit : -2;
        ++bit;
    }
    // The read statistics and the cache refer to the old field layout, so they are reset.
    ForgetFetched();
}

void DataSet::LoadRows()
{
    const int fieldCount = m_fieldDefs.size();
    RowBuffer loaded(fieldCount);
    m_provider->LoadRows(loaded);
    if (loaded.Width() != fieldCount) {
        // A provider that changed the width: each row gets exactly one value per field def.
        RowBuffer fitted(fieldCount);
        for (size_t i = 0; i < loaded.Count(); ++i)
            std::move(loaded.Row(i), loaded.Row(i) + std::min(loaded.Width(), fieldCount), fitted.Add());
        loaded = std::move(fitted);
    }
    // Old rows go only after the provider has returned, so a throwing LoadRows leaves the previous
    // rows in place.
    RemoveAllRows();
    m_byBookmark.reserve(qsizetype(loaded.Count()));
    m_store->Adopt(loaded, m_rows);
    for (DataRow *row : m_rows) {
        // Nulls are normalized before bookmarking, since AssignBookmark tests the key with IsNull.
        DataValue::NormalizeNulls(row->values, fieldCount);
        AssignBookmark(row);
    }
}

void DataSet::RemoveAllRows()
{
    // The edit ends first because m_editRow points into the store that is cleared below.
    EndEdit();
    ForgetFetched();
    m_view.clear();
    m_ordered.clear();
    m_rows.clear();
    m_store->Clear();
    m_byBookmark.clear();
    m_keyDuplicates = false;
    m_orderDirty = false;
    ++m_viewGen;
    PlaceCursor(-1);
}

// Names the row by its key, or by a serial number when it has none or shares it with another row, and
// registers it under that bookmark. One look-up per row: this runs for every row loaded.
void DataSet::AssignBookmark(DataRow *row)
{
    if (m_keyField >= 0 && !DataValue::IsNull(row->values[m_keyField])) {
        const qint64 key = DataValue::ToInt64(row->values[m_keyField]);
        // The insert succeeds only for a key not yet registered. With two rows keyed 7, the first
        // keeps 7 and the second falls through to a serial.
        if (m_byBookmark.insert(key, row)) {
            row->bookmark = key;
            return;
        }
        m_keyDuplicates = true;
    }
    // Negating the serial keeps it apart from positive keys.
    row->bookmark = -(m_nextSerial++);
    m_byBookmark.insert(row->bookmark, row);
}

void DataSet::CheckActive() const
{
    if (!Active())
        DatabaseError(QString::fromUtf8(_STR_DataSetClosed).arg(Name()));
}

bool DataSet::CanModify() const
{
    // A provider writes rows by key, so rows without one cannot be changed.
    return !m_readOnly && !(m_provider && (m_provider->IsReadOnly() || m_keyField < 0));
}

void DataSet::CheckCanModify() const
{
    if (!CanModify())
        DatabaseError(QString::fromUtf8(_STR_DataSetReadOnly).arg(Name()));
}

void DataSet::CheckEditing() const
{
    if (!IsEditing())
        DatabaseError(QString::fromUtf8(_STR_NotEditing).arg(Name()));
}

// ---------------------------------------------------------------------------------------------------------------
// Fields

Field *DataSet::Fields(int index) const
{
    // An out-of-range index, including the -1 from FieldIndex, gives nullptr, which FindField and
    // FieldByName rely on.
    if (index < 0 || size_t(index) >= m_fields.size())
        return nullptr;
    return m_fields[index].get();
}

int DataSet::FieldIndex(const QString &name) const
{
    // Linear on purpose: few fields, and no lower-cased copy of the name per call in loops.
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i]->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

Field *DataSet::FindField(const QString &name) const
{
    return Fields(FieldIndex(name));
}

Field *DataSet::FieldByName(const QString &name) const
{
    Field *field = FindField(name);
    if (!field)
        DatabaseError(QString::fromUtf8(_STR_FieldNotFound).arg(name));
    return field;
}

namespace {

// Lazy values kept in memory per dataset, and the bytes and rows one batch read aims at.
constexpr qint64 LazyCacheBytes = 32 * 1024 * 1024;
constexpr qint64 LazyBatchBytes = 1024 * 1024;
constexpr qint64 LazyBatchRows = 1000;
// Lazy fields whose values are this small on average are read along with the one asked for.
constexpr qint64 LazyCompanionBytes = 4096;

qsizetype valueBytes(const QVariant &value)
{
    // Only QByteArray values count toward byte totals; any other type counts as zero.
    return value.typeId() == QMetaType::QByteArray ? static_cast<const QByteArray *>(value.constData())->size() : 0;
}

} // namespace

const QVariant &DataSet::FetchedValue(DataRow &row, int field)
{
    const int bit = m_lazyBit.empty() ? -1 : m_lazyBit[field];
    // Values arrive with the row when the field has no lazy bit, and also when there is no
    // provider or key field, since lazy reads go by key.
    if (bit == -1 || !m_provider || m_keyField < 0)
        return row.values[field];
    if (bit >= 0 && (row.fetched & (quint64(1) << bit)))
        return row.values[field];
    const FieldDef &def = m_fieldDefs.at(field);
    // Lazy fields beyond 64 bits have no fetched mark, so each access reads the single value again
    // and nothing is cached.
    if (bit < 0) {
        QVariant value = m_provider->FetchValue(DataValue::ToInt64(row.values[m_keyField]), field);
        row.values[field] = value.isNull() ? QVariant() : DataValue::ToCanonical(def.type, value, 0, def.name);
        return row.values[field];
    }
    const std::vector<DataRow *> batch = LazyBatch(row, field, bit);
    std::vector<qint64> keys;
    keys.reserve(batch.size());
    for (const DataRow *r : batch)
        keys.push_back(DataValue::ToInt64(r->values[m_keyField]));
    // The other lazy fields already read on this dataset whose values are small come along: a grid or a walk
    // showing several memos then reads them with one statement.
    std::vector<int> fields{field};
    // Companions join only a batch of several rows. A lazy field qualifies once it has been read
    // at least once and its average value so far is at most LazyCompanionBytes.
    if (batch.size() > 1) {
        for (int other = 0; other < FieldCount(); ++other) {
            if (other == field || m_lazyBit[other] < 0 || m_lazyReadCount[other] == 0
                || m_lazyReadBytes[other] / m_lazyReadCount[other] > LazyCompanionBytes)
                continue;
            fields.push_back(other);
        }
    }
    std::vector<std::vector<QVariant>> values;
    // The result is field-major: values[f][i] is field fields[f] of batch row i. Entries missing
    // from a short answer become NULL below.
    m_provider->FetchValues(keys, fields, values);
    size_t fetchedCount = 0;
    for (size_t f = 0; f < fields.size(); ++f) {
        const int target = fields[f];
        const FieldDef &targetDef = m_fieldDefs.at(target);
        const quint64 mask = quint64(1) << m_lazyBit[target];
        for (size_t i = 0; i < batch.size(); ++i) {
            DataRow &r = *batch[i];
            // A companion value this row already holds is kept; the requested field is unread on
            // every batch row, since LazyBatch adds only unread neighbours.
            if (r.fetched & mask)
                continue;
            QVariant *value = f < values.size() && i < values[f].size() ? &values[f][i] : nullptr;
            if (!value || value->isNull())
                r.values[target] = QVariant();
            else if (DataValue::TypeId(*value) == QMetaType::QByteArray) // already canonical: no copy
                r.values[target] = std::move(*value);
            else
                r.values[target] = DataValue::ToCanonical(targetDef.type, *value, 0, targetDef.name);
            r.fetched |= mask;
            // Every value read, NULL included, feeds the field's average size and enters the
            // cache.
            RememberFetched(r, target, valueBytes(r.values[target]));
            ++fetchedCount;
        }
    }
    // The oldest values go first; the batch just read stays, whatever its size.
    while (m_lazyCacheBytes > LazyCacheBytes && m_lazyCache.size() > fetchedCount) {
        const LazyEntry entry = m_lazyCache.front();
        m_lazyCache.pop_front();
        m_lazyCacheBytes -= entry.bytes;
        DataRow *old = m_byBookmark.value(entry.bookmark);
        const int oldBit = m_lazyBit[entry.field];
        // An entry is skipped without clearing when its row is gone or no longer under that
        // bookmark, is the row under edit, or has already lost the value.
        if (!old || old == m_editRow || !(old->fetched & (quint64(1) << oldBit)))
            continue;
        old->values[entry.field] = QVariant();
        old->fetched &= ~(quint64(1) << oldBit);
    }
    return row.values[field];
}

// The batch grows from the row in both directions over neighbours not read yet, so a walk forwards, a walk
// backwards and a grid page each read their rows ahead with one request. Its length follows the size of the
// field's values read so far: one row at first, then as many as fit in LazyBatchBytes (at most LazyBatchRows).
std::vector<DataRow *> DataSet::LazyBatch(DataRow &row, int field, int bit) const
{
    std::vector<DataRow *> batch{&row};
    const int pos = ViewPosOf(&row);
    // Only a visible row not under edit, for a field already read at least once, gets neighbours;
    // the first read is single-row and measures the value size.
    if (pos < 0 || &row == m_editRow || m_lazyReadCount[field] == 0)
        return batch;
    const qint64 average = qMax<qint64>(1, m_lazyReadBytes[field] / m_lazyReadCount[field]);
    // For example, an average of 2,000 bytes gives 1,048,576 / 2,000 = 524 rows, while 100 bytes
    // would give 10,485, capped at 1000.
    const size_t wanted = size_t(qBound<qint64>(1, LazyBatchBytes / average, LazyBatchRows));
    auto unread = [&](int at) {
        if (at < 0 || size_t(at) >= m_view.size())
            return false;
        const DataRow *r = m_view[size_t(at)];
        // A neighbour qualifies only when it is not under edit, has not yet read this field and
        // has a non-null key to fetch by.
        return r != m_editRow && !(r->fetched & (quint64(1) << bit)) && !DataValue::IsNull(r->values[m_keyField]);
    };
    int low = pos, high = pos;
    bool down = true, up = true;
    // Alternates one step up and one step down. A side stops for good at its first failing row, so
    // the batch stays contiguous: wanting 4 at position 10 gives 10, 11, 9, 12.
    while (batch.size() < wanted && (down || up)) {
        up = up && unread(high + 1);
        if (up)
            batch.push_back(m_view[size_t(++high)]);
        down = down && batch.size() < wanted && unread(low - 1);
        if (down)
            batch.push_back(m_view[size_t(--low)]);
    }
    return batch;
}

void DataSet::RememberFetched(DataRow &row, int field, qsizetype bytes)
{
    m_lazyReadBytes[field] += bytes;
    ++m_lazyReadCount[field];
    // Rows without a bookmark still feed the averages but are not cached, because eviction finds
    // rows by bookmark.
    if (row.bookmark == NoBookmark)
        return;
    m_lazyCache.push_back({row.bookmark, field, bytes});
    m_lazyCacheBytes += bytes;
}

void DataSet::ForgetFetched()
{
    // Only bookkeeping is cleared; values already in rows and their fetched bits stay.
    m_lazyCache.clear();
    m_lazyCacheBytes = 0;
    m_lazyReadBytes.assign(m_fieldDefs.size(), 0);
    m_lazyReadCount.assign(m_fieldDefs.size(), 0);
}

const QVariant &DataSet::CurrentValue(int field)
{
    if (IsEditing()) {
        const int bit = m_lazyBit.empty() ? -1 : m_lazyBit[field];
        // During an edit, a lazy value is copied into m_buf on first access unless the field was
        // already set, and its bit in m_bufFetched stops a second read. Insert sets every bit, so
        // a new record never fetches.
        if (bit != -1 && m_editRow && !(bit >= 0 && (m_bufFetched & (quint64(1) << bit))) && !m_changed[field]) {
            m_buf[field] = FetchedValue(*m_editRow, field);
            if (bit >= 0)
                m_bufFetched |= quint64(1) << bit;
        }
        return m_buf.at(field);
    }
    // A closed dataset, or one with no current row, gives the shared null value.
    if (m_cur < 0 || !Active())
        return NullValue();
    return FetchedValue(*m_view[m_cur], field);
}

void DataSet::SetCurrentValue(int field, const QVariant &canonical)
{
    CheckEditing();
    // The value must already be canonical; it stays in the buffer until Post.
    m_buf[field] = canonical;
    const int bit = m_lazyBit.empty() ? -1 : m_lazyBit[field];
    if (bit >= 0)
        m_bufFetched |= quint64(1) << bit;
    m_changed[field] = 1;
    m_modified = true;
    Notify(Notice::Record, m_fields[field].get());
}

QVariant DataSet::ValueAt(int row, int field)
{
    if (field < 0 || field >= FieldCount())
        return QVariant();
    return DataValue::ToVariant(m_fieldDefs.at(field).type, RawValueAt(row, field));
}

const QVariant &DataSet::RawValueAt(int row, int field)
{
    if (row < 0 || size_t(row) >= m_view.size() || field < 0 || field >= FieldCount())
        return NullValue();
    // In Edit state the current row is read from the buffer so that unposted changes show. In
    // Insert state the new record is not in the view, so position m_cur still shows a stored row.
    if (row == m_cur && m_state == DataSetState::Edit)
        return CurrentValue(field);
    return FetchedValue(*m_view[row], field);
}

void DataSet::PrefetchRows(int first, int count) const
{
    // The range is clamped to the view and a negative first or count counts as zero; only row
    // headers are prefetched, not values.
    const int end = int(std::min(m_view.size(), size_t(std::max(0, first)) + size_t(std::max(0, count))));
    for (int row = std::max(0, first); row < end; ++row)
        __builtin_prefetch(m_view[size_t(row)]);
}

Bookmark DataSet::BookmarkAt(int row) const
{
    if (row < 0 || size_t(row) >= m_view.size())
        return NoBookmark;
    return m_view[row]->bookmark;
}

// ---------------------------------------------------------------------------------------------------------------
// Editing

void DataSet::CheckBrowseMode()
{
    // Like CheckBrowseModeOrAbort, except that a record kept in edit ends the call quietly.
    try {
        CheckBrowseModeOrAbort();
    } catch (const EAbort &) {
    }
}

// Posts a modified record (cancels an unmodified one) before a move; raises EAbort when a handler kept the
// record in edit, so the move does not happen.
void DataSet::CheckBrowseModeOrAbort()
{
    CheckActive();
    if (!IsEditing())
        return;
    if (m_modified)
        Post();
    else
        Cancel();
    if (IsEditing())
        throw EAbort();
}

void DataSet::Append()
{
    BeginInsert(true);
}

void DataSet::Insert()
{
    BeginInsert(false);
}

void DataSet::BeginInsert(bool append)
{
    CheckActive();
    try {
        CheckBrowseModeOrAbort();
        CheckCanModify();
        Fire(BeforeInsert);
        Fire(BeforeScroll);
        m_insertAppend = append;
        // Insert places the new record before the current row; Append, or an empty view, adds it
        // at the end.
        m_insertBefore = append || m_cur < 0 ? nullptr : m_view[m_cur];
        InitNewRecord();
        m_state = DataSetState::Insert;
        try {
            Fire(OnNewRecord);
        } catch (...) {
            // A throwing OnNewRecord handler leaves Insert state instead of keeping a half-built
            // record.
            EndEdit();
            throw;
        }
        // Values set by OnNewRecord do not count as changes, so moving away untouched cancels the
        // record.
        m_modified = false;
        Notify(Notice::State);
        Notify(Notice::Record);
        Fire(AfterInsert);
        Fire(AfterScroll);
    } catch (const EAbort &) {
    }
}

void DataSet::InitNewRecord()
{
    m_editRow = nullptr;
    m_buf = RowValues(m_fieldDefs.size());
    // All fetched bits are set: a new record has no unread lazy values.
    m_bufFetched = ~quint64(0);
    m_changed.assign(m_fieldDefs.size(), 0);
    // With an active, non-empty range, its key values are filled in and marked changed, so the new
    // row falls within the range.
    if (m_rangeActive && !m_rangeEmpty) {
        for (qsizetype i = 0; i < m_rangeValues.size(); ++i) {
            const int field = m_indexKeys[size_t(i)].field;
            m_buf[field] = m_rangeValues.at(i);
            m_changed[field] = 1;
        }
    }
}

void DataSet::Edit()
{
    CheckActive();
    if (IsEditing())
        return;
    // Edit on an empty view starts an insert instead.
    if (IsEmpty()) {
        Insert();
        return;
    }
    CheckCanModify();
    try {
        Fire(BeforeEdit);
        m_editRow = m_view[m_cur];
        // Unread lazy values are copied invalid and filled on first access through CurrentValue.
        m_buf = RowValues(m_editRow->values, m_editRow->values + m_fieldDefs.size());
        m_bufFetched = m_editRow->fetched;
        m_changed.assign(m_fieldDefs.size(), 0);
        m_modified = false;
        m_state = DataSetState::Edit;
        Notify(Notice::State);
        Fire(AfterEdit);
    } catch (const EAbort &) {
    }
}

void DataSet::Post()
{
    CheckActive();
    if (!IsEditing())
        return;
    try {
        Fire(BeforePost);
    } catch (const EAbort &) {
        return;
    }
    // A required field left NULL raises here, and the dataset stays in Edit or Insert.
    CheckRequired();
    if (m_state == DataSetState::Edit)
        PostEdit();
    else
        PostInsert();
    Notify(Notice::State);
    Notify(Notice::DataSet);
    try {
        Fire(AfterPost);
    } catch (const EAbort &) {
    }
}

void DataSet::CheckRequired() const
{
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const Field &field = *m_fields[i];
        if (!field.Required() || field.ReadOnly() || field.DataType() == FieldType::AutoInc)
            continue;
        const int bit = m_lazyBit.empty() ? -1 : m_lazyBit[i];
        // A lazy field never read and never changed has an unknown value, so its NULL does not
        // fail the check.
        const bool known = bit == -1 || (bit >= 0 && (m_bufFetched & (quint64(1) << bit))) || m_changed[i];
        if (known && DataValue::IsNull(m_buf.at(qsizetype(i))))
            DatabaseError(QString::fromUtf8(_STR_FieldRequired).arg(field.FieldName()));
    }
}

void DataSet::PostEdit()
{
    DataRow *row = m_editRow;
    QList<int> changed;
    quint64 changedBits = 0;
    bool keyChanged = false;
    for (size_t i = 0; i < m_changed.size(); ++i) {
        if (!m_changed[i])
            continue;
        changed << int(i);
        keyChanged = keyChanged || int(i) == m_keyField;
        if (m_lazyBit[i] >= 0)
            changedBits |= quint64(1) << m_lazyBit[i];
    }
    const int fieldCount = m_fieldDefs.size();
    RowValues values = m_buf;
    // Nothing is sent without a provider or without changes, but the buffer is still written back
    // into the row.
    if (m_provider && !changed.isEmpty()) {
        RowValues oldValues(row->values, row->values + fieldCount);
        // A changed lazy field read before the edit and found NULL is told apart from one never read (whose
        // old value stays invalid: nobody saw it, so the provider has nothing to compare).
        for (int i : changed) {
            const int bit = m_lazyBit[size_t(i)];
            if (bit >= 0 && (row->fetched & (quint64(1) << bit)) && !oldValues[i].isValid())
                oldValues[i] = QVariant(QMetaType::fromType<QByteArray>());
        }
        m_provider->UpdateRow(DataValue::ToInt64(row->values[m_keyField]), oldValues, values, changed);
        DataValue::NormalizeNulls(values);
    }
    // Ensures exactly one value per field def before the values move into the row.
    values.resize(fieldCount);
    // The row moves only when its index key changed (the engine may have changed a value it was not given),
    // so a row edited to an equal key keeps its place among its equals.
    const bool orderChanged = CompareKeys(row->values, values.constData(), m_indexKeys.size()) != 0;
    if (orderChanged)
        TakeFromOrder(row);
    std::move(values.begin(), values.end(), row->values);
    // The row now also holds every lazy value the buffer read or set.
    row->fetched |= changedBits | m_bufFetched;
    if (keyChanged) {
        // A changed key re-registers the row; if the key is taken, the row gets a serial.
        m_byBookmark.remove(row->bookmark);
        AssignBookmark(row);
    }
    const int pos = m_cur;
    EndEdit();
    if (orderChanged)
        PlaceInOrder(row, nullptr);
    // A row whose order or filter membership changed leaves the view and is shown again in place;
    // when ShowRow reports failure, the whole view is rebuilt.
    if (orderChanged || !BelongsToView(*row)) {
        HideRow(row);
        if (!ShowRow(row, nullptr))
            RebuildView();
    }
    const int now = ViewPosOf(row);
    // The cursor follows the row, or keeps the old position when the row is no longer visible.
    PlaceCursor(now >= 0 ? now : pos);
}

void DataSet::PostInsert()
{
    RowValues values = m_buf;
    if (m_provider) {
        // Values come back from InsertRow and are normalized before the row is made from them.
        m_provider->InsertRow(values);
        DataValue::NormalizeNulls(values);
    } else {
        // Memory tables number their AutoInc fields themselves.
        AssignAutoInc(values);
    }
    DataRow *row = NewRow(std::move(values));
    const DataRow *before = m_insertAppend ? nullptr : m_insertBefore;
    const int pos = m_cur;
    EndEdit();
    AddRow(row, before);
    if (!ShowRow(row, before))
        RebuildView();
    const int now = ViewPosOf(row);
    PlaceCursor(now >= 0 ? now : pos);
}

DataRow *DataSet::NewRow(RowValues &&values)
{
    const int fieldCount = m_fieldDefs.size();
    DataRow *row = m_store->New(fieldCount);
    std::move(values.begin(), values.begin() + std::min(values.size(), qsizetype(fieldCount)), row->values);
    // A new row holds all its lazy values, so none is fetched later.
    row->fetched = ~quint64(0);
    return row;
}

void DataSet::AddRow(DataRow *row, const DataRow *before)
{
    AssignBookmark(row);
    auto it = m_rows.end();
    if (before)
        it = std::find(m_rows.begin(), m_rows.end(), before);
    m_rows.insert(it, row);
    PlaceInOrder(row, before);
}

void DataSet::AssignAutoInc(RowValues &values)
{
    for (int i = 0; i < m_fieldDefs.size(); ++i) {
        if (m_fieldDefs.at(i).type != FieldType::AutoInc)
            continue;
        // An empty AutoInc gets the next seed, and a given value raises the seed: after rows with
        // 5 and 9, the next empty one gets 10.
        if (DataValue::IsNull(values.at(i)))
            values[i] = int(++m_autoIncSeed);
        else
            m_autoIncSeed = std::max<qint64>(m_autoIncSeed, DataValue::ToInt64(values.at(i)));
    }
}

void DataSet::EndEdit()
{
    // Callable in any state; only Edit and Insert fall back to Browse.
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        m_state = DataSetState::Browse;
    m_buf.clear();
    m_changed.clear();
    m_bufFetched = 0;
    m_modified = false;
    m_editRow = nullptr;
    m_insertBefore = nullptr;
}

void DataSet::Cancel()
{
    CheckActive();
    if (!IsEditing())
        return;
    try {
        Fire(BeforeCancel);
        EndEdit();
        Notify(Notice::State);
        Notify(Notice::Record);
        Fire(AfterCancel);
    } catch (const EAbort &) {
    }
}

void DataSet::Delete()
{
    CheckActive();
    // Deleting an unposted new record just cancels it.
    if (m_state == DataSetState::Insert) {
        Cancel();
        return;
    }
    if (IsEmpty())
        DatabaseError(QString::fromUtf8(_STR_DataSetEmpty).arg(Name()));
    CheckCanModify();
    try {
        Fire(BeforeDelete);
        Fire(BeforeScroll);
        if (m_cur < 0)
            return; // a handler emptied the view
        DataRow *row = m_view[m_cur];
        // The provider deletes first; if it throws, the row stays and any edit continues.
        if (m_provider)
            m_provider->DeleteRow(DataValue::ToInt64(row->values[m_keyField]));
        const bool wasEditing = IsEditing();
        EndEdit();
        RemoveRow(row);
        if (wasEditing)
            Notify(Notice::State);
        Notify(Notice::DataSet);
        Fire(AfterDelete);
        Fire(AfterScroll);
    } catch (const EAbort &) {
    }
}

void DataSet::RemoveRow(DataRow *row)
{
    const int pos = m_cur;
    // The bookmark entry is removed only when it maps to this row.
    if (m_byBookmark.value(row->bookmark) == row)
        m_byBookmark.remove(row->bookmark);
    TakeFromOrder(row);
    HideRow(row);
    m_rows.erase(std::find(m_rows.begin(), m_rows.end(), row));
    // Release clears the values and keeps the slot for the next new row.
    m_store->Release(row, m_fieldDefs.size());
    PlaceCursor(pos);
}

void DataSet::Refresh()
{
    CheckActive();
    try {
        CheckBrowseModeOrAbort();
        Fire(BeforeRefresh);
        // After the reload, the current row is found again by bookmark, falling back to its old
        // position.
        const Bookmark current = GetBookmark();
        const int pos = m_cur;
        if (m_provider)
            LoadRows();
        RebuildOrder();
        RebuildView();
        const int now = ViewPosOfBookmark(current);
        PlaceCursor(now >= 0 ? now : pos);
        Notify(Notice::DataSet);
        Fire(AfterRefresh);
    } catch (const EAbort &) {
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Memory tables

void DataSet::SetFieldDefs(const QList<FieldDef> &defs)
{
    // Field defs may only be set while closed, and setting them drops every row.
    if (Active())
        DatabaseError(QString::fromUtf8(_STR_DataSetOpen).arg(Name()));
    m_fieldDefs = defs;
    RemoveAllRows();
    CreateFields();
    m_keyField = FindKeyField(m_fieldDefs);
}

void DataSet::AppendRowDirect(RowValues values)
{
    DataValue::NormalizeNulls(values);
    if (!m_provider)
        AssignAutoInc(values);
    DataRow *row = NewRow(std::move(values));
    // A batch is put in order once, by RowsChanged (or the next rebuild of the view).
    m_orderDirty = m_orderDirty || !m_indexKeys.empty();
    AddRow(row, nullptr);
}

void DataSet::RowsChanged()
{
    // The order is rebuilt even while closed, so rows appended to a closed memory table are
    // already in order at Open.
    if (m_orderDirty)
        RebuildOrder();
    if (!Active())
        return;
    RebuildView();
    PlaceCursor(0);
    m_bof = true;
    Notify(Notice::DataSet);
}
