// Run by hand: build-*/bench/bench_visual. Set KOLMAR_SKIP_PG=1 to measure SQLite only.
#include "koDatabaseServer.h"
#include "koLoginAndRights.h"
#include "visualTestDb.h"

#include "SqlConnection.h"
#include "koModuleKinds.h"
#include "koTableDefs.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

namespace {

constexpr int BenchRows = 500000;

TkoTableDef &declareTable(TkoExtenderModule &module, int extraColumns)
{
    TkoTableDef *def = module.koTableDefinitions()->AddDef();
    def->SetTableName("sznBench");
    TkoField *name = def->AddField();
    name->SetFieldName("Nazev");
    name->SetFieldType(koftString);
    name->SetFieldSize(40);
    TkoField *number = def->AddField();
    number->SetFieldName("Cislo");
    number->SetFieldType(koftInteger);
    for (int i = 0; i < extraColumns; ++i) {
        TkoField *extra = def->AddField();
        extra->SetFieldName(QStringLiteral("Navic%1").arg(i));
        extra->SetFieldType(koftString);
        extra->SetFieldSize(20);
    }
    TkoIndex *index = def->AddIndex();
    index->SetIndexName("idxCislo");
    index->SetFields("Cislo");
    return *def;
}

// Adds a column to a 500k-row table, which rebuilds it with its data. Reports the rows copied per second and
// the longest time between two progress callbacks (each processes pending events, so it bounds how long
// the window stays unresponsive).
void BM_RestructureAddColumn(benchmark::State &state, TestEngine engine)
{
    TestDatabases db(engine, "bench_restructure");
    if (!db.ready()) {
        state.SkipWithError(qPrintable(db.problem()));
        return;
    }
    TkoDatabaseServer &server = db.server();
    {
        TkoExtenderModule module;
        module.setObjectName("koBench");
        server.TableCreateOrUpdate(false, declareTable(module, 0));
    }
    server.QueryExec(false, QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                                           "INSERT INTO sznBench (Nazev, Cislo) SELECT 'radek ' || x, x FROM c")
                                .arg(BenchRows));
    QElapsedTimer sinceLast;
    qint64 longestPause = 0;
    server.OnUpdateConnectionInfo = [&](TkoDatabaseServer &, const QString &) {
        longestPause = std::max(longestPause, sinceLast.elapsed());
        sinceLast.start();
    };
    int columns = 0;
    for (auto _ : state) {
        TkoExtenderModule module;
        module.setObjectName("koBench");
        TkoTableDef &def = declareTable(module, ++columns);
        sinceLast.start();
        server.TableCreateOrUpdate(false, def);
        longestPause = std::max(longestPause, sinceLast.elapsed());
    }
    state.counters["rows_per_s"] = benchmark::Counter(double(BenchRows) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["longest_pause_ms"] = double(longestPause);
}

// FunctionIsAllowed for 100 functions of a user among 3,000 users in 20 groups with 50 rights each.
void BM_FunctionIsAllowed(benchmark::State &state, TestEngine engine)
{
    TestDatabases db(engine, "bench_rights");
    if (!db.ready()) {
        state.SkipWithError(qPrintable(db.problem()));
        return;
    }
    TkoLoginAndRights login;
    login.SetDatabaseServer(&db.server());
    login.CreateFirstAdministrator("benchmark");
    SqlConnection &internal = db.server().Connection(true);
    internal.transactionStart();
    for (int g = 0; g < 20; ++g) {
        QStringList keys;
        for (int f = g; f < 100; f += 2)
            keys << QStringLiteral("koBench_Funkce%1").arg(f);
        internal.exec("INSERT INTO tblSznGroups (Caption, AllowedFunctionNames) VALUES (?, ?)",
                      {QStringLiteral("Skupina %1").arg(g), keys.join(';').toUtf8()});
    }
    for (int u = 0; u < 3000; ++u)
        internal.exec("INSERT INTO tblSznUsers (UserName, UserPass, GroupID, GroupAddFunctionNames, GroupDelFunctionNames) "
                      "VALUES (?, '0', ?, ?, ?)",
                      {QStringLiteral("zak%1").arg(u), 2 + u % 20, QByteArray("koBench_Funkce99"), QByteArray("koBench_Funkce3")});
    internal.transactionCommit();
    const int user = login.UserAccountCreate("ucitel", "heslo123", 5);
    login.UserLoginStatus("ucitel", "heslo123");
    if (login.GetCurrentUserID() != user) {
        state.SkipWithError("login failed");
        return;
    }
    QStringList functions;
    for (int f = 0; f < 100; ++f)
        functions << QStringLiteral("Funkce%1").arg(f);
    int allowed = 0;
    for (auto _ : state)
        for (const QString &function : functions)
            allowed += login.FunctionIsAllowed("koBench", function, true) ? 1 : 0;
    benchmark::DoNotOptimize(allowed);
    state.counters["calls_per_s"] = benchmark::Counter(100.0 * state.iterations(), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK_CAPTURE(BM_RestructureAddColumn, Sqlite, TestEngine::Sqlite)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RestructureAddColumn, Postgres, TestEngine::Postgres)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FunctionIsAllowed, Sqlite, TestEngine::Sqlite)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FunctionIsAllowed, Postgres, TestEngine::Postgres)->UseRealTime()->Unit(benchmark::kMillisecond);
