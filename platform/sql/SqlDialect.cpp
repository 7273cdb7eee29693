#include "SqlDialect.h"

#include "SqlConnection.h"

#include "koException.h"

#include <QDateTime>
#include <QSet>
#include <QSqlQuery>

#include <cmath>

namespace {

const QString DateTimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");

QString wordCheck(const QString &column)
{
    return QStringLiteral(" CHECK (%1 BETWEEN 0 AND 4294967295)").arg(column);
}

// The decimal text of an amount held as ten-thousandths, e.g. -12345 -> "-1.2345".
QString currencyText(qint64 scaled)
{
    const bool negative = scaled < 0;
    const quint64 abs = negative ? quint64(0) - quint64(scaled) : quint64(scaled);
    return QStringLiteral("%1%2.%3").arg(negative ? "-" : "").arg(abs / 10000).arg(abs % 10000, 4, 10, QLatin1Char('0'));
}

// Reads a decimal number into ten-thousandths exactly (digits beyond the fourth decimal are rounded half up).
QVariant currencyFromText(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    if (t.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
        bool ok = false;
        const double d = t.toDouble(&ok);
        return ok ? QVariant(qint64(std::llround(d * 10000.0))) : QVariant();
    }
    const bool negative = t.startsWith(QLatin1Char('-'));
    const QString body = negative || t.startsWith(QLatin1Char('+')) ? t.mid(1) : t;
    const int dot = body.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? body : body.left(dot);
    QString frac = dot < 0 ? QString() : body.mid(dot + 1);
    bool ok = true;
    qint64 value = whole.isEmpty() ? 0 : whole.toLongLong(&ok) * 10000;
    if (!ok)
        return {};
    const bool roundUp = frac.size() > 4 && frac[4] >= QLatin1Char('5');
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
    if (date.year() < 1 || date.year() > 9999)
        return dt.toString(DateTimeFormat);
    char16_t text[] = u"0000-00-00T00:00:00.000";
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
    return QString(reinterpret_cast<const QChar *>(text), 23);
}

// A local date-time from its wall-clock parts. Building one from the parts makes the C library search for
// the zone offset (mktime), which is slow; turning an instant into local time is cheaper. So the offset of
// the previous value is tried first and kept when that instant shows the same wall-clock time (it does
// except near a change of the offset, where the full conversion decides).
QDateTime localDateTime(QDate date, QTime time)
{
    static qint64 lastOffsetMs = 0;
    static bool known = false;
    static const qint64 epochDay = QDate(1970, 1, 1).toJulianDay();
    if (known) {
        const qint64 wall = (date.toJulianDay() - epochDay) * 86400000 + time.msecsSinceStartOfDay();
        const QDateTime guess = QDateTime::fromMSecsSinceEpoch(wall - lastOffsetMs, Qt::LocalTime);
        if (guess.date() == date && guess.time() == time)
            return guess;
    }
    const QDateTime dt(date, time);
    if (dt.isValid()) {
        lastOffsetMs = qint64(dt.offsetFromUtc()) * 1000;
        known = true;
    }
    return dt;
}

// Reads the stored form "yyyy-MM-ddTHH:mm:ss.zzz" (or with a space) without the general ISO parser, which
// is slow for tables of many rows; anything else goes to that parser.
QDateTime parseStoredDateTime(const QString &text)
{
    auto digits = [&text](int from, int count, int &value) {
        value = 0;
        for (int i = from; i < from + count; ++i) {
            const QChar c = text[i];
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
            value = value * 10 + (c.unicode() - '0');
        }
        return true;
    };
    // PostgreSQL leaves out trailing zeros of the fraction, so it may have one to three digits.
    int y, mo, d, h, mi, sec, ms = 0;
    const int fraction = int(text.size()) - 20;
    const bool shaped = (text.size() == 19 || (fraction >= 1 && fraction <= 3)) && text[4] == QLatin1Char('-')
                        && text[7] == QLatin1Char('-') && (text[10] == QLatin1Char('T') || text[10] == QLatin1Char(' '))
                        && text[13] == QLatin1Char(':') && text[16] == QLatin1Char(':')
                        && (text.size() == 19 || text[19] == QLatin1Char('.'));
    if (shaped && digits(0, 4, y) && digits(5, 2, mo) && digits(8, 2, d) && digits(11, 2, h) && digits(14, 2, mi)
        && digits(17, 2, sec) && (text.size() == 19 || digits(20, fraction, ms))) {
        for (int i = fraction; i > 0 && i < 3; ++i)
            ms *= 10;
        const QDate date(y, mo, d);
        const QTime time(h, mi, sec, ms);
        if (date.isValid() && time.isValid()) {
            const QDateTime dt = localDateTime(date, time);
            if (dt.isValid())
                return dt;
        }
    }
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(QString(text).replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODateWithMs);
    return dt;
}

QVariant dateTimeFromDb(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        // Stored values carry no zone: keep the wall-clock time as local time.
        return dt.timeSpec() == Qt::LocalTime ? dt : localDateTime(dt.date(), dt.time());
    }
    const QDateTime dt = parseStoredDateTime(value.toString().trimmed());
    return dt.isValid() ? QVariant(dt) : QVariant();
}

} // namespace

