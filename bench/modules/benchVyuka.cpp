// Run by hand: build/bench/bench_vyuka. Set KOLMAR_SKIP_PG=1 to measure SQLite only.
//
// Delete: a thematic unit with 10,000 test questions and 20,000 answers removed through DeleteRecords (the
// whole cascade, one transaction with a savepoint per level), against the three bare DELETE statements
// that remove the same rows. Upgrade: a reinstall that gives 10,000 questions their GUIDs, against a
// reinstall with nothing to do and against 10,000 bare bound UPDATE statements in one transaction.
#include <dmVyukaDeleteUnit.h>
#include <koModuleTestKit.h>
#include <koVyukaIntfUnit.h>

#include <koApplicationServices.h>
#include <koDataField.h>
#include <koDataSet.h>

#include <benchmark/benchmark.h>

#include <QUuid>

#include <memory>

namespace {

constexpr int Questions = 10000;

int g_number = 0;

bool skipPostgres(TestEngine aEngine)
{
    return aEngine == TestEngine::Postgres && qEnvironmentVariableIsSet("KOLMAR_SKIP_PG");
}

std::unique_ptr<TkoModuleTestKit> installedKit(benchmark::State &aState, TestEngine aEngine)
{
    if (skipPostgres(aEngine)) {
        aState.SkipWithError("KOLMAR_SKIP_PG");
        return nullptr;
    }
    auto kit = std::make_unique<TkoModuleTestKit>(aEngine, QStringLiteral("bvy%1").arg(++g_number));
    if (!kit->ready()) {
        aState.SkipWithError(qPrintable(kit->skipReason()));
        return nullptr;
    }
    for (const char *package : {"koValueStore.so", "koProgress.so", "koVyuka.so"})
        if (!kit->manager().InstallModule(QString::fromLatin1(package))) {
            aState.SkipWithError(package);
            return nullptr;
        }
    return kit;
}

// A unit with its questions and two answers each; the unit's ID.
int fillUnit()
{
    koAppServices->QueryExec(nullptr, QStringLiteral("INSERT INTO sznTemCelky (Nazev, ParentID) VALUES (?, ?)"),
                             QVariantList{QStringLiteral("Velký celek"), -1});
    const auto unit = koAppServices->QueryOpen(nullptr, QStringLiteral("SELECT Max(ID) AS ID FROM sznTemCelky"));
    const int id = unit->FieldByName(QStringLiteral("ID"))->AsInteger();
    koAppServices->TransactionStart();
    for (int i = 0; i < Questions; ++i)
        koAppServices->QueryExec(nullptr, QStringLiteral("INSERT INTO sznOtazky (TemCelekID, TypOtazky, GUID) VALUES (?, ?, ?)"),
                                 QVariantList{id, 1, QUuid::createUuid().toString(QUuid::WithBraces).toUpper()});
    for (int i = 0; i < 2; ++i)
        koAppServices->QueryExec(nullptr, QStringLiteral("INSERT INTO sznOdpKlas (OtazkaID, Spravna) "
                                                         "SELECT ID, ? FROM sznOtazky WHERE TemCelekID = ?"),
                                 QVariantList{i == 0, id});
    koAppServices->TransactionCommit();
    return id;
}

void deleteUnit(benchmark::State &aState, TestEngine aEngine, bool aBare)
{
    const auto kit = installedKit(aState, aEngine);
    if (!kit)
        return;
    int statements = 0;
    for (auto _ : aState) {
        aState.PauseTiming();
        const int unit = fillUnit();
        const int before = dmVyukaDelete()->StatementCount();
        aState.ResumeTiming();
        if (aBare) {
            koAppServices->TransactionStart();
            koAppServices->QueryExec(nullptr, QStringLiteral("DELETE FROM sznOdpKlas WHERE OtazkaID IN "
                                                             "(SELECT ID FROM sznOtazky WHERE TemCelekID = ?)"),
                                     QVariantList{unit});
            koAppServices->QueryExec(nullptr, QStringLiteral("DELETE FROM sznOtazky WHERE TemCelekID = ?"), QVariantList{unit});
            koAppServices->QueryExec(nullptr, QStringLiteral("DELETE FROM sznTemCelky WHERE ID = ?"), QVariantList{unit});
            koAppServices->TransactionCommit();
            statements = 3;
        } else {
            koVyukaIntf->DeleteRecords(nullptr, QStringLiteral("sznTemCelky"), QString::number(unit));
            statements = dmVyukaDelete()->StatementCount() - before;
        }
        aState.PauseTiming();
        const auto left = koAppServices->QueryOpen(nullptr, QStringLiteral("SELECT Count(*) AS Pocet FROM sznOdpKlas"));
        if (left->FieldByName(QStringLiteral("Pocet"))->AsInteger() != 0)
            aState.SkipWithError("rows left");
        aState.ResumeTiming();
    }
    aState.counters["statements"] = statements;
    aState.SetItemsProcessed(aState.iterations() * Questions * 3);
    aState.SetLabel("items: questions and answers deleted");
}

// Drops the module's record and installs it again: the upgrade after install runs over the data.
bool reinstall(TkoModuleTestKit &aKit)
{
    TkoModuleManager &manager = aKit.manager();
    manager.UnloadModulePackages();
    manager.UninstallModule(QStringLiteral("koVyuka.so"));
    manager.LoadModulePackages();
    return manager.InstallModule(QStringLiteral("koVyuka.so"));
}

enum class UpgradeRun { Reinstall, ReinstallNothingToDo, BareUpdates };

void upgrade(benchmark::State &aState, TestEngine aEngine, UpgradeRun aRun)
{
    auto kit = installedKit(aState, aEngine);
    if (!kit)
        return;
    fillUnit();
    const auto ids = koAppServices->QueryOpen(nullptr, QStringLiteral("SELECT ID FROM sznOtazky ORDER BY ID"));
    for (auto _ : aState) {
        aState.PauseTiming();
        if (aRun != UpgradeRun::ReinstallNothingToDo)
            koAppServices->QueryExec(nullptr, QStringLiteral("UPDATE sznOtazky SET GUID = NULL"));
        aState.ResumeTiming();
        if (aRun == UpgradeRun::BareUpdates) {
            koAppServices->TransactionStart();
            for (ids->First(); !ids->Eof(); ids->Next())
                koAppServices->QueryExec(nullptr, QStringLiteral("UPDATE sznOtazky SET GUID = ?, DatumPosledniZmeny = ? WHERE ID = ?"),
                                         QVariantList{QUuid::createUuid().toString(QUuid::WithBraces).toUpper(),
                                                      QDateTime::currentDateTime(), ids->FieldByName(QStringLiteral("ID"))->AsInteger()});
            koAppServices->TransactionCommit();
        } else if (!reinstall(*kit)) {
            aState.SkipWithError("reinstall failed");
            break;
        }
    }
    aState.SetItemsProcessed(aState.iterations() * Questions);
}

void BM_DeleteUnitSqlite(benchmark::State &s) { deleteUnit(s, TestEngine::Sqlite, false); }
void BM_DeleteUnitBareSqlite(benchmark::State &s) { deleteUnit(s, TestEngine::Sqlite, true); }
void BM_DeleteUnitPostgres(benchmark::State &s) { deleteUnit(s, TestEngine::Postgres, false); }
void BM_DeleteUnitBarePostgres(benchmark::State &s) { deleteUnit(s, TestEngine::Postgres, true); }
void BM_UpgradeSqlite(benchmark::State &s) { upgrade(s, TestEngine::Sqlite, UpgradeRun::Reinstall); }
void BM_UpgradeNothingToDoSqlite(benchmark::State &s) { upgrade(s, TestEngine::Sqlite, UpgradeRun::ReinstallNothingToDo); }
void BM_UpgradeBareSqlite(benchmark::State &s) { upgrade(s, TestEngine::Sqlite, UpgradeRun::BareUpdates); }
void BM_UpgradePostgres(benchmark::State &s) { upgrade(s, TestEngine::Postgres, UpgradeRun::Reinstall); }
void BM_UpgradeNothingToDoPostgres(benchmark::State &s) { upgrade(s, TestEngine::Postgres, UpgradeRun::ReinstallNothingToDo); }
void BM_UpgradeBarePostgres(benchmark::State &s) { upgrade(s, TestEngine::Postgres, UpgradeRun::BareUpdates); }
BENCHMARK(BM_DeleteUnitSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DeleteUnitBareSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DeleteUnitPostgres)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DeleteUnitBarePostgres)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UpgradeSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UpgradeNothingToDoSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UpgradeBareSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UpgradePostgres)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UpgradeNothingToDoPostgres)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UpgradeBarePostgres)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
