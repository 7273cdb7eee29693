#pragma once

#include "koSqlExport.h"

struct sqlite3;

// An SQLite VFS over the system's own for reading a whole database file once, as an integrity check does: where
// the reads go forward through the file, a megabyte is read at once and the following pages are served from it,
// instead of one system call per page. Other reads, writes and locks pass straight on; what was read ahead is
// dropped whenever the connection lets go of its lock or, with a write-ahead log, begins or ends a transaction. The name to open a connection with (sqlite3_open_v2's
// last argument), registered on the first call; nullptr when the system's VFS cannot be wrapped.
KOSQL_EXPORT const char *sqlReadAheadVfsName();

// The same, and writes that follow each other are gathered into a megabyte before they are passed on: for
// writing a new file from the first page to the last (a backup's copy). Any other call passes them on first.
KOSQL_EXPORT const char *sqlWriteBehindVfsName();

// Called on each read ahead of a connection's main database file opened through the VFS above: the bytes read
// ahead so far (they may pass the size where parts are read twice) and the file's size. False makes that read
// fail (SQLITE_IOERR_READ), and every read after it until the observer is set again: the statement ends.
using SqlReadAheadObserver = bool (*)(void *context, long long bytesRead, long long fileSize);

// Sets (or with nullptr clears) the observer of `db`'s main database; false when that file is not read ahead.
KOSQL_EXPORT bool sqlReadAheadObserve(sqlite3 *db, SqlReadAheadObserver observer, void *context);
