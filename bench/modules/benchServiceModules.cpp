// Run by hand: build/bench/bench_service_modules. Set KOLMAR_SKIP_PG=1 to measure SQLite only.
//
// Progress: 100,000 steps of one bar through the interface object (calls by name through the module manager)
// against the same loop without any bar. Value store: SaveInteger/LoadInteger and SaveString/LoadString per
// second on each engine, against the bare statements the store runs, through the same connection layer.
#include <koModuleTestKit.h>
#include <koProgressIntfUnit.h>
#include <koValueStoreIntfUnit.h>

#include <koApplicationServices.h>
#include <koCustomModule.h>
#include <koDefinitionFile.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Steps per iteration, also used to report items per second in both loop benchmarks.
constexpr int Steps = 100000;

// Makes the module object on whose behalf the progress and value-store calls are made.
// bareStatements binds its object name as the Module value, so the name set here must match what
// its statements look for.
std::unique_ptr<TkoCustomModule> callerModule()
{
    auto module = TkoDefinitionFile::Load(QByteArrayLiteral(R"({"module": "TbenchVolajici", "kind": "extender"})"),
                                          QStringLiteral("benchVolajici"));
    module->setObjectName(QStringLiteral("benchVolajici"));
    return module;
}

// True only for PostgreSQL, and whenever KOLMAR_SKIP_PG is set at all, whatever its value.
bool skipPostgres(TestEngine aEngine)
{
    return aEngine == TestEngine::Postgres && qEnvironmentVariableIsSet("KOLMAR_SKIP_PG");
}

// Counter that gives each benchmark's kit its own database name.
int g_number = 0;

// The work a caller does per item, the same with and without the bar.
int work(int aItem)
{
    // Twenty rounds of multiply-and-add per item, identical in both loops, so the difference
    // between them is the bar's own cost.
    int value = aItem;
    for (int i = 0; i < 20; ++i)
        value = value * 31 + i;
    return value;
}

void BM_LoopWithoutBar(benchmark::State &aState)
{
    for (auto _ : aState) {
        int sum = 0;
        for (int i = 0; i < Steps; ++i)
            sum += work(i);
        // Keeps the sum alive so the compiler cannot drop the loop.
        benchmark::DoNotOptimize(sum);
    }
    aState.SetItemsProcessed(aState.iterations() * Steps);
}
BENCHMARK(BM_LoopWithoutBar)->Unit(benchmark::kMillisecond);

void BM_LoopWithProgressBar(benchmark::State &aState)
{
    // The kit and the install are set up before the timing loop, so only the loop's work is
    // measured.
    TkoModuleTestKit kit(TestEngine::Sqlite, QStringLiteral("bprg%1").arg(++g_number));
    if (!kit.ready() || !kit.manager().InstallModule(QStringLiteral("koProgress.so"))) {
        aState.SkipWithError("koProgress could not be installed");
        return;
    }
    const auto caller = callerModule();
    for (auto _ : aState) {
        // Each iteration opens a bar of Steps, steps it once per item and closes it. Against
        // BM_LoopWithoutBar, the extra time is New, 100,000 StepIt calls and Close.
        koProgressIntf->New(caller.get(), QStringLiteral("Zpracování"), Steps);
        int sum = 0;
        for (int i = 0; i < Steps; ++i) {
            sum += work(i);
            koProgressIntf->StepIt(caller.get());
        }
        koProgressIntf->Close(caller.get());
        benchmark::DoNotOptimize(sum);
    }
    aState.SetItemsProcessed(aState.iterations() * Steps);
}
BENCHMARK(BM_LoopWithProgressBar)->Unit(benchmark::kMillisecond);

