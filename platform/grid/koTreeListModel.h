#pragma once

#include "koGridExport.h"
#include "koGridSortFilterModel.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <QVariant>

#include <vector>

class GridDataModel;

// Shows the rows of a grid data model as a tree: each row names its parent by a parent field that holds the key
// field of another row. Rows whose parent is the root value, names no row, or would close a cycle are top-level
// nodes. Children are in the dataset's order, or sorted by the sort keys (Czech collation for texts). Every change
// of the rows rebuilds the tree (the view keeps its expanded nodes by key).
class KOGRID_EXPORT TreeListModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit TreeListModel(GridDataModel *source, QObject *parent = nullptr);
    ~TreeListModel() override;

    void SetKeyField(const QString &field);
    void SetParentField(const QString &field);
    void SetRootValue(const QVariant &value);
    QString KeyField() const { return m_keyField; }
    QString ParentField() const { return m_parentField; }
    void SetSortKeys(const QList<GridSortKey> &keys);
    QList<GridSortKey> SortKeys() const { return m_sortKeys; }
    // Categorized look: nodes with children are drawn bold as category rows; with a category column such a row
    // shows that column's text in its first cell.
    void SetCategorized(bool on);
    void SetCategoryColumn(int column);
    bool IsCategoryRow(int row) const { return m_categorized && row >= 0 && !ChildrenOf(row).empty(); }

    // Nodes are named by their dataset row.
    QModelIndex IndexOfRow(int row, int column = 0) const;
    int RowOf(const QModelIndex &index) const;
    int ParentOf(int row) const;               // -1 for a top-level node
    const std::vector<int> &ChildrenOf(int row) const; // row -1: the top-level nodes
    QVariant KeyOf(int row) const;
    // Every node in display order, depth first.
    std::vector<int> DepthFirst() const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;

private:
    struct Node {
        int parent = -1;
        int position = 0;
        std::vector<int> children;
    };
    void Rebuild();
    void Build();
    void SortChildren(std::vector<int> &children) const;

    GridDataModel *m_source;
    QString m_keyField;
    QString m_parentField;
    QVariant m_rootValue = -1;
    QList<GridSortKey> m_sortKeys;
    bool m_categorized = false;
    int m_categoryColumn = -1;
    std::vector<Node> m_nodes;
    std::vector<int> m_top;
};