std::unique_ptr<SqlDialect> SqlDialect::forDriver(const QString &driverName)
{
    if (driverName == QLatin1String("QSQLITE"))
        return std::make_unique<SqliteDialect>();
    if (driverName == QLatin1String("QPSQL"))
        return std::make_unique<PgDialect>();
    return nullptr;
}

QString SqlDialect::quote(const QString &name) const
{
    QString stored = storedName(name);
    stored.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + stored + QLatin1Char('"');
}

QString SqlDialect::indexName(const QString &table, const QString &index) const
{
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
        if (&f == autoInc)
            columns << quote(f.name) + QLatin1Char(' ') + autoIncColumn();
        else
            columns << quote(f.name) + QLatin1Char(' ') + columnType(f) + (f.required ? " NOT NULL" : "");
    }
    if (primary && !autoInc) {
        QStringList keys;
        for (const QString &k : primary->fields)
            keys << quote(k);
        columns << QStringLiteral("PRIMARY KEY (%1)").arg(keys.join(QLatin1String(", ")));
    }
    columns << extraColumns;
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(quote(table), columns.join(QLatin1String(", ")));
}

QStringList SqlDialect::createIndexesSql(const TableSchema &schema, const QString &onTable) const
{
    const SqlFieldSchema *autoInc = schema.autoIncField();
    QStringList statements;
    for (const SqlIndexSchema &idx : schema.indexes) {
        const bool isKey = idx.primary && (!autoInc || (idx.fields.size() == 1
                                                        && idx.fields[0].compare(autoInc->name, Qt::CaseInsensitive) == 0));
        if (isKey)
            continue;
        QStringList keys;
        for (const QString &k : idx.fields)
            keys << quote(k) + (idx.ascending ? "" : " DESC");
        statements << QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                          .arg(idx.unique || idx.primary ? "UNIQUE " : "", quote(indexName(schema.name, idx.name)),
                               quote(onTable.isEmpty() ? schema.name : onTable), keys.join(QLatin1String(", ")));
    }
    return statements;
}

QVariant SqlDialect::toDb(SqlFieldType type, const QVariant &value) const
{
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
        return value.metaType().id() == QMetaType::QString ? value.toString().toUtf8() : value.toByteArray();
    case SqlFieldType::String:
    case SqlFieldType::Char:
        return value.toString();
    }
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
        return uint(value.toLongLong());
    case SqlFieldType::Boolean:
        return value.metaType().id() == QMetaType::QString ? QVariant(value.toString() == QLatin1String("1")
                                                                      || value.toString().startsWith(QLatin1Char('t')))
                                                           : QVariant(value.toBool());
    case SqlFieldType::Currency:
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
        return value.typeId() == QMetaType::QString ? value : QVariant(value.toString());
    }
    return value;
}

bool SqlDialect::isNullValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return true;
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

QVariant SqlDialect::bindValue(const QVariant &value) const
{
    if (value.metaType().id() == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        return dt.isValid() ? QVariant(storedDateTimeText(dt)) : QVariant();
    }
    if (value.metaType().id() == QMetaType::QDate) {
        const QDate d = value.toDate();
        return d.isValid() ? QVariant(storedDateTimeText(d.startOfDay())) : QVariant();
    }
    return value;
}

