#pragma once

#include "SqlConnection.h"
#include "koNullServices.h"
#include "koRecordSink.h"
#include "koVyukaGenerateVariationsGenerator.h"

#include <QHash>
#include <QString>

#include <functional>

// The generator's host for tests and benchmarks: its rows, queries and transactions go to one SqlConnection
// with bound values, and every statement is counted.

// Statements sent through the adapters.
struct TkoStatementCount
{
    int Queries = 0;      // SELECTs of the generator
    int Writes = 0;       // INSERTs and UPDATEs of the record sink
    int Transactions = 0; // starts, commits and rollbacks (nested ones are savepoints)
    int Total() const { return Queries + Writes + Transactions; }
};

// A record sink writing INSERT ... RETURNING / UPDATE ... WHERE ID = ? statements; values are converted
// to the stored form of their column (read from the catalogue) and bound.
class TkoSqlRecordSink : public TkoRecordSink
{
public:
    explicit TkoSqlRecordSink(SqlConnection &aConn, TkoStatementCount *aCount = nullptr);

    int32_t Append(const QString &aTable, const TkoFieldValues &aValues) override;
    void Update(const QString &aTable, int32_t aID, const TkoFieldValues &aValues) override;

    // Called before each write with the table and the number of earlier writes to it by this sink; a test
    // throws from it to make that write fail.
    std::function<void(const QString &aTable, int aIndex)> BeforeWrite;

private:
    QVariant Stored(const QString &aTable, const TkoFieldValue &aValue);
    void Check(const QString &aTable);

    SqlConnection &m_conn;
    TkoStatementCount *m_count;
    QHash<QString, QHash<QString, SqlFieldType>> m_types; // table -> lower-case field -> type
    QHash<QString, int> m_writes;
};

// The generator's ExecuteSQLQuery on aConn; aAfter (when set) is called with each statement after it ran.
TkoVariationsGenerator::TkoExecuteSQLQueryEvent koSqlQueryEvent(SqlConnection &aConn, TkoStatementCount *aCount = nullptr,
                                                               std::function<void(const QString &aSQL)> aAfter = {});

// Application services whose transactions go to one connection. While it lives it is koAppServices.
class TkoConnectionServices : public TkoNullServices
{
public:
    explicit TkoConnectionServices(SqlConnection &aConn, TkoStatementCount *aCount = nullptr);
    ~TkoConnectionServices() override;

    void TransactionStart() override;
    void TransactionCommit() override;
    void TransactionRollback() override;
    bool TransactionInrogress() override { return m_conn.transactionInProgress(); }

    // Makes another connection's services the current ones (two workstations in one test).
    void MakeCurrent() { koAppServices = this; }

private:
    SqlConnection &m_conn;
    TkoStatementCount *m_count;
    TkoApplicationServices *m_previous;
};

// A generator wired to aConn through a sink, a query event and the given counter (all owned by the caller).
void koWireGenerator(TkoVariationsGenerator &aGenerator, SqlConnection &aConn, TkoSqlRecordSink &aSink,
                     TkoStatementCount *aCount = nullptr);
