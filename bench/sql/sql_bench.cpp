// The SQL layer against the engines' own C libraries on both engines. Each benchmark takes the engine as its
// argument (0 = SQLite, 1 = PostgreSQL) and has a "C" twin doing the same work with libsqlite3 or libpq on a
// connection of its own to the same database, in the same run:
// - OpenWalk50k / OpenWalk50kMemos open the table and walk every row (without and with reading both memos);
//   the C twins run the SELECT and read each value once (texts and date-times as the engine's text);
// - LocateById works on the open table in memory, its twin runs a prepared SELECT each time;
// - AppendPost10k appends and posts 10,000 rows (reading back each new key), its twin runs a prepared INSERT
//   (SQLite reads the row id, PostgreSQL RETURNING the key);
// - Query50k opens a query dataset of 50,000 rows with a parameter and walks it;
// - GridPages opens the table (its open timed too) and reads what a grid with memo columns shows: rows 0-40,
//   then 20 page steps of 41 rows, every column; the twin reads the rows without their memos, as the open
//   does, and then the memos of each page's rows by a range of keys. Measured in one run (loaded machine):
//   SQLite 151 ms over 107 ms, 1.41x; PostgreSQL 182 ms over 163 ms, 1.12x;
// - Filter10k filters the open table in memory, its twin runs a SELECT per value.
// - FirstAndLaterOpen50k runs OpenWalk50k's work in fresh processes of this program (the first open of a
//   table happens once per program run): each child opens the connection (connect_ms), opens and walks the
//   table once (first_ms) and then five more times (later_ms, their median); the counters are the medians over
//   the children, first/later their ratio (child_first/later: the median of each child's own ratio, steadier
//   on a busy machine) and page_faults the minor faults of a child's six opens. The second
//   argument 1 prepares the heap first as the program's start does (koPrepareHeap), 0 leaves it as it is; 2
//   prepares it and then has the child take and give back HeapTouchedMiB of it, written to, before the first
//   open (not timed): the first open then gets memory the process has used before, as the later ones do, so
//   its first/later is what remains of the first open's cost with rows that would cost no new memory. The
//   third argument 1 lets the event loop run for IdleBeforeOpenMs between the connection and the first open,
//   as a program does while a person looks at its window and clicks to the table; the connection's warm-up
//   runs then: warm_ms is when it was over, counted from the connection (-1: not yet at the open), idle_faults the
//   minor faults meanwhile and longest_pause_ms the longest time the event loop was kept busy at once (what a
//   person could feel). With 0 the table is opened at once, so the first open pays for everything. The fourth
//   argument (SQLite only) is how the system holds the database file in its cache: 0 as the filling left it
//   (written page by page, in small pages), 1 dropped from the cache after the filling and read back from
//   the disk by one earlier program run (a child not counted), as a database is in memory when a program run
//   before this one read it (left_in_cache_pct: the share of its pages the drop left in the cache); the runs
//   with 1 come last, the file stays in the cache as they left it.
// - FirstAndLaterOpen50kC is its twin: each child connects the same way (so that the C connection is tuned
//   like the layer's), then runs OpenWalk50kC's SELECT and reads every value, once and five more times, on a
//   libsqlite3 or libpq connection of its own. What a first run in a program pays there (the pages of the
//   memory map, the engine's caches) the layer pays as well: first/later of the twin is the floor of the
//   layer's, and the difference of first_ms - later_ms between the two is the layer's own first-time cost.
// "ratio" in the report: time of the benchmark over its C twin, per engine.
// The tables are analysed after filling, as a database in use is. Reading benchmarks run their work once before
// the measured loop and report that first run as "cold_ms" (the first open of a table in a program run pays
// for the heap growing and the engine's cache filling); their mean is of the runs after it. The C connection
// to SQLite has the page cache and memory map of the layer's connection.
#include "PgCluster.h"
#include "SqlConnection.h"
#include "SqlQuery.h"
#include "SqlStructure.h"
#include "SqlTable.h"
#include "benchSqliteTuning.h"

#include "koDataField.h"
#include "koHeap.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

TableSchema benchTable(const QString &name)
{
    TableSchema t;
    t.name = name;
    t.fields << SqlFieldSchema("ID", SqlFieldType::AutoInc) << SqlFieldSchema("Cislo", SqlFieldType::Integer)
             << SqlFieldSchema("Nazev", SqlFieldType::String, 40) << SqlFieldSchema("Datum", SqlFieldType::DateTime)
             << SqlFieldSchema("Poznamka", SqlFieldType::Memo) << SqlFieldSchema("Text", SqlFieldType::Memo);
    SqlIndexSchema primary;
    primary.name = "FF$PRIMARY";
    primary.fields << "ID";
    primary.primary = primary.unique = true;
    t.indexes << primary;
    return t;
}

QTemporaryDir &tempDir()
{
    static QTemporaryDir dir;
    return dir;
}