void SqlDialect::afterRename(SqlConnection &, const QString &, const QString &) const
{
}

QString SqlDialect::lockRowSql(const QString &table, const QString &keyField) const
{
    return QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ? FOR UPDATE").arg(quote(keyField), quote(table));
}

namespace {

// The kind a field is stored as; kinds of one family look alike in the catalogue.
SqlFieldType storedKind(SqlFieldType type)
{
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

} // namespace

QString SqlDialect::convertSql(const QString &column, SqlFieldType from, const SqlFieldSchema &to) const
{
    const SqlFieldType source = storedKind(from);
    const SqlFieldType target = storedKind(to.type);
    const int size = qMax(to.size, 1);
    if (target == SqlFieldType::String) {
        if (source == SqlFieldType::String)
            return cutTextSql(column, size);
        if (source == SqlFieldType::Integer || source == SqlFieldType::Word)
            return cutTextSql(QStringLiteral("CAST(%1 AS TEXT)").arg(column), size);
        return {};
    }
    if (source == target)
        return column;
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
        return QStringLiteral("VARCHAR(%1)").arg(qMax(field.size, 1));
    case SqlFieldType::Boolean:
        return QStringLiteral("BOOLEAN");
    case SqlFieldType::Binary:
    case SqlFieldType::Memo:
    case SqlFieldType::Graphics:
        return blobType();
    case SqlFieldType::Word:
        return QStringLiteral("BIGINT") + wordCheck(quote(field.name));
    case SqlFieldType::Currency:
        return QStringLiteral("NUMERIC(19,4)");
    case SqlFieldType::Real:
    case SqlFieldType::Double:
        return floatType();
    case SqlFieldType::DateTime:
        return dateTimeType();
    }
    return QStringLiteral("TEXT");
}

QString SqlDialect::catalogType(const SqlFieldSchema &field) const
{
    // The catalogue gives the declared type name without the column's constraints.
    const QString type = columnType(field);
    const int check = type.indexOf(QLatin1String(" CHECK"));
    return (check < 0 ? type : type.left(check)).toLower();
}

SqlFieldType SqlDialect::fieldTypeOf(const QString &catalogType, int *size)
{
    const QString t = catalogType.trimmed().toLower();
    if (size)
        *size = 0;
    if (t.startsWith(QLatin1String("varchar")) || t.startsWith(QLatin1String("character varying"))) {
        const int open = t.indexOf(QLatin1Char('('));
        if (size && open > 0)
            *size = t.mid(open + 1, t.indexOf(QLatin1Char(')')) - open - 1).toInt();
        return SqlFieldType::String;
    }
    if (t == QLatin1String("integer") || t == QLatin1String("int"))
        return SqlFieldType::Integer;
    if (t == QLatin1String("bigint"))
        return SqlFieldType::Word;
    if (t == QLatin1String("boolean"))
        return SqlFieldType::Boolean;
    if (t == QLatin1String("blob") || t == QLatin1String("bytea"))
        return SqlFieldType::Binary;
    if (t.startsWith(QLatin1String("numeric")))
        return SqlFieldType::Currency;
    if (t == QLatin1String("real") || t == QLatin1String("double precision"))
        return SqlFieldType::Double;
    if (t.startsWith(QLatin1String("timestamp")))
        return SqlFieldType::DateTime;
    if (size)
        *size = 255;
    return SqlFieldType::String;
}

namespace {

// Removes the "<table>_" prefix that declared index names get.
QString declaredIndexName(const QString &stored, const QString &table)
{
    const QString prefix = table + QLatin1Char('_');
    return stored.startsWith(prefix, Qt::CaseInsensitive) ? stored.mid(prefix.size()) : stored;
}

} // namespace

// ---------------------------------------------------------------- SQLite

QString SqliteDialect::autoIncColumn() const
{
    // AUTOINCREMENT keeps the highest key in sqlite_sequence, so a deleted last row's key is never reused.
    return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
}

