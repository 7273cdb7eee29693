// The variation generator on both engines (argument 0 = SQLite, 1 = PostgreSQL), its queries and rows going
// through the shipped record sink and query event, with the statements counted on the way:
// - OnScreenVariation: one test chapter of two rules x 10 questions generated for the screen, drawn from a
//   bank of 1,000, 10,000 or 100,000 questions of about 1 KB of text each (second argument); variations per
//   second, statements per variation and the time of the selection phase alone;
// - SelectionSqlC: the selection's SQL run with libsqlite3 / libpq directly on the same database in the same
//   run (the rules of the chapter, then the IDs and kinds of the questions of the rules' unit, every value
//   read; SQLite's connection with the page cache and memory map of the generator's): the baseline of the
//   selection phase;
// - SelectionRatio: the time of the selection phase at 10,000 and 100,000 questions over that at 1,000;
// - PrintedVariations99: 99 printed variations of a material of three chapters (text, open questions, test).
// Times and rates are wall-clock times, so that the database server's share counts.
#include <koConnectionServices.h>
#include <koRandom.h>
#include <koSqlRecordSink.h>
#include <koStatementCount.h>
#include <koVyukaCompConst.h>
#include <koVyukaGenerateBank.h>
#include <koVyukaGenerateRes.h>
#include <koVyukaGenerateSql.h>
#include <koVyukaTestDb.h>

#include <PgCluster.h>
#include <benchSqliteTuning.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct Engine
{
    std::unique_ptr<SqlConnection> conn;
    std::unique_ptr<TkoSqlRecordSink> sink;
    std::unique_ptr<TkoCountingRecordSink> countingSink;
    std::unique_ptr<TkoConnectionServices> services;
    TkoStatementCount count;
    TkoVariationsGenerator generator;
    QHash<int, int32_t> testItem; // bank size -> test chapter of two rules x 10 questions
    QHash<int, int32_t> testUnit; // bank size -> its thematic unit
    int32_t material = -1;        // three chapters
    // Selection phase timing.
    QElapsedTimer phase;
    qint64 selectionNs = 0;
};

QTemporaryDir &tempDir()
{
    static QTemporaryDir dir;
    return dir;
}

std::unique_ptr<Engine> engines[2];
sqlite3 *rawSqlite = nullptr;
PGconn *rawPg = nullptr;

// The connections close while the application object still exists: left to the static destructors, they
// would close after Qt's list of database connections is gone and crash the program on exit.
void closeEngines()
{
    if (rawSqlite)
        sqlite3_close(rawSqlite);
    rawSqlite = nullptr;
    if (rawPg)
        PQfinish(rawPg);
    rawPg = nullptr;
    engines[0].reset();
    engines[1].reset();
    PgCluster::shutdown();
}

constexpr int BankSizes[] = {1000, 10000, 100000};

int32_t testChapter(TkoVyukaBank &aBank, int32_t aListID, int32_t aUnit, int aOrderNr)
{
    const int32_t item = aBank.Kapitola(aListID, CONST_VMITEM_TYP_Test, aOrderNr, true);
    TkoVyukaBank::TstRule rule;
    rule.TemCelekID = aUnit;
    rule.Pocty = {10, 0, 0, 0, 0};
    aBank.PravidloTst(item, rule);
    rule.OrderNr = 2;
    rule.Masky[0] = QStringLiteral("TTFFT");
    rule.LimitKlas = 3;
    aBank.PravidloTst(item, rule);
    return item;
}

void fill(Engine &aEngine)
{
    SqlConnection &conn = *aEngine.conn;
    TkoSqlRecordSink dataSink(conn);
    TkoVyukaBank bank(dataSink);
    conn.transactionStart();
    // Real questions carry a text of some length: about 1 KB each.
    QByteArray zadani;
    while (zadani.size() < 1000)
        zadani += QByteArray("Které z uvedených tvrzení o dělení mnohočlenů je pravdivé? ");
    bank.SetZadani(zadani);
    for (int size : BankSizes) {
        const int32_t unit = bank.TemCelek(-1, CONST_BO_BodyZaOdpoved, 2, -1);
        for (int i = 0; i < size; ++i)
            bank.Otazka(unit, i % 5, 2, {0});
        aEngine.testItem[size] = testChapter(bank, bank.Material(), unit, 1);
        aEngine.testUnit[size] = unit;
    }
    bank.SetZadani("otazka");
    const int32_t unit = bank.TemCelek();
    for (int i = 0; i < 50; ++i)
        bank.Priklad(unit);
    for (int i = 0; i < 1000; ++i)
        bank.Otazka(unit, i % 5, 4, {1});
    aEngine.material = bank.Material(CONST_VMLIST_TYP_PrikladyTest);
    bank.Kapitola(aEngine.material, CONST_VMITEM_TYP_Text, 1);
    const int32_t open = bank.Kapitola(aEngine.material, CONST_VMITEM_TYP_Priklady, 2);
    TkoVyukaBank::PrkRule prk;
    prk.TemCelekID = unit;
    prk.Pocet = 5;
    bank.PravidloPrk(open, prk);
    testChapter(bank, aEngine.material, unit, 3);
    conn.transactionCommit();
}

