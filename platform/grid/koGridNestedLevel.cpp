/*
 * Nests a hidden detail view's records under the master view's records by matching key fields.
 * Rebuild groups the detail's sorted rows into m_rows by detail key. The master's group model then
 * reads ChildCount and ChildData through the GridChildRows interface, keyed by the master key of
 * each sorted master row. When the map changes, only master records whose list differs are passed
 * to ChildRowsChanged with their old count. Child rows are painted and sized here with the
 * detail's delegate and column widths laid over the master's row, and focus is mirrored both ways
 * by ChildFocused and FollowDetailCursor.
 */
#include "koGridNestedLevel.h"

#include "koDataSet.h"
#include "koGridColumn.h"
#include "koGridDataModel.h"
#include "koGridView.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>

// The master is the QObject parent, so the level is destroyed with it.
GridNestedLevel::GridNestedLevel(GridView *master, GridView *detail, const QString &masterKeyField,
                                 const QString &detailKeyField)
    : QObject(master), m_master(master), m_detail(detail), m_masterKeyField(masterKeyField),
      m_detailKeyField(detailKeyField)
{
    // Every record of the detail view is a candidate; the key decides under which master record it shows.
    detail->SortModel()->SetLinkFilter(nullptr);
    // Rows that come, go or move are read once the detail's models have settled: while a proxy reports them, its
    // mapping of the rows after them is not updated yet. A reset or resort is read at once, so that the master's
    // records can be expanded right after the detail is bound.
    GridSortFilterModel *rows = detail->SortModel();
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(rows, signal, this, &GridNestedLevel::ScheduleRebuild);
    connect(rows, &QAbstractItemModel::rowsMoved, this, &GridNestedLevel::ScheduleRebuild);
    connect(rows, &QAbstractItemModel::layoutChanged, this, &GridNestedLevel::Rebuild);
    connect(rows, &QAbstractItemModel::modelReset, this, &GridNestedLevel::Rebuild);
    // A changed key moves a record to another master record.
    connect(rows, &QAbstractItemModel::dataChanged, this, &GridNestedLevel::Rebuild);
    connect(detail, &GridView::FocusedRecordChanged, this, &GridNestedLevel::FollowDetailCursor);
    // The first Rebuild compares against an empty map, so the master records are told of their
    // children only if some detail row has a key.
    Rebuild();
}

GridNestedLevel::~GridNestedLevel() = default;

GridView *GridNestedLevel::Detail() const
{
    return m_detail;
}

QString GridNestedLevel::MasterKey(int sourceRow) const
{
    // sourceRow is a row of the master's sort model and is mapped to a dataset row here. A null
    // string (no field, row out of range or a null value) means the record has no children.
    DataSet *ds = m_master ? m_master->GetDataSet() : nullptr;
    const int field = ds ? ds->FieldIndex(m_masterKeyField) : -1;
    if (field < 0 || sourceRow < 0 || sourceRow >= m_master->SortModel()->rowCount())
        return {};
    const int row = m_master->SortModel()->mapToSource(m_master->SortModel()->index(sourceRow, 0)).row();
    const QVariant key = row >= 0 ? ds->ValueAt(row, field) : QVariant();
    return key.isNull() ? QString() : key.toString();
}

int GridNestedLevel::ChildCount(int sourceRow) const
{
    const QString key = MasterKey(sourceRow);
    // Keys absent from m_rows give an empty list, and so 0 children.
    return key.isNull() ? 0 : int(m_rows.value(key).size());
}

QVariant GridNestedLevel::ChildData(int sourceRow, int child, int column, int role) const
{
    const QList<int> rows = m_rows.value(MasterKey(sourceRow));
    DataSet *ds = m_detail ? m_detail->GetDataSet() : nullptr;
    // The row is checked against RecordCount because m_rows may still hold rows from before the
    // dataset shrank, until the queued Rebuild runs.
    if (!ds || child < 0 || child >= rows.size() || rows.at(child) >= ds->RecordCount())
        return {};
    // What the master's own machinery reads of a child row (search, accessibility): the detail's search column,
    // or its first shown column, as text.
    if (column != 0 || (role != Qt::DisplayRole && role != GridRole::DataText))
        return {};
    const QList<int> columns = m_detail->VisibleColumns();
    // For example, with search column 2 the text of column 2 is returned. With no search column
    // and visible columns {3, 1}, the text of column 3 is returned.
    const int shown = m_detail->IncSearchColumn() >= 0 ? m_detail->IncSearchColumn() : columns.value(0, -1);
    return shown >= 0 ? QVariant(m_detail->DisplayText(rows.at(child), shown)) : QVariant();
}

void GridNestedLevel::ScheduleRebuild()
{
    // A burst of insert and remove signals results in one queued Rebuild. An immediate Rebuild
    // clears the flag, and the queued call that still follows then finds m_rows unchanged and
    // returns.
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QMetaObject::invokeMethod(this, &GridNestedLevel::Rebuild, Qt::QueuedConnection);
}

