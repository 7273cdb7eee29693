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
    int Writes = 0;       // INSERTs, UPDATEs and DELETEs of the record sink (an AppendRows call counts as one)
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
    QList<int32_t> AppendRows(const QString &aTable, const QList<TkoFieldValues> &aRows,
                              const QString &aDistinctField = QString()) override;
    void Update(const QString &aTable, int32_t aID, const TkoFieldValues &aValues) override;
    void LockForTransaction(const QString &aTable, int32_t aID) override;
    void DeleteRows(const QString &aTable, const QString &aField, const QList<int32_t> &aValues) override;

    // Called before each record written with the table, the number of earlier records written to it through
    // this sink and the record's values; a test throws from it to make that write fail (for AppendRows, the
    // whole call).
    std::function<void(const QString &aTable, int aIndex, const TkoFieldValues &aValues)> BeforeWrite;

private:
    void Check(const QString &aTable, const TkoFieldValues &aValues);

    TkoRecordSink &m_inner;
    TkoStatementCount *m_count;
    QHash<QString, int> m_writes;
};

// A query event (the generator's ExecuteSQLQuery) that runs aInner, counts the query and then calls aAfter
// (when set) with the statement.
using TkoQueryEvent = std::function<std::unique_ptr<DataSet>(const QString &aSQL, const QVariantList &aParams)>;
TkoQueryEvent koCountedQueryEvent(TkoQueryEvent aInner, TkoStatementCount *aCount,
                                  std::function<void(const QString &aSQL)> aAfter = {});
