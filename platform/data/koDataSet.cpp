#include "koDataSet.h"

#include "koDataField.h"
#include "koDataFilter.h"
#include "koDataResStr.h"
#include "koDataRow.h"
#include "koDataSrc.h"
#include "koDataValue.h"

#include <QDebug>

#include <algorithm>

namespace {

const QVariant &NullValue()
{
    static const QVariant null;
    return null;
}

QStringList SplitNames(const QString &names)
{
    QStringList result;
    for (const QString &part : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            result << name;
    }
    return result;
}

} // namespace

DataSet::DataSet(QObject *parent) : QObject(parent) {}

DataSet::DataSet(std::unique_ptr<DataProvider> provider, QObject *parent)
    : QObject(parent), m_provider(std::move(provider))
{
}

DataSet::~DataSet()
{
    for (const QMetaObject::Connection &c : m_masterConnections)
        disconnect(c);
}

void DataSet::SetProvider(std::unique_ptr<DataProvider> provider)
{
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
    if (active == Active())
        return;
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
            LoadRows();
        } else {
            if (m_fieldDefs.isEmpty())
                DatabaseError(QString::fromUtf8(_STR_NoFieldDefs).arg(Name()));
            if (m_fields.size() != size_t(m_fieldDefs.size()))
                CreateFields();
            m_keyField = FindKeyField(m_fieldDefs);
        }
        ResolveIndex();
    } catch (...) {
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
    if (!IsEmpty())
        Fire(AfterScroll);
}

void DataSet::DoClose()
{
    Fire(BeforeClose);
    EndEdit();
    m_state = DataSetState::Inactive;
    if (m_provider)
        RemoveAllRows();
    m_view.clear();
    ++m_viewGen;
    PlaceCursor(-1);
    m_rangeActive = false;
    Notify(Notice::State);
    Notify(Notice::DataSet);
    Fire(AfterClose);
}

void DataSet::CreateFields()
{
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
    m_lazyBit.assign(m_fieldDefs.size(), -1);
    int bit = 0;
    for (int i = 0; i < m_fieldDefs.size(); ++i) {
        if (!m_provider || !m_fieldDefs.at(i).lazy || !IsBlobType(m_fieldDefs.at(i).type))
            continue;
        m_lazyBit[i] = bit < 64 ? bit : -2;
        ++bit;
    }
}

void DataSet::LoadRows()
{
    std::vector<RowValues> loaded;
    m_provider->LoadRows(loaded);
    RemoveAllRows();
    m_rows.reserve(loaded.size());
    m_byBookmark.reserve(qsizetype(loaded.size()));
    const int fieldCount = m_fieldDefs.size();
    for (RowValues &values : loaded) {
        auto row = std::make_unique<DataRow>();
        if (values.size() != fieldCount)
            values.resize(fieldCount);
        DataValue::NormalizeNulls(values);
        row->values = std::move(values);
        row->bookmark = NewBookmark(row->values);
        m_byBookmark.insert(row->bookmark, row.get());
        m_rows.push_back(std::move(row));
    }
}

void DataSet::RemoveAllRows()
{
    EndEdit();
    m_view.clear();
    m_ordered.clear();
    m_rows.clear();
    m_byBookmark.clear();
    m_keyDuplicates = false;
    m_orderDirty = false;
    ++m_viewGen;
    PlaceCursor(-1);
}

