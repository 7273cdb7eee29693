#include "koGridGroupModel.h"

#include "koGridDataModel.h"

#include <QMimeData>

namespace {
const QString kPathSeparator = QStringLiteral("\x1f");
}

GridGroupModel::GridGroupModel(QObject *parent) : QAbstractItemModel(parent), m_root(std::make_unique<Node>()) {}

GridGroupModel::~GridGroupModel() = default;

void GridGroupModel::SetSourceModel(QAbstractItemModel *source)
{
    beginResetModel();
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_source = source;
    Connect();
    BuildGroups();
    endResetModel();
}

void GridGroupModel::Connect()
{
    if (!m_source)
        return;
    QAbstractItemModel *s = m_source;
    // Flat: forward every change as it is. Grouped: rebuild.
    auto flat = [this] { return !Grouped(); };
    m_connections << connect(s, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    m_connections << connect(s, &QAbstractItemModel::modelReset, this, [this] {
        BuildGroups();
        endResetModel();
    });
    m_connections << connect(s, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { beginResetModel(); });
    m_connections << connect(s, &QAbstractItemModel::layoutChanged, this, [this] {
        BuildGroups();
        endResetModel();
    });
    m_connections << connect(s, &QAbstractItemModel::rowsAboutToBeInserted, this,
                             [this, flat](const QModelIndex &, int first, int last) {
                                 if (flat())
                                     beginInsertRows({}, first, last);
                                 else
                                     beginResetModel();
                             });
    m_connections << connect(s, &QAbstractItemModel::rowsInserted, this, [this, flat] {
        if (flat()) {
            endInsertRows();
        } else {
            BuildGroups();
            endResetModel();
        }
    });
    m_connections << connect(s, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                             [this, flat](const QModelIndex &, int first, int last) {
                                 if (flat())
                                     beginRemoveRows({}, first, last);
                                 else
                                     beginResetModel();
                             });
    m_connections << connect(s, &QAbstractItemModel::rowsRemoved, this, [this, flat] {
        if (flat()) {
            endRemoveRows();
        } else {
            BuildGroups();
            endResetModel();
        }
    });
    m_connections << connect(s, &QAbstractItemModel::rowsAboutToBeMoved, this,
                             [this, flat](const QModelIndex &, int first, int last, const QModelIndex &, int dest) {
                                 if (flat())
                                     beginMoveRows({}, first, last, {}, dest);
                                 else
                                     beginResetModel();
                             });
    m_connections << connect(s, &QAbstractItemModel::rowsMoved, this, [this, flat] {
        if (flat()) {
            endMoveRows();
        } else {
            BuildGroups();
            endResetModel();
        }
    });
    m_connections << connect(s, &QAbstractItemModel::dataChanged, this,
                             [this, flat](const QModelIndex &tl, const QModelIndex &br, const QList<int> &roles) {
                                 if (flat()) {
                                     emit dataChanged(index(tl.row(), tl.column()), index(br.row(), br.column()), roles);
                                     return;
                                 }
                                 // A changed value of a grouping column moves the row to another group.
                                 for (int c : std::as_const(m_groupColumns))
                                     if (c >= tl.column() && c <= br.column()) {
                                         Rebuild();
                                         return;
                                     }
                                 for (int r = tl.row(); r <= br.row(); ++r) {
                                     const QModelIndex i = IndexOfSourceRow(r);
                                     emit dataChanged(i.siblingAtColumn(tl.column()), i.siblingAtColumn(br.column()),
                                                      roles);
                                 }
                             });
    m_connections << connect(s, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
}

void GridGroupModel::SetGroupColumns(const QList<int> &columns)
{
    if (columns == m_groupColumns)
        return;
    beginResetModel();
    m_groupColumns = columns;
    BuildGroups();
    endResetModel();
}

void GridGroupModel::Rebuild()
{
    beginResetModel();
    BuildGroups();
    endResetModel();
}

void GridGroupModel::BuildGroups()
{
    m_root = std::make_unique<Node>();
    m_placeOf.clear();
    if (!m_source || m_groupColumns.isEmpty())
        return;
    const int rows = m_source->rowCount();
    const int depth = int(m_groupColumns.size());
    m_placeOf.resize(size_t(rows));
    std::vector<Node *> open(size_t(depth), nullptr);
    std::vector<QString> openValue(static_cast<size_t>(depth));
    for (int r = 0; r < rows; ++r) {
        Node *parent = m_root.get();
        bool fresh = false;
        for (int level = 0; level < depth; ++level) {
            const QModelIndex si = m_source->index(r, m_groupColumns[level]);
            const QString value = si.data(GridRole::DataText).toString();
            if (fresh || !open[size_t(level)] || openValue[size_t(level)] != value) {
                auto node = std::make_unique<Node>();
                node->parent = parent;
                node->level = level;
                node->row = int(parent->groups.size());
                const QString caption = m_source->headerData(m_groupColumns[level], Qt::Horizontal).toString();
                node->text = caption + QStringLiteral(" : ") + si.data(Qt::DisplayRole).toString();
                node->path = (parent->path.isEmpty() ? QString() : parent->path + kPathSeparator) + value;
                open[size_t(level)] = node.get();
                openValue[size_t(level)] = value;
                parent->groups.push_back(std::move(node));
                fresh = true;
            }
            parent = open[size_t(level)];
            ++parent->count;
        }
        m_placeOf[size_t(r)] = {parent, int(parent->rows.size())};
        parent->rows.push_back(r);
    }
    m_root->count = rows;
}

GridGroupModel::Node *GridGroupModel::NodeOf(const QModelIndex &index) const
{
    if (!index.isValid() || !Grouped())
        return nullptr;
    Node *parent = static_cast<Node *>(index.internalPointer());
    if (Leaves(parent) || size_t(index.row()) >= parent->groups.size())
        return nullptr;
    return parent->groups[size_t(index.row())].get();
}

bool GridGroupModel::IsGroupRow(const QModelIndex &index) const
{
    return NodeOf(index) != nullptr;
}

int GridGroupModel::RecordCount(const QModelIndex &index) const
{
    const Node *node = NodeOf(index);
    return node ? node->count : 0;
}

int GridGroupModel::SourceRow(const QModelIndex &index) const
{
    if (!index.isValid() || !m_source)
        return -1;
    if (!Grouped())
        return index.row();
    const Node *parent = static_cast<const Node *>(index.internalPointer());
    if (!Leaves(parent) || size_t(index.row()) >= parent->rows.size())
        return -1;
    return parent->rows[size_t(index.row())];
}

QModelIndex GridGroupModel::IndexOfSourceRow(int sourceRow, int column) const
{
    if (!m_source || sourceRow < 0)
        return {};
    if (!Grouped())
        return index(sourceRow, column);
    if (size_t(sourceRow) >= m_placeOf.size())
        return {};
    const auto &[node, pos] = m_placeOf[size_t(sourceRow)];
    return createIndex(pos, column, node);
}

QModelIndex GridGroupModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!m_source || row < 0 || column < 0 || column >= columnCount())
        return {};
    if (!Grouped())
        return parent.isValid() || row >= m_source->rowCount() ? QModelIndex() : createIndex(row, column, nullptr);
    Node *node = parent.isValid() ? NodeOf(parent) : m_root.get();
    if (!node)
        return {};
    const size_t size = Leaves(node) ? node->rows.size() : node->groups.size();
    return size_t(row) < size ? createIndex(row, column, node) : QModelIndex();
}

