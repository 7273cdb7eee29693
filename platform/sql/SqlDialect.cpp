/*
 * Holds the engine-neutral part of the dialects. It picks the dialect of a Qt driver name, quotes
 * identifiers, and builds CREATE TABLE and CREATE INDEX text from a TableSchema. It converts field
 * values in both directions: toDb and bindValue on the way into the engine, fromDb on the way out.
 * Currency travels as the decimal text of an integer count of ten-thousandths. Date-times travel
 * as fixed "yyyy-MM-ddTHH:mm:ss.zzz" text and are read back as local wall-clock time, through a
 * per-thread cache in wallClockDateTime that keeps the last offset and the last value. Type names,
 * auto-increment and text cutting come from the pure virtuals that SqlSqliteDialect and
 * SqlPgDialect implement.
 */
#include "SqlDialect.h"

#include "SqlPgDialect.h"
#include "SqlSqliteDialect.h"

#include <QDateTime>
#include <QSet>

#include <cmath>

namespace {

// Used only by storedDateTimeText, for years that do not fit its four-digit fast path.
const QString DateTimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");

QString wordCheck(const QString &column)
{
    // Word columns are BIGINT limited to the unsigned 32-bit range, 0 to 2^32 − 1, which a signed
    // 32-bit INTEGER cannot hold.
    return QStringLiteral(" CHECK (%1 BETWEEN 0 AND 4294967295)").arg(column);
}

// The decimal text of an amount held as ten-thousandths, e.g. -12345 -> "-1.2345".
QString currencyText(qint64 scaled)
{
    const bool negative = scaled < 0;
    // The magnitude is taken in unsigned arithmetic, so the most negative qint64 does not overflow
    // when it is negated.
    const quint64 abs = negative ? quint64(0) - quint64(scaled) : quint64(scaled);
    // The remainder is zero-padded to four digits: scaled 5 gives "0.0005", and -12345 gives "-",
    // "1" and "2345".
    return QStringLiteral("%1%2.%3").arg(negative ? "-" : "").arg(abs / 10000).arg(abs % 10000, 4, 10, QLatin1Char('0'));
}

// Reads a decimal number into ten-thousandths exactly (digits beyond the fourth decimal are rounded half up).
QVariant currencyFromText(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // Only exponent notation goes through a double and llround, so only this path can lose
    // exactness. For example, "1.5e2" gives 150 × 10000 = 1500000.
    if (t.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
        bool ok = false;
        const double d = t.toDouble(&ok);
        return ok ? QVariant(qint64(std::llround(d * 10000.0))) : QVariant();
    }
    const bool negative = t.startsWith(QLatin1Char('-'));
    // The sign is removed before parsing, so the whole and fractional parts add up as positives
    // and the sign is applied once at the end. "-1.5" builds 15000 and then returns -15000.
    const QString body = negative || t.startsWith(QLatin1Char('+')) ? t.mid(1) : t;
    const int dot = body.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? body : body.left(dot);
    QString frac = dot < 0 ? QString() : body.mid(dot + 1);
    bool ok = true;
    // An empty whole part, as in ".5", counts as 0.
    qint64 value = whole.isEmpty() ? 0 : whole.toLongLong(&ok) * 10000;
    if (!ok)
        return {};
    // Only the fifth fractional digit decides the rounding. For "1.23456", 10000 + 2345 + 1 gives
    // 12346.
    const bool roundUp = frac.size() > 4 && frac[4] >= QLatin1Char('5');
    // A shorter fraction is padded on the right: "1.5" gives "5000" and 15000 in all. No fraction
    // gives "0000".
    frac = frac.left(4).leftJustified(4, QLatin1Char('0'));
    value += frac.toLongLong(&ok) + (roundUp ? 1 : 0);
    if (!ok)
        return {};
    return negative ? -value : value;
}

// The stored form "yyyy-MM-ddTHH:mm:ss.zzz" of a date-time, written directly: QDateTime::toString with a
// format costs many times more, which shows when thousands of rows are written.
QString storedDateTimeText(const QDateTime &dt)
{
    const QDate date = dt.date();
    const QTime time = dt.time();
    // Years outside 1..9999 do not fit four digits and go through Qt's formatter instead.
    if (date.year() < 1 || date.year() > 9999)
        return dt.toString(DateTimeFormat);
    // The template already holds every separator; only the digit positions are overwritten.
    char16_t text[] = u"0000-00-00T00:00:00.000";
    // put writes the lowest `width` digits of value from right to left at offset pos. For example,
    // put(20, 7, 3) writes "007".
    auto put = [&text](int pos, int value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10)
            text[pos + i] = char16_t(u'0' + value % 10);
    };
    put(0, date.year(), 4);
    put(5, date.month(), 2);
    put(8, date.day(), 2);
    put(11, time.hour(), 2);
    put(14, time.minute(), 2);
    put(17, time.second(), 2);
    put(20, time.msec(), 3);
    // The length is 23 characters, leaving out the terminating zero of the array.
    return QString(reinterpret_cast<const QChar *>(text), 23);
}

