#include "koGridView.h"

#include "koDataSet.h"
#include "koGridCellDelegate.h"
#include "koGridDataModel.h"
#include "koGridGroupModel.h"
#include "koGridNestedLevel.h"
#include "koGridResStr.h"

#include <QApplication>
#include <QDateTime>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>

#include <algorithm>
#include <exception>
#include <utility>

GridView::GridView(QWidget *parent)
    : GridTreeViewBase(parent),
      m_data(new GridDataModel(this)),
      m_sort(new GridSortFilterModel(this)),
      m_group(new GridGroupModel(this))
{
    m_sort->setSourceModel(m_data);
    m_group->SetSourceModel(m_sort);
    SetUpRecordView(m_group, m_data);
    setRootIsDecorated(false);
    setDragDropMode(QAbstractItemView::DragOnly);
    setMouseTracking(true);
    // A click on a column's heading sorts by that column; a second click reverses the order.
    header()->setSectionsClickable(true);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) {
        const bool ascending = m_sortKeys.size() == 1 && m_sortKeys.first().column == column
                               && m_sortKeys.first().order == Qt::AscendingOrder;
        SetSortKeys({{column, ascending ? Qt::DescendingOrder : Qt::AscendingOrder}});
    });
    connect(header(), &QHeaderView::sectionMoved, this, [this] {
        if (!m_applyingColumns)
            SyncColumnsFromHeader();
    });
    // Preview rows wrap in the width of the columns.
    connect(header(), &QHeaderView::sectionResized, this, [this] {
        if (m_previewColumn >= 0 || m_nested)
            scheduleDelayedItemsLayout();
    });
    connect(m_group, &QAbstractItemModel::modelAboutToBeReset, this, &GridView::SaveExpanded);
    connect(m_group, &QAbstractItemModel::modelReset, this, [this] {
        ApplyColumns();
        RestoreExpanded();
        // The rows are all new (a dataset's rows replaced at once are followed as one reset, not as every row
        // removed and then inserted): the record behind the focused row is another one even where the row number
        // is the same, so the focused record is told as changed once, from none to the one focused now, or from
        // the old one to none when no row is left.
        const int previousRow = std::exchange(m_lastFocusedRow, -1);
        FollowDataSet();
        if (previousRow >= 0 && m_lastFocusedRow < 0) {
            if (onFocusedRecordChanged)
                onFocusedRecordChanged(previousRow, -1);
            emit FocusedRecordChanged(previousRow, -1);
        }
    });
    // Groups change in place: a new group row spans the row, a regroup keeps the open groups by their values.
    connect(m_group, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &parent, int first, int last) {
        for (int r = first; r <= last; ++r)
            if (m_group->IsGroupRow(m_group->index(r, 0, parent))) {
                SpanGroupRows(parent);
                break;
            }
        FollowDataSet();
    });
    connect(m_group, &QAbstractItemModel::rowsRemoved, this, [this] { FollowDataSet(); });
    connect(m_group, &QAbstractItemModel::rowsAboutToBeMoved, this, &GridView::PrepareRowMove);
    connect(m_group, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex &from, int first, int, const QModelIndex &to, int destination) {
                PlaceMovedRow(from, first, to, destination);
                FollowDataSet();
                OpenFocusedGroups();
            });
    connect(m_group, &QAbstractItemModel::layoutAboutToBeChanged, this, &GridView::SaveExpanded);
    connect(m_group, &QAbstractItemModel::layoutChanged, this, [this] {
        RestoreExpanded();
        FollowDataSet();
        OpenFocusedGroups();
    });
    m_sort->onFilterChanged = [this] {
        RefreshFilterPanel();
        emit FilterChanged();
    };
    auto repaintFooter = [this] {
        if (m_footer)
            m_footer->update();
    };
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_sort, signal, this, repaintFooter);
    connect(m_sort, &QAbstractItemModel::modelReset, this, repaintFooter);
    connect(m_sort, &QAbstractItemModel::layoutChanged, this, repaintFooter);
    connect(header(), &QHeaderView::sectionResized, this, repaintFooter);
    connect(header(), &QHeaderView::sectionMoved, this, repaintFooter);
}

// ---------------------------------------------------------------------------------------------------------------
// Data

