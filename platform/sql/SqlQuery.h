#pragma once

#include "koSqlExport.h"
#include "SqlConnection.h"

#include "koDataSet.h"
#include "koDataSrc.h"

#include <QPointer>

// A read-only DataSet over the rows of an SQL statement. Values reach the statement only as bound
// parameters: positional (`?`, SetParams) or named (`:name`, SetParam). All rows are read when the query
// opens, through the engine's own client. Field types come from the declared types of the result's columns
// (PostgreSQL's type numbers, SQLite's declared column types: TIMESTAMP columns become DateTime fields, INTEGER
// ones Integer, BIGINT ones LargeInt); SQLite's expressions, which have no declared type, are typed by the kind
// of value stored (whole numbers LargeInt, numbers Float, bytes Blob, anything else String).
// The connection is not owned; when it goes away first the query is closed and forgets it.
class KOSQL_EXPORT SqlQuery : public DataSet, public SqlDataSetLink
{
    Q_OBJECT
public:
    explicit SqlQuery(SqlConnection *connection, QObject *parent = nullptr);
    SqlQuery(SqlConnection *connection, const QString &sql, QObject *parent = nullptr);
    ~SqlQuery() override;

    SqlConnection *connection() const { return m_connection; }

    // The statement; changing it while open closes the query first.
    QString SQL() const { return m_sql; }
    void SetSQL(const QString &sql);
    // Positional parameters replace named ones and the other way round.
    void SetParams(const QVariantList &params);
    void SetParam(const QString &name, const QVariant &value);
    void ClearParams();

    // Runs the statement without opening the dataset (INSERT, UPDATE, DELETE, DDL); returns the rows affected.
    int ExecSQL();

    void detachFromConnection() override;
    void connectionReopened() override;

private:
    friend class SqlQueryProvider;
    QPointer<SqlConnection> m_connection;
    QString m_sql;
    QVariantList m_positional;
    QVariantMap m_named;
};