// The engine's generator with its content, made on first use; nullptr when PostgreSQL is not available.
Engine *engine(benchmark::State &aState)
{
    const int which = int(aState.range(0));
    if (!engines[which]) {
        static const bool closedOnExit = (qAddPostRoutine(closeEngines), true);
        Q_UNUSED(closedOnExit);
        auto e = std::make_unique<Engine>();
        if (which == 0) {
            e->conn = koVyukaOpenSqliteDb(tempDir().path());
        } else {
            QString reason;
            e->conn = koVyukaOpenPostgresDb(QStringLiteral("bench_teaching"), &reason);
            if (!e->conn) {
                aState.SkipWithError(qPrintable(reason));
                return nullptr;
            }
        }
        fill(*e);
        e->sink = std::make_unique<TkoSqlRecordSink>(*e->conn);
        e->countingSink = std::make_unique<TkoCountingRecordSink>(*e->sink, &e->count);
        e->services = std::make_unique<TkoConnectionServices>(*e->conn, &e->count);
        e->generator.SetOutput(e->countingSink.get());
        e->generator.SetExecuteSQLQuery(koCountedQueryEvent(koSqlQueryEvent(*e->conn), &e->count));
        Engine *raw = e.get();
        e->generator.SetOnProgressStart([raw](const QString &aCaption, int) {
            if (aCaption == QString::fromUtf8(_STR_VyberTestovychOtazek))
                raw->phase.start();
        });
        e->generator.SetOnProgressStop([raw] {
            if (raw->phase.isValid()) {
                raw->selectionNs += raw->phase.nsecsElapsed();
                raw->phase.invalidate();
            }
        });
        engines[which] = std::move(e);
    }
    Engine *e = engines[which].get();
    e->services->MakeCurrent();
    e->count = {};
    e->selectionNs = 0;
    koRandomSeed(1);
    return e;
}

void statementCounters(benchmark::State &aState, const Engine &aEngine, double aVariations)
{
    aState.counters["statements/var"] = aEngine.count.Total() / aVariations;
    aState.counters["queries/var"] = aEngine.count.Queries / aVariations;
    aState.counters["writes/var"] = aEngine.count.Writes / aVariations;
    aState.counters["locks/var"] = aEngine.count.Locks / aVariations;
    aState.counters["transactions/var"] = aEngine.count.Transactions / aVariations;
}

void OnScreenVariation(benchmark::State &aState)
{
    Engine *e = engine(aState);
    if (!e)
        return;
    const int32_t item = e->testItem.value(int(aState.range(1)));
    for (auto _ : aState)
        benchmark::DoNotOptimize(e->generator.GenerateVMItemVariation(item, false));
    aState.SetItemsProcessed(aState.iterations());
    aState.counters["selection_us/var"] = e->selectionNs / 1000.0 / double(aState.iterations());
    statementCounters(aState, *e, double(aState.iterations()));
}
BENCHMARK(OnScreenVariation)->ArgsProduct({{0, 1}, {1000, 10000, 100000}})->Unit(benchmark::kMillisecond)->UseRealTime();

// Reads every value of the statement's rows; a checksum.
qint64 sqliteWalk(sqlite3_stmt *aStmt)
{
    qint64 sum = 0;
    const int columns = sqlite3_column_count(aStmt);
    while (sqlite3_step(aStmt) == SQLITE_ROW)
        for (int j = 0; j < columns; ++j)
            sum += sqlite3_column_type(aStmt, j) == SQLITE_INTEGER ? sqlite3_column_int64(aStmt, j) : sqlite3_column_bytes(aStmt, j);
    sqlite3_reset(aStmt);
    return sum;
}

qint64 pgWalk(PGresult *aResult)
{
    qint64 sum = 0;
    for (int r = 0; r < PQntuples(aResult); ++r)
        for (int j = 0; j < PQnfields(aResult); ++j)
            sum += std::strtoll(PQgetvalue(aResult, r, j), nullptr, 10) + PQgetlength(aResult, r, j);
    PQclear(aResult);
    return sum;
}

