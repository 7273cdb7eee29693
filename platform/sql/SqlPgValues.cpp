#include "SqlPgValues.h"

#include "SqlDialect.h"
#include "SqlPgApi.h"

#include <QDateTime>
#include <QtEndian>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace SqlPgValues {

namespace {

constexpr qint64 UsecPerSec = 1000000;
constexpr qint64 UsecPerDay = 86400 * UsecPerSec;
// The Julian day of 2000-01-01, the day the server counts dates and time stamps from.
constexpr qint64 ServerEpochJulianDay = 2451545;

double pgDouble(const char *text, int length)
{
    if (qstrcmp(text, "Infinity") == 0)
        return qInf();
    if (qstrcmp(text, "-Infinity") == 0)
        return -qInf();
    if (qstrcmp(text, "NaN") == 0)
        return qQNaN();
    return QByteArray::fromRawData(text, length).toDouble();
}

qint32 int32At(const char *data)
{
    return qFromBigEndian<qint32>(data);
}

qint64 int64At(const char *data)
{
    return qFromBigEndian<qint64>(data);
}

// The text of a date or time as the server writes it (ISO date style), built in place. Every such text fits:
// the longest is a time stamp of a six-digit year with a fraction and an era.
class ServerText
{
public:
    void put(char c)
    {
        if (m_size < Capacity)
            m_text[m_size++] = c;
    }
    void put(const char *text)
    {
        while (*text)
            put(*text++);
    }
    // `value` (not negative) in decimal with at least `width` digits.
    void number(qint64 value, int width)
    {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = char('0' + value % 10);
            value /= 10;
        } while (value > 0);
        for (int i = n; i < width; ++i)
            put('0');
        while (n > 0)
            put(digits[--n]);
    }
    // A date counted in days from 2000-01-01, without its era; true for a date before Christ.
    bool date(qint64 days)
    {
        // Both count in the proleptic Gregorian calendar; Qt numbers the years before Christ -1, -2, ...
        // where the server writes 0001 BC, 0002 BC, ...
        const QDate d = QDate::fromJulianDay(days + ServerEpochJulianDay);
        number(qAbs(d.year()), 4);
        put('-');
        number(d.month(), 2);
        put('-');
        number(d.day(), 2);
        return d.year() < 0;
    }
    // A time of day in microseconds: hh:mm:ss, then the fraction without its trailing zeros.
    void time(qint64 usec)
    {
        number(usec / (3600 * UsecPerSec), 2);
        put(':');
        number(usec / (60 * UsecPerSec) % 60, 2);
        put(':');
        number(usec / UsecPerSec % 60, 2);
        qint64 fraction = usec % UsecPerSec;
        if (fraction == 0)
            return;
        int digits = 6;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        put('.');
        number(fraction, digits);
    }
    const char *data()
    {
        m_text[m_size] = '\0';
        return m_text;
    }
    int size() const { return m_size; }

private:
    static constexpr int Capacity = 127;
    char m_text[Capacity + 1];
    int m_size = 0;
};

QVariant timestampFromText(qint64 usec)
{
    ServerText text;
    if (usec == std::numeric_limits<qint64>::max()) {
        text.put("infinity");
    } else if (usec == std::numeric_limits<qint64>::min()) {
        text.put("-infinity");
    } else {
        const qint64 days = usec >= 0 ? usec / UsecPerDay : -((-usec + UsecPerDay - 1) / UsecPerDay);
        const bool bc = text.date(days);
        text.put(' ');
        text.time(usec - days * UsecPerDay);
        if (bc)
            text.put(" BC");
    }
    return SqlDialect::dateTimeFromText(text.data(), text.size());
}

