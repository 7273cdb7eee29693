#include "koDataSet.h"

#include "koDataField.h"
#include "koDataFilter.h"
#include "koDataResStr.h"
#include "koDataRow.h"
#include "koDataSrc.h"
#include "koDataValue.h"

#include <QDebug>

#include <algorithm>

// ---------------------------------------------------------------------------------------------------------------
// Order, range and filter

void DataSet::ResolveIndex()
{
    m_indexKeys.clear();
    if (!m_indexName.isEmpty()) {
        const auto it = std::find_if(m_indexDefs.cbegin(), m_indexDefs.cend(), [this](const IndexDef &def) {
            return def.name.compare(m_indexName, Qt::CaseInsensitive) == 0;
        });
        if (it == m_indexDefs.cend())
            DatabaseError(QString::fromUtf8(_STR_IndexNotFound).arg(m_indexName, Name()));
        for (const QString &name : it->fields)
            m_indexKeys.push_back({FieldByName(name)->Index(), it->descending, it->caseInsensitive});
        return;
    }
    for (const QString &name : DataValue::SplitNames(m_indexFieldNames))
        m_indexKeys.push_back({FieldByName(name)->Index(), false, false});
}

int DataSet::CompareKeys(const QVariant *a, const QVariant *b, size_t keyCount) const
{
    for (size_t i = 0; i < keyCount; ++i) {
        const IndexKey &key = m_indexKeys[i];
        int order = DataValue::CompareInIndex(m_fieldDefs.at(key.field).type, a[key.field], b[key.field],
                                              key.caseInsensitive);
        if (order != 0)
            return key.descending ? -order : order;
    }
    return 0;
}

int DataSet::CompareRange(const DataRow &row) const
{
    for (qsizetype i = 0; i < m_rangeValues.size(); ++i) {
        const IndexKey &key = m_indexKeys[size_t(i)];
        int order = DataValue::CompareInIndex(m_fieldDefs.at(key.field).type, row.values[key.field],
                                              m_rangeValues.at(i), key.caseInsensitive);
        if (order != 0)
            return key.descending ? -order : order;
    }
    return 0;
}

void DataSet::RebuildOrder()
{
    m_orderDirty = false;
    m_ordered.clear();
    m_ordered = m_rows;
    if (m_indexKeys.empty())
        return;
    const size_t keyCount = m_indexKeys.size();
    const auto less = [this, keyCount](const DataRow *a, const DataRow *b) {
        return CompareKeys(a->values, b->values, keyCount) < 0;
    };
    // Rows read in index order (ORDER BY) need no sorting. Text keys are compared by the collator directly:
    // making ICU sort keys per row first measured slower, its fast path for Latin text being quick.
    if (!std::is_sorted(m_ordered.begin(), m_ordered.end(), less))
        std::stable_sort(m_ordered.begin(), m_ordered.end(), less);
}

// Puts a new or changed row at its place in index order; `before` is its natural neighbour without an index.
void DataSet::PlaceInOrder(DataRow *row, const DataRow *before)
{
    if (m_orderDirty) {
        m_ordered.push_back(row);
        return;
    }
    if (m_indexKeys.empty()) {
        auto it = before ? std::find(m_ordered.begin(), m_ordered.end(), before) : m_ordered.end();
        m_ordered.insert(it, row);
        return;
    }
    const size_t keyCount = m_indexKeys.size();
    auto it = std::upper_bound(m_ordered.begin(), m_ordered.end(), row, [this, keyCount](const DataRow *a, const DataRow *b) {
        return CompareKeys(a->values, b->values, keyCount) < 0;
    });
    m_ordered.insert(it, row);
}

// Removes a row from index order while its values are still those it was placed by.
void DataSet::TakeFromOrder(DataRow *row)
{
    auto first = m_ordered.begin();
    auto last = m_ordered.end();
    if (!m_indexKeys.empty() && !m_orderDirty) {
        // Only the rows with an equal key need looking at.
        const size_t keyCount = m_indexKeys.size();
        first = std::lower_bound(first, last, row, [this, keyCount](const DataRow *a, const DataRow *b) {
            return CompareKeys(a->values, b->values, keyCount) < 0;
        });
    }
    auto it = std::find(first, last, row);
    if (it == last)
        it = std::find(m_ordered.begin(), m_ordered.end(), row);
    if (it != m_ordered.end())
        m_ordered.erase(it);
}

void DataSet::RebuildView()
{
    if (m_orderDirty)
        RebuildOrder();
    ++m_viewGen;
    m_view.clear();
    if (!Active() || (m_rangeActive && m_rangeEmpty))
        return;
    auto first = m_ordered.begin();
    auto last = m_ordered.end();
    if (m_rangeActive) {
        first = std::partition_point(m_ordered.begin(), m_ordered.end(),
                                     [this](const DataRow *row) { return CompareRange(*row) < 0; });
        last = std::partition_point(first, m_ordered.end(),
                                    [this](const DataRow *row) { return CompareRange(*row) <= 0; });
    }
    m_view.reserve(size_t(last - first));
    for (auto it = first; it != last; ++it) {
        DataRow *row = *it;
        if (m_filter && !m_filter->Matches(row->values))
            continue;
        row->viewPos = int(m_view.size());
        row->viewGen = m_viewGen;
        m_view.push_back(row);
    }
}

