/*
 * Lets the generator run against one SqlConnection. The record sink turns Append and Update into
 * bound INSERT…RETURNING and UPDATE statements, converting each value to its column's stored type.
 * The query event opens an SqlQuery for each SELECT. The services route transactions to the
 * connection and install themselves as koAppServices for their lifetime. Each adapter adds to a
 * TkoStatementCount when one is given.
 */
#include "koVyukaGenerateAdapters.h"

#include "SqlQuery.h"

#include <QStringList>

TkoSqlRecordSink::TkoSqlRecordSink(SqlConnection &aConn, TkoStatementCount *aCount) : m_conn(aConn), m_count(aCount)
{
    // The column types are read here, once: reading the catalogue inside a generation would put a read
    // before its first write, and an SQLite transaction that has read cannot wait for another's write lock.
    for (const QString &table : m_conn.tableNames()) {
        // Table and field names are keyed in lower case so later lookups ignore case.
        QHash<QString, SqlFieldType> &types = m_types[table.toLower()];
        for (const auto &[name, type] : m_conn.columns(table)) {
            int size = 0;
            types.insert(name.toLower(), SqlDialect::fieldTypeOf(type, &size));
        }
    }
}

QVariant TkoSqlRecordSink::Stored(const QString &aTable, const TkoFieldValue &aValue)
{
    // An unknown table gives an empty hash, and an unknown field passes its value through
    // unconverted.
    const QHash<QString, SqlFieldType> types = m_types.value(aTable.toLower());
    const auto type = types.constFind(aValue.Name.toLower());
    return type == types.constEnd() ? aValue.Value : m_conn.dialect().toDb(*type, aValue.Value);
}

void TkoSqlRecordSink::Check(const QString &aTable)
{
    // The index counts earlier writes to the table, so the first write gets 0. It is bumped before
    // the hook runs, so a write the hook makes throw still counts, but m_count does not.
    const int index = m_writes[aTable]++;
    if (BeforeWrite)
        BeforeWrite(aTable, index);
    if (m_count)
        ++m_count->Writes;
}

int32_t TkoSqlRecordSink::Append(const QString &aTable, const TkoFieldValues &aValues)
{
    // The check runs first, so a throw from BeforeWrite leaves the database untouched.
    Check(aTable);
    const SqlDialect &dialect = m_conn.dialect();
    QStringList names;
    QStringList marks;
    QVariantList params;
    for (const TkoFieldValue &value : aValues) {
        names << dialect.quote(value.Name);
        marks << QStringLiteral("?");
        params << Stored(aTable, value);
    }
    // For fields Name and Kind this builds INSERT INTO <table> (<Name>, <Kind>) VALUES (?, ?) with
    // names quoted by the dialect, then appends the dialect's clause returning ID.
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(dialect.quote(aTable), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))
                        + dialect.insertReturning(QStringLiteral("ID"));
    return m_conn.insertReturningKey(sql, params).toInt();
}

void TkoSqlRecordSink::Update(const QString &aTable, int32_t aID, const TkoFieldValues &aValues)
{
    Check(aTable);
    const SqlDialect &dialect = m_conn.dialect();
    QStringList sets;
    QVariantList params;
    for (const TkoFieldValue &value : aValues) {
        sets << dialect.quote(value.Name) + QStringLiteral(" = ?");
        params << Stored(aTable, value);
    }
    // The ID is bound last, to match the placeholder in the WHERE clause that follows the SET
    // list.
    params << aID;
    m_conn.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                    .arg(dialect.quote(aTable), sets.join(QStringLiteral(", ")), dialect.quote(QStringLiteral("ID"))),
                params);
}

TkoVariationsGenerator::TkoExecuteSQLQueryEvent koSqlQueryEvent(SqlConnection &aConn, TkoStatementCount *aCount,
                                                               std::function<void(const QString &aSQL)> aAfter)
{
    // The connection is captured by reference and must outlive the event. A query is counted only
    // after Open returns, and aAfter sees it after it has run.
    return [&aConn, aCount, aAfter](const QString &aSQL, const QVariantList &aParams) -> std::unique_ptr<DataSet> {
        auto query = std::make_unique<SqlQuery>(&aConn, aSQL);
        query->SetParams(aParams);
        query->Open();
        if (aCount)
            ++aCount->Queries;
        if (aAfter)
            aAfter(aSQL);
        return query;
    };
}

TkoConnectionServices::TkoConnectionServices(SqlConnection &aConn, TkoStatementCount *aCount)
    : m_conn(aConn), m_count(aCount), m_previous(koAppServices)
{
    // The previous services are kept so the destructor can put them back.
    koAppServices = this;
}

TkoConnectionServices::~TkoConnectionServices()
{
    // They are restored only while this object is still current; if another was made current
    // later, that one stays. Destroying in reverse order of creation restores the original.
    if (koAppServices == this)
        koAppServices = m_previous;
}

void TkoConnectionServices::TransactionStart()
{
    // Starts, commits and rollbacks each count one, counted before the call, so a failing call is
    // still counted.
    if (m_count)
        ++m_count->Transactions;
    m_conn.transactionStart();
}

void TkoConnectionServices::TransactionCommit()
{
    if (m_count)
        ++m_count->Transactions;
    m_conn.transactionCommit();
}

void TkoConnectionServices::TransactionRollback()
{
    if (m_count)
        ++m_count->Transactions;
    m_conn.transactionRollback();
}

void koWireGenerator(TkoVariationsGenerator &aGenerator, SqlConnection &aConn, TkoSqlRecordSink &aSink,
                     TkoStatementCount *aCount)
{
    // Only the sink's pointer is stored, so the caller keeps it alive as long as the generator
    // writes.
    aGenerator.SetOutput(&aSink);
    aGenerator.SetExecuteSQLQuery(koSqlQueryEvent(aConn, aCount));
}