// A local date-time from its wall-clock parts. Building one from the parts makes the C library search for
// the zone offset (mktime), which is slow; turning an instant into local time is cheaper. So the offset of
// the previous value is tried first and kept when that instant shows the same wall-clock time (it does
// except near a change of the offset, where the full conversion decides). Rows often repeat a value (dates
// without a time of day, rows written in one go), so the last one is kept as well and repeated without
// the C library: the same date-time as converting it again would give. Per thread, as threads may read.
QDateTime wallClockDateTime(QDate date, QTime time)
{
    // Holds the offset of the last full conversion, and the (day, msecs) key of the last result
    // together with that result.
    struct Last {
        qint64 offsetMs = 0;
        bool offsetKnown = false;
        qint64 day = 0;
        // -1 means nothing is cached yet, because a cache hit needs msecs to be at least 0.
        int msecs = -1;
        QDateTime value;
    };
    thread_local Last last;
    // Subtracting this Julian day turns a date's Julian day into days since 1970-01-01.
    static const qint64 epochDay = QDate(1970, 1, 1).toJulianDay();
    const qint64 day = date.toJulianDay();
    const int msecs = time.isValid() ? time.msecsSinceStartOfDay() : -1;
    if (msecs >= 0 && day == last.day && msecs == last.msecs)
        return last.value;
    QDateTime result;
    if (last.offsetKnown) {
        // The wall-clock time is read as if it were UTC, and the remembered offset is subtracted
        // to get the candidate instant. With an offset of +3600000, a local 12:00 becomes the
        // instant 11:00 UTC, which shows 12:00 again while the offset is unchanged.
        const qint64 wall = (day - epochDay) * 86400000 + msecs;
        const QDateTime guess = QDateTime::fromMSecsSinceEpoch(wall - last.offsetMs, Qt::LocalTime);
        // Near an offset change, the candidate shows another date or time and is rejected, so the
        // full QDateTime constructor decides.
        if (guess.date() == date && guess.time() == time)
            result = guess;
    }
    if (!result.isValid()) {
        result = QDateTime(date, time);
        // An invalid result, such as a local time the clock skips, is returned without touching
        // the offset or the cached value.
        if (!result.isValid())
            return result;
        // offsetFromUtc is in seconds; the cache keeps milliseconds.
        last.offsetMs = qint64(result.offsetFromUtc()) * 1000;
        last.offsetKnown = true;
    }
    // Only a valid date with a valid time is cached, so a later hit can never return a value built
    // from invalid parts.
    if (date.isValid() && msecs >= 0) {
        last.day = day;
        last.msecs = msecs;
        last.value = result;
    }
    return result;
}

