// The data repair of a damaged 250 MB database against SQLite's own recovery of the same file, in the same run.
// - The baseline: `sqlite3 damaged.sqlite .recover | sqlite3 new.sqlite`, the command-line shell's recovery
//   written into a new database. Debian 12's shell is built without the engine's sqlite_dbpage table, which
//   .recover reads the pages through: it stops at once ("SQL logic error"); the benchmark's label then says so,
//   and `sqlite3 damaged.sqlite .dump`, its closing ROLLBACK at the damage made a COMMIT, into
//   `sqlite3 new.sqlite` stands in: the shell reads every row the engine still reads and writes a new database
//   of them with its indexes.
// - The repair: the three steps of REPAIR DATA through the database server with one task information, as the
//   repair window runs them: every table checked, the damaged file copied aside, the damaged table rebuilt from
//   its pages (the rows of the zeroed page kept apart through the index) and checked again, the other tables'
//   indexes rebuilt and the file packed; recover_ms, reindex_ms and pack_ms tell the steps apart.
// The two run in pairs, each run on a fresh copy of the same damaged file (the copy is not timed; neither side
// drops the system's file cache). The first pair warms both up and is not counted; after it the side that runs
// first alternates from pair to pair. Reported: the median of each side, the median of the pairs' ratios
// (repair over baseline, "ratio") and the worst pair's ratio ("ratio_max"); each pair is also written to standard
// error. KOLMAR_BENCH_REPAIR_PAIRS pairs are counted (4 by default). The database has KOLMAR_BENCH_REPAIR_MB
// megabytes (250 by default) of pupils with a 1 KiB blob and two indexes, and one leaf page of the pupils' table
// zeroed.
//
// Measured, 250 MB, 6 pairs (8 cores shared with other builds and test runs, load 17 to 24; the baseline's own
// time moves with the load, which is why each pair is compared in itself):
// - before the repair's steps were changed: baseline median 15.5 s, repair 21.6 s (recover 9.1 s, reindex 0.4 s,
//   pack 11.5 s); ratio median 1.37, worst pair 1.77, warm-up pair 2.11 (repair 31.5 s). Each step ran with the
//   connection's page cache the size of the file, which the rebuilt table and then the pack's copy filled page
//   by page, and on this machine each new page of memory costs tens of microseconds; the rebuilt table was
//   written into the file at its commit and again by the pack, and its fresh indexes were rebuilt once more;
// - now: baseline median 10.3 s, repair 8.7 s (recover 5.0 s, reindex 0.03 s, pack 3.5 s); ratio median 0.82,
//   worst pair 1.03, warm-up pair 0.87. The steps run with a small page cache (the engine writes the rebuilt
//   table and the pack's copy to its log as they fill), the rebuilt table stays in the log until the pack writes
//   the file once, the reindex leaves out the table the recovery has just built with its indexes, and the
//   damaged file's pages are read sixteen at a time.
// Of the repair's 8.7 s: the checks of the damaged table before and after its rebuild about 0.4 s and 0.8 s, the
// copy aside 0.3 s, reading the pages and writing the rebuilt table 2 s, its indexes 0.7 s, the pack 3.5 s
// (VACUUM through the log, then the checkpoint into the file, 0.7 s).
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

#include <algorithm>
#include <cstdio>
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

// The shell's recovery of a fresh copy of the damaged file into a new database through `command` ($1 the
// copy, $2 the new file); the seconds it took, or a negative number with `error` set.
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
        error = QStringLiteral("%1: %2").arg(command, QString::fromUtf8(errors.left(300)).trimmed());
        return -1;
    }
    return seconds;
}

const QString RecoverCommand = QStringLiteral("sqlite3 \"$1\" .recover | sqlite3 -bail \"$2\"");
const QString DumpCommand =
    QStringLiteral("sqlite3 \"$1\" .dump | sed 's/^ROLLBACK; -- due to errors$/COMMIT;/' | sqlite3 -bail \"$2\"");

// One repair of a fresh copy of the damaged file as REPAIR DATA runs it: the three steps with one task
// information, as the repair window passes them. The seconds of each step (negative with `error` set when
// the repair failed) and the rows kept apart.
struct RepairTimes {
    double recover = 0, reindex = 0, pack = 0;
    qint64 rowsKeptApart = 0;
    double total() const { return recover + reindex + pack; }
};

