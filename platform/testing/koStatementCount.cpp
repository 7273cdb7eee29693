/*
 * Wraps a record sink and the query callback so that each statement passed through them raises a
 * shared TkoStatementCount, which may be null so that calls are only forwarded. Before its write
 * goes on, each record written goes through Check. Check numbers the record per table and calls
 * BeforeWrite, so a test can make a chosen write fail before the inner sink sees it.
 */
#include "koStatementCount.h"

#include <koDataSet.h>

void TkoCountingRecordSink::Check(const QString &aTable, const TkoFieldValues &aValues)
{
    // The post-increment gives BeforeWrite the count before this record, so the first record to a
    // table gets index 0. The count rises even when BeforeWrite throws.
    const int index = m_writes[aTable]++;
    if (BeforeWrite)
        BeforeWrite(aTable, index, aValues);
}

int32_t TkoCountingRecordSink::Append(const QString &aTable, const TkoFieldValues &aValues)
{
    Check(aTable, aValues);
    if (m_count)
        ++m_count->Writes;
    return m_inner.Append(aTable, aValues);
}

QList<int32_t> TkoCountingRecordSink::AppendRows(const QString &aTable, const QList<TkoFieldValues> &aRows,
                                                 const QString &aDistinctField)
{
    // Every row is checked before any is passed on, so a throw from BeforeWrite fails the whole
    // call with nothing written.
    for (const TkoFieldValues &values : aRows)
        Check(aTable, values);
    if (m_count && !aRows.isEmpty())
        ++m_count->Writes;
    return m_inner.AppendRows(aTable, aRows, aDistinctField);
}

void TkoCountingRecordSink::Update(const QString &aTable, int32_t aID, const TkoFieldValues &aValues)
{
    Check(aTable, aValues);
    if (m_count)
        ++m_count->Writes;
    m_inner.Update(aTable, aID, aValues);
}

void TkoCountingRecordSink::LockForTransaction(const QString &aTable, int32_t aID)
{
    if (m_count)
        ++m_count->Locks;
    m_inner.LockForTransaction(aTable, aID);
}

void TkoCountingRecordSink::DeleteRows(const QString &aTable, const QString &aField, const QList<int32_t> &aValues)
{
    if (m_count)
        ++m_count->Writes;
    m_inner.DeleteRows(aTable, aField, aValues);
}

TkoQueryEvent koCountedQueryEvent(TkoQueryEvent aInner, TkoStatementCount *aCount,
                                  std::function<void(const QString &aSQL)> aAfter)
{
    return [aInner = std::move(aInner), aCount, aAfter = std::move(aAfter)](const QString &aSQL,
                                                                             const QVariantList &aParams) {
        // The query runs before the count rises, so a query that throws is not counted and aAfter
        // is not called.
        std::unique_ptr<DataSet> result = aInner(aSQL, aParams);
        if (aCount)
            ++aCount->Queries;
        if (aAfter)
            aAfter(aSQL);
        return result;
    };
}
