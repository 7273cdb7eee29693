/*
 * Shows the records of a GridDataModel as a tree through a TreeListModel built over it, and names
 * every node by its dataset row. The view owns both models and hooks the tree model's reset.
 * Before a reset, SaveExpanded records which nodes are open. After it, the view reapplies columns
 * and category spans, reopens those nodes and catches up with the dataset's cursor. Focus changes
 * push that cursor through MoveRecordCursor and report the node change. Drops take only the rows
 * format and hand the row numbers to onDrop, and SaveLayout and RestoreLayout round-trip column
 * order, widths, visibility and sort keys by column name.
 */
#include "koTreeListView.h"

#include "koDataSet.h"
#include "koGridCellDelegate.h"
#include "koGridDataModel.h"
#include "koGridResStr.h"
#include "koTreeListModel.h"

#include <QApplication>
#include <QDataStream>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

#include <exception>

namespace {
// Format for dragged rows, read as space-separated dataset row numbers; all three drag handlers
// refuse any data without it.
const QString kRowsMime = QStringLiteral("application/x-kolmar-grid-rows");
// RestoreLayout refuses a layout that does not begin with this word.
constexpr quint32 kTreeMagic = 0x4b544c31; // "KTL1"
}

// The tree model takes the data model, so m_data must be declared before m_tree for this
// initializer order to hold.
TreeListView::TreeListView(QWidget *parent)
    : GridTreeViewBase(parent), m_data(new GridDataModel(this)), m_tree(new TreeListModel(m_data, this))
{
    SetUpRecordView(m_tree, m_data);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // This has to run before the reset, while the old persistent indexes still say which nodes are
    // open.
    connect(m_tree, &QAbstractItemModel::modelAboutToBeReset, this, &TreeListView::SaveExpanded);
    // Columns and spans come first, then nodes are reopened on the rebuilt rows, and FollowDataSet
    // runs last so the focus lands on the dataset's current record in the new tree.
    connect(m_tree, &QAbstractItemModel::modelReset, this, [this] {
        ApplyColumns();
        SpanCategoryRows();
        RestoreExpanded();
        FollowDataSet();
    });
}

TreeListView::~TreeListView() = default;

void TreeListView::SetKeyField(const QString &field)
{
    m_tree->SetKeyField(field);
}

void TreeListView::SetParentField(const QString &field)
{
    m_tree->SetParentField(field);
}

void TreeListView::SetRootValue(const QVariant &value)
{
    m_tree->SetRootValue(value);
}

void TreeListView::SetCategorized(bool on)
{
    m_tree->SetCategorized(on);
}

void TreeListView::SetCategoryColumn(int column)
{
    m_tree->SetCategoryColumn(column);
}

void TreeListView::SetColumnAutoWidth(bool on)
{
    // Stretch splits the header width among all sections; Interactive gives back user-sized
    // widths.
    header()->setSectionResizeMode(on ? QHeaderView::Stretch : QHeaderView::Interactive);
}

// Category rows span the row with their first cell.
void TreeListView::SpanCategoryRows()
{
    // A reset drops the view's spans; only a tree that is or was categorized sets them anew.
    if (!m_tree->Categorized() && !m_spansSet)
        return;
    // Remembered so that a tree which stops being categorized gets one more pass that clears the
    // spans it had.
    m_spansSet = m_tree->Categorized();
    // Every row is visited, not only category rows, so a row that is no longer a category gets its
    // span turned off.
    for (int row : m_tree->DepthFirst()) {
        const QModelIndex index = m_tree->IndexOfRow(row);
        // setFirstColumnSpanned wants a row relative to its parent, so the dataset row is first
        // mapped to its tree index.
        setFirstColumnSpanned(index.row(), index.parent(), m_tree->IsCategoryRow(row));
    }
}

