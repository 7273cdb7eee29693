#pragma once

#include "koVyukaGenerateExport.h"

#include <QList>
#include <QString>

#include <cstdint>

// List work of the variation generator. Every random draw goes through koRandom, so a seeded source gives
// the same variation again.

// The IDs of a ";"-joined list ("12;7;30"): each entry up to its first ";" read as a whole number; blanks
// around it are ignored and an entry that is no number is dropped.
KOVYUKAGENERATE_EXPORT QList<int32_t> koParseIDList(const QString &aText);

// The condition "aField IN (?, ?, ...)" for aCount bound values; with none "aField IN (NULL)", which
// matches no row.
KOVYUKAGENERATE_EXPORT QString koSQLInCondition(const QString &aField, int aCount);

// The positions 0 .. aCount - 1 shaken: with at least two positions, R x aCount + 1 rounds (R drawn as 3
// or 4) each exchange two positions drawn at random. The same draws shake any list of aCount entries.
KOVYUKAGENERATE_EXPORT QList<int> koShakenPositions(int aCount);

// aKeep of the positions 0 .. aCount - 1 chosen at random, every subset alike, in ascending order (all of
// them when aKeep >= aCount). Takes time in proportion to aCount, so trimming a large pool stays linear.
KOVYUKAGENERATE_EXPORT QList<int> koKeptPositions(int aCount, int aKeep);

// aList without the entries found in aIDs.
KOVYUKAGENERATE_EXPORT QList<int32_t> koWithoutIDs(const QList<int32_t> &aList, const QList<int32_t> &aIDs);
