#pragma once

#include "koGridExport.h"

#include <QTreeView>

#include <functional>
#include <memory>

class DataSet;
class DataSource;
class GridColumn;
class GridDataModel;
class QMenu;
struct GridSortKey;

// What grid views and tree lists share around their rows: bands (captions above groups of columns, which can be
// hidden) and the indicator column left of the rows (a mark at the focused record, an editing mark, a corner
// cell and cells that handlers may draw). Subclasses name the dataset row of an index and may put widgets under
// the rows (footer, filter panel).
class KOGRID_EXPORT GridTreeViewBase : public QTreeView
{
    Q_OBJECT

public:
    explicit GridTreeViewBase(QWidget *parent = nullptr);
    ~GridTreeViewBase() override;

    // The data source of the records (null for none) and its dataset. The focused record follows the dataset's
    // cursor; a change of the dataset's state redraws the indicator.
    DataSource *GetDataSource() const;
    void SetDataSource(DataSource *source);
    DataSet *GetDataSet() const;
    // The order of the records: by the keys' columns in turn (empty: the dataset's order).
    virtual void SetSortKeys(const QList<GridSortKey> &keys) = 0;

    struct Band {
        QString caption;
        QList<int> columns;
    };
    void SetBands(const QList<Band> &bands);
    QList<Band> Bands() const { return m_bands; }
    void SetBandHeadersVisible(bool on);
    bool BandHeadersVisible() const { return m_bandHeader != nullptr; }
    // The band's span over its visible columns in viewport coordinates; empty when none is visible.
    QRect BandRect(int band) const;

    void SetIndicatorVisible(bool on);
    bool IndicatorVisible() const { return m_indicator != nullptr; }
    // The corner cell above the indicator (filled and raised by default); set done to skip the default drawing.
    std::function<void(QPainter *painter, const QRect &rect, bool &done)> onCustomDrawIndicatorHeader;
    // Custom draw of the indicator cell of a record (dataset row); set done to skip the default mark.
    std::function<void(QPainter *painter, const QRect &rect, int row, bool &done)> onCustomDrawIndicatorCell;
    // A mouse press on the indicator header (the top-left corner cell).
    std::function<void()> onIndicatorHeaderMouseDown;

    // The most levels above a row that are opened to show it: QTreeView opens every level above a row it scrolls
    // to and lays the open levels out recursively, so a chain of tens of thousands of levels would exhaust the
    // stack. A deeper row becomes current without being scrolled to; "*" opens at most this many levels.
    static constexpr int MaxOpenedLevels = 1000;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

    // The dataset row of a record's index, -1 for any other row.
    virtual int RecordRowOf(const QModelIndex &index) const = 0;
    // The column behind a view column (its kind, formats and per-row handlers), or null; whether rows grow to
    // hold memo texts; how far a row's first cell is indented (tree levels).
    virtual const GridColumn *CellColumn(int column) const;
    // The header's pop-up menu for a column (-1: beside the columns); null for none.
    virtual std::unique_ptr<QMenu> CreateHeaderMenu(int column);
    virtual bool CellsAutoHeight() const { return false; }
    int IndentOf(const QModelIndex &index) const;
    // A press in a button cell of a record: the button's click handler runs when the button is shown, enabled and
    // under the point (also in a read-only view). Returns whether a button was clicked.
    bool ClickCellButton(const QModelIndex &index, const QPoint &viewportPoint);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // What every view over records sets up alike: its model over the records' data model, the cell delegate of
    // the column kinds, whole-row single selection without editing, dragging, a movable header whose widths go
    // back to the columns, and the header menu.
    void SetUpRecordView(QAbstractItemModel *model, GridDataModel *records);
    GridDataModel *Records() const { return m_records; }
    // The focus moves to the record at the dataset's cursor.
    virtual void FollowDataSet() = 0;
    // The header menu's sorting items for a column: ascending, descending, no sorting, then a separator.
    void AddSortItems(QMenu *menu, int column);
    // While set, header changes come from code and are not written back to the columns.
    bool m_applyingColumns = false;
    // The visual index of the last section not hidden; -1 when none is shown.
    int LastShownSection() const;

    // The focused record and the dataset's cursor follow each other. The index of a dataset row (null when it
    // is not shown); the cursor is followed when it moves; a focused record moves the cursor, and a refused move
    // (a failed auto-post) puts the focus back and returns the message.
    virtual QModelIndex IndexOfRecord(int row, int column) const;
    void FollowRecordCursor();
    bool FollowingCursor() const { return m_following; }
    QString MoveRecordCursor(int row);

    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    // Height of what the subclass shows under the rows, and its placing under the viewport.
    virtual int BottomHeight() const { return 0; }
    virtual void PlaceBottom(const QRect &, int) {}
    void UpdateDecorations();

private:
    friend class GridBandHeader;
    friend class GridIndicator;

    GridDataModel *m_records = nullptr;
    bool m_following = false;
    QWidget *m_bandHeader = nullptr;
    QWidget *m_indicator = nullptr;
    QList<Band> m_bands;
    bool m_inGeometries = false;
};