void TreeListView::mousePressEvent(QMouseEvent *event)
{
    // The cell under the pointer is taken before the base handler, which may move the current
    // index or scroll.
    const QModelIndex index = indexAt(event->position().toPoint());
    GridTreeViewBase::mousePressEvent(event);
    // Button cells work in a read-only tree too.
    if (index.isValid() && event->button() == Qt::LeftButton)
        ClickCellButton(index, event->position().toPoint());
}

int TreeListView::ColumnCount() const
{
    return m_data->ColumnCount();
}

GridColumn &TreeListView::Column(int index)
{
    return m_data->Column(index);
}

int TreeListView::ColumnIndex(const QString &name) const
{
    return m_data->ColumnIndex(name);
}

GridColumn &TreeListView::AddColumn(const GridColumn &column)
{
    return m_data->AddColumn(column);
}

void TreeListView::SetColumnVisible(int column, bool visible)
{
    // Out-of-range columns are ignored instead of being indexed.
    if (column < 0 || column >= ColumnCount())
        return;
    // The column flag and the header are both set, so ApplyColumns, VisibleColumns and SaveLayout
    // agree with what is shown.
    Column(column).visible = visible;
    setColumnHidden(column, !visible);
}

QList<int> TreeListView::VisibleColumns() const
{
    QList<int> columns;
    // Walks the header in visual order. With sections arranged as logical 2,0,1 and column 0
    // hidden, the result is {2,1}.
    for (int v = 0; v < header()->count(); ++v) {
        const int c = header()->logicalIndex(v);
        // The header may count more sections than the data has columns, and those are skipped.
        if (c < ColumnCount() && m_data->Column(c).visible)
            columns << c;
    }
    return columns;
}

void TreeListView::ApplyColumns()
{
    const int count = ColumnCount();
    // m_order lists logical columns in the wanted visual order, and each slot pulls its section
    // into place. For m_order {2,0,1} on a header at 0,1,2, slot 0 moves section 2 to the front,
    // giving 2,0,1, and slots 1 and 2 already match.
    for (int v = 0; v < m_order.size() && v < header()->count(); ++v) {
        // Entries naming a column the model no longer has are skipped.
        if (m_order[v] >= count)
            continue;
        const int from = header()->visualIndex(m_order[v]);
        if (from != v)
            header()->moveSection(from, v);
    }
    for (int c = 0; c < count && c < header()->count(); ++c) {
        setColumnWidth(c, Column(c).width);
        setColumnHidden(c, !Column(c).visible);
    }
}

void TreeListView::BestFitAll()
{
    for (int c = 0; c < ColumnCount(); ++c)
        if (Column(c).visible) {
            // The fitted width is written back into the column, so a later ApplyColumns or
            // SaveLayout keeps it.
            resizeColumnToContents(c);
            Column(c).width = columnWidth(c);
        }
}

void TreeListView::SetCellAutoHeight(bool on)
{
    m_cellAutoHeight = on;
    // Rows of different heights need uniform heights off; doItemsLayout makes the view measure the
    // rows again at once.
    setUniformRowHeights(!on);
    setWordWrap(on);
    doItemsLayout();
}

QString TreeListView::DisplayText(int row, int column) const
{
    return m_data->DisplayText(row, column);
}

void TreeListView::SetSortKeys(const QList<GridSortKey> &keys)
{
    m_tree->SetSortKeys(keys);
    // Only the first key gets the header's indicator; any further keys sort without one.
    header()->setSortIndicatorShown(!keys.isEmpty());
    if (!keys.isEmpty())
        header()->setSortIndicator(keys.first().column, keys.first().order);
}

std::unique_ptr<QMenu> TreeListView::CreateHeaderMenu(int column)
{
    auto menu = std::make_unique<QMenu>(this);
    // Sort items appear only for a real column; a negative column gets just the chooser and best
    // fit.
    if (column >= 0)
        AddSortItems(menu.get(), column);
    QMenu *chooser = menu->addMenu(QString::fromUtf8(_STR_GridColumnChooser));
    for (int c = 0; c < ColumnCount(); ++c) {
        QAction *a = chooser->addAction(Column(c).caption);
        a->setCheckable(true);
        a->setChecked(Column(c).visible);
        // Each action captures its own column index and goes through SetColumnVisible, so the
        // column flag follows the check mark.
        connect(a, &QAction::toggled, this, [this, c](bool on) { SetColumnVisible(c, on); });
    }
    menu->addAction(QString::fromUtf8(_STR_GridBestFitAll), this, [this] { BestFitAll(); });
    return menu;
}

