#pragma once

#include "koSqlExport.h"
#include "SqlConnection.h"

#include <QMap>
#include <QString>

// A copy of a whole database into a new SQLite file, taken while other connections (other programs) go on
// writing: every table holds exactly the rows committed at one moment.
// - SQLite: the engine's online backup, page by page, from a connection of its own that keeps one read
//   transaction open for the whole copy, so that commits of others neither restart nor tear the copy.
// - PostgreSQL: tables, indexes, rows and AutoInc counters read inside one read-only repeatable-read
//   transaction on a connection of its own, written into an SQLite database of the same tables.
// The copy is not trusted until verify() has read it back (copyAndVerify() does both).
class KOSQL_EXPORT SqlBackup
{
public:
    // Row counts of the copied tables by stored name, as the source held them at the copy's moment.
    using RowCounts = QMap<QString, qint64>;

    // Writes the copy of `source` into `targetFile`, which must not exist or be an empty file (its mode is
    // kept: create it owner-only beforehand). The progress callback gets the table (or, on SQLite, the pages)
    // done so far and may cancel with false (koDBException with _STR_Cancelled). The copy ends as a plain
    // single file (no log files beside it), on the disk. Raises koDBException on any failure (a failed write to
    // the disk included); the partial file is the caller's to remove.
    static RowCounts copyToSqlite(SqlConnection &source, const QString &targetFile, const SqlProgressFn &progress = {});

    // Reads the copy back: the engine's integrity check of every page (PRAGMA quick_check: the structure of
    // every table and index, the records and their constraints; it leaves out only comparing each index's
    // entries with its table's, which a page-by-page copy cannot make differ from the source) must pass and
    // every table must hold the expected number of rows (and no table may be missing). Raises koDBException
    // with what was found. The progress callback is called while the check reads the copy (`recordsDone` of
    // `recordCount`: bytes read so far, roughly) and may cancel with false.
    static void verify(const QString &copyFile, const RowCounts &expected, const SqlProgressFn &progress = {});

    // What a backup runs: copyToSqlite(), then verify(), and only then waits until the copy is on the disk; the
    // disk writes the copy out while the check reads it (the check reads what the system holds for the file,
    // before or after it reached the disk alike, and a failed write is reported by the wait). The progress
    // callback gets the copy's steps, then the check's (`tableName` empty and `tableCount` 0 while checking and
    // while the disk is waited for).
    // Raises koDBException on any failure; the partial file is the caller's to remove.
    static RowCounts copyAndVerify(SqlConnection &source, const QString &targetFile, const SqlProgressFn &progress = {});
    // Copies the file of an embedded database as it lies on the disk, with its write-ahead log, beside it
    // under the name with `suffix` appended (owner-only files): what a repair starts from, damage included.
    // Gives the copy's name; empty for a server's database. Raises koDBException when it can't be copied.
    static QString copyFileAside(SqlConnection &source, const QString &suffix);
};
