#pragma once

#include "koSqlExport.h"
#include "SqlSchema.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class QSqlDatabase;
class QSqlQuery;

// How the rows a SELECT reads inside a transaction are locked until it ends (SqlDialect::rowLockClause).
enum class SqlRowLock
{
    // The rows are about to be changed or deleted: a transaction holding either lock on them waits.
    Update,
    // The rows must go on existing (rows pointing at them are being written): many transactions may hold it at
    // once, a transaction deleting the rows waits for all of them.
    KeyShare,
};
class SqlClient;
class SqlConnection;

// Everything that differs between the database engines, in one small class per engine (in the manner of
// Qt's QSqlDriver family: SqlSqliteDialect, SqlPgDialect), so that the rest of the layer and its callers never
// branch on the engine. A dialect holds no state: one instance per engine serves every connection, and
// what belongs to one connection (the statements its engine client keeps prepared) lives in the SqlClient
// the dialect makes for it.
//
// Identifiers: names are created lower-case on PostgreSQL (so that unquoted names in hand-written SQL match
// them) and as declared on SQLite; generated statements always quote them, so reserved words such as Left,
// Right, Public, Order or User are safe as table and field names. Hand-written SQL must quote reserved words
// itself, in lower case ("left"), which both engines accept.
class KOSQL_EXPORT SqlDialect
{
public:
    virtual ~SqlDialect() = default;

    // The dialect of a Qt driver ("QSQLITE", "QPSQL"); nullptr for others.
    static const SqlDialect *forDriver(const QString &driverName);

    virtual QString driverName() const = 0;

    // --- connections ---
    // Options for QSqlDatabase::setConnectOptions, set before the connection opens.
    virtual QString connectOptions() const { return {}; }
    // The engine's own client on an open connection of this engine, or nullptr when Qt's driver does not
    // hand out its handle (the connection then does everything through Qt).
    virtual std::unique_ptr<SqlClient> createClient(const QSqlDatabase &db) const = 0;
    // Why a lost connection must not be opened again now (empty when it may be tried): SQLite would create a
    // new empty database in place of a file that is gone.
    virtual QString unavailableReason(const QSqlDatabase &) const { return {}; }

    // --- identifiers ---
    // The name as the engine stores it.
    virtual QString storedName(const QString &name) const = 0;
    // Whether stored names match without regard to case (SQLite); on PostgreSQL a quoted name in another case
    // than the stored lower-case one is another table.
    virtual bool namesIgnoreCase() const { return true; }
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
    // The Qt type of the values toDb gives back unchanged for a column of the kind (those not made as null);
    // 0 when it converts every value of the kind. A caller binding many values looks this up once a column
    // and calls toDb only for the values of another type.
    virtual int storedTypeId(SqlFieldType type) const;
    // A value read from a column of the given kind, in the form the datasets use (qint32 for Integer and
    // AutoInc, qint64 for Word, double for Currency/Real/Double, bool, QString, QDateTime, QByteArray for blobs).
    virtual QVariant fromDb(SqlFieldType type, const QVariant &value) const;
    // True for a value Qt's drivers bind as NULL: none, or a null text, bytes, date or time (QVariant::isNull
    // alone does not see those).
    static bool isNullValue(const QVariant &value);
    // fromDb(DateTime, ...) of a stored date-time text in UTF-8 (the engines' clients read it so).
    static QVariant dateTimeFromText(const char *utf8, int size);
    // The local date-time showing the wall-clock `date` and `time`, as dateTimeFromText makes it from their
    // text; invalid where the local clock skips that time. For clients that read the parts in binary.
    static QDateTime localDateTime(QDate date, QTime time);
    // The expression a table read (SqlConnection::readRows) selects for `column` (quoted) of kind `type`: the
    // column itself, or on engines whose client reads values in binary form the column cast to the one type
    // whose form that client decodes for the kind.
    virtual QString readColumnSql(const QString &column, SqlFieldType) const { return column; }
    // A condition true when the bytes stored in `column` (quoted; a memo, binary or picture column) are the
    // bytes of the one parameter it holds; a text stored there compares by its UTF-8 bytes.
    QString sameBytesSql(const QString &column) const
    {
        return QStringLiteral("CAST(%1 AS %2) = ?").arg(column, blobType());
    }
    // A parameter of hand-written SQL, made engine-neutral (date-times as text with milliseconds), the same
    // on every engine. Only values for which changesOnBind is true change.
    QVariant bindValue(const QVariant &value) const;
    static bool changesOnBind(const QVariant &value)
    {
        const int type = value.data_ptr().typeId(); // without a call into Qt: asked of every parameter
        return type == QMetaType::QDateTime || type == QMetaType::QDate;
    }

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
    // One row when `?` (a stored name) is one of the tables tableListSql lists, none otherwise: a look-up of
    // that one name, so that a check of one table costs no listing of them all.
    virtual QString tableExistsSql() const = 0;
    // One row per column of table `?` (its stored name): name, type text usable in CREATE TABLE.
    virtual QString columnListSql() const = 0;
    // Tidies engine-level names after a rebuilt copy `tmpName` was renamed to `table`.
    virtual void afterRename(SqlConnection &conn, const QString &table, const QString &tmpName) const;

