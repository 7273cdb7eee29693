#pragma once

#include <QStyledItemDelegate>

class GridTreeViewBase;
class GridView;

// Draws the cells of a grid view or tree list by their column's kind: check marks, stretched pictures, wrapped
// memo text, progress bars with a per-row style and button editors with per-row properties. In a grid view also
// group rows across the row, content styles, custom drawing and merged cells.
class GridCellDelegate : public QStyledItemDelegate
{
public:
    explicit GridCellDelegate(GridTreeViewBase *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The rectangle of a button editor inside its cell.
    static QRect ButtonRect(const QRect &cell);

private:
    void PaintGroupRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;

    GridTreeViewBase *m_view;
    GridView *m_grid; // the same view when it is a grid view, else null
};
