#pragma once

#include "koVyukaGenerateSqlExport.h"
#include <SqlSchema.h>
#include <koRecordSink.h>

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

class SqlConnection;

// A record sink on one SqlConnection: INSERT ... RETURNING and UPDATE ... WHERE ID = ? statements with the
// values converted to the stored form of their column (read from the catalogue) and bound. It writes in the
// connection's current transaction; starting and ending transactions is the host's business. Inside a
// transaction, AppendRows writes each run of rows naming the same fields with one INSERT of many rows.
class KOVYUKAGENERATESQL_EXPORT TkoSqlRecordSink : public TkoRecordSink
{
public:
    // Reads the column types of every table of the database. Raises koDBException when it cannot.
    explicit TkoSqlRecordSink(SqlConnection &aConn);

    int32_t Append(const QString &aTable, const TkoFieldValues &aValues) override;
    QList<int32_t> AppendRows(const QString &aTable, const QList<TkoFieldValues> &aRows,
                              const QString &aDistinctField = QString()) override;
    void Update(const QString &aTable, int32_t aID, const TkoFieldValues &aValues) override;
    // SELECT ... FOR UPDATE of the row on PostgreSQL; on SQLite an update of the row that changes nothing,
    // which takes the database's write lock.
    void LockForTransaction(const QString &aTable, int32_t aID) override;
    // DELETE ... WHERE aField IN (...), the values bound.
    void DeleteRows(const QString &aTable, const QString &aField, const QList<int32_t> &aValues) override;

private:
    // An INSERT of Count rows naming the fields Names of Table (with DistinctField returned with the keys): its
    // text, the index of the distinct field (-1: none), the stored type of each field (null: as given) and the
    // Qt type of the field's values that are bound as they are (0: every value converted; see
    // SqlDialect::storedTypeId).
    struct TkoInsert
    {
        QString Table;
        QString DistinctField;
        qsizetype Count = 0;
        QStringList Names;
        QString Sql;
        qsizetype Distinct = -1;
        std::vector<const SqlFieldType *> Types;
        std::vector<int> StoredTypeIds;
    };
    static constexpr qsizetype MaxInserts = 64;

    const TkoInsert &Insert(const QString &aTable, const TkoFieldValues &aFirst, qsizetype aCount, const QString &aDistinctField);
    void AppendRun(const QString &aTable, const TkoFieldValues *aRows, qsizetype aCount, const QString &aDistinctField,
                   QList<int32_t> &aIDs);
    QVariant Stored(const QString &aTable, const TkoFieldValue &aValue) const;
    // The column types of a table (null: a table the catalogue did not list) and a value stored by them.
    const QHash<QString, SqlFieldType> *TableTypes(const QString &aTable) const;
    QVariant Stored(const QHash<QString, SqlFieldType> *aTypes, const TkoFieldValue &aValue) const;

    SqlConnection &m_conn;
    QHash<QString, QHash<QString, SqlFieldType>> m_types; // lower-case table -> lower-case field -> type
    std::vector<TkoInsert> m_inserts;
    // The parameters of the statement being written, by where their values are: in the rows given, or among
    // the converted values (kept here, with the parameters they are for). Their memory serves every run.
    std::vector<const QVariant *> m_params;
    std::vector<QVariant> m_converted;
    std::vector<size_t> m_convertedAt;
};
