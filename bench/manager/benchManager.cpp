// Run by hand: build-*/bench/bench_manager. Set KOLMAR_SKIP_PG=1 to measure SQLite only.
#include "koDatabaseServer.h"
#include "koLoginAndRights.h"
#include "koModuleManager.h"
#include "koMsgDisp.h"
#include "visualTestDb.h"

#include <koApplicationServices.h>

#include <SqlConnection.h>

#include <QDir>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

namespace {

// The number of packages recorded as installed, used both as the bound of the recording loop and
// as the module count that BM_InitializeTwelvePackages expects after start-up.
constexpr int PackageCount = 12;

QString packageFile(int aIndex)
{
    // The index is padded to two digits, so 7 gives "benchModule07.so" and 12 gives
    // "benchModule12.so".
    return QStringLiteral("benchModule%1.so").arg(aIndex, 2, 10, QLatin1Char('0'));
}

// Messages are counted, never shown.
class CountingPresenter : public TkoMessagePresenter
{
public:
    // Every message or dialog only increments Shown, so the benchmarks can treat any nonzero count
    // as a failure without blocking on user input.
    void ShowMessage(const QString &, const QString &) override { ++Shown; }
    TkoModalResult ShowMessageDialog(const QString &, const QString &, TkoMsgDlgType, TkoMsgDlgButtons) override
    {
        ++Shown;
        return mrOk;
    }
    int Shown = 0;
};

// A manager on fresh databases with the twelve bench packages recorded as installed.
struct BenchInstallation
{
    // The presenter is installed before the database check, so the destructor's reset always has
    // one to remove. When the databases are not ready the constructor returns early and leaves the
    // manager unconfigured, so callers must test Db.ready() first.
    BenchInstallation(TestEngine aEngine, const char *aPrefix)
        : Db(aEngine, aPrefix)
    {
        auto presenter = std::make_unique<CountingPresenter>();
        // The raw pointer is taken before the move because the unique_ptr is empty afterwards.
        Presenter = presenter.get();
        koSetMessagePresenter(std::move(presenter));
        if (!Db.ready())
            return;
        Login.SetDatabaseServer(&Db.server());
        // The system tables must exist before the first administrator can be written into them.
        Login.EnsureSystemTables();
        Login.CreateFirstAdministrator(QStringLiteral("tajne1"));
        Manager.SetDatabaseServer(&Db.server());
        Manager.SetLoginAndRights(&Login);
        Manager.SetModulesFolder(QStringLiteral(KOLMAR_BENCH_MODULES));
        // The global services point at this manager until the destructor clears them.
        koAppServices = &Manager;
        // Each package is recorded together with the size of its built file, found through the
        // modules folder set just above.
        for (int i = 1; i <= PackageCount; ++i) {
            const QString file = packageFile(i);
            Manager.AddModuleIntoSzn(QStringLiteral("koBench%1").arg(i), file,
                                     TkoModuleManager::GetFileSize(Manager.BuildFullModuleFileName(file)));
        }
    }
    // Members are destroyed in reverse order after this body runs, so the manager goes first, then
    // the login object, and the databases last.
    ~BenchInstallation()
    {
        Manager.Finalize();
        koAppServices = nullptr;
        koSetMessagePresenter(nullptr);
    }

