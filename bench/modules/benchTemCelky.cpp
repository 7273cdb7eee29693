// Run by hand: build/bench/bench_temcelky. Set KOLMAR_SKIP_PG=1 to measure SQLite only.
//
// The thematic units window over 500 units (50 top-level units with 9 sub-units each) and a question bank of
// 10,000 and of 100,000 test questions (with two answers each for a fifth of them, one for the rest, and a
// quarter as many open questions): opening it until it is usable (the data module's tables opened, the tree
// built and the first unit's page filled), and focusing another unit (the open and test question lists, the
// files and the question editor refreshed). Each size is measured against its bare SELECTs in the same run:
// every unit, then the focused unit's questions, open questions, files and the first question's answers,
// through libsqlite3 directly on SQLite and through the connection layer's plain select on PostgreSQL.
// What the window reads follows the unit it shows, so its time must not follow the size of the bank:
// growth from 10,000 to 100,000 questions at most 2x, and under 300 ms at 100,000.
// Measured in one run on a shared, loaded machine (wall time; baseline in brackets):
//   opening, SQLite      10k: 108 ms (libsqlite3 0.85 ms)   100k: 89.5 ms (2.4 ms)    growth 0.83x
//   opening, PostgreSQL  10k: 67.6 ms (select 200 ms)       100k: 53.5 ms (149 ms)    growth 0.79x
//   focusing, SQLite     10k: 46 ms (0.43 ms)               100k: 113 ms (7.4 ms)
//   focusing, PostgreSQL 10k: 42 ms                         100k: 55 ms
// (a unit holds 20 questions at 10k and 200 at 100k, so what focusing shows grows with the bank).
#include <dmVyukaTemCelkyUnit.h>
#include <frmVyukaTemCelkyUnit.h>
#include <koModuleTestKit.h>

#include <koApplicationServices.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koDataSource.h>
#include <SqlConnection.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QUuid>

#include <memory>

