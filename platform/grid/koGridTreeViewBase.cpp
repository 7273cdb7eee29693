/*
 * Provides the grid's base tree view over a model whose rows stand for records of a GridDataModel,
 * with an optional band header above the column header and an optional indicator column left of
 * the rows; both are plain child widgets that updateGeometries places through the viewport
 * margins. The focus and the dataset's record cursor follow each other: FollowRecordCursor moves
 * the focus to the dataset's current row, MoveRecordCursor moves the dataset to a chosen row, and
 * the m_following flag stops each from echoing the other. Here CreateHeaderMenu and IndexOfRecord
 * give no menu and no index.
 */
#include "koGridTreeViewBase.h"

#include "koDataSet.h"
#include "koDataSrc.h"
#include "koGridCellDelegate.h"
#include "koGridColumn.h"
#include "koGridDataModel.h"
#include "koGridResStr.h"
#include "koGridSortFilterModel.h"

#include <QKeyEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyleOptionHeader>

#include <climits>
#include <exception>

// The band captions above the column header, each spanning its columns as they are shown now.
class GridBandHeader : public QWidget
{
public:
    explicit GridBandHeader(GridTreeViewBase *view) : QWidget(view), m_view(view) {}

protected:
    // Fills the strip with the button colour, then draws each band as one header section over its
    // shown columns; a band whose columns are all hidden gets no section. BandRect gives only the
    // horizontal extent, so the height is the strip's own.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().button());
        for (int b = 0; b < m_view->m_bands.size(); ++b) {
            const QRect span = m_view->BandRect(b);
            if (span.isEmpty())
                continue;
            const QRect cell(span.left(), 0, span.width(), height());
            QStyleOptionHeader option;
            option.initFrom(this);
            option.rect = cell;
            option.text = m_view->m_bands.at(b).caption;
            option.textAlignment = Qt::AlignCenter;
            painter.save();
            style()->drawControl(QStyle::CE_Header, &option, &painter, this);
            painter.restore();
        }
    }

private:
    GridTreeViewBase *m_view;
};

// The indicator column: a marker at the focused record, a pencil-like mark while it is edited.
class GridIndicator : public QWidget
{
public:
    // The same width is reserved as the left viewport margin in updateGeometries.
    static constexpr int Width = 14;
    explicit GridIndicator(GridTreeViewBase *view) : QWidget(view), m_view(view) {}

protected:
    // The widget runs from the top of the header area to the bottom of the viewport, so top is the
    // height of the column header plus bands, and row rects taken from the view are shifted down
    // by it. The corner above the rows goes to the handler first and gets a raised header section
    // unless the handler set done.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().button());
        const int top = m_view->viewport()->geometry().top() - geometry().top();
        const QRect corner(0, 0, width(), top);
        bool done = false;
        if (m_view->onCustomDrawIndicatorHeader && top > 0)
            m_view->onCustomDrawIndicatorHeader(&painter, corner, done);
        if (!done && top > 0) {
            QStyleOptionHeader option;
            option.initFrom(this);
            option.rect = corner;
            option.state |= QStyle::State_Raised;
            // The header drawing leaves the painter clipped to the corner; the marker below must not be.
            painter.save();
            style()->drawControl(QStyle::CE_Header, &option, &painter, this);
            painter.restore();
        }
        if (m_view->onCustomDrawIndicatorCell) {
            // Every record row in sight gets its cell drawn by the handler (or the default mark).
            for (QModelIndex i = m_view->indexAt(QPoint(1, 1)); i.isValid(); i = m_view->indexBelow(i)) {
                const QRect r = m_view->visualRect(i);
                if (r.top() > m_view->viewport()->height())
                    break;
                // Rows not backed by a record, where RecordRowOf is below 0, get no cell at all.
                const int row = m_view->RecordRowOf(i);
                if (row < 0)
                    continue;
                bool cellDone = false;
                m_view->onCustomDrawIndicatorCell(&painter, QRect(0, top + r.top(), width(), r.height()), row, cellDone);
                // The default mark goes only on the current row, and only when the handler did not
                // draw it.
                if (!cellDone && i == m_view->currentIndex())
                    DrawMark(painter, top + r.center().y());
            }
            return;
        }
        // Without a cell handler only the current row is marked, and nothing is drawn when there
        // is no current index or its rect is empty.
        const QRect row = m_view->visualRect(m_view->currentIndex());
        if (!m_view->currentIndex().isValid() || row.isEmpty())
            return;
        DrawMark(painter, top + row.center().y());
    }
    // Draws at vertical centre y: a 6 by 8 block while the dataset is being edited, otherwise a
    // right-pointing triangle 6 wide and 8 high.
    void DrawMark(QPainter &painter, int y)
    {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(palette().color(QPalette::WindowText));
        painter.setPen(Qt::NoPen);
        DataSet *ds = m_view->GetDataSet();
        if (ds && ds->IsEditing()) {
            painter.drawRect(QRect(4, y - 4, 6, 8));
        } else {
            const QPointF arrow[3] = {{4.0, y - 4.0}, {10.0, double(y)}, {4.0, y + 4.0}};
            painter.drawPolygon(arrow, 3);
        }
        painter.restore();
    }
    // A click above the rows goes to the header handler; a lower click is shifted into viewport
    // coordinates by top and makes the row at that height current, looked up at x 1.
    void mousePressEvent(QMouseEvent *event) override
    {
        const int top = m_view->viewport()->geometry().top() - geometry().top();
        if (event->position().y() < top) {
            if (m_view->onIndicatorHeaderMouseDown)
                m_view->onIndicatorHeaderMouseDown();
            return;
        }
        const QModelIndex index = m_view->indexAt(QPoint(1, int(event->position().y()) - top));
        if (index.isValid())
            m_view->setCurrentIndex(index);
    }

