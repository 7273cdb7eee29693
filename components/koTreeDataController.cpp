#include "koTreeDataController.h"

#include <koDataSet.h>
#include <koDataSrc.h>
#include <koTreeLinks.h>

#include <QHash>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The captions of one reload in row order, shared by its nodes. A node holds its row, so making and freeing the
// nodes of a large tree, which happens in tree order, never reaches into the texts, which lie in row order.
using Captions = std::vector<QString>;

// A node of the controller: the record's IDs live in the node itself and its caption is read from the reload's
// captions, so a reload of many nodes makes no block per node beyond what the tree widget makes for any node.
// A caption set on the node itself (setText) replaces the record's.
class RecordNode : public QTreeWidgetItem
{
public:
    static constexpr int Type = QTreeWidgetItem::UserType + 77;
    RecordNode(const std::shared_ptr<const Captions> &captions, int row, int32_t id, int32_t parentID)
        : QTreeWidgetItem(Type), m_captions(captions), m_row(row), m_id(id), m_parentID(parentID)
    {
    }
    QVariant data(int column, int role) const override
    {
        if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole) && !m_captionSet)
            return (*m_captions)[size_t(m_row)];
        return QTreeWidgetItem::data(column, role);
    }
    void setData(int column, int role, const QVariant &value) override
    {
        if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole))
            m_captionSet = true;
        QTreeWidgetItem::setData(column, role, value);
    }

    std::shared_ptr<const Captions> m_captions;
    int m_row;
    int32_t m_id;
    int32_t m_parentID;
    bool m_captionSet = false;
};

