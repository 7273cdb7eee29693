#pragma once

#include "koGridColumn.h"
#include "koGridExport.h"
#include "koGridSortFilterModel.h"
#include "koGridStyle.h"

#include <QFont>
#include <QPointer>
#include <QSet>
#include "koGridTreeViewBase.h"

#include <functional>

class DataSet;
class GridDataModel;
class GridFilterDialog;
class GridGroupModel;
class GridNestedLevel;
class GridView;
class QMenu;

// What lies under a point of a grid view.
struct KOGRID_EXPORT GridHitInfo {
    enum Area { None, Cell, GroupRow, Header, Indicator };
    Area area = None;
    int row = -1;    // the dataset row of a record, -1 elsewhere
    int column = -1; // the column (index into the columns), -1 elsewhere
    QModelIndex index;
    // The view whose record and column these are: the view hit, or the detail view nested in it on its rows.
    GridView *view = nullptr;
};

// An entry of the header pop-up menu beyond sorting, grouping and column choice. Entries with a submenu caption
// are gathered under that submenu. Registered once per process; every grid's header menu shows them.
struct KOGRID_EXPORT GridHeaderOperation {
    QString caption;
    QString submenu;
    std::function<void(GridView *view)> run;
};
KOGRID_EXPORT void RegisterGridHeaderOperation(const GridHeaderOperation &operation);
KOGRID_EXPORT QList<GridHeaderOperation> GridHeaderOperations();

// A grid view over the records of a data source: columns of several cell kinds, multi-column sorting with Czech
// collation, grouping with expandable group rows, a filter of conditions per column, incremental search, and
// its layout as data. The focused row and the dataset's cursor follow each other. Rows named in handlers and
// calls are dataset rows (0-based, the dataset's visible order).
class KOGRID_EXPORT GridView : public GridTreeViewBase
{
    Q_OBJECT

public:
    explicit GridView(QWidget *parent = nullptr);
    ~GridView() override;

    // Data.
    GridDataModel *DataModel() const { return m_data; }
    GridSortFilterModel *SortModel() const { return m_sort; }
    GridGroupModel *GroupModel() const { return m_group; }

    // A detail view shown nested: its records appear as child rows under the records of this view whose
    // masterKeyField value equals their detailKeyField value, with the detail's columns, styles and handlers;
    // null shows none. The detail view itself is not shown while nested.
    void SetNestedView(GridView *detail, const QString &masterKeyField = QString(),
                       const QString &detailKeyField = QString());
    GridView *NestedView() const;
    // The view showing this view's records: itself, or the master view it is nested in.
    GridView *HostView() const;
    // The nested detail records shown under a record (a dataset row), as the detail's dataset rows in order.
    QList<int> NestedRowsOf(int row) const;

    // Columns.
    int ColumnCount() const;
    GridColumn &Column(int index);
    int ColumnIndex(const QString &name) const;
    GridColumn &AddColumn(const GridColumn &column);
    void SetColumnVisible(int column, bool visible);
    bool ColumnVisible(int column) const;
    // Column indexes of the visible columns in their shown order.
    QList<int> VisibleColumns() const;
    void BestFit(int column);
    void BestFitAll();
    // All columns share the view's width out evenly (lists of one or two columns).
    void SetColumnAutoWidth(bool on);
    // Columns keep their own widths, each at least as wide as its heading, and the last shown column takes the
    // rest of the view's width; off: the widths as set, nothing stretched.
    void SetKeepColumnWidths(bool on);
    bool KeepColumnWidths() const { return m_keepColumnWidths; }
    // The width a column's heading needs to be read whole.
    int HeadingWidth(int column) const;
    void SetHeaderVisible(bool on) { setHeaderHidden(!on); }
    // Rows grow to hold memo texts; off: every row has one text line.
    void SetCellAutoHeight(bool on);
    bool CellAutoHeight() const { return m_cellAutoHeight; }
    // The text a column shows for a dataset row.
    QString DisplayText(int row, int column) const;
    // Preview row: the text of a column shown under each record across the columns, wrapped on up to maxLines
    // lines; -1 switches it off. The column is not shown as a column of its own while it is the preview.
    void SetPreviewColumn(int column, int maxLines = 3);
    int PreviewColumn() const { return m_previewColumn; }
    // The rectangle of a record's preview row in viewport coordinates; empty without a preview.
    QRect PreviewRect(int row) const;

    // Sorting, grouping, filtering.
    QList<GridSortKey> SortKeys() const { return m_sortKeys; }
    void SetSortKeys(const QList<GridSortKey> &keys) override;
    void SetCompareHandler(GridCompareHandler handler);
    QList<int> GroupColumns() const;
    void SetGroupColumns(const QList<int> &columns);
    QList<GridFilterCondition> FilterConditions() const;
    void SetFilterConditions(const QList<GridFilterCondition> &conditions);
    void ExpandAll() { expandAll(); }

    // Incremental search on a column: typed text finds the next row whose text starts with it.
    void SetIncSearchColumn(int column) { m_incSearchColumn = column; }
    int IncSearchColumn() const { return m_incSearchColumn; }
    bool IncSearch(const QString &text);

    // Cursor and data controller.
    // The dataset row of the focused record; -1 on a group row, a nested detail row or when empty.
    int FocusedRow() const;
    bool FocusedRowIsGroup() const;
    void FocusRow(int row);
    int RecordCountShown() const; // records after the grid's own filter
    void First();
    void Prior();
    void Next();
    void Last();
    bool IsFirst() const;
    bool IsLast() const;
    bool LocateByID(qint64 id);
    // Records in the shown order (groups expanded), as dataset rows.
    QList<int> RowsInOrder() const;
    int RecordRowOf(const QModelIndex &index) const override { return DataRowOf(index); }
    bool CellsAutoHeight() const override { return m_cellAutoHeight; }