void GridNestedLevel::Rebuild()
{
    m_rebuildPending = false;
    if (!m_master || !m_detail)
        return;
    // The old map is kept for comparison. When nothing differs, for example after a dataChanged of
    // a non-key field, nothing is signalled.
    const QHash<QString, QList<int>> old = m_rows;
    m_rows.clear();
    DataSet *ds = m_detail->GetDataSet();
    const int field = ds ? ds->FieldIndex(m_detailKeyField) : -1;
    if (field >= 0) {
        GridSortFilterModel *sort = m_detail->SortModel();
        // Walking the sort model in order keeps each key's list in the detail's shown order. The
        // list stores dataset rows, not sorted positions.
        for (int r = 0; r < sort->rowCount(); ++r) {
            const int row = sort->mapToSource(sort->index(r, 0)).row();
            const QVariant key = ds->ValueAt(row, field);
            if (!key.isNull())
                m_rows[key.toString()] << row;
        }
    }
    if (m_rows == old)
        return;
    GridGroupModel *group = m_master->GroupModel();
    // Whether a child row has focus is read before the children are replaced, because
    // ChildRowsChanged removes and re-adds child rows and can drop the current index.
    // FollowDetailCursor then puts the focus back.
    const bool onChild = group->IsChildRow(m_master->currentIndex());
    for (int r = 0; r < m_master->SortModel()->rowCount(); ++r) {
        const QString key = MasterKey(r);
        // The old count tells the group model how many rows the views still know. For example, a
        // key that had 3 rows and now has 2 gives ChildRowsChanged(r, 3), and a new key gives an
        // old count of 0.
        if (!key.isNull() && old.value(key) != m_rows.value(key))
            group->ChildRowsChanged(r, int(old.value(key).size()));
    }
    if (onChild)
        FollowDetailCursor();
}

void GridNestedLevel::FollowDetailCursor()
{
    DataSet *ds = m_detail ? m_detail->GetDataSet() : nullptr;
    if (!m_master || !ds || ds->CurrentRow() < 0)
        return;
    const QModelIndex target = IndexOfDetailRow(ds->CurrentRow());
    // Only column 0 is compared, so focus on any cell of the right child row counts as already
    // there and is not set again.
    if (!target.isValid() || m_master->currentIndex().siblingAtColumn(0) == target)
        return;
    m_master->scrollTo(target);
    m_master->setCurrentIndex(target);
}

void GridNestedLevel::ChildFocused(const QModelIndex &index)
{
    const int row = DetailRowOf(index);
    if (row >= 0 && m_detail)
        m_detail->FocusRow(row);
}

int GridNestedLevel::DetailRowOf(const QModelIndex &index) const
{
    if (!m_master || !m_master->GroupModel()->IsChildRow(index))
        return -1;
    // A child's row under its record is its position in that record's list. A position past the
    // end gives -1.
    return m_rows.value(MasterKey(m_master->GroupModel()->ParentSourceRow(index))).value(index.row(), -1);
}

QModelIndex GridNestedLevel::IndexOfDetailRow(int detailRow) const
{
    DataSet *ds = m_detail ? m_detail->GetDataSet() : nullptr;
    const int field = ds ? ds->FieldIndex(m_detailKeyField) : -1;
    if (!m_master || field < 0 || detailRow < 0 || detailRow >= ds->RecordCount())
        return {};
    const QVariant value = ds->ValueAt(detailRow, field);
    const QString key = value.isNull() ? QString() : value.toString();
    const qsizetype position = m_rows.value(key).indexOf(detailRow);
    // A detail row missing from its key's list, for example one filtered out of the detail's sort
    // model, has no master index.
    if (key.isNull() || position < 0)
        return {};
    // The first master row carrying the key is used. If several master records share a key, only
    // the child under the first one is returned.
    for (int r = 0; r < m_master->SortModel()->rowCount(); ++r) {
        if (MasterKey(r) != key)
            continue;
        const QModelIndex record = m_master->GroupModel()->IndexOfSourceRow(r);
        return record.isValid() ? m_master->GroupModel()->index(int(position), 0, record) : QModelIndex();
    }
    return {};
}

QList<int> GridNestedLevel::DetailRowsOf(int masterRow) const
{
    if (!m_master)
        return {};
    // masterRow is a dataset row mapped into the master's sort model. A master record that is
    // filtered out gives an empty list.
    const QModelIndex sorted = m_master->SortModel()->mapFromSource(m_master->DataModel()->index(masterRow, 0));
    return sorted.isValid() ? m_rows.value(MasterKey(sorted.row())) : QList<int>();
}