// A time stamp (microseconds from 2000-01-01 00:00, wall clock) as fromText(DateTime) reads its text. Whole
// milliseconds of years 1-9999 (all that the tables hold) go straight to the local date-time that text gives.
QVariant timestampValue(qint64 usec)
{
    constexpr qint64 Year1 = -63082281600LL * UsecPerSec; // 0001-01-01 00:00
    constexpr qint64 Year10000 = 252455616000LL * UsecPerSec; // 10000-01-01 00:00
    if (usec >= Year1 && usec < Year10000 && usec % 1000 == 0) {
        const qint64 days = usec >= 0 ? usec / UsecPerDay : -((-usec + UsecPerDay - 1) / UsecPerDay);
        const QDate date = QDate::fromJulianDay(days + ServerEpochJulianDay);
        const QTime time = QTime::fromMSecsSinceStartOfDay(int((usec - days * UsecPerDay) / 1000));
        const QDateTime local = SqlDialect::localDateTime(date, time);
        if (local.isValid())
            return local;
    }
    return timestampFromText(usec);
}

QVariant dateValue(qint32 days)
{
    ServerText text;
    if (days == std::numeric_limits<qint32>::max())
        text.put("infinity");
    else if (days == std::numeric_limits<qint32>::min())
        text.put("-infinity");
    else if (text.date(days))
        text.put(" BC");
    return fromText(FieldType::Date, text.data(), text.size());
}

QVariant timeValue(qint64 usec)
{
    ServerText text;
    text.time(usec);
    return fromText(FieldType::Time, text.data(), text.size());
}

// A numeric in binary form: digit count, weight (of the first digit, in powers of 10000), sign, display
// scale, then the digits in base 10000. Written out as the server's text (every digit of the scale).
QVariant numericValue(const char *data, int length)
{
    if (length < 8)
        return {};
    const int count = qFromBigEndian<qint16>(data);
    const int weight = qFromBigEndian<qint16>(data + 2);
    const quint16 sign = qFromBigEndian<quint16>(data + 4);
    const int scale = qFromBigEndian<quint16>(data + 6);
    if (length < 8 + 2 * count)
        return {};
    auto digit = [data, count](int d) { return d >= 0 && d < count ? int(qFromBigEndian<qint16>(data + 8 + 2 * d)) : 0; };
    QByteArray text;
    if (sign == 0xC000) {
        text = "NaN";
    } else if (sign == 0xD000) {
        text = "Infinity";
    } else if (sign == 0xF000) {
        text = "-Infinity";
    } else {
        if (sign == 0x4000)
            text += '-';
        text += weight < 0 ? QByteArray("0") : QByteArray::number(digit(0));
        for (int d = 1; d <= weight; ++d)
            text += QByteArray::number(digit(d)).rightJustified(4, '0');
        if (scale > 0) {
            // Groups of four decimals, the last one cut to the scale.
            QByteArray decimals;
            for (int d = weight + 1; decimals.size() < scale; ++d)
                decimals += QByteArray::number(digit(d)).rightJustified(4, '0');
            text += '.' + decimals.left(scale);
        }
    }
    return fromText(FieldType::Float, text.constData(), int(text.size()));
}

// A double precision value: with extra_float_digits above zero (the default) the server writes the shortest
// text that reads back as the same double, so the binary value is that value; otherwise it writes
// 15 + extra_float_digits significant digits, which are read back here the same way.
QVariant float8Value(const char *data, int floatDigits)
{
    const double value = std::bit_cast<double>(quint64(int64At(data)));
    if (floatDigits > 0 || !std::isfinite(value))
        return value;
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%.*g", qMax(1, 15 + floatDigits), value);
    return pgDouble(text, n);
}

} // namespace

FieldType columnType(unsigned oid, int modifier, int &size)
{
    size = 0;
    switch (oid) {
    case BoolOid: return FieldType::Boolean;
    case ByteaOid: return FieldType::Blob;
    case Int2Oid:
    case Int4Oid: return FieldType::Integer;
    case Int8Oid:
    case OidOid: return FieldType::LargeInt;
    case Float4Oid:
    case Float8Oid:
    case NumericOid: return FieldType::Float;
    case DateOid: return FieldType::Date;
    case TimeOid: return FieldType::Time;
    case TimestampOid:
    case TimestampTzOid: return FieldType::DateTime;
    case BpcharOid:
    case VarcharOid:
        size = qMax(0, modifier - 4); // the modifier holds the length plus the 4-byte header
        return FieldType::String;
    default: return FieldType::String;
    }
}