// True when the row is among the visible rows: inside the master range and accepted by the filter.
bool DataSet::BelongsToView(const DataRow &row) const
{
    if (m_rangeActive && (m_rangeEmpty || CompareRange(row) != 0))
        return false;
    return !m_filter || m_filter->Matches(row.values);
}

// Puts a row that has just taken its place in index order among the visible rows, when it belongs there, so a
// posted record costs no rebuild of the view. The visible rows keep the index order: the row goes after the
// visible rows with an equal key, as in index order; without an index it goes before its natural neighbour
// `before` (the end when null). False when its place cannot be told without rebuilding the view.
bool DataSet::ShowRow(DataRow *row, const DataRow *before)
{
    if (m_orderDirty)
        return false;
    if (!BelongsToView(*row))
        return true;
    size_t pos = m_view.size();
    if (!m_indexKeys.empty()) {
        const size_t keyCount = m_indexKeys.size();
        pos = size_t(std::upper_bound(m_view.begin(), m_view.end(), row, [this, keyCount](const DataRow *a, const DataRow *b) {
                         return CompareKeys(a->values, b->values, keyCount) < 0;
                     }) - m_view.begin());
    } else if (before) {
        const int beforePos = ViewPosOf(before);
        if (beforePos < 0)
            return false;
        pos = size_t(beforePos);
    }
    m_view.insert(m_view.begin() + qsizetype(pos), row);
    row->viewGen = m_viewGen;
    NumberView(pos);
    return true;
}

void DataSet::HideRow(DataRow *row)
{
    const int pos = ViewPosOf(row);
    if (pos < 0)
        return;
    m_view.erase(m_view.begin() + pos);
    row->viewGen = 0;
    NumberView(size_t(pos));
}

void DataSet::NumberView(size_t from)
{
    for (size_t i = from; i < m_view.size(); ++i)
        m_view[i]->viewPos = int(i);
}

int DataSet::ViewPosOf(const DataRow *row) const
{
    return row && row->viewGen == m_viewGen ? row->viewPos : -1;
}

int DataSet::ViewPosOfBookmark(Bookmark bookmark) const
{
    return ViewPosOf(m_byBookmark.value(bookmark));
}

void DataSet::PlaceCursor(int viewPos)
{
    if (m_view.empty()) {
        m_cur = -1;
        m_bof = m_eof = true;
        return;
    }
    m_cur = std::clamp(viewPos, 0, int(m_view.size()) - 1);
    m_bof = m_eof = false;
}

void DataSet::CompileFilter()
{
    m_filter.reset();
    if (!m_filtered || m_filterText.trimmed().isEmpty())
        return;
    m_filter = FilterExpression::Parse(m_filterText, m_fieldDefs);
}

void DataSet::SetFilter(const QString &filter)
{
    if (filter == m_filterText)
        return;
    const bool apply = Active() && m_filtered;
    if (apply && !LeaveEditing())
        return;
    m_filterText = filter;
    if (apply)
        ApplyFilter();
}

void DataSet::SetFiltered(bool filtered)
{
    if (filtered == m_filtered)
        return;
    if (Active() && !LeaveEditing())
        return;
    m_filtered = filtered;
    if (Active())
        ApplyFilter();
}

// Posts or cancels a pending edit before the rows change under it; false when a handler kept the edit.
bool DataSet::LeaveEditing()
{
    try {
        CheckBrowseModeOrAbort();
        return true;
    } catch (const EAbort &) {
        return false;
    }
}

void DataSet::ApplyFilter()
{
    try {
        CompileFilter();
    } catch (const EDatabaseError &) {
        m_filtered = false;
        m_filter.reset();
        RebuildView();
        PlaceCursor(0);
        Notify(Notice::DataSet);
        throw;
    }
    RebuildView();
    PlaceCursor(0);
    m_bof = true;
    Notify(Notice::DataSet);
}

void DataSet::SetIndexName(const QString &indexName)
{
    ChangeIndex(indexName, QString());
}

void DataSet::SetIndexFieldNames(const QString &fieldNames)
{
    ChangeIndex(QString(), fieldNames);
}

void DataSet::ChangeIndex(const QString &indexName, const QString &fieldNames)
{
    if (Active() && !LeaveEditing())
        return;
    const QString oldName = m_indexName;
    const QString oldFields = m_indexFieldNames;
    m_indexName = indexName;
    m_indexFieldNames = fieldNames;
    if (!Active())
        return;
    try {
        ResolveIndex();
    } catch (const EDatabaseError &) {
        m_indexName = oldName;
        m_indexFieldNames = oldFields;
        ResolveIndex();
        throw;
    }
    const Bookmark current = GetBookmark();
    RebuildOrder();
    SetRangeQuietly();
    RebuildView();
    const int pos = ViewPosOfBookmark(current);
    PlaceCursor(pos >= 0 ? pos : 0);
    Notify(Notice::DataSet);
}

