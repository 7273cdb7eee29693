#pragma once

#include "koVyukaTestDb.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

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
    // A second connection to the database of `conn` (another workstation).
    std::unique_ptr<SqlConnection> openSecondConnection();
    // Makes aConn give up waiting for another connection's lock after aMs milliseconds.
    static void setLockWait(SqlConnection &aConn, int aMs);

    QTemporaryDir m_dir;
    std::unique_ptr<SqlConnection> conn;
};

std::string koVyukaEngineName(const ::testing::TestParamInfo<koVyukaEngine> &aInfo);

#define KO_VYUKA_ENGINE_TESTS(Suite)                                                                              \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::Values(koVyukaEngine::Sqlite, koVyukaEngine::Postgres),    \
                             koVyukaEngineName)
