// The rows a grid view has laid out, kept up to date when one record moves.
//
// QTreeView answers every moved, inserted or removed row under an open parent by laying out all the rows that are
// open again, which costs time in proportion to the records shown. A posted record that moves within its group or
// to another existing group changes nothing but that record's place: the view's row list is changed in place (the
// row leaves its old group and joins its new one, the records between are renumbered) and the full layout the view
// asked for is called off. Anything else (hidden rows, rows of their own heights, nested detail rows, a layout that
// was due anyway) keeps Qt's full layout. The row list is Qt's own (QTreeViewPrivate); without its header the views
// always lay out again.
#include "koGridGroupModel.h"
#include "koGridView.h"

#if __has_include(<private/qtreeview_p.h>)
#include <private/qtreeview_p.h>
#define KO_GRID_ROWS_IN_PLACE 1
#endif

#include <algorithm>
#include <utility>

#ifdef KO_GRID_ROWS_IN_PLACE

namespace {

QTreeViewPrivate *TreeOf(QObjectData *d)
{
    return static_cast<QTreeViewPrivate *>(d);
}

// The timer of the view's delayed layout, which Qt keeps private: an explicit instantiation may name a private
// member, and the friend it defines hands the member out.
template <QBasicTimer QAbstractItemViewPrivate::*Member>
struct DelayedLayoutTimer {
    friend QBasicTimer &LayoutTimerOf(QAbstractItemViewPrivate &d) { return d.*Member; }
};
QBasicTimer &LayoutTimerOf(QAbstractItemViewPrivate &d);
template struct DelayedLayoutTimer<&QAbstractItemViewPrivate::delayedLayout>;

} // namespace

// Before the model moves a row: whether the laid-out rows can follow the move in place.
void GridView::PrepareRowMove(const QModelIndex &from, int first, int last, const QModelIndex &to)
{
    const QTreeViewPrivate *d = TreeOf(d_ptr.data());
    m_rowMoveInPlace = first == last && from.isValid() == to.isValid() && uniformRowHeights() && !m_nested
                       && state() == NoState && !d->delayedPendingLayout && !d->viewItems.isEmpty()
                       && d->hiddenIndexes.isEmpty();
}

// After the move: the rows under the one or two parents are set right and the full layout is called off. The
// view's own handler runs first and asks for that layout; when it has not, or the layout ran already, nothing is
// touched.
void GridView::PlaceMovedRow(const QModelIndex &from, int first, const QModelIndex &to, int destination)
{
    QTreeViewPrivate *d = TreeOf(d_ptr.data());
    if (!std::exchange(m_rowMoveInPlace, false) || !d->delayedPendingLayout)
        return;
    bool placed = false;
    if (from == to) {
        const int now = destination > first ? destination - 1 : destination;
        placed = RelinkRows(from, std::min(first, now), std::max(first, now), 0);
    } else {
        const int now = destination;
        placed = RelinkRows(from, first, -1, -1) && RelinkRows(to, now, -1, +1);
    }
    if (!placed)
        return; // the layout that is due lays everything out again
    LayoutTimerOf(*d).stop();
    d->delayedPendingLayout = false;
    d->lastViewedItem = std::max(0, std::min(d->lastViewedItem, int(d->viewItems.size()) - 1));
    updateGeometries();
    viewport()->update();
}

// The laid-out records under a parent after a row came (change +1), went (-1) or moved among them (0) at row
// `from`: the view's row list gets or loses that row and the rows from `from` to `to` (-1: to the last) name
// their records again. False when the parent's rows are not plain records laid out one by one.
bool GridView::RelinkRows(const QModelIndex &parent, int from, int to, int change)
{
    QTreeViewPrivate *d = TreeOf(d_ptr.data());
    int item = -1;
    uint level = 0;
    if (parent.isValid()) {
        item = d->viewIndex(parent);
        if (item < 0 || !d->viewItems.at(item).expanded)
            return item < 0 || d->viewItems.at(item).total == 0; // a closed group keeps no rows of its records
        level = d->viewItems.at(item).level + 1;
    }
    const int count = m_group->rowCount(parent);
    const int before = count - change;
    // Every row under the parent is one line (no record is open): the lines below it are as many as its rows.
    const int lines = item < 0 ? int(d->viewItems.size()) : int(d->viewItems.at(item).total);
    if (lines != before || from < 0 || from > count)
        return false;
    const int base = item + 1;
    if (change < 0) {
        d->removeViewItems(base + from, 1);
    } else if (change > 0) {
        QTreeViewItem row;
        row.parentItem = item;
        row.level = level;
        d->insertViewItems(base + from, 1, row);
    }
    for (int i = item; change != 0 && i >= 0; i = d->viewItems.at(i).parentItem)
        d->viewItems[i].total = uint(int(d->viewItems.at(i).total) + change);
    const int last = to < 0 ? count - 1 : std::min(to, count - 1);
    const QModelIndex first = m_group->index(0, 0, parent);
    // The row above the first changed one may have become the last (or stopped being the last) of its parent.
    for (int r = std::max(0, from - 1); r <= last; ++r) {
        QTreeViewItem &row = d->viewItems[base + r];
        row.index = first.sibling(r, 0);
        row.parentItem = item;
        row.level = level;
        row.expanded = false;
        row.spanning = false;
        row.hasChildren = false;
        row.total = 0;
        row.hasMoreSiblings = r + 1 < count;
        row.height = 0;
    }
    return true;
}

#else

void GridView::PrepareRowMove(const QModelIndex &, int, int, const QModelIndex &)
{
    m_rowMoveInPlace = false;
}

void GridView::PlaceMovedRow(const QModelIndex &, int, const QModelIndex &, int) {}

bool GridView::RelinkRows(const QModelIndex &, int, int, int)
{
    return false;
}

#endif