private:
    GridTreeViewBase *m_view;
};

// Band captions follow column widths and order, so each resize or move of a section repaints them.
GridTreeViewBase::GridTreeViewBase(QWidget *parent) : QTreeView(parent)
{
    auto repaintBands = [this] {
        if (m_bandHeader)
            m_bandHeader->update();
    };
    connect(header(), &QHeaderView::sectionResized, this, repaintBands);
    connect(header(), &QHeaderView::sectionMoved, this, repaintBands);
}

GridTreeViewBase::~GridTreeViewBase() = default;

void GridTreeViewBase::UpdateDecorations()
{
    if (m_bandHeader)
        m_bandHeader->update();
    if (m_indicator)
        m_indicator->update();
}

// The indicator's mark follows the current index, so it repaints on each change.
void GridTreeViewBase::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTreeView::currentChanged(current, previous);
    if (m_indicator)
        m_indicator->update();
}

void GridTreeViewBase::SetBands(const QList<Band> &bands)
{
    m_bands = bands;
    if (m_bandHeader)
        m_bandHeader->update();
}

// Creates or destroys the band strip and lays the view out again, which gives it its margin and
// place; a call with the state already set does nothing.
void GridTreeViewBase::SetBandHeadersVisible(bool on)
{
    if (on == BandHeadersVisible())
        return;
    if (on) {
        m_bandHeader = new GridBandHeader(this);
        m_bandHeader->show();
    } else {
        delete m_bandHeader;
        m_bandHeader = nullptr;
    }
    updateGeometries();
}

// Returns a band's horizontal span in viewport coordinates, from the leftmost shown column's left
// edge to the rightmost one's right edge, with a nominal height of 1; hidden and out-of-range
// columns are skipped, and a band with none left gets an empty rect. E.g. columns at 100 (width
// 80) and 180 (width 50) give left 100, right 230, width 130.
QRect GridTreeViewBase::BandRect(int band) const
{
    if (band < 0 || band >= m_bands.size())
        return {};
    int left = INT_MAX, right = INT_MIN;
    for (int c : m_bands.at(band).columns) {
        if (c < 0 || c >= header()->count() || isColumnHidden(c))
            continue;
        const int x = header()->sectionViewportPosition(c);
        left = qMin(left, x);
        right = qMax(right, x + header()->sectionSize(c));
    }
    return left < right ? QRect(left, 0, right - left, 1) : QRect();
}

void GridTreeViewBase::SetIndicatorVisible(bool on)
{
    if (on == IndicatorVisible())
        return;
    if (on) {
        m_indicator = new GridIndicator(this);
        m_indicator->show();
    } else {
        delete m_indicator;
        m_indicator = nullptr;
    }
    updateGeometries();
}

