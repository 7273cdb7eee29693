#pragma once

#include "koCompExport.h"

#include <QDate>
#include <QString>

// Czech birth numbers (rodné číslo): YYMMDD, an optional slash after the sixth digit, then three digits
// (numbers issued before 1954) or four digits, the last of which is a check digit. The month carries the
// sex: +50 for women, and since 2004 +20 for men and +70 for women when a day's numbers ran out.
//
// Each function has a form that takes "today" so that the century rule can be tested on any day.

// Sex codes of GetPohlavi.
enum TkoPohlavi : int {
    pohMuz = 0,
    pohZena = 1,
    pohNeznamo = 2
};

// True for a well-formed number with a real birth date and, for ten digits, a matching check digit.
KOCOMP_EXPORT bool IsValidRodneCislo(const QString &aText);
KOCOMP_EXPORT bool IsValidRodneCislo(const QString &aText, const QDate &aToday);

// The birth date of a valid number; today's date for an invalid one.
KOCOMP_EXPORT QDate GetDatumNarozeni(const QString &aText);
KOCOMP_EXPORT QDate GetDatumNarozeni(const QString &aText, const QDate &aToday);

// pohMuz or pohZena for a valid number, pohNeznamo for an invalid one.
KOCOMP_EXPORT int GetPohlavi(const QString &aText);
KOCOMP_EXPORT int GetPohlavi(const QString &aText, const QDate &aToday);