    TestDatabases Db;
    TkoLoginAndRights Login;
    TkoModuleManager Manager;
    CountingPresenter *Presenter = nullptr;
};

// From a disconnected server to the login prompt: connect, read the installed-modules table, load twelve
// packages and create their modules (each parses its definition). The prompt cancels at once.
void BM_InitializeTwelvePackages(benchmark::State &state, TestEngine engine)
{
    BenchInstallation bench(engine, "bench_mgr_init");
    if (!bench.Db.ready()) {
        state.SkipWithError(qPrintable(bench.Db.problem()));
        return;
    }
    int prompts = 0;
    // Cancelling the prompt stops Initialize at the login step instead of waiting for credentials,
    // and counts how often it was reached.
    bench.Login.OnUserGetLoginAndPass = [&](const QString &, QString &, QString &, bool &aCancelled) {
        ++prompts;
        aCancelled = true;
    };
    // The first start-up maps the packages; later ones in the same process find them mapped already.
    QElapsedTimer cold;
    cold.start();
    bench.Manager.Initialize();
    // nsecsElapsed is divided by 1e6 to give milliseconds, so 48 000 000 ns is reported as 48.0.
    const double coldMs = double(cold.nsecsElapsed()) / 1e6;
    // Finalize runs with the clock paused, so only Initialize is timed on each iteration.
    for (auto _ : state) {
        state.PauseTiming();
        bench.Manager.Finalize();
        state.ResumeTiming();
        bench.Manager.Initialize();
    }
    state.counters["first_start_ms"] = coldMs;
    // The cold start before the loop also prompts, so with Iterations(20) exactly 21 prompts are
    // expected.
    if (bench.Manager.GetModuleCount() != PackageCount || bench.Presenter->Shown != 0 ||
        prompts != int(state.iterations()) + 1)
        state.SkipWithError("the packages did not all load");
}

// 100 000 calls by name of a procedure, logged in as a teacher whose group may run the guarded one.
void BM_CallByName(benchmark::State &state, TestEngine engine, const char *function)
{
    BenchInstallation bench(engine, "bench_mgr_call");
    if (!bench.Db.ready()) {
        state.SkipWithError(qPrintable(bench.Db.problem()));
        return;
    }
    // The packages are loaded without Initialize, so no login prompt is raised here.
    bench.Manager.LoadModulePackages();
    // This grants the "Učitelé" group the right to run "Guarded" in koBench07; "Free" is not in
    // the list.
    bench.Login.BuildDefaultGroupAndRights(QStringLiteral("koBench07"), {{QStringLiteral("Učitelé"), {"Guarded"}}});
    const int groupID = bench.Db.server()
                            .Connection(true)
                            .selectValue(QStringLiteral("SELECT ID FROM tblSznGroups WHERE Caption = ?"), {"Učitelé"})
                            .toInt();
    bench.Login.UserAccountCreate(QStringLiteral("ucitel"), QStringLiteral("heslo1"), groupID);
    // A nonzero status is treated as a failed login.
    if (bench.Login.UserLoginStatus(QStringLiteral("ucitel"), QStringLiteral("heslo1"))) {
        state.SkipWithError("login failed");
        return;
    }
    const TkoArgs args{TkoArg::integer(7), TkoArg::string(QStringLiteral("text"))};
    const QString module = QStringLiteral("koBench07");
    const QString name = QString::fromLatin1(function);
    for (auto _ : state)
        bench.Manager.CallProcedure(nullptr, module, name, args);
    // A refused call is expected to show a message, so any counted message marks the run as
    // failed.
    if (bench.Presenter->Shown != 0)
        state.SkipWithError("a call was refused");
    // kIsRate divides the count by elapsed time, so 100 000 calls in 0.5 s report 200 000 calls
    // per second.
    state.counters["calls_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

// The iteration counts are fixed, and real time is measured so that time spent waiting on the
// database is included.
BENCHMARK_CAPTURE(BM_InitializeTwelvePackages, Sqlite, TestEngine::Sqlite)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_InitializeTwelvePackages, Postgres, TestEngine::Postgres)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CallByName, WithoutRights_Sqlite, TestEngine::Sqlite, "Free")->Iterations(100000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CallByName, WithRightsNonAdmin_Sqlite, TestEngine::Sqlite, "Guarded")->Iterations(100000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CallByName, WithoutRights_Postgres, TestEngine::Postgres, "Free")->Iterations(100000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CallByName, WithRightsNonAdmin_Postgres, TestEngine::Postgres, "Guarded")->Iterations(100000)->UseRealTime()->Unit(benchmark::kMicrosecond);
