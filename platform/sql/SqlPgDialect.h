#pragma once

#include "koSqlExport.h"
#include "SqlDialect.h"

// PostgreSQL through Qt's QPSQL driver; the engine's own client is SqlPgClient.
class KOSQL_EXPORT SqlPgDialect : public SqlDialect
{
public:
    QString driverName() const override { return QStringLiteral("QPSQL"); }
    // TCP keep-alive probes, so that a server whose machine or network went away is noticed within seconds
    // instead of after the system's retransmission limit (minutes) while a statement waits for it.
    QString connectOptions() const override;
    std::unique_ptr<SqlClient> createClient(const QSqlDatabase &db) const override;
    QString storedName(const QString &name) const override { return name.toLower(); }
    bool namesIgnoreCase() const override { return false; }
    // SqlPgClient reads tables in binary form: the casts fix the wire type of each kind (a no-op on columns of
    // that type), and amounts come as their exact decimal text.
    QString readColumnSql(const QString &column, SqlFieldType type) const override;
    QString autoIncColumn() const override;
    QString insertReturning(const QString &autoIncField) const override;
    QVariant readInsertedId(QSqlQuery &query) const override;
    qint64 autoIncCounter(SqlConnection &conn, const QString &table, const QString &field) const override;
    void setAutoIncCounter(SqlConnection &conn, const QString &table, const QString &field, qint64 value) const override;
    QString tableListSql() const override;
    QString tableExistsSql() const override;
    QString columnListSql() const override;
    QString catalogType(const SqlFieldSchema &field) const override;
    void afterRename(SqlConnection &conn, const QString &table, const QString &tmpName) const override;
    QString autoIncColumnOf(SqlConnection &conn, const QString &table) const override;
    QList<SqlIndexSchema> indexesOf(SqlConnection &conn, const QString &table) const override;
    bool protectsStatements() const override { return true; }
    int checkTable(SqlConnection &conn, const QString &table) const override;
    QString reindexSql(const QString &table) const override;
    QString packSql(const QString &table) const override;
    QString zeroSql(SqlFieldType type) const override;
    // Only queries and data changes can be prepared; DDL and maintenance commands run unprepared.
    bool canPrepare(const QString &sql) const override;

protected:
    QString blobType() const override { return QStringLiteral("BYTEA"); }
    QString floatType() const override { return QStringLiteral("DOUBLE PRECISION"); }
    QString dateTimeType() const override { return QStringLiteral("TIMESTAMP(3)"); }
    QString cutTextSql(const QString &expr, int size) const override;
    QString textToIntegerSql(const QString &expr) const override;
};