std::unique_ptr<SqlConnection> conns[2];
QString pgDatabase;
bool filled[2] = {};

// One connection per engine for the whole run, with the tables filled once.
SqlConnection *connection(int engine)
{
    if (conns[engine])
        return conns[engine].get();
    if (engine == 0) {
        conns[0] = SqlConnection::openSqlite(tempDir().filePath("bench.sqlite"));
    } else {
        PgCluster &pg = PgCluster::instance();
        if (!pg.isRunning())
            return nullptr;
        pgDatabase = pg.createDatabase("bench");
        conns[1] = SqlConnection::openPostgres(pg.socketDir(), pg.port(), pgDatabase, pg.userName());
    }
    SqlConnection &c = *conns[engine];
    if (std::exchange(filled[engine], true))
        return &c; // opened again (see readBackSqliteFile())
    const QByteArray memo(300, 'm');
    // Every row has a date-time of its own (a minute and a bit apart, across a change of summer time), so
    // that no reader gains from rows repeating a value.
    const QDateTime firstDate(QDate(2026, 9, 1), QTime(7, 30));
    for (auto [name, rows] : {std::pair<QString, int>{"big50k", 50000}, {"small10k", 10000}}) {
        SqlStructure::createOrUpdate(c, benchTable(name));
        c.transactionStart();
        const QString sql = QStringLiteral("INSERT INTO %1 (Cislo, Nazev, Datum, Poznamka, Text) VALUES (?, ?, ?, ?, ?)").arg(name);
        for (int i = 0; i < rows; ++i)
            c.exec(sql, {i % 100, QStringLiteral("Položka číslo %1").arg(i), firstDate.addMSecs(qint64(i) * 61001), memo, memo});
        c.transactionCommit();
    }
    c.exec(QStringLiteral("ANALYZE"));
    return &c;
}

bool ready(benchmark::State &state, SqlConnection *&c)
{
    c = connection(int(state.range(0)));
    if (!c)
        state.SkipWithError("PostgreSQL cluster not running");
    return c != nullptr;
}

// ---------------------------------------------------------------- the C side

sqlite3 *rawSqlite = nullptr;
PGconn *rawPg = nullptr;

// The C library's own connection to the engine's database (opened after the layer's, which creates it).
bool rawReady(benchmark::State &state)
{
    SqlConnection *c;
    if (!ready(state, c))
        return false;
    if (state.range(0) == 0 && !rawSqlite) {
        sqlite3_open_v2(tempDir().filePath("bench.sqlite").toUtf8().constData(), &rawSqlite, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(rawSqlite, 10000);
        sqlite3_exec(rawSqlite, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        tuneLikeConnection(rawSqlite, *conns[0]);
    }
    if (state.range(0) == 1 && !rawPg) {
        PgCluster &pg = PgCluster::instance();
        const QByteArray info = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
                                    .arg(pg.socketDir()).arg(pg.port()).arg(pgDatabase, pg.userName()).toUtf8();
        rawPg = PQconnectdb(info.constData());
    }
    return true;
}

void pgCommand(const char *sql)
{
    PQclear(PQexec(rawPg, sql));
}

// Reads every value of every row of a SQLite statement (already bound) the way a C program does, and
// returns a checksum.
qint64 sqliteWalk(sqlite3_stmt *stmt)
{
    qint64 sum = 0;
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int j = 0; j < columns; ++j) {
            switch (sqlite3_column_type(stmt, j)) {
            case SQLITE_INTEGER: sum += sqlite3_column_int64(stmt, j); break;
            case SQLITE_TEXT: sum += sqlite3_column_bytes(stmt, j) + *sqlite3_column_text(stmt, j); break;
            case SQLITE_BLOB: sum += sqlite3_column_bytes(stmt, j) + *static_cast<const char *>(sqlite3_column_blob(stmt, j)); break;
            default: break;
            }
        }
    }
    sqlite3_reset(stmt);
    return sum;
}

qint64 sqliteWalk(const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(rawSqlite, sql, -1, &stmt, nullptr);
    const qint64 sum = sqliteWalk(stmt);
    sqlite3_finalize(stmt);
    return sum;
}

// The same for a libpq result: integers parsed, texts measured, bytea unescaped.
qint64 pgWalk(PGresult *result)
{
    qint64 sum = 0;
    const int rows = PQntuples(result), columns = PQnfields(result);
    for (int r = 0; r < rows; ++r) {
        for (int j = 0; j < columns; ++j) {
            const char *value = PQgetvalue(result, r, j);
            switch (PQftype(result, j)) {
            case 23: sum += std::strtol(value, nullptr, 10); break;
            case 17: {
                size_t size = 0;
                unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(value), &size);
                sum += qint64(size) + bytes[0];
                PQfreemem(bytes);
                break;
            }
            default: sum += PQgetlength(result, r, j) + value[0]; break;
            }
        }
    }
    PQclear(result);
    return sum;
}

