/*
 * Shows each dataset record as a card in a wrapping, left-to-right list that is laid out and
 * painted by a private delegate, which reads the columns, card width and data model back from the
 * view. The view owns a GridDataModel; an index in column 0 stands for a whole record, and the
 * delegate reaches each field through the model's index(row, c). The focused card and the
 * dataset's cursor follow each other: a model reset or a Scrolled signal moves the card through
 * FollowDataSet, and a change of card moves the record through currentChanged. The m_following
 * flag stops either direction from feeding back into the other.
 */
#include "koGridCardView.h"

#include "koDataSet.h"
#include "koDataSrc.h"
#include "koGridDataModel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QStyledItemDelegate>

#include <exception>

namespace {
// Height of a picture on a card; its width is capped at 4/3 of this, so 64 gives at most 85
// pixels.
constexpr int kPictureHeight = 64;
// Number of lines a memo value gets on a card; any text beyond them is clipped.
constexpr int kMemoLines = 3;
constexpr int kMargin = 6;
} // namespace

class GridCardDelegate : public QStyledItemDelegate
{
public:
    explicit GridCardDelegate(GridCardView *view) : QStyledItemDelegate(view), m_view(view) {}

    // Caption rows always use this height, even when their value row is taller.
    int LineHeight(const QStyleOptionViewItem &option) const { return option.fontMetrics.height() + 4; }

    // Picture rows are 68 px high, memo rows three line spacings plus 6 (16 px spacing gives 54),
    // and all other rows one line height.
    int RowHeight(const GridColumn &c, const QStyleOptionViewItem &option) const
    {
        if (c.kind == GridCellKind::Picture)
            return kPictureHeight + 4;
        if (c.kind == GridCellKind::Memo)
            return option.fontMetrics.lineSpacing() * kMemoLines + 6;
        return LineHeight(option);
    }

    // The index is ignored, so every card has the same size, as setUniformItemSizes expects. For
    // example, two 20 px text rows and one picture give 12 + 40 + 68 = 120.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        int height = 2 * kMargin;
        for (int c = 0; c < m_view->ColumnCount(); ++c)
            if (m_view->Column(c).visible)
                height += RowHeight(m_view->Column(c), option);
        return {m_view->CardWidth(), height};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        // The 3 px inset leaves a gap between neighbouring cards on top of the view's spacing.
        const QRect card = option.rect.adjusted(3, 3, -3, -3);
        const bool focused = option.state & QStyle::State_Selected;
        painter->setPen(focused ? option.palette.highlight().color() : option.palette.mid().color());
        painter->setBrush(option.palette.base());
        painter->drawRoundedRect(card, 4, 4);
        // Captions take two fifths of the card, e.g. 101 of 254 px; values fill the rest.
        const int captionWidth = card.width() * 2 / 5;
        // The card is already inset by 3, so the first row starts kMargin below the item's top,
        // which matches the 2 * kMargin in sizeHint.
        int y = card.top() + kMargin - 3;
        const int row = index.row();
        QFont bold = option.font;
        bold.setBold(true);
        for (int c = 0; c < m_view->ColumnCount(); ++c) {
            const GridColumn &column = m_view->Column(c);
            if (!column.visible)
                continue;
            const int h = RowHeight(column, option);
            const QRect caption(card.left() + kMargin, y, captionWidth - kMargin, LineHeight(option));
            const QRect value(card.left() + captionWidth, y, card.width() - captionWidth - kMargin, h);
            painter->setFont(bold);
            painter->setPen(option.palette.text().color());
            painter->drawText(caption, Qt::AlignLeft | Qt::AlignVCenter,
                              painter->fontMetrics().elidedText(column.caption + QLatin1Char(':'), Qt::ElideRight, caption.width()));
            painter->setFont(option.font);
            // Model column c is assumed to hold view column c.
            const QModelIndex cell = m_view->DataModel()->index(row, c);
            if (column.kind == GridCellKind::Picture) {
                QPixmap pixmap;
                const QByteArray bytes = cell.data(GridRole::Value).toByteArray();
                // The key is a hash of the image bytes, so cards with identical pictures share one
                // decoded pixmap.
                const QString key = QStringLiteral("kocard:%1").arg(qHash(bytes));
                // Empty bytes skip the cache and leave the pixmap null, so nothing is drawn.
                if (!bytes.isEmpty() && !QPixmapCache::find(key, &pixmap)) {
                    pixmap.loadFromData(bytes);
                    QPixmapCache::insert(key, pixmap);
                }
                if (!pixmap.isNull())
                    painter->drawPixmap(QRect(value.left(), value.top() + 2, qMin(value.width(), kPictureHeight * 4 / 3), kPictureHeight), pixmap);
            } else if (column.kind == GridCellKind::CheckBox) {
                painter->drawText(value, Qt::AlignLeft | Qt::AlignTop,
                                  cell.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStringLiteral("✔") : QStringLiteral("–"));
            } else {
                // Memo text wraps from the top; every other kind stays on one vertically centred
                // line, elided to the value's width.
                const int flags = column.kind == GridCellKind::Memo ? Qt::TextWordWrap | Qt::AlignTop | Qt::AlignLeft
                                                                    : Qt::AlignLeft | Qt::AlignVCenter;
                QString text = cell.data().toString();
                if (column.kind != GridCellKind::Memo)
                    text = painter->fontMetrics().elidedText(text, Qt::ElideRight, value.width());
                // Memo text beyond its lines is cut at the row, not drawn over the card's edge.
                painter->save();
                // The clip starts 2 px down and is exactly kMemoLines lines tall, matching the 2
                // px offset the text is drawn with.
                if (column.kind == GridCellKind::Memo)
                    painter->setClipRect(QRect(value.left(), value.top() + 2, value.width(),
                                               painter->fontMetrics().lineSpacing() * kMemoLines));
                else
                    painter->setClipRect(value);
                painter->drawText(value.adjusted(0, column.kind == GridCellKind::Memo ? 2 : 0, 0, 0), flags, text);
                painter->restore();
            }
            // The next row starts below this row's value height, not below its caption height.
            y += h;
        }
        painter->restore();
    }

