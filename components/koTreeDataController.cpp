#include "koTreeDataController.h"

#include <koDataSet.h>
#include <koDataSrc.h>
#include <koTreeLinks.h>

#include <QHash>

#include <algorithm>
#include <vector>

namespace {

// A node of the controller: the record's IDs live in the node itself, its caption is the node's text, so a
// reload of many nodes makes no block per node beyond what the tree widget makes for any node.
class RecordNode : public QTreeWidgetItem
{
public:
    static constexpr int Type = QTreeWidgetItem::UserType + 77;
    RecordNode(const QString &caption, int32_t id, int32_t parentID)
        : QTreeWidgetItem(Type), m_id(id), m_parentID(parentID)
    {
        setText(0, caption);
    }
    int32_t m_id;
    int32_t m_parentID;
};

const RecordNode *RecordNodeOf(const QTreeWidgetItem *node)
{
    return node && node->type() == RecordNode::Type ? static_cast<const RecordNode *>(node) : nullptr;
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
    std::vector<QString> captions;
    ids.reserve(size_t(ds->RecordCount()));
    parentIDs.reserve(size_t(ds->RecordCount()));
    captions.reserve(size_t(ds->RecordCount()));
    ds->DisableControls();
    try {
        ds->First();
        while (!ds->Eof()) {
            ids.push_back(idField->AsInteger());
            parentIDs.push_back(parentField->AsInteger());
            captions.push_back(captionField->AsString());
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
    // Nodes are made and linked in display order (depth first): a node linked to its parent has no children yet,
    // so linking never walks a subtree, and the nodes lie in memory in the order the tree is walked and freed.
    std::vector<int> order;
    order.reserve(size_t(count));
    std::vector<int> stack(top.rbegin(), top.rend());
    while (!stack.empty()) {
        const int row = stack.back();
        stack.pop_back();
        order.push_back(row);
        for (int c = start[size_t(row) + 1] - 1; c >= start[size_t(row)]; --c)
            stack.push_back(children[size_t(c)]);
    }

    QTreeWidget *tree = m_treeView;
    const QSignalBlocker blocker(tree);
    tree->setUpdatesEnabled(false);
    tree->clear();
    std::vector<QTreeWidgetItem *> items(static_cast<size_t>(count));
    for (int row : order) {
        // A copy of its own, made here, keeps the caption next to its node.
        const QString &caption = captions[size_t(row)];
        items[size_t(row)] = new RecordNode(QString(caption.constData(), caption.size()), ids[size_t(row)],
                                            parentIDs[size_t(row)]);
    }
    QList<QTreeWidgetItem *> kids;
    for (int row : order) {
        if (start[size_t(row)] == start[size_t(row) + 1])
            continue;
        kids.clear();
        for (int c = start[size_t(row)]; c < start[size_t(row) + 1]; ++c)
            kids << items[size_t(children[size_t(c)])];
        items[size_t(row)]->addChildren(kids);
    }
    QList<QTreeWidgetItem *> topItems;
    topItems.reserve(qsizetype(top.size()));
    for (int row : top)
        topItems << items[size_t(row)];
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