void GridView::SetNestedView(GridView *detail, const QString &masterKeyField, const QString &detailKeyField)
{
    if (m_nested) {
        if (GridView *old = m_nested->Detail())
            old->m_nestedIn = nullptr;
        m_group->SetChildRows(nullptr);
        delete m_nested;
        m_nested = nullptr;
    }
    if (detail && detail != this) {
        m_nested = new GridNestedLevel(this, detail, masterKeyField, detailKeyField);
        detail->m_nestedIn = this;
        m_group->SetChildRows(m_nested);
    }
    // Child rows have the heights of their own cells and open under a branch mark.
    setRootIsDecorated(m_nested || m_group->Grouped());
    UpdateUniformRowHeights();
}

GridView *GridView::NestedView() const
{
    return m_nested ? m_nested->Detail() : nullptr;
}

GridView *GridView::HostView() const
{
    return m_nestedIn ? m_nestedIn.data() : const_cast<GridView *>(this);
}

GridNestedLevel *GridView::NestedInLevel() const
{
    return m_nestedIn ? m_nestedIn->m_nested : nullptr;
}

QList<int> GridView::NestedRowsOf(int row) const
{
    return m_nested ? m_nested->DetailRowsOf(row) : QList<int>();
}

bool GridView::IsNestedRow(const QModelIndex &index) const
{
    return m_nested && m_group->IsChildRow(index);
}

// A nested detail row is drawn by the detail's columns across the row, selected and focused as a row of this view.
void GridView::DrawNestedRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem row = option;
    row.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    if (selectionModel() && selectionModel()->isSelected(index))
        row.state |= QStyle::State_Selected;
    if (hasFocus() && currentIndex().siblingAtColumn(0) == index.siblingAtColumn(0))
        row.state |= QStyle::State_HasFocus;
    if (!hasFocus())
        row.palette.setCurrentColorGroup(QPalette::Inactive);
    m_nested->Paint(painter, row, index);
}

QModelIndex GridView::IndexOfDataRow(int row, int column) const
{
    const QModelIndex sorted = m_sort->mapFromSource(m_data->index(row, column));
    return sorted.isValid() ? m_group->IndexOfSourceRow(sorted.row(), column) : QModelIndex();
}

int GridView::DataRowOf(const QModelIndex &index) const
{
    const int sortedRow = m_group->SourceRow(index);
    if (sortedRow < 0)
        return -1;
    return m_sort->mapToSource(m_sort->index(sortedRow, 0)).row();
}

QModelIndex GridView::IndexOfRecord(int row, int column) const
{
    return IndexOfDataRow(row, column);
}

// The dataset's cursor moved (or its rows changed): the focused row follows it.
void GridView::FollowDataSet()
{
    // On a nested detail row the cursor stays on its master record.
    if (IsNestedRow(currentIndex())) {
        DataSet *ds = GetDataSet();
        if (ds && DataRowOf(currentIndex().parent()) == ds->CurrentRow())
            return;
    }
    FollowRecordCursor();
}

void GridView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    GridTreeViewBase::currentChanged(current, previous);
    // A focused nested detail row moves this view's cursor to its master record and the detail's to its record.
    const bool nested = IsNestedRow(current);
    const int row = DataRowOf(nested ? current.parent() : current);
    if (const QString message = MoveRecordCursor(row); !message.isEmpty())
        ReportError(message);
    if (row != m_lastFocusedRow) {
        const int previousRow = m_lastFocusedRow;
        m_lastFocusedRow = row;
        if (onFocusedRecordChanged)
            onFocusedRecordChanged(previousRow, row);
        emit FocusedRecordChanged(previousRow, row);
    }
    if (nested)
        m_nested->ChildFocused(current);
}

void GridView::ReportError(const QString &message)
{
    if (onError)
        onError(message);
    else
        qWarning("GridView: %s", qUtf8Printable(message));
}

// ---------------------------------------------------------------------------------------------------------------
// Columns

int GridView::ColumnCount() const
{
    return m_data->ColumnCount();
}

GridColumn &GridView::Column(int index)
{
    return m_data->Column(index);
}

int GridView::ColumnIndex(const QString &name) const
{
    return m_data->ColumnIndex(name);
}

