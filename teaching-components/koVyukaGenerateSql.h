#pragma once

#include "koVyukaGenerateSqlExport.h"
#include "koVyukaGenerateVariationsGenerator.h"

class SqlConnection;
class TkoSqlRecordSink;

// The generator on a database connection: its SELECTs run on aConn with the values bound, its rows go to
// aSink. Transactions go through koAppServices, whose services must use the same connection.

// The generator's ExecuteSQLQuery on aConn (which must outlive the event); the dataset is an open SqlQuery.
KOVYUKAGENERATESQL_EXPORT TkoVariationsGenerator::TkoExecuteSQLQueryEvent koSqlQueryEvent(SqlConnection &aConn);

// Wires aGenerator to aConn and aSink (both not owned, and both must outlive the generator's calls).
KOVYUKAGENERATESQL_EXPORT void koWireGenerator(TkoVariationsGenerator &aGenerator, SqlConnection &aConn, TkoSqlRecordSink &aSink);