Bookmark DataSet::NewBookmark(const RowValues &values)
{
    if (m_keyField >= 0 && !DataValue::IsNull(values.at(m_keyField))) {
        const qint64 key = DataValue::ToInt64(values.at(m_keyField));
        if (!m_byBookmark.contains(key))
            return key;
        m_keyDuplicates = true;
    }
    return -(m_nextSerial++);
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

const QVariant &DataSet::FetchedValue(DataRow &row, int field)
{
    const int bit = m_lazyBit.empty() ? -1 : m_lazyBit[field];
    if (bit == -1 || !m_provider || m_keyField < 0)
        return row.values.at(field);
    if (bit >= 0 && (row.fetched & (quint64(1) << bit)))
        return row.values.at(field);
    const qint64 key = DataValue::ToInt64(row.values.at(m_keyField));
    const FieldDef &def = m_fieldDefs.at(field);
    QVariant value = m_provider->FetchValue(key, field);
    value = value.isNull() ? QVariant() : DataValue::ToCanonical(def.type, value, 0, def.name);
    row.values[field] = value;
    if (bit >= 0)
        row.fetched |= quint64(1) << bit;
    return row.values.at(field);
}

const QVariant &DataSet::CurrentValue(int field)
{
    if (IsEditing()) {
        const int bit = m_lazyBit.empty() ? -1 : m_lazyBit[field];
        if (bit != -1 && m_editRow && !(bit >= 0 && (m_bufFetched & (quint64(1) << bit))) && !m_changed[field]) {
            m_buf[field] = FetchedValue(*m_editRow, field);
            if (bit >= 0)
                m_bufFetched |= quint64(1) << bit;
        }
        return m_buf.at(field);
    }
    if (m_cur < 0 || !Active())
        return NullValue();
    return FetchedValue(*m_view[m_cur], field);
}

void DataSet::SetCurrentValue(int field, const QVariant &canonical)
{
    CheckEditing();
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
    if (row == m_cur && m_state == DataSetState::Edit)
        return CurrentValue(field);
    return FetchedValue(*m_view[row], field);
}

Bookmark DataSet::BookmarkAt(int row) const
{
    if (row < 0 || size_t(row) >= m_view.size())
        return NoBookmark;
    return m_view[row]->bookmark;
}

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
    for (const QString &name : SplitNames(m_indexFieldNames))
        m_indexKeys.push_back({FieldByName(name)->Index(), false, false});
}

