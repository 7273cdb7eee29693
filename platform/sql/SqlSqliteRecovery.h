#pragma once

#include "koSqlExport.h"

#include <QString>

#include <functional>
#include <optional>

class SqlConnection;

// What the recovery of one table found.
struct SqlRecoveryResult {
    // Rows written into the rebuilt table.
    qint64 rowsRecovered = 0;
    // Rows known to exist (their key stands in an index) whose values could not all be read: kept with what
    // is known of them in the failed-rows table.
    qint64 rowsFailed = 0;
    // Cells of readable pages that could not be decoded, not even their key (their rows are lost; counted).
    qint64 cellsDamaged = 0;
    // Pages of the table that could not be read at all.
    int pagesUnreadable = 0;
    // The failed-rows table ("<table>_Failed"), empty when every row was recovered.
    QString failedTable;
};

// Rebuilds a damaged table of an SQLite database from what its pages still hold, the way the engine's own
// recovery does: the table's b-tree is walked in the file itself (after the log has been written into it),
// every cell of every readable leaf page is decoded, cells left beyond a lowered cell count included, and
// rows spilling into overflow pages are followed. The keys and values the table's indexes hold tell the rows
// that no readable page has: a row whose every column an index holds comes back whole, any other is kept
// with what is known of it in "<table>_Failed". The rebuilt table then takes the damaged one's place with its
// indexes and triggers, and the AutoInc counter never goes below a key that was used.
//
// The run refuses (koDBException, the table left as it was) when rows may be lost without being counted:
// a page of the table can't be read and no index was read whole. Everything is one transaction.
class KOSQL_EXPORT SqlSqliteRecovery
{
public:
    // `progress` is called now and then while pages are read and rows written. nullopt on an engine that
    // keeps its storage to itself (a database server): there only the indexes can be rebuilt.
    static std::optional<SqlRecoveryResult> recoverTable(SqlConnection &conn, const QString &table,
                                                         const std::function<void()> &progress = {});
};