// Reads the stored form "yyyy-MM-ddTHH:mm:ss.zzz" (or with a space) without the general ISO parser, which
// is slow for tables of many rows; an invalid date-time for anything else. `at(i)` is the i-th character.
template <typename At>
QDateTime parseShapedDateTime(qsizetype size, At at)
{
    // Reads `count` ASCII digits into value; any other character fails the whole parse.
    auto digits = [&at](int from, int count, int &value) {
        value = 0;
        for (int i = from; i < from + count; ++i) {
            const char16_t c = at(i);
            if (c < u'0' || c > u'9')
                return false;
            value = value * 10 + (c - u'0');
        }
        return true;
    };
    // PostgreSQL leaves out trailing zeros of the fraction, so it may have one to three digits.
    int y, mo, d, h, mi, sec, ms = 0;
    // fraction is the number of digits after the dot: size 23 gives 3 and size 21 gives 1. Size 19
    // gives -1, which means no fraction.
    const int fraction = int(size) - 20;
    // The size is checked before any at() call, and the && operators stop early, so every index
    // read lies inside the text. at(19) is read only when the size is not 19.
    const bool shaped = (size == 19 || (fraction >= 1 && fraction <= 3)) && at(4) == u'-' && at(7) == u'-'
                        && (at(10) == u'T' || at(10) == u' ') && at(13) == u':' && at(16) == u':'
                        && (size == 19 || at(19) == u'.');
    if (!shaped || !digits(0, 4, y) || !digits(5, 2, mo) || !digits(8, 2, d) || !digits(11, 2, h)
        || !digits(14, 2, mi) || !digits(17, 2, sec) || (size != 19 && !digits(20, fraction, ms)))
        return {};
    // A shorter fraction is scaled to milliseconds: ".5" gives 5 × 10 × 10 = 500 and ".12" gives
    // 120. Three digits, or no fraction at all, skip the loop.
    for (int i = fraction; i > 0 && i < 3; ++i)
        ms *= 10;
    const QDate date(y, mo, d);
    const QTime time(h, mi, sec, ms);
    // The QDate and QTime checks reject well-shaped but impossible values such as month 13 or hour
    // 24.
    return date.isValid() && time.isValid() ? wallClockDateTime(date, time) : QDateTime();
}

QDateTime parseStoredDateTime(const QString &text)
{
    // The fast fixed-shape path is tried first; only texts of another shape reach the ISO parser.
    const QDateTime shaped = parseShapedDateTime(text.size(), [&text](qsizetype i) { return text[i].unicode(); });
    if (shaped.isValid())
        return shaped;
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(QString(text).replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODateWithMs);
    return dt;
}

QVariant dateTimeFromDb(const QVariant &value)
{
    // A driver that already hands out a QDateTime in UTC or at an offset has its date and time
    // parts re-read as local wall-clock time.
    if (value.metaType().id() == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        // Stored values carry no zone: keep the wall-clock time as local time.
        return dt.timeSpec() == Qt::LocalTime ? dt : wallClockDateTime(dt.date(), dt.time());
    }
    // Any other type is read as text; text that cannot be parsed gives NULL.
    const QDateTime dt = parseStoredDateTime(value.toString().trimmed());
    return dt.isValid() ? QVariant(dt) : QVariant();
}

} // namespace

const SqlDialect *SqlDialect::forDriver(const QString &driverName)
{
    // Function-local statics give one instance per engine, built on the first call and shared by
    // every caller afterwards.
    static const SqlSqliteDialect sqlite;
    static const SqlPgDialect postgres;
    // The driver name must match exactly, including case.
    for (const SqlDialect *dialect : {static_cast<const SqlDialect *>(&sqlite), static_cast<const SqlDialect *>(&postgres)})
        if (driverName == dialect->driverName())
            return dialect;
    return nullptr;
}

QString SqlDialect::quote(const QString &name) const
{
    // The name is converted to the engine's stored form first, then each inner double quote is
    // doubled. The name a"b becomes "a""b".
    QString stored = storedName(name);
    stored.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + stored + QLatin1Char('"');
}

QString SqlDialect::indexName(const QString &table, const QString &index) const
{
    // The result is not quoted; callers pass it through quote.
    return table + QLatin1Char('_') + index;
}

