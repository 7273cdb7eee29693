#include "koDatabaseConnector.h"

#include "SqlConnection.h"
#include "koException.h"

TkoSqlConnector::TkoSqlConnector(int connectTimeout)
    : m_connectTimeout(connectTimeout)
{
}

std::unique_ptr<SqlConnection> TkoDatabaseConnector::OpenRemoteBoth(const QString &host, int port, const QString &first,
                                                                    const QString &secondDatabase,
                                                                    std::unique_ptr<SqlConnection> &second,
                                                                    QString &secondError)
{
    second.reset();
    secondError.clear();
    std::unique_ptr<SqlConnection> conn = OpenRemote(host, port, first);
    try {
        second = OpenRemote(host, port, secondDatabase);
    } catch (const koException &e) {
        secondError = e.Message();
    }
    return conn;
}

void TkoSqlConnector::SetClientDefaults() const
{
    // libpq reads these from the environment; a value the user set there wins over ours.
    if (qEnvironmentVariableIsEmpty("PGCONNECT_TIMEOUT"))
        qputenv("PGCONNECT_TIMEOUT", QByteArray::number(m_connectTimeout));
    if (qEnvironmentVariableIsEmpty("PGSSLMODE"))
        qputenv("PGSSLMODE", "prefer");
}

std::unique_ptr<SqlConnection> TkoSqlConnector::OpenRemoteBoth(const QString &host, int port, const QString &first,
                                                               const QString &secondDatabase,
                                                               std::unique_ptr<SqlConnection> &second, QString &secondError)
{
    SetClientDefaults();
    std::unique_ptr<SqlConnection> conn =
        SqlConnection::openPostgresPair(host, port > 0 ? port : -1, first, secondDatabase, QString(), second, secondError);
    conn->setRetryInterval(m_connectTimeout * 1000);
    if (second)
        second->setRetryInterval(m_connectTimeout * 1000);
    return conn;
}

std::unique_ptr<SqlConnection> TkoSqlConnector::OpenRemote(const QString &host, int port, const QString &database)
{
    SetClientDefaults();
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