    // --- transactions ---
    // The statement that opens the outermost transaction.
    virtual QString beginTransactionSql() const { return QStringLiteral("BEGIN"); }
    // A statement with one parameter, a key value, that locks the row of `table` whose `keyField` has that
    // value until the current transaction ends: another transaction locking it waits until then (or fails
    // when the engine's wait limit runs out). SELECT ... FOR UPDATE by default.
    virtual QString lockRowSql(const QString &table, const QString &keyField) const;
    // The clause (with its leading blank) that, appended to a SELECT of one table's rows, locks the rows it
    // returns as `lock` says until the current transaction ends. A row locked by another transaction is waited
    // for; when that transaction deleted it, the row is not returned. Empty where a transaction that writes
    // already holds the whole database (the write lock taken at its start keeps every other writer out).
    virtual QString rowLockClause(SqlRowLock lock) const;
    // True when a failed statement would spoil the whole open transaction, so each statement inside a
    // transaction runs under a savepoint of its own.
    virtual bool protectsStatements() const = 0;
    // Statements around the commit of a long change (a rebuilt table) made outside any other transaction, so
    // that the commit does not also copy the whole change from the engine's log into the database file:
    // `holdCheckpointSql` runs before that commit, `resumeCheckpointSql` after it (also when it failed), and
    // `checkpointSql` as a step of its own once the window has responded. None by default.
    virtual QStringList holdCheckpointSql() const { return {}; }
    virtual QStringList resumeCheckpointSql() const { return {}; }
    virtual QStringList checkpointSql() const { return {}; }

    // Around a run that passes every page of the database once or twice and writes as much (the steps of the
    // data repair): `pageCacheSettingSql` reads the connection's page cache setting, `passPageCacheSql` makes
    // the cache small for the run, and `pageCacheSql` sets a setting read before back. Empty where the engine
    // keeps its cache to itself.
    virtual QString pageCacheSettingSql() const { return {}; }
    virtual QString passPageCacheSql() const { return {}; }
    virtual QString pageCacheSql(const QString &setting) const
    {
        Q_UNUSED(setting);
        return {};
    }

    // --- maintenance ---
    // The number of problems the engine finds in one table (0 = sound).
    virtual int checkTable(SqlConnection &conn, const QString &table) const = 0;
    virtual QString reindexSql(const QString &table) const = 0;
    // Frees unused space; runs outside any transaction.
    virtual QString packSql(const QString &table) const = 0;
    // True when packSql rewrites the whole database whatever table it names (SQLite's VACUUM): a run over
    // all tables then packs once.
    virtual bool packsWholeDatabase() const { return false; }

protected:
    // The kind a field is stored as; kinds of one family look alike in the catalogue.
    static SqlFieldType storedKind(SqlFieldType type);
    // A declared index name from the engine's one: the "<table>_" prefix removed.
    static QString declaredIndexName(const QString &stored, const QString &table);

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
