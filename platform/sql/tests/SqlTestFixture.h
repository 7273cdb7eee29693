#pragma once

#include "SqlConnection.h"
#include "SqlSchema.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

enum class Engine { Sqlite, Postgres };

// Every database test runs on both engines: SQLite in a temporary file and a fresh database of the private
// PostgreSQL cluster. When the cluster cannot start the PostgreSQL variant fails (KOLMAR_SKIP_PG=1 skips it).
class SqlEngineTest : public ::testing::TestWithParam<Engine>
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Another connection to the same database (a second user).
    std::unique_ptr<SqlConnection> connectAgain();

    QTemporaryDir m_dir;
    QString m_pgDatabase;
    std::unique_ptr<SqlConnection> conn;
};

std::string engineName(const ::testing::TestParamInfo<Engine> &info);

#define SQL_ENGINE_TESTS(Suite) \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::Values(Engine::Sqlite, Engine::Postgres), engineName)

// Schema builders for the tests.
SqlFieldSchema field(const QString &name, SqlFieldType type, int size = 0, bool required = false);
SqlIndexSchema index(const QString &name, const QStringList &fields, bool unique = false);
// A declared table with "ID" (AutoInc) and the primary index "FF$PRIMARY".
TableSchema declaredTable(const QString &name, const QList<SqlFieldSchema> &fields, const QList<SqlIndexSchema> &indexes = {});
// A table with one field of every kind, including fields named Left, Right and Public.
TableSchema everyTypeTable();
