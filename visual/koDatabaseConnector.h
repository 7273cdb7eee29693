#pragma once

#include "KolmarVisualExport.h"

#include <QString>

#include <memory>

class SqlConnection;

// Opens the connections of the database server. The server decides which attempts to make and in which
// order; a connector only carries one attempt out, so tests can put a scripted connector in its place.
class TkoDatabaseConnector
{
public:
    virtual ~TkoDatabaseConnector() = default;

    // One attempt to reach a PostgreSQL server and open the database there. An empty host leaves the choice
    // to the client library's defaults (environment, service file); a host starting with "/" is the folder
    // of a Unix-domain socket; port 0 is the default port. Credentials come only from the client's own
    // configuration (~/.pgpass, the service file, PGUSER). Throws koDBException when it cannot.
    virtual std::unique_ptr<SqlConnection> OpenRemote(const QString &host, int port, const QString &database) = 0;

    // Opens (creating when missing) the SQLite database file. Throws koDBException when it cannot.
    virtual std::unique_ptr<SqlConnection> OpenEmbedded(const QString &fileName) = 0;
};

// The real connector over the SQL layer. Every remote attempt gives up after ConnectTimeout seconds; a lost
// connection tries again at most once in that time (SqlConnection::setRetryInterval).
class KOLMARVISUAL_EXPORT TkoSqlConnector : public TkoDatabaseConnector
{
public:
    explicit TkoSqlConnector(int connectTimeout = 3);

    std::unique_ptr<SqlConnection> OpenRemote(const QString &host, int port, const QString &database) override;
    std::unique_ptr<SqlConnection> OpenEmbedded(const QString &fileName) override;

private:
    int m_connectTimeout;
};