// ---------------------------------------------------------------------------------------------------------------
// Cursor and nodes

QModelIndex TreeListView::IndexOfRecord(int row, int column) const
{
    return m_tree->IndexOfRow(row, column);
}

void TreeListView::FollowDataSet()
{
    FollowRecordCursor();
}

void TreeListView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    GridTreeViewBase::currentChanged(current, previous);
    // RowOf maps the new index back to a dataset row before the cursor is moved.
    const int row = m_tree->RowOf(current);
    // A non-empty message from MoveRecordCursor goes to onError, or to the warning log when no
    // handler is set.
    if (const QString message = MoveRecordCursor(row); !message.isEmpty()) {
        if (onError)
            onError(message);
        else
            qWarning("TreeListView: %s", qUtf8Printable(message));
    }
    // Only a change of dataset row counts, so moving between columns of one node raises nothing;
    // the callback runs before the signal.
    if (row != m_lastFocused) {
        const int previousRow = m_lastFocused;
        m_lastFocused = row;
        if (onFocusedNodeChanged)
            onFocusedNodeChanged(previousRow, row);
        emit FocusedNodeChanged(previousRow, row);
    }
}

int TreeListView::RecordRowOf(const QModelIndex &index) const
{
    return m_tree->RowOf(index);
}

int TreeListView::FocusedNode() const
{
    return m_tree->RowOf(currentIndex());
}

void TreeListView::FocusNode(int row)
{
    // Keeps the current column. qMax turns the -1 column of an invalid current index into column
    // 0.
    const QModelIndex target = m_tree->IndexOfRow(row, qMax(0, currentIndex().column()));
    // Rows the tree does not show have no index and are ignored.
    if (!target.isValid())
        return;
    // scrollTo opens collapsed ancestors and brings the row into view before it becomes current.
    scrollTo(target);
    setCurrentIndex(target);
}

bool TreeListView::HasChildren(int row) const
{
    // -1 is excluded because ChildrenOf(-1) lists the top-level nodes, not the children of a real
    // node.
    return row >= 0 && !m_tree->ChildrenOf(row).empty();
}

int TreeListView::ParentNode(int row) const
{
    return m_tree->ParentOf(row);
}

int TreeListView::NextSibling(int row) const
{
    if (row < 0)
        return -1;
    // Siblings are the children of the row's parent, in the tree's order; for a top-level row that
    // is ChildrenOf(-1).
    const std::span<const int> siblings = m_tree->ChildrenOf(m_tree->ParentOf(row));
    const auto it = std::find(siblings.begin(), siblings.end(), row);
    // -1 when the row is not among its siblings or is the last of them.
    return it != siblings.end() && it + 1 != siblings.end() ? *(it + 1) : -1;
}

int TreeListView::PrevSibling(int row) const
{
    if (row < 0)
        return -1;
    const std::span<const int> siblings = m_tree->ChildrenOf(m_tree->ParentOf(row));
    const auto it = std::find(siblings.begin(), siblings.end(), row);
    // -1 when the row is not among its siblings or is the first of them.
    return it != siblings.end() && it != siblings.begin() ? *(it - 1) : -1;
}

int TreeListView::TopVisibleNode() const
{
    // (1,1) lies just inside the viewport's top-left corner, so the row there is the first one
    // shown.
    return m_tree->RowOf(indexAt(QPoint(1, 1)));
}

void TreeListView::FocusTopNode()
{
    const std::span<const int> top = m_tree->ChildrenOf(-1);
    if (!top.empty())
        FocusNode(top.front());
}