// The detail's font with its weight and style set, so that a painter on the master's viewport does not take them
// from the master's font (a bold master must not make its child rows bold).
QFont GridNestedLevel::DetailFont() const
{
    QFont font = m_detail->font();
    font.setWeight(font.weight());
    font.setItalic(font.italic());
    return font;
}

// A child row's cell spans the row from its indentation to the end of the columns.
static QRect ChildRowRect(const GridView *master, const QModelIndex &index)
{
    const QRect row = master->visualRect(index.siblingAtColumn(0));
    if (row.isEmpty())
        return {};
    // The rectangle is in viewport coordinates. It runs from the indentation to the last pixel of
    // the last header section, both shifted by the horizontal scroll offset.
    const int offset = master->header()->offset();
    return QRect(QPoint(master->IndentOf(index) - offset, row.top()),
                 QPoint(master->header()->length() - offset - 1, row.bottom()));
}

QList<QRect> GridNestedLevel::CellRects(const QRect &cell) const
{
    QList<QRect> rects;
    if (!m_detail)
        return rects;
    const QList<int> columns = m_detail->VisibleColumns();
    int x = cell.left();
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const bool last = i == columns.size() - 1;
        // For example, a cell from x=40 to 639 with detail widths 100 and 150 gives rects 40–139
        // and 140–289, and the last column gets 290–639 (width 350). If the earlier columns
        // overrun the cell, the last width is 0.
        const int width = last ? qMax(0, cell.right() + 1 - x) : m_detail->Column(columns.at(i)).width;
        rects << QRect(x, cell.top(), width, cell.height());
        x += width;
    }
    return rects;
}

int GridNestedLevel::ColumnAt(const QModelIndex &index, int x) const
{
    const QList<QRect> rects = CellRects(ChildRowRect(m_master, index));
    for (qsizetype i = 0; i < rects.size(); ++i)
        if (x >= rects.at(i).left() && x <= rects.at(i).right())
            return m_detail->VisibleColumns().at(i);
    return -1;
}

QRect GridNestedLevel::CellRect(int detailRow, int column) const
{
    const QModelIndex index = IndexOfDetailRow(detailRow);
    if (!index.isValid() || !m_detail)
        return {};
    const qsizetype position = m_detail->VisibleColumns().indexOf(column);
    // QList::value gives a null rect when the position has no rect.
    return position < 0 ? QRect() : CellRects(ChildRowRect(m_master, index)).value(position);
}

void GridNestedLevel::Paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int row = DetailRowOf(index);
    if (row < 0 || !m_detail)
        return;
    QStyleOptionViewItem cell = option;
    cell.font = DetailFont();
    cell.fontMetrics = QFontMetrics(cell.font);
    const QList<int> columns = m_detail->VisibleColumns();
    const QList<QRect> rects = CellRects(ChildRowRect(m_master, index));
    QAbstractItemDelegate *delegate = m_detail->itemDelegate();
    // Each cell is painted by the detail's delegate with the detail's own model index, so the
    // detail's styles apply at rects taken from the master's row.
    for (qsizetype i = 0; i < rects.size() && i < columns.size(); ++i) {
        cell.rect = rects.at(i);
        delegate->paint(painter, cell, m_detail->IndexOfDataRow(row, columns.at(i)));
    }
}

QSize GridNestedLevel::SizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int row = DetailRowOf(index);
    if (row < 0 || !m_detail || !m_master)
        return {};
    QStyleOptionViewItem cell = option;
    cell.font = DetailFont();
    cell.fontMetrics = QFontMetrics(cell.font);
    // This is the same span ChildRowRect uses. The origin is 0 because only the widths matter
    // here.
    const int width = m_master->header()->length() - m_master->IndentOf(index);
    const QList<int> columns = m_detail->VisibleColumns();
    const QList<QRect> rects = CellRects(QRect(0, 0, width, 1));
    // The row is at least one line of the detail font plus 4 pixels high.
    int height = cell.fontMetrics.height() + 4;
    for (qsizetype i = 0; i < rects.size() && i < columns.size(); ++i) {
        const GridColumn &column = m_detail->Column(columns.at(i));
        const QModelIndex detailIndex = m_detail->IndexOfDataRow(row, columns.at(i));
        // Memo texts wrap in the width the cell has here, not in the hidden detail view's column.
        if (column.kind == GridCellKind::Memo && m_detail->CellAutoHeight()) {
            const QRect bound = cell.fontMetrics.boundingRect(QRect(0, 0, qMax(20, rects.at(i).width() - 6), 100000),
                                                              Qt::AlignLeft | Qt::TextWordWrap,
                                                              detailIndex.data().toString());
            height = qMax(height, bound.height() + 4);
        } else if (column.kind != GridCellKind::Memo) {
            height = qMax(height, m_detail->itemDelegate()->sizeHint(cell, detailIndex).height());
        }
    }
    return QSize(width, height);
}
