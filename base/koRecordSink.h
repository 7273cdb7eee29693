#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>

// One field of a record being written: its declared name and value (memo and picture fields as bytes).
struct TkoFieldValue
{
    QString Name;
    QVariant Value;
};
using TkoFieldValues = QList<TkoFieldValue>;

// Where non-visual producers (the variation generator, for one) write their records, so that they need no
// database connection or dataset of their own. The host decides how the rows reach the tables; errors are
// raised as koException (koDBException for the database).
class TkoRecordSink
{
public:
    virtual ~TkoRecordSink() = default;

    // Appends a record with the given values to aTable (fields not named keep their defaults) and returns
    // the ID (AutoInc key) it got.
    virtual int32_t Append(const QString &aTable, const TkoFieldValues &aValues) = 0;
    // Appends the records aRows to aTable in their order and returns their IDs in the same order. Rows that
    // name the same fields in the same order may be written together, in one statement: aDistinctField then
    // names a field whose values differ from row to row, by which the host tells the new keys apart (empty:
    // the IDs are not wanted and an empty list comes back). A failure may leave rows before it written: a caller
    // that needs all or nothing writes them in a transaction of its own. The default appends them one by one.
    virtual QList<int32_t> AppendRows(const QString &aTable, const QList<TkoFieldValues> &aRows,
                                      const QString &aDistinctField = QString())
    {
        QList<int32_t> ids;
        for (const TkoFieldValues &values : aRows) {
            const int32_t id = Append(aTable, values);
            if (!aDistinctField.isEmpty())
                ids << id;
        }
        return ids;
    }
    // Sets the given fields of the record aID of aTable; nothing happens when there is no such record.
    virtual void Update(const QString &aTable, int32_t aID, const TkoFieldValues &aValues) = 0;
    // Locks the record aID of aTable until the current transaction ends (commit or rollback): another
    // transaction that locks the same record waits until then, or fails when the database's wait limit runs
    // out. A producer that reads and then writes rows depending on one record (the next variation number of a
    // material, for one) locks that record first, so that two workstations never work from the same reading.
    // Call it as the transaction's first statement, before any read: on an embedded database a transaction
    // that has already read cannot wait for another's lock and fails at once. The lock may be wider than the
    // record (the embedded database locks all of itself for writing); outside a transaction it ends with the
    // call, and a record that does not exist need not be locked.
    virtual void LockForTransaction(const QString &aTable, int32_t aID) = 0;
    // Deletes the records of aTable whose field aField holds one of aValues: a producer takes back rows it has
    // written in the current transaction, without a savepoint of its own.
    virtual void DeleteRows(const QString &aTable, const QString &aField, const QList<int32_t> &aValues) = 0;
};
