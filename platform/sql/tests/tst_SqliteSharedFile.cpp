// Two programs on one embedded database (koAdmin beside koKlient): a write transaction waits for the other
// program's instead of failing with "database is locked".
#include "SqlConnection.h"
#include "SqlSqliteClient.h"
#include "SqlSqliteDialect.h"
#include "SqlSqliteMap.h"
#include "SqlStructure.h"
#include "SqlTestFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QStorageInfo>
#include <QSqlDriver>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <memory>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#endif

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
    // The other program runs into the lock meanwhile and must still be waiting, not have given up.
    EXPECT_FALSE(writer->waitForFinished(1500)) << writer->readAllStandardError().toStdString();
    conn->transactionCommit();
    expectNoFailure(*writer, QStringLiteral("druhý"));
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
    // The map as the connection decides it from the type of the folder's file system, which is known wherever
    // the kernel reports it, whether or not the mount table shows the folder.
    const QByteArray type = SqlSqliteDialect::fileSystemTypeOf(dir.path());
#ifdef __linux__
    EXPECT_FALSE(type.isEmpty());
#endif
    EXPECT_EQ(conn->selectValue(QStringLiteral("PRAGMA mmap_size")).toLongLong(),
              SqlSqliteDialect::mapsFilesOn(type) ? SqlSqliteDialect::MemoryMapBytes : 0)
        << type.constData();
}

// Where the mount table doesn't show a folder (a chroot, a container whose table names other paths), its file
// system's type is the one the kernel reports for the folder itself: the same verdict, local or network, as
// the mount table's where it shows the folder. A folder that doesn't exist has no type, and is not mapped.
TEST(SqliteConnection, AFolderTheMountTableDoesNotShowHasTheTypeTheKernelReports)
{
#ifndef __linux__
    GTEST_SKIP() << "the kernel is asked on Linux only";
#else
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray kernel = SqlSqliteDialect::fileSystemTypeOf(dir.path(), QStorageInfo());
    ASSERT_FALSE(kernel.isEmpty());
    const QStorageInfo mountTable(dir.path());
    if (mountTable.isValid()) {
        EXPECT_EQ(SqlSqliteDialect::mapsFilesOn(kernel), SqlSqliteDialect::mapsFilesOn(mountTable.fileSystemType()))
            << kernel.constData() << " / " << mountTable.fileSystemType().constData();
    }
    EXPECT_EQ(SqlSqliteDialect::fileSystemTypeOf(dir.filePath(QStringLiteral("gone")), QStorageInfo()), QByteArray());
    EXPECT_FALSE(SqlSqliteDialect::mapsFilesOn(QByteArray()));
#endif
}

// The kernel's numbers of the file systems: the network ones are not mapped, the local ones and those of no
// name known here are.
TEST(SqliteConnection, FileSystemNumbersOfNetworkSharesAreNotMapped)
{
    const struct {
        quint32 magic;
        const char *name;
        bool mapped;
    } cases[] = {{0xEF53, "ext4", true},        {0x58465342, "xfs", true},   {0x01021994, "tmpfs", true},
                 {0x794C7630, "overlay", true}, {0x12345678, "0x12345678", true}, {0x6969, "nfs", false},
                 {0xFF534D42, "cifs", false},   {0xFE534D42, "smb2", false}, {0x517B, "smbfs", false},
                 {0x65735546, "fuse", false},   {0x01021997, "9p", false},   {0x00C36400, "ceph", false}};
    for (const auto &c : cases) {
        EXPECT_EQ(SqlSqliteDialect::fileSystemTypeNamed(c.magic), QByteArray(c.name)) << c.name;
        EXPECT_EQ(SqlSqliteDialect::mapsFilesOn(SqlSqliteDialect::fileSystemTypeNamed(c.magic)), c.mapped) << c.name;
    }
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

// ---------------------------------------------------------------- warm-up of the memory map

// The bytes of `file` mapped into this process that are resident in its page tables (the memory maps of
// the file added up), from the system's account of the process's memory.
qint64 mappedResidentBytes(const QString &file)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray path = QFileInfo(file).canonicalFilePath().toUtf8();
    qint64 total = 0;
    bool inFile = false;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() >= 5 && words[0].contains('-') && !words[0].endsWith(':'))
            inFile = words.size() >= 6 && words[5] == path;
        else if (inFile && words.value(0) == "Rss:")
            total += words.value(1).toLongLong() * 1024;
    }
    return total;
}

