#pragma once

#include "SqlSchema.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class QSqlDatabase;
class QSqlQuery;
class SqlConnection;

// The outcome of SqlDialect::runPipelined.
struct SqlPipelineResult
{
    enum Outcome { NotRun, Done, CommandFailed, StatementFailed };
    Outcome outcome = NotRun;
    QString error;         // the engine's text of the failure
    int affected = 0;      // rows the statement changed
    QVariant firstValue;   // first column of the first row the statement returned, if any
};

// Everything that differs between the database engines, in one small class per engine (in the manner of
// Qt's QSqlDriver family), so that the rest of the layer and its callers never branch on the engine.
//
// Identifiers: names are created lower-case on PostgreSQL (so that unquoted names in hand-written SQL match
// them) and as declared on SQLite; generated statements always quote them, so reserved words such as Left,
// Right, Public, Order or User are safe as table and field names. Hand-written SQL must quote reserved words
// itself, in lower case ("left"), which both engines accept.
class SqlDialect
{
public:
    virtual ~SqlDialect() = default;

    // The dialect of a Qt driver ("QSQLITE", "QPSQL"); nullptr for others.
    static std::unique_ptr<SqlDialect> forDriver(const QString &driverName);

    virtual QString driverName() const = 0;

    // --- identifiers ---
    // The name as the engine stores it.
    virtual QString storedName(const QString &name) const = 0;
    // The stored name in double quotes (inner quotes doubled).
    QString quote(const QString &name) const;
    // The engine-level name of a declared index: the table name, "_" and the index name, so that indexes of
    // the same declared name on different tables do not collide.
    QString indexName(const QString &table, const QString &index) const;
    // True for words that must be quoted when used as identifiers in hand-written SQL.
    static bool isReservedWord(const QString &name);

    // --- types and DDL ---
    // The column type (with constraints) of a field that is not the table's AutoInc key.
    QString columnType(const SqlFieldSchema &field) const;
    // The column definition of the AutoInc key; it is the primary key and its values are never reused.
    virtual QString autoIncColumn() const = 0;
    // CREATE TABLE for the schema; `asName` replaces the table's name (used for the copy a restructure builds).
    // `extraColumns` are complete column definitions appended after the declared ones.
    QString createTableSql(const TableSchema &schema, const QString &asName = {},
                           const QStringList &extraColumns = {}) const;
    // CREATE INDEX statements for the declared indexes other than the key, named after the schema's table;
    // `onTable` builds them on another table (the copy a restructure fills) under the same names.
    QStringList createIndexesSql(const TableSchema &schema, const QString &onTable = {}) const;

    // --- values ---
    // A value as it is bound for a column of the given kind (NULL stays NULL). Throws nothing; a value that
    // cannot be converted becomes NULL.
    virtual QVariant toDb(SqlFieldType type, const QVariant &value) const;
    // A value read from a column of the given kind, in the form the datasets use (qint32 for Integer and
    // AutoInc, qint64 for Word, double for Currency/Real/Double, bool, QString, QDateTime, QByteArray for blobs).
    virtual QVariant fromDb(SqlFieldType type, const QVariant &value) const;
    // Reads every row of `sql` (no parameters) through the engine's client directly: value j of a row is
    // fromDb(types[j], ...) and goes to row[targets[j]] of a row of `width` values appended to `rows`.
    // `exactNumbers` as for SqlConnection::select. False (and nothing appended) when it cannot; the caller
    // then reads the rows through Qt, which also reports any error.
    virtual bool readRows(const QSqlDatabase &, const QString &, const std::vector<SqlFieldType> &, const QList<int> &,
                          int, bool, std::vector<QVariantList> &) const
    {
        return false;
    }
    // True for a value Qt's drivers bind as NULL: none, or a null text, bytes, date or time (QVariant::isNull
    // alone does not see those).
    static bool isNullValue(const QVariant &value);
    // A parameter of hand-written SQL, made engine-neutral (date-times as text with milliseconds).
    virtual QVariant bindValue(const QVariant &value) const;

    // --- conversions inside the engine (restructure) ---
    // An expression that turns `column`, an existing column of kind `from` (as the catalogue reports it, see
    // fieldTypeOf), into the value the field `to` gets, the same value toDb(to, fromDb(to, value)) would give
    // with texts cut to the field's size: same kinds keep the value, numbers become their decimal text, a
    // text becomes the whole number it holds (32-bit, wrapped as Qt wraps it; 0 when it holds none),
    // integers become words (negative ones wrapped) or reals. NULL stays NULL. Empty when the engine cannot
    // do this conversion itself; the caller then converts the rows in the client.
    QString convertSql(const QString &column, SqlFieldType from, const SqlFieldSchema &to) const;
    // The literal of the value a required field gets when it has none (empty text, 0, false, no bytes,
    // 30 Dec 1899).
    virtual QString zeroSql(SqlFieldType type) const = 0;
    // True when the statement can run as a prepared statement (the engine prepares only some kinds).
    virtual bool canPrepare(const QString &) const { return true; }

