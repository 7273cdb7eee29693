#pragma once

#include "SqlConnection.h"
#include "SqlSchema.h"
#include "koVersion.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

class TkoCustomModule;

// Databases with the teaching module's tables for the tests of the teaching components. The tables come from
// the module's definition file (KOLMAR_VYUKA_DEFINITION) and are made the way the database server makes
// declared tables: the declaration's schema, checked, then created or restructured by SqlStructure.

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

// Runs a test on both engines:
//     class MyTest : public koVyukaDbTest {};
//     TEST_P(MyTest, Something) { conn->exec(...); }
//     KO_VYUKA_ENGINE_TESTS(MyTest);
// The SQLite variant uses a file in a temporary folder; the PostgreSQL variant a fresh database of the test
// cluster. It is skipped with KOLMAR_SKIP_PG=1 and fails when the cluster cannot start.
enum class koVyukaEngine { Sqlite, Postgres };

class koVyukaDbTest : public ::testing::TestWithParam<koVyukaEngine>
{
protected:
    void SetUp() override;
    void TearDown() override;
    // A fresh database of this test's engine with the tables as of aAsOf (the fixture's `conn` is made with
    // the current version); aSuffix tells several databases of one test apart.
    std::unique_ptr<SqlConnection> openDb(const QString &aSuffix, const TkoVersion &aAsOf);

    QTemporaryDir m_dir;
    std::unique_ptr<SqlConnection> conn;
};

std::string koVyukaEngineName(const ::testing::TestParamInfo<koVyukaEngine> &aInfo);

#define KO_VYUKA_ENGINE_TESTS(Suite)                                                                              \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::Values(koVyukaEngine::Sqlite, koVyukaEngine::Postgres),    \
                             koVyukaEngineName)
