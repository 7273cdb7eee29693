#include "koRodneCislo.h"

#include <optional>

namespace {

bool isAsciiDigit(QChar aChar)
{
    return aChar >= QLatin1Char('0') && aChar <= QLatin1Char('9');
}

// The digits of a number written as nine or ten digits with an optional slash after the sixth; nothing
// for any other form (signs, blanks, letters, other separators).
std::optional<QString> digitsOf(const QString &aText)
{
    if (aText.size() < 9 || aText.size() > 11)
        return std::nullopt;
    QString digits = aText;
    if (digits.size() > 6 && digits.at(6) == QLatin1Char('/'))
        digits.remove(6, 1);
    if (digits.size() != 9 && digits.size() != 10)
        return std::nullopt;
    for (QChar c : digits) {
        if (!isAsciiDigit(c))
            return std::nullopt;
    }
    return digits;
}

int twoDigits(const QString &aDigits, int aFrom)
{
    return aDigits.mid(aFrom, 2).toInt();
}

// The calendar month of a coded month, or 0 when the code is none of the four ranges. The ranges +20 and
// +70 exist only since 2004, when every number already had ten digits.
int monthOf(int aCodedMonth, bool aTenDigits)
{
    for (int offset : {0, 50, 20, 70}) {
        if (!aTenDigits && (offset == 20 || offset == 70))
            continue;
        const int month = aCodedMonth - offset;
        if (month >= 1 && month <= 12)
            return month;
    }
    return 0;
}

// Nine-digit numbers were issued until the end of 1953, so their year is always 19YY. A ten-digit number
// has the year 20YY unless that lies after today, then 19YY.
std::optional<QDate> dateOf(const QString &aDigits, const QDate &aToday)
{
    const bool tenDigits = aDigits.size() == 10;
    const int yy = twoDigits(aDigits, 0);
    const int month = monthOf(twoDigits(aDigits, 2), tenDigits);
    const int day = twoDigits(aDigits, 4);
    if (month == 0)
        return std::nullopt;
    if (!tenDigits) {
        if (yy > 53)
            return std::nullopt;
        const QDate date(1900 + yy, month, day);
        return date.isValid() ? std::optional(date) : std::nullopt;
    }
    QDate date(2000 + yy, month, day);
    if (!date.isValid())
        return std::nullopt;
    if (date > aToday)
        date = QDate(1900 + yy, month, day);
    return date.isValid() ? std::optional(date) : std::nullopt;
}

// The remainder of the first nine digits by 11 is the tenth digit; a remainder of 10 was written as 0
// (numbers issued before 1985). Digits 7 to 10 all zero stand for a number without a check digit.
bool checkDigitMatches(const QString &aDigits)
{
    if (aDigits.size() != 10 || aDigits.mid(6) == QLatin1String("0000"))
        return true;
    const qint64 remainder = aDigits.left(9).toLongLong() % 11;
    const int check = aDigits.at(9).digitValue();
    return remainder == check || (remainder == 10 && check == 0);
}

std::optional<QDate> validDate(const QString &aText, const QDate &aToday)
{
    const std::optional<QString> digits = digitsOf(aText);
    if (!digits)
        return std::nullopt;
    const std::optional<QDate> date = dateOf(*digits, aToday);
    if (!date || !checkDigitMatches(*digits))
        return std::nullopt;
    return date;
}

} // namespace

bool IsValidRodneCislo(const QString &aText)
{
    return IsValidRodneCislo(aText, QDate::currentDate());
}

bool IsValidRodneCislo(const QString &aText, const QDate &aToday)
{
    return validDate(aText, aToday).has_value();
}

QDate GetDatumNarozeni(const QString &aText)
{
    return GetDatumNarozeni(aText, QDate::currentDate());
}

QDate GetDatumNarozeni(const QString &aText, const QDate &aToday)
{
    return validDate(aText, aToday).value_or(aToday);
}

int GetPohlavi(const QString &aText)
{
    return GetPohlavi(aText, QDate::currentDate());
}

int GetPohlavi(const QString &aText, const QDate &aToday)
{
    if (!IsValidRodneCislo(aText, aToday))
        return pohNeznamo;
    switch (aText.at(2).unicode()) {
    case '0': case '1': case '2': case '3': return pohMuz;
    case '5': case '6': case '7': case '8': return pohZena;
    default: return pohNeznamo;
    }
}
