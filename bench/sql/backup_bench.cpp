// The backup of a large SQLite database against copying the closed file, in the same run.
// - CopyClosedFile (the baseline): the database file copied as cp copies it (copy_file_range: the system copies
//   from cache to cache, no buffer in the program) and synced to disk, as the backup's copy is;
// - CopyClosedFileReadWrite: the same copied 1 MiB at a time through a buffer (read/write), synced: for comparison;
// - SqlBackupCopy: SqlBackup::copyToSqlite, the engine's online backup with one read transaction held, into a
//   new file synced to disk (what a backup writes);
// - SqlBackupCopyAndVerify: SqlBackup::copyAndVerify, as the backup command runs it: the same copy, the disk
//   writing it out and syncing it while the copy goes on and while SqlBackup::verify reads it back (the
//   engine's integrity check of the copy and the row count of every table), then the wait until it is on the
//   disk; copy_ms, check_ms and sync_ms tell the three apart;
// - SqlBackupCopyThenVerify: copyToSqlite (synced) and then verify: the check after the wait for the disk;
// - SqlBackupCopyAndPlainCheck: copyToSqlite, then the same check on a plainly opened connection (default
//   cache, one system call per page read): what the check cost before it read ahead.
// "ratio" in the report: time over the baseline's. The database has KOLMAR_BENCH_BACKUP_MB megabytes (1024 by
// default) of rows with a 4 KiB blob and two indexes, made once per run in a temporary folder. The source is
// read from the system's cache in every case (it was just written, and the baseline reads it first), unless
// KOLMAR_BENCH_BACKUP_COLD=1: then the system drops the source's pages from its cache before each copy, and
// every copy reads it from the disk.
#include "SqlBackup.h"
#include "SqlConnection.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {

QTemporaryDir &tempDir()
{
    static QTemporaryDir dir;
    return dir;
}

QString sourceFile()
{
    return tempDir().filePath(QStringLiteral("zdroj.sqlite"));
}

QString targetFile()
{
    return tempDir().filePath(QStringLiteral("kopie.sqlite"));
}

double &baselineSeconds()
{
    static double seconds = 0;
    return seconds;
}

// Makes the source database once: rows of about 4.2 KiB until the file has the size asked for.
void ensureSource()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    const qint64 megabytes = std::max(16L, std::strtol(qgetenv("KOLMAR_BENCH_BACKUP_MB").isEmpty()
                                                           ? "1024"
                                                           : qgetenv("KOLMAR_BENCH_BACKUP_MB").constData(),
                                                       nullptr, 10));
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(sourceFile()).constData(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF;"
                 "CREATE TABLE tblZaci (ID INTEGER PRIMARY KEY AUTOINCREMENT, Cislo INTEGER, Jmeno TEXT, Data BLOB);"
                 "CREATE INDEX tblZaci_idxCislo ON tblZaci (Cislo); CREATE INDEX tblZaci_idxJmeno ON tblZaci (Jmeno);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO tblZaci (Cislo, Jmeno, Data) VALUES (?, ?, ?)", -1, &insert, nullptr);
    std::vector<char> blob(4096);
    const qint64 rows = megabytes * 1024 * 1024 / 4300;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (qint64 i = 0; i < rows; ++i) {
        for (size_t b = 0; b < blob.size(); b += 64)
            blob[b] = char(i + b);
        const QByteArray name = QByteArrayLiteral("Žák číslo ") + QByteArray::number(i * 7919 % rows);
        sqlite3_bind_int64(insert, 1, i % 1000);
        sqlite3_bind_text(insert, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(insert, 3, blob.data(), int(blob.size()), SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        if (i % 20000 == 19999) {
            sqlite3_exec(db, "COMMIT; BEGIN", nullptr, nullptr, nullptr);
        }
    }
    sqlite3_exec(db, "COMMIT; PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

// The closed file copied as cp copies it: the system copies the bytes itself (cp falls back to read/write where
// copy_file_range is refused, as here too).
void copyFile(const QString &from, const QString &to, bool readWrite)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY);
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char> buffer(1 << 20);
    ssize_t n = 0;
    if (!readWrite) {
        while ((n = ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0)) > 0) {
        }
    }
    if (readWrite || n < 0) {
        ::lseek(in, 0, SEEK_SET);
        ::lseek(out, 0, SEEK_SET);
        while ((n = ::read(in, buffer.data(), buffer.size())) > 0) {
            if (::write(out, buffer.data(), size_t(n)) != n)
                break;
        }
    }
    ::fsync(out);
    ::close(in);
    ::close(out);
}

