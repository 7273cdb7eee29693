/*
 * Checks the birth-number functions against a table of numbers, all judged on one fixed day so
 * that the century choice does not drift with the clock. Each row gives the text, whether it is
 * valid, and the date and sex the two getters must return. Invalid rows expect today's date and
 * pohNeznamo. Further tests try every check digit for a hundred serials, show the century turning
 * on the given day, refuse non-Latin digits, and use the overloads that take no day.
 */
#include "koRodneCislo.h"

#include <gtest/gtest.h>

namespace {

// A fixed "today" for every table row. With it, 2601011237 would name 1 January 2026, which is
// after 15 June 2025, so the expected year is 1926.
const QDate kToday(2025, 6, 15);

// One row of the table. The text is UTF-8, and why labels a failing row through SCOPED_TRACE.
struct Case
{
    const char *text;
    bool valid;
    QDate date; // birth date of a valid number
    int sex;    // GetPohlavi
    const char *why;
};

// A null date that only fills the date column of invalid rows; the loop never compares it, because
// for those rows it expects today.
const QDate kNone;

// A worked check digit: 800101123 leaves 8 when divided by 11, so 8001011238 is valid and
// 8001011237 is not. 800101103 leaves 10, so only 0 may follow it.
const Case kCases[] = {
    // ten digits: the first nine leave the tenth as remainder by 11
    {"8001011238", true, {1980, 1, 1}, pohMuz, "valid"},
    {"800101/1238", true, {1980, 1, 1}, pohMuz, "valid with a slash"},
    {"8001011237", false, kNone, pohNeznamo, "wrong check digit"},
    {"800101/1237", false, kNone, pohNeznamo, "wrong check digit with a slash"},
    {"8001011030", true, {1980, 1, 1}, pohMuz, "remainder 10 written as 0"},
    {"800101/1030", true, {1980, 1, 1}, pohMuz, "remainder 10 written as 0, slash"},
    {"8001011031", false, kNone, pohNeznamo, "remainder 10 with another digit"},
    {"8512310015", true, {1985, 12, 31}, pohMuz, "last day of the year"},
    {"8001010000", true, {1980, 1, 1}, pohMuz, "digits 7 to 10 zero: no check digit"},
    // months: +50 women, since 2004 +20 men and +70 women
    {"8555123456", true, {1985, 5, 12}, pohZena, "+50"},
    {"7360281236", true, {1973, 10, 28}, pohZena, "+50, month 60"},
    {"0453310011", true, {2004, 3, 31}, pohZena, "+50 in 2004"},
    {"0421011239", true, {2004, 1, 1}, pohMuz, "+20"},
    {"0431121230", true, {2004, 11, 12}, pohMuz, "+20, remainder 10"},
    {"0472011232", true, {2004, 2, 1}, pohZena, "+70"},
    {"0482151230", true, {2004, 12, 15}, pohZena, "+70, month 82"},
    {"8013011230", false, kNone, pohNeznamo, "month 13"},
    {"8020011230", false, kNone, pohNeznamo, "month 20"},
    {"8033011230", false, kNone, pohNeznamo, "month 33"},
    {"8040011230", false, kNone, pohNeznamo, "month 40"},
    {"8050011230", false, kNone, pohNeznamo, "month 50"},
    {"8063011230", false, kNone, pohNeznamo, "month 63"},
    {"8070011230", false, kNone, pohNeznamo, "month 70"},
    {"8083011230", false, kNone, pohNeznamo, "month 83"},
    {"8000011230", false, kNone, pohNeznamo, "month 00"},
    // impossible dates
    {"8001001230", false, kNone, pohNeznamo, "day 00"},
    {"8001321230", false, kNone, pohNeznamo, "day 32"},
    {"8002301230", false, kNone, pohNeznamo, "30 February"},
    {"9702291230", false, kNone, pohNeznamo, "29 February 1997"},
    {"9602291237", true, {1996, 2, 29}, pohMuz, "29 February 1996"},
    {"0002291234", true, {2000, 2, 29}, pohMuz, "29 February 2000"},
    // century: 20YY unless that is after today
    {"9901011230", true, {1999, 1, 1}, pohMuz, "99 is 1999"},
    {"0506151239", true, {2005, 6, 15}, pohMuz, "05 is 2005 while that is past"},
    {"2551011232", true, {2025, 1, 1}, pohZena, "this year"},
    {"2601011237", true, {1926, 1, 1}, pohMuz, "next year's date gives 1926"},
    // nine digits: issued until the end of 1953, no check digit
    {"530101123", true, {1953, 1, 1}, pohMuz, "nine digits"},
    {"530101/123", true, {1953, 1, 1}, pohMuz, "nine digits with a slash"},
    {"535101123", true, {1953, 1, 1}, pohZena, "nine digits, woman"},
    {"000101999", true, {1900, 1, 1}, pohMuz, "nine digits, 1900"},
    {"540101123", false, kNone, pohNeznamo, "nine digits from 1954"},
    {"100101123", true, {1910, 1, 1}, pohMuz, "nine digits are 19YY even while 20YY is past"},
    {"532101123", false, kNone, pohNeznamo, "nine digits with +20"},
    {"530229123", false, kNone, pohNeznamo, "nine digits, 29 February 1953"},
    // form: only digits, one optional slash after the sixth
    {"80010112", false, kNone, pohNeznamo, "8 characters"},
    {"8001011238 ", false, kNone, pohNeznamo, "trailing blank"},
    {" 800101123", false, kNone, pohNeznamo, "leading blank"},
    {"80010112380", false, kNone, pohNeznamo, "11 digits"},
    {"800101123800", false, kNone, pohNeznamo, "12 digits"},
    {"800101//1238", false, kNone, pohNeznamo, "two slashes"},
    {"80010/11238", false, kNone, pohNeznamo, "slash after the fifth digit"},
    {"8001011/238", false, kNone, pohNeznamo, "slash after the seventh digit"},
    {"800101-1238", false, kNone, pohNeznamo, "hyphen"},
    {"8001O11238", false, kNone, pohNeznamo, "letter O"},
    {"abcdefghij", false, kNone, pohNeznamo, "letters"},
    {"+800101123", false, kNone, pohNeznamo, "sign"},
    {"-800101123", false, kNone, pohNeznamo, "minus"},
    {"$30101123", false, kNone, pohNeznamo, "hexadecimal prefix"},
    {"", false, kNone, pohNeznamo, "empty"},
};

} // namespace

