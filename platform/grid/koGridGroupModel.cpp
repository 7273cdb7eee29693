#include "koGridGroupModel.h"

#include "koGridDataModel.h"
#include "koGridResStr.h"
#include "koGridSortFilterModel.h"

#include <QHash>
#include <QMimeData>

#include <algorithm>
#include <iterator>
#include <functional>

namespace {
const QString kPathSeparator = QStringLiteral("\x1f");
// What a header shows of a section and measures (a tooltip is read when it is shown).
constexpr int kHeaderRoles[] = {Qt::DisplayRole,    Qt::DecorationRole, Qt::FontRole,    Qt::TextAlignmentRole,
                                Qt::ForegroundRole, Qt::BackgroundRole, Qt::SizeHintRole};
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
    RememberHeader();
}

void GridGroupModel::Connect()
{
    if (!m_source)
        return;
    QAbstractItemModel *s = m_source;
    // Flat: forward every change as it is. Grouped: rows find their groups; a resort regroups as a layout change.
    auto flat = [this] { return !Grouped(); };
    m_connections << connect(s, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    m_connections << connect(s, &QAbstractItemModel::modelReset, this, [this] {
        BuildGroups();
        endResetModel();
        RememberHeader();
    });
    // A resort: flat, the rows keep their records; grouped, the records find their groups again.
    m_connections << connect(s, &QAbstractItemModel::layoutAboutToBeChanged, this,
                             &GridGroupModel::SourceLayoutAboutToBeChanged);
    m_connections << connect(s, &QAbstractItemModel::layoutChanged, this, &GridGroupModel::SourceLayoutChanged);
    m_connections << connect(s, &QAbstractItemModel::rowsAboutToBeInserted, this,
                             [this, flat](const QModelIndex &, int first, int last) {
                                 if (flat())
                                     beginInsertRows({}, first, last);
                             });
    m_connections << connect(s, &QAbstractItemModel::rowsInserted, this,
                             [this, flat](const QModelIndex &, int first, int last) {
                                 if (flat())
                                     endInsertRows();
                                 else
                                     SourceRowsInserted(first, last);
                             });
    m_connections << connect(s, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                             [this, flat](const QModelIndex &, int first, int last) {
                                 if (flat())
                                     beginRemoveRows({}, first, last);
                                 else
                                     SourceRowsAboutToBeRemoved(first, last);
                             });
    m_connections << connect(s, &QAbstractItemModel::rowsRemoved, this,
                             [this, flat](const QModelIndex &, int first, int last) {
                                 if (flat())
                                     endRemoveRows();
                                 else
                                     SourceRowsRemoved(first, last);
                             });
    m_connections << connect(s, &QAbstractItemModel::rowsAboutToBeMoved, this,
                             [this, flat](const QModelIndex &, int first, int last, const QModelIndex &, int dest) {
                                 if (flat())
                                     beginMoveRows({}, first, last, {}, dest);
                                 else
                                     BeginRegroup();
                             });
    m_connections << connect(s, &QAbstractItemModel::rowsMoved, this, [this, flat] {
        if (flat())
            endMoveRows();
        else
            EndRegroup();
    });
    m_connections << connect(s, &QAbstractItemModel::dataChanged, this, &GridGroupModel::SourceDataChanged);
    m_connections << connect(s, &QAbstractItemModel::headerDataChanged, this, &GridGroupModel::SourceHeaderDataChanged);
}

QVariantList GridGroupModel::HeaderShown(int section) const
{
    QVariantList shown;
    shown.reserve(qsizetype(std::size(kHeaderRoles)));
    for (const int role : kHeaderRoles)
        shown << m_source->headerData(section, Qt::Horizontal, role);
    return shown;
}

// The views read the whole header when the model is set or reset.
void GridGroupModel::RememberHeader()
{
    m_toldHeader.clear();
    for (int section = 0; m_source && section < columnCount(); ++section)
        m_toldHeader << HeaderShown(section);
}

// Qt's sort model tells that its horizontal header changed whenever its rows go from none to some or back (it reads
// the header another way then), though the captions are the same; a header told so measures every caption again,
// and a grid whose rows are read anew would do that on every reading. So a change is passed on only when the
// sections show something other than what the views were last told.
void GridGroupModel::SourceHeaderDataChanged(Qt::Orientation orientation, int first, int last)
{
    const int count = columnCount();
    if (orientation != Qt::Horizontal || !m_source || first < 0 || last < first || last >= count) {
        emit headerDataChanged(orientation, first, last);
        return;
    }
    if (m_toldHeader.size() != count) {
        RememberHeader();
        emit headerDataChanged(orientation, first, last);
        return;
    }
    bool changed = false;
    for (int section = first; section <= last; ++section) {
        const QVariantList &told = m_toldHeader[section];
        // A value that cannot be compared (an icon) is never equal: the change is passed on.
        bool same = told.size() == qsizetype(std::size(kHeaderRoles));
        for (size_t i = 0; same && i < std::size(kHeaderRoles); ++i)
            same = m_source->headerData(section, Qt::Horizontal, kHeaderRoles[i]) == told[qsizetype(i)];
        if (!same) {
            m_toldHeader[section] = HeaderShown(section);
            changed = true;
        }
    }
    if (changed)
        emit headerDataChanged(orientation, first, last);
}

void GridGroupModel::SourceDataChanged(const QModelIndex &tl, const QModelIndex &br, const QList<int> &roles)
{
    if (!Grouped()) {
        emit dataChanged(index(tl.row(), tl.column()), index(br.row(), br.column()), roles);
        return;
    }
    // A changed grouping value moves the row to another group; the source has usually resorted it already.
    for (int r = tl.row(); r <= br.row(); ++r)
        if (!StillInItsGroup(r)) {
            BeginRegroup();
            EndRegroup();
            return;
        }
    for (int r = tl.row(); r <= br.row(); ++r) {
        const QModelIndex i = IndexOfSourceRow(r);
        emit dataChanged(i.siblingAtColumn(tl.column()), i.siblingAtColumn(br.column()), roles);
    }
}

bool GridGroupModel::StillInItsGroup(int sourceRow) const
{
    if (sourceRow < 0 || size_t(sourceRow) >= m_placeOf.size() || !m_placeOf[size_t(sourceRow)].first)
        return false;
    for (const Node *node = m_placeOf[size_t(sourceRow)].first; node && node->level >= 0; node = node->parent) {
        const QModelIndex si = m_source->index(sourceRow, m_groupColumns[node->level]);
        if (si.data(GridRole::DataText).toString() != node->value)
            return false;
    }
    return true;
}

// The sort model re-sorting one changed row: the row moves alone (or stays), the regroup waits for the result.
void GridGroupModel::SourceLayoutAboutToBeChanged()
{
    const auto *sorted = qobject_cast<const GridSortFilterModel *>(m_source.data());
    const GridSortFilterModel::RowResort resort = sorted ? sorted->ResortingRow() : GridSortFilterModel::RowResort{};
    if (Grouped() && !m_regrouping && resort.from >= 0 && size_t(resort.from) < m_placeOf.size()
        && m_placeOf[size_t(resort.from)].first) {
        m_resortedRecord = resort.sourceRow;
        m_resortedFrom = resort.from;
        return;
    }
    BeginRegroup();
}

void GridGroupModel::SourceLayoutChanged()
{
    if (m_resortedFrom < 0) {
        EndRegroup();
        return;
    }
    const auto *sorted = static_cast<const GridSortFilterModel *>(m_source.data());
    const int from = m_resortedFrom;
    const int to = sorted->mapFromSource(sorted->sourceModel()->index(m_resortedRecord, 0)).row();
    m_resortedRecord = m_resortedFrom = -1;
    if (to < 0 || size_t(to) >= m_placeOf.size()) {
        BeginRegroup();
        EndRegroup();
        return;
    }
    MoveResortedRow(from, to);
}

// The source moved one row from `from` to `to` and the rows between by one. The rows are renumbered as the
// source numbers them now, then the record goes where its values put it: nowhere when that is where it is, a
// move of its row within its group or to another existing group, or a regroup when a group would come or go.
void GridGroupModel::MoveResortedRow(int from, int to)
{
    RenumberMovedRow(from, to);
    const auto [leaves, pos] = m_placeOf[size_t(to)];
    Node *target = LeavesFor(to);
    if (!leaves || !target || (target != leaves && leaves->rows.size() == 1)) {
        BeginRegroup();
        EndRegroup();
        return;
    }
    if (target == leaves) {
        std::vector<int> &rows = leaves->rows;
        rows.erase(rows.begin() + pos);
        const auto at = int(std::lower_bound(rows.begin(), rows.end(), to) - rows.begin());
        rows.insert(rows.begin() + pos, to);
        if (at == pos)
            return;
        const QModelIndex parent = IndexOfNode(leaves);
        beginMoveRows(parent, pos, pos, parent, at > pos ? at + 1 : at);
        rows.erase(rows.begin() + pos);
        rows.insert(rows.begin() + at, to);
        Reindex(leaves, size_t(std::min(pos, at)));
        endMoveRows();
        return;
    }
    const auto at = int(std::lower_bound(target->rows.begin(), target->rows.end(), to) - target->rows.begin());
    beginMoveRows(IndexOfNode(leaves), pos, pos, IndexOfNode(target), at);
    leaves->rows.erase(leaves->rows.begin() + pos);
    Reindex(leaves, size_t(pos));
    target->rows.insert(target->rows.begin() + at, to);
    Reindex(target, size_t(at));
    for (Node *n = leaves; n; n = n->parent)
        --n->count;
    for (Node *n = target; n; n = n->parent)
        ++n->count;
    endMoveRows();
}

// Only the rows from `from` to `to` change their numbers; the moved record keeps its place under the old one.
void GridGroupModel::RenumberMovedRow(int from, int to)
{
    if (from == to)
        return;
    const std::pair<Node *, int> moved = m_placeOf[size_t(from)];
    const int step = from < to ? 1 : -1;
    for (int r = from + step; r != to + step; r += step) {
        const std::pair<Node *, int> place = m_placeOf[size_t(r)];
        if (place.first)
            place.first->rows[size_t(place.second)] = r - step;
        m_placeOf[size_t(r - step)] = place;
    }
    if (moved.first)
        moved.first->rows[size_t(moved.second)] = to;
    m_placeOf[size_t(to)] = moved;
}

// The existing group of the deepest level that a source row's grouping values name, or null.
GridGroupModel::Node *GridGroupModel::LeavesFor(int sourceRow) const
{
    Node *node = m_root.get();
    for (int level = 0; level < int(m_groupColumns.size()); ++level) {
        const QString value = m_source->index(sourceRow, m_groupColumns[level]).data(GridRole::DataText).toString();
        const auto found = std::find_if(node->groups.begin(), node->groups.end(),
                                        [&](const std::unique_ptr<Node> &g) { return g->value == value; });
        if (found == node->groups.end())
            return nullptr;
        node = found->get();
    }
    return node;
}

// A regroup is a layout change: the view's persistent indexes are carried over to the same records and groups.
void GridGroupModel::BeginRegroup()
{
    if (m_regrouping)
        return;
    m_regrouping = true;
    emit layoutAboutToBeChanged();
    m_heldFrom = persistentIndexList();
    m_held.clear();
    m_held.reserve(size_t(m_heldFrom.size()));
    for (const QModelIndex &i : std::as_const(m_heldFrom)) {
        Held held;
        held.column = i.column();
        if (const Node *node = NodeOf(i))
            held.path = node->path;
        else if (const int row = SourceRow(i); row >= 0)
            held.record = QPersistentModelIndex(m_source->index(row, 0));
        m_held.push_back(held);
    }
}

void GridGroupModel::EndRegroup()
{
    if (!m_regrouping)
        return;
    BuildGroups();
    QHash<QString, const Node *> groups;
    std::function<void(const Node *)> walk = [&](const Node *node) {
        for (const auto &g : node->groups) {
            groups.insert(g->path, g.get());
            walk(g.get());
        }
    };
    walk(m_root.get());
    QModelIndexList to;
    to.reserve(m_heldFrom.size());
    for (const Held &held : m_held) {
        QModelIndex target;
        if (!held.path.isEmpty() || held.record.isValid()) {
            if (held.record.isValid()) {
                target = IndexOfSourceRow(held.record.row(), held.column);
            } else if (const Node *node = groups.value(held.path)) {
                const QModelIndex i = IndexOfNode(node);
                target = i.siblingAtColumn(held.column);
            }
        }
        to << target;
    }
    changePersistentIndexList(m_heldFrom, to);
    m_heldFrom.clear();
    m_held.clear();
    m_regrouping = false;
    emit layoutChanged();
}

// Rows came into the source: the rows after them move down, each new row joins its group (made when missing).
void GridGroupModel::SourceRowsInserted(int first, int last)
{
    const int count = last - first + 1;
    ShiftSourceRows(first, count);
    m_placeOf.insert(m_placeOf.begin() + first, size_t(count), {nullptr, 0});
    for (int r = first; r <= last; ++r)
        InsertSourceRow(r);
}

void GridGroupModel::SourceRowsAboutToBeRemoved(int first, int last)
{
    for (int r = last; r >= first; --r)
        RemoveSourceRow(r);
}

void GridGroupModel::SourceRowsRemoved(int first, int last)
{
    const int count = last - first + 1;
    if (size_t(last) < m_placeOf.size())
        m_placeOf.erase(m_placeOf.begin() + first, m_placeOf.begin() + last + 1);
    ShiftSourceRows(last + 1, -count);
}

void GridGroupModel::ShiftSourceRows(int from, int by)
{
    std::function<void(Node *)> walk = [&](Node *node) {
        for (const auto &g : node->groups)
            walk(g.get());
        for (int &r : node->rows)
            if (r >= from)
                r += by;
    };
    walk(m_root.get());
}

void GridGroupModel::Reindex(Node *leaves, size_t from)
{
    for (size_t p = from; p < leaves->rows.size(); ++p)
        m_placeOf[size_t(leaves->rows[p])] = {leaves, int(p)};
}

QModelIndex GridGroupModel::IndexOfNode(const Node *node) const
{
    if (!node || node == m_root.get())
        return {};
    return createIndex(node->row, 0, node->parent);
}

int GridGroupModel::FirstSourceRow(const Node *node)
{
    while (node->rows.empty() && !node->groups.empty())
        node = node->groups.front().get();
    return node->rows.empty() ? -1 : node->rows.front();
}

// A group row of a level, for the grouping value a source cell holds; the caller places it under its parent.
std::unique_ptr<GridGroupModel::Node> GridGroupModel::NewGroup(Node *parent, int level, int row,
                                                               const QModelIndex &sourceCell,
                                                               const QString &value) const
{
    auto node = std::make_unique<Node>();
    node->parent = parent;
    node->level = level;
    node->row = row;
    node->value = value;
    const QString caption = m_source->headerData(m_groupColumns[level], Qt::Horizontal).toString();
    // A check box shows no text of its own: its group says which of the two values it holds.
    const QVariant check = sourceCell.data(Qt::CheckStateRole);
    const QString shown = check.isValid() ? QString::fromUtf8(check.toInt() == Qt::Checked ? _STR_GridTrue : _STR_GridFalse)
                                          : sourceCell.data(Qt::DisplayRole).toString();
    node->text = caption + QStringLiteral(" : ") + shown;
    node->path = (parent->path.isEmpty() ? QString() : parent->path + kPathSeparator) + value;
    return node;
}

void GridGroupModel::InsertSourceRow(int sourceRow)
{
    Node *parent = m_root.get();
    for (int level = 0; level < int(m_groupColumns.size()); ++level) {
        const QModelIndex si = m_source->index(sourceRow, m_groupColumns[level]);
        const QString value = si.data(GridRole::DataText).toString();
        Node *found = nullptr;
        size_t at = parent->groups.size();
        for (size_t g = 0; g < parent->groups.size(); ++g) {
            Node *node = parent->groups[g].get();
            if (node->value == value) {
                found = node;
                break;
            }
            // Groups keep the source's order: a new one goes before the first group that starts after the row.
            if (at == parent->groups.size() && FirstSourceRow(node) > sourceRow)
                at = g;
        }
        if (!found) {
            std::unique_ptr<Node> node = NewGroup(parent, level, int(at), si, value);
            found = node.get();
            beginInsertRows(IndexOfNode(parent), int(at), int(at));
            parent->groups.insert(parent->groups.begin() + qsizetype(at), std::move(node));
            for (size_t g = at + 1; g < parent->groups.size(); ++g)
                parent->groups[g]->row = int(g);
            endInsertRows();
        }
        parent = found;
    }
    const auto pos = size_t(std::lower_bound(parent->rows.begin(), parent->rows.end(), sourceRow) - parent->rows.begin());
    beginInsertRows(IndexOfNode(parent), int(pos), int(pos));
    parent->rows.insert(parent->rows.begin() + qsizetype(pos), sourceRow);
    Reindex(parent, pos);
    for (Node *n = parent; n; n = n->parent)
        ++n->count;
    endInsertRows();
}

// A row leaves its group; a group left empty leaves its parent.
void GridGroupModel::RemoveSourceRow(int sourceRow)
{
    if (size_t(sourceRow) >= m_placeOf.size() || !m_placeOf[size_t(sourceRow)].first)
        return;
    Node *node = m_placeOf[size_t(sourceRow)].first;
    const int pos = m_placeOf[size_t(sourceRow)].second;
    beginRemoveRows(IndexOfNode(node), pos, pos);
    node->rows.erase(node->rows.begin() + pos);
    m_placeOf[size_t(sourceRow)] = {nullptr, 0};
    Reindex(node, size_t(pos));
    for (Node *n = node; n; n = n->parent)
        --n->count;
    endRemoveRows();
    while (node != m_root.get() && node->count == 0) {
        Node *parent = node->parent;
        const int at = node->row;
        beginRemoveRows(IndexOfNode(parent), at, at);
        std::unique_ptr<Node> gone = std::move(parent->groups[size_t(at)]);
        parent->groups.erase(parent->groups.begin() + at);
        for (size_t g = size_t(at); g < parent->groups.size(); ++g)
            parent->groups[g]->row = int(g);
        endRemoveRows();
        node = parent;
    }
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
    for (int r = 0; r < rows; ++r) {
        Node *parent = m_root.get();
        bool fresh = false;
        for (int level = 0; level < depth; ++level) {
            const QModelIndex si = m_source->index(r, m_groupColumns[level]);
            const QString value = si.data(GridRole::DataText).toString();
            if (fresh || !open[size_t(level)] || open[size_t(level)]->value != value) {
                std::unique_ptr<Node> node = NewGroup(parent, level, int(parent->groups.size()), si, value);
                open[size_t(level)] = node.get();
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
    if (!index.isValid() || !Grouped() || IsChildRow(index))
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
    if (!index.isValid() || !m_source || IsChildRow(index))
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
    return node ? createIndex(pos, column, node) : QModelIndex(); // null: a row still joining its group
}

QModelIndex GridGroupModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!m_source || row < 0 || column < 0 || column >= columnCount())
        return {};
    if (parent.isValid() && !IsChildRow(parent) && SourceRow(parent) >= 0)
        return row < rowCount(parent) ? createIndex(row, column, ChildParentHandle(parent)) : QModelIndex();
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
    if (IsChildRow(child)) {
        const auto handle = qsizetype(child.internalId() >> 1);
        return handle < m_childParents.size() ? QModelIndex(m_childParents.at(handle)) : QModelIndex();
    }
    if (!child.isValid() || !Grouped())
        return {};
    Node *parent = static_cast<Node *>(child.internalPointer());
    if (!parent || parent == m_root.get())
        return {};
    return createIndex(parent->row, 0, parent->parent);
}

// Siblings share their parent, which an index's internal id names (a group node, a record's handle or none): a
// sibling is made from it without looking the parent up.
QModelIndex GridGroupModel::sibling(int row, int column, const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this || row < 0 || column < 0)
        return {};
    if (row == index.row() && column == index.column())
        return index;
    if (column != index.column() && column >= columnCount())
        return {};
    if (row != index.row()) {
        // Records and groups count their rows in the node that is their parent; child rows ask their record.
        const auto *node = Grouped() && !IsChildRow(index) ? static_cast<const Node *>(index.internalPointer()) : nullptr;
        const size_t rows = !node ? size_t(rowCount(parent(index)))
                                  : Leaves(node) ? node->rows.size() : node->groups.size();
        if (size_t(row) >= rows)
            return {};
    }
    return createIndex(row, column, index.internalId());
}

int GridGroupModel::rowCount(const QModelIndex &parent) const
{
    if (!m_source)
        return 0;
    if (parent.isValid() && !IsChildRow(parent) && parent.column() == 0 && m_children) {
        if (const int record = SourceRow(parent); record >= 0)
            return record == m_countOverrideRow ? m_countOverride : m_children->ChildCount(record);
    }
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
    if (IsChildRow(index))
        return m_children ? m_children->ChildData(ParentSourceRow(index), index.row(), index.column(), role) : QVariant();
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
    if (IsGroupRow(index) || IsChildRow(index))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Records without child rows never have children: "expand all" then keeps only the group rows as expanded
    // (persistent) indexes.
    const int row = SourceRow(index);
    if (row < 0)
        return Qt::NoItemFlags;
    // Over the grid's sort model the flags come from the data model's column: the view asks for them for every
    // laid-out row, and the sort model would map each row for flags that do not depend on it.
    const auto *sorted = qobject_cast<const GridSortFilterModel *>(m_source.data());
    const auto *data = sorted ? qobject_cast<const GridDataModel *>(sorted->sourceModel()) : nullptr;
    const Qt::ItemFlags flags = data ? data->ColumnFlags(index.column()) : m_source->index(row, index.column()).flags();
    return m_children ? flags : flags | Qt::ItemNeverHasChildren;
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

void GridGroupModel::SetChildRows(const GridChildRows *rows)
{
    beginResetModel();
    m_children = rows;
    m_childParents.clear();
    endResetModel();
}

quintptr GridGroupModel::ChildParentHandle(const QModelIndex &record) const
{
    const QModelIndex first = record.siblingAtColumn(0);
    qsizetype handle = m_childParents.indexOf(QPersistentModelIndex(first));
    if (handle < 0) {
        // Handles of records that went are taken again.
        handle = std::find_if(m_childParents.cbegin(), m_childParents.cend(),
                              [](const QPersistentModelIndex &p) { return !p.isValid(); })
                 - m_childParents.cbegin();
        if (handle == m_childParents.size()) {
            handle = m_childParents.size();
            m_childParents << QPersistentModelIndex(first);
        } else {
            m_childParents[handle] = QPersistentModelIndex(first);
        }
    }
    return (quintptr(handle) << 1) | 1u;
}

int GridGroupModel::ParentSourceRow(const QModelIndex &index) const
{
    return IsChildRow(index) ? SourceRow(parent(index)) : -1;
}

void GridGroupModel::ChildRowsChanged(int sourceRow, int oldCount)
{
    const QModelIndex record = IndexOfSourceRow(sourceRow);
    if (!record.isValid() || !m_children)
        return;
    m_countOverrideRow = sourceRow;
    m_countOverride = oldCount;
    if (oldCount > 0) {
        beginRemoveRows(record, 0, oldCount - 1);
        m_countOverride = 0;
        endRemoveRows();
    }
    m_countOverride = 0;
    const int now = m_children->ChildCount(sourceRow);
    if (now > 0) {
        beginInsertRows(record, 0, now - 1);
        m_countOverrideRow = -1;
        endInsertRows();
    }
    m_countOverrideRow = -1;
}
