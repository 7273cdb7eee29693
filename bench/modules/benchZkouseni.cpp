// Run by hand: build/bench/modules/bench_zkouseni. Set KOLMAR_SKIP_PG=1 to measure SQLite only.
//
// The examination window on a database holding 2,000 other generated tests (200,000 questions, 800,000 answer
// rows) besides the test on screen (100 choice questions, four answers each):
// - DalsiOtazka: one "Další otázka" step (the answer saved and scored, the next question read and shown),
//   against the bare "SELECT ... FROM sznGVZad WHERE GVItemID = $1" of the test through libpq (PostgreSQL);
// - Vyhodnoceni: the evaluation of the whole test (every question scored, the result stored).
// - DalsiOtazkaData: only the statement a step reads with (the next question's answer rows), through the services;
// - DalsiOtazkaSeZmenou: a step that also writes a changed answer.
// Goal: a step at most 3 times the bare statement and under 50 ms.
#include <frmVyukaZkouseniVariaci2Unit.h>

#include <koApplicationServices.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koModuleTestKit.h>
#include <koSqlRecordSink.h>
#include <koVyukaCompConst.h>
#include <koVyukaCompModuleLinkInfoUnit.h>
#include <koVyukaCompOdpovedi.h>
#include <koVyukaGenerateBank.h>
#include <PgCluster.h>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>

#include <memory>

