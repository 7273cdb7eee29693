#pragma once

#include "koSqlExport.h"
#include "SqlConnection.h"
#include "SqlSchema.h"

// Creating and restructuring declared tables, and the maintenance of all tables of a database. Every call
// raises koDBException (Czech message) on failure; a failed or cancelled restructure leaves the table as it was.
class KOSQL_EXPORT SqlStructure
{
public:
    // Creates the table when it is missing; otherwise brings it to the schema: an unchanged table is left
    // alone, indexes no longer declared or declared differently are dropped and the missing ones created, and changed columns make a rebuild (restructure).
    // Returns true when the table was created, false when it existed.
    static bool createOrUpdate(SqlConnection &conn, const TableSchema &schema, const SqlProgressFn &progress = {});

    // Rebuilds an existing table to the schema, copying every row: fields of the same name (any case) keep
    // their values, converted to the new type with Qt's conversions (texts cut to the new size; a text that is
    // no number becomes 0; an empty value of a required field becomes the type's zero); new fields start
    // empty; columns the schema no longer declares are kept with their data. AutoInc keys and the AutoInc
    // counter are kept. The engine copies and converts the rows itself (SqlDialect::convertSql) in chunks
    // along the key sized to take a few tens of milliseconds; conversions it cannot do (reals, booleans,
    // amounts or date-times changing kind) make the rows pass through the client. The progress callback gets
    // the copied record count after each chunk (at least every few tens of milliseconds), once all rows are
    // over and, with tableDone, just before the commit; false cancels, which rolls everything back and raises
    // koDBException with _STR_Cancelled.
    static void restructure(SqlConnection &conn, const TableSchema &schema, const SqlProgressFn &progress = {});

    // The schema of an existing table read from the engine's catalogue, for tables opened without their
    // declaration: stored names, the AutoInc key with its primary index "FF$PRIMARY", the other indexes.
    // Kinds the engine stores alike read back as one: memo and picture as Binary, Char as String, Real as
    // Double.
    static TableSchema schemaOf(SqlConnection &conn, const QString &table);

    // True when the columns of the existing table differ from the schema (names or types).
    static bool columnsDiffer(SqlConnection &conn, const TableSchema &schema);

    // Maintenance of every user table, in name order. Each reports per table through the callback
    // (tableDone false before, true after the table); a false return skips the remaining tables (they are
    // reported done with no records processed). checkAll returns the total number of problems found (see
    // SqlDialect::checkTable); errorCount holds the current table's.
    static int checkAll(SqlConnection &conn, const SqlProgressFn &progress = {});
    static void reindexAll(SqlConnection &conn, const SqlProgressFn &progress = {});
    static void packAll(SqlConnection &conn, const SqlProgressFn &progress = {});
    // Packs the table (on SQLite the whole file). While an engine inside this process works, `tick` is called
    // after every stretch of its work (a fixed number of its steps), so that the caller keeps its window
    // responsive; a tick returning false interrupts the pack, which then raises and leaves the data as it was.
    // A database server packs on its own: no ticks.
    static void packTable(SqlConnection &conn, const QString &table, const std::function<bool()> &tick = {});

private:
    static void syncIndexes(SqlConnection &conn, const TableSchema &schema);
    // Copies the rows into `target` and returns the progress state reached.
    static SqlProgress copyRows(SqlConnection &conn, const TableSchema &schema, const QString &target,
                                const QStringList &keptColumns, const SqlProgressFn &progress);
    static bool copyRowsOnServer(SqlConnection &conn, const TableSchema &schema, const QString &target,
                                 const QStringList &keptColumns, const SqlProgressFn &progress, SqlProgress &info);
    static void copyRowsInClient(SqlConnection &conn, const TableSchema &schema, const QString &target,
                                 const QStringList &keptColumns, const SqlProgressFn &progress, SqlProgress &info);
    enum class Task { Check, Reindex, Pack };
    static int runAll(SqlConnection &conn, Task task, const SqlProgressFn &progress);
};