bool kolmarRepair(RepairTimes &times, QString &error)
{
    QDir folder(tempDir().path());
    folder.mkpath(QStringLiteral("Data"));
    folder.mkpath(QStringLiteral("Internal"));
    TkoDatabaseServer server;
    server.AliasPathData = folder.filePath(QStringLiteral("Data"));
    server.AliasPathSystem = folder.filePath(QStringLiteral("Internal"));
    const QString file = TkoDatabaseServer::EmbeddedFileName(server.AliasPathData, server.AliasNameData);
    for (const QString &aside : QDir(server.AliasPathData).entryList({QStringLiteral("*.poskozena-*")}))
        QFile::remove(QDir(server.AliasPathData).filePath(aside));
    if (!freshCopy(file)) {
        error = QStringLiteral("copy failed");
        return false;
    }
    // The Internal database beside it, as every site has one.
    sqlite3 *internal = nullptr;
    sqlite3_open(QFile::encodeName(TkoDatabaseServer::EmbeddedFileName(server.AliasPathSystem, server.AliasNameSystem)).constData(),
                 &internal);
    sqlite3_exec(internal, "CREATE TABLE IF NOT EXISTS tblSznUsers (ID INTEGER PRIMARY KEY)", nullptr, nullptr, nullptr);
    sqlite3_close(internal);
    server.OnShowError = [&error](TkoDatabaseServer &, const QString &message) { error += message; };
    server.Connect();
    if (!server.IsConnected()) {
        error = QStringLiteral("the server did not connect");
        return false;
    }
    TkoDBTaskInfo info;
    info.OnChangeEvent = [&times](TkoDBTaskInfo &i) {
        if (i.TableDone)
            times.rowsKeptApart += i.ErrorCount;
    };
    QElapsedTimer timer;
    timer.start();
    bool ok = server.TablesRecover(info);
    times.recover = double(timer.nsecsElapsed()) / 1e9;
    info.OnChangeEvent = nullptr;
    timer.restart();
    ok = ok && server.TablesReindex(info);
    times.reindex = double(timer.nsecsElapsed()) / 1e9;
    timer.restart();
    ok = ok && server.TablesPack(info);
    times.pack = double(timer.nsecsElapsed()) / 1e9;
    server.Disconnect();
    if (!ok && error.isEmpty())
        error = QStringLiteral("the repair failed");
    return ok;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Pairs of runs on fresh copies of the same damaged file: the shell's recovery (the baseline) and the repair.
// The first pair warms both up (the program's memory, the system's file cache) and is not counted; after it
// the side that runs first alternates from pair to pair. No side drops the system's file cache.
void BM_RepairAgainstSqliteShell(benchmark::State &state)
{
    if (!ensureDamaged(state))
        return;
    const int pairs = std::max(1, qEnvironmentVariableIntValue("KOLMAR_BENCH_REPAIR_PAIRS") > 0
                                      ? qEnvironmentVariableIntValue("KOLMAR_BENCH_REPAIR_PAIRS")
                                      : 4);
    // The shell's .recover reads the file's pages through the engine's sqlite_dbpage table; a shell built
    // without it (Debian 12's) fails at once, and the .dump that commits what it read stands in for it.
    QString recoverError;
    QString baseline = RecoverCommand;
    if (cliRecovery(RecoverCommand, recoverError) < 0)
        baseline = DumpCommand;
    std::vector<double> baselineSeconds, repairSeconds, ratios, recover, reindex, pack;
    qint64 rowsKeptApart = 0;
    for (auto _ : state) {
        for (int pair = 0; pair <= pairs; ++pair) {
            double cli = 0;
            RepairTimes repair;
            QString error;
            const auto runBaseline = [&] {
                cli = cliRecovery(baseline, error);
                return cli >= 0;
            };
            const auto runRepair = [&] { return kolmarRepair(repair, error); };
            const bool baselineFirst = pair % 2 == 0;
            const bool ok = baselineFirst ? runBaseline() && runRepair() : runRepair() && runBaseline();
            if (!ok) {
                state.SkipWithError(error.toUtf8().constData());
                return;
            }
            std::fprintf(stderr, "pair %d%s (%s first): baseline %.2f s, repair %.2f s (recover %.2f, reindex %.2f, pack %.2f), ratio %.2f\n",
                         pair, pair == 0 ? " warm-up, not counted" : "", baselineFirst ? "baseline" : "repair", cli,
                         repair.total(), repair.recover, repair.reindex, repair.pack, repair.total() / cli);
            if (pair == 0)
                continue;
            baselineSeconds.push_back(cli);
            repairSeconds.push_back(repair.total());
            ratios.push_back(repair.total() / cli);
            recover.push_back(repair.recover);
            reindex.push_back(repair.reindex);
            pack.push_back(repair.pack);
            rowsKeptApart = repair.rowsKeptApart;
        }
        state.SetIterationTime(median(repairSeconds));
    }
    state.SetLabel((baseline == RecoverCommand ? QStringLiteral("baseline: sqlite3 .recover")
                                               : QStringLiteral("baseline: sqlite3 .dump; .recover can't run here (%1)").arg(recoverError))
                       .toUtf8()
                       .constData());
    state.counters["MB"] = double(QFileInfo(damagedFile()).size()) / 1048576.0;
    state.counters["pairs"] = double(pairs);
    state.counters["baseline_ms"] = median(baselineSeconds) * 1000;
    state.counters["repair_ms"] = median(repairSeconds) * 1000;
    state.counters["recover_ms"] = median(recover) * 1000;
    state.counters["reindex_ms"] = median(reindex) * 1000;
    state.counters["pack_ms"] = median(pack) * 1000;
    state.counters["ratio"] = median(ratios);
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["rows_kept_apart"] = double(rowsKeptApart);
}

} // namespace

BENCHMARK(BM_RepairAgainstSqliteShell)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
