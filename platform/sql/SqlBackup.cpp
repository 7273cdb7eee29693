#include "SqlBackup.h"

#include "SqlReadAheadVfs.h"
#include "SqlStructure.h"
#include "koException.h"
#include "koSqlStrings.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QThread>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#ifdef __linux__
#include <atomic>

#include <linux/io_uring.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#endif

namespace {

// Pages copied per step of the online backup: a few tens of milliseconds of work between two progress calls.
constexpr int PagesPerStep = 2048;

QString tr(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// One raw SQLite handle, closed when it goes.
class RawDb
{
public:
    RawDb(const QString &file, int flags, const char *vfs = nullptr)
    {
        const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, flags, vfs);
        if (rc != SQLITE_OK) {
            const QString reason = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
            sqlite3_close(m_db);
            m_db = nullptr;
            throw koDBException(tr(_STR_BackupFailed).arg(file, reason));
        }
        sqlite3_busy_timeout(m_db, 10000);
        sqlite3_extended_result_codes(m_db, 1);
    }
    ~RawDb() { sqlite3_close(m_db); }
    RawDb(const RawDb &) = delete;
    RawDb &operator=(const RawDb &) = delete;

    sqlite3 *handle() const { return m_db; }
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }

    // Runs statements without results; the engine's text on failure.
    QString exec(const char *sql)
    {
        char *message = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK)
            return {};
        const QString text = message ? QString::fromUtf8(message) : error();
        sqlite3_free(message);
        return text.isEmpty() ? QStringLiteral("?") : text;
    }

    // The first column of every row of a query; `ok` false (and the engine's text in `failure`) on failure.
    QStringList column(const QString &sql, QString &failure)
    {
        QStringList values;
        sqlite3_stmt *stmt = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
            failure = error();
            return values;
        }
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const auto *value = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
            values << QString::fromUtf8(value ? value : "");
        }
        if (rc != SQLITE_DONE)
            failure = error();
        sqlite3_finalize(stmt);
        return values;
    }

private:
    sqlite3 *m_db = nullptr;
};

const char TableListSql[] = "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                            "ESCAPE '\\' ORDER BY name";

