/*
 * Sorts and filters the grid's flat source model as a QSortFilterProxyModel. Sorting runs through
 * the base class's single-column sort on column 0, while lessThan calls CompareRows, which walks
 * every sort key in turn, asking the optional compare handler first and otherwise comparing keys
 * that KeyOf computes and caches per sort key and source row. setSourceModel connects the source's
 * signals so the cache is cleared, shifted or reset in step with the source before the proxy
 * reacts. Filtering hides rows refused by the link filter, then ORs the user's conditions within a
 * column and ANDs them across columns.
 */
#include "koGridSortFilterModel.h"

#include "koGridDataModel.h"

#include <QCollator>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

namespace {

// One collator per thread, built on first use: Czech locale, case-insensitive, digits compared as
// characters rather than as numbers, so "item10" sorts before "item2".
const QCollator &Collator()
{
    static thread_local const QCollator collator = [] {
        QCollator c{QLocale(QLocale::Czech, QLocale::CzechRepublic)};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(false);
        return c;
    }();
    return collator;
}

bool IsText(const QVariant &v)
{
    return v.typeId() == QMetaType::QString;
}

double NumberOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDate:
        return double(v.toDate().toJulianDay());
    case QMetaType::QDateTime:
        return double(v.toDateTime().toMSecsSinceEpoch());
    case QMetaType::QTime:
        return double(v.toTime().msecsSinceStartOfDay());
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    default:
        return v.toDouble();
    }
}

// Invalid, null and empty-string values all count as empty, both for sorting, where they go first
// in ascending order, and for the IsNull and NotNull conditions.
bool Null(const QVariant &v)
{
    return !v.isValid() || v.isNull() || (IsText(v) && v.toString().isEmpty());
}

} // namespace

GridSortFilterModel::GridSortFilterModel(QObject *parent) : QSortFilterProxyModel(parent)
{
    // Dynamic sorting makes the proxy re-sort and re-filter by itself when the source's data
    // changes.
    setDynamicSortFilter(true);
    setSortRole(GridRole::SortValue);
}

GridSortFilterModel::~GridSortFilterModel() = default;

// The key cache follows the source before the proxy itself hears of a change, so that lessThan never reads a
// stale key; the connections are therefore made before the base class makes its own.
void GridSortFilterModel::setSourceModel(QAbstractItemModel *source)
{
    // Drops the connections to the previous source and empties the cache, so no row keys of the
    // old source survive the swap.
    for (const auto &c : std::as_const(m_sourceConnections))
        disconnect(c);
    m_sourceConnections.clear();
    ClearKeys();
    if (source) {
        auto clear = [this] { ClearKeys(); };
        m_sourceConnections << connect(source, &QAbstractItemModel::modelReset, this, clear);
        m_sourceConnections << connect(source, &QAbstractItemModel::layoutChanged, this, clear);
        m_sourceConnections << connect(source, &QAbstractItemModel::rowsMoved, this, clear);
        // Inserted rows get empty slots at their own positions, shifting later keys down, e.g.
        // rows 3 to 4 add two slots at index 3; a cache shorter than first is left alone, since
        // KeyOf rebuilds any cache whose size differs from the row count.
        m_sourceConnections << connect(source, &QAbstractItemModel::rowsInserted, this,
                                       [this](const QModelIndex &, int first, int last) {
                                           for (auto &keys : m_keys)
                                               if (size_t(first) <= keys.size())
                                                   keys.insert(keys.begin() + first, size_t(last - first + 1),
                                                               std::nullopt);
                                       });
        // Removed rows lose their slots only when the cache reaches last; a shorter cache is
        // resized by KeyOf on its next use.
        m_sourceConnections << connect(source, &QAbstractItemModel::rowsRemoved, this,
                                       [this](const QModelIndex &, int first, int last) {
                                           for (auto &keys : m_keys)
                                               if (size_t(last) < keys.size())
                                                   keys.erase(keys.begin() + first, keys.begin() + last + 1);
                                       });
        // Changed rows lose their cached keys. When exactly one top-level row changed, m_resorting
        // records it with the proxy row it is shown at now, before the base class, connected
        // later, re-sorts it; e.g. source row 7 shown at proxy row 2 gives {7, 2}.
        m_sourceConnections << connect(source, &QAbstractItemModel::dataChanged, this,
                                       [this](const QModelIndex &tl, const QModelIndex &br) {
                                           for (auto &keys : m_keys)
                                               for (int r = tl.row(); r <= br.row() && size_t(r) < keys.size(); ++r)
                                                   keys[size_t(r)].reset();
                                           m_resorting = {};
                                           if (tl.row() == br.row() && !tl.parent().isValid()) {
                                               const int from = mapFromSource(tl.siblingAtColumn(0)).row();
                                               if (from >= 0)
                                                   m_resorting = {tl.row(), from};
                                           }
                                       });
    }
    QSortFilterProxyModel::setSourceModel(source);
    // Made after the base class's own connection: the change has been handled when this runs.
    if (source)
        m_sourceConnections << connect(source, &QAbstractItemModel::dataChanged, this, [this] { m_resorting = {}; });
}

