// The shipped record sink on both engines: the record lock it takes for a transaction, and rows appended
// together.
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

// Rows appended together get their own keys back in their order, whatever fields they name, inside and
// outside a transaction; a run that fails inside a transaction leaves none of its rows.
TEST_P(SqlRecordSink, RowsAppendedTogetherGetTheirKeysInOrder)
{
    TkoSqlRecordSink sink(*conn);
    for (const bool inTransaction : {true, false}) {
        SCOPED_TRACE(inTransaction ? "transaction" : "alone");
        QList<TkoFieldValues> rows;
        for (int i = 0; i < 7; ++i) {
            TkoFieldValues values = {{"Oznaceni", QString::number(7 - i)}, {"GVItemID", 100 + i}};
            // A run of rows that also name a memo, between runs that do not.
            if (i >= 2 && i < 5)
                values << TkoFieldValue{"Zadani", QByteArray("zadani ") + QByteArray::number(i)};
            rows << values;
        }
        if (inTransaction)
            conn->transactionStart();
        const QList<int32_t> ids = sink.AppendRows(QStringLiteral("sznGVZad"), rows, QStringLiteral("Oznaceni"));
        if (inTransaction)
            conn->transactionCommit();
        ASSERT_EQ(ids.size(), 7);
        for (int i = 0; i < 7; ++i) {
            QSqlQuery row = conn->select(QStringLiteral("SELECT Oznaceni, GVItemID, Zadani FROM sznGVZad WHERE ID = ?"), {ids[i]});
            ASSERT_TRUE(row.next());
            EXPECT_EQ(row.value(0).toString(), QString::number(7 - i));
            EXPECT_EQ(row.value(1).toInt(), 100 + i);
            EXPECT_EQ(row.value(2).isNull(), i < 2 || i >= 5);
        }
        EXPECT_TRUE(sink.AppendRows(QStringLiteral("sznGVItemSeq"), {{{"GVListID", 1}, {"GVItemsID", 2}},
                                                                     {{"GVListID", 1}, {"GVItemsID", 3}}})
                        .isEmpty());
        conn->exec(QStringLiteral("DELETE FROM sznGVZad"));
    }
    EXPECT_EQ(conn->selectValue(QStringLiteral("SELECT COUNT(*) FROM sznGVItemSeq")).toInt(), 4);

    // Two rows with one value of the distinguishing field cannot be told apart: refused, and nothing of the
    // run stays once the caller's savepoint is rolled back.
    conn->transactionStart();
    EXPECT_THROW(sink.AppendRows(QStringLiteral("sznGVZad"), {{{"Oznaceni", "1"}}, {{"Oznaceni", "1"}}}, QStringLiteral("Oznaceni")),
                 koException);
    conn->transactionRollback();
    // A row the table refuses (a key taken) fails the whole statement, the rows before it included.
    const int32_t taken = sink.Append(QStringLiteral("sznGVZad"), {{"Oznaceni", "1"}});
    conn->transactionStart();
    EXPECT_THROW(sink.AppendRows(QStringLiteral("sznGVZad"), {{{"ID", taken + 1000}, {"Oznaceni", "2"}},
                                                             {{"ID", taken}, {"Oznaceni", "3"}}}),
                 koDBException);
    conn->transactionCommit();
    EXPECT_EQ(conn->selectValue(QStringLiteral("SELECT COUNT(*) FROM sznGVZad")).toInt(), 1);
}

