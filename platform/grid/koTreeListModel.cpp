#include "koTreeListModel.h"

#include "koDataSet.h"
#include "koGridDataModel.h"
#include "koTreeLinks.h"

#include <QCollator>
#include <QFont>
#include <QHash>
#include <QMimeData>

#include <algorithm>
#include <limits>

TreeListModel::TreeListModel(GridDataModel *source, QObject *parent) : QAbstractItemModel(parent), m_source(source)
{
    auto rebuild = [this] { Rebuild(); };
    connect(source, &QAbstractItemModel::modelReset, this, rebuild);
    connect(source, &QAbstractItemModel::rowsInserted, this, rebuild);
    connect(source, &QAbstractItemModel::rowsRemoved, this, rebuild);
    connect(source, &QAbstractItemModel::rowsMoved, this, rebuild);
    connect(source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &tl, const QModelIndex &br, const QList<int> &roles) {
                // A changed parent or sort value moves the node; anything else is repainted in place.
                Rebuild();
                Q_UNUSED(tl);
                Q_UNUSED(br);
                Q_UNUSED(roles);
            });
    connect(source, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
    Build();
}

TreeListModel::~TreeListModel() = default;

void TreeListModel::SetKeyField(const QString &field)
{
    m_keyField = field;
    Rebuild();
}

void TreeListModel::SetParentField(const QString &field)
{
    m_parentField = field;
    Rebuild();
}

void TreeListModel::SetRootValue(const QVariant &value)
{
    m_rootValue = value;
    Rebuild();
}

void TreeListModel::SetSortKeys(const QList<GridSortKey> &keys)
{
    m_sortKeys = keys;
    Rebuild();
}

void TreeListModel::SetCategorized(bool on)
{
    m_categorized = on;
    Rebuild();
}

void TreeListModel::SetCategoryColumn(int column)
{
    m_categoryColumn = column;
    Rebuild();
}

void TreeListModel::Rebuild()
{
    beginResetModel();
    Build();
    endResetModel();
}

QVariant TreeListModel::KeyOf(int row) const
{
    DataSet *ds = m_source->GetDataSet();
    const int field = ds ? ds->FieldIndex(m_keyField) : -1;
    return field >= 0 ? ds->ValueAt(row, field) : QVariant();
}

namespace {

bool IsIntegerField(const DataSet *ds, int field)
{
    switch (ds->FieldDefs().at(field).type) {
    case FieldType::Integer:
    case FieldType::AutoInc:
    case FieldType::Word:
    case FieldType::LargeInt:
        return true;
    default:
        return false;
    }
}

enum class ValueKind { Null, Integer, Other };

// The integer a value holds, read through QVariant's inline code only: a rebuild reads two values a row.
ValueKind IntegerValue(const QVariant &v, qint64 &out)
{
    switch (v.data_ptr().type().id()) {
    case QMetaType::UnknownType:
        return ValueKind::Null;
    case QMetaType::Int:
        out = *static_cast<const int *>(v.constData());
        return ValueKind::Integer;
    case QMetaType::LongLong:
        out = *static_cast<const qlonglong *>(v.constData());
        return ValueKind::Integer;
    case QMetaType::UInt:
        out = *static_cast<const uint *>(v.constData());
        return ValueKind::Integer;
    case QMetaType::Short:
        out = *static_cast<const short *>(v.constData());
        return ValueKind::Integer;
    case QMetaType::UShort:
        out = *static_cast<const ushort *>(v.constData());
        return ValueKind::Integer;
    default:
        return ValueKind::Other;
    }
}

// Integer keys are read into arrays of Key: ints when they fit (the usual ID columns), else 64-bit integers.
// The smallest Key stands for "no parent" and so is no key itself.
template <typename Key>
constexpr Key NoParentKey = std::numeric_limits<Key>::min();

enum class KeysRead { Done, TooWide, NotIntegers };

// The key and the parent key of each row, while every key is an integer and every parent an integer or NULL.
// Rows are read a batch at a time, with memory asked for ahead: the rows of the batch after next, and the values
// of the next batch, so that the memory reads of a large data set overlap with the work on the rows at hand.
template <typename Key>
KeysRead ReadIntegerKeys(DataSet *ds, int rows, int keyField, int parentField, Key *keys, Key *parentKeys)
{
    auto fits = [](qint64 v) { return v > qint64(NoParentKey<Key>) && v <= qint64(std::numeric_limits<Key>::max()); };
    constexpr int Batch = 32;
    const QVariant *at[2][2 * Batch];
    auto locate = [&](int first, const QVariant **values) {
        ds->PrefetchRows(first + Batch, Batch);
        for (int i = 0; i < Batch && first + i < rows; ++i) {
            values[2 * i] = &ds->RawValueAt(first + i, keyField);
            values[2 * i + 1] = &ds->RawValueAt(first + i, parentField);
            __builtin_prefetch(values[2 * i]);
            __builtin_prefetch(values[2 * i + 1]);
        }
    };
    ds->PrefetchRows(0, Batch);
    locate(0, at[0]);
    for (int first = 0, b = 0; first < rows; first += Batch, b ^= 1) {
        if (first + Batch < rows)
            locate(first + Batch, at[b ^ 1]);
        const QVariant **values = at[b];
        const int n = std::min(Batch, rows - first);
        for (int i = 0; i < n; ++i) {
            qint64 key = 0;
            qint64 parent = 0;
            if (IntegerValue(*values[2 * i], key) != ValueKind::Integer)
                return KeysRead::NotIntegers;
            const ValueKind parentKind = IntegerValue(*values[2 * i + 1], parent);
            if (parentKind == ValueKind::Other)
                return KeysRead::NotIntegers;
            if (!fits(key) || (parentKind == ValueKind::Integer && !fits(parent)))
                return KeysRead::TooWide;
            keys[first + i] = Key(key);
            parentKeys[first + i] = parentKind == ValueKind::Integer ? Key(parent) : NoParentKey<Key>;
        }
    }
    return KeysRead::Done;
}

// The integer a value stands for when its text is that integer's text (keys are matched by their text).
bool IntegerOf(const QVariant &v, qint64 &out)
{
    if (IntegerValue(v, out) == ValueKind::Integer)
        return true;
    if (v.typeId() != QMetaType::QString)
        return false;
    const QString text = v.toString();
    bool ok = false;
    out = text.toLongLong(&ok);
    return ok && QString::number(out) == text;
}

} // namespace