// The flags the system keeps for each memory map of `file` in this process (the "VmFlags" line of each).
QList<QByteArray> mapFlags(const QString &file)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    QList<QByteArray> flags;
    if (!smaps.open(QIODevice::ReadOnly))
        return flags;
    const QByteArray path = QFileInfo(file).canonicalFilePath().toUtf8();
    bool inFile = false;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() >= 5 && words[0].contains('-') && !words[0].endsWith(':'))
            inFile = words.size() >= 6 && words[5] == path;
        else if (inFile && words.value(0) == "VmFlags:")
            flags << line.simplified().mid(9);
    }
    return flags;
}

void rawExec(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << " in " << sql;
}

// Counts, while it lives, the sleeps of the engine's waits for a lock: every connection's file system layer
// sleeps through the default one's xSleep.
class LockWaitSleeps
{
public:
    LockWaitSleeps() : m_vfs(sqlite3_vfs_find(nullptr))
    {
        s_count = 0;
        s_sleep = m_vfs->xSleep;
        m_vfs->xSleep = [](sqlite3_vfs *aVfs, int aMicroseconds) {
            ++s_count;
            return s_sleep(aVfs, aMicroseconds);
        };
    }
    ~LockWaitSleeps() { m_vfs->xSleep = s_sleep; }
    int count() const { return s_count; }
    LockWaitSleeps(const LockWaitSleeps &) = delete;
    LockWaitSleeps &operator=(const LockWaitSleeps &) = delete;

private:
    static inline int s_count = 0;
    static inline int (*s_sleep)(sqlite3_vfs *, int) = nullptr;
    sqlite3_vfs *m_vfs;
};

// A database file of 4,000 rows of 2,000 bytes, its log moved into it.
class SqliteWarmUp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_file = m_dir.filePath(QStringLiteral("warm.sqlite"));
        sqlite3 *db = open();
        rawExec(db, "PRAGMA journal_mode=WAL");
        rawExec(db, "CREATE TABLE t(x BLOB)");
        rawExec(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
                    "INSERT INTO t SELECT randomblob(2000) FROM n");
        rawExec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
        m_size = QFileInfo(m_file).size();
    }
    void TearDown() override
    {
        m_client.reset();
        for (sqlite3 *db : m_open)
            sqlite3_close(db);
        if (QSqlDatabase::contains(m_name)) {
            QSqlDatabase::database(m_name, false).close();
            QSqlDatabase::removeDatabase(m_name);
        }
    }
    // A connection of its own through the engine's library.
    sqlite3 *open()
    {
        sqlite3 *db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(m_file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
                  SQLITE_OK);
        sqlite3_busy_timeout(db, SqlSqliteDialect::BusyTimeoutMs);
        m_open.push_back(db);
        return db;
    }
    // The engine's client on a connection of Qt's driver set up as the layer sets up its own (memory map
    // included); `handle` gets its engine connection.
    SqlClient &client(sqlite3 *&handle)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(m_file);
        db.setConnectOptions(SqlSqliteDialect().connectOptions());
        EXPECT_TRUE(db.open());
        handle = *static_cast<sqlite3 *const *>(db.driver()->handle().constData());
        m_client = SqlSqliteDialect().createClient(db);
        return *m_client;
    }
    // Whether a connection maps the file: what the connection decides from the type of the folder's file system.
    // A test of the map on a folder not mapped (a temporary folder on a network share) checks that the
    // connection has no map, and is skipped.
    bool mapped()
    {
        const QByteArray type = SqlSqliteDialect::fileSystemTypeOf(m_dir.path());
        if (SqlSqliteDialect::mapsFilesOn(type))
            return true;
        sqlite3 *db = nullptr;
        EXPECT_FALSE(client(db).warmUpStep()) << "nothing is mapped on " << type.constData();
        return false;
    }
    static int steps(SqlClient &client)
    {
        int n = 1;
        while (client.warmUpStep() && n < 1000)
            ++n;
        return n;
    }

    QTemporaryDir m_dir;
    QString m_file;
    const QString m_name = QStringLiteral("warmUpTest");
    qint64 m_size = 0;
    std::vector<sqlite3 *> m_open;
    std::unique_ptr<SqlClient> m_client;
};

