#include "koDatabaseConnector.h"

#include "SqlConnection.h"

TkoSqlConnector::TkoSqlConnector(int connectTimeout)
    : m_connectTimeout(connectTimeout)
{
}

std::unique_ptr<SqlConnection> TkoSqlConnector::OpenRemote(const QString &host, int port, const QString &database)
{
    // libpq reads these from the environment; a value the user set there wins over ours.
    if (qEnvironmentVariableIsEmpty("PGCONNECT_TIMEOUT"))
        qputenv("PGCONNECT_TIMEOUT", QByteArray::number(m_connectTimeout));
    if (qEnvironmentVariableIsEmpty("PGSSLMODE"))
        qputenv("PGSSLMODE", "prefer");
    std::unique_ptr<SqlConnection> conn = SqlConnection::openPostgres(host, port > 0 ? port : -1, database, QString());
    // A lost connection tries the server again at most once per time-out, so that calls in between do not
    // each wait for it.
    conn->setRetryInterval(m_connectTimeout * 1000);
    return conn;
}

std::unique_ptr<SqlConnection> TkoSqlConnector::OpenEmbedded(const QString &fileName)
{
    std::unique_ptr<SqlConnection> conn = SqlConnection::openSqlite(fileName);
    conn->setRetryInterval(m_connectTimeout * 1000);
    return conn;
}
