#include "koTreeDataController.h"

#include <koDataSet.h>
#include <koDataSrc.h>
#include <koTreeLinks.h>

#include <QHash>

#include <vector>

namespace {
constexpr int RecordRole = Qt::UserRole + 77;
}

Q_DECLARE_METATYPE(TkoTreeNodeRecord)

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
    return aNode ? aNode->data(0, RecordRole).value<TkoTreeNodeRecord>() : TkoTreeNodeRecord{};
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
    std::vector<TkoTreeNodeRecord> records;
    records.reserve(size_t(ds->RecordCount()));
    ds->DisableControls();
    try {
        ds->First();
        while (!ds->Eof()) {
            records.push_back({idField->AsInteger(), parentField->AsInteger(), captionField->AsString()});
            ds->Next();
        }
    } catch (...) {
        ds->EnableControls();
        throw;
    }
    ds->EnableControls();
    const int count = int(records.size());
    QHash<int32_t, int> firstWithID;
    firstWithID.reserve(count);
    for (int i = count - 1; i >= 0; --i)
        firstWithID[records[size_t(i)].ID] = i;
    std::vector<int> parent(static_cast<size_t>(count), -1);
    for (int i = 0; i < count; ++i)
        parent[size_t(i)] = firstWithID.value(records[size_t(i)].ParentID, -1);
    parent = AcyclicParents(std::move(parent));

    QTreeWidget *tree = m_treeView;
    const QSignalBlocker blocker(tree);
    tree->setUpdatesEnabled(false);
    tree->clear();
    std::vector<QTreeWidgetItem *> items(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto *item = new QTreeWidgetItem(QStringList{records[size_t(i)].Caption});
        item->setData(0, RecordRole, QVariant::fromValue(records[size_t(i)]));
        items[size_t(i)] = item;
    }
    QList<QTreeWidgetItem *> top;
    std::vector<int> level;
    std::vector<QList<QTreeWidgetItem *>> children(static_cast<size_t>(count));
    std::vector<std::vector<int>> childRows(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int p = parent[size_t(i)];
        if (p < 0) {
            top << items[size_t(i)];
            level.push_back(i);
        } else {
            children[size_t(p)] << items[size_t(i)];
            childRows[size_t(p)].push_back(i);
        }
    }
    // From the top down: a node added to its parent has no children yet, so adding does not walk a subtree.
    while (!level.empty()) {
        std::vector<int> next;
        for (int i : level) {
            if (children[size_t(i)].isEmpty())
                continue;
            items[size_t(i)]->addChildren(children[size_t(i)]);
            next.insert(next.end(), childRows[size_t(i)].begin(), childRows[size_t(i)].end());
        }
        level = std::move(next);
    }
    tree->addTopLevelItems(top);
    tree->setUpdatesEnabled(true);
}

QTreeWidgetItem *TkoTreeDataController::FindNodeByID(int32_t aID) const
{
    if (aID == -1 || !m_treeView)
        return nullptr;
    for (QTreeWidgetItemIterator it(m_treeView); *it; ++it)
        if (RecordOf(*it).ID == aID && (*it)->data(0, RecordRole).isValid())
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
    if (aCurrent && aCurrent->data(0, RecordRole).isValid() && m_dataSource && m_dataSource->GetDataSet()) {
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
