#pragma once

#include "SqlConnection.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

enum class DbEngine { Sqlite, Postgres };

// A report test on both engines: an SQLite file or a fresh database of the private PostgreSQL cluster,
// filled by the tests' own portable statements.
class ReportDbTest : public ::testing::TestWithParam<DbEngine>
{
protected:
    void SetUp() override;
    void TearDown() override { conn.reset(); }
    // Runs each statement in order.
    void run(const QStringList &statements);
    // The school tables the shipped reports read, with a few rows: materials, variations, chapters,
    // questions and answers (IDs 1..12 for sznGVLists, so criteria have something to pick).
    void createSchoolTables();

    QTemporaryDir m_dir;
    std::unique_ptr<SqlConnection> conn;
};

std::string reportEngineName(const ::testing::TestParamInfo<DbEngine> &info);

#define REPORT_ENGINE_TESTS(Suite) \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::Values(DbEngine::Sqlite, DbEngine::Postgres), reportEngineName)
