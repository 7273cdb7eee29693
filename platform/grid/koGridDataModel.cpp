/*
 * Adapts a DataSet, reached through a DataSource, to a flat Qt table model with one row per record
 * and one column per GridColumn. Rebind re-reads everything inside a model reset: the default
 * columns, each column's field index and each row's bookmark. Follow runs on each dataset change
 * and compares the stored bookmarks with the current ones to report the smallest fitting change.
 * StateChanged notes when the dataset enters editing, so that Follow can treat the next change as
 * a post. Cell roles are answered from the field values, and lookup texts are cached per column
 * and dropped when their lookup dataset changes.
 */
#include "koGridDataModel.h"

#include "koDataSet.h"
#include "koDataSrc.h"
#include "koGridFormat.h"

#include <algorithm>

GridColumn::GridColumn(const QString &name, const QString &fieldName, const QString &caption, GridCellKind kind)
    : name(name), fieldName(fieldName), caption(caption.isEmpty() ? fieldName : caption), kind(kind)
{
}

GridDataModel::GridDataModel(QObject *parent) : QAbstractTableModel(parent) {}

GridDataModel::~GridDataModel()
{
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
}

void GridDataModel::SetDataSource(DataSource *source)
{
    // Setting the same source again does nothing, so it causes no reset.
    if (source == m_source)
        return;
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_source = source;
    if (source) {
        m_connections << connect(source, &DataSource::DataSetChanged, this, &GridDataModel::Follow);
        m_connections << connect(source, &DataSource::StateChanged, this, &GridDataModel::StateChanged);
        // When the source is destroyed, the QPointer becomes null and Rebind empties the model.
        m_connections << connect(source, &QObject::destroyed, this, &GridDataModel::Rebind);
    }
    // Rebind also runs for a null source, leaving the model with zero rows.
    Rebind();
}

DataSet *GridDataModel::GetDataSet() const
{
    // A disabled source or a closed dataset reads as no dataset, which every caller treats as an
    // empty model.
    if (!m_source || !m_source->Enabled())
        return nullptr;
    DataSet *ds = m_source->GetDataSet();
    return ds && ds->Active() ? ds : nullptr;
}