private:
    GridCardView *m_view;
};

// Items are static, uniform cards that flow left to right, wrap, and are laid out again when the
// view resizes; editing is off.
GridCardView::GridCardView(QWidget *parent) : QListView(parent), m_data(new GridDataModel(this))
{
    setModel(m_data);
    setModelColumn(0);
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setSpacing(4);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new GridCardDelegate(this));
    // After a model reset, the focus moves back to the dataset's current record.
    connect(m_data, &QAbstractItemModel::modelReset, this, &GridCardView::FollowDataSet);
}

GridCardView::~GridCardView() = default;

void GridCardView::SetDataSource(DataSource *source)
{
    // The old source is disconnected first, so a replaced source can no longer move the focus.
    if (DataSource *old = m_data->GetDataSource())
        disconnect(old, &DataSource::Scrolled, this, nullptr);
    m_data->SetDataSource(source);
    if (source)
        connect(source, &DataSource::Scrolled, this, &GridCardView::FollowDataSet);
    FollowDataSet();
}

DataSet *GridCardView::GetDataSet() const
{
    return m_data->GetDataSet();
}

GridColumn &GridCardView::AddColumn(const GridColumn &column)
{
    return m_data->AddColumn(column);
}

int GridCardView::ColumnCount() const
{
    return m_data->ColumnCount();
}

GridColumn &GridCardView::Column(int index)
{
    return m_data->Column(index);
}

void GridCardView::SetCardWidth(int width)
{
    m_cardWidth = width;
    // The items are laid out again, because uniform item sizes are cached from the old width.
    doItemsLayout();
}

int GridCardView::FocusedRow() const
{
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

void GridCardView::FocusRow(int row)
{
    // An out-of-range row gives an invalid index and is ignored. A valid one goes through
    // currentChanged and so also moves the dataset.
    const QModelIndex target = m_data->index(row, 0);
    if (target.isValid())
        setCurrentIndex(target);
}

void GridCardView::FollowDataSet()
{
    DataSet *ds = GetDataSet();
    // Nothing happens while a sync is already running, without a dataset, or when the dataset has
    // no current row.
    if (m_following || !ds || ds->CurrentRow() < 0)
        return;
    m_following = true;
    // m_following is set around the call, so the resulting currentChanged does not write the row
    // back.
    setCurrentIndex(m_data->index(ds->CurrentRow(), 0));
    m_following = false;
}

void GridCardView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    DataSet *ds = GetDataSet();
    // Nothing is done when the dataset already stands on this row, which also ends the echo from
    // FollowDataSet.
    if (m_following || !ds || !current.isValid() || ds->CurrentRow() == current.row())
        return;
    m_following = true;
    try {
        // Record numbers are 1-based: card row 0 is record 1.
        ds->SetRecNo(current.row() + 1);
    } catch (const std::exception &e) {
        // A failed move is only logged; the card keeps its focus even though the dataset may not
        // have moved.
        qWarning("GridCardView: %s", e.what());
    }
    m_following = false;
}

void GridCardView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QListView::mouseDoubleClickEvent(event);
    // A double-click on empty space gives an invalid index, so the callback is not called.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && onCardDblClick)
        onCardDblClick(index.row());
}
