#include "koSqlRecordSink.h"

#include <SqlConnection.h>

#include <QStringList>

TkoSqlRecordSink::TkoSqlRecordSink(SqlConnection &aConn) : m_conn(aConn)
{
    // The column types are read here, once: reading the catalogue inside a generation would put a read
    // before its first write, and an SQLite transaction that has read cannot wait for another's write lock.
    for (const QString &table : m_conn.tableNames()) {
        QHash<QString, SqlFieldType> &types = m_types[table.toLower()];
        for (const auto &[name, type] : m_conn.columns(table)) {
            int size = 0;
            types.insert(name.toLower(), SqlDialect::fieldTypeOf(type, &size));
        }
    }
}

QVariant TkoSqlRecordSink::Stored(const QString &aTable, const TkoFieldValue &aValue) const
{
    const auto table = m_types.constFind(aTable.toLower());
    if (table == m_types.constEnd())
        return aValue.Value;
    const auto type = table->constFind(aValue.Name.toLower());
    return type == table->constEnd() ? aValue.Value : m_conn.dialect().toDb(*type, aValue.Value);
}

int32_t TkoSqlRecordSink::Append(const QString &aTable, const TkoFieldValues &aValues)
{
    const SqlDialect &dialect = m_conn.dialect();
    QStringList names;
    QStringList marks;
    QVariantList params;
    for (const TkoFieldValue &value : aValues) {
        names << dialect.quote(value.Name);
        marks << QStringLiteral("?");
        params << Stored(aTable, value);
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(dialect.quote(aTable), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))
                        + dialect.insertReturning(QStringLiteral("ID"));
    return m_conn.insertReturningKey(sql, params).toInt();
}

void TkoSqlRecordSink::Update(const QString &aTable, int32_t aID, const TkoFieldValues &aValues)
{
    const SqlDialect &dialect = m_conn.dialect();
    QStringList sets;
    QVariantList params;
    for (const TkoFieldValue &value : aValues) {
        sets << dialect.quote(value.Name) + QStringLiteral(" = ?");
        params << Stored(aTable, value);
    }
    params << aID;
    m_conn.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                    .arg(dialect.quote(aTable), sets.join(QStringLiteral(", ")), dialect.quote(QStringLiteral("ID"))),
                params);
}

void TkoSqlRecordSink::LockForTransaction(const QString &aTable, int32_t aID)
{
    m_conn.exec(m_conn.dialect().lockRowSql(aTable, QStringLiteral("ID")), {aID});
}
