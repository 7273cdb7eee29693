#pragma once

#include "koGridExport.h"

#include <QCollatorSortKey>
#include <QList>
#include <QSortFilterProxyModel>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

// One key of a grid's sort order: a column of the flat model (visible or hidden) and its direction.
struct KOGRID_EXPORT GridSortKey {
    int column = -1;
    Qt::SortOrder order = Qt::AscendingOrder;
    bool operator==(const GridSortKey &o) const { return column == o.column && order == o.order; }
};

// One condition of a grid's filter. Conditions on one column are alternatives; conditions on different columns
// must all hold. Values compare with the column's data text (texts) or value (numbers, dates).
struct KOGRID_EXPORT GridFilterCondition {
    enum Operator { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual, Like, InList, IsNull, NotNull };
    int column = -1;
    Operator op = Equal;
    QVariant value;          // Like: a text with % and _ wildcards, case-insensitive
    QList<qint64> ids;       // InList: integer IDs
    QString displayText;     // what the filter panel shows for the condition ("in list" of IDs: a caption)
};

// A form's own order of two rows (rows of the flat model) in one column: the handler sets result (negative, zero
// or positive) and returns true, or returns false to leave the pair to the grid's own order.
using GridCompareHandler = std::function<bool(int column, int leftRow, int rightRow, int &result)>;

// Sorts and filters the flat model of a grid. Sorting follows a list of keys in its own order, independent of
// the order of the columns: numbers and dates by value, texts by Czech collation (c < č < d, ch after h), or by a
// compare handler. Without keys the rows keep the dataset's order (its index). Sort keys are computed once per
// row and kept until the row changes, so sorting many rows does not collate texts again for each comparison.
class KOGRID_EXPORT GridSortFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit GridSortFilterModel(QObject *parent = nullptr);
    ~GridSortFilterModel() override;

    void setSourceModel(QAbstractItemModel *source) override;

    QList<GridSortKey> SortKeys() const { return m_sortKeys; }
    void SetSortKeys(const QList<GridSortKey> &keys);
    void SetCompareHandler(GridCompareHandler handler);

    QList<GridFilterCondition> FilterConditions() const { return m_conditions; }
    void SetFilterConditions(const QList<GridFilterCondition> &conditions);
    // A link to a master record, apart from the user's filter: rows it refuses are hidden. RefreshLink applies a
    // changed master.
    void SetLinkFilter(std::function<bool(int sourceRow)> accepts);
    void RefreshLink() { invalidateFilter(); }
    // Called after the filter changed (by code, the panel or a layout).
    std::function<void()> onFilterChanged;

    // A change of one source row that may move it: the base class re-sorts that row alone, as a layout change
    // in which no other row changes its order. Between that layout change's two signals this names the row (in
    // the source) and the row of the proxy it stood at before; otherwise both are -1.
    struct RowResort {
        int sourceRow = -1;
        int from = -1;
    };
    RowResort ResortingRow() const { return m_resorting; }

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    struct Key {
        bool null = true;
        bool isText = false;
        double number = 0;
        std::optional<QCollatorSortKey> text;
    };
    const Key &KeyOf(int sourceRow, int keyIndex) const;
    int CompareRows(int leftRow, int rightRow) const;
    bool Accepts(const GridFilterCondition &condition, int sourceRow) const;
    void ClearKeys();
    void ApplySort();

    QList<GridSortKey> m_sortKeys;
    GridCompareHandler m_compare;
    std::function<bool(int sourceRow)> m_link;
    QList<GridFilterCondition> m_conditions;
    mutable std::vector<std::vector<std::optional<Key>>> m_keys; // per sort key, per source row
    QList<QMetaObject::Connection> m_sourceConnections;
    RowResort m_resorting;
};