// One empty per-row vector for each sort key; KeyOf sizes each to the row count on first use.
void GridSortFilterModel::ClearKeys()
{
    m_keys.assign(size_t(m_sortKeys.size()), {});
}

// Keys with a negative column are dropped; new keys invalidate the whole cache and re-sort at
// once.
void GridSortFilterModel::SetSortKeys(const QList<GridSortKey> &keys)
{
    QList<GridSortKey> valid;
    for (const GridSortKey &k : keys)
        if (k.column >= 0)
            valid << k;
    m_sortKeys = valid;
    ClearKeys();
    ApplySort();
}

// A new handler can change any comparison, so the rows are re-sorted at once.
void GridSortFilterModel::SetCompareHandler(GridCompareHandler handler)
{
    m_compare = std::move(handler);
    ApplySort();
}

// sort(-1) returns the proxy to the source's row order.
void GridSortFilterModel::ApplySort()
{
    // The base class sorts by one column; lessThan looks at all keys, so column 0 merely switches sorting on.
    // Asked for the column it already sorts by, the base class does nothing, so new keys need a re-sort.
    if (m_sortKeys.isEmpty())
        sort(-1);
    else if (sortColumn() == 0)
        invalidate();
    else
        sort(0, Qt::AscendingOrder);
}

// Returns the cached key of a source row for the keyIndex-th sort key, building it on first
// request: an empty flag, a Czech collation sort key for texts, or a number from NumberOf. When
// the per-key vector's size no longer matches the source's row count, the whole vector is reset,
// so after a row change the signals did not cover, keys are recomputed instead of being read from
// misaligned slots.
const GridSortFilterModel::Key &GridSortFilterModel::KeyOf(int sourceRow, int keyIndex) const
{
    auto &keys = m_keys[size_t(keyIndex)];
    const int rows = sourceModel()->rowCount();
    if (keys.size() != size_t(rows))
        keys.assign(size_t(rows), std::nullopt);
    auto &slot = keys[size_t(sourceRow)];
    if (!slot) {
        Key key;
        const QVariant v = sourceModel()->index(sourceRow, m_sortKeys[keyIndex].column).data(GridRole::SortValue);
        key.null = Null(v);
        if (!key.null) {
            if (IsText(v)) {
                key.isText = true;
                key.text = Collator().sortKey(v.toString());
            } else {
                key.number = NumberOf(v);
            }
        }
        slot = std::move(key);
    }
    return *slot;
}

// Returns a negative, zero or positive value. For each key in turn the handler decides when it is
// set and returns true; otherwise empties come before values, two texts compare by collation key,
// a text goes after any number, and numbers compare by value. The first non-zero result decides,
// negated for a descending key; e.g. with keys A ascending and B descending, equal A and B values
// 3 and 5 give -1, negated to 1, so the left row goes after.
int GridSortFilterModel::CompareRows(int leftRow, int rightRow) const
{
    for (int i = 0; i < m_sortKeys.size(); ++i) {
        const GridSortKey &sk = m_sortKeys[i];
        int result = 0;
        if (!m_compare || !m_compare(sk.column, leftRow, rightRow, result)) {
            const Key &a = KeyOf(leftRow, i);
            const Key &b = KeyOf(rightRow, i);
            if (a.null || b.null)
                result = int(b.null) - int(a.null);
            else if (a.isText && b.isText)
                result = a.text->compare(*b.text);
            else if (a.isText != b.isText)
                result = a.isText ? 1 : -1;
            else
                result = a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
        }
        if (result != 0)
            return sk.order == Qt::AscendingOrder ? result : -result;
    }
    // Equal keys keep the dataset's order.
    return leftRow - rightRow;
}

