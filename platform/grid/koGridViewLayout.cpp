// The layout of a grid view as data: column order, widths and visibility, sorting, grouping and the filter,
// named by column so that a layout saved with another column set restores whatever still matches.
#include "koGridView.h"

#include "koGridDataModel.h"
#include "koGridGroupModel.h"

#include <QHeaderView>

#include <QDataStream>
#include <QIODevice>

namespace {

// Every stored layout starts with this value; Read refuses any bytes that begin with something
// else.
constexpr quint32 kMagic = 0x4b474c31; // "KGL1"

// One column as SaveLayout writes it, in the columns' shown order, named rather than numbered so
// the layout survives a changed column set.
struct StoredColumn {
    QString name;
    qint32 width = 0;
    bool visible = true;
};

struct StoredSort {
    QString name;
    qint32 order = 0;
};

// A filter condition with its column by name and its operator as a plain integer, range-checked
// only when the layout is restored.
struct StoredCondition {
    QString name;
    qint32 op = 0;
    QVariant value;
    QList<qint64> ids;
    QString displayText;
};

struct StoredLayout {
    QList<StoredColumn> columns;
    QList<StoredSort> sort;
    QStringList groups;
    QList<StoredCondition> filter;
};

// Reads the fields in exactly the order SaveLayout writes them. Each count must lie in 0..10000,
// so damaged bytes cannot start a huge loop. On failure the layout may be partly filled, but
// RestoreLayout then discards it.
bool Read(const QByteArray &bytes, StoredLayout &layout)
{
    QDataStream in(bytes);
    // Must match the version SaveLayout sets, so that QString and QVariant use the same encoding
    // on both sides.
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    in >> magic;
    if (magic != kMagic)
        return false;
    qint32 n = 0;
    in >> n;
    if (n < 0 || n > 10000)
        return false;
    // The loop stops at the first stream error; the status check at the end then rejects the whole
    // layout.
    for (qint32 i = 0; i < n && in.status() == QDataStream::Ok; ++i) {
        StoredColumn c;
        in >> c.name >> c.width >> c.visible;
        layout.columns << c;
    }
    in >> n;
    if (n < 0 || n > 10000)
        return false;
    for (qint32 i = 0; i < n && in.status() == QDataStream::Ok; ++i) {
        StoredSort s;
        in >> s.name >> s.order;
        layout.sort << s;
    }
    in >> layout.groups;
    in >> n;
    if (n < 0 || n > 10000)
        return false;
    for (qint32 i = 0; i < n && in.status() == QDataStream::Ok; ++i) {
        StoredCondition c;
        in >> c.name >> c.op >> c.value >> c.ids >> c.displayText;
        layout.filter << c;
    }
    // A truncated layout leaves the stream in a past-end status, so short bytes return false
    // rather than a half-read layout.
    return in.status() == QDataStream::Ok;
}

} // namespace

// Layouts name columns by their own names only; a field name never stands in for a column of the layout.
static int ColumnNamed(const GridDataModel &model, const QString &name)
{
    // Names match without regard to case, so "Amount" finds a column named "AMOUNT"; the first
    // match wins.
    for (int c = 0; c < model.ColumnCount(); ++c)
        if (model.Column(c).name.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

QByteArray GridView::SaveLayout() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << kMagic;
    out << qint32(ColumnCount());
    // Columns go out in visual order, so the stored list order is the order the user arranged.
    for (int v = 0; v < header()->count(); ++v) {
        const GridColumn &c = m_data->Column(header()->logicalIndex(v));
        out << c.name << qint32(c.width) << c.visible;
    }
    out << qint32(m_sortKeys.size());
    // Sort keys, groups and filter conditions are written by column name, so the indexes may
    // differ when restored.
    for (const GridSortKey &k : m_sortKeys)
        out << m_data->Column(k.column).name << qint32(k.order);
    QStringList groups;
    for (int c : m_group->GroupColumns())
        groups << m_data->Column(c).name;
    out << groups;
    const QList<GridFilterCondition> filter = FilterConditions();
    out << qint32(filter.size());
    for (const GridFilterCondition &c : filter)
        out << m_data->Column(c.column).name << qint32(c.op) << c.value << c.ids << c.displayText;
    return bytes;
}

bool GridView::RestoreLayout(const QByteArray &bytes)
{
    StoredLayout layout;
    // A damaged layout returns here before anything in the view has changed.
    if (!Read(bytes, layout))
        return false;
    QList<int> order;
    for (const StoredColumn &sc : std::as_const(layout.columns)) {
        const int c = ColumnNamed(*m_data, sc.name);
        // Names no column now has are skipped, and so is a repeated name, which keeps its first
        // entry.
        if (c < 0 || order.contains(c))
            continue;
        order << c;
        GridColumn &column = Column(c);
        // A width outside 1..9999 leaves the column's current width, while its visibility is still
        // restored.
        if (sc.width > 0 && sc.width < 10000)
            column.width = sc.width;
        column.visible = sc.visible;
    }
    // Columns the layout does not know keep their designed place after the known ones.
    m_order = order;
    ApplyColumns();

    QList<int> groups;
    for (const QString &name : std::as_const(layout.groups))
        if (const int c = ColumnNamed(*m_data, name); c >= 0)
            groups << c;
    QList<GridSortKey> sort;
    for (const StoredSort &s : std::as_const(layout.sort))
        if (const int c = ColumnNamed(*m_data, s.name); c >= 0)
            sort << GridSortKey{c, s.order == Qt::DescendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder};
    QList<GridFilterCondition> filter;
    for (const StoredCondition &s : std::as_const(layout.filter)) {
        const int c = ColumnNamed(*m_data, s.name);
        // An operator number outside Equal..NotNull is dropped instead of cast, which keeps the
        // enum in range for FilterText's table.
        if (c < 0 || s.op < GridFilterCondition::Equal || s.op > GridFilterCondition::NotNull)
            continue;
        filter << GridFilterCondition{c, GridFilterCondition::Operator(s.op), s.value, s.ids, s.displayText};
    }
    // Assigned before SetGroupColumns so that the sort it applies uses the restored keys.
    m_sortKeys = sort;
    SetGroupColumns(groups); // applies the sort too
    // This also switches the filter on, whatever state it was in before the restore.
    SetFilterConditions(filter);
    return true;
}
