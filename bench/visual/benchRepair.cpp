// The data repair of a damaged 250 MB database against SQLite's own recovery of the same file, in the same run.
// - SqliteCliRecover: `sqlite3 damaged.sqlite .recover | sqlite3 new.sqlite`, the command-line shell's recovery
//   written into a new database. Debian 12's shell is built without the engine's sqlite_dbpage table, which
//   .recover reads the pages through: it stops at once ("SQL logic error"), and the benchmark says so;
// - SqliteCliDump (the baseline where .recover can't run): `sqlite3 damaged.sqlite .dump`, its closing
//   ROLLBACK at the damage made a COMMIT, into `sqlite3 new.sqlite`: the shell's hand recovery of every row the
//   engine still reads;
// - KolmarRepair: the repair as REPAIR DATA runs it through the database server: every table checked, the
//   damaged file copied aside, the damaged table rebuilt from its pages (the rows of the zeroed page kept
//   apart through the index), every index rebuilt and the file packed; recover_ms, reindex_ms and pack_ms
//   tell the three steps apart.
// Each iteration starts from a fresh copy of the same damaged file (the copy is not timed). "ratio" in the
// report: time over the baseline's first run. The database has KOLMAR_BENCH_REPAIR_MB megabytes (250 by
// default) of pupils with a 1 KiB blob and two indexes, and one leaf page of the pupils' table zeroed.
//
// Measured (8 cores shared with other builds and test runs, load about 20): 250 MB, baseline 14.2 s; repair
// 35.9 s in the first pair (ratio 2.53; recover 21.5 s of it), 25.3 s in the second (ratio 1.79 against the
// first baseline, 1.57 against the second baseline's 16.1 s). Most of the repair is writing: the rebuilt table
// and then the pack each go through the engine's log into the file (pack 13.5 s), where the baseline writes
// its new file once.
// Needs the `sqlite3` command-line program (Debian's sqlite3 package, installed by scripts/deps.sh).
#include "koDatabaseServer.h"
#include "koDBTaskInfo.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <vector>

