/*
 * Turns flat record arrays into a tree model with no object per node. Load maps each row's parent
 * ID to a parent row, breaks cycles through AcyclicParents, then builds a compact child list, with
 * m_childStart as offsets into m_children, and each node's row among its siblings. A model index
 * carries its record row as the internal id, so index, parent and rowCount answer by array lookup.
 * Captions are slices of one shared string, overridden per node by setData. The previous load's
 * records stay as a spare whose memory TakeSpare hands out for the next read.
 */
#include "koTreeDataModel.h"

#include <koTreeLinks.h>

#include <QHash>

#include <algorithm>
#include <utility>

namespace {

// The row of each row's parent: the first row with the parent ID, or -1. IDs that lie close together (the usual
// case) are found in a table indexed by ID, others through a hash.
std::vector<int> ParentRows(const std::vector<int32_t> &ids, const std::vector<int32_t> &parentIDs)
{
    const int count = int(ids.size());
    std::vector<int> parent(static_cast<size_t>(count), -1);
    if (count == 0)
        return parent;
    const auto [low, high] = std::minmax_element(ids.begin(), ids.end());
    const qint64 first = *low;
    // The dense table is used when the ID span is at most four times the row count plus 64. For
    // example, 1000 rows with IDs 5..3000 (span 2995, limit 4064) use it, while a span of 100000
    // falls back to the hash.
    if (qint64(*high) - first <= qint64(count) * 4 + 64) {
        std::vector<int> rowOfID(size_t(qint64(*high) - first + 1), -1);
        // Filling from the last row down leaves each slot holding the first row with that ID, so a
        // duplicate ID resolves to the earliest row.
        for (int i = count - 1; i >= 0; --i)
            rowOfID[size_t(ids[size_t(i)] - first)] = i;
        for (int i = 0; i < count; ++i) {
            const qint64 at = qint64(parentIDs[size_t(i)]) - first;
            // A parent ID outside the span of known IDs stays -1, which puts the node at the top.
            if (at >= 0 && size_t(at) < rowOfID.size())
                parent[size_t(i)] = rowOfID[size_t(at)];
        }
        return parent;
    }
    QHash<int32_t, int> firstWithID;
    firstWithID.reserve(count);
    for (int i = count - 1; i >= 0; --i)
        firstWithID[ids[size_t(i)]] = i;
    for (int i = 0; i < count; ++i)
        parent[size_t(i)] = firstWithID.value(parentIDs[size_t(i)], -1);
    return parent;
}

} // namespace

void TkoTreeDataModel::Records::Clear()
{
    ids.clear();
    parentIDs.clear();
    captionText.resize(0);
    captionEnd.clear();
}

TkoTreeDataModel::TkoTreeDataModel(QObject *aParent) : QAbstractItemModel(aParent) {}

TkoTreeDataModel::Records TkoTreeDataModel::TakeSpare()
{
    Records spare = std::move(m_spare);
    spare.Clear();
    m_spare = {};
    return spare;
}

void TkoTreeDataModel::Load(Records aRecords)
{
    beginResetModel();
    // The records being replaced become the spare instead of being freed.
    m_spare = std::exchange(m_records, std::move(aRecords));
    // Renames are keyed by the old node numbers, so they are dropped.
    m_renamed.clear();
    const int count = int(m_records.ids.size());
    m_parent = AcyclicParents(ParentRows(m_records.ids, m_records.parentIDs));

    // The children of each node by one counting pass, in record order.
    m_childStart.assign(static_cast<size_t>(count) + 1, 0);
    // This is a counting pass: each parent's child count goes into slot p + 1, and the prefix sum
    // then makes m_childStart[p] the start of p's children. Parents -1, 0, 0, 1 give counts 0, 2,
    // 1, 0, 0 and starts 0, 2, 3, 3, 3.
    for (int p : m_parent)
        if (p >= 0)
            ++m_childStart[size_t(p) + 1];
    for (size_t n = 0; n < size_t(count); ++n)
        m_childStart[n + 1] += m_childStart[n];
    m_children.resize(size_t(m_childStart.back()));
    m_position.resize(size_t(count));
    m_top.clear();
    // Holds each parent's next free child slot; walking the nodes in row order keeps siblings in
    // record order.
    std::vector<int> fill(m_childStart.begin(), m_childStart.end() - 1);
    for (int n = 0; n < count; ++n) {
        const int p = m_parent[size_t(n)];
        if (p >= 0) {
            const int at = fill[size_t(p)]++;
            m_children[size_t(at)] = n;
            m_position[size_t(n)] = at - m_childStart[size_t(p)];
        } else {
            m_position[size_t(n)] = int(m_top.size());
            m_top.push_back(n);
        }
    }
    endResetModel();
}