void GridTreeViewBase::updateGeometries()
{
    // Changing the margins lays the view out again, which comes back here.
    if (m_inGeometries)
        return;
    const QScopedValueRollback<bool> guard(m_inGeometries, true);
    QTreeView::updateGeometries();
    // The tree view keeps the header in the top margin; band captions sit above it, the indicator left
    // of the rows, and what the view puts under the rows takes a bottom margin.
    const int headerHeight = viewportMargins().top();
    // Bands take the column header's height and show only while the header does; a hidden header
    // makes bandHeight 0 and hides the strip.
    const int bandHeight = m_bandHeader && !isHeaderHidden() ? header()->sizeHint().height() : 0;
    const int indicatorWidth = m_indicator ? GridIndicator::Width : 0;
    // The top margin stacks the header height QTreeView reserved and the band height, e.g. 24 + 24
    // = 48; the left margin is the indicator's width, the bottom one what BottomHeight asks.
    const QMargins wanted(indicatorWidth, headerHeight + bandHeight, 0, BottomHeight());
    if (viewportMargins() != wanted)
        setViewportMargins(wanted);
    const QRect vp = viewport()->geometry();
    if (m_bandHeader) {
        m_bandHeader->setVisible(bandHeight > 0);
        m_bandHeader->setGeometry(vp.left(), vp.top() - headerHeight - bandHeight, vp.width(), bandHeight);
        m_bandHeader->update();
    }
    // With either extra widget the header no longer sits at the view's top edge, so it is placed
    // right above the viewport, below the bands.
    if (bandHeight > 0 || indicatorWidth > 0)
        header()->setGeometry(vp.left(), vp.top() - headerHeight, vp.width(), headerHeight);
    if (m_indicator) {
        // The indicator spans the bands, the header and the rows, so it can draw its corner above
        // the rows.
        m_indicator->setGeometry(vp.left() - indicatorWidth, vp.top() - headerHeight - bandHeight, indicatorWidth,
                                 vp.height() + headerHeight + bandHeight);
        m_indicator->update();
    }
    PlaceBottom(vp, indicatorWidth);
}

// Horizontal scrolling moves the columns under the bands; vertical scrolling moves the rows beside
// the indicator.
void GridTreeViewBase::scrollContentsBy(int dx, int dy)
{
    QTreeView::scrollContentsBy(dx, dy);
    if (m_bandHeader && dx != 0)
        m_bandHeader->update();
    if (m_indicator && dy != 0)
        m_indicator->update();
}


// Null when there is no record model or the column is out of its range.
const GridColumn *GridTreeViewBase::CellColumn(int column) const
{
    return m_records && column >= 0 && column < m_records->ColumnCount() ? &m_records->Column(column) : nullptr;
}

std::unique_ptr<QMenu> GridTreeViewBase::CreateHeaderMenu(int)
{
    return nullptr;
}

// Each sort item replaces the whole key list with one key on that column; clearing sets no keys.
void GridTreeViewBase::AddSortItems(QMenu *menu, int column)
{
    menu->addAction(QString::fromUtf8(_STR_GridSortAscending), this,
                    [this, column] { SetSortKeys({{column, Qt::AscendingOrder}}); });
    menu->addAction(QString::fromUtf8(_STR_GridSortDescending), this,
                    [this, column] { SetSortKeys({{column, Qt::DescendingOrder}}); });
    menu->addAction(QString::fromUtf8(_STR_GridSortClear), this, [this] { SetSortKeys({}); });
    menu->addSeparator();
}

DataSource *GridTreeViewBase::GetDataSource() const
{
    return m_records->GetDataSource();
}

// Disconnects every connection from the old source to this view before switching, then moves the
// focus to the new dataset's current record at once.
void GridTreeViewBase::SetDataSource(DataSource *source)
{
    if (DataSource *old = m_records->GetDataSource())
        disconnect(old, nullptr, this, nullptr);
    m_records->SetDataSource(source);
    if (source) {
        connect(source, &DataSource::Scrolled, this, &GridTreeViewBase::FollowDataSet);
        connect(source, &DataSource::StateChanged, this, &GridTreeViewBase::UpdateDecorations);
    }
    FollowDataSet();
}

DataSet *GridTreeViewBase::GetDataSet() const
{
    return m_records->GetDataSet();
}

// GetDataSource, GetDataSet and SetDataSource use m_records without a check, so this must run
// before them. Rows are selected whole and one at a time, and no trigger starts editing.
void GridTreeViewBase::SetUpRecordView(QAbstractItemModel *model, GridDataModel *records)
{
    m_records = records;
    setModel(model);
    setItemDelegate(new GridCellDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    setUniformRowHeights(true);
    setDragEnabled(true);
    header()->setSectionsMovable(true);
    header()->setStretchLastSection(false);
    // Stores the user's width in the record model, except while columns are being applied, for the
    // stretched last shown section, for columns beyond the model's count and for zero widths.
    connect(header(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        // The stretched last column is as wide as the view leaves it, not as wide as it was set.
        const bool stretched = header()->stretchLastSection() && header()->visualIndex(column) == LastShownSection();
        if (!m_applyingColumns && !stretched && column < m_records->ColumnCount() && size > 0)
            m_records->Column(column).width = size;
    });
    header()->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is made for each request with the clicked column's logical index (-1 off any
    // section) and deleted through the unique_ptr when exec returns.
    connect(header(), &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (const std::unique_ptr<QMenu> menu = CreateHeaderMenu(header()->logicalIndexAt(pos)))
            menu->exec(header()->mapToGlobal(pos));
    });
}

