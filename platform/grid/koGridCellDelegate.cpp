/*
 * Paints and sizes the cells of a grid view or tree list. When the view is a GridView, m_grid is
 * set and grid-only features apply as well. paint works in a fixed order: a custom-draw handler
 * may take over, group rows are drawn across the row, the content style and the per-cell style
 * handler adjust the option, and then the column's kind picks the drawing. sizeHint hands nested
 * rows to the nested level; otherwise it grows the style's default to fit the font, the content
 * style's font, the row preview and any wrapped memo text.
 */
#include "koGridCellDelegate.h"

#include "koGridDataModel.h"
#include "koGridGroupModel.h"
#include "koGridNestedLevel.h"
#include "koGridTreeViewBase.h"
#include "koGridView.h"

#include <QApplication>
#include <QPainter>
#include <QPixmapCache>

// m_grid is null when the view is not a GridView, and every grid-only branch checks it.
GridCellDelegate::GridCellDelegate(GridTreeViewBase *view)
    : QStyledItemDelegate(view), m_view(view), m_grid(qobject_cast<GridView *>(view))
{
}

QRect GridCellDelegate::ButtonRect(const QRect &cell)
{
    // A cell 100x20 at (0,0) gives a button at (2,1) of 96x18.
    return cell.adjusted(2, 1, -2, -1);
}

