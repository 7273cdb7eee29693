#include "koTreeListModel.h"

#include "koDataSet.h"
#include "koGridDataModel.h"
#include "koTreeLinks.h"

#include <QCollator>
#include <QFont>
#include <QHash>
#include <QMimeData>

#include <algorithm>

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

bool IsInteger(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

qint64 IntegerIn(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
        return *static_cast<const int *>(v.constData());
    case QMetaType::LongLong:
        return *static_cast<const qlonglong *>(v.constData());
    case QMetaType::UInt:
        return *static_cast<const uint *>(v.constData());
    default:
        return v.toLongLong();
    }
}

// The integer a value stands for when its text is that integer's text (keys are matched by their text).
bool IntegerOf(const QVariant &v, qint64 &out)
{
    if (IsInteger(v)) {
        out = v.toLongLong();
        return true;
    }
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
    m_parent.clear();
    m_position.clear();
    m_childStart.clear();
    m_children.clear();
    m_top.clear();
    m_integerKeys = false;
    m_rowByKey.clear();
    m_rowByIntegerKey.clear();
    m_rowByTextKey.clear();
    DataSet *ds = m_source->GetDataSet();
    const int rows = m_source->rowCount();
    if (!ds || rows == 0)
        return;
    const int keyField = ds->FieldIndex(m_keyField);
    const int parentField = ds->FieldIndex(m_parentField);
    m_parent.assign(size_t(rows), -1);
    if (keyField >= 0 && parentField >= 0) {
        ParentRows(ds, rows, keyField, parentField);
        m_parent = AcyclicParents(std::move(m_parent));
    }

    // Children by one counting pass over the parents: each list keeps the dataset's order.
    m_childStart.assign(size_t(rows) + 1, 0);
    for (int parent : m_parent)
        if (parent >= 0)
            ++m_childStart[size_t(parent) + 1];
    for (size_t r = 0; r < size_t(rows); ++r)
        m_childStart[r + 1] += m_childStart[r];
    m_children.resize(size_t(m_childStart.back()));
    m_top.reserve(size_t(rows) - m_children.size());
    // Each row's position under its parent is where the pass puts it: rows come in order, so positions are
    // written in order too. Sorted children get their positions again after sorting.
    m_position.resize(size_t(rows));
    std::vector<int> &fill = m_fillScratch;
    fill.assign(m_childStart.begin(), m_childStart.end() - 1);
    for (int r = 0; r < rows; ++r) {
        const int parent = m_parent[size_t(r)];
        if (parent >= 0) {
            const int at = fill[size_t(parent)]++;
            m_children[size_t(at)] = r;
            m_position[size_t(r)] = at - m_childStart[size_t(parent)];
        } else {
            m_position[size_t(r)] = int(m_top.size());
            m_top.push_back(r);
        }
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

// The parent row of each row into m_parent (which holds -1 for each row): the first row whose key matches the
// row's parent value, unless that value is the root value.
void TreeListModel::ParentRows(DataSet *ds, int rows, int keyField, int parentField)
{
    std::vector<int> &parents = m_parent;
    std::vector<qint64> &parentKeys = m_parentKeyScratch;
    if (IndexIntegerKeys(ds, rows, keyField, parentField, parentKeys)) {
        qint64 root = 0;
        const bool rootIsInteger = IntegerOf(m_rootValue, root);
        for (int r = 0; r < rows; ++r) {
            const qint64 parent = parentKeys[size_t(r)];
            if (parent != NoParentKey && (!rootIsInteger || parent != root))
                parents[size_t(r)] = RowOfIntegerKey(parent);
        }
        return;
    }
    IndexTextKeys(ds, rows, keyField);
    const QString root = m_rootValue.toString();
    for (int r = 0; r < rows; ++r) {
        const QVariant parentValue = ds->ValueAt(r, parentField);
        if (parentValue.isValid() && parentValue.toString() != root)
            parents[size_t(r)] = m_rowByTextKey.value(parentValue.toString(), -1);
    }
}

// Integer keys and parents (the usual ID columns) are matched as numbers, without a text per row, in one pass
// over the rows that also gives each row's parent key (NoParentKey for none). False when a key or a parent value
// is not an integer; nothing is indexed then.
bool TreeListModel::IndexIntegerKeys(DataSet *ds, int rows, int keyField, int parentField,
                                     std::vector<qint64> &parentKeys)
{
    if (!IsIntegerField(ds, keyField) || !IsIntegerField(ds, parentField))
        return false;
    std::vector<qint64> &keys = m_keyScratch;
    keys.resize(size_t(rows));
    parentKeys.resize(size_t(rows));
    // Rows are read a batch at a time: first where each row's values lie, then the values, so the memory reads of
    // a batch's rows overlap instead of following one another.
    constexpr int Batch = 64;
    const QVariant *keyAt[Batch];
    const QVariant *parentAt[Batch];
    for (int first = 0; first < rows; first += Batch) {
        const int n = std::min(Batch, rows - first);
        for (int i = 0; i < n; ++i) {
            keyAt[i] = &ds->RawValueAt(first + i, keyField);
            parentAt[i] = &ds->RawValueAt(first + i, parentField);
            __builtin_prefetch(keyAt[i]);
            __builtin_prefetch(parentAt[i]);
        }
        for (int i = 0; i < n; ++i) {
            const QVariant &key = *keyAt[i];
            const QVariant &parent = *parentAt[i];
            if (!IsInteger(key) || (parent.isValid() && !IsInteger(parent)))
                return false;
            keys[size_t(first + i)] = IntegerIn(key);
            parentKeys[size_t(first + i)] = parent.isValid() ? IntegerIn(parent) : NoParentKey;
        }
    }
    const auto [low, high] = std::minmax_element(keys.begin(), keys.end());
    m_integerKeys = true;
    m_firstKey = *low;
    const bool dense = quint64(*high - *low) <= quint64(rows) * 4 + 64;
    if (dense)
        m_rowByKey.assign(size_t(*high - *low) + 1, -1);
    else
        m_rowByIntegerKey.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        const qint64 k = keys[size_t(r)];
        if (dense) {
            int &slot = m_rowByKey[size_t(k - m_firstKey)];
            if (slot < 0)
                slot = r;
        } else if (!m_rowByIntegerKey.contains(k)) {
            m_rowByIntegerKey.insert(k, r);
        }
    }
    return true;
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
    if (!m_rowByKey.empty())
        return key >= m_firstKey && quint64(key - m_firstKey) < m_rowByKey.size() ? m_rowByKey[size_t(key - m_firstKey)]
                                                                                 : -1;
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
