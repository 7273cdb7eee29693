/*
 * Converts field values between the variant forms kept in rows and their text forms, and orders
 * them for sorting and indexes. ToCanonical handles writing: it picks a converter per field type
 * that returns the stored form (int, uint or qlonglong integers, currency as a qlonglong scaled by
 * 10000, dates, bytes) or reports through DatabaseError, which does not return. ToText, ToVariant
 * and the To* readers turn stored values back. Compare and CompareInIndex put nulls first. Text
 * forms use a comma decimal and day.month.year dates, and the parsers read them back.
 */
#include "koDataValue.h"

#include "koDataError.h"
#include "koDataResStr.h"

#include <QCollator>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <limits>
#include <span>

namespace DataValue {

namespace {

// Both helpers are noreturn, so callers fall through after them without producing a value; the
// message takes the value first and then the field name.
[[noreturn]] void InvalidValue(const QVariant &value, const QString &fieldName)
{
    DatabaseError(QString::fromUtf8(_STR_InvalidValue).arg(value.toString(), fieldName));
}

[[noreturn]] void OutOfRange(const QString &text, const QString &fieldName)
{
    DatabaseError(QString::fromUtf8(_STR_ValueOutOfRange).arg(text, fieldName));
}

// Variants of these types go to this file's text parsers instead of QVariant's own conversion.
bool IsTextType(int typeId)
{
    return typeId == QMetaType::QString || typeId == QMetaType::QByteArray || typeId == QMetaType::QChar;
}

// An integral value of any numeric or text variant; false when it is no whole number.
bool IntegralOf(const QVariant &value, qint64 &result)
{
    switch (TypeId(value)) {
    case QMetaType::Bool:
        result = value.toBool() ? 1 : 0;
        return true;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // The bound keeps llround inside qint64; fractions are rounded, not rejected, with halves
        // away from zero, so 2.5 gives 3.
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
            return false;
        result = std::llround(d);
        return true;
    }
    case QMetaType::ULongLong: {
        const qulonglong u = value.toULongLong();
        // Values above the qint64 maximum cannot be held and count as not integral.
        if (u > qulonglong(std::numeric_limits<qint64>::max()))
            return false;
        result = qint64(u);
        return true;
    }
    default:
        break;
    }
    if (IsTextType(TypeId(value))) {
        bool ok = false;
        // Spaces around the digits are dropped first, so " 42 " gives 42; any other character
        // makes the parse fail.
        result = value.toString().trimmed().toLongLong(&ok);
        return ok;
    }
    bool ok = false;
    result = value.toLongLong(&ok);
    return ok;
}

QVariant ToInteger(const QVariant &value, qint64 low, qint64 high, const QString &fieldName)
{
    qint64 n = 0;
    if (!IntegralOf(value, n))
        InvalidValue(value, fieldName);
    // The range test runs on the 64-bit value before narrowing, so the casts below cannot wrap.
    if (n < low || n > high)
        OutOfRange(QString::number(n), fieldName);
    // The result type follows the range: 0 to the uint maximum (Word) gives uint, any wider range
    // (LargeInt) gives qlonglong, and the int range gives int.
    if (high > std::numeric_limits<int>::max() && low >= 0 && high <= std::numeric_limits<uint>::max())
        return QVariant(uint(n));
    if (high > std::numeric_limits<int>::max())
        return QVariant(qlonglong(n));
    return QVariant(int(n));
}

QVariant ToBoolean(const QVariant &value, const QString &fieldName)
{
    if (TypeId(value) == QMetaType::Bool)
        return value;
    if (IsTextType(TypeId(value))) {
        const QString text = value.toString().trimmed();
        // Text must read True or False in any case; "1" or "yes" as text is rejected rather than
        // tried as a number.
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return QVariant(true);
        if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return QVariant(false);
        InvalidValue(value, fieldName);
    }
    qint64 n = 0;
    if (!IntegralOf(value, n))
        InvalidValue(value, fieldName);
    // Numbers are true when non-zero after IntegralOf's rounding, so 0.4 gives false and 0.6 gives
    // true.
    return QVariant(n != 0);
}

QVariant ToFloat(const QVariant &value, const QString &fieldName)
{
    // Text goes through TextToFloat, so a comma decimal such as "1,5" parses as 1.5.
    if (IsTextType(TypeId(value))) {
        double d = 0;
        if (!TextToFloat(value.toString(), d))
            InvalidValue(value, fieldName);
        return QVariant(d);
    }
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok)
        InvalidValue(value, fieldName);
    return QVariant(d);
}