std::vector<int> TreeListView::DepthFirst() const
{
    return m_tree->DepthFirst();
}

int TreeListView::Depth(int row) const
{
    int depth = 0;
    // Counts ancestors: a top-level node has depth 0 and its child has depth 1.
    for (int up = m_tree->ParentOf(row); up >= 0; up = m_tree->ParentOf(up))
        ++depth;
    return depth;
}

bool TreeListView::IncSearch(const QString &text)
{
    if (m_incSearchColumn < 0 || text.isEmpty())
        return false;
    const std::vector<int> order = DepthFirst();
    if (order.empty())
        return false;
    const auto at = std::find(order.begin(), order.end(), FocusedNode());
    // The search starts at the focused node itself, so text that still matches it keeps the focus
    // there; without a focus in the order it starts at the first node.
    const size_t start = at == order.end() ? 0 : size_t(at - order.begin());
    for (size_t k = 0; k < order.size(); ++k) {
        // Wraps around. With 5 nodes and the focus at position 3, positions 3, 4, 0, 1 and 2 are
        // tried in turn.
        const int row = order[(start + k) % order.size()];
        if (DisplayText(row, m_incSearchColumn).startsWith(text, Qt::CaseInsensitive)) {
            FocusNode(row); // scrollTo opens the nodes above it
            return true;
        }
    }
    return false;
}

void TreeListView::keyboardSearch(const QString &search)
{
    if (m_incSearchColumn < 0) {
        GridTreeViewBase::keyboardSearch(search);
        return;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Keys typed further apart than the platform's input interval start a fresh text.
    if (now - m_searchTime > QApplication::keyboardInputInterval())
        m_searchText.clear();
    m_searchTime = now;
    m_searchText += search;
    // A key that finds nothing is taken off again. If "no" matched and "x" fails, the text stays
    // "no".
    if (!IncSearch(m_searchText))
        m_searchText.chop(search.size());
}

// The keys of the expanded nodes, kept across a rebuild. Only nodes with children can be open; the keys of
// nodes that are gone keep their state for when they come back.
void TreeListView::SaveExpanded()
{
    // Keys of nodes absent from the current tree carry over; nodes that are present are judged
    // afresh below, so one closed since the last save drops out.
    QSet<QString> expanded;
    for (const QString &key : std::as_const(m_expanded))
        if (m_tree->RowOfKey(key) < 0)
            expanded.insert(key);
    // The view holds each open node by a persistent index, so only the rows of those need asking, not every row.
    for (const QModelIndex &index : m_tree->PersistentIndexes())
        if (const int row = m_tree->RowOf(index); HasChildren(row) && isExpanded(m_tree->IndexOfRow(row)))
            expanded.insert(m_tree->KeyOf(row).toString());
    m_expanded = std::move(expanded);
}

void TreeListView::RestoreExpanded()
{
    // A key whose node has no children now stays in the set but is not expanded.
    for (const QString &key : std::as_const(m_expanded))
        if (const int row = m_tree->RowOfKey(key); HasChildren(row))
            expand(m_tree->IndexOfRow(row));
}

// ---------------------------------------------------------------------------------------------------------------
// Drops

void TreeListView::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(kRowsMime))
        event->acceptProposedAction();
    else
        event->ignore();
}

int TreeListView::NodeAt(const QPoint &viewportPoint) const
{
    return m_tree->RowOf(indexAt(viewportPoint));
}