bool SqlDialect::isReservedWord(const QString &name)
{
    static const QSet<QString> words = {
        "all", "analyse", "analyze", "and", "any", "array", "as", "asc", "asymmetric", "authorization", "between",
        "binary", "both", "case", "cast", "check", "collate", "column", "constraint", "create", "cross",
        "current_date", "current_time", "current_timestamp", "current_user", "default", "deferrable", "delete",
        "desc", "distinct", "do", "drop", "else", "end", "except", "exists", "false", "fetch", "for", "foreign",
        "from", "full", "grant", "group", "having", "in", "index", "initially", "inner", "insert", "intersect",
        "into", "is", "isnull", "join", "key", "lateral", "leading", "left", "like", "limit", "localtime",
        "natural", "not", "notnull", "null", "offset", "on", "only", "or", "order", "outer", "overlaps",
        "placing", "primary", "public", "references", "returning", "right", "select", "session_user", "set",
        "similar", "some", "symmetric", "table", "then", "to", "trailing", "true", "union", "unique", "update",
        "user", "using", "values", "variadic", "verbose", "when", "where", "window", "with"};
    // Matching ignores case, because the list holds lower-case words only.
    return words.contains(name.toLower());
}

QString SqlDialect::createTableSql(const TableSchema &schema, const QString &asName, const QStringList &extraColumns) const
{
    const QString table = asName.isEmpty() ? schema.name : asName;
    const SqlFieldSchema *autoInc = schema.autoIncField();
    const SqlIndexSchema *primary = schema.primaryIndex();
    // The AutoInc column is the key itself; a primary index over other fields then becomes a unique index.
    QStringList columns;
    for (const SqlFieldSchema &f : schema.fields) {
        // Fields are compared by address, so autoIncField must point into schema.fields itself.
        if (&f == autoInc)
            columns << quote(f.name) + QLatin1Char(' ') + autoIncColumn();
        else
            columns << quote(f.name) + QLatin1Char(' ') + columnType(f) + (f.required ? " NOT NULL" : "");
    }
    // With an AutoInc field, no PRIMARY KEY clause is written; createIndexesSql turns the primary
    // index into a unique index instead.
    if (primary && !autoInc) {
        QStringList keys;
        for (const QString &k : primary->fields)
            keys << quote(k);
        columns << QStringLiteral("PRIMARY KEY (%1)").arg(keys.join(QLatin1String(", ")));
    }
    // Extra column definitions are appended after the key clause, so they do not change the
    // declared column order.
    columns << extraColumns;
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(quote(table), columns.join(QLatin1String(", ")));
}

QStringList SqlDialect::createIndexesSql(const TableSchema &schema, const QString &onTable) const
{
    const SqlFieldSchema *autoInc = schema.autoIncField();
    QStringList statements;
    for (const SqlIndexSchema &idx : schema.indexes) {
        // A primary index is skipped when the table has no AutoInc field, because CREATE TABLE
        // already wrote it as the key. It is also skipped when it is exactly the AutoInc field,
        // compared by name without regard to case.
        const bool isKey = idx.primary && (!autoInc || (idx.fields.size() == 1
                                                        && idx.fields[0].compare(autoInc->name, Qt::CaseInsensitive) == 0));
        if (isKey)
            continue;
        QStringList keys;
        for (const QString &k : idx.fields)
            keys << quote(k) + (idx.ascending ? "" : " DESC");
        // The index name always uses schema.name, even when the index is built on onTable, so the
        // copy already carries the final names. DESC is added to every field of a descending
        // index.
        statements << QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                          .arg(idx.unique || idx.primary ? "UNIQUE " : "", quote(indexName(schema.name, idx.name)),
                               quote(onTable.isEmpty() ? schema.name : onTable), keys.join(QLatin1String(", ")));
    }
    return statements;
}

