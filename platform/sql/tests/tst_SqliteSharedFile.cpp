// Two programs on one embedded database (koAdmin beside koKlient): a write transaction waits for the other
// program's instead of failing with "database is locked".
#include "SqlConnection.h"
#include "SqlSqliteDialect.h"
#include "SqlStructure.h"
#include "SqlTestFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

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

// A program killed (SIGKILL) while it writes leaves a sound database holding every transaction it reported as
// committed, whole, and nothing of the one it was in: once at a moment inside a transaction, then at random
// moments of a fast run of transactions.
TEST(SqliteDurability, AWriterKilledInsideATransactionLosesNothingCommitted)
{
    QTemporaryDir dir;
    constexpr int Rows = 40;
    for (int delayMs : {-1, 37, 111, 263}) {
        SCOPED_TRACE(testing::Message() << "killed " << (delayMs < 0 ? std::string("inside a transaction")
                                                                        : "after " + std::to_string(delayMs) + " ms"));
        const QString file = dir.filePath(QStringLiteral("durable%1.sqlite").arg(delayMs));
        {
            std::unique_ptr<SqlConnection> conn = SqlConnection::openSqlite(file);
            SqlStructure::createOrUpdate(*conn, declaredTable("sznCisla", {field("Cislo", SqlFieldType::Integer),
                                                                           field("Kdo", SqlFieldType::String, 20),
                                                                           field("Data", SqlFieldType::Binary)}));
        }
        QProcess writer;
        writer.start(QStringLiteral(KOLMAR_SQLITE_WRITER), {file, QStringLiteral("durable"), QString::number(Rows)});
        ASSERT_TRUE(writer.waitForStarted()) << qPrintable(writer.errorString());
        QByteArray output;
        QElapsedTimer running;
        running.start();
        // Killed while it pauses in the middle of a transaction, or after a while of writing at full speed.
        auto killNow = [&] {
            return delayMs < 0 ? output.contains("inside ") : running.elapsed() >= delayMs && output.contains("committed ");
        };
        while (!killNow() && running.elapsed() < 60000 && writer.state() == QProcess::Running) {
            writer.waitForReadyRead(10);
            output += writer.readAllStandardOutput();
        }
        ASSERT_EQ(writer.state(), QProcess::Running) << writer.readAllStandardError().toStdString();
        writer.kill(); // SIGKILL
        ASSERT_TRUE(writer.waitForFinished(10000));
        output += writer.readAllStandardOutput();
        int committed = 0;
        for (const QByteArray &line : output.split('\n'))
            if (line.startsWith("committed "))
                committed = qMax(committed, line.mid(10).toInt());
        ASSERT_GT(committed, 0);

        std::unique_ptr<SqlConnection> conn = SqlConnection::openSqlite(file);
        EXPECT_EQ(conn->selectValue(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        // Every transaction reported as committed is there with all its rows; a later one is whole or absent.
        QSqlQuery q = conn->select(QStringLiteral("SELECT Cislo, COUNT(*) FROM sznCisla GROUP BY Cislo ORDER BY Cislo"));
        int n = 0;
        while (q.next()) {
            EXPECT_EQ(q.value(0).toInt(), ++n);
            EXPECT_EQ(q.value(1).toInt(), Rows) << "transaction " << n;
        }
        EXPECT_GE(n, committed);
        EXPECT_LE(n, committed + 1);
    }
}

TEST(SqliteConnection, RunsWithWriteAheadLogAndFullSync)
{
    QTemporaryDir dir;
    std::unique_ptr<SqlConnection> conn = SqlConnection::openSqlite(dir.filePath(QStringLiteral("t.sqlite")));
    EXPECT_EQ(conn->selectValue(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    EXPECT_EQ(conn->selectValue(QStringLiteral("PRAGMA synchronous")).toInt(), 2); // FULL
}

TEST(SqliteConnection, SizesThePageCacheAndMapsALocalFile)
{
    QTemporaryDir dir;
    std::unique_ptr<SqlConnection> conn = SqlConnection::openSqlite(dir.filePath(QStringLiteral("t.sqlite")));
    // A negative cache size counts KiB; the engine's default is 2000 KiB.
    EXPECT_EQ(conn->selectValue(QStringLiteral("PRAGMA cache_size")).toLongLong(),
              -SqlSqliteDialect::MinPageCacheBytes / 1024);
    EXPECT_EQ(conn->selectValue(QStringLiteral("PRAGMA mmap_size")).toLongLong(), SqlSqliteDialect::MemoryMapBytes)
        << "a temporary folder is on this machine";
}

TEST(SqliteConnection, NetworkFileSystemsAreNotMapped)
{
    const struct {
        const char *type;
        bool network;
    } cases[] = {{"ext4", false}, {"xfs", false},  {"btrfs", false},     {"tmpfs", false},      {"overlay", false},
                 {"fuseblk", false}, {"nfs", true}, {"NFS4", true},      {"cifs", true},        {"smb3", true},
                 {"9p", true},    {"fuse", true},   {"fuse.sshfs", true}, {"fuse.rclone", true}, {"ceph", true}};
    for (const auto &c : cases)
        EXPECT_EQ(SqlSqliteDialect::isNetworkFileSystem(c.type), c.network) << c.type;
}

// A file system without the shared memory that write-ahead logging needs (a network share, for one): while
// it exists, the engine opens files through the platform's own file access with the shared-memory methods
// taken away, and refuses the log as it does on such a file system.
class FileSystemWithoutSharedMemory
{
public:
    FileSystemWithoutSharedMemory()
    {
        m_real = sqlite3_vfs_find(nullptr);
        m_vfs = *m_real;
        m_vfs.zName = "kolmar-no-shared-memory";
        m_vfs.pAppData = this;
        m_vfs.xOpen = &FileSystemWithoutSharedMemory::open;
        sqlite3_vfs_register(&m_vfs, 1);
    }
    ~FileSystemWithoutSharedMemory()
    {
        sqlite3_vfs_unregister(&m_vfs);
        sqlite3_vfs_register(m_real, 1);
    }
    FileSystemWithoutSharedMemory(const FileSystemWithoutSharedMemory &) = delete;
    FileSystemWithoutSharedMemory &operator=(const FileSystemWithoutSharedMemory &) = delete;

private:
    static int open(sqlite3_vfs *vfs, const char *name, sqlite3_file *file, int flags, int *outFlags)
    {
        auto *self = static_cast<FileSystemWithoutSharedMemory *>(vfs->pAppData);
        const int rc = self->m_real->xOpen(self->m_real, name, file, flags, outFlags);
        if (rc == SQLITE_OK && file->pMethods) {
            self->m_methods = *file->pMethods;
            self->m_methods.iVersion = 1;
            self->m_methods.xShmMap = nullptr;
            self->m_methods.xShmLock = nullptr;
            self->m_methods.xShmBarrier = nullptr;
            self->m_methods.xShmUnmap = nullptr;
            self->m_methods.xFetch = nullptr;
            self->m_methods.xUnfetch = nullptr;
            file->pMethods = &self->m_methods;
        }
        return rc;
    }

    sqlite3_vfs *m_real = nullptr;
    sqlite3_vfs m_vfs{};
    sqlite3_io_methods m_methods{};
};

QStringList g_warnings;

void keepWarning(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtWarningMsg)
        g_warnings << text;
}

// Where the log cannot be used the database keeps its rollback journal with full syncs, the log says why, and
// the database works: transactions commit and roll back, and what was committed is there when it is opened
// again.
TEST(SqliteConnection, WithoutWriteAheadLogKeepsTheRollbackJournalAndSaysWhy)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("share.sqlite"));
    {
        FileSystemWithoutSharedMemory fileSystem;
        g_warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
        std::unique_ptr<SqlConnection> conn = SqlConnection::openSqlite(file);
        qInstallMessageHandler(previous);

        ASSERT_EQ(g_warnings.size(), 1) << qPrintable(g_warnings.join('\n'));
        EXPECT_TRUE(g_warnings[0].contains(file)) << qPrintable(g_warnings[0]);
        EXPECT_TRUE(g_warnings[0].contains(QStringLiteral("keeps its rollback journal"))) << qPrintable(g_warnings[0]);
        EXPECT_TRUE(g_warnings[0].contains(QStringLiteral("kept journal mode \"delete\""))) << qPrintable(g_warnings[0]);
        EXPECT_EQ(conn->selectValue(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));
        EXPECT_EQ(conn->selectValue(QStringLiteral("PRAGMA synchronous")).toInt(), 2); // FULL

        SqlStructure::createOrUpdate(*conn, declaredTable("sznCisla", {field("Cislo", SqlFieldType::Integer)}));
        conn->transactionStart();
        for (int i = 1; i <= 3; ++i)
            conn->exec(QStringLiteral("INSERT INTO sznCisla (Cislo) VALUES (?)"), {i});
        conn->transactionCommit();
        conn->transactionStart();
        conn->exec(QStringLiteral("INSERT INTO sznCisla (Cislo) VALUES (?)"), {99});
        conn->transactionRollback();
        EXPECT_EQ(conn->selectValue(QStringLiteral("SELECT SUM(Cislo) FROM sznCisla")).toInt(), 6);
        EXPECT_FALSE(QFile::exists(file + QStringLiteral("-wal")));
        conn.reset();
        std::unique_ptr<SqlConnection> again = SqlConnection::openSqlite(file);
        EXPECT_EQ(again->selectValue(QStringLiteral("SELECT SUM(Cislo) FROM sznCisla")).toInt(), 6);
        EXPECT_EQ(again->selectValue(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }
}

TEST(SqliteConnection, WaitsTenSecondsForAnotherConnectionsLock)
{
    QTemporaryDir dir;
    std::unique_ptr<SqlConnection> conn = SqlConnection::openSqlite(dir.filePath(QStringLiteral("t.sqlite")));
    EXPECT_EQ(SqlSqliteDialect::BusyTimeoutMs, 10000);
    EXPECT_EQ(conn->selectValue(QStringLiteral("PRAGMA busy_timeout")).toInt(), SqlSqliteDialect::BusyTimeoutMs);
}

} // namespace