int GridDataModel::ColumnIndex(const QString &name) const
{
    // Column names take precedence over field names. For example, with columns "Total" (field
    // "Amount") and "Amount" (field "Sum"), ColumnIndex("Amount") returns the second column.
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i]->name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (!m_columns[i]->fieldName.isEmpty() && m_columns[i]->fieldName.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

GridColumn &GridDataModel::AddColumn(const GridColumn &column)
{
    // The first explicit column replaces any columns that were made from the fields.
    if (m_defaultColumns) {
        m_defaultColumns = false;
        m_columns.clear();
    }
    beginResetModel();
    m_columns.push_back(std::make_unique<GridColumn>(column));
    // An unnamed column takes its field name, so ColumnIndex can still find it by name.
    if (m_columns.back()->name.isEmpty())
        m_columns.back()->name = column.fieldName;
    // Field indexes are resolved again, so m_fieldOf keeps exactly one entry per column.
    ResolveFields();
    endResetModel();
    return *m_columns.back();
}

void GridDataModel::ClearColumns()
{
    beginResetModel();
    m_columns.clear();
    // With no columns left and the flag cleared, the next Rebind makes default columns again.
    m_defaultColumns = false;
    ResolveFields();
    endResetModel();
}

void GridDataModel::MakeDefaultColumns()
{
    DataSet *ds = GetDataSet();
    // Explicit columns are kept, while default columns are rebuilt from the current fields.
    if (!ds || (!m_columns.empty() && !m_defaultColumns))
        return;
    m_columns.clear();
    for (int i = 0; i < ds->FieldCount(); ++i) {
        const Field *f = ds->Fields(i);
        // Hidden fields get no column.
        if (!f->Visible())
            continue;
        // Field types not listed below, such as strings, are shown as text.
        GridCellKind kind = GridCellKind::Text;
        switch (f->DataType()) {
        case FieldType::Integer: case FieldType::AutoInc: case FieldType::Word: case FieldType::LargeInt:
        case FieldType::Float: case FieldType::Currency:
            kind = GridCellKind::Number;
            break;
        case FieldType::Boolean: kind = GridCellKind::CheckBox; break;
        case FieldType::Date: kind = GridCellKind::Date; break;
        case FieldType::Time: kind = GridCellKind::Time; break;
        case FieldType::DateTime: kind = GridCellKind::DateTime; break;
        case FieldType::Memo: kind = GridCellKind::Memo; break;
        case FieldType::Graphic: kind = GridCellKind::Picture; break;
        default: break;
        }
        // Each default column is named after its field and captioned with the field's display
        // label.
        m_columns.push_back(std::make_unique<GridColumn>(f->FieldName(), f->FieldName(), f->DisplayLabel(), kind));
    }
    m_defaultColumns = true;
}

void GridDataModel::ResolveFields()
{
    DataSet *ds = GetDataSet();
    // m_fieldOf is sized to the columns first, so a column without a field, or any column when
    // there is no dataset, stays at -1.
    m_fieldOf.assign(m_columns.size(), -1);
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (ds && !m_columns[i]->fieldName.isEmpty())
            m_fieldOf[i] = ds->FieldIndex(m_columns[i]->fieldName);
    // Column indexes may now mean other columns, so cached lookup texts and their dataset watches
    // are dropped; LookupText rebuilds both on demand.
    m_lookupCache.clear();
    for (const auto &c : std::as_const(m_lookupWatch))
        disconnect(c);
    m_lookupWatch.clear();
}

// Binding, unbinding and swapping the dataset all come here: everything is read again.
void GridDataModel::Rebind()
{
    beginResetModel();
    MakeDefaultColumns();
    ResolveFields();
    // The bookmarks are stored in row order, one per record, and are what Follow later compares
    // against.
    m_bookmarks.clear();
    if (DataSet *ds = GetDataSet()) {
        m_bookmarks.resize(size_t(ds->RecordCount()));
        for (size_t i = 0; i < m_bookmarks.size(); ++i)
            m_bookmarks[i] = ds->BookmarkAt(int(i));
        // Notes whether an edit is under way when binding, as StateChanged does afterwards.
        m_wasEditing = ds->IsEditing();
    }
    endResetModel();
}

void GridDataModel::StateChanged()
{
    DataSet *ds = GetDataSet();
    // Only entering editing is recorded here; Follow resets the flag, because it needs to know
    // whether the change it sees ends an edit.
    if (ds && ds->IsEditing())
        m_wasEditing = true;
}

// The dataset says only "something changed"; the bookmarks of the rows tell what. A common prefix and suffix
// leave one differing stretch, which is an insert, a delete, a single move, or else a reset.
void GridDataModel::Follow()
{
    DataSet *ds = GetDataSet();
    // posted is the state before this change, and m_wasEditing then follows the dataset's present
    // state for the next call.
    const bool posted = m_wasEditing;
    m_wasEditing = ds && ds->IsEditing();
    // With no dataset, columns out of step with their field indexes, or default columns over a
    // dataset that has no fields, only a full re-read fits.
    if (!ds || m_fieldOf.size() != m_columns.size() || (m_defaultColumns && ds->FieldCount() == 0)) {
        Rebind();
        return;
    }
    // A dataset reopened with other fields must be re-read as a whole.
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (!m_columns[i]->fieldName.isEmpty() && m_fieldOf[i] != ds->FieldIndex(m_columns[i]->fieldName)) {
            Rebind();
            return;
        }
    // Lookup texts may have changed along with the records.
    m_lookupCache.clear();
    // With no columns, column 0 is still used as the right edge.
    const int lastColumn = std::max(0, columnCount() - 1);
    // A post moves at most the posted row: when that row is where it was and no row came or went, nothing moved,
    // and the rows need not be compared (a post costs the same however many rows there are).
    const int current = ds->CurrentRow();
    // For example, with 1000 rows, posting row 42 without moving it leaves the count and the
    // bookmark at 42 unchanged, so only row 42 is reported and no bookmarks are read.
    if (posted && current >= 0 && size_t(ds->RecordCount()) == m_bookmarks.size()
        && size_t(current) < m_bookmarks.size() && ds->BookmarkAt(current) == m_bookmarks[size_t(current)]) {
        emit dataChanged(index(current, 0), index(current, lastColumn));
        return;
    }
    // Holds each row's bookmark in the current order.
    std::vector<qint64> now(size_t(ds->RecordCount()));
    for (size_t i = 0; i < now.size(); ++i)
        now[i] = ds->BookmarkAt(int(i));

    const auto &old = m_bookmarks;
    size_t head = 0;
    while (head < old.size() && head < now.size() && old[head] == now[head])
        ++head;
    size_t tail = 0;
    // Stops before reaching the matched head, so no row is counted twice. For example, old A B C D
    // and new A X B C D give head 1 and tail 3, so oldMid is 0 and newMid is 1: one row is
    // inserted at row 1.
    while (tail < old.size() - head && tail < now.size() - head
           && old[old.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;
    const int oldMid = int(old.size() - head - tail);
    const int newMid = int(now.size() - head - tail);
    const int first = int(head);

    // The bookmark sequence is unchanged.
    if (oldMid == 0 && newMid == 0) {
        // Same rows: a posted edit changed the current row; anything else (a refresh) may have changed any.
        const int cur = ds->CurrentRow();
        if (posted && cur >= 0)
            emit dataChanged(index(cur, 0), index(cur, lastColumn));
        else if (!now.empty())
            emit dataChanged(index(0, 0), index(int(now.size()) - 1, lastColumn));
        return;
    }
    if (oldMid == 0) {
        // The bookmarks are swapped between begin and end, so attached views see a row count that
        // agrees with the notification.
        beginInsertRows({}, first, first + newMid - 1);
        m_bookmarks = std::move(now);
        endInsertRows();
        return;
    }
    if (newMid == 0) {
        // For example, old A B C and new A C give head 1, tail 1 and oldMid 1, so row 1 is
        // removed.
        beginRemoveRows({}, first, first + oldMid - 1);
        m_bookmarks = std::move(now);
        endRemoveRows();
        return;
    }
    // One moved row shows up as a stretch of equal length rotated by one place. A stretch of a
    // single differing row is a replaced record and falls through to the reset.
    if (oldMid == newMid && oldMid >= 2) {
        const auto o = old.cbegin() + first;
        const auto n = now.cbegin() + first;
        const int len = oldMid;
        // The first row of the stretch went to its end, or the last one to its start: one posted row moved.
        if (o[0] == n[len - 1] && std::equal(o + 1, o + len, n)) {
            // For example, old A B C D and new B C D A give first 0 and len 4. Row 0 moves before
            // row 4 and so ends at row 3, which is then reported changed because its values were
            // posted.
            beginMoveRows({}, first, first, {}, first + len);
            m_bookmarks = std::move(now);
            endMoveRows();
            emit dataChanged(index(first + len - 1, 0), index(first + len - 1, lastColumn));
            return;
        }
        if (o[len - 1] == n[0] && std::equal(o, o + len - 1, n + 1)) {
            // The mirror case: the last row of the stretch moves to its start, which is then
            // reported changed.
            beginMoveRows({}, first + len - 1, first + len - 1, {}, first);
            m_bookmarks = std::move(now);
            endMoveRows();
            emit dataChanged(index(first, 0), index(first, lastColumn));
            return;
        }
    }
    // Anything else, such as several changes, a re-sort or a replaced record, resets the model.
    beginResetModel();
    m_bookmarks = std::move(now);
    endResetModel();
}

int GridDataModel::rowCount(const QModelIndex &parent) const
{
    // This is a flat table, so no row has children.
    return parent.isValid() ? 0 : int(m_bookmarks.size());
}

int GridDataModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant GridDataModel::RawValue(int row, int column) const
{
    DataSet *ds = GetDataSet();
    // A column index outside m_fieldOf reads as a column with no field.
    const int field = size_t(column) < m_fieldOf.size() ? m_fieldOf[size_t(column)] : -1;
    // While controls are disabled the rows may be gone under the old count.
    if (!ds || field < 0 || row >= ds->RecordCount())
        return {};
    return ds->ValueAt(row, field);
}

QString GridDataModel::LookupText(int column, const QVariant &key) const
{
    // The column must be in range; DisplayText checks it before calling.
    const GridColumn &c = *m_columns[size_t(column)];
    DataSet *lookup = c.lookupDataSet;
    // Without an open lookup dataset, or without a key, the cell shows no text.
    if (!lookup || !lookup->Active() || !key.isValid())
        return {};
    auto cache = m_lookupCache.find(column);
    if (cache == m_lookupCache.end()) {
        // The whole lookup dataset is read once per column into the cache, and later cells are
        // hash lookups. Keys compare as text, so a key 5 and a key text "5" find the same entry.
        cache = m_lookupCache.insert(column, {});
        // Texts changed in the lookup dataset show at once (and sort anew).
        if (!m_lookupWatch.contains(column))
            m_lookupWatch.insert(column, connect(lookup, &DataSet::DataSetChanged, this,
                                                 [this, column] { const_cast<GridDataModel *>(this)->LookupChanged(column); }));
        const int keyField = lookup->FieldIndex(c.lookupKeyField);
        const int textField = lookup->FieldIndex(c.lookupTextField);
        // A misnamed key or text field leaves the cache empty and every cell of the column blank.
        if (keyField >= 0 && textField >= 0)
            for (int r = 0; r < lookup->RecordCount(); ++r)
                cache->insert(lookup->ValueAt(r, keyField).toString(), lookup->ValueAt(r, textField).toString());
    }
    // A key that is missing from the lookup dataset gives an empty text.
    return cache->value(key.toString());
}

void GridDataModel::LookupChanged(int column)
{
    m_lookupCache.remove(column);
    // Only this column's cells are reported changed; a column index beyond the current column
    // count is ignored.
    if (!m_bookmarks.empty() && column < columnCount())
        emit dataChanged(index(0, column), index(int(m_bookmarks.size()) - 1, column));
}

QString GridDataModel::DisplayText(int row, int column) const
{
    if (column < 0 || size_t(column) >= m_columns.size())
        return {};
    const GridColumn &c = *m_columns[size_t(column)];
    QString text;
    // A display-text handler replaces all formatting, whatever the column's kind.
    if (c.onGetDisplayText) {
        c.onGetDisplayText(row, text);
        return text;
    }
    const QVariant value = RawValue(row, column);
    switch (c.kind) {
    case GridCellKind::Lookup:
        return LookupText(column, value);
    case GridCellKind::ImageCombo:
        // The first item with an equal value wins; if none matches, the cell shows nothing.
        for (const auto &item : c.items)
            if (item.value == value)
                return item.text;
        return {};
    case GridCellKind::CheckBox:
    case GridCellKind::Picture:
    case GridCellKind::Button:
        // Cells of these kinds show no text.
        return {};
    default:
        return GridFormat::Text(c.kind, value, c.format);
    }
}

QVariant GridDataModel::DataText(int row, int column) const
{
    if (column < 0 || size_t(column) >= m_columns.size())
        return {};
    const GridColumn &c = *m_columns[size_t(column)];
    if (c.onGetDataText) {
        QVariant data;
        c.onGetDataText(row, data);
        return data;
    }
    switch (c.kind) {
    case GridCellKind::CheckBox:
        // Check boxes give the fixed texts "True" and "False" for filtering and export.
        return RawValue(row, column).toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case GridCellKind::Picture:
    case GridCellKind::Button:
        return {};
    default:
        return DisplayText(row, column);
    }
}

const QVariant *GridDataModel::PlainValue(int row, int column) const
{
    if (column < 0 || size_t(column) >= m_columns.size() || size_t(column) >= m_fieldOf.size())
        return nullptr;
    const GridColumn &c = *m_columns[size_t(column)];
    // Handlers may change the text, so these cells must take the text path.
    if (c.onGetDataText || c.onGetDisplayText)
        return nullptr;
    // Only kinds whose shown text is the stored value qualify; a Number column with a format shows
    // different text.
    if (c.kind != GridCellKind::Text && c.kind != GridCellKind::Memo
        && !(c.kind == GridCellKind::Number && c.format.isEmpty()))
        return nullptr;
    DataSet *ds = GetDataSet();
    const int field = m_fieldOf[size_t(column)];
    // Currency fields are left to the formatted path.
    if (!ds || field < 0 || row < 0 || row >= ds->RecordCount()
        || ds->FieldDefs().at(field).type == FieldType::Currency)
        return nullptr;
    return &ds->RawValueAt(row, field);
}

QVariant GridDataModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || size_t(index.column()) >= m_columns.size())
        return {};
    const int row = index.row();
    const int column = index.column();
    const GridColumn &c = *m_columns[size_t(column)];
    switch (role) {
    case Qt::DisplayRole:
        return DisplayText(row, column);
    case Qt::ToolTipRole:
        // Memo cells show their full text as a tooltip.
        return c.kind == GridCellKind::Memo ? QVariant(DisplayText(row, column)) : QVariant();
    case GridRole::Value:
    case Qt::EditRole:
        return RawValue(row, column);
    case GridRole::DataText:
        return DataText(row, column);
    case GridRole::SortValue: {
        // When a handler supplies the text, that text is the only sort key.
        if (c.onGetDataText || c.onGetDisplayText)
            return DataText(row, column);
        const QVariant value = RawValue(row, column);
        // Lookup and image-combo cells sort by what they show rather than by their keys.
        if (c.sortByDisplayText || c.kind == GridCellKind::Lookup || c.kind == GridCellKind::ImageCombo)
            return DisplayText(row, column);
        // Byte arrays are compared by their display text.
        if (value.typeId() == QMetaType::QByteArray)
            return DisplayText(row, column);
        return value;
    }
    case GridRole::DataRow:
        return row;
    case Qt::CheckStateRole:
        if (c.kind != GridCellKind::CheckBox)
            return {};
        return RawValue(row, column).toBool() ? Qt::Checked : Qt::Unchecked;
    case Qt::DecorationRole:
        if (c.kind == GridCellKind::ImageCombo) {
            const QVariant value = RawValue(row, column);
            for (const auto &item : c.items)
                if (item.value == value)
                    return item.picture;
        }
        return {};
    case Qt::TextAlignmentRole:
        if (c.alignment)
            return QVariant::fromValue(c.alignment | Qt::AlignVCenter);
        if (c.kind == GridCellKind::Number || c.kind == GridCellKind::Duration)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        if (c.kind == GridCellKind::CheckBox)
            return QVariant::fromValue(Qt::AlignCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant GridDataModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and out-of-range sections fall back to Qt's default headers.
    if (orientation != Qt::Horizontal || section < 0 || size_t(section) >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_columns[size_t(section)]->caption;
    return {};
}

Qt::ItemFlags GridDataModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? ColumnFlags(index.column()) : Qt::NoItemFlags;
}

Qt::ItemFlags GridDataModel::ColumnFlags(int column) const
{
    if (column < 0 || size_t(column) >= m_columns.size())
        return Qt::NoItemFlags;
    // No cell is flagged editable; only canFocus decides whether a cell can be selected.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
    if (m_columns[size_t(column)]->canFocus)
        f |= Qt::ItemIsSelectable;
    return f;
}