namespace {

constexpr int OtherTests = 2000;
constexpr int QuestionsPerTest = 100;

struct Setup
{
    std::unique_ptr<TkoModuleTestKit> kit;
    std::unique_ptr<TkoVyukaModuleLink> link;
    std::unique_ptr<TkoSqlRecordSink> sink;
    int32_t list = -1;
    PGconn *pg = nullptr;
};

std::unique_ptr<Setup> g_setup[2];
int g_number = 0;

void closeAll()
{
    for (auto &setup : g_setup) {
        if (setup && setup->pg)
            PQfinish(setup->pg);
        setup.reset();
    }
    PgCluster::shutdown();
}

// Fills the other tests with one statement per table, on both engines.
void fillOthers()
{
    const QString numbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
    koAppServices->QueryExec(nullptr, numbers.arg(OtherTests)
                                          + QStringLiteral("INSERT INTO sznGVItems (ForPrint, Vyhodnoceno, Pocet, MaxBodu, MinBodu) "
                                                           "SELECT ?, ?, ?, ?, ? FROM n"),
                             QVariantList{false, true, QuestionsPerTest, QuestionsPerTest, 0});
    const auto first = koAppServices->QueryOpen(nullptr, QStringLiteral("SELECT MIN(ID) AS ID FROM sznGVItems"));
    const int firstID = first->FieldByName(QStringLiteral("ID"))->AsInteger();
    koAppServices->QueryExec(nullptr, numbers.arg(OtherTests * QuestionsPerTest)
                                          + QStringLiteral("INSERT INTO sznGVZad (GVItemID, Typ, BodovaniOtazek, BodyOdpSpravne, "
                                                           "BodyOdpChyba, SpravnaOdpoved, Oznaceni, Zobrazeno) "
                                                           "SELECT ? + (i - 1) / %1, ?, ?, ?, ?, ?, ?, ? FROM n").arg(QuestionsPerTest),
                             QVariantList{firstID, int(otKlas), 0, 1, 0, QStringLiteral("A"), QStringLiteral("1"), false});
    for (const char *oznaceni : {"A", "B", "C", "D"})
        koAppServices->QueryExec(nullptr, QStringLiteral("INSERT INTO sznGVOdp (GVZadID, Oznaceni1, Spravne, Volba) "
                                                         "SELECT ID, ?, ?, ? FROM sznGVZad"),
                                 QVariantList{QString::fromLatin1(oznaceni), QByteArray(oznaceni) == "A", false});
}

Setup *setup(benchmark::State &aState, TestEngine aEngine)
{
    const int index = aEngine == TestEngine::Sqlite ? 0 : 1;
    if (aEngine == TestEngine::Postgres && qEnvironmentVariableIsSet("KOLMAR_SKIP_PG")) {
        aState.SkipWithError("KOLMAR_SKIP_PG");
        return nullptr;
    }
    if (g_setup[index])
        return g_setup[index].get();
    static const bool closedOnExit = (qAddPostRoutine(closeAll), true);
    Q_UNUSED(closedOnExit);
    // One engine's services at a time: the other is closed first.
    for (auto &other : g_setup)
        if (other) {
            if (other->pg)
                PQfinish(other->pg);
            other.reset();
        }
    auto s = std::make_unique<Setup>();
    s->kit = std::make_unique<TkoModuleTestKit>(aEngine, QStringLiteral("bzk%1").arg(++g_number));
    const QStringList packages{QStringLiteral("koValueStore.so"), QStringLiteral("koProgress.so"), QStringLiteral("koVyuka.so")};
    if (const QString why = s->kit->installPackages(packages); !why.isEmpty()) {
        aState.SkipWithError(qPrintable(why));
        return nullptr;
    }
    s->link = std::make_unique<TkoVyukaModuleLink>();
    s->link->OnModuleLinkInfoRequired = [](QObject *, TkoVyukaModuleLinkInfo &aInfo) {
        aInfo.OsobaFullName = QStringLiteral("Jan Novák");
        aInfo.OsobaID = 1;
        return true;
    };
    koVyukaModuleLinkInfoInitialize();
    fillOthers();
    s->sink = std::make_unique<TkoSqlRecordSink>(s->kit->server().Connection(false));
    s->list = TkoVyukaBank(*s->sink).MaterialTest(QuestionsPerTest);
    if (aEngine == TestEngine::Postgres) {
        const auto db = koAppServices->QueryOpen(nullptr, QStringLiteral("SELECT current_database() AS Nazev"));
        PgCluster &pg = PgCluster::instance();
        const QByteArray info = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
                                    .arg(pg.socketDir()).arg(pg.port())
                                    .arg(db->FieldByName(QStringLiteral("Nazev"))->AsString(), pg.userName())
                                    .toUtf8();
        s->pg = PQconnectdb(info.constData());
        PQclear(PQprepare(s->pg, "otazky",
                          "SELECT ID, Typ, OriginalID, Oznaceni, Zadani, SpravnaOdpoved, BodovaniOtazek, BodyOdpSpravne, "
                          "BodyOdpChyba, ZadanaOdpoved, DosazenoBodu FROM sznGVZad WHERE GVItemID = $1 ORDER BY ID",
                          1, nullptr));
    }
    g_setup[index] = std::move(s);
    return g_setup[index].get();
}

std::unique_ptr<TfrmVyukaZkouseniVariaci2> openWindow(Setup &aSetup)
{
    auto window = std::make_unique<TfrmVyukaZkouseniVariaci2>();
    window->FVMListID = aSetup.list;
    window->show();
    QApplication::processEvents();
    return window;
}

// Steps through the test, forward to its end and back, as long as the benchmark runs; with aToggle the first
// choice is ticked or unticked before each step, so that the answer row and the question are written each time.
void stepThrough(benchmark::State &aState, bool aToggle)
{
    Setup *s = setup(aState, TestEngine(aState.range(0)));
    if (!s)
        return;
    auto window = openWindow(*s);
    if (window->FTestGVItemID < 0) {
        aState.SkipWithError("no test generated");
        return;
    }
    bool forward = true;
    for (auto _ : aState) {
        auto *row = aToggle ? qobject_cast<TkoOdpKlas *>(window->pnlVMItemTestOdpovedi->GetOdpovedi(0)) : nullptr;
        if (row)
            row->Box()->toggle();
        if (forward && !window->btnOtazkaNext->isEnabled())
            forward = false;
        else if (!forward && !window->btnOtazkaPrior->isEnabled())
            forward = true;
        if (forward)
            window->btnOtazkaNextClick();
        else
            window->btnOtazkaPriorClick();
    }
    // The window may close only after its test is evaluated.
    window->VyhodnotitCurrentVariaci();
    aState.SetLabel(aState.range(0) == 0 ? "SQLite" : "PostgreSQL");
}

void DalsiOtazka(benchmark::State &aState)
{
    stepThrough(aState, false);
}
BENCHMARK(DalsiOtazka)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same step with the first choice ticked or unticked each time.
void DalsiOtazkaSeZmenou(benchmark::State &aState)
{
    stepThrough(aState, true);
}
BENCHMARK(DalsiOtazkaSeZmenou)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BareSelectLibpq(benchmark::State &aState)
{
    Setup *s = setup(aState, TestEngine::Postgres);
    if (!s)
        return;
    auto window = openWindow(*s);
    const QByteArray id = QByteArray::number(window->FTestGVItemID);
    for (auto _ : aState) {
        const char *values[] = {id.constData()};
        PGresult *result = PQexecPrepared(s->pg, "otazky", 1, values, nullptr, nullptr, 0);
        benchmark::DoNotOptimize(PQntuples(result));
        PQclear(result);
    }
    window->VyhodnotitCurrentVariaci();
}
BENCHMARK(BareSelectLibpq)->Unit(benchmark::kMillisecond)->UseRealTime();

// The data part of a step alone: the statement that reads the next question's answer rows, through the services.
void DalsiOtazkaData(benchmark::State &aState)
{
    Setup *s = setup(aState, TestEngine(aState.range(0)));
    if (!s)
        return;
    auto window = openWindow(*s);
    const auto otazky = koAppServices->QueryOpen(nullptr, QStringLiteral("SELECT ID FROM sznGVZad WHERE GVItemID = ? ORDER BY ID"),
                                                 QVariantList{window->FTestGVItemID});
    QList<int> ids;
    for (otazky->First(); !otazky->Eof(); otazky->Next())
        ids << otazky->FieldByName(QStringLiteral("ID"))->AsInteger();
    int i = 0;
    for (auto _ : aState) {
        const auto rows = koAppServices->QueryOpen(nullptr, QStringLiteral("SELECT * FROM sznGVOdp WHERE GVZadID = ? ORDER BY ID"),
                                                   QVariantList{ids[i++ % ids.size()]});
        benchmark::DoNotOptimize(rows->RecordCount());
    }
    window->VyhodnotitCurrentVariaci();
    aState.SetLabel(aState.range(0) == 0 ? "SQLite" : "PostgreSQL");
}
BENCHMARK(DalsiOtazkaData)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void Vyhodnoceni(benchmark::State &aState)
{
    Setup *s = setup(aState, TestEngine(aState.range(0)));
    if (!s)
        return;
    for (auto _ : aState) {
        aState.PauseTiming();
        auto window = openWindow(*s);
        aState.ResumeTiming();
        if (!window->VyhodnotitCurrentVariaci())
            aState.SkipWithError("not evaluated");
        aState.PauseTiming();
        window.reset();
        aState.ResumeTiming();
    }
    aState.SetLabel(aState.range(0) == 0 ? "SQLite" : "PostgreSQL");
}
BENCHMARK(Vyhodnoceni)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