QModelIndex GridGroupModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || !Grouped())
        return {};
    Node *parent = static_cast<Node *>(child.internalPointer());
    if (!parent || parent == m_root.get())
        return {};
    return createIndex(parent->row, 0, parent->parent);
}

int GridGroupModel::rowCount(const QModelIndex &parent) const
{
    if (!m_source)
        return 0;
    if (!Grouped())
        return parent.isValid() ? 0 : m_source->rowCount();
    const Node *node = parent.isValid() ? NodeOf(parent) : m_root.get();
    if (!node || (parent.isValid() && parent.column() != 0))
        return 0;
    return int(Leaves(node) ? node->rows.size() : node->groups.size());
}

int GridGroupModel::columnCount(const QModelIndex &) const
{
    return m_source ? m_source->columnCount() : 0;
}

bool GridGroupModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

QVariant GridGroupModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_source)
        return {};
    if (const Node *node = NodeOf(index)) {
        switch (role) {
        case GridRole::IsGroup: return true;
        case GridRole::GroupLevel: return node->level;
        case GridRole::GroupPath: return node->path;
        case Qt::DisplayRole:
        case GridRole::DataText:
            return index.column() == 0 ? QVariant(node->text) : QVariant();
        default: return {};
        }
    }
    if (role == GridRole::IsGroup)
        return false;
    const int row = SourceRow(index);
    return row < 0 ? QVariant() : m_source->index(row, index.column()).data(role);
}

QVariant GridGroupModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return m_source ? m_source->headerData(section, orientation, role) : QVariant();
}

Qt::ItemFlags GridGroupModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (IsGroupRow(index))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int row = SourceRow(index);
    return row < 0 ? Qt::NoItemFlags : m_source->index(row, index.column()).flags();
}

QStringList GridGroupModel::mimeTypes() const
{
    return {QStringLiteral("application/x-kolmar-grid-rows")};
}

// A drag carries the dataset rows of the dragged records; the drop target reads the rest from the source view.
QMimeData *GridGroupModel::mimeData(const QModelIndexList &indexes) const
{
    auto mime = std::make_unique<QMimeData>();
    QByteArray rows;
    QList<int> seen;
    for (const QModelIndex &i : indexes) {
        const int row = SourceRow(i);
        if (row < 0)
            continue;
        const int dataRow = m_source->index(row, 0).data(GridRole::DataRow).toInt();
        if (seen.contains(dataRow))
            continue;
        seen << dataRow;
        rows += QByteArray::number(dataRow) + ' ';
    }
    mime->setData(mimeTypes().first(), rows.trimmed());
    return mime.release();
}