// Fills the whole row with the highlight or alternate base colour and writes the bold caption with
// its record count, e.g. "North (12)". It is only reached after paint has checked m_grid.
void GridCellDelegate::PaintGroupRow(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    painter->save();
    const QRect r = option.rect;
    painter->fillRect(r, option.state & QStyle::State_Selected ? option.palette.highlight()
                                                               : option.palette.alternateBase());
    QFont f = option.font;
    f.setBold(true);
    painter->setFont(f);
    painter->setPen(option.state & QStyle::State_Selected ? option.palette.highlightedText().color()
                                                          : option.palette.text().color());
    const int count = m_grid->GroupModel()->RecordCount(index);
    const QString text = index.data().toString() + QStringLiteral(" (%1)").arg(count);
    painter->drawText(r.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    painter->restore();
}

void GridCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (m_grid && m_grid->onCustomDrawCell) {
        bool done = false;
        // Setting done skips all default drawing; otherwise the default is drawn on top of
        // whatever the handler painted.
        m_grid->onCustomDrawCell(painter, option, index, done);
        if (done)
            return;
    }
    if (m_grid && index.data(GridRole::IsGroup).toBool()) {
        PaintGroupRow(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Handlers get the dataset row from the DataRow role, not index.row(), because grouping and
    // nesting shift the view's rows.
    const int row = index.data(GridRole::DataRow).toInt();
    const int column = index.column();
    if (m_grid && (m_grid->onGetContentStyle || m_grid->ContentStyle())) {
        // The per-cell handler edits a copy, so the view's shared content style stays unchanged.
        // Only valid colours and a set font override the option.
        GridCellStyle style = m_grid->ContentStyle() ? *m_grid->ContentStyle() : GridCellStyle();
        if (m_grid->onGetContentStyle)
            m_grid->onGetContentStyle(row, column, style);
        if (style.background.isValid())
            opt.backgroundBrush = style.background;
        if (style.textColor.isValid())
            opt.palette.setColor(QPalette::Text, style.textColor);
        if (style.fontSet)
            opt.font = style.font;
    }
    const GridColumn *columnOf = m_view->CellColumn(column);
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    // A model column without a GridColumn is drawn as a plain item.
    if (!columnOf) {
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        return;
    }
    const GridColumn &c = *columnOf;
    if (!c.ellipsis)
        opt.textElideMode = Qt::ElideNone;
    // A merged cell loses only its text; its background and selection are still drawn.
    if (m_grid && c.mergeEqualCells && m_grid->SameAsAbove(index))
        opt.text.clear();

    switch (c.kind) {
    case GridCellKind::CheckBox: {
        // The check mark sits in the middle of its cell.
        const Qt::CheckState state = opt.checkState;
        opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        opt.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        QStyleOptionViewItem check = opt;
        const int size = style->pixelMetric(QStyle::PM_IndicatorWidth, &opt, opt.widget);
        check.rect = QRect(opt.rect.center().x() - size / 2, opt.rect.center().y() - size / 2, size, size);
        // The focus state is dropped so the indicator gets no focus frame.
        check.state = (opt.state & ~QStyle::State_HasFocus)
                      | (state == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, opt.widget);
        return;
    }
    case GridCellKind::Picture: {
        opt.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        const QByteArray bytes = index.data(GridRole::Value).toByteArray();
        if (bytes.isEmpty())
            return;
        // The cache is keyed by a hash of the bytes, so cells with the same image decode it only
        // once.
        const QString key = QStringLiteral("kogrid:%1").arg(qHash(bytes));
        QPixmap pixmap;
        if (!QPixmapCache::find(key, &pixmap)) {
            pixmap.loadFromData(bytes);
            QPixmapCache::insert(key, pixmap);
        }
        if (!pixmap.isNull()) {
            // Stretched to the cell, but in proportion: a row grown by a wrapped memo does not distort it.
            const QRect room = opt.rect.adjusted(1, 1, -1, -1);
            // For example, a 200x100 image in a 48x18 room becomes 36x18, centred with 6 px on
            // each side.
            const QSize size = pixmap.size().scaled(room.size(), Qt::KeepAspectRatio);
            painter->drawPixmap(QRect(room.x() + (room.width() - size.width()) / 2,
                                      room.y() + (room.height() - size.height()) / 2, size.width(), size.height()),
                                pixmap);
        }
        return;
    }
    case GridCellKind::ProgressBar: {
        opt.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        GridProgressStyle ps;
        if (c.onGetProgressStyle)
            c.onGetProgressStyle(row, ps);
        const double value = index.data(GridRole::Value).toDouble();
        // When max is not above min, the span falls back to 1 to avoid dividing by zero. With min
        // 0, max 200 and value 50, part is 0.25: the bar fills a quarter of the inner width and
        // the text reads "25 %".
        const double span = c.progressMax > c.progressMin ? c.progressMax - c.progressMin : 1;
        const double part = qBound(0.0, (value - c.progressMin) / span, 1.0);
        const QRect frame = opt.rect.adjusted(2, 3, -2, -3);
        painter->save();
        painter->setPen(opt.palette.mid().color());
        painter->setBrush(opt.palette.base());
        painter->drawRect(frame.adjusted(0, 0, -1, -1));
        painter->fillRect(QRect(frame.left() + 1, frame.top() + 1, int((frame.width() - 2) * part), frame.height() - 2),
                          ps.barColor);
        if (ps.showText) {
            painter->setPen(opt.palette.text().color());
            painter->drawText(frame, Qt::AlignCenter, QStringLiteral("%1 %").arg(qRound(part * 100)));
        }
        painter->restore();
        return;
    }
    case GridCellKind::Button: {
        opt.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        GridButtonProperties bp;
        if (c.onGetButtonProperties)
            c.onGetButtonProperties(row, bp);
        // A hidden button leaves only the cell's background.
        if (!bp.visible)
            return;
        QStyleOptionButton button;
        button.rect = ButtonRect(opt.rect);
        button.text = bp.caption;
        // A disabled button lacks State_Enabled but stays raised.
        button.state = bp.enabled ? QStyle::State_Enabled | QStyle::State_Raised : QStyle::State_Raised;
        button.palette = opt.palette;
        if (!bp.enabled) // a disabled button reads grey, as a disabled push button does
            button.palette.setCurrentColorGroup(QPalette::Disabled);
        style->drawControl(QStyle::CE_PushButton, &button, painter, opt.widget);
        return;
    }
    case GridCellKind::Memo: {
        // The text is kept before it is cleared, so the style draws only the background and the
        // text is painted here.
        const QString text = opt.text;
        opt.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        painter->save();
        painter->setFont(opt.font);
        painter->setPen(opt.state & QStyle::State_Selected ? opt.palette.highlightedText().color()
                                                           : opt.palette.text().color());
        const QRect r = opt.rect.adjusted(3, 1, -3, -1);
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
        // With auto height the text wraps from the top; otherwise newlines become spaces and the
        // text is elided on one centred line, e.g. "a\nb" shows as "a b".
        if (m_view->CellsAutoHeight())
            painter->drawText(r, flags, text);
        else
            painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                              opt.fontMetrics.elidedText(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                                                         Qt::ElideRight, r.width()));
        painter->restore();
        return;
    }
    default:
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    }
}

QSize GridCellDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Nested rows are sized entirely by the nested level.
    if (m_grid && m_grid->IsNestedRow(index))
        return m_grid->m_nested->SizeHint(option, index);
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Rows leave room above the text for the accents of capitals (Ř, Š, Ž), which the style's default cuts off
    // on a highlighted row; and they are as high as the font of the view's content style needs.
    size.setHeight(qMax(size.height(), option.fontMetrics.height() + 4));
    if (m_grid)
        if (const GridCellStyle *style = m_grid->ContentStyle(); style && style->fontSet)
            size.setHeight(qMax(size.height(), QFontMetrics(style->font).height() + 4));
    if (m_grid)
        size.setHeight(size.height() + m_grid->PreviewHeight(index));
    // Rows without auto height, and group rows, stop at the font-based height.
    if (!m_view->CellsAutoHeight() || index.data(GridRole::IsGroup).toBool())
        return size;
    const GridColumn *column = m_view->CellColumn(index.column());
    if (column && column->kind == GridCellKind::Memo) {
        // A tree indents its first column; the text wraps in what is left of the cell.
        const int indent = index.column() == 0 ? m_view->IndentOf(index) : 0;
        // The width is never below 20: a 150 px column with a 20 px indent leaves 124. The 100000
        // px bound keeps the height from limiting the wrap.
        const int width = qMax(20, m_view->columnWidth(index.column()) - indent - 6);
        const QRect bound = option.fontMetrics.boundingRect(QRect(0, 0, width, 100000),
                                                           Qt::AlignLeft | Qt::TextWordWrap, index.data().toString());
        // The text height plus 4 px padding can only make the row taller, never shorter.
        size.setHeight(qMax(size.height(), bound.height() + 4));
    }
    return size;
}