QString SqliteDialect::lockRowSql(const QString &table, const QString &keyField) const
{
    return QStringLiteral("UPDATE %2 SET %1 = %1 WHERE %1 = ?").arg(quote(keyField), quote(table));
}

QVariant SqliteDialect::toDb(SqlFieldType type, const QVariant &value) const
{
    const QVariant v = SqlDialect::toDb(type, value);
    if (type == SqlFieldType::Boolean && v.isValid())
        return v.toBool() ? 1 : 0;
    return v;
}

QVariant SqliteDialect::readInsertedId(QSqlQuery &query) const
{
    return query.lastInsertId();
}

qint64 SqliteDialect::autoIncCounter(SqlConnection &conn, const QString &table, const QString &) const
{
    return conn.selectValue(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {storedName(table)}).toLongLong();
}

void SqliteDialect::setAutoIncCounter(SqlConnection &conn, const QString &table, const QString &, qint64 value) const
{
    if (conn.exec(QStringLiteral("UPDATE sqlite_sequence SET seq = ? WHERE name = ?"), {value, storedName(table)}) == 0)
        conn.exec(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), {storedName(table), value});
}

QString SqliteDialect::tableListSql() const
{
    return QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                          "ORDER BY name");
}

QString SqliteDialect::columnListSql() const
{
    return QStringLiteral("SELECT name, type FROM pragma_table_info(?) ORDER BY cid");
}

QString SqliteDialect::autoIncColumnOf(SqlConnection &conn, const QString &table) const
{
    const QString sql = conn.selectValue(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"),
                                         {storedName(table)}).toString();
    if (!sql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive))
        return {};
    return conn.selectValue(QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk = 1"), {storedName(table)}).toString();
}

QList<SqlIndexSchema> SqliteDialect::indexesOf(SqlConnection &conn, const QString &table) const
{
    QList<SqlIndexSchema> result;
    QSqlQuery list = conn.select(QStringLiteral("SELECT name, \"unique\" FROM pragma_index_list(?) WHERE origin = 'c' ORDER BY seq DESC"),
                                 {storedName(table)});
    QList<QPair<QString, bool>> names;
    while (list.next())
        names.append({list.value(0).toString(), list.value(1).toInt() != 0});
    list.finish();
    for (const auto &[name, unique] : names) {
        SqlIndexSchema idx;
        idx.name = declaredIndexName(name, storedName(table));
        idx.unique = unique;
        QSqlQuery keys = conn.select(QStringLiteral("SELECT name, \"desc\" FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno"), {name});
        while (keys.next()) {
            idx.fields << keys.value(0).toString();
            idx.ascending = keys.value(1).toInt() == 0;
        }
        result << idx;
    }
    return result;
}

int SqliteDialect::checkTable(SqlConnection &conn, const QString &table) const
{
    QSqlQuery query = conn.select(QStringLiteral("PRAGMA integrity_check(%1)").arg(quote(table)));
    int errors = 0;
    while (query.next())
        if (query.value(0).toString() != QLatin1String("ok"))
            ++errors;
    return errors;
}

QString SqliteDialect::reindexSql(const QString &table) const
{
    return QStringLiteral("REINDEX ") + quote(table);
}

QString SqliteDialect::packSql(const QString &) const
{
    // SQLite packs the whole file; packing it once per table is harmless.
    return QStringLiteral("VACUUM");
}

QString SqliteDialect::zeroSql(SqlFieldType type) const
{
    switch (storedKind(type)) {
    case SqlFieldType::String:
        return QStringLiteral("''");
    case SqlFieldType::Binary:
        return QStringLiteral("X''");
    case SqlFieldType::DateTime:
        return QStringLiteral("'1899-12-30T00:00:00.000'");
    case SqlFieldType::Double:
        return QStringLiteral("0.0");
    default: // numbers, and false stored as 0
        return QStringLiteral("0");
    }
}

QString SqliteDialect::cutTextSql(const QString &expr, int size) const
{
    return QStringLiteral("SUBSTR(%1, 1, %2)").arg(expr).arg(size);
}