// Times one save followed by one load of the same key per iteration, with strings when aStrings is
// set and integers otherwise; the kit and the stored keys are prepared before the loop.
void valueStore(benchmark::State &aState, TestEngine aEngine, bool aStrings)
{
    if (skipPostgres(aEngine)) {
        aState.SkipWithError("KOLMAR_SKIP_PG");
        return;
    }
    TkoModuleTestKit kit(aEngine, QStringLiteral("bvs%1").arg(++g_number));
    // installPackages returns an empty string on success; otherwise its text becomes the skip
    // message.
    if (const QString why = kit.installPackages({QStringLiteral("koValueStore.so")}); !why.isEmpty()) {
        aState.SkipWithError(qPrintable(why));
        return;
    }
    const auto caller = callerModule();
    // Twenty keys already stored, as a module would have them.
    for (int i = 0; i < 20; ++i)
        koValueStoreIntf->SaveInteger(caller.get(), QStringLiteral("Klic%1").arg(i), i);
    // n walks the twenty keys in turn and also supplies the saved value; for example, n = 45 saves
    // 45 under Klic5.
    int n = 0;
    for (auto _ : aState) {
        const QString key = QStringLiteral("Klic%1").arg(n % 20);
        if (aStrings) {
            koValueStoreIntf->SaveString(caller.get(), key, QStringLiteral("Hodnota %1").arg(n));
            benchmark::DoNotOptimize(koValueStoreIntf->LoadString(caller.get(), key));
        } else {
            koValueStoreIntf->SaveInteger(caller.get(), key, n);
            benchmark::DoNotOptimize(koValueStoreIntf->LoadInteger(caller.get(), key));
        }
        ++n;
    }
    // One item is one save plus one load.
    aState.SetItemsProcessed(aState.iterations());
    aState.SetLabel("one save and one load per item");
}

// The baseline: the same update and lookup as two bare bound statements through the services.
void bareStatements(benchmark::State &aState, TestEngine aEngine)
{
    if (skipPostgres(aEngine)) {
        aState.SkipWithError("KOLMAR_SKIP_PG");
        return;
    }
    TkoModuleTestKit kit(aEngine, QStringLiteral("bvsb%1").arg(++g_number));
    if (const QString why = kit.installPackages({QStringLiteral("koValueStore.so")}); !why.isEmpty()) {
        aState.SkipWithError(qPrintable(why));
        return;
    }
    const auto caller = callerModule();
    // Stores the same twenty keys as valueStore, so both benchmarks start from the same stored
    // rows.
    for (int i = 0; i < 20; ++i)
        koValueStoreIntf->SaveInteger(caller.get(), QStringLiteral("Klic%1").arg(i), i);
    int n = 0;
    for (auto _ : aState) {
        const QString key = QStringLiteral("Klic%1").arg(n % 20);
        // The UPDATE and the SELECT are bound in order with the value, the caller's object name
        // and the key, so each iteration touches one of the twenty keys, as in valueStore.
        koAppServices->QueryExec(nullptr, QStringLiteral("UPDATE vsSznIntegers SET Data = ? WHERE Module = ? AND Key = ?"),
                                 QVariantList{n, caller->objectName(), key});
        const auto found = koAppServices->QueryOpen(
            nullptr, QStringLiteral("SELECT ID, Data FROM vsSznIntegers WHERE Module = ? AND Key = ?"),
            QVariantList{caller->objectName(), key});
        // Reading the record count keeps the query's result in use, so it cannot be optimised
        // away.
        benchmark::DoNotOptimize(found->RecordCount());
        ++n;
    }
    aState.SetItemsProcessed(aState.iterations());
}

// Each wrapper fixes the engine and the kind of value; the PostgreSQL ones skip when
// KOLMAR_SKIP_PG is set.
void BM_ValueStoreIntegerSqlite(benchmark::State &s) { valueStore(s, TestEngine::Sqlite, false); }
void BM_ValueStoreStringSqlite(benchmark::State &s) { valueStore(s, TestEngine::Sqlite, true); }
void BM_BareStatementsSqlite(benchmark::State &s) { bareStatements(s, TestEngine::Sqlite); }
void BM_ValueStoreIntegerPostgres(benchmark::State &s) { valueStore(s, TestEngine::Postgres, false); }
void BM_ValueStoreStringPostgres(benchmark::State &s) { valueStore(s, TestEngine::Postgres, true); }
void BM_BareStatementsPostgres(benchmark::State &s) { bareStatements(s, TestEngine::Postgres); }
// Reported in microseconds, since each iteration is a single save-and-load or a single statement
// pair.
BENCHMARK(BM_ValueStoreIntegerSqlite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ValueStoreStringSqlite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareStatementsSqlite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ValueStoreIntegerPostgres)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ValueStoreStringPostgres)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareStatementsPostgres)->Unit(benchmark::kMicrosecond);

} // namespace