    // --- AutoInc ---
    // Text appended to an INSERT so that readInsertedId can read the new key.
    virtual QString insertReturning(const QString &autoIncField) const = 0;
    virtual QVariant readInsertedId(QSqlQuery &query) const = 0;
    // The highest key ever handed out for the table's AutoInc field (0 when none), and setting it, so that a
    // rebuilt table goes on where the old one ended.
    virtual qint64 autoIncCounter(SqlConnection &conn, const QString &table, const QString &field) const = 0;
    virtual void setAutoIncCounter(SqlConnection &conn, const QString &table, const QString &field, qint64 value) const = 0;

    // --- catalogue ---
    // The column type as the catalogue reports it (columnListSql), to tell whether a column must change.
    virtual QString catalogType(const SqlFieldSchema &field) const;
    // The field kind and size of a column from its catalogue type (the inverse of catalogType, as far as the
    // engine keeps the difference: memo and picture columns read back as Binary, Char as String, Real as
    // Double).
    static SqlFieldType fieldTypeOf(const QString &catalogType, int *size);
    // The name of the AutoInc column of an existing table, or an empty text.
    virtual QString autoIncColumnOf(SqlConnection &conn, const QString &table) const = 0;
    // The indexes of an existing table other than its primary key, with their declared names (the table
    // prefix removed), fields in key order, unique and descending flags.
    virtual QList<SqlIndexSchema> indexesOf(SqlConnection &conn, const QString &table) const = 0;
    // Stored names of all user tables, ordered by name.
    virtual QString tableListSql() const = 0;
    // One row per column of table `?` (its stored name): name, type text usable in CREATE TABLE.
    virtual QString columnListSql() const = 0;
    // Tidies engine-level names after a rebuilt copy `tmpName` was renamed to `table`.
    virtual void afterRename(SqlConnection &conn, const QString &table, const QString &tmpName) const;

    // --- transactions ---
    // A statement with one parameter, a key value, that locks the row of `table` whose `keyField` has that
    // value until the current transaction ends: another transaction locking it waits until then (or fails
    // when the engine's wait limit runs out). SELECT ... FOR UPDATE by default.
    virtual QString lockRowSql(const QString &table, const QString &keyField) const;
    // True when a failed statement would spoil the whole open transaction, so each statement inside a
    // transaction runs under a savepoint of its own.
    virtual bool protectsStatements() const = 0;
    // Runs `commands` (without parameters) and then `sql` with positional parameters (`?`, values already
    // through bindValue) with the engine's client directly, in one round trip to a server, and stops at the
    // first failure. NotRun when the client cannot do that now (the connection is busy, a value of an unusual
    // type, ...); the caller then runs them through Qt. The connection uses it for every statement on engines
    // that do not protect statements, and for the protected ones (with the savepoint commands) on the others.
    virtual SqlPipelineResult runPipelined(const QSqlDatabase &, const QList<QByteArray> &, const QString &,
                                           const QVariantList &) const
    {
        return {};
    }
    // Drops the statements runPipelined prepared (after the structure of a table changed, and before the
    // connection closes).
    virtual void forgetPipelined(const QSqlDatabase &) const {}

    // --- maintenance ---
    // The number of problems the engine finds in one table (0 = sound).
    virtual int checkTable(SqlConnection &conn, const QString &table) const = 0;
    virtual QString reindexSql(const QString &table) const = 0;
    // Frees unused space; runs outside any transaction.
    virtual QString packSql(const QString &table) const = 0;

protected:
    // The type names columnType uses where the engines differ: bytes (Binary, Memo, Graphics), reals (Real,
    // Double) and date-times.
    virtual QString blobType() const = 0;
    virtual QString floatType() const = 0;
    virtual QString dateTimeType() const = 0;
    // The first `size` characters of a text expression.
    virtual QString cutTextSql(const QString &expr, int size) const = 0;
    // The whole number a text expression holds as a 32-bit integer (see convertSql); NULL stays NULL.
    virtual QString textToIntegerSql(const QString &expr) const = 0;
};