// With KOLMAR_BENCH_BACKUP_COLD=1, the source's pages leave the system's cache (they are all on the disk).
void evictSource()
{
    if (qgetenv("KOLMAR_BENCH_BACKUP_COLD") != "1")
        return;
    const int fd = ::open(QFile::encodeName(sourceFile()).constData(), O_RDONLY);
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

void prepareTarget()
{
    QFile::remove(targetFile());
    const int fd = ::open(QFile::encodeName(targetFile()).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ::close(fd);
}

void reportRatio(benchmark::State &state, double seconds)
{
    state.counters["MiB"] = double(QFile(sourceFile()).size()) / (1024.0 * 1024.0);
    if (baselineSeconds() > 0)
        state.counters["ratio"] = seconds / baselineSeconds();
}

void copyClosedFile(benchmark::State &state, bool readWrite)
{
    ensureSource();
    double total = 0;
    for (auto _ : state) {
        QFile::remove(targetFile());
        evictSource();
        QElapsedTimer timer;
        timer.start();
        copyFile(sourceFile(), targetFile(), readWrite);
        const double seconds = timer.nsecsElapsed() / 1e9;
        total += seconds;
        state.SetIterationTime(seconds);
    }
    if (!readWrite)
        baselineSeconds() = total / double(state.iterations());
    reportRatio(state, total / double(state.iterations()));
}

void BM_CopyClosedFile(benchmark::State &state)
{
    copyClosedFile(state, false);
}

void BM_CopyClosedFileReadWrite(benchmark::State &state)
{
    copyClosedFile(state, true);
}

// The check as a plain connection runs it: quick_check, then each table's rows counted.
void plainCheck(const QString &file, const SqlBackup::RowCounts &expected)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    auto first = [db](const QByteArray &sql) {
        sqlite3_stmt *stmt = nullptr;
        QByteArray value;
        sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            if (value.isEmpty())
                value = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
        }
        sqlite3_finalize(stmt);
        return value;
    };
    if (first("PRAGMA quick_check") != "ok")
        std::abort();
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (first("SELECT COUNT(*) FROM \"" + it.key().toUtf8() + "\"").toLongLong() != it.value())
            std::abort();
    }
    sqlite3_close(db);
}

enum class Check { None, Together, Verify, Plain };

void runBackup(benchmark::State &state, Check check)
{
    ensureSource();
    std::unique_ptr<SqlConnection> conn = SqlConnection::openSqlite(sourceFile());
    double total = 0;
    double checking = 0;
    double phases[3] = {0, 0, 0};
    for (auto _ : state) {
        state.PauseTiming();
        prepareTarget();
        evictSource();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        if (check == Check::Together) {
            // Where the time goes: the copy until the check's first read, the check until its last, the wait
            // for the disk after it.
            qint64 checkFrom = 0;
            qint64 checkTo = 0;
            SqlBackup::copyAndVerify(*conn, targetFile(), [&](const SqlProgress &p) {
                if (p.tableCount == 0) {
                    checkTo = timer.nsecsElapsed();
                    if (checkFrom == 0)
                        checkFrom = checkTo;
                }
                return true;
            });
            const double seconds = timer.nsecsElapsed() / 1e9;
            phases[0] += checkFrom / 1e9;
            phases[1] += (checkTo - checkFrom) / 1e9;
            phases[2] += seconds - checkTo / 1e9;
            total += seconds;
            state.SetIterationTime(seconds);
            continue;
        }
        const SqlBackup::RowCounts counts = SqlBackup::copyToSqlite(*conn, targetFile());
        const qint64 copied = timer.nsecsElapsed();
        if (check == Check::Verify)
            SqlBackup::verify(targetFile(), counts);
        else if (check == Check::Plain)
            plainCheck(targetFile(), counts);
        const double seconds = timer.nsecsElapsed() / 1e9;
        checking += seconds - copied / 1e9;
        total += seconds;
        state.SetIterationTime(seconds);
    }
    reportRatio(state, total / double(state.iterations()));
    if (check == Check::Together) {
        state.counters["copy_ms"] = 1000 * phases[0] / double(state.iterations());
        state.counters["check_ms"] = 1000 * phases[1] / double(state.iterations());
        state.counters["sync_ms"] = 1000 * phases[2] / double(state.iterations());
    }
    // The check alone over the baseline: the copy's time varies with the disk's other work, the check's (it
    // reads the copy from the page cache) much less.
    if (check != Check::None && check != Check::Together && baselineSeconds() > 0) {
        state.counters["check_ms"] = 1000 * checking / double(state.iterations());
        state.counters["check_ratio"] = checking / double(state.iterations()) / baselineSeconds();
    }
}

void BM_SqlBackupCopy(benchmark::State &state)
{
    runBackup(state, Check::None);
}

void BM_SqlBackupCopyAndVerify(benchmark::State &state)
{
    runBackup(state, Check::Together);
}

void BM_SqlBackupCopyThenVerify(benchmark::State &state)
{
    runBackup(state, Check::Verify);
}

void BM_SqlBackupCopyAndPlainCheck(benchmark::State &state)
{
    runBackup(state, Check::Plain);
}

} // namespace

BENCHMARK(BM_CopyClosedFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CopyClosedFileReadWrite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqlBackupCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqlBackupCopyAndVerify)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqlBackupCopyThenVerify)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqlBackupCopyAndPlainCheck)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CopyClosedFile)->Name("BM_CopyClosedFile/again")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqlBackupCopyAndVerify)->Name("BM_SqlBackupCopyAndVerify/again")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