TEST_F(SqliteWarmUp, TouchesTheWholeMappedFileInSteps)
{
#ifndef __linux__
    GTEST_SKIP() << "the warm-up touches memory maps on Linux only";
#endif
    if (!mapped())
        GTEST_SKIP() << "the connection doesn't map a file in the temporary folder";
    ASSERT_GT(m_size, 3 * SqlSqliteClient::WarmUpSliceBytes);
    sqlite3 *db = nullptr;
    SqlClient &warm = client(db);
    EXPECT_LT(mappedResidentBytes(m_file), m_size / 2) << "nothing has read the table yet";
    EXPECT_EQ(steps(warm), int((m_size + SqlSqliteClient::WarmUpSliceBytes - 1) / SqlSqliteClient::WarmUpSliceBytes));
    EXPECT_GE(mappedResidentBytes(m_file), m_size * 9 / 10);
    EXPECT_FALSE(warm.warmUpStep()) << "once over, the warm-up stays over";
}

TEST_F(SqliteWarmUp, AFileWithoutMemoryMapHasNothingToWarm)
{
    sqlite3 *db = nullptr;
    SqlClient &warm = client(db);
    rawExec(db, "PRAGMA mmap_size=0"); // as on a network share
    EXPECT_FALSE(warm.warmUpStep());
    EXPECT_EQ(mappedResidentBytes(m_file), 0);
}