int DataSet::CompareKeys(const RowValues &a, const RowValues &b, size_t keyCount) const
{
    for (size_t i = 0; i < keyCount; ++i) {
        const IndexKey &key = m_indexKeys[i];
        int order = DataValue::Compare(m_fieldDefs.at(key.field).type, a.at(key.field), b.at(key.field),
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
        int order = DataValue::Compare(m_fieldDefs.at(key.field).type, row.values.at(key.field),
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
    m_ordered.reserve(m_rows.size());
    for (const auto &row : m_rows)
        m_ordered.push_back(row.get());
    if (m_indexKeys.empty())
        return;
    const size_t keyCount = m_indexKeys.size();
    const auto less = [this, keyCount](const DataRow *a, const DataRow *b) {
        return CompareKeys(a->values, b->values, keyCount) < 0;
    };
    // Rows read in index order (ORDER BY) need no sorting.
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

int DataSet::ViewPosOf(const DataRow *row) const
{
    return row && row->viewGen == m_viewGen ? row->viewPos : -1;
}

int DataSet::ViewPosOfBookmark(Bookmark bookmark) const
{
    return ViewPosOf(m_byBookmark.value(bookmark, nullptr));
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
    m_filterText = filter;
    if (Active() && m_filtered)
        ApplyFilter();
}

void DataSet::SetFiltered(bool filtered)
{
    if (filtered == m_filtered)
        return;
    m_filtered = filtered;
    if (Active())
        ApplyFilter();
}

void DataSet::ApplyFilter()
{
    try {
        CheckBrowseMode();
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
    const QString oldName = m_indexName;
    const QString oldFields = m_indexFieldNames;
    m_indexName = indexName;
    m_indexFieldNames = fieldNames;
    if (!Active())
        return;
    CheckBrowseMode();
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
    return m_masterSource.data();
}

void DataSet::SetMasterSource(DataSource *source)
{
    if (source && source->GetDataSet() == this)
        DatabaseError(QString::fromUtf8(_STR_CircularLink).arg(Name()));
    for (QMetaObject::Connection &c : m_masterConnections)
        disconnect(c);
    m_masterSource = source;
    if (source) {
        m_masterConnections[0] = connect(source, &DataSource::DataSetChanged, this, [this] { MasterChanged(); });
        m_masterConnections[1] = connect(source, &DataSource::Scrolled, this, [this] { MasterChanged(); });
        m_masterConnections[2] = connect(source, &DataSource::StateChanged, this, [this] { MasterChanged(); });
        m_masterConnections[3] = connect(source, &DataSource::RecordChanged, this, [this] { MasterChanged(); });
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

// Reads the master's link values converted to the types of the detail's leading index fields. False when the
// master shows no record (closed, empty or inserting): the detail is then empty.
bool DataSet::MasterValues(RowValues &values) const
{
    const DataSet *master = m_masterSource ? m_masterSource->GetDataSet() : nullptr;
    if (!master || !master->Active() || master->State() == DataSetState::Insert || master->IsEmpty())
        return false;
    const QStringList names = SplitNames(m_masterFields);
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
    m_rangeActive = m_masterSource && !SplitNames(m_masterFields).isEmpty();
    m_rangeValues.clear();
    m_rangeEmpty = m_rangeActive && !MasterValues(m_rangeValues);
}

// Follows the master's current record. Returns true when the range changed (the view was rebuilt).
bool DataSet::MasterChanged()
{
    if (!Active())
        return false;
    const bool linked = m_masterSource && !SplitNames(m_masterFields).isEmpty();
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
    try {
        CheckBrowseMode();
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

// ---------------------------------------------------------------------------------------------------------------
// Notices and events

void DataSet::Fire(const Event &event)
{
    if (event)
        event(*this);
}

void DataSet::Notify(Notice notice, Field *field)
{
    if (m_disableCount > 0)
        return;
    switch (notice) {
    case Notice::DataSet:
        emit DataSetChanged();
        break;
    case Notice::Scroll:
        emit Scrolled();
        break;
    case Notice::State:
        emit StateChanged();
        break;
    case Notice::Record:
        emit RecordChanged(field);
        break;
    }
}

void DataSet::DisableControls()
{
    ++m_disableCount;
}

void DataSet::EnableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0)
        Notify(Notice::DataSet);
}

// ---------------------------------------------------------------------------------------------------------------
// Moving

int DataSet::RecNo() const
{
    return m_cur < 0 ? 0 : m_cur + 1;
}

void DataSet::First()
{
    MoveTo([this] {
        PlaceCursor(0);
        m_bof = true;
    });
}

void DataSet::Last()
{
    MoveTo([this] {
        PlaceCursor(int(m_view.size()) - 1);
        m_eof = true;
    });
}

void DataSet::Next()
{
    MoveBy(1);
}

void DataSet::Prior()
{
    MoveBy(-1);
}

int DataSet::MoveBy(int distance)
{
    int moved = 0;
    MoveTo([this, distance, &moved] {
        if (m_view.empty() || distance == 0)
            return;
        const int last = int(m_view.size()) - 1;
        const int old = m_cur;
        if (distance > 0 && !m_eof) {
            m_bof = false;
            if (distance > last - m_cur) {
                m_cur = last;
                m_eof = true;
            } else {
                m_cur += distance;
            }
        } else if (distance < 0 && !m_bof) {
            m_eof = false;
            if (-distance > m_cur) {
                m_cur = 0;
                m_bof = true;
            } else {
                m_cur += distance;
            }
        }
        moved = m_cur - old;
    });
    return moved;
}

void DataSet::SetRecNo(int recNo)
{
    if (recNo == RecNo())
        return;
    MoveTo([this, recNo] { PlaceCursor(recNo - 1); });
}

template <typename Move>
void DataSet::MoveTo(Move move)
{
    CheckActive();
    try {
        CheckBrowseModeOrAbort();
        Fire(BeforeScroll);
        const int old = m_cur;
        move();
        if (m_cur != old)
            Notify(Notice::Scroll);
        Fire(AfterScroll);
    } catch (const EAbort &) {
    }
}

bool DataSet::Locate(const QString &keyFields, const QVariant &keyValues, LocateOptions options)
{
    CheckActive();
    const QStringList names = SplitNames(keyFields);
    std::vector<int> fields;
    for (const QString &name : names)
        fields.push_back(FieldByName(name)->Index());
    QVariantList values;
    if (fields.size() == 1 && keyValues.typeId() != QMetaType::QVariantList)
        values << keyValues;
    else
        values = keyValues.toList();
    if (fields.empty() || size_t(values.size()) != fields.size())
        return false;
    try {
        CheckBrowseModeOrAbort();
        Fire(BeforeScroll);
        const int found = FindRow(fields, values, options);
        if (found < 0)
            return false;
        const int old = m_cur;
        PlaceCursor(found);
        if (m_cur != old)
            Notify(Notice::Scroll);
        Fire(AfterScroll);
        return true;
    } catch (const EAbort &) {
        return false;
    }
}

int DataSet::FindRow(const std::vector<int> &fields, QVariantList values, LocateOptions options)
{
    const bool caseInsensitive = options.testFlag(LocateOption::CaseInsensitive);
    const bool partial = options.testFlag(LocateOption::PartialKey);
    std::vector<char> asText(fields.size(), 0);
    for (size_t i = 0; i < fields.size(); ++i) {
        const FieldDef &def = m_fieldDefs.at(fields[i]);
        const bool text = def.type == FieldType::String || def.type == FieldType::Char;
        asText[i] = text && (caseInsensitive || partial);
        if (values.at(qsizetype(i)).isNull()) {
            values[qsizetype(i)] = QVariant();
            continue;
        }
        try {
            values[qsizetype(i)] = asText[i] ? QVariant(values.at(qsizetype(i)).toString())
                                             : DataValue::ToCanonical(def.type, values.at(qsizetype(i)), 0, def.name);
        } catch (const EDatabaseError &) {
            return -1; // a value that the field cannot hold matches no row
        }
    }
    if (fields.size() == 1 && fields[0] == m_keyField && !m_keyDuplicates && !values.at(0).isNull())
        return ViewPosOfBookmark(DataValue::ToInt64(values.at(0)));
    const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (size_t r = 0; r < m_view.size(); ++r) {
        DataRow &row = *m_view[r];
        bool match = true;
        for (size_t i = 0; match && i < fields.size(); ++i) {
            const QVariant &value = FetchedValue(row, fields[i]);
            const QVariant &wanted = values.at(qsizetype(i));
            const bool valueNull = DataValue::IsNull(value);
            const bool wantedNull = DataValue::IsNull(wanted);
            if (valueNull || wantedNull) {
                match = valueNull && wantedNull;
            } else if (asText[i]) {
                const QString &text = *static_cast<const QString *>(value.constData());
                const QString &key = *static_cast<const QString *>(wanted.constData());
                match = partial ? text.startsWith(key, cs) : text.compare(key, cs) == 0;
            } else {
                match = DataValue::Compare(m_fieldDefs.at(fields[i]).type, value, wanted, false) == 0;
            }
        }
        if (match)
            return int(r);
    }
    return -1;
}

Bookmark DataSet::GetBookmark() const
{
    return m_cur < 0 ? NoBookmark : m_view[m_cur]->bookmark;
}

bool DataSet::BookmarkValid(Bookmark bookmark) const
{
    return Active() && ViewPosOfBookmark(bookmark) >= 0;
}

bool DataSet::GotoBookmark(Bookmark bookmark)
{
    CheckActive();
    try {
        CheckBrowseModeOrAbort();
        if (ViewPosOfBookmark(bookmark) < 0)
            return false;
        Fire(BeforeScroll);
        // The handler may have posted a row and so rebuilt the view: look again.
        const int pos = ViewPosOfBookmark(bookmark);
        if (pos < 0)
            return false;
        const int old = m_cur;
        PlaceCursor(pos);
        if (m_cur != old)
            Notify(Notice::Scroll);
        Fire(AfterScroll);
        return true;
    } catch (const EAbort &) {
        return false;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Editing

void DataSet::CheckBrowseMode()
{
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
        m_insertBefore = append || m_cur < 0 ? nullptr : m_view[m_cur];
        InitNewRecord();
        m_state = DataSetState::Insert;
        try {
            Fire(OnNewRecord);
        } catch (...) {
            EndEdit();
            throw;
        }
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
    m_bufFetched = ~quint64(0);
    m_changed.assign(m_fieldDefs.size(), 0);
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
    if (IsEmpty()) {
        Insert();
        return;
    }
    CheckCanModify();
    try {
        Fire(BeforeEdit);
        m_editRow = m_view[m_cur];
        m_buf = m_editRow->values;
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
    RowValues values = m_buf;
    if (m_provider && !changed.isEmpty()) {
        m_provider->UpdateRow(DataValue::ToInt64(row->values.value(m_keyField)), row->values, values, changed);
        DataValue::NormalizeNulls(values);
    }
    bool orderChanged = false;
    for (const IndexKey &key : m_indexKeys)
        orderChanged = orderChanged || m_changed[size_t(key.field)];
    row->values = std::move(values);
    row->fetched |= changedBits | m_bufFetched;
    if (keyChanged) {
        m_byBookmark.remove(row->bookmark);
        row->bookmark = NewBookmark(row->values);
        m_byBookmark.insert(row->bookmark, row);
    }
    const int pos = m_cur;
    EndEdit();
    if (orderChanged) {
        m_ordered.erase(std::find(m_ordered.begin(), m_ordered.end(), row));
        PlaceInOrder(row, nullptr);
    }
    RebuildView();
    const int now = ViewPosOf(row);
    PlaceCursor(now >= 0 ? now : pos);
}

void DataSet::PostInsert()
{
    RowValues values = m_buf;
    if (m_provider) {
        m_provider->InsertRow(values);
        DataValue::NormalizeNulls(values);
    } else {
        AssignAutoInc(values);
    }
    auto owned = std::make_unique<DataRow>();
    DataRow *row = owned.get();
    row->values = std::move(values);
    row->fetched = ~quint64(0);
    const DataRow *before = m_insertAppend ? nullptr : m_insertBefore;
    const int pos = m_cur;
    EndEdit();
    AddRow(std::move(owned), before);
    RebuildView();
    const int now = ViewPosOf(row);
    PlaceCursor(now >= 0 ? now : pos);
}

void DataSet::AddRow(std::unique_ptr<DataRow> owned, const DataRow *before)
{
    DataRow *row = owned.get();
    if (row->values.size() != m_fieldDefs.size())
        row->values.resize(m_fieldDefs.size());
    row->bookmark = NewBookmark(row->values);
    m_byBookmark.insert(row->bookmark, row);
    auto it = m_rows.end();
    if (before)
        it = std::find_if(m_rows.begin(), m_rows.end(), [before](const auto &r) { return r.get() == before; });
    m_rows.insert(it, std::move(owned));
    PlaceInOrder(row, before);
}

void DataSet::AssignAutoInc(RowValues &values)
{
    for (int i = 0; i < m_fieldDefs.size(); ++i) {
        if (m_fieldDefs.at(i).type != FieldType::AutoInc)
            continue;
        if (DataValue::IsNull(values.at(i)))
            values[i] = int(++m_autoIncSeed);
        else
            m_autoIncSeed = std::max<qint64>(m_autoIncSeed, DataValue::ToInt64(values.at(i)));
    }
}

void DataSet::EndEdit()
{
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
        DataRow *row = m_view[m_cur];
        if (m_provider)
            m_provider->DeleteRow(DataValue::ToInt64(row->values.value(m_keyField)));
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
    if (m_byBookmark.value(row->bookmark) == row)
        m_byBookmark.remove(row->bookmark);
    m_ordered.erase(std::find(m_ordered.begin(), m_ordered.end(), row));
    const int viewPos = ViewPosOf(row);
    if (viewPos >= 0) {
        m_view.erase(m_view.begin() + viewPos);
        for (size_t i = size_t(viewPos); i < m_view.size(); ++i)
            m_view[i]->viewPos = int(i);
    }
    m_rows.erase(std::find_if(m_rows.begin(), m_rows.end(), [row](const auto &r) { return r.get() == row; }));
    PlaceCursor(pos);
}

void DataSet::Refresh()
{
    CheckActive();
    try {
        CheckBrowseModeOrAbort();
        Fire(BeforeRefresh);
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
    auto row = std::make_unique<DataRow>();
    row->values = std::move(values);
    row->fetched = ~quint64(0);
    // A batch is put in order once, by RowsChanged (or the next rebuild of the view).
    m_orderDirty = m_orderDirty || !m_indexKeys.empty();
    AddRow(std::move(row), nullptr);
}

void DataSet::RowsChanged()
{
    if (m_orderDirty)
        RebuildOrder();
    if (!Active())
        return;
    RebuildView();
    PlaceCursor(0);
    m_bof = true;
    Notify(Notice::DataSet);
}