QVariant ToCurrency(const QVariant &value, const QString &fieldName)
{
    qint64 scaled = 0;
    switch (TypeId(value)) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Bool: {
        // Whole numbers are scaled by 10000 once the product is known to fit, so 3 becomes 30000.
        const qint64 n = value.toLongLong();
        if (std::llabs(n) > std::numeric_limits<qint64>::max() / 10000)
            OutOfRange(QString::number(n), fieldName);
        return QVariant(qlonglong(n * 10000));
    }
    default:
        break;
    }
    if (IsTextType(TypeId(value))) {
        if (!TextToCurrency(value.toString(), scaled))
            InvalidValue(value, fieldName);
        return QVariant(qlonglong(scaled));
    }
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        InvalidValue(value, fieldName);
    // The bound keeps the scaled result inside qint64; 1.23456 is stored as llround(12345.6) =
    // 12346.
    if (std::fabs(d) > 9.2e14)
        OutOfRange(FloatToText(d), fieldName);
    return QVariant(qlonglong(std::llround(d * 10000.0)));
}

QVariant ToDateTimeValue(FieldType type, const QVariant &value, const QString &fieldName)
{
    QDateTime dt;
    switch (TypeId(value)) {
    case QMetaType::QDateTime:
        dt = value.toDateTime();
        break;
    case QMetaType::QDate:
        // A date alone is taken at midnight; a time alone is placed on a fixed base date, the same
        // one TextToDateTime uses for time-only text.
        dt = QDateTime(value.toDate(), QTime(0, 0));
        break;
    case QMetaType::QTime:
        dt = QDateTime(QDate(1899, 12, 30), value.toTime());
        break;
    default:
        if (!IsTextType(TypeId(value)) || !TextToDateTime(value.toString(), dt))
            InvalidValue(value, fieldName);
    }
    // Also catches invalid QDate, QTime or QDateTime variants passed in directly, not only failed
    // parses.
    if (!dt.isValid())
        InvalidValue(value, fieldName);
    // The moment is then cut down to the field's type, so a date-and-time written to a Date field
    // loses its time.
    if (type == FieldType::Date)
        return QVariant(dt.date());
    if (type == FieldType::Time)
        return QVariant(dt.time());
    return QVariant(dt);
}

QVariant ToBytes(const QVariant &value)
{
    if (TypeId(value) == QMetaType::QByteArray)
        return value;
    // Other types are stored as the UTF-8 bytes of their string form.
    return QVariant(value.toString().toUtf8());
}

QString StripExponent(QString text)
{
    // The 'g' output uses a lowercase e whose exponent may carry a plus sign and leading zeros; it
    // is rebuilt with an uppercase E, a minus only when negative and no leading zeros, so
    // "1.5e-07" becomes "1.5E-7".
    const int e = text.indexOf(QLatin1Char('e'));
    if (e < 0)
        return text;
    QString mantissa = text.left(e);
    QString exponent = text.mid(e + 1);
    QString sign;
    if (exponent.startsWith(QLatin1Char('+')) || exponent.startsWith(QLatin1Char('-'))) {
        if (exponent.startsWith(QLatin1Char('-')))
            sign = QStringLiteral("-");
        exponent.remove(0, 1);
    }
    while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0')))
        exponent.remove(0, 1);
    return mantissa + QLatin1Char('E') + sign + exponent;
}

} // namespace

QVariant ToCanonical(FieldType type, const QVariant &value, int size, const QString &fieldName)
{
    // A null of any type becomes an untyped null, so each converter below sees only non-null
    // values.
    if (value.isNull())
        return QVariant();
    switch (type) {
    case FieldType::String:
    case FieldType::Char: {
        // Non-text values go through ToText with no field type, so they are formatted by their
        // variant type; text longer than a positive size is cut to that many characters.
        QString text = TypeId(value) == QMetaType::QString ? value.toString() : ToText(FieldType::Unknown, value);
        if (size > 0 && text.size() > size)
            text.truncate(size);
        return QVariant(text);
    }
    case FieldType::Integer:
    case FieldType::AutoInc:
        return ToInteger(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), fieldName);
    case FieldType::Word:
        return ToInteger(value, 0, std::numeric_limits<uint>::max(), fieldName);
    case FieldType::LargeInt:
        return ToInteger(value, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), fieldName);
    case FieldType::Boolean:
        return ToBoolean(value, fieldName);
    case FieldType::Float:
        return ToFloat(value, fieldName);
    case FieldType::Currency:
        return ToCurrency(value, fieldName);
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        return ToDateTimeValue(type, value, fieldName);
    case FieldType::Memo:
    case FieldType::Blob:
    case FieldType::Graphic:
        return ToBytes(value);
    case FieldType::Unknown:
        break;
    }
    return value;
}

