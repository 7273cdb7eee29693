#pragma once

#include "koCompExport.h"

#include <QModelIndex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTreeView>

#include <cstdint>
#include <functional>

class DataSource;
class TkoTreeDataModel;

// The record a node of the controller's tree carries; the controller's model holds it until the next reload.
struct TkoTreeNodeRecord {
    int32_t ID = -1;
    int32_t ParentID = -1;
    QString Caption;
};

// A node is an index of the controller's model; an invalid index for no node.
using TkoChangeSelectedNodeEvent = std::function<void(QObject *aSender, const QModelIndex &aNode)>;

// Fills a tree view from a data set with an ID, a parent ID and a caption field, and keeps the data set's current
// record in step with the selected node. The view shows the controller's own model, whose nodes are made only as
// the view asks for them, so a reload costs the reading of the rows and hardly more, however large the tree.
class KOCOMP_EXPORT TkoTreeDataController : public QObject
{
    Q_OBJECT

public:
    explicit TkoTreeDataController(QObject *aParent = nullptr);
    ~TkoTreeDataController() override;

    DataSource *GetDataSource() const { return m_dataSource; }
    void SetDataSource(DataSource *aSource);
    QTreeView *TreeView() const { return m_treeView; }
    // The view is given the controller's model; a view set before loses it.
    void SetTreeView(QTreeView *aTreeView);
    QString FieldNameID() const { return m_fieldNameID; }
    void SetFieldNameID(const QString &aName);
    QString FieldNameParentID() const { return m_fieldNameParentID; }
    void SetFieldNameParentID(const QString &aName);
    QString FieldNameCaption() const { return m_fieldNameCaption; }
    void SetFieldNameCaption(const QString &aName);

    TkoChangeSelectedNodeEvent OnChangeSelectedNode;

    // While the form is loading nothing reloads; the form calls ReloadTree after loading.
    void SetLoading(bool aLoading) { m_loading = aLoading; }
    // Rebuilds the tree: a node per row in row order, each under the node its parent ID names, unless that
    // would put it below itself (a cycle in the data, left in place); unknown parents leave a node at the top.
    // Linear in the rows, whatever the shape of the tree. The data set ends after its last row.
    void ReloadTree();

    QAbstractItemModel *Model() const;
    // The first node in tree order with the ID; no node for -1 or when none has it.
    QModelIndex FindNodeByID(int32_t aID) const;
    int32_t GetSelectedNodeID() const;
    void SetSelectedNodeID(int32_t aID);
    // The node's record; an empty one (IDs -1) for no node or an index of another model.
    static TkoTreeNodeRecord RecordOf(const QModelIndex &aNode);

protected:
    virtual void TriggerOnChangeSelectedNode(const QModelIndex &aNode);

private:
    void SelectionChanged(const QModelIndex &aCurrent);

    TkoTreeDataModel *m_model;
    QPointer<DataSource> m_dataSource;
    QPointer<QTreeView> m_treeView;
    QMetaObject::Connection m_selectionConnection;
    QString m_fieldNameID;
    QString m_fieldNameParentID;
    QString m_fieldNameCaption;
    bool m_loading = false;
};