void TreeListModel::Build()
{
    m_top.clear();
    m_integerKeys = false;
    m_rowByKey.clear();
    m_rowByIntegerKey.clear();
    m_rowByTextKey.clear();
    DataSet *ds = m_source->GetDataSet();
    const int rows = m_source->rowCount();
    if (!ds || rows == 0) {
        m_parent.clear();
        m_position.clear();
        m_childStart.clear();
        m_children.clear();
        return;
    }
    const int keyField = ds->FieldIndex(m_keyField);
    const int parentField = ds->FieldIndex(m_parentField);
    // Every entry of the row arrays is written below: resized, they keep the last rebuild's memory as it is.
    m_parent.resize(size_t(rows));
    m_position.resize(size_t(rows));
    if (keyField >= 0 && parentField >= 0) {
        ParentRows(ds, rows, keyField, parentField);
        m_parent = AcyclicParents(std::move(m_parent));
    } else {
        std::fill(m_parent.begin(), m_parent.end(), -1);
    }

    // Children by one counting pass over the parents, which also gives each row its place among its parent's
    // children (rows come in order, so each list keeps the dataset's order); then each row is put at its
    // parent's start plus its place. Sorted children get their positions again after sorting.
    m_childStart.assign(size_t(rows) + 1, 0);
    int topCount = 0;
    // The parents of a random tree lie anywhere: each pass asks for the parent's entry some rows ahead, so the
    // memory reads of a large tree overlap instead of following one another.
    constexpr int Ahead = 16;
    const int *const parentOf = m_parent.data();
    for (int r = 0; r < rows; ++r) {
        if (r + Ahead < rows && parentOf[r + Ahead] >= 0)
            __builtin_prefetch(&m_childStart[size_t(parentOf[r + Ahead]) + 1], 1);
        const int parent = parentOf[r];
        m_position[size_t(r)] = parent >= 0 ? m_childStart[size_t(parent) + 1]++ : topCount++;
    }
    for (size_t r = 0; r < size_t(rows); ++r)
        m_childStart[r + 1] += m_childStart[r];
    m_children.resize(size_t(m_childStart.back()));
    m_top.resize(size_t(topCount));
    for (int r = 0; r < rows; ++r) {
        if (r + 2 * Ahead < rows && parentOf[r + 2 * Ahead] >= 0)
            __builtin_prefetch(&m_childStart[size_t(parentOf[r + 2 * Ahead])]);
        if (r + Ahead < rows && parentOf[r + Ahead] >= 0)
            __builtin_prefetch(&m_children[size_t(m_childStart[size_t(parentOf[r + Ahead])] + m_position[size_t(r + Ahead)])], 1);
        const int parent = parentOf[r];
        const int at = m_position[size_t(r)];
        if (parent >= 0)
            m_children[size_t(m_childStart[size_t(parent)] + at)] = r;
        else
            m_top[size_t(at)] = r;
    }
    if (m_sortKeys.isEmpty())
        return;
    SortChildren(m_top);
    for (size_t i = 0; i < m_top.size(); ++i)
        m_position[size_t(m_top[i])] = int(i);
    for (int r = 0; r < rows; ++r) {
        const std::span<int> children(m_children.data() + m_childStart[size_t(r)],
                                      size_t(m_childStart[size_t(r) + 1] - m_childStart[size_t(r)]));
        SortChildren(children);
        for (size_t i = 0; i < children.size(); ++i)
            m_position[size_t(children[i])] = int(i);
    }
}

