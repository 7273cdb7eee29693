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

void TreeListModel::Build()
{
    m_nodes.clear();
    m_top.clear();
    DataSet *ds = m_source->GetDataSet();
    const int rows = m_source->rowCount();
    if (!ds || rows == 0)
        return;
    const int keyField = ds->FieldIndex(m_keyField);
    const int parentField = ds->FieldIndex(m_parentField);
    m_nodes.resize(size_t(rows));
    if (keyField < 0 || parentField < 0) {
        for (int r = 0; r < rows; ++r)
            m_top.push_back(r);
    } else {
        QHash<QString, int> byKey;
        byKey.reserve(rows);
        for (int r = 0; r < rows; ++r) {
            const QString key = ds->ValueAt(r, keyField).toString();
            if (!byKey.contains(key))
                byKey.insert(key, r);
        }
        const QString root = m_rootValue.toString();
        std::vector<int> parents(size_t(rows), -1);
        for (int r = 0; r < rows; ++r) {
            const QVariant parentValue = ds->ValueAt(r, parentField);
            if (parentValue.isValid() && parentValue.toString() != root)
                parents[size_t(r)] = byKey.value(parentValue.toString(), -1);
        }
        parents = AcyclicParents(std::move(parents));
        for (int r = 0; r < rows; ++r) {
            const int parent = parents[size_t(r)];
            m_nodes[size_t(r)].parent = parent;
            if (parent >= 0)
                m_nodes[size_t(parent)].children.push_back(r);
            else
                m_top.push_back(r);
        }
    }
    SortChildren(m_top);
    for (int r = 0; r < rows; ++r)
        SortChildren(m_nodes[size_t(r)].children);
    for (size_t i = 0; i < m_top.size(); ++i)
        m_nodes[size_t(m_top[i])].position = int(i);
    for (const Node &n : m_nodes)
        for (size_t i = 0; i < n.children.size(); ++i)
            m_nodes[size_t(n.children[i])].position = int(i);
}

void TreeListModel::SortChildren(std::vector<int> &children) const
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
    if (row < 0 || size_t(row) >= m_nodes.size())
        return {};
    return createIndex(m_nodes[size_t(row)].position, column, quintptr(row));
}

int TreeListModel::RowOf(const QModelIndex &index) const
{
    return index.isValid() ? int(index.internalId()) : -1;
}

int TreeListModel::ParentOf(int row) const
{
    return row >= 0 && size_t(row) < m_nodes.size() ? m_nodes[size_t(row)].parent : -1;
}

const std::vector<int> &TreeListModel::ChildrenOf(int row) const
{
    static const std::vector<int> none;
    if (row < 0)
        return m_top;
    return size_t(row) < m_nodes.size() ? m_nodes[size_t(row)].children : none;
}

std::vector<int> TreeListModel::DepthFirst() const
{
    std::vector<int> order;
    order.reserve(m_nodes.size());
    std::vector<std::pair<const std::vector<int> *, size_t>> stack{{&m_top, 0}};
    while (!stack.empty()) {
        auto &[list, at] = stack.back();
        if (at >= list->size()) {
            stack.pop_back();
            continue;
        }
        const int row = (*list)[at++];
        order.push_back(row);
        if (!m_nodes[size_t(row)].children.empty())
            stack.push_back({&m_nodes[size_t(row)].children, 0});
    }
    return order;
}

QModelIndex TreeListModel::index(int row, int column, const QModelIndex &parent) const
{
    const std::vector<int> &children = ChildrenOf(parent.isValid() ? RowOf(parent) : -1);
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
    if (m_categorized && role == Qt::FontRole && !m_nodes[size_t(row)].children.empty()) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    if (role == GridRole::IsGroup)
        return false;
    if (m_categorized && m_categoryColumn >= 0 && index.column() == 0 && role == Qt::DisplayRole
        && !m_nodes[size_t(row)].children.empty())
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
