// The preview row of a grid view: a column's text under each record, across the columns.
#include "koGridDataModel.h"
#include "koGridGroupModel.h"
#include "koGridView.h"

#include <QHeaderView>
#include <QPainter>

#include <climits>

namespace {
constexpr int kPreviewIndent = 16; // the preview text starts a little right of the record's first cell
constexpr int kPreviewPadding = 4;
const QColor kPreviewText(0x1f, 0x4e, 0x9a);
}

void GridView::SetPreviewColumn(int column, int maxLines)
{
    m_previewColumn = column >= 0 && column < ColumnCount() ? column : -1;
    m_previewMaxLines = qMax(1, maxLines);
    UpdateUniformRowHeights();
    ApplyColumns();
    doItemsLayout();
}

int GridView::PreviewLeft(const QModelIndex &index) const
{
    for (int v = 0; v < header()->count(); ++v) {
        const int logical = header()->logicalIndex(v);
        if (!isColumnHidden(logical))
            return visualRect(index.siblingAtColumn(logical)).left();
    }
    return 0;
}

// Height of a record's preview: its text wrapped in the width of the columns, at most m_previewMaxLines lines,
// at least one (an empty preview keeps the rows even).
int GridView::PreviewHeight(const QModelIndex &index) const
{
    if (m_previewColumn < 0 || m_group->IsGroupRow(index))
        return 0;
    const int row = DataRowOf(index);
    if (row < 0)
        return 0;
    const QFontMetrics metrics(font());
    const int width = qMax(40, header()->length() - IndentOf(index) - kPreviewIndent - kPreviewPadding);
    const QString text = DisplayText(row, m_previewColumn);
    const int lines = text.isEmpty()
                          ? 1
                          : metrics.boundingRect(QRect(0, 0, width, INT_MAX), Qt::TextWordWrap, text).height()
                                / qMax(1, metrics.lineSpacing());
    return qBound(1, lines, m_previewMaxLines) * metrics.lineSpacing() + kPreviewPadding;
}

QRect GridView::PreviewRect(int row) const
{
    const QModelIndex index = IndexOfDataRow(row);
    const int height = index.isValid() ? PreviewHeight(index) : 0;
    if (height == 0)
        return {};
    const QRect cells = visualRect(index);
    const int left = PreviewLeft(index);
    return QRect(left, cells.bottom() + 1 - height, header()->length() - header()->offset() - left, height);
}

// The cells take the top of the row; the preview fills the rest across the columns.
void GridView::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (IsNestedRow(index)) {
        DrawNestedRow(painter, option, index);
        return;
    }
    const int height = PreviewHeight(index);
    if (height == 0) {
        GridTreeViewBase::drawRow(painter, option, index);
        return;
    }
    QStyleOptionViewItem cells = option;
    cells.rect.setHeight(option.rect.height() - height);
    GridTreeViewBase::drawRow(painter, cells, index);

    const int left = PreviewLeft(index);
    const QRect area(left, cells.rect.bottom() + 1, header()->length() - header()->offset() - left, height);
    const bool selected = selectionModel() && selectionModel()->isSelected(index);
    painter->save();
    painter->fillRect(area, selected ? option.palette.highlight() : option.palette.base());
    painter->setFont(font());
    painter->setPen(selected ? option.palette.highlightedText().color() : kPreviewText);
    const QRect text = area.adjusted(kPreviewIndent, kPreviewPadding / 2, -kPreviewPadding, -kPreviewPadding / 2);
    const QString value = DisplayText(DataRowOf(index), m_previewColumn);
    const QFontMetrics metrics(font());
    // Lines past the last that fits end the text with an ellipsis.
    QString shown = value;
    if (metrics.boundingRect(text.adjusted(0, 0, 0, 10000), Qt::TextWordWrap, value).height() > text.height()) {
        while (shown.size() > 1
               && metrics.boundingRect(text.adjusted(0, 0, 0, 10000), Qt::TextWordWrap, shown + QStringLiteral("…"))
                          .height()
                      > text.height())
            shown.chop(qMax<qsizetype>(1, shown.size() / 20));
        shown += QStringLiteral("…");
    }
    painter->drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, shown);
    painter->restore();
}