// The sink keeps the statements it made for a shape of rows: rows of the same fields in another table, in
// another order or in another number, and the same shape written again, each get their own values and keys;
// rows taken back by a field's values are deleted, and only those.
TEST_P(SqlRecordSink, KeptStatementsWriteEveryShapeOfRowsAndRowsAreDeletedByAField)
{
    TkoSqlRecordSink sink(*conn);
    struct Case
    {
        const char *table;
        QStringList fields;
        int rows;
    };
    const Case cases[] = {{"sznGVZad", {"Oznaceni", "GVItemID"}, 3},      {"sznGVZad", {"GVItemID", "Oznaceni"}, 3},
                          {"sznGVZad", {"Oznaceni", "GVItemID"}, 2},      {"sznGVZad", {"Oznaceni", "GVItemID"}, 3},
                          {"sznGVZad", {"Oznaceni", "GVItemID"}, 1},      {"sznGVOdp", {"Oznaceni1", "GVZadID"}, 3},
                          {"sznGVOdp", {"Oznaceni1", "GVZadID"}, 3}};
    int32_t group = 0;
    conn->transactionStart();
    for (const Case &c : cases) {
        ++group;
        SCOPED_TRACE(std::string(c.table) + " " + c.fields.join(u',').toStdString() + " " + std::to_string(c.rows));
        const bool zad = QLatin1String(c.table) == QLatin1String("sznGVZad");
        const QString text = zad ? QStringLiteral("Oznaceni") : QStringLiteral("Oznaceni1");
        const QString number = zad ? QStringLiteral("GVItemID") : QStringLiteral("GVZadID");
        QList<TkoFieldValues> rows;
        for (int i = 0; i < c.rows; ++i) {
            TkoFieldValues values;
            for (const QString &field : c.fields)
                values << TkoFieldValue{field, field == text ? QVariant(QStringLiteral("%1-%2").arg(group).arg(i)) : QVariant(group)};
            rows << values;
        }
        QList<int32_t> ids;
        if (c.rows == 1)
            ids << sink.Append(QString::fromLatin1(c.table), rows[0]);
        else
            ids = sink.AppendRows(QString::fromLatin1(c.table), rows, zad ? text : QString());
        EXPECT_EQ(ids.size(), zad || c.rows == 1 ? c.rows : 0);
        QSqlQuery written = conn->select(
            QStringLiteral("SELECT ID, %1 FROM %2 WHERE %3 = ? ORDER BY ID").arg(text, QString::fromLatin1(c.table), number), {group});
        int i = 0;
        for (; written.next(); ++i) {
            EXPECT_EQ(written.value(1).toString(), QStringLiteral("%1-%2").arg(group).arg(i));
            if (!ids.isEmpty()) {
                EXPECT_EQ(written.value(0).toInt(), ids.value(i));
            }
        }
        EXPECT_EQ(i, c.rows);
    }
    sink.DeleteRows(QStringLiteral("sznGVZad"), QStringLiteral("GVItemID"), {1, 4});
    sink.DeleteRows(QStringLiteral("sznGVOdp"), QStringLiteral("GVZadID"), {7});
    conn->transactionCommit();
    EXPECT_EQ(conn->selectValue(QStringLiteral("SELECT COUNT(*) FROM sznGVZad")).toInt(), 3 + 2 + 1);
    EXPECT_EQ(conn->selectValue(QStringLiteral("SELECT COUNT(*) FROM sznGVZad WHERE GVItemID IN (1, 4)")).toInt(), 0);
    EXPECT_EQ(conn->selectValue(QStringLiteral("SELECT COUNT(*) FROM sznGVOdp")).toInt(), 3);
    EXPECT_EQ(conn->selectValue(QStringLiteral("SELECT COUNT(*) FROM sznGVOdp WHERE GVZadID = 6")).toInt(), 3);
}

// Rows appended together store each value as a row appended alone stores it, whether it comes in its
// column's stored form, as another kind that is converted, or as no value; values of the distinguishing field
// given as numbers still give each row its own key.
TEST_P(SqlRecordSink, RowsAppendedTogetherStoreWhatRowsAppendedAloneStore)
{
    TkoSqlRecordSink sink(*conn);
    const QVariant oznaceni[] = {QStringLiteral("1"), 2, QStringLiteral("tři"), qlonglong(4), QStringLiteral("")};
    const QVariant cisla[] = {12, QStringLiteral("13"), QVariant(), qlonglong(15), QVariant(QMetaType::fromType<int>())};
    const QVariant zadani[] = {QByteArray("zadání"), QStringLiteral("zadání č. 2"), QVariant(), QByteArray(), QByteArray("")};
    const QVariant zobrazeno[] = {true, false, QVariant(), 1, QVariant(QMetaType::fromType<bool>())};
    const QVariant body[] = {3, 2.0, QStringLiteral("7"), QVariant(), -1};
    QList<TkoFieldValues> rows;
    for (int i = 0; i < 5; ++i)
        rows << TkoFieldValues{{"Oznaceni", oznaceni[i]}, {"GVItemID", cisla[i]}, {"Zadani", zadani[i]},
                               {"Zobrazeno", zobrazeno[i]}, {"BodyPriklad", body[i]}};
    QList<int32_t> alone;
    for (const TkoFieldValues &row : rows)
        alone << sink.Append(QStringLiteral("sznGVZad"), row);
    conn->transactionStart();
    const QList<int32_t> together = sink.AppendRows(QStringLiteral("sznGVZad"), rows, QStringLiteral("Oznaceni"));
    conn->transactionCommit();
    ASSERT_EQ(together.size(), 5);
    const auto stored = [this](int32_t aID) {
        QSqlQuery row = conn->select(QStringLiteral("SELECT Oznaceni, GVItemID, Zadani, Zobrazeno, BodyPriklad FROM sznGVZad WHERE ID = ?"), {aID});
        QStringList values;
        if (row.next())
            for (int j = 0; j < 5; ++j)
                values << (row.value(j).isNull() ? QStringLiteral("NULL") : row.value(j).toString());
        return values;
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const QStringList expected = stored(alone[i]);
        ASSERT_EQ(expected.size(), 5);
        EXPECT_EQ(expected[0], oznaceni[i].toString());
        EXPECT_EQ(stored(together[i]), expected);
    }
}

KO_VYUKA_ENGINE_TESTS(SqlRecordSink);