QVariant fromText(FieldType type, const char *text, int length)
{
    switch (type) {
    case FieldType::Boolean: return text[0] == 't';
    case FieldType::Integer: return int(std::strtol(text, nullptr, 10));
    case FieldType::LargeInt: return qlonglong(std::strtoll(text, nullptr, 10));
    case FieldType::Float: return pgDouble(text, length);
    case FieldType::Blob: {
        size_t size = 0;
        unsigned char *bytes = sqlPg().PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &size);
        const QByteArray value(reinterpret_cast<const char *>(bytes), qsizetype(size));
        sqlPg().PQfreemem(bytes);
        return value;
    }
    case FieldType::Date: return QDate::fromString(QLatin1String(text, length), Qt::ISODate);
    case FieldType::Time: return QTime::fromString(QLatin1String(text, length), Qt::ISODateWithMs);
    case FieldType::DateTime: return SqlDialect::dateTimeFromText(text, length);
    default: return QString::fromUtf8(text, length);
    }
}

bool binaryReadable(unsigned oid)
{
    // Not real (its text is the shortest decimal of a float, a different double), nor time stamps with a
    // zone (their text follows the session's zone), nor the types read as their text by default.
    switch (oid) {
    case BoolOid:
    case ByteaOid:
    case NameOid:
    case Int8Oid:
    case Int2Oid:
    case Int4Oid:
    case TextOid:
    case OidOid:
    case Float8Oid:
    case BpcharOid:
    case VarcharOid:
    case DateOid:
    case TimeOid:
    case TimestampOid:
    case NumericOid:
        return true;
    default:
        return false;
    }
}

QVariant fromBinary(unsigned oid, const char *data, int length, int floatDigits)
{
    switch (oid) {
    case BoolOid: return length == 1 ? QVariant(data[0] != 0) : QVariant();
    case ByteaOid: return QByteArray(data, length);
    case Int2Oid: return length == 2 ? QVariant(int(qFromBigEndian<qint16>(data))) : QVariant();
    case Int4Oid: return length == 4 ? QVariant(int(int32At(data))) : QVariant();
    case Int8Oid: return length == 8 ? QVariant(qlonglong(int64At(data))) : QVariant();
    case OidOid: return length == 4 ? QVariant(qlonglong(quint32(int32At(data)))) : QVariant();
    case Float8Oid: return length == 8 ? float8Value(data, floatDigits) : QVariant();
    case NumericOid: return numericValue(data, length);
    case DateOid: return length == 4 ? dateValue(int32At(data)) : QVariant();
    case TimeOid: return length == 8 ? timeValue(int64At(data)) : QVariant();
    case TimestampOid: return length == 8 ? timestampValue(int64At(data)) : QVariant();
    default: return QString::fromUtf8(data, length);
    }
}

bool fromTableBinary(const SqlDialect &dialect, SqlFieldType type, const char *data, int length, int floatDigits,
                     QVariant &out)
{
    switch (type) {
    case SqlFieldType::Integer:
    case SqlFieldType::AutoInc:
        if (length != 4)
            return false;
        out = int(int32At(data));
        return true;
    case SqlFieldType::Word:
        if (length != 8)
            return false;
        out = dialect.fromDb(type, qlonglong(int64At(data)));
        return true;
    case SqlFieldType::Boolean:
        if (length != 1)
            return false;
        out = dialect.fromDb(type, data[0] != 0);
        return true;
    case SqlFieldType::Real:
    case SqlFieldType::Double:
        if (length != 8)
            return false;
        out = dialect.fromDb(type, float8Value(data, floatDigits));
        return true;
    case SqlFieldType::DateTime:
        if (length != 8)
            return false;
        out = timestampValue(int64At(data));
        return true;
    case SqlFieldType::Binary:
    case SqlFieldType::Memo:
    case SqlFieldType::Graphics:
        out = QByteArray(data, length);
        return true;
    case SqlFieldType::Currency:
        out = dialect.fromDb(type, QString::fromLatin1(data, length));
        return true;
    case SqlFieldType::String:
    case SqlFieldType::Char:
        out = QString::fromUtf8(data, length);
        return true;
    }
    return false;
}

} // namespace SqlPgValues