GridColumn &GridView::AddColumn(const GridColumn &column)
{
    GridColumn &added = m_data->AddColumn(column);
    m_order.clear();
    ApplyColumns();
    return added;
}

void GridView::SetColumnVisible(int column, bool visible)
{
    if (column < 0 || column >= ColumnCount())
        return;
    Column(column).visible = visible;
    setColumnHidden(column, !visible || column == m_previewColumn);
}

bool GridView::ColumnVisible(int column) const
{
    return column >= 0 && column < ColumnCount() && m_data->Column(column).visible;
}

QList<int> GridView::VisibleColumns() const
{
    QList<int> columns;
    for (int v = 0; v < header()->count(); ++v) {
        const int c = header()->logicalIndex(v);
        if (ColumnVisible(c))
            columns << c;
    }
    return columns;
}

void GridView::SyncColumnsFromHeader()
{
    m_order.clear();
    for (int v = 0; v < header()->count(); ++v)
        m_order << header()->logicalIndex(v);
}

// The header forgets sizes, order and hidden sections when the model resets; the columns keep them.
void GridView::ApplyColumns()
{
    m_applyingColumns = true;
    const int count = ColumnCount();
    QList<int> order;
    for (int c : std::as_const(m_order))
        if (c < count && !order.contains(c))
            order << c;
    for (int c = 0; c < count; ++c)
        if (!order.contains(c))
            order << c;
    m_order = order;
    for (int v = 0; v < order.size() && v < header()->count(); ++v) {
        const int from = header()->visualIndex(order[v]);
        if (from != v)
            header()->moveSection(from, v);
    }
    for (int c = 0; c < count && c < header()->count(); ++c) {
        setColumnWidth(c, m_keepColumnWidths ? std::max(Column(c).width, HeadingWidth(c)) : Column(c).width);
        setColumnHidden(c, !Column(c).visible || c == m_previewColumn);
    }
    m_applyingColumns = false;
}

void GridView::BestFit(int column)
{
    if (column < 0 || column >= ColumnCount())
        return;
    resizeColumnToContents(column);
    Column(column).width = columnWidth(column);
}

void GridView::BestFitAll()
{
    for (int c = 0; c < ColumnCount(); ++c)
        if (ColumnVisible(c))
            BestFit(c);
}

void GridView::SetColumnAutoWidth(bool on)
{
    header()->setSectionResizeMode(on ? QHeaderView::Stretch : QHeaderView::Interactive);
}

void GridView::SetKeepColumnWidths(bool on)
{
    m_keepColumnWidths = on;
    header()->setSectionResizeMode(QHeaderView::Interactive);
    header()->setStretchLastSection(on);
    ApplyColumns();
}

int GridView::HeadingWidth(int column) const
{
    if (column < 0 || column >= ColumnCount() || column >= header()->count())
        return 0;
    // The header's own measure: the text, its margins and the room of a sort arrow (0 for a hidden column). The
    // style measures the text in bold; in a font whose bold is no wider (a monospaced one) that leaves no room
    // for the separator lines, so the text in the header's font as painted, its margins and a separator line on
    // each side is the least.
    const int hint = header()->sectionSizeHint(column);
    if (hint <= 0)
        return 0;
    const QString text = header()->model()->headerData(column, Qt::Horizontal).toString();
    QFont bold = header()->font();
    bold.setBold(true);
    const int textWidth = std::max(header()->fontMetrics().horizontalAdvance(text),
                                   QFontMetrics(bold).horizontalAdvance(text));
    const int margin = header()->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header());
    return std::max(hint, textWidth + 2 * (margin + 1));
}

void GridView::SetCellAutoHeight(bool on)
{
    m_cellAutoHeight = on;
    UpdateUniformRowHeights();
    doItemsLayout();
}

// Rows are all as high as the first unless memo texts grow them, preview texts differ in length or nested
// detail rows have the heights of their own cells.
void GridView::UpdateUniformRowHeights()
{
    setUniformRowHeights(!m_cellAutoHeight && m_previewColumn < 0 && !m_nested);
}

QString GridView::DisplayText(int row, int column) const
{
    return m_data->DisplayText(row, column);
}

// ---------------------------------------------------------------------------------------------------------------
// Sorting, grouping, filtering

