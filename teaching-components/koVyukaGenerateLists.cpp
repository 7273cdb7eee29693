/*
 * List helpers for the variation generator: ID lists parsed from text, SQL IN conditions with
 * bound values, and random shuffles and subsets. The shuffles and subsets return positions, not
 * values, so one draw can order several lists alike.
 */
#include "koVyukaGenerateLists.h"

#include <koRandom.h>
#include <koUtils.h>

#include <QSet>

#include <algorithm>
#include <numeric>

QList<int32_t> koParseIDList(const QString &aText)
{
    QList<int32_t> ids;
    for (const QString &entry : StringToList(aText)) {
        bool ok = false;
        // Blanks are trimmed first, and an entry that toInt cannot read is skipped.
        const int32_t id = entry.trimmed().toInt(&ok);
        if (ok)
            ids << id;
    }
    return ids;
}

QString koSQLInCondition(const QString &aField, int aCount)
{
    if (aCount <= 0)
        return aField + QStringLiteral(" IN (NULL)");
    QString marks = QStringLiteral("?");
    // Each further mark adds ", ?": a count of 3 gives "?, ?, ?".
    marks.reserve(aCount * 3);
    for (int i = 1; i < aCount; ++i)
        marks += QStringLiteral(", ?");
    return aField + QStringLiteral(" IN (") + marks + QLatin1Char(')');
}

QList<int> koShakenPositions(int aCount)
{
    QList<int> positions(std::max(aCount, 0));
    std::iota(positions.begin(), positions.end(), 0);
    if (aCount < 2)
        return positions;
    // The upper bound of koRandom is left out, so R is 3 or 4: 5 positions get 16 or 21 rounds.
    const int rounds = aCount * koRandom(3, 5) + 1;
    for (int round = 0; round < rounds; ++round) {
        // A round that draws the same place twice changes nothing.
        const int i = koRandom(0, aCount);
        const int j = koRandom(0, aCount);
        if (i != j)
            positions.swapItemsAt(i, j);
    }
    return positions;
}

QList<int> koKeptPositions(int aCount, int aKeep)
{
    QList<int> positions(std::max(aCount, 0));
    std::iota(positions.begin(), positions.end(), 0);
    if (aKeep >= aCount)
        return positions;
    // A negative aKeep keeps nothing and gives an empty list.
    aKeep = std::max(aKeep, 0);
    // The first aKeep places of a partial Fisher-Yates shuffle are a uniformly drawn subset.
    for (int i = 0; i < aKeep; ++i)
        positions.swapItemsAt(i, koRandom(i, aCount));
    positions.resize(aKeep);
    std::sort(positions.begin(), positions.end());
    return positions;
}

QList<int32_t> koWithoutIDs(const QList<int32_t> &aList, const QList<int32_t> &aIDs)
{
    // The order and any repeats in aList are kept.
    if (aIDs.isEmpty())
        return aList;
    const QSet<int32_t> removed(aIDs.begin(), aIDs.end());
    QList<int32_t> kept;
    kept.reserve(aList.size());
    for (int32_t id : aList)
        if (!removed.contains(id))
            kept << id;
    return kept;
}
