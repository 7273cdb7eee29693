#pragma once

#include <koRecordSink.h>

#include <QHash>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

class DataSet;

// Counting the statements a producer such as the variation generator sends, for tests and benchmarks: the
// wrappers below count queries, writes and locks, TkoConnectionServices counts transactions.

struct TkoStatementCount
{
    int Queries = 0;      // SELECTs
    int Writes = 0;       // INSERTs and UPDATEs of the record sink
    int Locks = 0;        // records locked through the record sink
    int Transactions = 0; // starts, commits and rollbacks (nested ones are savepoints)
    int Total() const { return Queries + Writes + Locks + Transactions; }
};

// A record sink that passes every call on to another one and counts it.
class TkoCountingRecordSink : public TkoRecordSink
{
public:
    explicit TkoCountingRecordSink(TkoRecordSink &aInner, TkoStatementCount *aCount = nullptr)
        : m_inner(aInner), m_count(aCount)
    {
    }

    int32_t Append(const QString &aTable, const TkoFieldValues &aValues) override;
    void Update(const QString &aTable, int32_t aID, const TkoFieldValues &aValues) override;
    void LockForTransaction(const QString &aTable, int32_t aID) override;

    // Called before each write with the table and the number of earlier writes to it through this sink; a
    // test throws from it to make that write fail.
    std::function<void(const QString &aTable, int aIndex)> BeforeWrite;

private:
    void Check(const QString &aTable);

    TkoRecordSink &m_inner;
    TkoStatementCount *m_count;
    QHash<QString, int> m_writes;
};

// A query event (the generator's ExecuteSQLQuery) that runs aInner, counts the query and then calls aAfter
// (when set) with the statement.
using TkoQueryEvent = std::function<std::unique_ptr<DataSet>(const QString &aSQL, const QVariantList &aParams)>;
TkoQueryEvent koCountedQueryEvent(TkoQueryEvent aInner, TkoStatementCount *aCount,
                                  std::function<void(const QString &aSQL)> aAfter = {});