QString ToText(FieldType type, const QVariant &value)
{
    const int id = TypeId(value);
    // An invalid variant reads as empty text, and a string is returned unchanged whatever the
    // field type, so only non-text values are formatted.
    if (id == QMetaType::UnknownType)
        return QString();
    if (id == QMetaType::QString)
        return *static_cast<const QString *>(value.constData());
    // The field type picks the format first; Currency reads the value as the scaled integer, so
    // 12345 gives "1,2345".
    switch (type) {
    case FieldType::Boolean:
        return ToBool(value) ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Float:
        return FloatToText(ToDouble(value));
    case FieldType::Currency:
        return CurrencyToText(ToInt64(value));
    case FieldType::Memo:
        // Memo bytes are read as UTF-8, while Blob and Graphic bytes map one byte to one
        // character.
        return QString::fromUtf8(value.toByteArray());
    case FieldType::Blob:
    case FieldType::Graphic:
        return QString::fromLatin1(value.toByteArray());
    default:
        break;
    }
    // With no format from the field type, the variant type decides: dates as d.M.yyyy, times as
    // H:mm:ss, bools and floats as above.
    switch (id) {
    case QMetaType::Int:
        return QString::number(*static_cast<const int *>(value.constData()));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return FloatToText(value.toDouble());
    case QMetaType::QDateTime:
        return DateTimeToText(value.toDateTime());
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("d.M.yyyy"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("H:mm:ss"));
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

void NormalizeNulls(RowValues &values)
{
    NormalizeNulls(values.data(), values.size());
}

void NormalizeNulls(QVariant *values, qsizetype count)
{
    for (QVariant &value : std::span(values, size_t(count))) {
        // A typed NULL carries the null flag; only pointer types are null by their value as well, and those
        // go through isNull. The values of a row are of the few types below, so this costs no call per value.
        switch (TypeId(value)) {
        case QMetaType::UnknownType:
            continue;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Double:
        case QMetaType::Bool:
        case QMetaType::QString:
        case QMetaType::QByteArray:
        case QMetaType::QDateTime:
        case QMetaType::QDate:
        case QMetaType::QTime:
            if (value.data_ptr().is_null)
                value = QVariant();
            continue;
        default:
            if (value.isNull())
                value = QVariant();
        }
    }
}

QVariant ToVariant(FieldType type, const QVariant &value)
{
    // Currency is held as an integer scaled by 10000 and handed out as a double, so 12345 becomes
    // 1.2345; other types and nulls pass through.
    if (type == FieldType::Currency && !IsNull(value))
        return QVariant(double(ToInt64(value)) / 10000.0);
    return value;
}

qint64 ToInt64(const QVariant &value)
{
    // An invalid variant gives 0; int, uint and qlonglong are read straight from the variant's
    // storage, and other types go through QVariant's conversion.
    switch (TypeId(value)) {
    case QMetaType::UnknownType:
        return 0;
    case QMetaType::Int:
        return *static_cast<const int *>(value.constData());
    case QMetaType::UInt:
        return *static_cast<const uint *>(value.constData());
    case QMetaType::LongLong:
        return *static_cast<const qlonglong *>(value.constData());
    default:
        return value.toLongLong();
    }
}

double ToDouble(const QVariant &value)
{
    // Same pattern as ToInt64: 0.0 for an invalid variant, direct reads for double and int.
    switch (TypeId(value)) {
    case QMetaType::UnknownType:
        return 0.0;
    case QMetaType::Double:
        return *static_cast<const double *>(value.constData());
    case QMetaType::Int:
        return *static_cast<const int *>(value.constData());
    default:
        return value.toDouble();
    }
}

bool ToBool(const QVariant &value)
{
    if (TypeId(value) == QMetaType::Bool)
        return *static_cast<const bool *>(value.constData());
    return value.toBool();
}

namespace {

// Needs only operator< and gives -1, 0 or 1.
template <typename T>
int Order(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int CompareText(const QVariant &a, const QVariant &b, bool caseInsensitive)
{
    const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // Two QString variants are compared in place without copies; otherwise both sides go through
    // toString. The result is reduced to -1, 0 or 1.
    if (TypeId(a) == QMetaType::QString && TypeId(b) == QMetaType::QString) {
        const int r = QString::compare(*static_cast<const QString *>(a.constData()),
                                       *static_cast<const QString *>(b.constData()), cs);
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    const int r = QString::compare(a.toString(), b.toString(), cs);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int Sign(int order)
{
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

} // namespace

const QCollator &IndexCollator(bool caseInsensitive)
{
    // QCollator sets itself up on first use, so each thread keeps its own.
    static thread_local const QCollator sensitive = [] {
        // Both collators use the Czech locale and differ only in case sensitivity.
        QCollator collator{QLocale(QLocale::Czech)};
        collator.setCaseSensitivity(Qt::CaseSensitive);
        return collator;
    }();
    static thread_local const QCollator insensitive = [] {
        QCollator collator{QLocale(QLocale::Czech)};
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        return collator;
    }();
    return caseInsensitive ? insensitive : sensitive;
}

int CompareInIndex(FieldType type, const QVariant &a, const QVariant &b, bool caseInsensitive)
{
    // Non-collated types are ordered exactly as Compare orders them.
    if (!IsCollated(type))
        return Compare(type, a, b, caseInsensitive);
    const bool aNull = IsNull(a);
    const bool bNull = IsNull(b);
    // As in Compare, a null sorts before any value and two nulls are equal.
    if (aNull || bNull)
        return aNull == bNull ? 0 : (aNull ? -1 : 1);
    const QCollator &collator = IndexCollator(caseInsensitive);
    int order;
    if (TypeId(a) == QMetaType::QString && TypeId(b) == QMetaType::QString)
        order = collator.compare(*static_cast<const QString *>(a.constData()), *static_cast<const QString *>(b.constData()));
    else
        order = collator.compare(a.toString(), b.toString());
    // The collator takes some different texts as equal (ignorable characters, "ß" and "ss" without case);
    // an index key must be equal exactly when Locate finds it equal.
    return order != 0 ? Sign(order) : CompareText(a, b, caseInsensitive);
}

int Compare(FieldType type, const QVariant &a, const QVariant &b, bool caseInsensitive)
{
    const bool aNull = IsNull(a);
    const bool bNull = IsNull(b);
    // A null sorts before any non-null value; two nulls compare equal.
    if (aNull || bNull)
        return aNull == bNull ? 0 : (aNull ? -1 : 1);
    // Integer kinds and Currency compare as 64-bit integers, so currency orders by its scaled
    // amount; String, Char and Unknown fall through to a plain text comparison.
    switch (type) {
    case FieldType::Integer:
    case FieldType::AutoInc:
    case FieldType::Word:
    case FieldType::LargeInt:
    case FieldType::Currency:
        return Order(ToInt64(a), ToInt64(b));
    case FieldType::Boolean:
        return Order(ToBool(a), ToBool(b));
    case FieldType::Float:
        return Order(ToDouble(a), ToDouble(b));
    case FieldType::Date:
        return Order(a.toDate(), b.toDate());
    case FieldType::Time:
        return Order(a.toTime(), b.toTime());
    case FieldType::DateTime:
        return Order(a.toDateTime(), b.toDateTime());
    case FieldType::Memo:
    case FieldType::Blob:
    case FieldType::Graphic:
        return Order(a.toByteArray(), b.toByteArray());
    case FieldType::String:
    case FieldType::Char:
    case FieldType::Unknown:
        break;
    }
    return CompareText(a, b, caseInsensitive);
}

QStringList SplitNames(const QString &names)
{
    QStringList result;
    // Empty and blank parts are dropped, so "a; ;b;" yields a and b.
    for (const QString &part : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            result << name;
    }
    return result;
}

QString FloatToText(double value)
{
    // Non-finite values get fixed words; others keep 15 significant digits with the decimal point
    // turned into a comma, so 1.5e-07 gives "1,5E-7".
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    QString text = StripExponent(QString::number(value, 'g', 15));
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

bool TextToFloat(const QString &text, double &value)
{
    QString t = text.trimmed();
    // A comma is read as the decimal point, so "1,5" and "1.5" both give 1.5, reversing
    // FloatToText's comma.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    value = t.toDouble(&ok);
    return ok;
}

QString CurrencyToText(qint64 scaled)
{
    const bool negative = scaled < 0;
    // The magnitude is taken in unsigned arithmetic so the most negative value does not overflow;
    // up to four fraction digits follow, trailing zeros dropped: -12345 gives "-1,2345" and 15000
    // gives "1,5".
    const quint64 magnitude = negative ? quint64(0) - quint64(scaled) : quint64(scaled);
    QString text = QString::number(magnitude / 10000);
    const quint64 fraction = magnitude % 10000;
    if (fraction != 0) {
        QString digits = QString::number(fraction).rightJustified(4, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLatin1Char(',') + digits;
    }
    return negative ? QLatin1Char('-') + text : text;
}

bool TextToCurrency(const QString &text, qint64 &scaled)
{
    // Accepts an optional sign, digits and an optional point or comma fraction, but not both parts
    // empty, so ",5" is half a unit while "-" and "," fail.
    static const QRegularExpression pattern(QStringLiteral("^([+-]?)(\\d*)(?:[.,](\\d*))?$"));
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return false;
    const QString whole = m.captured(2).isEmpty() ? QStringLiteral("0") : m.captured(2);
    QString fraction = m.captured(3);
    if (fraction.size() > 4) {
        // Round half away from zero at the fifth decimal, as amounts are rounded elsewhere.
        const bool up = fraction.at(4) >= QLatin1Char('5');
        fraction.truncate(4);
        bool ok = false;
        qint64 f = fraction.toLongLong(&ok);
        qint64 w = whole.toLongLong(&ok);
        if (!ok || w > std::numeric_limits<qint64>::max() / 10000 - 1)
            return false;
        // Example: "-1,23456" keeps 2345, the fifth digit 6 adds one to make 12346, and the sign
        // is applied last, giving -12346.
        qint64 total = w * 10000 + f + (up ? 1 : 0);
        scaled = m.captured(1) == QLatin1String("-") ? -total : total;
        return true;
    }
    // Shorter fractions are padded on the right, so "1,5" gives 15000.
    fraction = fraction.leftJustified(4, QLatin1Char('0'));
    bool okWhole = false;
    bool okFraction = false;
    const qint64 w = whole.toLongLong(&okWhole);
    const qint64 f = fraction.toLongLong(&okFraction);
    // The bound leaves room for the added fraction, so w * 10000 + f cannot overflow.
    if (!okWhole || !okFraction || w > std::numeric_limits<qint64>::max() / 10000 - 1)
        return false;
    const qint64 total = w * 10000 + f;
    scaled = m.captured(1) == QLatin1String("-") ? -total : total;
    return true;
}

QString DateTimeToText(const QDateTime &value)
{
    // A midnight time is written as the date alone, which TextToDateTime reads back as midnight.
    if (value.time() == QTime(0, 0))
        return value.date().toString(QStringLiteral("d.M.yyyy"));
    return value.toString(QStringLiteral("d.M.yyyy H:mm:ss"));
}

bool TextToDateTime(const QString &text, QDateTime &value)
{
    const QString t = text.trimmed();
    static const char *const formats[] = {"d.M.yyyy H:mm:ss.zzz", "d.M.yyyy H:mm:ss", "d.M.yyyy H:mm", "d.M.yyyy",
                                          "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss.zzz",
                                          "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd"};
    // Formats are tried in order and the first valid parse wins, so dotted day-first forms come
    // before ISO forms; a bare time falls back to the base date that ToDateTimeValue also uses.
    for (const char *format : formats) {
        const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(format));
        if (dt.isValid()) {
            value = dt;
            return true;
        }
    }
    const QTime time = QTime::fromString(t, QStringLiteral("H:mm:ss"));
    if (time.isValid()) {
        value = QDateTime(QDate(1899, 12, 30), time);
        return true;
    }
    return false;
}

} // namespace DataValue