bool GridSortFilterModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    return CompareRows(left.row(), right.row()) < 0;
}

void GridSortFilterModel::SetFilterConditions(const QList<GridFilterCondition> &conditions)
{
    m_conditions = conditions;
    invalidateFilter();
    if (onFilterChanged)
        onFilterChanged();
}

// Tests one condition on one source row. IsNull and NotNull look at GridRole::Value; InList needs
// a non-empty value whose integer is among ids.
bool GridSortFilterModel::Accepts(const GridFilterCondition &c, int sourceRow) const
{
    const QModelIndex index = sourceModel()->index(sourceRow, c.column);
    switch (c.op) {
    case GridFilterCondition::IsNull:
        return Null(index.data(GridRole::Value));
    case GridFilterCondition::NotNull:
        return !Null(index.data(GridRole::Value));
    case GridFilterCondition::InList: {
        const QVariant v = index.data(GridRole::Value);
        return !Null(v) && c.ids.contains(v.toLongLong());
    }
    // % becomes .*, _ becomes . and every other character is escaped; the anchored pattern must
    // match the whole data text, case-insensitively, so "nov%" matches "Novák" but not "Anovák".
    case GridFilterCondition::Like: {
        QString pattern;
        for (const QChar ch : c.value.toString()) {
            if (ch == QLatin1Char('%'))
                pattern += QStringLiteral(".*");
            else if (ch == QLatin1Char('_'))
                pattern += QLatin1Char('.');
            else
                pattern += QRegularExpression::escape(QString(ch));
        }
        const QRegularExpression re(QRegularExpression::anchoredPattern(pattern),
                                    QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        return re.match(index.data(GridRole::DataText).toString()).hasMatch();
    }
    default:
        break;
    }
    const QVariant sortValue = index.data(GridRole::SortValue);
    int cmp;
    // When the cell's sort value or the condition's value is text, the data texts compare by Czech
    // collation; otherwise both sides go through NumberOf, and an empty cell satisfies only
    // NotEqual.
    if (IsText(sortValue) || IsText(c.value)) {
        cmp = Collator().compare(index.data(GridRole::DataText).toString(), c.value.toString());
    } else {
        if (Null(sortValue))
            return c.op == GridFilterCondition::NotEqual;
        const double a = NumberOf(sortValue);
        const double b = NumberOf(c.value);
        cmp = a < b ? -1 : (a > b ? 1 : 0);
    }
    switch (c.op) {
    case GridFilterCondition::Equal: return cmp == 0;
    case GridFilterCondition::NotEqual: return cmp != 0;
    case GridFilterCondition::Less: return cmp < 0;
    case GridFilterCondition::LessEqual: return cmp <= 0;
    case GridFilterCondition::Greater: return cmp > 0;
    case GridFilterCondition::GreaterEqual: return cmp >= 0;
    default: return true;
    }
}

void GridSortFilterModel::SetLinkFilter(std::function<bool(int sourceRow)> accepts)
{
    m_link = std::move(accepts);
    invalidateFilter();
}

// The link filter comes first: a row it refuses stays hidden whatever the user's conditions.
// Conditions with a negative column are ignored, and with no usable condition left the row is
// shown.
bool GridSortFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    if (m_link && !m_link(sourceRow))
        return false;
    if (m_conditions.isEmpty())
        return true;
    // Alternatives per column, all columns together.
    QHash<int, bool> perColumn;
    for (const GridFilterCondition &c : m_conditions) {
        if (c.column < 0)
            continue;
        // Each column's flag starts false and, once true, skips further Accepts calls; e.g.
        // conditions A=1, A=2 and B>0 on a row with A=2 and B=5 make A true through its second
        // alternative and B true, so the row is shown.
        bool &ok = perColumn[c.column];
        ok = ok || Accepts(c, sourceRow);
    }
    for (bool ok : std::as_const(perColumn))
        if (!ok)
            return false;
    return true;
}
