// The shipped record sink on both engines: the record lock it takes for a transaction.
#include "koVyukaDbTest.h"

#include <koException.h>
#include <koSqlRecordSink.h>

namespace {

class SqlRecordSink : public koVyukaDbTest
{
protected:
    // Locks the record in a transaction of its own on aConn, which ends at once; raises (with the
    // transaction rolled back) when the record or the database is held by another transaction.
    static void lockAlone(SqlConnection &aConn, TkoRecordSink &aSink, int32_t aID)
    {
        aConn.transactionStart();
        try {
            aSink.LockForTransaction(QStringLiteral("sznVMList"), aID);
        } catch (...) {
            aConn.transactionRollback();
            throw;
        }
        aConn.transactionCommit();
    }

    QString nazev(int32_t aID)
    {
        return conn->selectValue(QStringLiteral("SELECT Nazev FROM sznVMList WHERE ID = ?"), {aID}).toString();
    }
};

} // namespace

TEST_P(SqlRecordSink, ALockedRecordIsHeldUntilTheTransactionEnds)
{
    TkoSqlRecordSink sink(*conn);
    const int32_t locked = sink.Append(QStringLiteral("sznVMList"), {{"Nazev", QStringLiteral("Zamčený")}});
    const int32_t other = sink.Append(QStringLiteral("sznVMList"), {{"Nazev", QStringLiteral("Jiný")}});
    std::unique_ptr<SqlConnection> connB = openSecondConnection();
    setLockWait(*connB, 200);
    TkoSqlRecordSink sinkB(*connB);

    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "commit" : "rollback");
        conn->transactionStart();
        sink.LockForTransaction(QStringLiteral("sznVMList"), locked);
        EXPECT_THROW(lockAlone(*connB, sinkB, locked), koDBException);
        EXPECT_FALSE(connB->transactionInProgress());
        // PostgreSQL locks the row only; SQLite locks the whole database for writing.
        if (GetParam() == koVyukaEngine::Postgres) {
            EXPECT_NO_THROW(lockAlone(*connB, sinkB, other));
        }
        if (commit)
            conn->transactionCommit();
        else
            conn->transactionRollback();
        EXPECT_NO_THROW(lockAlone(*connB, sinkB, locked));
    }
    EXPECT_EQ(nazev(locked), QStringLiteral("Zamčený"));
    EXPECT_EQ(nazev(other), QStringLiteral("Jiný"));
}

TEST_P(SqlRecordSink, LockingAMissingRecordOrOutsideATransactionHoldsNothingAfterwards)
{
    TkoSqlRecordSink sink(*conn);
    const int32_t id = sink.Append(QStringLiteral("sznVMList"), {{"Nazev", QStringLiteral("Materiál")}});
    std::unique_ptr<SqlConnection> connB = openSecondConnection();
    setLockWait(*connB, 200);
    TkoSqlRecordSink sinkB(*connB);

    sink.LockForTransaction(QStringLiteral("sznVMList"), id);
    EXPECT_NO_THROW(lockAlone(*connB, sinkB, id));
    conn->transactionStart();
    EXPECT_NO_THROW(sink.LockForTransaction(QStringLiteral("sznVMList"), id + 1000));
    conn->transactionCommit();
    EXPECT_NO_THROW(lockAlone(*connB, sinkB, id));
}

KO_VYUKA_ENGINE_TESTS(SqlRecordSink);