void GridView::SetSortKeys(const QList<GridSortKey> &keys)
{
    m_sortKeys = keys;
    ApplySort();
}

void GridView::SetCompareHandler(GridCompareHandler handler)
{
    m_sort->SetCompareHandler(std::move(handler));
}

// Groups need their columns sorted first; the view's own sort keys follow.
QList<GridSortKey> GridView::SortKeysFor(const QList<int> &groupColumns) const
{
    QList<GridSortKey> keys;
    for (int c : groupColumns) {
        GridSortKey key{c, Qt::AscendingOrder};
        for (const GridSortKey &k : std::as_const(m_sortKeys))
            if (k.column == c)
                key.order = k.order;
        keys << key;
    }
    for (const GridSortKey &k : std::as_const(m_sortKeys)) {
        bool grouped = false;
        for (const GridSortKey &g : std::as_const(keys))
            grouped = grouped || g.column == k.column;
        if (!grouped)
            keys << k;
    }
    return keys;
}

void GridView::ApplySort()
{
    const QList<GridSortKey> keys = SortKeysFor(m_group->GroupColumns());
    if (keys != m_sort->SortKeys())
        m_sort->SetSortKeys(keys);
    header()->setSortIndicatorShown(!m_sortKeys.isEmpty());
    if (!m_sortKeys.isEmpty())
        header()->setSortIndicator(m_sortKeys.first().column, m_sortKeys.first().order);
    FollowDataSet();
}

QList<int> GridView::GroupColumns() const
{
    return m_group->GroupColumns();
}

void GridView::SetGroupColumns(const QList<int> &columns)
{
    QList<int> valid;
    for (int c : columns)
        if (c >= 0 && c < ColumnCount() && !valid.contains(c))
            valid << c;
    setRootIsDecorated(!valid.isEmpty() || m_nested);
    // The rows are sorted by the grouping columns before they are grouped, so that groups are made once.
    if (!valid.isEmpty())
        m_sort->SetSortKeys(SortKeysFor(valid));
    m_group->SetGroupColumns(valid);
    ApplySort();
}

QList<GridFilterCondition> GridView::FilterConditions() const
{
    return m_sort->FilterConditions();
}

void GridView::SaveExpanded()
{
    if (!m_group->Grouped())
        return;
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int r = 0; r < m_group->rowCount(parent); ++r) {
            const QModelIndex i = m_group->index(r, 0, parent);
            if (!m_group->IsGroupRow(i))
                return;
            const QString path = i.data(GridRole::GroupPath).toString();
            if (isExpanded(i))
                m_expanded.insert(path);
            else
                m_expanded.remove(path);
            walk(i);
        }
    };
    walk({});
}

void GridView::RestoreExpanded()
{
    if (!m_group->Grouped())
        return;
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int r = 0; r < m_group->rowCount(parent); ++r) {
            const QModelIndex i = m_group->index(r, 0, parent);
            if (!m_group->IsGroupRow(i))
                return;
            setFirstColumnSpanned(r, parent, true);
            if (m_expanded.contains(i.data(GridRole::GroupPath).toString()))
                expand(i);
            walk(i);
        }
    };
    walk({});
}

// A focused record that a change took into a closed or new group stays in sight: its groups open.
void GridView::OpenFocusedGroups()
{
    for (QModelIndex p = currentIndex().parent(); p.isValid() && m_group->IsGroupRow(p); p = p.parent())
        if (!isExpanded(p))
            expand(p);
}