TEST(RodneCislo, TableOfNumbers)
{
    for (const Case &c : kCases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(std::string(c.why) + ": " + c.text);
        EXPECT_EQ(IsValidRodneCislo(text, kToday), c.valid);
        // An invalid number gives today as its birth date rather than a null date, so the
        // expectation depends on c.valid.
        EXPECT_EQ(GetDatumNarozeni(text, kToday), c.valid ? c.date : kToday);
        // Sex is checked for every row, and every invalid row must give pohNeznamo.
        EXPECT_EQ(GetPohlavi(text, kToday), c.sex);
    }
}

TEST(RodneCislo, NonLatinDigitsAreRefused)
{
    // Arabic-Indic digits 8001011238: digits to a number parser, but not to a birth number.
    const QString text = QString::fromUtf8("\u0668\u0660\u0660\u0661\u0660\u0661\u0661\u0662\u0663\u0668");
    EXPECT_FALSE(IsValidRodneCislo(text, kToday));
}

TEST(RodneCislo, TheCenturyFollowsToday)
{
    // The same number is 2005 once that day has passed and 1905 before.
    EXPECT_EQ(GetDatumNarozeni(QStringLiteral("0506151239"), QDate(2005, 6, 15)), QDate(2005, 6, 15));
    // On 14 June 2005 the date 15 June 2005 is still ahead, so the 19YY reading is taken.
    EXPECT_EQ(GetDatumNarozeni(QStringLiteral("0506151239"), QDate(2005, 6, 14)), QDate(1905, 6, 15));
    // 29 February 2096 would be after today; 1996 was a leap year too.
    EXPECT_EQ(GetDatumNarozeni(QStringLiteral("9602291237"), kToday), QDate(1996, 2, 29));
}

TEST(RodneCislo, EveryCheckDigitIsValidForItsRemainderOnly)
{
    // 800101 followed by 100..199: every remainder 0..10 occurs.
    for (int serial = 100; serial < 200; ++serial) {
        const QString nine = QStringLiteral("800101%1").arg(serial);
        // The remainder of the nine-digit prefix. 800101100 leaves 7, and the next 99 serials step
        // it through every value from 0 to 10.
        const int remainder = int(nine.toLongLong() % 11);
        for (int check = 0; check <= 9; ++check) {
            // Exactly one check digit is valid per prefix. Remainder 10 has no digit of its own
            // and is accepted only as 0.
            const bool expected = check == remainder || (remainder == 10 && check == 0);
            EXPECT_EQ(IsValidRodneCislo(nine + QString::number(check), kToday), expected) << qPrintable(nine) << check;
            // The same prefix with a slash after the sixth digit must give the same answer.
            EXPECT_EQ(IsValidRodneCislo(nine.left(6) + QLatin1Char('/') + nine.mid(6) + QString::number(check), kToday),
                      expected);
        }
    }
}

TEST(RodneCislo, TheFormsWithoutTodayUseTheCurrentDate)
{
    EXPECT_TRUE(IsValidRodneCislo(QStringLiteral("8001011238")));
    EXPECT_EQ(GetDatumNarozeni(QStringLiteral("8001011238")), QDate(1980, 1, 1));
    // Text that is no number gives the current date, just as the invalid table rows give kToday.
    EXPECT_EQ(GetDatumNarozeni(QStringLiteral("x")), QDate::currentDate());
    EXPECT_EQ(GetPohlavi(QStringLiteral("8555123456")), pohZena);
}