// The body once, timed on its own as the cold run, then the measured loop.
template <typename Body>
void coldThenMeasured(benchmark::State &state, Body body)
{
    QElapsedTimer clock;
    clock.start();
    body();
    state.counters["cold_ms"] = double(clock.nsecsElapsed()) / 1e6;
    for (auto _ : state)
        body();
}

// ---------------------------------------------------------------- open and walk

void OpenWalk50k(benchmark::State &state)
{
    SqlConnection *c;
    if (!ready(state, c))
        return;
    coldThenMeasured(state, [c] {
        SqlTable table(c, benchTable("big50k"));
        table.Open();
        Field *cislo = table.Fields(1), *nazev = table.Fields(2), *datum = table.Fields(3);
        qint64 sum = 0;
        for (table.First(); !table.Eof(); table.Next())
            sum += cislo->AsInteger() + nazev->AsString().size() + datum->AsDateTime().time().second();
        benchmark::DoNotOptimize(sum);
    });
}

// ---------------------------------------------------------------- first open in a program run

// The open and walk of OpenWalk50k.
qint64 openWalk50k(SqlConnection *c)
{
    SqlTable table(c, benchTable("big50k"));
    table.Open();
    Field *cislo = table.Fields(1), *nazev = table.Fields(2), *datum = table.Fields(3);
    qint64 sum = 0;
    for (table.First(); !table.Eof(); table.Next())
        sum += cislo->AsInteger() + nazev->AsString().size() + datum->AsDateTime().time().second();
    return sum;
}

constexpr char OpenChildVariable[] = "KOLMAR_SQL_BENCH_OPEN_CHILD";
constexpr int IdleBeforeOpenMs = 300;
constexpr int HeapTouchedMiB = 32; // more than twice the memory the rows of big50k take

// Takes HeapTouchedMiB of the heap in blocks the size the rows are loaded in, writes to every page of them and
// gives them back.
void touchHeap()
{
    constexpr size_t Block = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < HeapTouchedMiB * 16; ++i) {
        blocks.push_back(std::make_unique<char[]>(Block));
        benchmark::DoNotOptimize(blocks.back().get());
    }
}

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The connection of a child of the C twin to the same database, tuned like the layer's connection `c`; its
// walk is that of OpenWalk50kC. False when it could not connect.
bool openRawLike(const QStringList &where, SqlConnection &c)
{
    if (where.value(0) == QLatin1String("sqlite")) {
        if (sqlite3_open_v2(where.value(1).toUtf8().constData(), &rawSqlite, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            return false;
        sqlite3_busy_timeout(rawSqlite, 10000);
        tuneLikeConnection(rawSqlite, c);
        return true;
    }
    const QByteArray info = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
                                .arg(where.value(1), where.value(2), where.value(3), where.value(4)).toUtf8();
    rawPg = PQconnectdb(info.constData());
    return PQstatus(rawPg) == CONNECTION_OK;
}

qint64 openWalk50kC()
{
    const char *sql = "SELECT ID, Cislo, Nazev, Datum FROM big50k ORDER BY ID";
    return rawSqlite ? sqliteWalk(sql) : pgWalk(PQexec(rawPg, sql));
}

// A child process: connects as the parent says ("sqlite <file>" or "pg <socket folder> <port> <database>
// <user>", then the options "prepared", "touched" (HeapTouchedMiB of the heap used and freed before the first
// open), "idle" and "c": the C twin's walk on a connection of its own instead of the layer's open and walk),
// then prints the times of the first open and walk and of
// five later ones, in milliseconds, the checksum, the minor faults of the opens, the time of the connection,
// the time its warm-up took, the minor faults while idle and the longest pause of the event loop meanwhile.
int openChild(const QString &aWhere)
{
    const QStringList where = aWhere.split(QLatin1Char('\n'));
    QElapsedTimer connecting;
    connecting.start();
    std::unique_ptr<SqlConnection> c = where.value(0) == QLatin1String("sqlite")
                                           ? SqlConnection::openSqlite(where.value(1))
                                           : SqlConnection::openPostgres(where.value(1), where.value(2).toInt(), where.value(3), where.value(4));
    const double connectMs = double(connecting.nsecsElapsed()) / 1e6;
    const bool cTwin = where.contains(QLatin1String("c"));
    if (where.contains(QLatin1String("touched")))
        touchHeap();
    if (cTwin && !openRawLike(where, *c))
        return 1;
    double warmMs = 0, longestPauseMs = 0;
    long idleFaults = 0;
    if (where.contains(QLatin1String("idle"))) {
        const long faultsBefore = minorFaults();
        QEventLoop loop;
        QTimer pulse; // fires whenever the event loop is free: the gaps between its turns are the pauses
        QElapsedTimer sincePulse;
        sincePulse.start();
        QObject::connect(&pulse, &QTimer::timeout, &loop, [&] {
            longestPauseMs = std::max(longestPauseMs, double(sincePulse.nsecsElapsed()) / 1e6);
            if (!c->warmingUp() && warmMs == 0)
                warmMs = double(connecting.nsecsElapsed()) / 1e6 - connectMs;
            sincePulse.start();
        });
        pulse.start(0);
        QTimer::singleShot(IdleBeforeOpenMs, &loop, &QEventLoop::quit);
        loop.exec();
        idleFaults = minorFaults() - faultsBefore;
        if (c->warmingUp())
            warmMs = -1; // not over when the table was opened
    }
    QStringList times;
    qint64 sum = 0;
    const long faultsBefore = minorFaults();
    for (int i = 0; i < 6; ++i) {
        QElapsedTimer clock;
        clock.start();
        sum += cTwin ? openWalk50kC() : openWalk50k(c.get());
        times << QString::number(double(clock.nsecsElapsed()) / 1e6, 'f', 3);
    }
    std::printf("%s %lld %ld %.3f %.3f %ld %.3f\n", qPrintable(times.join(QLatin1Char(' '))),
                static_cast<long long>(sum),
                minorFaults() - faultsBefore, connectMs, warmMs, idleFaults, longestPauseMs);
    if (rawSqlite)
        sqlite3_close(rawSqlite);
    if (rawPg)
        PQfinish(rawPg);
    return 0;
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.size() % 2 ? values[values.size() / 2] : (values[values.size() / 2 - 1] + values[values.size() / 2]) / 2;
}

// Runs one child as the parent says and reads its output; empty when it failed.
QStringList runOpenChild(const QString &aWhere)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(OpenChildVariable), aWhere);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForFinished(120000) || child.exitCode() != 0)
        return {};
    return QString::fromLatin1(child.readAllStandardOutput()).split(QLatin1Char(' '));
}