// The layer's connection maps a local file with the advice for huge pages, and reads through that map what
// was written, also after another connection has grown the file past the part mapped first.
TEST_F(SqliteWarmUp, TheMemoryMapOfALocalFileIsAdvisedForHugePages)
{
#ifndef __linux__
    GTEST_SKIP() << "the advice exists on Linux only";
#endif
    if (!QFileInfo::exists(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled")))
        GTEST_SKIP() << "the system has no transparent huge pages";
    if (!mapped())
        GTEST_SKIP() << "the connection doesn't map a file in the temporary folder";
    sqlite3 *db = nullptr;
    client(db);
    ASSERT_TRUE(sqlSqliteMapsInLargePages());
    const auto readAll = [db](int &rows, qint64 &bytes) {
        sqlite3_stmt *stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT COUNT(*), SUM(LENGTH(x)), SUM(unicode(x)) FROM t", -1, &stmt, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        rows = sqlite3_column_int(stmt, 0);
        bytes = sqlite3_column_int64(stmt, 1);
        sqlite3_finalize(stmt);
    };
    int rows = 0;
    qint64 bytes = 0;
    readAll(rows, bytes);
    EXPECT_EQ(rows, 4000);
    EXPECT_EQ(bytes, 4000 * 2000);
    const QList<QByteArray> flags = mapFlags(m_file);
    ASSERT_FALSE(flags.isEmpty()) << "the file is read through a memory map";
    for (const QByteArray &map : flags)
        EXPECT_TRUE(map.split(' ').contains("hg")) << map.constData();
    rawExec(m_open.front(), "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                            "INSERT INTO t SELECT zeroblob(3000) FROM n");
    rawExec(m_open.front(), "PRAGMA wal_checkpoint(TRUNCATE)");
    readAll(rows, bytes);
    EXPECT_EQ(rows, 7000);
    EXPECT_EQ(bytes, 4000 * 2000 + 3000 * 3000);
    EXPECT_GE(mappedResidentBytes(m_file), m_size) << "the grown file is read through the map as well";
    for (const QByteArray &map : mapFlags(m_file))
        EXPECT_TRUE(map.split(' ').contains("hg")) << "mapped again when the file grew: " << map.constData();
}

// The engine falls back to reading through system calls when its map fails: the replaced call hands a failed
// map back as it came, and a map that works is a map as before.
TEST(SqliteMapHook, PassesFailedMapsBackAndMapsAsBefore)
{
#ifndef __linux__
    GTEST_SKIP() << "the advice exists on Linux only";
#else
    if (!sqlSqliteMapsInLargePages())
        GTEST_SKIP() << "the engine's VFS has no hook for its system calls";
    sqlite3_vfs *vfs = sqlite3_vfs_find(nullptr);
    ASSERT_NE(vfs, nullptr);
    using MapCall = void *(*)(void *, size_t, int, int, int, off_t);
    const auto map = reinterpret_cast<MapCall>(vfs->xGetSystemCall(vfs, "mmap"));
    ASSERT_NE(map, nullptr);
    EXPECT_NE(reinterpret_cast<void *>(map), reinterpret_cast<void *>(&::mmap)) << "the hook is in place";
    constexpr size_t Length = size_t(4) << 20;
    errno = 0;
    EXPECT_EQ(map(nullptr, Length, PROT_READ, MAP_SHARED, -1, 0), MAP_FAILED);
    EXPECT_EQ(errno, EBADF);
    void *anonymous = map(nullptr, Length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(anonymous, MAP_FAILED);
    static_cast<char *>(anonymous)[Length - 1] = 7;
    EXPECT_EQ(static_cast<char *>(anonymous)[Length - 1], 7);
    EXPECT_EQ(munmap(anonymous, Length), 0);
#endif
}

// Another program empties the table and shrinks the file between two steps: the mapping still reaches past
// the file's new end, and touching a page there would end the program with a signal.
TEST_F(SqliteWarmUp, StopsWhereAFileShrunkByAnotherConnectionEnds)
{
    if (!mapped())
        GTEST_SKIP() << "the connection doesn't map a file in the temporary folder";
    sqlite3 *db = nullptr;
    SqlClient &warm = client(db);
    ASSERT_TRUE(warm.warmUpStep());
    sqlite3 *other = open();
    rawExec(other, "DELETE FROM t WHERE rowid > 100");
    rawExec(other, "VACUUM");
    rawExec(other, "PRAGMA wal_checkpoint(TRUNCATE)");
    ASSERT_LT(QFileInfo(m_file).size(), SqlSqliteClient::WarmUpSliceBytes);
    EXPECT_FALSE(warm.warmUpStep());
    sqlite3_stmt *stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT COUNT(*), SUM(LENGTH(x)) FROM t", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 100);
    EXPECT_EQ(sqlite3_column_int(stmt, 1), 200000);
    sqlite3_finalize(stmt);
}

// With a rollback journal a writer's lock keeps readers out: the step gives up at once instead of waiting
// the ten seconds a statement waits, and the connection waits as long as before for its own statements.
TEST_F(SqliteWarmUp, NeverWaitsForAnotherConnectionsLock)
{
    rawExec(m_open.front(), "PRAGMA journal_mode=DELETE");
    sqlite3 *db = nullptr;
    SqlClient &warm = client(db);
    rawExec(db, "PRAGMA journal_mode=DELETE"); // the client asked for the log
    sqlite3 *writer = open();
    rawExec(writer, "BEGIN EXCLUSIVE");
    {
        const LockWaitSleeps sleeps;
        EXPECT_FALSE(warm.warmUpStep());
        EXPECT_EQ(sleeps.count(), 0) << "the step waited for the lock";
        // A statement that waits for the lock (a short while here) sleeps meanwhile, as the count sees.
        sqlite3 *reader = open();
        sqlite3_busy_timeout(reader, 30);
        EXPECT_EQ(sqlite3_exec(reader, "SELECT COUNT(*) FROM t", nullptr, nullptr, nullptr), SQLITE_BUSY);
        EXPECT_GT(sleeps.count(), 0);
    }
    rawExec(writer, "COMMIT");
    sqlite3_stmt *stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA busy_timeout", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), SqlSqliteDialect::BusyTimeoutMs);
    sqlite3_finalize(stmt);
}

// The connection does the steps from the event loop: not while a transaction is open, and to the end
// once it has closed; the file's pages are then mapped in this process.
TEST_F(SqliteWarmUp, TheConnectionWarmsUpWhileTheEventLoopIsFreeOutsideTransactions)
{
    if (!mapped())
        GTEST_SKIP() << "the connection doesn't map a file in the temporary folder";
    std::unique_ptr<SqlConnection> conn = SqlConnection::openSqlite(m_file);
    EXPECT_TRUE(conn->warmingUp());
    conn->transactionStart();
    conn->exec(QStringLiteral("INSERT INTO t (x) VALUES (?)"), {QByteArray(10, 'x')});
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300)
        QCoreApplication::processEvents();
    EXPECT_TRUE(conn->warmingUp());
    conn->transactionCommit();
    clock.start();
    while (conn->warmingUp() && clock.elapsed() < 120000)
        QCoreApplication::processEvents();
    EXPECT_FALSE(conn->warmingUp());
#ifdef __linux__
    EXPECT_GE(mappedResidentBytes(m_file), m_size * 9 / 10);
#endif
    EXPECT_EQ(conn->selectValue(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 4001);
}

} // namespace