// The parent row of each row into m_parent: the first row whose key matches the row's parent value, unless
// that value is the root value; -1 for none.
void TreeListModel::ParentRows(DataSet *ds, int rows, int keyField, int parentField)
{
    if (IsIntegerField(ds, keyField) && IsIntegerField(ds, parentField)) {
        // Keys that fit in an int are read straight into the row arrays (m_position gets the positions later),
        // so a large tree walks no wider working space; wider keys get working space of their own.
        switch (ReadIntegerKeys<int>(ds, rows, keyField, parentField, m_position.data(), m_parent.data())) {
        case KeysRead::Done:
            LinkIntegerKeys<int>(rows, m_position.data(), m_parent.data());
            return;
        case KeysRead::TooWide:
            m_keyScratch.resize(size_t(rows));
            m_parentKeyScratch.resize(size_t(rows));
            if (ReadIntegerKeys<qint64>(ds, rows, keyField, parentField, m_keyScratch.data(), m_parentKeyScratch.data())
                == KeysRead::Done) {
                LinkIntegerKeys<qint64>(rows, m_keyScratch.data(), m_parentKeyScratch.data());
                return;
            }
            break;
        case KeysRead::NotIntegers:
            break;
        }
    }
    std::fill(m_parent.begin(), m_parent.end(), -1);
    IndexTextKeys(ds, rows, keyField);
    const QString root = m_rootValue.toString();
    for (int r = 0; r < rows; ++r) {
        const QVariant parentValue = ds->ValueAt(r, parentField);
        if (parentValue.isValid() && parentValue.toString() != root)
            m_parent[size_t(r)] = m_rowByTextKey.value(parentValue.toString(), -1);
    }
}

// Integer keys and parents (the usual ID columns) are matched as numbers, without a text per row: rows by key in
// a table indexed by key when the keys lie close together, else in a hash; then each row's parent row into
// m_parent, which may hold the parent keys themselves (each is read before its place is written).
template <typename Key>
void TreeListModel::LinkIntegerKeys(int rows, const Key *keys, const Key *parentKeys)
{
    const auto [low, high] = std::minmax_element(keys, keys + rows);
    m_integerKeys = true;
    m_firstKey = *low;
    // Rows are indexed from the last to the first, so the first of several rows with a key is the one kept.
    if (quint64(qint64(*high) - qint64(*low)) <= quint64(rows) * 4 + 64) {
        m_rowByKey.assign(size_t(qint64(*high) - qint64(*low)) + 1, -1);
        for (int r = rows - 1; r >= 0; --r)
            m_rowByKey[size_t(qint64(keys[r]) - m_firstKey)] = r;
    } else {
        m_rowByIntegerKey.reserve(rows);
        for (int r = rows - 1; r >= 0; --r)
            m_rowByIntegerKey.insert(keys[r], r);
    }
    qint64 root = 0;
    const bool rootIsInteger = IntegerOf(m_rootValue, root);
    int *const parents = m_parent.data();
    constexpr int Ahead = 16; // the table entry of a parent some rows ahead is asked for from memory in time
    const bool dense = !m_rowByKey.empty();
    for (int r = 0; r < rows; ++r) {
        if (dense && r + Ahead < rows) {
            const quint64 slot = quint64(qint64(parentKeys[r + Ahead])) - quint64(m_firstKey);
            if (slot < m_rowByKey.size())
                __builtin_prefetch(&m_rowByKey[size_t(slot)]);
        }
        const Key parent = parentKeys[r];
        parents[r] = parent == NoParentKey<Key> || (rootIsInteger && parent == root) ? -1 : RowOfIntegerKey(parent);
    }
}

void TreeListModel::IndexTextKeys(DataSet *ds, int rows, int keyField)
{
    m_rowByTextKey.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        const QString key = ds->ValueAt(r, keyField).toString();
        if (!m_rowByTextKey.contains(key))
            m_rowByTextKey.insert(key, r);
    }
}

int TreeListModel::RowOfIntegerKey(qint64 key) const
{
    if (!m_rowByKey.empty()) {
        const quint64 slot = quint64(key) - quint64(m_firstKey); // a key below the first wraps to a large slot
        return key >= m_firstKey && slot < m_rowByKey.size() ? m_rowByKey[size_t(slot)] : -1;
    }
    return m_rowByIntegerKey.value(key, -1);
}

int TreeListModel::RowOfKey(const QString &key) const
{
    if (!m_integerKeys)
        return m_rowByTextKey.value(key, -1);
    qint64 k = 0;
    return IntegerOf(key, k) ? RowOfIntegerKey(k) : -1;
}

