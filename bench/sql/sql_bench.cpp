// The SQL layer against plain Qt SQL on both engines. Each benchmark takes the engine as its argument
// (0 = SQLite, 1 = PostgreSQL) and has a "Raw" twin doing the same work with QSqlQuery directly:
// - the raw twins read every column of each row they fetch, memos included, and take each value out of
//   the query; the layer reads memos only when asked (OpenWalk50kRawNoMemo shows the raw walk without them);
// - Locate and Filter work on the open table in memory, their raw twins run one query each time;
// - AppendPost10kRaw does not read back the keys the layer reads for every new row.
#include "PgCluster.h"
#include "SqlConnection.h"
#include "SqlStructure.h"
#include "SqlTable.h"

#include "koDataField.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>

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
        conns[1] = SqlConnection::openPostgres(pg.socketDir(), pg.port(), pg.createDatabase("bench"), pg.userName());
    }
    SqlConnection &c = *conns[engine];
    const QByteArray memo(300, 'm');
    for (auto [name, rows] : {std::pair<QString, int>{"big50k", 50000}, {"small10k", 10000}}) {
        SqlStructure::createOrUpdate(c, benchTable(name));
        c.transactionStart();
        const QString sql = QStringLiteral("INSERT INTO %1 (Cislo, Nazev, Datum, Poznamka, Text) VALUES (?, ?, ?, ?, ?)").arg(name);
        for (int i = 0; i < rows; ++i)
            c.exec(sql, {i % 100, QStringLiteral("Položka číslo %1").arg(i), QDateTime::currentDateTime(), memo, memo});
        c.transactionCommit();
    }
    return &c;
}

bool ready(benchmark::State &state, SqlConnection *&c)
{
    c = connection(int(state.range(0)));
    if (!c)
        state.SkipWithError("PostgreSQL cluster not running");
    return c != nullptr;
}

void OpenWalk50k(benchmark::State &state)
{
    SqlConnection *c;
    if (!ready(state, c))
        return;
    for (auto _ : state) {
        SqlTable table(c, benchTable("big50k"));
        table.Open();
        qint64 sum = 0;
        for (table.First(); !table.Eof(); table.Next())
            sum += table.Fields(1)->AsInteger() + table.Fields(2)->AsString().size();
        benchmark::DoNotOptimize(sum);
    }
}

// Walks every row of `sql` through Qt directly, reading each of its `columns` values: what the layer's own
// reading is measured against.
void walkRaw(benchmark::State &state, const char *sql, int columns)
{
    SqlConnection *c;
    if (!ready(state, c))
        return;
    for (auto _ : state) {
        QSqlQuery q(c->database());
        q.setForwardOnly(true);
        q.exec(sql);
        qint64 sum = 0;
        while (q.next()) {
            for (int i = 0; i < columns; ++i)
                benchmark::DoNotOptimize(q.value(i));
            sum += q.value(1).toInt() + q.value(2).toString().size();
        }
        benchmark::DoNotOptimize(sum);
    }
}

void OpenWalk50kRaw(benchmark::State &state)
{
    walkRaw(state, "SELECT ID, Cislo, Nazev, Datum, Poznamka, Text FROM big50k ORDER BY ID", 6);
}

// The raw walk over just the columns the layer loads when it opens the table (memos are left out).
void OpenWalk50kRawNoMemo(benchmark::State &state)
{
    walkRaw(state, "SELECT ID, Cislo, Nazev, Datum FROM big50k ORDER BY ID", 4);
}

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
    }
}

void LocateByIdRaw(benchmark::State &state)
{
    SqlConnection *c;
    if (!ready(state, c))
        return;
    QSqlQuery q(c->database());
    q.setForwardOnly(true);
    q.prepare("SELECT ID, Cislo, Nazev, Datum, Poznamka, Text FROM big50k WHERE ID = ?");
    std::mt19937 rng(1);
    for (auto _ : state) {
        q.bindValue(0, int(rng() % 50000) + 1);
        q.exec();
        if (q.next())
            for (int i = 0; i < 6; ++i)
                benchmark::DoNotOptimize(q.value(i));
    }
}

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

void Filter10kRaw(benchmark::State &state)
{
    SqlConnection *c;
    if (!ready(state, c))
        return;
    QSqlQuery q(c->database());
    q.setForwardOnly(true);
    q.prepare("SELECT ID, Cislo, Nazev, Datum, Poznamka, Text FROM small10k WHERE Cislo = ? ORDER BY ID");
    int value = 0;
    for (auto _ : state) {
        q.bindValue(0, value++ % 100);
        q.exec();
        int n = 0;
        while (q.next()) {
            for (int i = 0; i < 6; ++i)
                benchmark::DoNotOptimize(q.value(i));
            n += q.value(1).toInt();
        }
        benchmark::DoNotOptimize(n);
    }
}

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

void AppendPost10kRaw(benchmark::State &state)
{
    SqlConnection *c;
    if (!ready(state, c))
        return;
    SqlStructure::createOrUpdate(*c, benchTable("appendraw"));
    QSqlQuery q(c->database());
    q.prepare("INSERT INTO appendraw (Cislo, Nazev, Poznamka) VALUES (?, ?, ?)");
    const QByteArray memo(300, 'm');
    for (auto _ : state) {
        c->database().transaction();
        for (int i = 0; i < 10000; ++i) {
            q.bindValue(0, i);
            q.bindValue(1, QStringLiteral("Nová položka"));
            q.bindValue(2, memo);
            q.exec();
        }
        c->database().commit();
    }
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
// reports (the caller lets the window respond in each).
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
    }
    state.counters["rows_per_s"] = benchmark::Counter(double(rows) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["longest_pause_ms"] = double(longestPause);
}

} // namespace

BENCHMARK(OpenWalk50k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenWalk50kRaw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenWalk50kRawNoMemo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(LocateById)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(LocateByIdRaw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(Filter10k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Filter10kRaw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(AppendPost10k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(AppendPost10kRaw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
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
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    conns[0].reset();
    conns[1].reset();
    PgCluster::shutdown();
    return 0;
}