namespace {

constexpr int TopUnits = 50;
constexpr int SubUnits = 9;
constexpr int Units = TopUnits * (SubUnits + 1);

int g_number = 0;

QString guid()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

struct Fixture
{
    std::unique_ptr<TkoModuleTestKit> kit;
    QList<int> units;
    QString file; // the SQLite database file; empty on PostgreSQL
};

// The rows 0 .. aCount - 1 of a generated series, for INSERT ... SELECT on both engines.
QString series(int aCount)
{
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ").arg(aCount - 1);
}

std::unique_ptr<Fixture> makeFixture(benchmark::State &aState, TestEngine aEngine, int aQuestions)
{
    if (aEngine == TestEngine::Postgres && qEnvironmentVariableIsSet("KOLMAR_SKIP_PG")) {
        aState.SkipWithError("KOLMAR_SKIP_PG");
        return nullptr;
    }
    auto fixture = std::make_unique<Fixture>();
    fixture->kit = std::make_unique<TkoModuleTestKit>(aEngine, QStringLiteral("btc%1").arg(++g_number));
    const QStringList packages{QStringLiteral("koValueStore.so"), QStringLiteral("koProgress.so"), QStringLiteral("koTextAndMedia.so"),
                                QStringLiteral("koVyuka.so")};
    if (const QString why = fixture->kit->installPackages(packages); !why.isEmpty()) {
        aState.SkipWithError(qPrintable(why));
        return nullptr;
    }
    if (aEngine == TestEngine::Sqlite)
        fixture->file = fixture->kit->server().Connection(false).databaseName();
    koAppServices->TransactionStart();
    const QByteArray text("{\\rtf1\\ansi Sv\\'ectlo se \\'9a\\'ed\\'f8\\'ed p\\'f8\\'edmo\\'e8a\\'f8e.\\par}");
    for (int top = 0; top < TopUnits; ++top) {
        const auto add = [&](const QString &aName, int aParent) {
            koAppServices->QueryExec(nullptr,
                                     QStringLiteral("INSERT INTO sznTemCelky (Nazev, ParentID, GUID, UcebniText, "
                                                    "UcebniTextIsEmpty, DefaultFontName, DefaultFontSize) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                                     QVariantList{aName, aParent, guid(), text, false, QStringLiteral("Tahoma"), 8});
            const auto id = koAppServices->QueryOpen(nullptr, QStringLiteral("SELECT Max(ID) AS ID FROM sznTemCelky"));
            fixture->units << id->FieldByName(QStringLiteral("ID"))->AsInteger();
            return fixture->units.last();
        };
        const int parent = add(QStringLiteral("Celek %1").arg(top, 3, 10, QLatin1Char('0')), -1);
        for (int sub = 0; sub < SubUnits; ++sub)
            add(QStringLiteral("Podcelek %1.%2").arg(top).arg(sub), parent);
    }
    // The units were made in one run, so their IDs follow each other: question i belongs to unit i mod Units.
    const int firstUnit = fixture->units.first();
    koAppServices->QueryExec(nullptr, QStringLiteral("INSERT INTO sznOtazky (TemCelekID, TypOtazky, Zadani, GUID) %1"
                                                     "SELECT %2 + i % %3, (i / %3) % 5, ?, '{Q' || i || '}' FROM n")
                                          .arg(series(aQuestions)).arg(firstUnit).arg(Units),
                             QVariantList{text});
    const int openQuestions = aQuestions / 4;
    koAppServices->QueryExec(nullptr, QStringLiteral("INSERT INTO sznPriklady (TemCelekID, CustID, Zadani, GUID) %1"
                                                     "SELECT %2 + i % %3, i / %3 + 1, ?, '{P' || i || '}' FROM n")
                                          .arg(series(openQuestions)).arg(firstUnit).arg(Units),
                             QVariantList{text});
    for (int i = 0; i < 2; ++i)
        koAppServices->QueryExec(nullptr, QStringLiteral("INSERT INTO sznOdpKlas (OtazkaID, Spravna, Odpoved) "
                                                         "SELECT ID, ?, ? FROM sznOtazky WHERE TypOtazky = 0"),
                                 QVariantList{i == 0, text});
    koAppServices->QueryExec(nullptr, QStringLiteral("INSERT INTO sznOdpDopl (OtazkaID, Odpoved) SELECT ID, ? FROM sznOtazky WHERE TypOtazky <> 0"),
                             QVariantList{text});
    koAppServices->TransactionCommit();
    // The planner's statistics of the new rows, gathered on the database's own connection: the services, which
    // run only what a module may, refuse ANALYZE.
    if (aEngine == TestEngine::Postgres)
        fixture->kit->server().Connection(false).execDirect(QStringLiteral("ANALYZE"));
    return fixture;
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// Opening: the data module is made anew each time, as on the first opening in a session.
void openWindow(benchmark::State &aState, TestEngine aEngine)
{
    const int questions = int(aState.range(0));
    const auto fixture = makeFixture(aState, aEngine, questions);
    if (!fixture)
        return;
    for (auto _ : aState) {
        auto window = std::make_unique<TfrmVyukaTemCelky>();
        window->show();
        settle();
        aState.PauseTiming();
        if (dmVyukaTemCelky()->srcSznTemCelky->GetDataSet()->RecordCount() != Units)
            aState.SkipWithError("units missing");
        window.reset();
        dmVyukaTemCelkyDestroy();
        aState.ResumeTiming();
    }
    aState.counters["units"] = Units;
    aState.counters["questions"] = questions;
}

// Focusing another unit on the test questions page: the lists follow and the editor loads the question.
void focusUnit(benchmark::State &aState, TestEngine aEngine)
{
    const auto fixture = makeFixture(aState, aEngine, int(aState.range(0)));
    if (!fixture)
        return;
    auto window = std::make_unique<TfrmVyukaTemCelky>();
    window->show();
    settle();
    window->pgctrlTemCelek->setCurrentIndex(TfrmVyukaTemCelky::pgOtazky);
    settle();
    int next = 0;
    for (auto _ : aState) {
        next = (next + 37) % Units;
        dmVyukaTemCelky()->srcSznTemCelky->LocateRecord(fixture->units[next]);
        settle();
    }
    if (window->TemCelekID() != fixture->units[next])
        aState.SkipWithError("the unit was not focused");
    window.reset();
    dmVyukaTemCelkyDestroy();
}

// The statements the window's rows come from: every unit (on opening), then one unit's rows.
const char UnitsSql[] = "SELECT * FROM szntemcelky ORDER BY id";
const char *const UnitSql[] = {
    "SELECT * FROM sznotazky WHERE temcelekid = ? AND typotazky = 0 ORDER BY temcelekid, id",
    "SELECT * FROM sznpriklady WHERE temcelekid = ? ORDER BY temcelekid, id",
    "SELECT * FROM szntemfiles WHERE temcelekid = ? ORDER BY temcelekid, id",
    "SELECT * FROM sznodpklas WHERE otazkaid = (SELECT Min(id) FROM sznotazky WHERE temcelekid = ?) ORDER BY otazkaid, id",
};

int readAll(sqlite3 *aDb, const char *aSql, int aParam = -1)
{
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(aDb, aSql, -1, &statement, nullptr);
    if (aParam >= 0)
        sqlite3_bind_int(statement, 1, aParam);
    int rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(statement); ++c)
            benchmark::DoNotOptimize(sqlite3_column_blob(statement, c));
        ++rows;
    }
    sqlite3_finalize(statement);
    return rows;
}

void baselineSqlite(benchmark::State &aState, bool aOpen)
{
    const auto fixture = makeFixture(aState, TestEngine::Sqlite, int(aState.range(0)));
    if (!fixture)
        return;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(qPrintable(fixture->file), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        aState.SkipWithError("sqlite3_open");
        return;
    }
    int next = 0;
    for (auto _ : aState) {
        next = (next + 37) % Units;
        int rows = aOpen ? readAll(db, UnitsSql) : 0;
        for (const char *sql : UnitSql)
            rows += readAll(db, sql, fixture->units[aOpen ? 0 : next]);
        benchmark::DoNotOptimize(rows);
    }
    sqlite3_close(db);
}

// The same statements as plain selects of the connection layer, every value of every row read.
int readAll(SqlConnection &aConn, const char *aSql, const QVariantList &aParams = {})
{
    QSqlQuery query = aConn.select(QString::fromLatin1(aSql), aParams);
    int rows = 0;
    while (query.next()) {
        for (int c = 0; c < query.record().count(); ++c)
            benchmark::DoNotOptimize(query.value(c));
        ++rows;
    }
    return rows;
}

void baselinePostgres(benchmark::State &aState, bool aOpen)
{
    const auto fixture = makeFixture(aState, TestEngine::Postgres, int(aState.range(0)));
    if (!fixture)
        return;
    SqlConnection &conn = fixture->kit->server().Connection(false);
    int next = 0;
    for (auto _ : aState) {
        next = (next + 37) % Units;
        int rows = aOpen ? readAll(conn, UnitsSql) : 0;
        for (const char *sql : UnitSql)
            rows += readAll(conn, sql, {fixture->units[aOpen ? 0 : next]});
        benchmark::DoNotOptimize(rows);
    }
}

void BM_OpenWindowSqlite(benchmark::State &aState) { openWindow(aState, TestEngine::Sqlite); }
void BM_OpenWindowPostgres(benchmark::State &aState) { openWindow(aState, TestEngine::Postgres); }
void BM_OpenBaselineLibsqlite3(benchmark::State &aState) { baselineSqlite(aState, true); }
void BM_OpenBaselinePostgresSelect(benchmark::State &aState) { baselinePostgres(aState, true); }
void BM_FocusUnitSqlite(benchmark::State &aState) { focusUnit(aState, TestEngine::Sqlite); }
void BM_FocusUnitPostgres(benchmark::State &aState) { focusUnit(aState, TestEngine::Postgres); }
void BM_FocusBaselineLibsqlite3(benchmark::State &aState) { baselineSqlite(aState, false); }
void BM_FocusBaselinePostgresSelect(benchmark::State &aState) { baselinePostgres(aState, false); }

} // namespace

// Each measurement at 10,000 and at 100,000 questions, its baseline next to it.
BENCHMARK(BM_OpenWindowSqlite)->Unit(benchmark::kMillisecond)->Iterations(5)->Arg(10000)->Arg(100000);
BENCHMARK(BM_OpenBaselineLibsqlite3)->Unit(benchmark::kMillisecond)->Arg(10000)->Arg(100000);
BENCHMARK(BM_OpenWindowPostgres)->Unit(benchmark::kMillisecond)->Iterations(5)->Arg(10000)->Arg(100000);
BENCHMARK(BM_OpenBaselinePostgresSelect)->Unit(benchmark::kMillisecond)->Arg(10000)->Arg(100000);
BENCHMARK(BM_FocusUnitSqlite)->Unit(benchmark::kMillisecond)->Iterations(50)->Arg(10000)->Arg(100000);
BENCHMARK(BM_FocusBaselineLibsqlite3)->Unit(benchmark::kMillisecond)->Arg(10000)->Arg(100000);
BENCHMARK(BM_FocusUnitPostgres)->Unit(benchmark::kMillisecond)->Iterations(50)->Arg(10000)->Arg(100000);
BENCHMARK(BM_FocusBaselinePostgresSelect)->Unit(benchmark::kMillisecond)->Arg(10000)->Arg(100000);
