#pragma once

#include "SqlConnection.h"
#include "SqlSchema.h"
#include "koVersion.h"

#include <QList>
#include <QString>

#include <memory>

class TkoCustomModule;

// Databases with the teaching module's tables for the tests and benchmarks of the teaching components. The
// tables come from the module's definition file (koVyukaDefinitionFile) and are made the way the database
// server makes declared tables: the declaration's schema, checked, then created or restructured by
// SqlStructure.

// The teaching module's definition file in the source tree.
QString koVyukaDefinitionFile();

// The version of the teaching module the definition file declares; the default "as of" version below.
TkoVersion koVyukaDefinitionVersion();

// The definition file read into a module without a module class. Raises koException when it cannot be read.
std::unique_ptr<TkoCustomModule> koVyukaLoadDefinition();

// The schemas of the declared tables as a database of module version aAsOf has them: tables, fields and
// indexes created in a later version are left out.
QList<TableSchema> koVyukaTableSchemas(const TkoVersion &aAsOf = koVyukaDefinitionVersion());

// Creates the teaching tables that are missing and restructures the existing ones to the definition as of
// aAsOf, keeping their rows. Raises koException / koDBException on failure.
void koVyukaCreateTables(SqlConnection &aConn, const TkoVersion &aAsOf = koVyukaDefinitionVersion());

// A fresh SQLite file "vyuka.sqlite" in aFolder (an earlier one is removed) with the teaching tables as of aAsOf.
std::unique_ptr<SqlConnection> koVyukaOpenSqliteDb(const QString &aFolder,
                                                   const TkoVersion &aAsOf = koVyukaDefinitionVersion());

// A fresh database aName (lower-cased; an earlier one of that name is dropped) on the private PostgreSQL test
// cluster with the teaching tables as of aAsOf. nullptr when PostgreSQL is not available (KOLMAR_SKIP_PG=1,
// or the cluster could not start); aReason then says why.
std::unique_ptr<SqlConnection> koVyukaOpenPostgresDb(const QString &aName, QString *aReason = nullptr,
                                                     const TkoVersion &aAsOf = koVyukaDefinitionVersion());