// Returns the visual index of the rightmost section that is not hidden, or -1 when all are hidden.
int GridTreeViewBase::LastShownSection() const
{
    for (int v = header()->count() - 1; v >= 0; --v)
        if (!header()->isSectionHidden(header()->logicalIndex(v)))
            return v;
    return -1;
}

QModelIndex GridTreeViewBase::IndexOfRecord(int, int) const
{
    return {};
}

// Does not scroll to an index nested under more than MaxOpenedLevels ancestors; the count stops
// one past the limit, e.g. with a limit of 2 an index with 3 ancestors is left out of view.
void GridTreeViewBase::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    int levels = 0;
    for (QModelIndex up = index.parent(); up.isValid() && levels <= MaxOpenedLevels; up = up.parent())
        ++levels;
    if (levels > MaxOpenedLevels)
        return;
    QTreeView::scrollTo(index, hint);
}

// The * key opens the current row's subtree only MaxOpenedLevels deep, in place of the tree view's
// own handling of that key.
void GridTreeViewBase::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Asterisk && currentIndex().isValid() && itemsExpandable()) {
        expandRecursively(currentIndex().siblingAtColumn(0), MaxOpenedLevels);
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

// The dataset's cursor moved (or its rows changed): the focus follows it, opening what hides the record.
void GridTreeViewBase::FollowRecordCursor()
{
    // m_following is set while this view moves either side, so the focus change made here does not
    // move the dataset back, and a cursor move started here is not followed again.
    if (m_following)
        return;
    DataSet *ds = GetDataSet();
    if (!ds || ds->CurrentRow() < 0)
        return;
    // Keeps the current column, or column 0 when there is none.
    const QModelIndex target = IndexOfRecord(ds->CurrentRow(), qMax(0, currentIndex().column()));
    if (!target.isValid() || target == currentIndex())
        return;
    const QScopedValueRollback<bool> following(m_following, true);
    scrollTo(target);
    setCurrentIndex(target);
}

// Moves the dataset to row; SetRecNo counts from 1, so row 4 becomes record 5. Returns the
// exception text of a refused move, otherwise empty; nothing happens while following, for a
// negative row, without a dataset or when the cursor is already there.
QString GridTreeViewBase::MoveRecordCursor(int row)
{
    DataSet *ds = GetDataSet();
    if (m_following || row < 0 || !ds || ds->CurrentRow() == row)
        return {};
    QString message;
    {
        const QScopedValueRollback<bool> following(m_following, true);
        try {
            ds->SetRecNo(row + 1);
        } catch (const std::exception &e) {
            message = QString::fromUtf8(e.what());
        }
    }
    // A refused move leaves the cursor where it was; the focus goes back to that record.
    if (ds->CurrentRow() != row)
        QMetaObject::invokeMethod(this, &GridTreeViewBase::FollowRecordCursor, Qt::QueuedConnection);
    return message;
}

// Indentation in pixels of an index's cell: one step per ancestor plus one when the root is
// decorated; e.g. a grandchild with root decoration has depth 3, and an indentation of 20 gives
// 60.
int GridTreeViewBase::IndentOf(const QModelIndex &index) const
{
    int depth = rootIsDecorated() ? 1 : 0;
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        ++depth;
    return depth * indentation();
}

// Presses a button cell only in a button column with a click handler, on a record row, when the
// properties handler leaves the button visible and enabled and the point lies inside the button's
// rect within the cell; returns whether the click went to the button.
bool GridTreeViewBase::ClickCellButton(const QModelIndex &index, const QPoint &viewportPoint)
{
    const GridColumn *c = index.isValid() ? CellColumn(index.column()) : nullptr;
    const int row = RecordRowOf(index);
    if (!c || c->kind != GridCellKind::Button || row < 0 || !c->onButtonClick)
        return false;
    GridButtonProperties properties;
    if (c->onGetButtonProperties)
        c->onGetButtonProperties(row, properties);
    if (!properties.visible || !properties.enabled
        || !GridCellDelegate::ButtonRect(visualRect(index)).contains(viewportPoint))
        return false;
    c->onButtonClick(row);
    return true;
}