QString quoted(const QString &name)
{
    QString inner = name;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// Row counts of every table, as the handle's current read transaction sees them.
SqlBackup::RowCounts countRows(RawDb &db, const QString &file)
{
    QString failure;
    SqlBackup::RowCounts counts;
    const QStringList tables = db.column(QString::fromLatin1(TableListSql), failure);
    for (const QString &table : tables) {
        if (!failure.isEmpty())
            break;
        const QStringList n = db.column(QStringLiteral("SELECT COUNT(*) FROM ") + quoted(table), failure);
        counts.insert(table, n.value(0).toLongLong());
    }
    if (!failure.isEmpty())
        throw koDBException(tr(_STR_BackupFailed).arg(file, failure));
    return counts;
}

#ifdef __linux__
// Asks the system to write a file out to the disk and to sync it without waiting for it (an io_uring of a few
// entries: the system's own workers do it while the program goes on). Unavailable where the system refuses
// io_uring: the caller then does the same work itself, waiting.
class DiskRequests
{
public:
    DiskRequests()
    {
        io_uring_params params{};
        m_ring = int(::syscall(__NR_io_uring_setup, Entries, &params));
        if (m_ring < 0)
            return;
        m_params = params;
        m_sqLength = params.sq_off.array + params.sq_entries * sizeof(unsigned);
        m_cqLength = params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe);
        m_sqesLength = params.sq_entries * sizeof(io_uring_sqe);
        m_sq = map(m_sqLength, IORING_OFF_SQ_RING);
        m_cq = map(m_cqLength, IORING_OFF_CQ_RING);
        m_sqes = static_cast<io_uring_sqe *>(map(m_sqesLength, IORING_OFF_SQES));
        if (!m_sq || !m_cq || !m_sqes)
            close();
    }
    ~DiskRequests() { close(); }
    DiskRequests(const DiskRequests &) = delete;
    DiskRequests &operator=(const DiskRequests &) = delete;

    // Starts writing the file's changed pages out (sync_file_range) and, unless a sync is still on its way, a
    // sync of what was written so far: the disk's own cache is emptied while the copy goes on, not all at the
    // end. False when it could not be asked (the caller writes out itself).
    bool startWriteOut(int fd)
    {
        if (!usable())
            return false;
        collect();
        if (m_pending + 2 > Entries)
            return true; // enough is on its way
        if (!submit(fd, IORING_OP_SYNC_FILE_RANGE, WriteOut, false))
            return false;
        if (m_syncs == 0)
            submit(fd, IORING_OP_FSYNC, Sync, false);
        return true;
    }

    // Starts the final sync of the file, after every request before it. False when it could not be asked.
    bool startSync(int fd) { return usable() && submit(fd, IORING_OP_FSYNC, Sync, true); }

    // Waits for every sync asked: 0, or the system's error number of the first that failed (a failed write is
    // reported once, to whichever sync comes first after it). `waiting` is called every tenth of a second of
    // the wait (a slow disk may take long) and may cancel with false (-1 then).
    int waitForSyncs(const std::function<bool()> &waiting)
    {
        while (m_syncs > 0) {
            pollfd ring{m_ring, POLLIN, 0};
            if (::poll(&ring, 1, 100) < 0 && errno != EINTR)
                return errno;
            collect();
            if (m_syncs > 0 && waiting && !waiting())
                return -1;
        }
        return m_syncFailure;
    }

private:
    static constexpr unsigned Entries = 8;
    static constexpr __u64 WriteOut = 1;
    static constexpr __u64 Sync = 2;

    bool usable() const { return m_ring >= 0 && !m_broken; }

    void *map(size_t length, off_t offset)
    {
        void *p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, m_ring, offset);
        return p == MAP_FAILED ? nullptr : p;
    }

    template<typename T> T *at(void *ring, __u32 offset)
    {
        return reinterpret_cast<T *>(static_cast<char *>(ring) + offset);
    }

    bool submit(int fd, __u8 opcode, __u64 what, bool afterEverything)
    {
        auto *tail = at<std::atomic<unsigned>>(m_sq, m_params.sq_off.tail);
        const unsigned mask = *at<unsigned>(m_sq, m_params.sq_off.ring_mask);
        const unsigned slot = tail->load(std::memory_order_relaxed) & mask;
        io_uring_sqe &entry = m_sqes[slot];
        std::memset(&entry, 0, sizeof entry);
        entry.opcode = opcode;
        entry.fd = fd;
        // Done by the system's workers (the calls block).
        entry.flags = IOSQE_ASYNC | (afterEverything ? IOSQE_IO_DRAIN : 0);
        entry.user_data = what;
        if (opcode == IORING_OP_SYNC_FILE_RANGE)
            entry.sync_range_flags = SYNC_FILE_RANGE_WRITE;
        at<unsigned>(m_sq, m_params.sq_off.array)[slot] = slot;
        tail->store(tail->load(std::memory_order_relaxed) + 1, std::memory_order_release);
        if (::syscall(__NR_io_uring_enter, m_ring, 1, 0, 0, nullptr, 0) != 1) {
            // Nothing more is asked; what is on its way is still waited for.
            m_broken = true;
            return false;
        }
        ++m_pending;
        if (what == Sync)
            ++m_syncs;
        return true;
    }

    // Takes the answers that have come.
    void collect()
    {
        auto *head = at<std::atomic<unsigned>>(m_cq, m_params.cq_off.head);
        const unsigned tail = at<std::atomic<unsigned>>(m_cq, m_params.cq_off.tail)->load(std::memory_order_acquire);
        const unsigned mask = *at<unsigned>(m_cq, m_params.cq_off.ring_mask);
        unsigned h = head->load(std::memory_order_relaxed);
        for (; h != tail; ++h) {
            const io_uring_cqe &answer = at<io_uring_cqe>(m_cq, m_params.cq_off.cqes)[h & mask];
            if (answer.user_data == Sync) {
                --m_syncs;
                // A system that cannot do the request (an older one) is no failed write: the final fsync
                // waits then.
                const int failure = -answer.res;
                if (failure > 0 && failure != EINVAL && failure != EOPNOTSUPP && m_syncFailure == 0)
                    m_syncFailure = failure;
            }
            --m_pending;
        }
        head->store(h, std::memory_order_release);
    }

    void close()
    {
        if (m_sqes)
            ::munmap(m_sqes, m_sqesLength);
        if (m_cq)
            ::munmap(m_cq, m_cqLength);
        if (m_sq)
            ::munmap(m_sq, m_sqLength);
        m_sq = m_cq = nullptr;
        m_sqes = nullptr;
        if (m_ring >= 0)
            ::close(m_ring);
        m_ring = -1;
    }

    int m_ring = -1;
    io_uring_params m_params{};
    void *m_sq = nullptr;
    void *m_cq = nullptr;
    io_uring_sqe *m_sqes = nullptr;
    size_t m_sqLength = 0;
    size_t m_cqLength = 0;
    size_t m_sqesLength = 0;
    unsigned m_pending = 0;
    unsigned m_syncs = 0;
    int m_syncFailure = 0;
    bool m_broken = false;
};
#endif