// Drops the SQLite database file from the system's cache and lets one child read it back from the disk. The
// system keeps pages that a process maps: this program's own connections to the file are closed first (they
// open again when used). Returns the percentage of the file's pages still in the cache after the drop (what
// the child did not have to read), -1 when the file could not be dropped or the child failed.
double readBackSqliteFile(const QString &aWhere)
{
    conns[0].reset();
    if (rawSqlite) {
        sqlite3_close(rawSqlite);
        rawSqlite = nullptr;
    }
    QFile file(tempDir().filePath("bench.sqlite"));
    if (!file.open(QIODevice::ReadOnly) || fdatasync(file.handle()) != 0
        || posix_fadvise(file.handle(), 0, 0, POSIX_FADV_DONTNEED) != 0)
        return -1;
    // Which pages are in the cache, from a map of the file that touches none of them.
    const long page = sysconf(_SC_PAGESIZE);
    const size_t size = size_t(file.size());
    void *map = size > 0 && page > 0 ? mmap(nullptr, size, PROT_READ, MAP_SHARED, file.handle(), 0) : MAP_FAILED;
    if (map == MAP_FAILED)
        return -1;
    std::vector<unsigned char> resident((size + size_t(page) - 1) / size_t(page));
    const bool counted = mincore(map, size, resident.data()) == 0;
    munmap(map, size);
    if (!counted || runOpenChild(aWhere).isEmpty())
        return -1;
    return 100.0 * double(std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; }))
           / double(resident.size());
}

void firstAndLaterOpen(benchmark::State &state, bool cTwin)
{
    SqlConnection *c;
    if (!ready(state, c))
        return;
    QString where;
    if (state.range(0) == 0) {
        where = QStringLiteral("sqlite\n") + tempDir().filePath("bench.sqlite");
    } else {
        PgCluster &pg = PgCluster::instance();
        where = QStringLiteral("pg\n%1\n%2\n%3\n%4").arg(pg.socketDir()).arg(pg.port()).arg(pgDatabase, pg.userName());
    }
    if (state.range(1))
        where += QStringLiteral("\nprepared");
    if (state.range(1) == 2)
        where += QStringLiteral("\ntouched");
    const bool idle = state.range(2) != 0;
    if (state.range(3)) {
        const double leftInCache = readBackSqliteFile(where);
        if (leftInCache < 0) {
            state.SkipWithError("the database file was not read back");
            return;
        }
        state.counters["left_in_cache_pct"] = leftInCache;
    }
    if (idle)
        where += QStringLiteral("\nidle");
    if (cTwin)
        where += QStringLiteral("\nc");
    QList<double> firsts, laters, ratios, faults, connects, warms, idleFaults, pauses;
    for (auto _ : state) {
        const QStringList values = runOpenChild(where);
        if (values.isEmpty()) {
            state.SkipWithError("the child process failed");
            return;
        }
        QList<double> later;
        for (int i = 1; i < 6; ++i)
            later << values.value(i).toDouble();
        firsts << values.value(0).toDouble();
        laters << median(later);
        ratios << (laters.last() > 0 ? firsts.last() / laters.last() : 0);
        faults << values.value(7).toDouble();
        connects << values.value(8).toDouble();
        warms << values.value(9).toDouble();
        idleFaults << values.value(10).toDouble();
        pauses << values.value(11).toDouble();
    }
    const double first = median(firsts), later = median(laters);
    state.counters["first_ms"] = first;
    state.counters["later_ms"] = later;
    state.counters["page_faults"] = median(faults);
    state.counters["connect_ms"] = median(connects);
    state.counters["first/later"] = later > 0 ? first / later : 0;
    state.counters["child_first/later"] = median(ratios);
    state.counters["worst_first/later"] = laters.isEmpty() ? 0 : *std::max_element(firsts.begin(), firsts.end()) / median(laters);
    if (idle) {
        state.counters["warm_ms"] = median(warms);
        state.counters["idle_faults"] = median(idleFaults);
        state.counters["longest_pause_ms"] = *std::max_element(pauses.begin(), pauses.end());
    }
}

