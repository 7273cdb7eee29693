#pragma once

#include "koGridGroupModel.h"

#include <QFont>
#include <QHash>
#include <QObject>
#include <QPointer>

class GridView;
class QPainter;
class QStyleOptionViewItem;

// A detail view shown nested in its master view: under each master record, as its child rows, the detail view's
// records whose detail key equals the record's master key, in the detail view's order. A child row is drawn with
// the detail view's columns (the last one takes the rest of the row), its styles and its delegate; the detail
// view itself stays hidden and keeps the cursor of its dataset, which follows the focused child row.
class GridNestedLevel : public QObject, public GridChildRows
{
public:
    GridNestedLevel(GridView *master, GridView *detail, const QString &masterKeyField, const QString &detailKeyField);
    ~GridNestedLevel() override;

    GridView *Detail() const;

    int ChildCount(int sourceRow) const override;
    QVariant ChildData(int sourceRow, int child, int column, int role) const override;

    // The detail dataset row of a child row of the master view, -1 for any other row.
    int DetailRowOf(const QModelIndex &index) const;
    // The master view's index of a detail record (null when it is under no master record).
    QModelIndex IndexOfDetailRow(int detailRow) const;
    // The detail records under a master record (a master dataset row), in their shown order.
    QList<int> DetailRowsOf(int masterRow) const;
    // The detail column under a point of a child row's cell, and a detail cell's rectangle, in master viewport
    // coordinates.
    int ColumnAt(const QModelIndex &index, int x) const;
    QRect CellRect(int detailRow, int column) const;

    void Paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    QSize SizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const;

    // The master focused a child row: the detail view (and its dataset's cursor) moves to its record.
    void ChildFocused(const QModelIndex &index);
    // The detail dataset's cursor moved: the master focuses its record's child row (opening its master record).
    void FollowDetailCursor();

private:
    QString MasterKey(int sourceRow) const;
    QFont DetailFont() const;
    QList<QRect> CellRects(const QRect &cell) const; // per visible detail column, in the detail's shown order
    void Rebuild();
    void ScheduleRebuild();

    QPointer<GridView> m_master;
    QPointer<GridView> m_detail;
    QString m_masterKeyField;
    QString m_detailKeyField;
    QHash<QString, QList<int>> m_rows; // master key -> detail dataset rows in the detail's order
    bool m_rebuildPending = false;
};