void TreeListView::dragMoveEvent(QDragMoveEvent *event)
{
    const int target = NodeAt(event->position().toPoint());
    // A point over no node refuses the drop; with onDragOver unset, any node takes it.
    const bool wanted = target >= 0 && (!onDragOver || onDragOver(target, qobject_cast<QWidget *>(event->source())));
    if (event->mimeData()->hasFormat(kRowsMime) && wanted)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TreeListView::dropEvent(QDropEvent *event)
{
    const int target = m_tree->RowOf(indexAt(event->position().toPoint()));
    // Without onDrop nothing would take the rows, so the drop is refused.
    if (target < 0 || !event->mimeData()->hasFormat(kRowsMime) || !onDrop) {
        event->ignore();
        return;
    }
    QList<int> rows;
    // Empty parts from repeated spaces are skipped.
    for (const QByteArray &part : event->mimeData()->data(kRowsMime).split(' '))
        if (!part.isEmpty())
            rows << part.toInt();
    QWidget *sourceView = qobject_cast<QWidget *>(event->source());
    bool accepted = false;
    // A std::exception from the handler is reported and the drop refused, so it does not leave the
    // event handler.
    try {
        accepted = onDrop(target, sourceView, rows);
    } catch (const std::exception &e) {
        if (onError)
            onError(QString::fromUtf8(e.what()));
    }
    if (accepted)
        event->acceptProposedAction();
    else
        event->ignore();
}

// ---------------------------------------------------------------------------------------------------------------
// Layout

QByteArray TreeListView::SaveLayout() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // RestoreLayout sets the same stream version, so the two stay in step.
    out.setVersion(QDataStream::Qt_6_4);
    // Layout: magic, column count, then name, width and visible for each visual slot, then the
    // sort count and each key's column name and order. Saving by name lets a restore match columns
    // even when the column set has changed.
    out << kTreeMagic << qint32(header()->count());
    for (int v = 0; v < header()->count(); ++v) {
        const GridColumn &c = m_data->Column(header()->logicalIndex(v));
        out << c.name << qint32(c.width) << c.visible;
    }
    const QList<GridSortKey> sort = m_tree->SortKeys();
    out << qint32(sort.size());
    for (const GridSortKey &k : sort)
        out << m_data->Column(k.column).name << qint32(k.order);
    return bytes;
}

bool TreeListView::RestoreLayout(const QByteArray &bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    qint32 n = 0;
    in >> magic >> n;
    // A count outside 0..10000 marks a damaged layout and stops before any loop runs on it.
    if (magic != kTreeMagic || n < 0 || n > 10000)
        return false;
    struct Stored { QString name; qint32 width; bool visible; };
    QList<Stored> columns;
    // Reading stops at the first stream error, which the status check below catches.
    for (qint32 i = 0; i < n && in.status() == QDataStream::Ok; ++i) {
        Stored s{};
        in >> s.name >> s.width >> s.visible;
        columns << s;
    }
    qint32 sorts = 0;
    in >> sorts;
    if (in.status() != QDataStream::Ok || sorts < 0 || sorts > 10000)
        return false;
    QList<GridSortKey> sort;
    for (qint32 i = 0; i < sorts && in.status() == QDataStream::Ok; ++i) {
        QString name;
        qint32 order = 0;
        in >> name >> order;
        for (int c = 0; c < ColumnCount(); ++c)
            if (Column(c).name.compare(name, Qt::CaseInsensitive) == 0)
                sort << GridSortKey{c, order == Qt::DescendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder};
    }
    // Nothing is applied until the whole layout has been read, so a cut-off layout leaves the view
    // as it was.
    if (in.status() != QDataStream::Ok)
        return false;
    m_order.clear();
    for (const Stored &s : std::as_const(columns))
        for (int c = 0; c < ColumnCount(); ++c)
            if (Column(c).name.compare(s.name, Qt::CaseInsensitive) == 0 && !m_order.contains(c)) {
                m_order << c;
                // A width outside 1..9999 keeps the column's current width.
                if (s.width > 0 && s.width < 10000)
                    Column(c).width = s.width;
                Column(c).visible = s.visible;
            }
    // Columns the layout does not name follow the saved ones in model order. Saved B,A over
    // columns A,B,C gives m_order {1,0,2}.
    for (int c = 0; c < ColumnCount(); ++c)
        if (!m_order.contains(c))
            m_order << c;
    ApplyColumns();
    // Applied after the columns so the header indicator lands on the restored sections.
    SetSortKeys(sort);
    return true;
}
