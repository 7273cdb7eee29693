// The variation generator on both engines (argument 0 = SQLite, 1 = PostgreSQL), its queries and rows going
// through the shipped record sink and query event, with the statements counted on the way:
// - OnScreenVariation: one test chapter of two rules x 10 questions generated for the screen, drawn from a
//   bank of 1,000 or 10,000 questions (second argument); variations per second and statements per variation;
// - SelectionRatio: the time of the selection phase alone at 10,000 questions over that at 1,000;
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

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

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

// The connections close while the application object still exists: left to the static destructors, they
// would close after Qt's list of database connections is gone and crash the program on exit.
void closeEngines()
{
    engines[0].reset();
    engines[1].reset();
}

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
    for (int size : {1000, 10000}) {
        const int32_t unit = bank.TemCelek(-1, CONST_BO_BodyZaOdpoved, 2, -1);
        for (int i = 0; i < size; ++i)
            bank.Otazka(unit, i % 5, 4, {0, 2});
        aEngine.testItem[size] = testChapter(bank, bank.Material(), unit, 1);
    }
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
BENCHMARK(OnScreenVariation)->ArgsProduct({{0, 1}, {1000, 10000}})->Unit(benchmark::kMillisecond)->UseRealTime();

void SelectionRatio(benchmark::State &aState)
{
    Engine *e = engine(aState);
    if (!e)
        return;
    qint64 small = 0;
    qint64 large = 0;
    for (auto _ : aState) {
        e->selectionNs = 0;
        e->generator.GenerateVMItemVariation(e->testItem.value(1000), false);
        small += e->selectionNs;
        e->selectionNs = 0;
        e->generator.GenerateVMItemVariation(e->testItem.value(10000), false);
        large += e->selectionNs;
    }
    aState.counters["selection_us@1000"] = small / 1000.0 / double(aState.iterations());
    aState.counters["selection_us@10000"] = large / 1000.0 / double(aState.iterations());
    aState.counters["ratio"] = small > 0 ? double(large) / double(small) : 0.0;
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