void FirstAndLaterOpen50k(benchmark::State &state)
{
    firstAndLaterOpen(state, false);
}

void FirstAndLaterOpen50kC(benchmark::State &state)
{
    firstAndLaterOpen(state, true);
}

void OpenWalk50kC(benchmark::State &state)
{
    if (!rawReady(state))
        return;
    const char *sql = "SELECT ID, Cislo, Nazev, Datum FROM big50k ORDER BY ID";
    const bool sqlite = state.range(0) == 0;
    coldThenMeasured(state, [&] { benchmark::DoNotOptimize(sqlite ? sqliteWalk(sql) : pgWalk(PQexec(rawPg, sql))); });
}

void OpenWalk50kMemos(benchmark::State &state)
{
    SqlConnection *c;
    if (!ready(state, c))
        return;
    coldThenMeasured(state, [c] {
        SqlTable table(c, benchTable("big50k"));
        table.Open();
        Field *cislo = table.Fields(1), *nazev = table.Fields(2), *datum = table.Fields(3);
        Field *poznamka = table.Fields(4), *text = table.Fields(5);
        qint64 sum = 0;
        for (table.First(); !table.Eof(); table.Next())
            sum += cislo->AsInteger() + nazev->AsString().size() + datum->AsDateTime().time().second()
                   + poznamka->AsBytes().size() + text->AsBytes().size();
        benchmark::DoNotOptimize(sum);
    });
}

void OpenWalk50kMemosC(benchmark::State &state)
{
    if (!rawReady(state))
        return;
    const char *sql = "SELECT ID, Cislo, Nazev, Datum, Poznamka, Text FROM big50k ORDER BY ID";
    const bool sqlite = state.range(0) == 0;
    coldThenMeasured(state, [&] { benchmark::DoNotOptimize(sqlite ? sqliteWalk(sql) : pgWalk(PQexec(rawPg, sql))); });
}

// ---------------------------------------------------------------- locate

void LocateById(benchmark::State &state)
{
    SqlConnection *c;
    if (!ready(state, c))
        return;
    SqlTable table(c, benchTable("big50k"));
    table.Open();
    std::mt19937 rng(1);
    for (auto _ : state) {
        const int id = int(rng() % 50000) + 1;
        benchmark::DoNotOptimize(table.Locate("ID", id));
        benchmark::DoNotOptimize(table.Fields(2)->AsString());
    }
}

void LocateByIdC(benchmark::State &state)
{
    if (!rawReady(state))
        return;
    std::mt19937 rng(1);
    if (state.range(0) == 0) {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(rawSqlite, "SELECT ID, Cislo, Nazev, Datum FROM big50k WHERE ID = ?", -1, &stmt, nullptr);
        for (auto _ : state) {
            sqlite3_bind_int(stmt, 1, int(rng() % 50000) + 1);
            benchmark::DoNotOptimize(sqliteWalk(stmt));
        }
        sqlite3_finalize(stmt);
        return;
    }
    PQclear(PQprepare(rawPg, "locate", "SELECT ID, Cislo, Nazev, Datum FROM big50k WHERE ID = $1", 1, nullptr));
    for (auto _ : state) {
        const std::string id = std::to_string(int(rng() % 50000) + 1);
        const char *values[] = {id.c_str()};
        benchmark::DoNotOptimize(pgWalk(PQexecPrepared(rawPg, "locate", 1, values, nullptr, nullptr, 0)));
    }
    pgCommand("DEALLOCATE locate");
}

// ---------------------------------------------------------------- append

void AppendPost10k(benchmark::State &state)
{
    SqlConnection *c;
    if (!ready(state, c))
        return;
    SqlStructure::createOrUpdate(*c, benchTable("append"));
    SqlTable table(c, benchTable("append"));
    table.Open();
    const QByteArray memo(300, 'm');
    for (auto _ : state) {
        c->transactionStart();
        for (int i = 0; i < 10000; ++i) {
            table.Append();
            table.Fields(1)->SetAsInteger(i);
            table.Fields(2)->SetAsString(QStringLiteral("Nová položka"));
            table.Fields(4)->SetAsBytes(memo);
            table.Post();
        }
        c->transactionCommit();
    }
}