// ---------------------------------------------------------------------------------------------------------------
// Master-detail

DataSource *DataSet::MasterSource() const
{
    return static_cast<DataSource *>(m_masterSource.data());
}

void DataSet::SetMasterSource(DataSource *source)
{
    if (source && source->GetDataSet() == this)
        DatabaseError(QString::fromUtf8(_STR_CircularLink).arg(Name()));
    for (QMetaObject::Connection &c : m_masterConnections)
        disconnect(c);
    m_masterSource = source;
    if (source) {
        m_masterConnections[0] = connect(source, &DataSource::DataSetChanged, this, &DataSet::FollowMaster);
        m_masterConnections[1] = connect(source, &DataSource::Scrolled, this, &DataSet::FollowMaster);
        m_masterConnections[2] = connect(source, &DataSource::StateChanged, this, &DataSet::FollowMaster);
        m_masterConnections[3] = connect(source, &DataSource::RecordChanged, this, &DataSet::FollowMaster);
    }
    RelinkMaster();
}

void DataSet::SetMasterFields(const QString &fields)
{
    m_masterFields = fields;
    RelinkMaster();
}

void DataSet::RelinkMaster()
{
    if (!Active())
        return;
    const bool wasActive = m_rangeActive;
    m_rangeActive = false;
    if (!MasterChanged() && wasActive) {
        RebuildView();
        PlaceCursor(0);
        Notify(Notice::DataSet);
    }
}

// A notice of the master. An error here (the detail's pending record could not be posted) must not travel
// back through the master's notice into its operation: the detail keeps its record and its rows, and the
// error is logged.
void DataSet::FollowMaster()
{
    try {
        MasterChanged();
    } catch (const std::exception &e) {
        qWarning().noquote() << Name() << QString::fromUtf8(e.what());
    }
}

// Reads the master's link values converted to the types of the detail's leading index fields. False when the
// master shows no record (closed, empty or inserting): the detail is then empty.
bool DataSet::MasterValues(RowValues &values) const
{
    const DataSource *source = MasterSource();
    const DataSet *master = source ? source->GetDataSet() : nullptr;
    if (!master || !master->Active() || master->State() == DataSetState::Insert || master->IsEmpty())
        return false;
    const QStringList names = DataValue::SplitNames(m_masterFields);
    if (size_t(names.size()) > m_indexKeys.size()) {
        qWarning().noquote() << QString::fromUtf8(_STR_NoIndexForMaster).arg(Name());
        return false;
    }
    for (int i = 0; i < names.size(); ++i) {
        Field *field = master->FindField(names.at(i));
        if (!field) {
            qWarning().noquote() << QString::fromUtf8(_STR_FieldNotFound).arg(names.at(i));
            return false;
        }
        const FieldDef &def = m_fieldDefs.at(m_indexKeys[size_t(i)].field);
        try {
            values << DataValue::ToCanonical(def.type, field->Value(), def.size, def.name);
        } catch (const EDatabaseError &e) {
            qWarning().noquote() << e.Message();
            return false;
        }
    }
    return true;
}

// Takes the master's current record as the range without events (opening, changing the index).
void DataSet::SetRangeQuietly()
{
    m_rangeActive = m_masterSource && !DataValue::SplitNames(m_masterFields).isEmpty();
    m_rangeValues.clear();
    m_rangeEmpty = m_rangeActive && !MasterValues(m_rangeValues);
}

// Follows the master's current record. Returns true when the range changed (the view was rebuilt).
bool DataSet::MasterChanged()
{
    if (!Active())
        return false;
    const bool linked = m_masterSource && !DataValue::SplitNames(m_masterFields).isEmpty();
    if (!linked) {
        if (!m_rangeActive)
            return false;
        m_rangeActive = false;
        ShowNewRange();
        return true;
    }
    RowValues values;
    const bool empty = !MasterValues(values);
    if (m_rangeActive && empty == m_rangeEmpty) {
        bool same = empty || values.size() == m_rangeValues.size();
        for (qsizetype i = 0; same && !empty && i < values.size(); ++i)
            same = DataValue::Compare(m_fieldDefs.at(m_indexKeys[size_t(i)].field).type, values.at(i),
                                      m_rangeValues.at(i), false) == 0;
        if (same)
            return false;
    }
    CheckBrowseMode();
    if (IsEditing())
        return false; // a handler kept the detail's record in edit: it stays where it is
    try {
        Fire(BeforeScroll);
    } catch (const EAbort &) {
        // The detail follows its master even when a handler objects.
    }
    m_rangeActive = true;
    m_rangeEmpty = empty;
    m_rangeValues = values;
    ShowNewRange();
    return true;
}

void DataSet::ShowNewRange()
{
    if (m_state == DataSetState::Inactive)
        return;
    RebuildView();
    PlaceCursor(0);
    m_bof = true;
    Notify(Notice::DataSet);
    try {
        Fire(AfterScroll);
    } catch (const EAbort &) {
    }
}