QString SqliteDialect::textToIntegerSql(const QString &expr) const
{
    // An optional sign and digits between white space, within 64 bits (a larger number reads as a real);
    // the result is wrapped into 32 bits.
    const QString trimmed = QStringLiteral("TRIM(%1, ' ' || CHAR(9, 10, 11, 12, 13))").arg(expr);
    const QString digits = QStringLiteral("(CASE WHEN SUBSTR(%1, 1, 1) IN ('+', '-') THEN SUBSTR(%1, 2) ELSE %1 END)").arg(trimmed);
    return QStringLiteral("(CASE WHEN %1 IS NULL THEN NULL "
                          "WHEN %2 <> '' AND %2 NOT GLOB '*[^0-9]*' AND TYPEOF(CAST(%3 AS NUMERIC)) = 'integer' "
                          "THEN (CAST(%3 AS INTEGER) % 4294967296 + 6442450944) % 4294967296 - 2147483648 ELSE 0 END)")
        .arg(expr, digits, trimmed);
}

// ---------------------------------------------------------------- PostgreSQL

QString PgDialect::autoIncColumn() const
{
    // An identity column draws from a sequence, which never hands out a key twice; BY DEFAULT lets a
    // restructure copy rows with their keys.
    return QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
}

QString PgDialect::insertReturning(const QString &autoIncField) const
{
    return QStringLiteral(" RETURNING ") + quote(autoIncField);
}

QVariant PgDialect::readInsertedId(QSqlQuery &query) const
{
    return query.next() ? query.value(0) : QVariant();
}

qint64 PgDialect::autoIncCounter(SqlConnection &conn, const QString &table, const QString &field) const
{
    return conn.selectValue(QStringLiteral("SELECT pg_sequence_last_value(pg_get_serial_sequence(?, ?)::regclass)"),
                            {quote(table), storedName(field)}).toLongLong();
}

void PgDialect::setAutoIncCounter(SqlConnection &conn, const QString &table, const QString &field, qint64 value) const
{
    // setval with is_called false makes the next key 1 for a table that never had one.
    conn.selectValue(QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), ?, ?)"),
                     {quote(table), storedName(field), qMax<qint64>(value, 1), value > 0});
}

QString PgDialect::tableListSql() const
{
    return QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema() "
                          "AND table_type = 'BASE TABLE' ORDER BY table_name");
}

QString PgDialect::columnListSql() const
{
    return QStringLiteral("SELECT a.attname, format_type(a.atttypid, a.atttypmod) FROM pg_attribute a "
                          "JOIN pg_class c ON c.oid = a.attrelid "
                          "WHERE c.relname = ? AND c.relnamespace = current_schema()::regnamespace "
                          "AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum");
}

QString PgDialect::catalogType(const SqlFieldSchema &field) const
{
    // format_type spells two of the declared names out in full.
    switch (field.type) {
    case SqlFieldType::String:
    case SqlFieldType::Char:
        return QStringLiteral("character varying(%1)").arg(qMax(field.size, 1));
    case SqlFieldType::DateTime:
        return QStringLiteral("timestamp(3) without time zone");
    default:
        return SqlDialect::catalogType(field);
    }
}

void PgDialect::afterRename(SqlConnection &conn, const QString &table, const QString &tmpName) const
{
    // The key's index and the identity sequence still carry the copy's name; give them the table's, so that
    // the next restructure can build its copy under the same temporary name again.
    const QVariant pkey = conn.selectValue(
        QStringLiteral("SELECT conname FROM pg_constraint WHERE conrelid = ?::regclass AND contype = 'p'"), {quote(table)});
    if (pkey.isValid() && pkey.toString() != storedName(table) + "_pkey")
        conn.execDirect(QStringLiteral("ALTER INDEX %1 RENAME TO %2").arg(quote(pkey.toString()), quote(table + "_pkey")));
    Q_UNUSED(tmpName);
}

QString PgDialect::autoIncColumnOf(SqlConnection &conn, const QString &table) const
{
    return conn.selectValue(QStringLiteral("SELECT attname FROM pg_attribute WHERE attrelid = ?::regclass AND attnum > 0 "
                                           "AND attidentity <> '' AND NOT attisdropped"), {quote(table)}).toString();
}

