#pragma once

#include "koCompExport.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTreeWidget>

#include <cstdint>
#include <functional>

class DataSource;

// The record a node of the controller's tree carries; it lives in the node, so it goes with the node.
struct TkoTreeNodeRecord {
    int32_t ID = -1;
    int32_t ParentID = -1;
    QString Caption;
};

using TkoChangeSelectedNodeEvent = std::function<void(QObject *aSender, QTreeWidgetItem *aNode)>;

// Fills a tree widget from a data set with an ID, a parent ID and a caption field, and keeps the data set's
// current record in step with the selected node.
class KOCOMP_EXPORT TkoTreeDataController : public QObject
{
    Q_OBJECT

public:
    explicit TkoTreeDataController(QObject *aParent = nullptr);
    ~TkoTreeDataController() override;

    DataSource *GetDataSource() const { return m_dataSource; }
    void SetDataSource(DataSource *aSource);
    QTreeWidget *TreeView() const { return m_treeView; }
    void SetTreeView(QTreeWidget *aTreeView);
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

    QTreeWidgetItem *FindNodeByID(int32_t aID) const;
    int32_t GetSelectedNodeID() const;
    void SetSelectedNodeID(int32_t aID);
    static TkoTreeNodeRecord RecordOf(const QTreeWidgetItem *aNode);

protected:
    virtual void TriggerOnChangeSelectedNode(QTreeWidgetItem *aNode);

private:
    void SelectionChanged(QTreeWidgetItem *aCurrent);

    QPointer<DataSource> m_dataSource;
    QPointer<QTreeWidget> m_treeView;
    QMetaObject::Connection m_selectionConnection;
    QString m_fieldNameID;
    QString m_fieldNameParentID;
    QString m_fieldNameCaption;
    bool m_loading = false;
};