// A clone made by QTreeWidgetItem::clone() has the node's type but is a plain item, hence the cast that checks.
const RecordNode *RecordNodeOf(const QTreeWidgetItem *node)
{
    return node && node->type() == RecordNode::Type ? dynamic_cast<const RecordNode *>(node) : nullptr;
}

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
    if (qint64(*high) - first <= qint64(count) * 4 + 64) {
        std::vector<int> rowOfID(size_t(qint64(*high) - first + 1), -1);
        for (int i = count - 1; i >= 0; --i)
            rowOfID[size_t(ids[size_t(i)] - first)] = i;
        for (int i = 0; i < count; ++i) {
            const qint64 at = qint64(parentIDs[size_t(i)]) - first;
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

TkoTreeDataController::TkoTreeDataController(QObject *aParent) : QObject(aParent) {}

TkoTreeDataController::~TkoTreeDataController()
{
    disconnect(m_selectionConnection);
}

void TkoTreeDataController::SetDataSource(DataSource *aSource)
{
    m_dataSource = aSource;
    ReloadTree();
}

void TkoTreeDataController::SetTreeView(QTreeWidget *aTreeView)
{
    disconnect(m_selectionConnection);
    m_treeView = aTreeView;
    if (aTreeView)
        m_selectionConnection = connect(aTreeView, &QTreeWidget::currentItemChanged, this,
                                        [this](QTreeWidgetItem *current) { SelectionChanged(current); });
    ReloadTree();
}

void TkoTreeDataController::SetFieldNameID(const QString &aName)
{
    m_fieldNameID = aName;
    ReloadTree();
}

void TkoTreeDataController::SetFieldNameParentID(const QString &aName)
{
    m_fieldNameParentID = aName;
    ReloadTree();
}

void TkoTreeDataController::SetFieldNameCaption(const QString &aName)
{
    m_fieldNameCaption = aName;
    ReloadTree();
}

TkoTreeNodeRecord TkoTreeDataController::RecordOf(const QTreeWidgetItem *aNode)
{
    const RecordNode *node = RecordNodeOf(aNode);
    return node ? TkoTreeNodeRecord{node->m_id, node->m_parentID, node->text(0)} : TkoTreeNodeRecord{};
}

void TkoTreeDataController::ReloadTree()
{
    if (m_loading || !m_treeView || !m_dataSource)
        return;
    DataSet *ds = m_dataSource->GetDataSet();
    if (!ds || !ds->Active())
        return;
    Field *idField = ds->FindField(m_fieldNameID);
    Field *parentField = ds->FindField(m_fieldNameParentID);
    Field *captionField = ds->FindField(m_fieldNameCaption);
    if (!idField || !parentField || !captionField)
        return;

    // Rows in order, then the parent of each: the first node with the parent ID, cut where it closes a cycle.
    std::vector<int32_t> ids;
    std::vector<int32_t> parentIDs;
    auto captions = std::make_shared<Captions>();
    ids.reserve(size_t(ds->RecordCount()));
    parentIDs.reserve(size_t(ds->RecordCount()));
    captions->reserve(size_t(ds->RecordCount()));
    ds->DisableControls();
    try {
        ds->First();
        while (!ds->Eof()) {
            ids.push_back(idField->AsInteger());
            parentIDs.push_back(parentField->AsInteger());
            captions->push_back(captionField->AsString());
            ds->Next();
        }
    } catch (...) {
        ds->EnableControls();
        throw;
    }
    ds->EnableControls();
    const int count = int(ids.size());
    const std::vector<int> parent = AcyclicParents(ParentRows(ids, parentIDs));

    // The children of each row by one counting pass: row r's children are children[start[r] .. start[r + 1]).
    std::vector<int> start(static_cast<size_t>(count) + 1, 0);
    for (int p : parent)
        if (p >= 0)
            ++start[size_t(p) + 1];
    for (size_t r = 0; r < size_t(count); ++r)
        start[r + 1] += start[r];
    std::vector<int> children(static_cast<size_t>(start.back()));
    std::vector<int> top;
    {
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (int i = 0; i < count; ++i) {
            if (parent[size_t(i)] >= 0)
                children[size_t(fill[size_t(parent[size_t(i)])]++)] = i;
            else
                top.push_back(i);
        }
    }
    QTreeWidget *tree = m_treeView;
    const QSignalBlocker blocker(tree);
    tree->setUpdatesEnabled(false);
    tree->clear();
    // Nodes are made in display order (depth first), each linked to its parent as it is made: the node has no
    // children yet, so linking never walks a subtree; the parent lies on the path just walked, so it is at hand;
    // and the nodes lie in memory in the order the tree is walked and freed. The caption is the data set's own
    // text, shared, not copied.
    struct Pending {
        int row;
        QTreeWidgetItem *parent;
    };
    std::vector<Pending> stack;
    stack.reserve(size_t(count));
    for (auto it = top.rbegin(); it != top.rend(); ++it)
        stack.push_back({*it, nullptr});
    QList<QTreeWidgetItem *> topItems;
    topItems.reserve(qsizetype(top.size()));
    const std::shared_ptr<const Captions> shared = std::move(captions);
    while (!stack.empty()) {
        const Pending next = stack.back();
        stack.pop_back();
        const size_t row = size_t(next.row);
        auto *node = new RecordNode(shared, int(row), ids[row], parentIDs[row]);
        if (next.parent)
            next.parent->addChild(node);
        else
            topItems << node;
        // A row put on the stack is asked for from memory at once, so it is at hand when its turn comes.
        for (int c = start[row + 1] - 1; c >= start[row]; --c) {
            const size_t child = size_t(children[size_t(c)]);
            __builtin_prefetch(&ids[child]);
            __builtin_prefetch(&parentIDs[child]);
            __builtin_prefetch(&start[child]);
            stack.push_back({int(child), node});
        }
    }
    tree->addTopLevelItems(topItems);
    tree->setUpdatesEnabled(true);
}

QTreeWidgetItem *TkoTreeDataController::FindNodeByID(int32_t aID) const
{
    if (aID == -1 || !m_treeView)
        return nullptr;
    for (QTreeWidgetItemIterator it(m_treeView); *it; ++it)
        if (const RecordNode *node = RecordNodeOf(*it); node && node->m_id == aID)
            return *it;
    return nullptr;
}

int32_t TkoTreeDataController::GetSelectedNodeID() const
{
    if (!m_treeView || !m_treeView->currentItem())
        return -1;
    return RecordOf(m_treeView->currentItem()).ID;
}

void TkoTreeDataController::SetSelectedNodeID(int32_t aID)
{
    if (QTreeWidgetItem *node = FindNodeByID(aID))
        m_treeView->setCurrentItem(node);
}

void TkoTreeDataController::SelectionChanged(QTreeWidgetItem *aCurrent)
{
    if (RecordNodeOf(aCurrent) && m_dataSource && m_dataSource->GetDataSet()) {
        try {
            m_dataSource->GetDataSet()->Locate(m_fieldNameID, RecordOf(aCurrent).ID);
        } catch (const std::exception &e) {
            qWarning("TkoTreeDataController: %s", e.what());
        }
    }
    TriggerOnChangeSelectedNode(aCurrent);
}

void TkoTreeDataController::TriggerOnChangeSelectedNode(QTreeWidgetItem *aNode)
{
    if (OnChangeSelectedNode)
        OnChangeSelectedNode(this, aNode);
}
