#include "koTextAndMediaIntfUnit.h"

#include <cmath>

TkoBitmap::TkoBitmap(const QImage &aBitmap, QObject *aParent)
    : QObject(aParent)
    , m_bitmap(aBitmap)
{
}

namespace {

const QDate DayZero(1899, 12, 30);

} // namespace

double koDateToDayNumber(const QDate &aDate)
{
    return double(DayZero.daysTo(aDate));
}

QDate koDayNumberToDate(double aDayNumber)
{
    if (!std::isfinite(aDayNumber) || std::fabs(aDayNumber) > 3.0e6)
        return {};
    // Before day zero the fraction counts forward from the whole day too: -1.25 is 29 December, 6:00.
    return DayZero.addDays(qint64(std::trunc(aDayNumber)));
}