// The copy's file from before its first page is written until its data are on the disk. The disk writes while
// the copy goes on and while it is checked (the system is asked to write out and to sync without the program
// waiting), so that little is left to wait for at the end. Every request and the final wait are on this one
// descriptor: a failed write to the disk is reported to it whoever started that write.
class DiskWriter
{
public:
    DiskWriter() = default;
    ~DiskWriter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    DiskWriter(const DiskWriter &) = delete;
    DiskWriter &operator=(const DiskWriter &) = delete;

    // Takes the file once it exists, before anything is written into it.
    void open(const QString &file)
    {
        m_file = file;
        m_fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0)
            throw koDBException(tr(_STR_BackupFailed).arg(file, QString::fromLocal8Bit(std::strerror(errno))));
    }

    // Starts writing what has been written into the file so far to the disk.
    void start()
    {
#ifdef __linux__
        if (m_fd >= 0 && !m_requests.startWriteOut(m_fd))
            ::sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    }

    // The file is complete: starts its sync, to be waited for by finish().
    void startSync()
    {
#ifdef __linux__
        if (m_fd >= 0)
            m_requests.startSync(m_fd);
#endif
    }

    // Waits until every byte of the file is on the disk; koDBException when the system reports a failed write.
    // The progress callback is called now and then while the disk is waited for (`recordsDone` equal to
    // `recordCount`, as at the check's end) and may cancel with false.
    void finish(const SqlProgressFn &progress = {})
    {
        if (m_fd < 0)
            return;
        int failure = 0;
#ifdef __linux__
        SqlProgress info;
        info.recordCount = info.recordsDone = 1;
        failure = m_requests.waitForSyncs([&progress, &info] { return !progress || progress(info); });
        if (failure < 0)
            throw koDBException(tr(_STR_Cancelled));
#endif
        if (failure == 0) {
            // Nothing or little is left by now; this also covers a system without the sync ahead.
            while (::fsync(m_fd) != 0) {
                if (errno != EINTR) {
                    failure = errno;
                    break;
                }
            }
        }
        if (failure != 0)
            throw koDBException(tr(_STR_BackupFailed).arg(m_file, QString::fromLocal8Bit(std::strerror(failure))));
    }

private:
    QString m_file;
    int m_fd = -1;
#ifdef __linux__
    DiskRequests m_requests;
#endif
};

// The copy of an SQLite file through the engine's online backup.
SqlBackup::RowCounts copySqliteFile(const QString &sourceFile, const QString &targetFile,
                                    const SqlProgressFn &progress, DiskWriter &disk);
// The copy of a server's tables into a new SQLite file.
SqlBackup::RowCounts copyTables(SqlConnection &source, const QString &targetFile, const SqlProgressFn &progress,
                                DiskWriter &disk);