void AppendPost10kC(benchmark::State &state)
{
    SqlConnection *c;
    if (!ready(state, c))
        return;
    SqlStructure::createOrUpdate(*c, benchTable("appendc"));
    if (!rawReady(state))
        return;
    const std::string name = "Nová položka";
    const std::string memo(300, 'm');
    if (state.range(0) == 0) {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(rawSqlite, "INSERT INTO appendc (Cislo, Nazev, Poznamka) VALUES (?, ?, ?)", -1, &stmt, nullptr);
        for (auto _ : state) {
            sqlite3_exec(rawSqlite, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            for (int i = 0; i < 10000; ++i) {
                sqlite3_bind_int(stmt, 1, i);
                sqlite3_bind_text(stmt, 2, name.data(), int(name.size()), SQLITE_STATIC);
                sqlite3_bind_blob(stmt, 3, memo.data(), int(memo.size()), SQLITE_STATIC);
                sqlite3_step(stmt);
                benchmark::DoNotOptimize(sqlite3_last_insert_rowid(rawSqlite));
                sqlite3_reset(stmt);
            }
            sqlite3_exec(rawSqlite, "COMMIT", nullptr, nullptr, nullptr);
        }
        sqlite3_finalize(stmt);
        return;
    }
    PQclear(PQprepare(rawPg, "append", "INSERT INTO appendc (cislo, nazev, poznamka) VALUES ($1, $2, $3) RETURNING id", 3, nullptr));
    for (auto _ : state) {
        pgCommand("BEGIN");
        for (int i = 0; i < 10000; ++i) {
            const std::string number = std::to_string(i);
            const char *values[] = {number.c_str(), name.c_str(), memo.data()};
            const int lengths[] = {0, 0, int(memo.size())};
            const int formats[] = {0, 0, 1};
            PGresult *result = PQexecPrepared(rawPg, "append", 3, values, lengths, formats, 0);
            benchmark::DoNotOptimize(std::strtol(PQgetvalue(result, 0, 0), nullptr, 10));
            PQclear(result);
        }
        pgCommand("COMMIT");
    }
    pgCommand("DEALLOCATE append");
}

// ---------------------------------------------------------------- query dataset

void Query50k(benchmark::State &state)
{
    SqlConnection *c;
    if (!ready(state, c))
        return;
    coldThenMeasured(state, [c] {
        SqlQuery query(c, "SELECT ID, Cislo, Nazev, Datum FROM big50k WHERE Cislo >= ? ORDER BY ID");
        query.SetParams({0});
        query.Open();
        Field *cislo = query.Fields(1), *nazev = query.Fields(2), *datum = query.Fields(3);
        qint64 sum = 0;
        for (query.First(); !query.Eof(); query.Next())
            sum += cislo->AsInteger() + nazev->AsString().size() + datum->AsDateTime().time().second();
        benchmark::DoNotOptimize(sum);
    });
}

void Query50kC(benchmark::State &state)
{
    if (!rawReady(state))
        return;
    if (state.range(0) == 0) {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(rawSqlite, "SELECT ID, Cislo, Nazev, Datum FROM big50k WHERE Cislo >= ? ORDER BY ID", -1, &stmt, nullptr);
        coldThenMeasured(state, [stmt] {
            sqlite3_bind_int(stmt, 1, 0);
            benchmark::DoNotOptimize(sqliteWalk(stmt));
        });
        sqlite3_finalize(stmt);
        return;
    }
    coldThenMeasured(state, [] {
        const char *values[] = {"0"};
        benchmark::DoNotOptimize(pgWalk(PQexecParams(rawPg, "SELECT ID, Cislo, Nazev, Datum FROM big50k WHERE Cislo >= $1 ORDER BY ID",
                                                     1, nullptr, values, nullptr, nullptr, 0)));
    });
}

// ---------------------------------------------------------------- a grid with memo columns

constexpr int GridRows = 41;
constexpr int PageSteps = 20;

void GridPages(benchmark::State &state)
{
    SqlConnection *c;
    if (!ready(state, c))
        return;
    for (auto _ : state) {
        auto table = std::make_unique<SqlTable>(c, benchTable("big50k"));
        table->Open();
        qint64 sum = 0;
        for (int page = 0; page <= PageSteps; ++page)
            for (int row = page * GridRows; row < (page + 1) * GridRows; ++row)
                for (int field = 0; field < 6; ++field)
                    sum += table->RawValueAt(row, field).isNull() ? 0 : 1;
        benchmark::DoNotOptimize(sum);
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
}

// The twin does what the grid does: the rows of the table without their memos (the open), then per page
// the memos of its rows by a range of keys.
void GridPagesC(benchmark::State &state)
{
    if (!rawReady(state))
        return;
    const char *open = "SELECT ID, Cislo, Nazev, Datum FROM big50k ORDER BY ID";
    const char *sql = "SELECT ID, Poznamka, Text FROM big50k WHERE ID BETWEEN ? AND ? ORDER BY ID";
    if (state.range(0) == 0) {
        sqlite3_stmt *all = nullptr;
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(rawSqlite, open, -1, &all, nullptr);
        sqlite3_prepare_v2(rawSqlite, sql, -1, &stmt, nullptr);
        for (auto _ : state) {
            benchmark::DoNotOptimize(sqliteWalk(all));
            for (int page = 0; page <= PageSteps; ++page) {
                sqlite3_bind_int(stmt, 1, page * GridRows + 1);
                sqlite3_bind_int(stmt, 2, (page + 1) * GridRows);
                benchmark::DoNotOptimize(sqliteWalk(stmt));
            }
        }
        sqlite3_finalize(stmt);
        sqlite3_finalize(all);
        return;
    }
    PQclear(PQprepare(rawPg, "grid", "SELECT ID, Poznamka, Text FROM big50k WHERE ID BETWEEN $1 AND $2 ORDER BY ID", 2, nullptr));
    for (auto _ : state) {
        benchmark::DoNotOptimize(pgWalk(PQexec(rawPg, open)));
        for (int page = 0; page <= PageSteps; ++page) {
            const std::string from = std::to_string(page * GridRows + 1), to = std::to_string((page + 1) * GridRows);
            const char *values[] = {from.c_str(), to.c_str()};
            benchmark::DoNotOptimize(pgWalk(PQexecPrepared(rawPg, "grid", 2, values, nullptr, nullptr, 0)));
        }
    }
    pgCommand("DEALLOCATE grid");
}

// ---------------------------------------------------------------- filter

void Filter10k(benchmark::State &state)
{
    SqlConnection *c;
    if (!ready(state, c))
        return;
    SqlTable table(c, benchTable("small10k"));
    table.Open();
    int value = 0;
    for (auto _ : state) {
        table.SetFiltered(false);
        table.SetFilter(QStringLiteral("Cislo = %1").arg(value++ % 100));
        table.SetFiltered(true);
        int n = 0;
        for (table.First(); !table.Eof(); table.Next())
            n += table.Fields(1)->AsInteger();
        benchmark::DoNotOptimize(n);
    }
}

void Filter10kC(benchmark::State &state)
{
    if (!rawReady(state))
        return;
    int value = 0;
    if (state.range(0) == 0) {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(rawSqlite, "SELECT ID, Cislo, Nazev, Datum FROM small10k WHERE Cislo = ? ORDER BY ID", -1, &stmt, nullptr);
        for (auto _ : state) {
            sqlite3_bind_int(stmt, 1, value++ % 100);
            benchmark::DoNotOptimize(sqliteWalk(stmt));
        }
        sqlite3_finalize(stmt);
        return;
    }
    PQclear(PQprepare(rawPg, "filter", "SELECT ID, Cislo, Nazev, Datum FROM small10k WHERE Cislo = $1 ORDER BY ID", 1, nullptr));
    for (auto _ : state) {
        const std::string v = std::to_string(value++ % 100);
        const char *values[] = {v.c_str()};
        benchmark::DoNotOptimize(pgWalk(PQexecPrepared(rawPg, "filter", 1, values, nullptr, nullptr, 0)));
    }
    pgCommand("DEALLOCATE filter");
}

qint64 residentBytes()
{
    QFile f("/proc/self/statm");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLongLong() * 4096 : 0;
}

// Memory held by an open table of 200 rows whose blobs are range(1) bytes each: it must not grow with the
// blob size, because blobs are read only on demand.
void OpenTableMemoryByBlobSize(benchmark::State &state)
{
    SqlConnection *c;
    if (!ready(state, c))
        return;
    const QString name = QStringLiteral("blobs%1").arg(state.range(1));
    SqlStructure::createOrUpdate(*c, benchTable(name));
    c->exec("DELETE FROM " + name);
    const QByteArray blob(int(state.range(1)), 'b');
    c->transactionStart();
    for (int i = 0; i < 200; ++i)
        c->exec(QStringLiteral("INSERT INTO %1 (Cislo, Poznamka) VALUES (?, ?)").arg(name), {i, blob});
    c->transactionCommit();
    qint64 grown = 0;
    for (auto _ : state) {
        const qint64 before = residentBytes();
        SqlTable table(c, benchTable(name));
        table.Open();
        for (table.First(); !table.Eof(); table.Next())
            benchmark::DoNotOptimize(table.Fields(1)->AsInteger());
        grown = residentBytes() - before;
    }
    state.counters["rss_growth_kB"] = double(grown) / 1024.0;
}

// Restructures a table of range(2) rows, changing the types of its fields: with range(1) = 0 every
// conversion runs inside the engine (integer to text, text cut, text to integer); with 1 a real becomes text
// as well, which the client converts. Reports the rows per second and the longest time between two progress
// reports (the caller lets the window respond in each), the end of the restructure and the work it left for
// the next turn of the event loop.
void RestructureTypeChange(benchmark::State &state)
{
    SqlConnection *c;
    if (!ready(state, c))
        return;
    const bool client = state.range(1) != 0;
    const int rows = int(state.range(2));
    TableSchema before = benchTable("restr");
    before.fields.resize(1);
    before.fields << SqlFieldSchema("Cislo", SqlFieldType::Integer) << SqlFieldSchema("Nazev", SqlFieldType::String, 40)
                  << SqlFieldSchema("Kod", SqlFieldType::String, 10) << SqlFieldSchema("Cena", SqlFieldType::Double);
    TableSchema after = before;
    after.fields[1] = SqlFieldSchema("Cislo", SqlFieldType::String, 10);
    after.fields[2] = SqlFieldSchema("Nazev", SqlFieldType::String, 20);
    after.fields[3] = SqlFieldSchema("Kod", SqlFieldType::Integer);
    if (client)
        after.fields[4] = SqlFieldSchema("Cena", SqlFieldType::String, 20);
    qint64 longestPause = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (c->tableExists("restr"))
            c->execDirect("DROP TABLE restr");
        SqlStructure::createOrUpdate(*c, before);
        c->exec(QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) "
                               "INSERT INTO restr (Cislo, Nazev, Kod, Cena) "
                               "SELECT x, 'Položka číslo ' || x, CAST(x % 1000 AS TEXT), x * 0.5 FROM n").arg(rows));
        state.ResumeTiming();
        QElapsedTimer sinceLast;
        sinceLast.start();
        SqlStructure::restructure(*c, after, [&](const SqlProgress &) {
            longestPause = std::max(longestPause, sinceLast.elapsed());
            sinceLast.start();
            return true;
        });
        longestPause = std::max(longestPause, sinceLast.elapsed());
        // What the layer left for the event loop's next turn (the engine's checkpoint after the commit).
        sinceLast.start();
        QCoreApplication::processEvents();
        longestPause = std::max(longestPause, sinceLast.elapsed());
    }
    state.counters["rows_per_s"] = benchmark::Counter(double(rows) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["longest_pause_ms"] = double(longestPause);
}

} // namespace