// Currency and DateTime fall to 0 because toDb always converts them to text.
int SqlDialect::storedTypeId(SqlFieldType type) const
{
    switch (type) {
    case SqlFieldType::Integer:
    case SqlFieldType::AutoInc:
        return QMetaType::Int;
    case SqlFieldType::Word:
        return QMetaType::LongLong;
    case SqlFieldType::Boolean:
        return QMetaType::Bool;
    case SqlFieldType::Real:
    case SqlFieldType::Double:
        return QMetaType::Double;
    case SqlFieldType::Binary:
    case SqlFieldType::Memo:
    case SqlFieldType::Graphics:
        return QMetaType::QByteArray;
    case SqlFieldType::String:
    case SqlFieldType::Char:
        return QMetaType::QString;
    default:
        return 0;
    }
}

QVariant SqlDialect::toDb(SqlFieldType type, const QVariant &value) const
{
    // A value already in the stored form of its kind is bound as it is (the common case: the conversions
    // below would give it back unchanged). For these types QVariant::isNull is whether the value was made as
    // null of its type, a flag the variant keeps.
    if (!value.data_ptr().is_null && value.typeId() == SqlDialect::storedTypeId(type))
        return value;
    // After the fast path, a null or invalid value becomes an untyped NULL.
    if (value.isNull() || !value.isValid())
        return QVariant();
    switch (type) {
    case SqlFieldType::Integer:
    case SqlFieldType::AutoInc:
        return value.toInt();
    case SqlFieldType::Word:
        return value.toLongLong();
    case SqlFieldType::Boolean:
        return value.toBool();
    case SqlFieldType::Currency:
        // The value is taken as a count of ten-thousandths: 12345 is bound as "1.2345".
        return currencyText(value.toLongLong());
    case SqlFieldType::Real:
    case SqlFieldType::Double:
        return value.toDouble();
    case SqlFieldType::DateTime: {
        const QDateTime dt = value.toDateTime();
        return dt.isValid() ? QVariant(storedDateTimeText(dt)) : QVariant();
    }
    case SqlFieldType::Binary:
    case SqlFieldType::Memo:
    case SqlFieldType::Graphics:
        // A text is bound as its UTF-8 bytes, the form sameBytesSql compares.
        return value.metaType().id() == QMetaType::QString ? value.toString().toUtf8() : value.toByteArray();
    case SqlFieldType::String:
    case SqlFieldType::Char:
        return value.toString();
    }
    // Kinds the switch does not list are bound unchanged.
    return value;
}

QVariant SqlDialect::fromDb(SqlFieldType type, const QVariant &value) const
{
    if (value.isNull() || !value.isValid())
        return QVariant();
    switch (type) {
    case SqlFieldType::Integer:
    case SqlFieldType::AutoInc:
        // The drivers mostly hand out 64-bit integers; narrowing them directly saves a general conversion.
        if (value.typeId() == QMetaType::Int)
            return value;
        if (value.typeId() == QMetaType::LongLong)
            return int(*static_cast<const qlonglong *>(value.constData()));
        return value.toInt();
    case SqlFieldType::Word:
        // Only the low 32 bits are kept, as an unsigned value.
        return uint(value.toLongLong());
    case SqlFieldType::Boolean:
        // A text value is true only for "1" or for text starting with 't'; every other text is
        // false.
        return value.metaType().id() == QMetaType::QString ? QVariant(value.toString() == QLatin1String("1")
                                                                      || value.toString().startsWith(QLatin1Char('t')))
                                                           : QVariant(value.toBool());
    case SqlFieldType::Currency:
        // Gives a qint64 count of ten-thousandths, or NULL for text that cannot be parsed.
        return currencyFromText(value.toString());
    case SqlFieldType::Real:
    case SqlFieldType::Double:
        return value.toDouble();
    case SqlFieldType::DateTime:
        return dateTimeFromDb(value);
    case SqlFieldType::Binary:
    case SqlFieldType::Memo:
    case SqlFieldType::Graphics:
        return value.toByteArray();
    case SqlFieldType::String:
    case SqlFieldType::Char:
        // A value that is already a QString is returned as it is, without building a new variant.
        return value.typeId() == QMetaType::QString ? value : QVariant(value.toString());
    }
    return value;
}