// Group rows show their caption across the row. The view keeps spans by index, so rows that shift under an
// inserted group are marked again.
void GridView::SpanGroupRows(const QModelIndex &parent)
{
    for (int r = 0; r < m_group->rowCount(parent); ++r) {
        const QModelIndex i = m_group->index(r, 0, parent);
        if (!m_group->IsGroupRow(i))
            return;
        setFirstColumnSpanned(r, parent, true);
        SpanGroupRows(i);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Cursor, data controller, search

QList<int> GridView::RowsInOrder() const
{
    QList<int> rows;
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        const int count = m_group->rowCount(parent);
        for (int r = 0; r < count; ++r) {
            const QModelIndex i = m_group->index(r, 0, parent);
            if (m_group->IsGroupRow(i))
                walk(i);
            else
                rows << DataRowOf(i);
        }
    };
    walk({});
    return rows;
}

int GridView::FocusedRow() const
{
    return DataRowOf(currentIndex());
}

bool GridView::FocusedRowIsGroup() const
{
    return m_group->IsGroupRow(currentIndex());
}

void GridView::FocusRow(int row)
{
    const QModelIndex target = IndexOfDataRow(row, currentIndex().isValid() ? currentIndex().column() : 0);
    if (!target.isValid())
        return;
    scrollTo(target); // opens the groups above it
    setCurrentIndex(target);
    // Nested, the master's focus goes to the record also when this view's focus was there already.
    if (GridNestedLevel *level = NestedInLevel())
        level->FollowDetailCursor();
}

int GridView::RecordCountShown() const
{
    return m_sort->rowCount();
}

void GridView::First()
{
    const QModelIndex first = FirstRecordIndex(false);
    if (first.isValid())
        FocusRow(DataRowOf(first));
}

void GridView::Last()
{
    const QModelIndex last = FirstRecordIndex(true);
    if (last.isValid())
        FocusRow(DataRowOf(last));
}

void GridView::Next()
{
    if (FocusedRow() < 0)
        return;
    const QModelIndex next = NeighbourRecordIndex(m_group->index(currentIndex().row(), 0, currentIndex().parent()), true);
    if (next.isValid())
        FocusRow(DataRowOf(next));
}

void GridView::Prior()
{
    if (FocusedRow() < 0)
        return;
    const QModelIndex prior = NeighbourRecordIndex(m_group->index(currentIndex().row(), 0, currentIndex().parent()), false);
    if (prior.isValid())
        FocusRow(DataRowOf(prior));
}

// The first or last record in the shown order (groups expanded) without listing them all, so that the
// per-move checks of a long list cost as much as the depth of its groups.
QModelIndex GridView::FirstRecordIndex(bool last) const
{
    return NeighbourRecordIndex(QModelIndex(), !last);
}

// The record after (forward) or before aIndex in the shown order; from an invalid index the first (forward)
// or last record. Group rows are passed through, empty groups skipped.
QModelIndex GridView::NeighbourRecordIndex(const QModelIndex &aIndex, bool forward) const
{
    QModelIndex parent = aIndex.isValid() ? aIndex.parent() : QModelIndex();
    int row = aIndex.isValid() ? aIndex.row() + (forward ? 1 : -1) : (forward ? 0 : m_group->rowCount() - 1);
    for (;;) {
        if (row >= 0 && row < m_group->rowCount(parent)) {
            const QModelIndex i = m_group->index(row, 0, parent);
            if (!m_group->IsGroupRow(i))
                return i;
            parent = i; // descend into the group
            row = forward ? 0 : m_group->rowCount(i) - 1;
            continue;
        }
        if (!parent.isValid())
            return {};
        row = parent.row() + (forward ? 1 : -1); // leave the group
        parent = parent.parent();
    }
}

bool GridView::IsFirst() const
{
    const QModelIndex first = FirstRecordIndex(false);
    return !first.isValid() || DataRowOf(first) == FocusedRow();
}

bool GridView::IsLast() const
{
    const QModelIndex last = FirstRecordIndex(true);
    return !last.isValid() || DataRowOf(last) == FocusedRow();
}

bool GridView::LocateByID(qint64 id)
{
    DataSet *ds = GetDataSet();
    if (!ds)
        return false;
    const int keyField = ds->KeyField();
    if (keyField < 0)
        return false;
    for (int r = 0; r < ds->RecordCount(); ++r)
        if (ds->ValueAt(r, keyField).toLongLong() == id && IndexOfDataRow(r).isValid()) {
            FocusRow(r);
            return true;
        }
    return false;
}

bool GridView::IncSearch(const QString &text)
{
    if (m_incSearchColumn < 0 || text.isEmpty())
        return false;
    const QList<int> rows = RowsInOrder();
    if (rows.isEmpty())
        return false;
    const qsizetype start = qMax<qsizetype>(0, rows.indexOf(FocusedRow()));
    for (qsizetype k = 0; k < rows.size(); ++k) {
        const int row = rows[(start + k) % rows.size()];
        if (DisplayText(row, m_incSearchColumn).startsWith(text, Qt::CaseInsensitive)) {
            FocusRow(row);
            return true;
        }
    }
    return false;
}

void GridView::keyboardSearch(const QString &search)
{
    if (m_incSearchColumn < 0) {
        GridTreeViewBase::keyboardSearch(search);
        return;
    }
    // Keys typed in quick succession extend the searched text; a pause starts a new one.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - m_searchTime > QApplication::keyboardInputInterval())
        m_searchText.clear();
    m_searchTime = now;
    m_searchText += search;
    if (!IncSearch(m_searchText))
        m_searchText.chop(search.size());
}

bool GridView::SameAsAbove(const QModelIndex &index) const
{
    const QModelIndex above = indexAbove(index);
    if (!above.isValid() || m_group->IsGroupRow(above) || above.parent() != index.parent())
        return false;
    return above.siblingAtColumn(index.column()).data().toString() == index.data().toString();
}

void GridView::keyPressEvent(QKeyEvent *event)
{
    // On a nested detail row the keys go to the detail view's handler first.
    if (IsNestedRow(currentIndex()) && m_nested->Detail() && m_nested->Detail()->onKeyDown) {
        bool handled = false;
        m_nested->Detail()->onKeyDown(event, handled);
        if (handled)
            return;
    }
    if (onKeyDown) {
        bool handled = false;
        onKeyDown(event, handled);
        if (handled)
            return;
    }
    QTreeView::keyPressEvent(event);
}

GridHitInfo GridView::HitTest(const QPoint &point) const
{
    GridHitInfo hit;
    hit.view = const_cast<GridView *>(this);
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return hit;
    hit.index = index;
    if (IsNestedRow(index)) {
        hit.view = m_nested->Detail();
        hit.row = m_nested->DetailRowOf(index);
        hit.column = m_nested->ColumnAt(index, point.x());
        hit.area = hit.column >= 0 ? GridHitInfo::Cell : GridHitInfo::None;
        return hit;
    }
    if (m_group->IsGroupRow(index)) {
        hit.area = GridHitInfo::GroupRow;
        return hit;
    }
    hit.area = GridHitInfo::Cell;
    hit.row = DataRowOf(index);
    hit.column = index.column();
    return hit;
}

QRect GridView::CellRect(int row, int column) const
{
    if (const GridNestedLevel *level = NestedInLevel())
        return level->CellRect(row, column);
    return visualRect(IndexOfDataRow(row, column));
}

void GridView::RepaintRow(int row)
{
    if (const GridNestedLevel *level = NestedInLevel()) {
        const QRect r = m_nestedIn->visualRect(level->IndexOfDetailRow(row));
        if (!r.isEmpty())
            m_nestedIn->viewport()->update(QRect(0, r.top(), m_nestedIn->viewport()->width(), r.height()));
        return;
    }
    for (int c = 0; c < ColumnCount(); ++c)
        update(IndexOfDataRow(row, c));
}

void GridView::mousePressEvent(QMouseEvent *event)
{
    const GridHitInfo hit = HitTest(event->position().toPoint());
    QTreeView::mousePressEvent(event);
    if (hit.area != GridHitInfo::Cell || !hit.view)
        return;
    if (event->button() == Qt::LeftButton && hit.view == this)
        ClickCellButton(hit.index, event->position().toPoint());
    if (hit.view->onCellClick)
        hit.view->onCellClick(hit.row, hit.column);
}

void GridView::mouseReleaseEvent(QMouseEvent *event)
{
    QTreeView::mouseReleaseEvent(event);
    const GridHitInfo hit = HitTest(event->position().toPoint());
    if (hit.view && hit.view->onMouseUp)
        hit.view->onMouseUp(hit, event);
}

void GridView::mouseMoveEvent(QMouseEvent *event)
{
    QTreeView::mouseMoveEvent(event);
    const GridHitInfo hit = HitTest(event->position().toPoint());
    if (hit.view && hit.view->onMouseMove)
        hit.view->onMouseMove(hit, event);
}

void GridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const GridHitInfo hit = HitTest(event->position().toPoint());
    QTreeView::mouseDoubleClickEvent(event);
    if (hit.area == GridHitInfo::Cell && hit.view && hit.view->onCellDblClick)
        hit.view->onCellDblClick(hit.row, hit.column);
}