BENCHMARK(OpenWalk50k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenWalk50kC)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// The runs that drop the database file from the cache and read it back come after every run on the file as
// the filling left it.
BENCHMARK(FirstAndLaterOpen50k)->ArgsProduct({{0, 1}, {0, 1}, {0, 1}, {0}})->Args({0, 2, 0, 0})
    ->Unit(benchmark::kMillisecond)->Iterations(7)->UseRealTime();
BENCHMARK(FirstAndLaterOpen50kC)->ArgsProduct({{0, 1}, {0, 1}, {0}, {0}})
    ->Unit(benchmark::kMillisecond)->Iterations(7)->UseRealTime();
BENCHMARK(FirstAndLaterOpen50k)->Args({0, 1, 0, 1})->Args({0, 1, 1, 1})
    ->Unit(benchmark::kMillisecond)->Iterations(7)->UseRealTime();
BENCHMARK(FirstAndLaterOpen50kC)->Args({0, 1, 0, 1})
    ->Unit(benchmark::kMillisecond)->Iterations(7)->UseRealTime();
BENCHMARK(OpenWalk50kMemos)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenWalk50kMemosC)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(LocateById)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(LocateByIdC)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(AppendPost10k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(AppendPost10kC)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Query50k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Query50kC)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(GridPages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(GridPagesC)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Filter10k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Filter10kC)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenTableMemoryByBlobSize)->Args({0, 1024})->Args({0, 1 << 20})->Args({1, 1024})->Args({1, 1 << 20})
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RestructureTypeChange)->Args({0, 0, 100000})->Args({1, 0, 100000})->Args({0, 1, 20000})->Args({1, 1, 20000})
    ->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

int main(int argc, char **argv)
{
    // Without TZ the C library looks at /etc/localtime again for every local date-time it converts, which
    // would dominate the date-time fields of every row.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    // A child asked for a prepared heap gets it as the program's start does, before the application object.
    if (qEnvironmentVariable(OpenChildVariable).split(QLatin1Char('\n')).contains(QLatin1String("prepared")))
        koPrepareHeap();
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(OpenChildVariable))
        return openChild(qEnvironmentVariable(OpenChildVariable));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (rawSqlite)
        sqlite3_close(rawSqlite);
    if (rawPg)
        PQfinish(rawPg);
    conns[0].reset();
    conns[1].reset();
    PgCluster::shutdown();
    return 0;
}