SqlBackup::RowCounts copyInto(SqlConnection &source, const QString &targetFile, const SqlProgressFn &progress,
                              DiskWriter &disk)
{
    if (source.dialect().driverName() == QLatin1String("QSQLITE"))
        return copySqliteFile(source.databaseName(), targetFile, progress, disk);
    return copyTables(source, targetFile, progress, disk);
}

} // namespace

SqlBackup::RowCounts SqlBackup::copyToSqlite(SqlConnection &source, const QString &targetFile,
                                             const SqlProgressFn &progress)
{
    DiskWriter disk;
    const RowCounts counts = copyInto(source, targetFile, progress, disk);
    disk.finish();
    return counts;
}

namespace {

// The damage the engine's quick check finds in an SQLite database file (its first lines), empty when it finds
// none or the file can't be checked.
QString sqliteDamage(const QString &file)
{
    try {
        RawDb db(file, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
        QString failure;
        const QStringList problems = db.column(QStringLiteral("PRAGMA quick_check"), failure);
        if (!failure.isEmpty())
            return failure;
        return problems == QStringList{QStringLiteral("ok")} ? QString() : problems.mid(0, 5).join(QLatin1Char('\n'));
    } catch (const koDBException &) {
        return {};
    }
}

} // namespace

QString SqlBackup::copyFileAside(SqlConnection &source, const QString &suffix)
{
    if (source.dialect().driverName() != QLatin1String("QSQLITE"))
        return {};
    const QString file = source.databaseName();
    const QString aside = file + suffix;
    for (const char *part : {"", "-wal"}) {
        const QString from = file + QLatin1String(part);
        const QString to = aside + QLatin1String(part);
        if (!QFileInfo::exists(from))
            continue;
        QFile::remove(to);
        if (!QFile::copy(from, to))
            throw koDBException(tr(_STR_BackupFailed).arg(to, QString::fromLocal8Bit(std::strerror(errno))));
        QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
    }
    return aside;
}

SqlBackup::RowCounts SqlBackup::copyAndVerify(SqlConnection &source, const QString &targetFile,
                                              const SqlProgressFn &progress)
{
    // A copy that fails is the source's fault when the source itself is damaged: the message names it, so
    // that the administrator repairs the data instead of trying other folders.
    const QString sourceFile =
        source.dialect().driverName() == QLatin1String("QSQLITE") ? source.databaseName() : QString();
    const auto blameTheDamagedSource = [&sourceFile] {
        if (sourceFile.isEmpty())
            return;
        const QString damage = sqliteDamage(sourceFile);
        if (!damage.isEmpty())
            throw koDBException(tr(_STR_BackupSourceDamaged).arg(sourceFile, damage));
    };
    DiskWriter disk;
    RowCounts counts;
    try {
        counts = copyInto(source, targetFile, progress, disk);
        // The disk goes on writing the copy out while the check reads it back from the system's cache.
        verify(targetFile, counts, progress);
    } catch (const koDBException &e) {
        if (e.Message() != tr(_STR_Cancelled))
            blameTheDamagedSource();
        throw;
    }
    disk.finish(progress);
    return counts;
}

namespace {

SqlBackup::RowCounts copySqliteFile(const QString &sourceFile, const QString &targetFile,
                                    const SqlProgressFn &progress, DiskWriter &disk)
{
    SqlBackup::RowCounts counts;
    {
        // A connection of its own, so that the program's connection keeps working while the copy runs.
        // Its pages are read in the order of the file: read ahead (see verify()).
        RawDb src(sourceFile, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, sqlReadAheadVfsName());
        // The read transaction stays open across every step: the copy is of this one moment, and the commits
        // of others (which go to the log file) never make the engine start the copy again.
        if (const QString failure = src.exec("BEGIN"); !failure.isEmpty())
            throw koDBException(tr(_STR_BackupFailed).arg(targetFile, failure));
        counts = countRows(src, targetFile);

        // Pages are written from the first to the last: gathered into large writes.
        RawDb dst(targetFile, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, sqlWriteBehindVfsName());
        disk.open(targetFile);
        // The file only becomes the copy once it has been checked and renamed: no journal is needed while it is
        // written; the data reaches the disk at the end.
        dst.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF");
        sqlite3_backup *backup = sqlite3_backup_init(dst.handle(), "main", src.handle(), "main");
        if (!backup)
            throw koDBException(tr(_STR_BackupFailed).arg(targetFile, dst.error()));
        SqlProgress info;
        info.tableName = QFileInfo(sourceFile).fileName();
        info.tableCount = 1;
        int rc = SQLITE_OK;
        bool cancelled = false;
        while (true) {
            rc = sqlite3_backup_step(backup, PagesPerStep);
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
                QThread::msleep(20);
                continue;
            }
            if (rc != SQLITE_OK && rc != SQLITE_DONE)
                break;
            disk.start();
            info.recordCount = sqlite3_backup_pagecount(backup);
            info.recordsDone = info.recordCount - sqlite3_backup_remaining(backup);
            if (progress && !progress(info)) {
                cancelled = true;
                break;
            }
            if (rc == SQLITE_DONE)
                break;
        }
        sqlite3_backup_finish(backup);
        src.exec("COMMIT");
        if (cancelled)
            throw koDBException(tr(_STR_Cancelled));
        if (rc != SQLITE_DONE)
            throw koDBException(tr(_STR_BackupFailed).arg(targetFile, QString::fromUtf8(sqlite3_errstr(rc))));
    }
    {
        // The pages came with the source's header, which may name the write-ahead log: the copy becomes one
        // plain file again.
        // The disk is waited for once, at the end (DiskWriter), not at each change of the header here.
        RawDb dst(targetFile, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
        if (const QString failure = dst.exec("PRAGMA synchronous=OFF; PRAGMA journal_mode=DELETE"); !failure.isEmpty())
            throw koDBException(tr(_STR_BackupFailed).arg(targetFile, failure));
    }
    disk.startSync();
    return counts;
}

SqlBackup::RowCounts copyTables(SqlConnection &source, const QString &targetFile, const SqlProgressFn &progress,
                                DiskWriter &disk)
{
    SqlBackup::RowCounts counts;
    // A session of its own: the program's connection keeps its transactions, and this one sees one moment.
    std::unique_ptr<SqlConnection> src = source.openAnother();
    src->execDirect(QStringLiteral("START TRANSACTION ISOLATION LEVEL REPEATABLE READ READ ONLY"));
    const SqlDialect &sd = src->dialect();
    {
        std::unique_ptr<SqlConnection> dst = SqlConnection::openSqlite(targetFile);
        disk.open(targetFile);
        const SqlDialect &dd = dst->dialect();
        dst->execDirect(QStringLiteral("PRAGMA synchronous=OFF"));
        const QStringList tables = src->tableNames();
        SqlProgress info;
        info.tableCount = int(tables.size());
        for (const QString &table : tables) {
            info.tableName = table;
            info.tableDone = false;
            info.recordsDone = 0;
            const TableSchema schema = SqlStructure::schemaOf(*src, table);
            info.recordCount = src->selectValue(QStringLiteral("SELECT COUNT(*) FROM ") + sd.quote(table)).toLongLong();
            if (progress && !progress(info))
                sqlRaise(tr(_STR_Cancelled));
            dst->execDirect(dd.createTableSql(schema));
            for (const QString &sql : dd.createIndexesSql(schema))
                dst->execDirect(sql);

            QStringList columns;
            QStringList marks;
            for (const SqlFieldSchema &f : schema.fields) {
                columns << sd.quote(f.name);
                marks << QStringLiteral("?");
            }
            const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(dd.quote(table), columns.join(QStringLiteral(", ")),
                                            marks.join(QStringLiteral(", ")));
            dst->transactionStart();
            QSqlQuery rows = src->select(QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")),
                                                                               sd.quote(table)));
            qint64 copied = 0;
            QVariantList values;
            while (rows.next()) {
                values.clear();
                for (int i = 0; i < schema.fields.size(); ++i) {
                    const SqlFieldType type = schema.fields.at(i).type;
                    values << dd.toDb(type, sd.fromDb(type, rows.value(i)));
                }
                dst->exec(insert, values);
                if (++copied % 5000 == 0 && progress) {
                    info.recordsDone = copied;
                    if (!progress(info)) {
                        rows.finish();
                        dst->transactionRollback();
                        sqlRaise(tr(_STR_Cancelled));
                    }
                }
            }
            rows.finish();
            if (const SqlFieldSchema *autoInc = schema.autoIncField())
                dd.setAutoIncCounter(*dst, table, autoInc->name, sd.autoIncCounter(*src, table, autoInc->name));
            dst->transactionCommit();
            disk.start();
            counts.insert(dd.storedName(table), copied);
            info.recordsDone = copied;
            info.tableDone = true;
            ++info.tablesDone;
            if (progress && !progress(info))
                sqlRaise(tr(_STR_Cancelled));
        }
        src->execDirect(QStringLiteral("COMMIT"));
    }
    {
        RawDb dst(targetFile, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
        if (const QString failure = dst.exec("PRAGMA synchronous=OFF; PRAGMA journal_mode=DELETE"); !failure.isEmpty())
            throw koDBException(tr(_STR_BackupFailed).arg(targetFile, failure));
    }
    disk.startSync();
    return counts;
}

} // namespace

void SqlBackup::verify(const QString &copyFile, const RowCounts &expected, const SqlProgressFn &progress)
{
    // The check reads every page once, mostly in the order of the file: read ahead a megabyte at a time rather
    // than one system call per page (the plain reading took most of the check's time).
    RawDb db(copyFile, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, sqlReadAheadVfsName());
    // The check is one statement: the progress is told as it reads, about as often as by the copy's steps.
    struct Watch
    {
        const SqlProgressFn *progress;
        SqlProgress info;
        long long told = -1;
        bool cancelled = false;
    } watch{&progress, {}};
    const auto observe = [](void *context, long long bytesRead, long long fileSize) {
        auto *w = static_cast<Watch *>(context);
        if (w->told >= 0 && bytesRead - w->told < PagesPerStep * 4096LL)
            return true;
        w->told = bytesRead;
        w->info.recordCount = fileSize;
        w->info.recordsDone = std::min(bytesRead, fileSize);
        w->cancelled = !(*w->progress)(w->info);
        return !w->cancelled;
    };
    if (progress)
        sqlReadAheadObserve(db.handle(), observe, &watch);
    QString failure;
    const QStringList problems = db.column(QStringLiteral("PRAGMA quick_check"), failure);
    sqlReadAheadObserve(db.handle(), nullptr, nullptr);
    if (watch.cancelled)
        throw koDBException(tr(_STR_Cancelled));
    if (!failure.isEmpty())
        throw koDBException(tr(_STR_BackupDamaged).arg(copyFile, failure));
    if (problems != QStringList{QStringLiteral("ok")})
        throw koDBException(tr(_STR_BackupDamaged).arg(copyFile, problems.mid(0, 5).join(QLatin1Char('\n'))));
    const RowCounts found = countRows(db, copyFile);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // Stored names differ only in case between the engines; SQLite matches them without it.
        qint64 rows = -1;
        for (auto f = found.cbegin(); f != found.cend(); ++f) {
            if (f.key().compare(it.key(), Qt::CaseInsensitive) == 0)
                rows = f.value();
        }
        if (rows < 0)
            throw koDBException(tr(_STR_BackupDamaged).arg(copyFile, tr(_STR_BackupTableMissing).arg(it.key())));
        if (rows != it.value())
            throw koDBException(tr(_STR_BackupDamaged)
                                    .arg(copyFile, tr(_STR_BackupRowsDiffer)
                                                       .arg(it.key(), QString::number(rows), QString::number(it.value()))));
    }
}
