#pragma once

#include "koGridExport.h"
#include "koGridSortFilterModel.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QPointer>
#include <QVariant>

#include <span>
#include <vector>

class DataSet;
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
    bool Categorized() const { return m_categorized; }
    bool IsCategoryRow(int row) const { return m_categorized && row >= 0 && !ChildrenOf(row).empty(); }

    // Nodes are named by their dataset row.
    QModelIndex IndexOfRow(int row, int column = 0) const;
    int RowOf(const QModelIndex &index) const;
    int NodeCount() const { return int(m_parent.size()); }
    int ParentOf(int row) const;               // -1 for a top-level node
    std::span<const int> ChildrenOf(int row) const; // row -1: the top-level nodes
    QVariant KeyOf(int row) const;
    // The first node whose key reads as the text, or -1.
    int RowOfKey(const QString &key) const;
    // Every node in display order, depth first.
    std::vector<int> DepthFirst() const;
    // The indexes held as persistent (by the view: the open nodes among them).
    QModelIndexList PersistentIndexes() const { return persistentIndexList(); }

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
    void Rebuild();
    void Build();
    void ParentRows(DataSet *ds, int rows, int keyField, int parentField);
    template <typename Key>
    void LinkIntegerKeys(int rows, const Key *keys, const Key *parentKeys);
    void IndexTextKeys(DataSet *ds, int rows, int keyField);
    int RowOfIntegerKey(qint64 key) const;
    void SortChildren(std::span<int> children) const;

    GridDataModel *m_source;
    QString m_keyField;
    QString m_parentField;
    QVariant m_rootValue = -1;
    QList<GridSortKey> m_sortKeys;
    bool m_categorized = false;
    int m_categoryColumn = -1;
    // The tree in flat arrays, one entry per dataset row: its parent and its position under it; the children of
    // row r are m_children[m_childStart[r] .. m_childStart[r + 1]). A reload of many nodes allocates a handful
    // of blocks, not a list per node.
    std::vector<int> m_parent;
    std::vector<int> m_position;
    std::vector<int> m_childStart;
    std::vector<int> m_children;
    std::vector<int> m_top;
    // Rows by key: integer keys in a table indexed by key (when they lie close together) or a hash, other keys
    // by their text.
    bool m_integerKeys = false;
    qint64 m_firstKey = 0;
    std::vector<int> m_rowByKey;
    QHash<qint64, int> m_rowByIntegerKey;
    QHash<QString, int> m_rowByTextKey;
    // Working space of a rebuild, kept so that the next rebuild of a large tree reuses its memory.
    std::vector<qint64> m_keyScratch;
    std::vector<qint64> m_parentKeyScratch;
};