bool SqlDialect::isNullValue(const QVariant &value)
{
    if (value.isNull()) // no value, or one made as null of its type
        return true;
    // These types can hold a null value inside a variant that QVariant::isNull does not report as
    // null.
    switch (value.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString *>(value.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray *>(value.constData())->isNull();
    case QMetaType::QDate:
        return static_cast<const QDate *>(value.constData())->isNull();
    case QMetaType::QTime:
        return static_cast<const QTime *>(value.constData())->isNull();
    case QMetaType::QDateTime:
        return static_cast<const QDateTime *>(value.constData())->isNull();
    default:
        return false;
    }
}

QVariant SqlDialect::dateTimeFromText(const char *utf8, int size)
{
    // Each byte is widened on its own; any non-ASCII byte fails the shape check, and the text is
    // then decoded as UTF-8 in full.
    const QDateTime shaped = parseShapedDateTime(size, [utf8](qsizetype i) { return char16_t(uchar(utf8[i])); });
    return shaped.isValid() ? QVariant(shaped) : dateTimeFromDb(QString::fromUtf8(utf8, size));
}

QDateTime SqlDialect::localDateTime(QDate date, QTime time)
{
    return wallClockDateTime(date, time);
}

QVariant SqlDialect::bindValue(const QVariant &value) const
{
    // A date-time is bound as the same fixed text toDb writes; an invalid one is bound as NULL.
    if (value.metaType().id() == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        return dt.isValid() ? QVariant(storedDateTimeText(dt)) : QVariant();
    }
    if (value.metaType().id() == QMetaType::QDate) {
        const QDate d = value.toDate();
        // A date alone is bound as its local midnight, for example "…T00:00:00.000".
        return d.isValid() ? QVariant(storedDateTimeText(d.startOfDay())) : QVariant();
    }
    return value;
}

// The default does nothing; engines that need tidying after a rename override it.
void SqlDialect::afterRename(SqlConnection &, const QString &, const QString &) const
{
}

QString SqlDialect::lockRowSql(const QString &table, const QString &keyField) const
{
    // %1 appears twice: the key is both selected and compared with the parameter. Both names pass
    // through quote and so through storedName.
    return QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ? FOR UPDATE").arg(quote(keyField), quote(table));
}

QString SqlDialect::rowLockClause(SqlRowLock lock) const
{
    // Any value other than Update takes the shared lock, FOR KEY SHARE.
    return lock == SqlRowLock::Update ? QStringLiteral(" FOR UPDATE") : QStringLiteral(" FOR KEY SHARE");
}

SqlFieldType SqlDialect::storedKind(SqlFieldType type)
{
    // Kinds that the catalogue cannot tell apart fold to one representative kind; every other kind
    // maps to itself.
    switch (type) {
    case SqlFieldType::AutoInc:
        return SqlFieldType::Integer;
    case SqlFieldType::Char:
        return SqlFieldType::String;
    case SqlFieldType::Memo:
    case SqlFieldType::Graphics:
        return SqlFieldType::Binary;
    case SqlFieldType::Real:
        return SqlFieldType::Double;
    default:
        return type;
    }
}

QString SqlDialect::convertSql(const QString &column, SqlFieldType from, const SqlFieldSchema &to) const
{
    const SqlFieldType source = storedKind(from);
    const SqlFieldType target = storedKind(to.type);
    // The size is at least 1, matching the VARCHAR that columnType writes.
    const int size = qMax(to.size, 1);
    // A text target accepts only text or integer sources; reals, date-times and the rest give an
    // empty result, so the client converts those rows.
    if (target == SqlFieldType::String) {
        if (source == SqlFieldType::String)
            return cutTextSql(column, size);
        if (source == SqlFieldType::Integer || source == SqlFieldType::Word)
            return cutTextSql(QStringLiteral("CAST(%1 AS TEXT)").arg(column), size);
        return {};
    }
    if (source == target)
        return column;
    // to.type, not target, is tested here, so text going into an AutoInc field falls through to
    // the empty result.
    if (source == SqlFieldType::String && to.type == SqlFieldType::Integer)
        return textToIntegerSql(column);
    if (source == SqlFieldType::Integer && target == SqlFieldType::Word)
        return QStringLiteral("CASE WHEN %1 < 0 THEN %1 + 4294967296 ELSE %1 END").arg(column);
    if (source == SqlFieldType::Integer && target == SqlFieldType::Double)
        return QStringLiteral("CAST(%1 AS %2)").arg(column, columnType(to));
    return {};
}

QString SqlDialect::columnType(const SqlFieldSchema &field) const
{
    switch (field.type) {
    case SqlFieldType::Integer:
    case SqlFieldType::AutoInc:
        return QStringLiteral("INTEGER");
    case SqlFieldType::String:
    case SqlFieldType::Char:
        // A size of 0 or less still yields VARCHAR(1).
        return QStringLiteral("VARCHAR(%1)").arg(qMax(field.size, 1));
    case SqlFieldType::Boolean:
        return QStringLiteral("BOOLEAN");
    case SqlFieldType::Binary:
    case SqlFieldType::Memo:
    case SqlFieldType::Graphics:
        return blobType();
    case SqlFieldType::Word:
        // The CHECK names the quoted field itself, so it travels with the column definition.
        return QStringLiteral("BIGINT") + wordCheck(quote(field.name));
    case SqlFieldType::Currency:
        return QStringLiteral("NUMERIC(19,4)");
    case SqlFieldType::Real:
    case SqlFieldType::Double:
        return floatType();
    case SqlFieldType::DateTime:
        return dateTimeType();
    }
    // Kinds the switch does not list get TEXT.
    return QStringLiteral("TEXT");
}

QString SqlDialect::catalogType(const SqlFieldSchema &field) const
{
    // The catalogue gives the declared type name without the column's constraints.
    const QString type = columnType(field);
    // Everything from " CHECK" onward is cut off: "BIGINT CHECK (…)" gives "bigint".
    const int check = type.indexOf(QLatin1String(" CHECK"));
    return (check < 0 ? type : type.left(check)).toLower();
}

SqlFieldType SqlDialect::fieldTypeOf(const QString &catalogType, int *size)
{
    const QString t = catalogType.trimmed().toLower();
    if (size)
        *size = 0;
    // The size comes from the parentheses: "varchar(40)" gives 40. "character varying" without a
    // length leaves the size at 0.
    if (t.startsWith(QLatin1String("varchar")) || t.startsWith(QLatin1String("character varying"))) {
        const int open = t.indexOf(QLatin1Char('('));
        if (size && open > 0)
            *size = t.mid(open + 1, t.indexOf(QLatin1Char(')')) - open - 1).toInt();
        return SqlFieldType::String;
    }
    if (t == QLatin1String("integer") || t == QLatin1String("int"))
        return SqlFieldType::Integer;
    // bigint reads back as Word, the kind columnType writes as BIGINT.
    if (t == QLatin1String("bigint"))
        return SqlFieldType::Word;
    if (t == QLatin1String("boolean"))
        return SqlFieldType::Boolean;
    if (t == QLatin1String("blob") || t == QLatin1String("bytea"))
        return SqlFieldType::Binary;
    // Any numeric precision reads back as Currency.
    if (t.startsWith(QLatin1String("numeric")))
        return SqlFieldType::Currency;
    if (t == QLatin1String("real") || t == QLatin1String("double precision"))
        return SqlFieldType::Double;
    if (t.startsWith(QLatin1String("timestamp")))
        return SqlFieldType::DateTime;
    // An unknown type is treated as text of size 255.
    if (size)
        *size = 255;
    return SqlFieldType::String;
}

QString SqlDialect::declaredIndexName(const QString &stored, const QString &table)
{
    const QString prefix = table + QLatin1Char('_');
    // The prefix is removed without regard to case: stored "orders_byname" on table "Orders" gives
    // "byname". A name without the prefix is returned unchanged.
    return stored.startsWith(prefix, Qt::CaseInsensitive) ? stored.mid(prefix.size()) : stored;
}