void TreeListModel::SortChildren(std::span<int> children) const
{
    if (m_sortKeys.isEmpty() || children.size() < 2)
        return;
    static thread_local const QCollator collator = [] {
        QCollator c{QLocale(QLocale::Czech, QLocale::CzechRepublic)};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    std::stable_sort(children.begin(), children.end(), [&](int a, int b) {
        for (const GridSortKey &k : m_sortKeys) {
            const QVariant va = m_source->index(a, k.column).data(GridRole::SortValue);
            const QVariant vb = m_source->index(b, k.column).data(GridRole::SortValue);
            int cmp;
            if (va.typeId() == QMetaType::QString || vb.typeId() == QMetaType::QString)
                cmp = collator.compare(va.toString(), vb.toString());
            else
                cmp = QVariant::compare(va, vb) == QPartialOrdering::Less ? -1 : (QVariant::compare(va, vb) == QPartialOrdering::Greater ? 1 : 0);
            if (cmp != 0)
                return k.order == Qt::AscendingOrder ? cmp < 0 : cmp > 0;
        }
        return false;
    });
}

QModelIndex TreeListModel::IndexOfRow(int row, int column) const
{
    if (row < 0 || size_t(row) >= m_position.size())
        return {};
    return createIndex(m_position[size_t(row)], column, quintptr(row));
}

int TreeListModel::RowOf(const QModelIndex &index) const
{
    return index.isValid() ? int(index.internalId()) : -1;
}

int TreeListModel::ParentOf(int row) const
{
    return row >= 0 && size_t(row) < m_parent.size() ? m_parent[size_t(row)] : -1;
}

std::span<const int> TreeListModel::ChildrenOf(int row) const
{
    if (row < 0)
        return m_top;
    if (size_t(row) >= m_parent.size())
        return {};
    const int first = m_childStart[size_t(row)];
    return {m_children.data() + first, size_t(m_childStart[size_t(row) + 1] - first)};
}

std::vector<int> TreeListModel::DepthFirst() const
{
    std::vector<int> order;
    order.reserve(m_parent.size());
    std::vector<std::span<const int>> stack{m_top};
    while (!stack.empty()) {
        std::span<const int> &list = stack.back();
        if (list.empty()) {
            stack.pop_back();
            continue;
        }
        const int row = list.front();
        list = list.subspan(1);
        order.push_back(row);
        if (const std::span<const int> children = ChildrenOf(row); !children.empty())
            stack.push_back(children);
    }
    return order;
}

QModelIndex TreeListModel::index(int row, int column, const QModelIndex &parent) const
{
    const std::span<const int> children = ChildrenOf(parent.isValid() ? RowOf(parent) : -1);
    if (row < 0 || size_t(row) >= children.size() || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column, quintptr(children[size_t(row)]));
}

QModelIndex TreeListModel::parent(const QModelIndex &child) const
{
    const int parent = ParentOf(RowOf(child));
    return parent < 0 ? QModelIndex() : IndexOfRow(parent);
}

int TreeListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(ChildrenOf(parent.isValid() ? RowOf(parent) : -1).size());
}

int TreeListModel::columnCount(const QModelIndex &) const
{
    return m_source->columnCount();
}

bool TreeListModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

QVariant TreeListModel::data(const QModelIndex &index, int role) const
{
    const int row = RowOf(index);
    if (row < 0)
        return {};
    if (m_categorized && role == Qt::FontRole && !ChildrenOf(row).empty()) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    if (role == GridRole::IsGroup)
        return false;
    if (m_categorized && m_categoryColumn >= 0 && index.column() == 0 && role == Qt::DisplayRole
        && !ChildrenOf(row).empty())
        return m_source->index(row, m_categoryColumn).data(role);
    return m_source->index(row, index.column()).data(role);
}

QVariant TreeListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return m_source->headerData(section, orientation, role);
}

Qt::ItemFlags TreeListModel::flags(const QModelIndex &index) const
{
    const int row = RowOf(index);
    return row < 0 ? Qt::NoItemFlags : m_source->index(row, index.column()).flags() | Qt::ItemIsDropEnabled;
}

QStringList TreeListModel::mimeTypes() const
{
    return {QStringLiteral("application/x-kolmar-grid-rows")};
}

QMimeData *TreeListModel::mimeData(const QModelIndexList &indexes) const
{
    auto mime = std::make_unique<QMimeData>();
    QByteArray rows;
    QList<int> seen;
    for (const QModelIndex &i : indexes) {
        const int row = RowOf(i);
        if (row >= 0 && !seen.contains(row)) {
            seen << row;
            rows += QByteArray::number(row) + ' ';
        }
    }
    mime->setData(mimeTypes().first(), rows.trimmed());
    return mime.release();
}
