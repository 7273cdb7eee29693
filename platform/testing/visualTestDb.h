#pragma once

#include "koDatabaseServer.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

enum class TestEngine { Sqlite, Postgres };
std::string testEngineName(TestEngine engine);

// A connected database server on fresh Data and Internal databases: SQLite files in a temporary folder
// (embedded engine) or two new databases on the test PostgreSQL cluster (remote engine, reached through
// the command-line server step with the cluster's socket folder).
// When the databases are not ready, problem() says why. Only KOLMAR_SKIP_PG=1 makes that a skip (skipped());
// a cluster that doesn't start or a connect that fails is a failure of the test (KO_REQUIRE_READY).
class TestDatabases
{
public:
    TestDatabases(TestEngine engine, const QString &prefix);
    ~TestDatabases();

    bool ready() const { return m_server.IsConnected(); }
    bool skipped() const { return m_skipped; }
    QString problem() const { return m_problem; }
    TkoDatabaseServer &server() { return m_server; }
    QTemporaryDir &folder() { return m_dir; }

private:
    QTemporaryDir m_dir;
    TkoDatabaseServer m_server;
    QString m_problem;
    bool m_skipped = false;
};

// The text of a test site that can't be used because PostgreSQL tests were asked to be skipped.
QString testPostgresSkippedText();
// The text of a test site whose private PostgreSQL cluster did not start, with the cluster's reason.
QString testClusterNotRunningText(const QString &aReason);

class SqlConnection;

// When a refusal strikes: at once on every insert or update of the table, or only at the commit of a
// transaction that inserted into it.
enum class TestRefusal { Insert, Update, InsertAtCommit };
// Makes the engine refuse writes into the table with an error, for tests of failure handling. The refusal at
// commit needs helper tables on SQLite (tst_refusal_parent, tst_refusal_child) in the same database.
void refuseWrites(SqlConnection &conn, TestEngine engine, const QString &table, TestRefusal when);
// Takes that refusal away again.
void allowWrites(SqlConnection &conn, TestEngine engine, const QString &table, TestRefusal when);
