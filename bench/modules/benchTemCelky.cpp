// Run by hand: build/bench/bench_temcelky. Set KOLMAR_SKIP_PG=1 to measure SQLite only.
//
// The thematic units window over 500 units (50 top-level units with 9 sub-units each) and 20,000 test
// questions with 40,000 answers and 5,000 open questions: opening it until it is usable (the data module's
// tables opened, the tree built and the first unit's page filled), and focusing another unit (the open and
// test question lists, the files and the question editor refreshed). The baseline reads the same rows
// through libsqlite3 directly in the same run: every unit, then the focused unit's questions, open
// questions, files and the first question's answers.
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
#include <QTabWidget>
#include <QUuid>

#include <memory>

namespace {

constexpr int TopUnits = 50;
constexpr int SubUnits = 9;
constexpr int Units = TopUnits * (SubUnits + 1);
constexpr int Questions = 20000;
constexpr int OpenQuestions = 5000;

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

std::unique_ptr<Fixture> makeFixture(benchmark::State &aState, TestEngine aEngine)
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
    for (int i = 0; i < Questions; ++i)
        koAppServices->QueryExec(nullptr, QStringLiteral("INSERT INTO sznOtazky (TemCelekID, TypOtazky, Zadani, GUID) VALUES (?, ?, ?, ?)"),
                                 QVariantList{fixture->units[i % Units], (i / Units) % 5, text, guid()});
    for (int i = 0; i < OpenQuestions; ++i)
        koAppServices->QueryExec(nullptr, QStringLiteral("INSERT INTO sznPriklady (TemCelekID, CustID, Zadani, GUID) VALUES (?, ?, ?, ?)"),
                                 QVariantList{fixture->units[i % Units], i / Units + 1, text, guid()});
    for (int i = 0; i < 2; ++i)
        koAppServices->QueryExec(nullptr, QStringLiteral("INSERT INTO sznOdpKlas (OtazkaID, Spravna, Odpoved) "
                                                         "SELECT ID, ?, ? FROM sznOtazky WHERE TypOtazky = 0"),
                                 QVariantList{i == 0, text});
    koAppServices->QueryExec(nullptr, QStringLiteral("INSERT INTO sznOdpDopl (OtazkaID, Odpoved) SELECT ID, ? FROM sznOtazky WHERE TypOtazky <> 0"),
                             QVariantList{text});
    koAppServices->TransactionCommit();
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
    const auto fixture = makeFixture(aState, aEngine);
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
    aState.counters["questions"] = Questions;
}

// Focusing another unit on the test questions page: the lists follow and the editor loads the question.
void focusUnit(benchmark::State &aState, TestEngine aEngine)
{
    const auto fixture = makeFixture(aState, aEngine);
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

// The rows the window shows for one unit, read straight through libsqlite3.
int readUnit(sqlite3 *aDb, int aUnit)
{
    int rows = readAll(aDb, "SELECT * FROM sznotazky WHERE temcelekid = ? AND typotazky = 0 ORDER BY temcelekid, id", aUnit);
    rows += readAll(aDb, "SELECT * FROM sznpriklady WHERE temcelekid = ? ORDER BY temcelekid, id", aUnit);
    rows += readAll(aDb, "SELECT * FROM szntemfiles WHERE temcelekid = ? ORDER BY temcelekid, id", aUnit);
    rows += readAll(aDb, "SELECT * FROM sznodpklas WHERE otazkaid = (SELECT Min(id) FROM sznotazky WHERE temcelekid = ?) ORDER BY otazkaid, id", aUnit);
    return rows;
}

void baseline(benchmark::State &aState, bool aOpen)
{
    const auto fixture = makeFixture(aState, TestEngine::Sqlite);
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
        int rows = aOpen ? readAll(db, "SELECT * FROM szntemcelky ORDER BY id") : 0;
        rows += readUnit(db, fixture->units[aOpen ? 0 : next]);
        benchmark::DoNotOptimize(rows);
    }
    sqlite3_close(db);
}

void BM_OpenWindowSqlite(benchmark::State &aState) { openWindow(aState, TestEngine::Sqlite); }
void BM_OpenWindowPostgres(benchmark::State &aState) { openWindow(aState, TestEngine::Postgres); }
void BM_OpenBaselineLibsqlite3(benchmark::State &aState) { baseline(aState, true); }
void BM_FocusUnitSqlite(benchmark::State &aState) { focusUnit(aState, TestEngine::Sqlite); }
void BM_FocusUnitPostgres(benchmark::State &aState) { focusUnit(aState, TestEngine::Postgres); }
void BM_FocusBaselineLibsqlite3(benchmark::State &aState) { baseline(aState, false); }

} // namespace

BENCHMARK(BM_OpenWindowSqlite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenWindowPostgres)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenBaselineLibsqlite3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FocusUnitSqlite)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_FocusUnitPostgres)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_FocusBaselineLibsqlite3)->Unit(benchmark::kMillisecond);
