/*
 * Chooses one of three fixed colours from the sign of the points; a null or invalid value is taken
 * as 1, so it gets green.
 */
#include "koVyukaCompBarvaVysledku.h"

QColor koVyukaBarvaVysledku(const QVariant &aPocetBodu)
{
    const double points = aPocetBodu.isNull() || !aPocetBodu.isValid() ? 1 : aPocetBodu.toDouble();
    if (points < 0)
        return QColor(0xd0, 0x30, 0x30);
    if (points == 0)
        return QColor(0xe8, 0xc0, 0x20);
    return QColor(0x30, 0xa0, 0x40);
}