namespace {

QTemporaryDir &tempDir()
{
    static QTemporaryDir dir;
    return dir;
}

QString damagedFile()
{
    return tempDir().filePath(QStringLiteral("poskozena.sqlite"));
}

double &baselineSeconds()
{
    static double seconds = 0;
    return seconds;
}

quint32 be(const QByteArray &bytes, int pos, int size)
{
    quint32 v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | uchar(bytes[pos + i]);
    return v;
}

// Makes the damaged database once: pupils until the file has the size asked for, and a few small tables;
// then the leaf page in the middle of the pupils' first level of pages is zeroed.
bool ensureDamaged(benchmark::State &state)
{
    static int made = 0;
    if (made != 0)
        return made > 0;
    made = -1;
    const qint64 megabytes = std::max(16L, std::strtol(qgetenv("KOLMAR_BENCH_REPAIR_MB").isEmpty()
                                                           ? "250"
                                                           : qgetenv("KOLMAR_BENCH_REPAIR_MB").constData(),
                                                       nullptr, 10));
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(damagedFile()).constData(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF;"
                 "CREATE TABLE tblZaci (ID INTEGER PRIMARY KEY AUTOINCREMENT, Cislo INTEGER, Jmeno VARCHAR(60), Data BLOB);"
                 "CREATE INDEX tblZaci_idxCislo ON tblZaci (Cislo); CREATE INDEX tblZaci_idxJmeno ON tblZaci (Jmeno);"
                 "CREATE TABLE tblTridy (ID INTEGER PRIMARY KEY AUTOINCREMENT, Nazev VARCHAR(40));"
                 "CREATE TABLE tblZnamky (ID INTEGER PRIMARY KEY AUTOINCREMENT, ZakID INTEGER, Znamka INTEGER);"
                 "CREATE INDEX tblZnamky_idxZak ON tblZnamky (ZakID);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO tblZaci (Cislo, Jmeno, Data) VALUES (?, ?, ?)", -1, &insert, nullptr);
    std::vector<char> blob(1024);
    const qint64 rows = megabytes * 1024 * 1024 / 1410; // about 1.4 KiB of file per pupil with its index entries
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (qint64 i = 0; i < rows; ++i) {
        for (size_t b = 0; b < blob.size(); b += 64)
            blob[b] = char(i + b);
        const QByteArray name = QStringLiteral("Žák %1").arg(i).toUtf8();
        sqlite3_bind_int64(insert, 1, (i * 7919) % rows);
        sqlite3_bind_text(insert, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(insert, 3, blob.data(), int(blob.size()), SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db,
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
                 "INSERT INTO tblTridy (Nazev) SELECT 'Třída ' || i FROM n;"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000) "
                 "INSERT INTO tblZnamky (ZakID, Znamka) SELECT i, i % 5 + 1 FROM n;"
                 "COMMIT; PRAGMA wal_checkpoint(TRUNCATE);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *root = nullptr;
    sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = 'tblZaci'", -1, &root, nullptr);
    sqlite3_step(root);
    quint32 page = quint32(sqlite3_column_int(root, 0));
    sqlite3_finalize(root);
    sqlite3_close(db);

    QFile f(damagedFile());
    if (!f.open(QIODevice::ReadWrite)) {
        state.SkipWithError("the damaged database could not be made");
        return false;
    }
    const int pageSize = 4096;
    for (int depth = 0; depth < 10; ++depth) {
        f.seek(qint64(page - 1) * pageSize);
        const QByteArray bytes = f.read(pageSize);
        if (bytes[0] == 13)
            break;
        const int cells = int(be(bytes, 3, 2));
        page = be(bytes, int(be(bytes, 12 + 2 * (cells / 2), 2)), 4);
    }
    f.seek(qint64(page - 1) * pageSize);
    f.write(QByteArray(pageSize, '\0'));
    f.close();
    made = 1;
    return true;
}

bool freshCopy(const QString &to)
{
    for (const char *part : {"", "-wal", "-shm"})
        QFile::remove(to + QLatin1String(part));
    return QFile::copy(damagedFile(), to);
}

void report(benchmark::State &state, double seconds, bool baseline)
{
    if (baseline)
        baselineSeconds() = seconds / double(state.iterations());
    state.counters["MB"] = double(QFileInfo(damagedFile()).size()) / 1048576.0;
    if (baselineSeconds() > 0)
        state.counters["ratio"] = seconds / double(state.iterations()) / baselineSeconds();
}

// Runs the command-line shell's recovery of a fresh copy of the damaged file into a new database; the seconds
// it took, or a negative number with `error` set.
double cliRecovery(const QString &command, QString &error)
{
    const QString work = tempDir().filePath(QStringLiteral("cli.sqlite"));
    const QString out = tempDir().filePath(QStringLiteral("cli-obnovena.sqlite"));
    if (!freshCopy(work)) {
        error = QStringLiteral("copy failed");
        return -1;
    }
    QFile::remove(out);
    QElapsedTimer timer;
    timer.start();
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command, QStringLiteral("sh"), work, out});
    const bool finished = shell.waitForFinished(-1);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const QByteArray errors = shell.readAllStandardError();
    if (!finished || shell.exitCode() != 0 || !errors.isEmpty()) {
        error = QStringLiteral("%1: %2").arg(command, QString::fromUtf8(errors.left(300)));
        return -1;
    }
    return seconds;
}

// The shell's .recover reads the file's pages through the engine's sqlite_dbpage table; a shell built without
// it (Debian 12's) fails at once.
void BM_SqliteCliRecover(benchmark::State &state)
{
    if (!ensureDamaged(state))
        return;
    double total = 0;
    for (auto _ : state) {
        QString error;
        const double seconds = cliRecovery(QStringLiteral("sqlite3 \"$1\" .recover | sqlite3 -bail \"$2\""), error);
        if (seconds < 0) {
            state.SkipWithError(("sqlite3 .recover can't run here: " + error).toUtf8().constData());
            return;
        }
        state.SetIterationTime(seconds);
        total += seconds;
    }
    report(state, total, true);
}

// The shell's recovery of old, used where .recover can't run: .dump writes what the engine still reads and
// ends with ROLLBACK at the damage, which is made a COMMIT, so that the new database keeps every row read.
void BM_SqliteCliDump(benchmark::State &state)
{
    if (!ensureDamaged(state))
        return;
    double total = 0;
    for (auto _ : state) {
        QString error;
        const double seconds = cliRecovery(
            QStringLiteral("sqlite3 \"$1\" .dump | sed 's/^ROLLBACK; -- due to errors$/COMMIT;/' | sqlite3 -bail \"$2\""), error);
        if (seconds < 0) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
        state.SetIterationTime(seconds);
        total += seconds;
    }
    if (baselineSeconds() <= 0)
        report(state, total, true);
    else
        report(state, total, false);
}

void BM_KolmarRepair(benchmark::State &state)
{
    if (!ensureDamaged(state))
        return;
    QDir folder(tempDir().path());
    folder.mkpath(QStringLiteral("Data"));
    folder.mkpath(QStringLiteral("Internal"));
    double total = 0;
    qint64 failedRows = 0;
    double recoverMs = 0, reindexMs = 0, packMs = 0; // the time at the end of each step, summed
    for (auto _ : state) {
        TkoDatabaseServer server;
        server.AliasPathData = folder.filePath(QStringLiteral("Data"));
        server.AliasPathSystem = folder.filePath(QStringLiteral("Internal"));
        const QString file = TkoDatabaseServer::EmbeddedFileName(server.AliasPathData, server.AliasNameData);
        for (const QString &aside : QDir(server.AliasPathData).entryList({QStringLiteral("*.poskozena-*")}))
            QFile::remove(QDir(server.AliasPathData).filePath(aside));
        if (!freshCopy(file)) {
            state.SkipWithError("copy failed");
            return;
        }
        // The Internal database beside it, as every site has one.
        sqlite3 *internal = nullptr;
        sqlite3_open(QFile::encodeName(TkoDatabaseServer::EmbeddedFileName(server.AliasPathSystem, server.AliasNameSystem)).constData(),
                     &internal);
        sqlite3_exec(internal, "CREATE TABLE IF NOT EXISTS tblSznUsers (ID INTEGER PRIMARY KEY)", nullptr, nullptr, nullptr);
        sqlite3_close(internal);
        QString errors;
        server.OnShowError = [&errors](TkoDatabaseServer &, const QString &message) { errors += message; };
        server.Connect();
        if (!server.IsConnected()) {
            state.SkipWithError("the server did not connect");
            return;
        }
        QElapsedTimer timer;
        timer.start();
        TkoDBTaskInfo recover, reindex, pack;
        recover.OnChangeEvent = [&failedRows](TkoDBTaskInfo &i) {
            if (i.TableDone)
                failedRows += i.ErrorCount;
        };
        bool ok = server.TablesRecover(recover);
        recoverMs += double(timer.nsecsElapsed()) / 1e6;
        ok = ok && server.TablesReindex(reindex);
        reindexMs += double(timer.nsecsElapsed()) / 1e6;
        ok = ok && server.TablesPack(pack);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        packMs += seconds * 1000;
        server.Disconnect();
        if (!ok) {
            state.SkipWithError(("the repair failed: " + errors).toUtf8().constData());
            return;
        }
        state.SetIterationTime(seconds);
        total += seconds;
    }
    const double n = double(state.iterations());
    state.counters["rows_kept_apart"] = double(failedRows) / n;
    state.counters["recover_ms"] = recoverMs / n;
    state.counters["reindex_ms"] = (reindexMs - recoverMs) / n;
    state.counters["pack_ms"] = (packMs - reindexMs) / n;
    report(state, total, false);
}

} // namespace

BENCHMARK(BM_SqliteCliRecover)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SqliteCliDump)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_KolmarRepair)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SqliteCliDump)->Name("BM_SqliteCliDump/again")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_KolmarRepair)->Name("BM_KolmarRepair/again")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
