/*
 * Reads and writes one kind's column across the five masks of a test rule, treating the masks as a
 * grid of lines by kinds.
 */
#include "koVyukaCompKindMask.h"

namespace {

constexpr qsizetype kMaskLength = 5;

bool isColumn(int aTypOtazkyIndex)
{
    // The index counts from 1, so column p is character p - 1; an index outside 1..5 changes
    // nothing.
    return aTypOtazkyIndex >= 1 && aTypOtazkyIndex <= kMaskLength;
}

} // namespace

int koVyukaKindMaskLoad(const TkoVyukaKindMasks &aMasks, int aTypOtazkyIndex, int aCheckedLine)
{
    if (!isColumn(aTypOtazkyIndex))
        return aCheckedLine;
    for (int line = 1; line <= int(aMasks.size()); ++line) {
        const QString &mask = aMasks[line - 1];
        if (mask.size() != kMaskLength)
            continue;
        if (mask.at(aTypOtazkyIndex - 1) == QLatin1Char('T'))
            aCheckedLine = line;
        else if (aCheckedLine == line)
            aCheckedLine = 0;
    }
    return aCheckedLine;
}

void koVyukaKindMaskSave(TkoVyukaKindMasks &aMasks, int aTypOtazkyIndex, int aCheckedLine)
{
    if (!isColumn(aTypOtazkyIndex))
        return;
    for (int line = 1; line <= int(aMasks.size()); ++line) {
        QString &mask = aMasks[line - 1];
        // An aCheckedLine of 0 writes "F" into the column of every five-character mask.
        if (mask.size() == kMaskLength)
            mask[aTypOtazkyIndex - 1] = line == aCheckedLine ? QLatin1Char('T') : QLatin1Char('F');
    }
}
