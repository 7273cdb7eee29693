#pragma once

#include "koReportExport.h"

#include <QString>

// Whether a data view's statement is exactly one SELECT (or WITH ... SELECT) that reads and never writes.
// Templates come from files a user may have changed, so this is checked when a template is loaded and again
// before each view is opened. String literals and quoted identifiers are skipped; comments, a second
// statement and words that write or reach outside the database (INSERT, UPDATE, DELETE, INTO, PRAGMA,
// ATTACH, COPY, lo_import, pg_read_file, ...) are refused. Returns an empty text when the statement is
// acceptable, else the Czech reason.
KOREPORT_EXPORT QString reportSqlProblem(const QString &sql);
