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
class TestDatabases
{
public:
    TestDatabases(TestEngine engine, const QString &prefix);
    ~TestDatabases();

    bool ready() const { return m_server.IsConnected(); }
    QString skipReason() const { return m_skipReason; }
    TkoDatabaseServer &server() { return m_server; }
    QTemporaryDir &folder() { return m_dir; }

private:
    QTemporaryDir m_dir;
    TkoDatabaseServer m_server;
    QString m_skipReason;
};

class SqlConnection;

// When a refusal strikes: at once on every insert or update of the table, or only at the commit of a
// transaction that inserted into it.
enum class TestRefusal { Insert, Update, InsertAtCommit };
// Makes the engine refuse writes into the table with an error, for tests of failure handling. The refusal at
// commit needs helper tables on SQLite (tst_refusal_parent, tst_refusal_child) in the same database.
void refuseWrites(SqlConnection &conn, TestEngine engine, const QString &table, TestRefusal when);
// Takes that refusal away again.
void allowWrites(SqlConnection &conn, TestEngine engine, const QString &table, TestRefusal when);