// What the selection phase of one on-screen variation asks of the database, in C: the chapter's rules, then
// the IDs and kinds of the questions of the rules' unit (both rules draw from the same one).
void SelectionSqlC(benchmark::State &aState)
{
    Engine *e = engine(aState);
    if (!e)
        return;
    const int size = int(aState.range(1));
    const std::string item = std::to_string(e->testItem.value(size));
    const std::string unit = std::to_string(e->testUnit.value(size));
    const char *rulesSql = "SELECT * FROM sznVMItemTst WHERE ItemsID = ? ORDER BY OrderNr, ID";
    const char *candidatesSql = "SELECT ID, TypOtazky FROM sznOtazky WHERE TemCelekID IN (?) ORDER BY ID";
    if (aState.range(0) == 0) {
        if (!rawSqlite)
        {
            sqlite3_open_v2(qPrintable(tempDir().filePath(QStringLiteral("vyuka.sqlite"))), &rawSqlite, SQLITE_OPEN_READWRITE, nullptr);
            tuneLikeConnection(rawSqlite, *e->conn);
        }
        sqlite3_stmt *rules = nullptr, *candidates = nullptr;
        sqlite3_prepare_v2(rawSqlite, rulesSql, -1, &rules, nullptr);
        sqlite3_prepare_v2(rawSqlite, candidatesSql, -1, &candidates, nullptr);
        for (auto _ : aState) {
            sqlite3_bind_int(rules, 1, std::atoi(item.c_str()));
            benchmark::DoNotOptimize(sqliteWalk(rules));
            sqlite3_bind_int(candidates, 1, std::atoi(unit.c_str()));
            benchmark::DoNotOptimize(sqliteWalk(candidates));
        }
        sqlite3_finalize(rules);
        sqlite3_finalize(candidates);
        return;
    }
    if (!rawPg) {
        PgCluster &pg = PgCluster::instance();
        const QByteArray info = QStringLiteral("host=%1 port=%2 dbname=bench_teaching user=%3")
                                    .arg(pg.socketDir()).arg(pg.port()).arg(pg.userName()).toUtf8();
        rawPg = PQconnectdb(info.constData());
        PQclear(PQprepare(rawPg, "rules", "SELECT * FROM sznVMItemTst WHERE ItemsID = $1 ORDER BY OrderNr, ID", 1, nullptr));
        PQclear(PQprepare(rawPg, "candidates", "SELECT ID, TypOtazky FROM sznOtazky WHERE TemCelekID IN ($1) ORDER BY ID", 1, nullptr));
    }
    for (auto _ : aState) {
        const char *itemValue[] = {item.c_str()};
        benchmark::DoNotOptimize(pgWalk(PQexecPrepared(rawPg, "rules", 1, itemValue, nullptr, nullptr, 0)));
        const char *unitValue[] = {unit.c_str()};
        benchmark::DoNotOptimize(pgWalk(PQexecPrepared(rawPg, "candidates", 1, unitValue, nullptr, nullptr, 0)));
    }
}
BENCHMARK(SelectionSqlC)->ArgsProduct({{0, 1}, {1000, 10000, 100000}})->Unit(benchmark::kMillisecond)->UseRealTime();

void SelectionRatio(benchmark::State &aState)
{
    Engine *e = engine(aState);
    if (!e)
        return;
    qint64 times[3] = {0, 0, 0};
    for (auto _ : aState) {
        for (int i = 0; i < 3; ++i) {
            e->selectionNs = 0;
            e->generator.GenerateVMItemVariation(e->testItem.value(BankSizes[i]), false);
            times[i] += e->selectionNs;
        }
    }
    for (int i = 0; i < 3; ++i)
        aState.counters["selection_us@" + std::to_string(BankSizes[i])] = times[i] / 1000.0 / double(aState.iterations());
    aState.counters["ratio10k/1k"] = times[0] > 0 ? double(times[1]) / double(times[0]) : 0.0;
    aState.counters["ratio100k/10k"] = times[1] > 0 ? double(times[2]) / double(times[1]) : 0.0;
}
BENCHMARK(SelectionRatio)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void PrintedVariations99(benchmark::State &aState)
{
    Engine *e = engine(aState);
    if (!e)
        return;
    for (auto _ : aState)
        for (int i = 0; i < 99; ++i)
            benchmark::DoNotOptimize(e->generator.GenerateVMListVariation(e->material));
    aState.SetItemsProcessed(aState.iterations() * 99);
    statementCounters(aState, *e, double(aState.iterations()) * 99);
}
BENCHMARK(PrintedVariations99)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