class SqliteDialect : public SqlDialect
{
public:
    QString driverName() const override { return QStringLiteral("QSQLITE"); }
    QString storedName(const QString &name) const override { return name; }
    QString autoIncColumn() const override;
    QVariant toDb(SqlFieldType type, const QVariant &value) const override;
    // Uses the SQLite library directly (SqlSqliteClient.cpp): Qt's general result handling costs more than
    // the reading itself for tables of many rows.
    bool readRows(const QSqlDatabase &db, const QString &sql, const std::vector<SqlFieldType> &types,
                  const QList<int> &targets, int width, bool exactNumbers, std::vector<QVariantList> &rows) const override;
    // Runs statements with the SQLite library directly, kept prepared (SqlSqliteClient.cpp); no commands.
    SqlPipelineResult runPipelined(const QSqlDatabase &db, const QList<QByteArray> &commands, const QString &sql,
                                   const QVariantList &params) const override;
    void forgetPipelined(const QSqlDatabase &db) const override;
    QString insertReturning(const QString &) const override { return {}; }
    QVariant readInsertedId(QSqlQuery &query) const override;
    qint64 autoIncCounter(SqlConnection &conn, const QString &table, const QString &field) const override;
    void setAutoIncCounter(SqlConnection &conn, const QString &table, const QString &field, qint64 value) const override;
    QString tableListSql() const override;
    QString columnListSql() const override;
    QString autoIncColumnOf(SqlConnection &conn, const QString &table) const override;
    QList<SqlIndexSchema> indexesOf(SqlConnection &conn, const QString &table) const override;
    // SQLite has no row locks: an update that changes nothing takes the database's write lock.
    QString lockRowSql(const QString &table, const QString &keyField) const override;
    bool protectsStatements() const override { return false; }
    int checkTable(SqlConnection &conn, const QString &table) const override;
    QString reindexSql(const QString &table) const override;
    QString packSql(const QString &table) const override;
    QString zeroSql(SqlFieldType type) const override;

protected:
    QString blobType() const override { return QStringLiteral("BLOB"); }
    QString floatType() const override { return QStringLiteral("REAL"); }
    QString dateTimeType() const override { return QStringLiteral("TIMESTAMP"); }
    QString cutTextSql(const QString &expr, int size) const override;
    QString textToIntegerSql(const QString &expr) const override;

private:
    // Statements runPipelined keeps prepared, by their text (sqlite3_stmt; the dialect lives as long as its
    // connection).
    mutable QHash<QString, void *> m_prepared;
};

class PgDialect : public SqlDialect
{
public:
    QString driverName() const override { return QStringLiteral("QPSQL"); }
    QString storedName(const QString &name) const override { return name.toLower(); }
    QString autoIncColumn() const override;
    QString insertReturning(const QString &autoIncField) const override;
    QVariant readInsertedId(QSqlQuery &query) const override;
    qint64 autoIncCounter(SqlConnection &conn, const QString &table, const QString &field) const override;
    void setAutoIncCounter(SqlConnection &conn, const QString &table, const QString &field, qint64 value) const override;
    QString tableListSql() const override;
    QString columnListSql() const override;
    QString catalogType(const SqlFieldSchema &field) const override;
    void afterRename(SqlConnection &conn, const QString &table, const QString &tmpName) const override;
    QString autoIncColumnOf(SqlConnection &conn, const QString &table) const override;
    QList<SqlIndexSchema> indexesOf(SqlConnection &conn, const QString &table) const override;
    bool protectsStatements() const override { return true; }
    // Uses libpq's pipeline mode (SqlPgClient.cpp).
    SqlPipelineResult runPipelined(const QSqlDatabase &db, const QList<QByteArray> &commands, const QString &sql,
                                   const QVariantList &params) const override;
    void forgetPipelined(const QSqlDatabase &db) const override;
    // Reads with libpq directly, outside transactions (SqlPgClient.cpp).
    bool readRows(const QSqlDatabase &db, const QString &sql, const std::vector<SqlFieldType> &types,
                  const QList<int> &targets, int width, bool exactNumbers, std::vector<QVariantList> &rows) const override;
    int checkTable(SqlConnection &conn, const QString &table) const override;
    QString reindexSql(const QString &table) const override;
    QString packSql(const QString &table) const override;
    QString zeroSql(SqlFieldType type) const override;
    // Only queries and data changes can be prepared; DDL and maintenance commands run unprepared.
    bool canPrepare(const QString &sql) const override;

protected:
    QString blobType() const override { return QStringLiteral("BYTEA"); }
    QString floatType() const override { return QStringLiteral("DOUBLE PRECISION"); }
    QString dateTimeType() const override { return QStringLiteral("TIMESTAMP(3)"); }
    QString cutTextSql(const QString &expr, int size) const override;
    QString textToIntegerSql(const QString &expr) const override;

private:
    // Statements runPipelined prepared on the server, by their text (the dialect lives as long as its
    // connection); `m_pipelineSerial` numbers them.
    mutable QHash<QString, QByteArray> m_pipelined;
    mutable int m_pipelineSerial = 0;
};
