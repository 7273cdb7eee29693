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
