#pragma once

#include <QStyledItemDelegate>

class GridView;

// Draws the cells of a grid view by their column's kind: check marks, stretched pictures, wrapped memo text,
// progress bars with a per-row style and button editors with per-row properties; group rows span the row.
class GridCellDelegate : public QStyledItemDelegate
{
public:
    explicit GridCellDelegate(GridView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The rectangle of a button editor inside its cell.
    static QRect ButtonRect(const QRect &cell);

private:
    void PaintGroupRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;

    GridView *m_view;
};