QList<SqlIndexSchema> PgDialect::indexesOf(SqlConnection &conn, const QString &table) const
{
    QList<SqlIndexSchema> result;
    QSqlQuery q = conn.select(
        QStringLiteral("SELECT i.relname, x.indisunique, (x.indoption[0] & 1) = 1, "
                       "array_to_string(array(SELECT a.attname FROM unnest(x.indkey) WITH ORDINALITY k(attnum, ord) "
                       "JOIN pg_attribute a ON a.attrelid = x.indrelid AND a.attnum = k.attnum ORDER BY k.ord), ';') "
                       "FROM pg_index x JOIN pg_class i ON i.oid = x.indexrelid "
                       "WHERE x.indrelid = ?::regclass AND NOT x.indisprimary ORDER BY i.oid"),
        {quote(table)});
    while (q.next()) {
        SqlIndexSchema idx;
        idx.name = declaredIndexName(q.value(0).toString(), storedName(table));
        idx.unique = q.value(1).toBool();
        idx.ascending = !q.value(2).toBool();
        idx.fields = q.value(3).toString().split(QLatin1Char(';'), Qt::SkipEmptyParts);
        result << idx;
    }
    return result;
}

int PgDialect::checkTable(SqlConnection &conn, const QString &table) const
{
    // Reading every row touches every heap page; a damaged page makes the scan fail.
    try {
        conn.selectValue(QStringLiteral("SELECT COUNT(*) FROM (SELECT * FROM %1) t").arg(quote(table)));
        return 0;
    } catch (const koDBException &e) {
        qWarning("koSql: integrity check of %s: %s", qPrintable(table), e.what());
        return 1;
    }
}

QString PgDialect::reindexSql(const QString &table) const
{
    return QStringLiteral("REINDEX TABLE ") + quote(table);
}

QString PgDialect::packSql(const QString &table) const
{
    return QStringLiteral("VACUUM ") + quote(table);
}

QString PgDialect::zeroSql(SqlFieldType type) const
{
    switch (storedKind(type)) {
    case SqlFieldType::String:
        return QStringLiteral("''");
    case SqlFieldType::Boolean:
        return QStringLiteral("FALSE");
    case SqlFieldType::Binary:
        return QStringLiteral("DECODE('', 'hex')");
    case SqlFieldType::DateTime:
        return QStringLiteral("TIMESTAMP '1899-12-30 00:00:00'");
    case SqlFieldType::Double:
        return QStringLiteral("0.0");
    default:
        return QStringLiteral("0");
    }
}

bool PgDialect::canPrepare(const QString &sql) const
{
    static const QStringList preparable = {"select", "insert", "update", "delete", "values", "with", "merge"};
    qsizetype start = 0;
    while (start < sql.size() && (sql[start].isSpace() || sql[start] == QLatin1Char('(')))
        ++start;
    qsizetype end = start;
    while (end < sql.size() && sql[end].isLetter())
        ++end;
    // Anything that does not start with a keyword (a comment, say) is left to the prepared path.
    return end == start || preparable.contains(sql.mid(start, end - start).toLower());
}

QString PgDialect::cutTextSql(const QString &expr, int size) const
{
    return QStringLiteral("LEFT(%1, %2)").arg(expr).arg(size);
}

QString PgDialect::textToIntegerSql(const QString &expr) const
{
    // An optional sign and digits between white space, within 64 bits; the result is wrapped into 32 bits.
    // The checks are nested because PostgreSQL does not promise to evaluate AND from left to right.
    const QString trimmed = QStringLiteral("BTRIM(%1, ' ' || CHR(9) || CHR(10) || CHR(11) || CHR(12) || CHR(13))").arg(expr);
    const QString number = QStringLiteral("CAST(%1 AS NUMERIC)").arg(trimmed);
    return QStringLiteral("(CASE WHEN %1 IS NULL THEN NULL WHEN %2 ~ '^[+-]{0,1}[0-9]+$' THEN "
                          "CASE WHEN %3 BETWEEN -9223372036854775808 AND 9223372036854775807 "
                          "THEN CAST(MOD(MOD(%3, 4294967296) + 6442450944, 4294967296) - 2147483648 AS INTEGER) ELSE 0 END "
                          "ELSE 0 END)")
        .arg(expr, trimmed, number);
}
