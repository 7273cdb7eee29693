#pragma once

#include "koGridExport.h"

#include <QAbstractItemModel>
#include <QList>
#include <QPointer>

#include <memory>
#include <vector>

// Rows shown as children of a record (the records of a detail view nested under their master record): how many
// a record has and what they hold. Records are named by their row in the group model's source.
class KOGRID_EXPORT GridChildRows
{
public:
    virtual ~GridChildRows() = default;
    virtual int ChildCount(int sourceRow) const = 0;
    virtual QVariant ChildData(int sourceRow, int child, int column, int role) const = 0;
};

// Turns the sorted rows of a grid into group rows by one or more columns (visible or hidden). The source must
// be sorted by the grouping columns first (GridView arranges that); equal neighbouring values form a group.
// Without grouping the model passes the source's rows through one to one and forwards its changes in place.
// With grouping, inserted and removed rows arrive as inserted and removed rows under their groups (a group is
// added with its first record and removed with its last); a resort of the source or a changed grouping value
// regroups as a layout change, which keeps the view's focused row, expanded groups and scroll position. A posted
// record that the sort model re-sorts alone stays where it is or moves within or between existing groups as a
// move of that one row: a post costs the same however many rows the grid holds.
class KOGRID_EXPORT GridGroupModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit GridGroupModel(QObject *parent = nullptr);
    ~GridGroupModel() override;

    void SetSourceModel(QAbstractItemModel *source);
    QAbstractItemModel *SourceModel() const { return m_source; }

    QList<int> GroupColumns() const { return m_groupColumns; }
    void SetGroupColumns(const QList<int> &columns);
    bool Grouped() const { return !m_groupColumns.isEmpty(); }

    // Mapping to and from the rows of the source (the sorted, filtered rows).
    int SourceRow(const QModelIndex &index) const; // -1 for a group row
    QModelIndex IndexOfSourceRow(int sourceRow, int column = 0) const;
    bool IsGroupRow(const QModelIndex &index) const;
    // The number of records under a group row (all levels), or 0.
    int RecordCount(const QModelIndex &index) const;

    // Child rows under records, from the given provider (null: records have no children).
    void SetChildRows(const GridChildRows *rows);
    // The children of a record were replaced: the oldCount rows it had go, the provider's present rows come.
    void ChildRowsChanged(int sourceRow, int oldCount);
    bool IsChildRow(const QModelIndex &index) const { return index.isValid() && (index.internalId() & 1u); }
    // The source row of the record a child row lies under, -1 for other rows.
    int ParentSourceRow(const QModelIndex &index) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex &index) const override;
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
        Node *parent = nullptr;
        int level = -1;
        int row = 0;   // position under its parent
        int count = 0; // records below
        QString text;
        QString value; // the grouping value (data text) of a group
        QString path;
        std::vector<std::unique_ptr<Node>> groups;
        std::vector<int> rows; // source rows, on the deepest level
    };

    void Connect();
    void SourceRowsInserted(int first, int last);
    void SourceRowsAboutToBeRemoved(int first, int last);
    void SourceRowsRemoved(int first, int last);
    void SourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);
    void SourceHeaderDataChanged(Qt::Orientation orientation, int first, int last);
    QVariantList HeaderShown(int section) const;
    void RememberHeader();
    void BeginRegroup();
    void EndRegroup();
    void SourceLayoutAboutToBeChanged();
    void SourceLayoutChanged();
    void MoveResortedRow(int from, int to);
    void RenumberMovedRow(int from, int to);
    Node *LeavesFor(int sourceRow) const;
    std::unique_ptr<Node> NewGroup(Node *parent, int level, int row, const QModelIndex &sourceCell,
                                   const QString &value) const;
    void InsertSourceRow(int sourceRow);
    void RemoveSourceRow(int sourceRow);
    bool StillInItsGroup(int sourceRow) const;
    void ShiftSourceRows(int from, int by);
    void Reindex(Node *leaves, size_t from);
    QModelIndex IndexOfNode(const Node *node) const;
    static int FirstSourceRow(const Node *node);
    void BuildGroups();
    Node *NodeOf(const QModelIndex &index) const; // the group node an index names, or null
    bool Leaves(const Node *node) const { return node->level == int(m_groupColumns.size()) - 1; }

    QPointer<QAbstractItemModel> m_source;
    QList<QMetaObject::Connection> m_connections;
    // What the views were last told the columns' captions show, per section (empty: not told yet).
    QList<QVariantList> m_toldHeader;
    QList<int> m_groupColumns;
    std::unique_ptr<Node> m_root;
    std::vector<std::pair<Node *, int>> m_placeOf; // per source row: its group and position, when grouped
    // Between the two halves of a regroup: what the view's persistent indexes named (a group path, or a record
    // as a persistent index of the source, which the source keeps up to date).
    struct Held {
        QString path;
        QPersistentModelIndex record;
        int column = 0;
    };
    QModelIndexList m_heldFrom;
    std::vector<Held> m_held;
    bool m_regrouping = false;
    // Between the two signals of the sort model's re-sort of one row: that row (source of the sort model) and
    // the row of ours it stood at; -1 when no such re-sort is under way.
    int m_resortedRecord = -1;
    int m_resortedFrom = -1;
    // Child rows are named by a handle of their record (odd internal ids): the record's persistent index, which
    // Qt keeps pointing at the record while rows come, go and move around it.
    const GridChildRows *m_children = nullptr;
    mutable QList<QPersistentModelIndex> m_childParents;
    quintptr ChildParentHandle(const QModelIndex &record) const;
    int m_countOverrideRow = -1; // while a record's children are replaced: the count the views still know
    int m_countOverride = 0;
};
