// Two programs on one embedded database (koAdmin beside koKlient): a write transaction waits for the other
// program's instead of failing with "database is locked".
#include "SqlConnection.h"
#include "SqlSqliteDialect.h"
#include "SqlStructure.h"
#include "SqlTestFixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class SqliteSharedFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_file = m_dir.filePath(QStringLiteral("shared.sqlite"));
        conn = SqlConnection::openSqlite(m_file);
        SqlStructure::createOrUpdate(*conn, declaredTable("sznCisla", {field("Cislo", SqlFieldType::Integer),
                                                                       field("Kdo", SqlFieldType::String, 20)}));
    }

    // Starts the second program: `transactions` transactions that each read the highest number and insert
    // the next one.
    std::unique_ptr<QProcess> startWriter(int transactions, const QString &name)
    {
        auto process = std::make_unique<QProcess>();
        process->start(QStringLiteral(KOLMAR_SQLITE_WRITER), {m_file, QString::number(transactions), name});
        EXPECT_TRUE(process->waitForStarted()) << qPrintable(process->errorString());
        return process;
    }

    // Waits for the program's end; its exit code is the number of failed transactions.
    static void expectNoFailure(QProcess &process, const QString &name)
    {
        ASSERT_TRUE(process.waitForFinished(120000)) << qPrintable(name) << " did not finish";
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << qPrintable(name);
        EXPECT_EQ(process.exitCode(), 0) << qPrintable(name) << ": " << process.readAllStandardError().toStdString();
    }

    QList<int> numbers()
    {
        QList<int> result;
        QSqlQuery q = conn->select(QStringLiteral("SELECT Cislo FROM sznCisla ORDER BY Cislo"));
        while (q.next())
            result << q.value(0).toInt();
        return result;
    }

    QTemporaryDir m_dir;
    QString m_file;
    std::unique_ptr<SqlConnection> conn;
};

// While this program holds a write transaction, the other program's transaction (which reads first and then
// writes) waits for it and then succeeds.
TEST_F(SqliteSharedFile, AWriteTransactionWaitsForTheOtherProgramsTransaction)
{
    conn->transactionStart();
    conn->exec(QStringLiteral("INSERT INTO sznCisla (Cislo, Kdo) VALUES (?, ?)"), {1, QStringLiteral("první")});
    std::unique_ptr<QProcess> writer = startWriter(1, QStringLiteral("druhý"));
    QElapsedTimer held;
    held.start();
    // The other program runs into the lock meanwhile and must still be waiting, not have given up.
    EXPECT_FALSE(writer->waitForFinished(1500)) << writer->readAllStandardError().toStdString();
    conn->transactionCommit();
    expectNoFailure(*writer, QStringLiteral("druhý"));
    EXPECT_GE(held.elapsed(), 1500);
    EXPECT_EQ(numbers(), (QList<int>{1, 2}));
}

// Several programs write at once: every transaction succeeds, and as each reads the highest number inside
// its own write transaction, no number is handed out twice.
TEST_F(SqliteSharedFile, ProgramsWritingAtOnceNeitherFailNorShareANumber)
{
    constexpr int Programs = 3;
    constexpr int Transactions = 60;
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int i = 0; i < Programs; ++i)
        writers.push_back(startWriter(Transactions, QStringLiteral("program%1").arg(i + 1)));
    // This program takes part as well, through the same layer.
    for (int i = 0; i < Transactions; ++i) {
        conn->transactionStart();
        const int next = conn->selectValue(QStringLiteral("SELECT COALESCE(MAX(Cislo), 0) FROM sznCisla")).toInt() + 1;
        conn->exec(QStringLiteral("INSERT INTO sznCisla (Cislo, Kdo) VALUES (?, ?)"), {next, QStringLiteral("test")});
        conn->transactionCommit();
    }
    for (int i = 0; i < Programs; ++i)
        expectNoFailure(*writers[size_t(i)], QStringLiteral("program%1").arg(i + 1));

    QList<int> expected;
    for (int n = 1; n <= (Programs + 1) * Transactions; ++n)
        expected << n;
    EXPECT_EQ(numbers(), expected);
}

TEST(SqliteConnection, WaitsTenSecondsForAnotherConnectionsLock)
{
    QTemporaryDir dir;
    std::unique_ptr<SqlConnection> conn = SqlConnection::openSqlite(dir.filePath(QStringLiteral("t.sqlite")));
    EXPECT_EQ(SqlSqliteDialect::BusyTimeoutMs, 10000);
    EXPECT_EQ(conn->selectValue(QStringLiteral("PRAGMA busy_timeout")).toInt(), SqlSqliteDialect::BusyTimeoutMs);
}

} // namespace