    GridHitInfo HitTest(const QPoint &viewportPoint) const;
    QRect CellRect(int row, int column) const; // viewport coordinates (of the host view while nested)
    void RepaintRow(int row);

    // Layout: column order, widths and visibility, sorting, grouping and the filter.
    QByteArray SaveLayout() const;
    // Restores what still matches the columns; returns false (and changes nothing) for a damaged layout.
    bool RestoreLayout(const QByteArray &layout);

    // Events.
    std::function<void(int previousRow, int row)> onFocusedRecordChanged;
    std::function<void(QKeyEvent *event, bool &handled)> onKeyDown;
    std::function<void(int row, int column)> onCellClick;
    std::function<void(int row, int column)> onCellDblClick;
    std::function<void(const GridHitInfo &hit, QMouseEvent *event)> onMouseMove;
    std::function<void(const GridHitInfo &hit, QMouseEvent *event)> onMouseUp;
    std::function<void(int row, int column, GridCellStyle &style)> onGetContentStyle;
    // The style of every record cell, before the per-row handler; null for the view's own look.
    void SetContentStyle(const GridCellStyle *style)
    {
        m_contentStyle = style;
        doItemsLayout();
    }
    const GridCellStyle *ContentStyle() const { return m_contentStyle; }
    // Custom draw of a cell or group row (row -1, IsGroup in the index); set done to skip the default drawing.
    // A refused move of the dataset (a failed auto-post): the message for the user. Without a handler it is logged.
    std::function<void(const QString &message)> onError;
    std::function<void(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index, bool &done)>
        onCustomDrawCell;

    // Filter panel under the rows: the grid's filter as text, with a check box that switches it off and on.
    void SetFilterPanelVisible(bool on);
    bool FilterPanelVisible() const { return m_filterPanel != nullptr; }
    QString FilterText() const;
    bool FilterActive() const { return m_filterActive; }
    // The filter builder for this view, opened window-modal without waiting (OK applies the filter); it deletes
    // itself when closed.
    GridFilterDialog *ShowFilterDialog();
    void SetFilterActive(bool on);

    // Footer with summaries: the number of records shown, under the given columns.
    void SetFooterVisible(bool on);
    bool FooterVisible() const { return m_footer != nullptr; }
    void SetFooterSummaryColumns(const QList<int> &columns);
    QList<int> FooterSummaryColumns() const { return m_footerColumns; }
    QString FooterText(int column) const;
    // Custom draw of a footer cell; set done to skip the default drawing.
    std::function<void(QPainter *painter, const QRect &rect, int column, const QString &text, bool &done)>
        onCustomDrawFooterCell;

    // The header menu, for tests and the component layer.
    std::unique_ptr<QMenu> CreateHeaderMenu(int column) override;

signals:
    void FocusedRecordChanged(int previousRow, int row);
    void FilterChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    int BottomHeight() const override;
    void PlaceBottom(const QRect &viewportRect, int indicatorWidth) override;
    void keyboardSearch(const QString &search) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    QModelIndex IndexOfRecord(int row, int column) const override;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    friend class GridCellDelegate;
    friend class GridFooter;
    friend class GridNestedLevel;
    bool IsNestedRow(const QModelIndex &index) const;
    GridNestedLevel *NestedInLevel() const; // the level that shows this view nested in its master, or null
    void DrawNestedRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void ApplySort();
    QList<GridSortKey> SortKeysFor(const QList<int> &groupColumns) const;
    void ApplyColumns();
    void UpdateUniformRowHeights();
    void FollowDataSet() override;
    void SaveExpanded();
    void RestoreExpanded();
    void SpanGroupRows(const QModelIndex &parent);
    void OpenFocusedGroups();
    // A record moving within its group or to another one: the laid-out rows follow it in place.
    void PrepareRowMove(const QModelIndex &from, int first, int last, const QModelIndex &to);
    void PlaceMovedRow(const QModelIndex &from, int first, const QModelIndex &to, int destination);
    bool RelinkRows(const QModelIndex &parent, int from, int to, int change);
    QModelIndex IndexOfDataRow(int row, int column = 0) const;
    bool SameAsAbove(const QModelIndex &index) const;
    int DataRowOf(const QModelIndex &index) const;
    QModelIndex FirstRecordIndex(bool last) const;
    QModelIndex NeighbourRecordIndex(const QModelIndex &aIndex, bool forward) const;
    void ReportError(const QString &message);
    void RefreshFilterPanel();
    void SyncColumnsFromHeader();

    GridDataModel *m_data;
    GridSortFilterModel *m_sort;
    GridGroupModel *m_group;
    QList<GridSortKey> m_sortKeys;
    QSet<QString> m_expanded;
    bool m_cellAutoHeight = false;
    bool m_keepColumnWidths = false;
    int m_incSearchColumn = -1;
    int m_lastFocusedRow = -1;
    QString m_searchText;
    qint64 m_searchTime = 0;
    QList<int> m_order;        // column indexes in their shown order
    QWidget *m_footer = nullptr;
    QWidget *m_filterPanel = nullptr;
    bool m_filterActive = true;
    QList<GridFilterCondition> m_filter; // the filter, also while switched off
    const GridCellStyle *m_contentStyle = nullptr;
    QList<int> m_footerColumns;
    int m_previewColumn = -1;
    int m_previewMaxLines = 3;
    GridNestedLevel *m_nested = nullptr;
    QPointer<GridView> m_nestedIn; // the master this view is nested in
    bool m_rowMoveInPlace = false; // while the model moves a row: the laid-out rows follow it in place
    int PreviewHeight(const QModelIndex &index) const;
    int PreviewLeft(const QModelIndex &index) const;
};
