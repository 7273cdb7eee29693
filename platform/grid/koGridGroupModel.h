#pragma once

#include "koGridExport.h"

#include <QAbstractItemModel>
#include <QList>
#include <QPointer>

#include <memory>
#include <vector>

// Turns the sorted rows of a grid into group rows by one or more columns (visible or hidden). The source must
// be sorted by the grouping columns first (GridView arranges that); equal neighbouring values form a group.
// Without grouping the model passes the source's rows through one to one and forwards its changes in place;
// with grouping every change of the source rebuilds the groups (the view keeps their expanded state by path).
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
        Node *parent = nullptr;
        int level = -1;
        int row = 0;   // position under its parent
        int count = 0; // records below
        QString text;
        QString path;
        std::vector<std::unique_ptr<Node>> groups;
        std::vector<int> rows; // source rows, on the deepest level
    };

    void Connect();
    void Rebuild();
    void BuildGroups();
    Node *NodeOf(const QModelIndex &index) const; // the group node an index names, or null
    bool Leaves(const Node *node) const { return node->level == int(m_groupColumns.size()) - 1; }

    QPointer<QAbstractItemModel> m_source;
    QList<QMetaObject::Connection> m_connections;
    QList<int> m_groupColumns;
    std::unique_ptr<Node> m_root;
    std::vector<std::pair<Node *, int>> m_placeOf; // per source row: its group and position, when grouped
};