void TkoTreeDataModel::Clear()
{
    Load({});
}

int TkoTreeDataModel::NodeOf(const QModelIndex &aIndex) const
{
    if (!aIndex.isValid() || aIndex.model() != this)
        return -1;
    return int(aIndex.internalId());
}

QModelIndex TkoTreeDataModel::IndexOfNode(int aNode) const
{
    if (aNode < 0 || aNode >= NodeCount())
        return {};
    return createIndex(m_position[size_t(aNode)], 0, quintptr(aNode));
}

QString TkoTreeDataModel::CaptionOf(int aNode) const
{
    if (const auto renamed = m_renamed.constFind(aNode); renamed != m_renamed.cend())
        return *renamed;
    // Each caption runs from the end of the previous caption to its own end.
    const qsizetype begin = aNode > 0 ? m_records.captionEnd[size_t(aNode) - 1] : 0;
    return m_records.captionText.mid(begin, m_records.captionEnd[size_t(aNode)] - begin);
}

int TkoTreeDataModel::FirstNodeWithID(int32_t aID) const
{
    // The top nodes are pushed in reverse and children are pushed last to first, so nodes pop in
    // preorder, the order the view shows them.
    std::vector<int> stack(m_top.rbegin(), m_top.rend());
    while (!stack.empty()) {
        const int n = stack.back();
        stack.pop_back();
        if (m_records.ids[size_t(n)] == aID)
            return n;
        for (int c = m_childStart[size_t(n) + 1] - 1; c >= m_childStart[size_t(n)]; --c)
            stack.push_back(m_children[size_t(c)]);
    }
    return -1;
}

QModelIndex TkoTreeDataModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column != 0)
        return {};
    if (!parent.isValid())
        return size_t(row) < m_top.size() ? createIndex(row, 0, quintptr(m_top[size_t(row)])) : QModelIndex();
    const int p = NodeOf(parent);
    if (p < 0 || row >= m_childStart[size_t(p) + 1] - m_childStart[size_t(p)])
        return {};
    return createIndex(row, 0, quintptr(m_children[size_t(m_childStart[size_t(p)] + row)]));
}

QModelIndex TkoTreeDataModel::parent(const QModelIndex &child) const
{
    const int n = NodeOf(child);
    // A top node's parent is -1, for which IndexOfNode gives the invalid root index.
    return n < 0 ? QModelIndex() : IndexOfNode(m_parent[size_t(n)]);
}

int TkoTreeDataModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_top.size());
    const int p = NodeOf(parent);
    // Only column 0 has children.
    return p < 0 || parent.column() != 0 ? 0 : m_childStart[size_t(p) + 1] - m_childStart[size_t(p)];
}

int TkoTreeDataModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool TkoTreeDataModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

QVariant TkoTreeDataModel::data(const QModelIndex &index, int role) const
{
    const int n = NodeOf(index);
    if (n < 0 || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return CaptionOf(n);
}

bool TkoTreeDataModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int n = NodeOf(index);
    if (n < 0 || (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    // The new caption is kept by node and takes precedence over the record's caption until the
    // next load.
    m_renamed.insert(n, value.toString());
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags TkoTreeDataModel::flags(const QModelIndex &index) const
{
    // Nodes are not flagged ItemIsEditable, so views start no editing of their own; setData still
    // works when it is called.
    return NodeOf(index) < 0 ? Qt::NoItemFlags : Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}
