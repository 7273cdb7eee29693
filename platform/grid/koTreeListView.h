#pragma once

#include "koGridColumn.h"
#include "koGridExport.h"
#include "koGridSortFilterModel.h"

#include <QSet>
#include "koGridTreeViewBase.h"

#include <functional>
#include <memory>

class DataSet;
class GridDataModel;
class TreeListModel;
class QMenu;

// A tree list over the records of a data source: a key field, a parent field and a root value make the tree;
// columns of the grid's cell kinds; sorting of siblings with Czech collation; incremental search that opens the
// nodes above a match; a categorized look; its layout as data. The focused node and the dataset's cursor follow
// each other. Nodes are named by their dataset row (0-based, -1 for none).
class KOGRID_EXPORT TreeListView : public GridTreeViewBase
{
    Q_OBJECT

public:
    explicit TreeListView(QWidget *parent = nullptr);
    ~TreeListView() override;

    GridDataModel *DataModel() const { return m_data; }
    TreeListModel *TreeModel() const { return m_tree; }

    void SetKeyField(const QString &field);
    void SetParentField(const QString &field);
    void SetRootValue(const QVariant &value);
    void SetCategorized(bool on);
    void SetCategoryColumn(int column);
    // Columns share the width of the tree.
    void SetColumnAutoWidth(bool on);

    int ColumnCount() const;
    GridColumn &Column(int index);
    int ColumnIndex(const QString &name) const;
    GridColumn &AddColumn(const GridColumn &column);
    void SetColumnVisible(int column, bool visible);
    QList<int> VisibleColumns() const;
    void BestFitAll();
    void SetCellAutoHeight(bool on);
    QString DisplayText(int row, int column) const;

    void SetSortKeys(const QList<GridSortKey> &keys) override;
    // The header menu: sorting, the column chooser and best fit.
    std::unique_ptr<QMenu> CreateHeaderMenu(int column) override;
    void SetIncSearchColumn(int column) { m_incSearchColumn = column; }
    bool IncSearch(const QString &text);

    // Node operations.
    int FocusedNode() const;
    void FocusNode(int row);
    bool HasChildren(int row) const;
    int ParentNode(int row) const;
    int NextSibling(int row) const;
    int PrevSibling(int row) const;
    int TopVisibleNode() const;
    void FocusTopNode();
    std::vector<int> DepthFirst() const;
    int Depth(int row) const;
    int RecordRowOf(const QModelIndex &index) const override;
    bool CellsAutoHeight() const override { return m_cellAutoHeight; }

    QByteArray SaveLayout() const;
    bool RestoreLayout(const QByteArray &layout);

    std::function<void(int previousRow, int row)> onFocusedNodeChanged;
    // A drop of grid rows (or tree nodes) onto a node: the node under the cursor, the source view and its
    // dataset rows. Returning false refuses the drop.
    std::function<bool(int targetRow, QWidget *sourceView, const QList<int> &sourceRows)> onDrop;
    // While dragging over the tree: whether a drop on that node would be taken (default: any node).
    std::function<bool(int targetRow, QWidget *sourceView)> onDragOver;
    // The node under a point of the viewport, or -1.
    int NodeAt(const QPoint &viewportPoint) const;
    std::function<void(const QString &message)> onError;

signals:
    void FocusedNodeChanged(int previousRow, int row);

protected:
    void keyboardSearch(const QString &search) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    QModelIndex IndexOfRecord(int row, int column) const override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void FollowDataSet() override;
    void SaveExpanded();
    void RestoreExpanded();
    void SpanCategoryRows();
    void ApplyColumns();

    GridDataModel *m_data;
    TreeListModel *m_tree;
    QSet<QString> m_expanded;
    bool m_spansSet = false; // category rows were spanned since the last reset
    bool m_cellAutoHeight = false;
    int m_incSearchColumn = -1;
    int m_lastFocused = -1;
    QString m_searchText;
    qint64 m_searchTime = 0;
    QList<int> m_order;
};
