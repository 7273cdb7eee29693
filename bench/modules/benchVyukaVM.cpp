// Run by hand: build/bench/bench_vyuka_vm. Set KOLMAR_SKIP_PG=1 to measure SQLite only.
//
// The teaching materials window over 2,000 materials with 20,000 chapters (ten each: text, written-test and test
// chapters, every question chapter with a rule) in 20 folders, the first folder holding half of them: opening it
// until it is usable (folders built, the first folder's materials listed with their authors, the first material's
// chapters, rules and direct-selection list shown), and focusing another material. The baseline reads the same
// rows through libsqlite3 directly in the same run.
//
// The test-question preview of the window: one question of a bank of 200 or 2,000 test questions (four answers
// each) made into pages through the print-reports module with the window's report, as the window does when the
// focus stops at a question. Only the question's rows are read, so the time does not grow with the bank; the
// baseline reads the same question and its answers through libsqlite3.
#include <frmVyukaVMUnit.h>
#include <koModuleTestKit.h>
#include <repVyukaPreviewOtazkyUnit.h>

#include <koApplicationServices.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koInnerRichMemo.h>
#include <koPrintReportsIntfUnit.h>
#include <koReport.h>
#include <koRichMemo.h>
#include <ReportPreview.h>
#include <SqlConnection.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QTreeWidget>

#include <memory>

namespace {

constexpr int Folders = 20;
constexpr int Materials = 2000;
constexpr int ChaptersPerMaterial = 10;
constexpr int Units = 50;

int g_number = 0;

struct Fixture
{
    std::unique_ptr<TkoModuleTestKit> kit;
    QString file; // the SQLite database file; empty on PostgreSQL
    int firstFolderMaterials = 0;
};

// Returns nullptr after calling SkipWithError, so every caller must return at once; the benchmark
// then reports the reason instead of timing.
std::unique_ptr<Fixture> makeFixture(benchmark::State &aState, TestEngine aEngine)
{
    if (aEngine == TestEngine::Postgres && qEnvironmentVariableIsSet("KOLMAR_SKIP_PG")) {
        aState.SkipWithError("KOLMAR_SKIP_PG");
        return nullptr;
    }
    auto fixture = std::make_unique<Fixture>();
    // g_number makes each database name unique within the run (bvm1, bvm2, …), so every benchmark
    // builds its own data.
    fixture->kit = std::make_unique<TkoModuleTestKit>(aEngine, QStringLiteral("bvm%1").arg(++g_number));
    const QStringList packages{QStringLiteral("koValueStore.so"), QStringLiteral("koProgress.so"), QStringLiteral("koTextAndMedia.so"),
                               QStringLiteral("koVyuka.so")};
    if (const QString why = fixture->kit->installPackages(packages); !why.isEmpty()) {
        aState.SkipWithError(qPrintable(why));
        return nullptr;
    }
    // Only the SQLite engine has a file; the libsqlite3 baselines open this path read-only, while
    // on PostgreSQL the field stays empty.
    if (aEngine == TestEngine::Sqlite)
        fixture->file = fixture->kit->server().Connection(false).databaseName();
    // Appends RETURNING ID so each insert yields its new key in a one-row result, which the later
    // rows need as parent IDs.
    const auto newID = [](const QString &aSQL, const QVariantList &aParams) {
        return koAppServices->QueryOpen(nullptr, aSQL + QStringLiteral(" RETURNING ID"), aParams)
            ->FieldByName(QStringLiteral("ID"))
            ->AsInteger();
    };
    // All generated rows go in one transaction, committed once at the end.
    koAppServices->TransactionStart();
    QList<int> units, folders;
    // Builds 50 units, each with 20 sznPriklady rows (CustID 1 to 20) and 20 sznOtazky rows whose
    // TypOtazky cycles 0 to 4.
    for (int u = 0; u < Units; ++u) {
        units << newID(QStringLiteral("INSERT INTO sznTemCelky (Nazev, ParentID) VALUES (?, ?)"), {QStringLiteral("Celek %1").arg(u), -1});
        for (int q = 0; q < 20; ++q) {
            koAppServices->QueryExec(nullptr, QStringLiteral("INSERT INTO sznPriklady (TemCelekID, CustID) VALUES (?, ?)"), {units.last(), q + 1});
            koAppServices->QueryExec(nullptr, QStringLiteral("INSERT INTO sznOtazky (TemCelekID, TypOtazky) VALUES (?, ?)"), {units.last(), q % 5});
        }
    }
    for (int f = 0; f < Folders; ++f)
        folders << newID(QStringLiteral("INSERT INTO sznVMFolders (Nazev, ParentID) VALUES (?, ?)"),
                         {QStringLiteral("Složka %1").arg(f, 2, 10, QLatin1Char('0')), -1});
    for (int m = 0; m < Materials; ++m) {
        // The first 1,000 materials go to folders[0]; the rest are spread over folders 1 to 19 by
        // m % 19. For example, m = 1000 gives 1000 % 19 = 12, so folders[13].
        const int folder = m < Materials / 2 ? folders[0] : folders[1 + m % (Folders - 1)];
        // 1 + m % 19 is never 0, so only the first half is counted here, giving 1,000. That count
        // is what the window's list must show.
        if (folder == folders[0])
            ++fixture->firstFolderMaterials;
        const int list = newID(QStringLiteral("INSERT INTO sznVMList (FolderID, Nazev, Typ, Publikovat, UserID) VALUES (?, ?, ?, ?, ?)"),
                               {folder, QStringLiteral("Materiál %1").arg(m, 4, 10, QLatin1Char('0')), 0, true, 1});
        for (int c = 0; c < ChaptersPerMaterial; ++c) {
            // c % 3 over c = 0 to 9 gives types 0,1,2,0,1,2,0,1,2,0: four type-0 chapters and
            // three each of types 1 and 2.
            const int typ = c % 3;
            const int item = newID(QStringLiteral("INSERT INTO sznVMItems (ListID, OrderNr, Typ, ALLNazev, FontSize, FontBold, "
                                                  "TXTTemCelekID, TXTPRKShowText1) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                                   {list, c + 1, typ, QStringLiteral("Kapitola %1").arg(c + 1), 9, true,
                                    typ == 0 ? units[(m + c) % Units] : -1, true});
            // Each type-1 chapter gets one sznVMItemPrk rule, which picks 3 examples automatically
            // and lists "1;2" as directly chosen ones.
            if (typ == 1)
                koAppServices->QueryExec(nullptr, QStringLiteral("INSERT INTO sznVMItemPrk (ItemsID, TemCelekID, OrderNr, AutoPocPrikladu, "
                                                                 "PrimoVybranePriklady) VALUES (?, ?, ?, ?, ?)"),
                                         {item, units[(m + c) % Units], 1, 3, QByteArray("1;2")});
            // Each type-2 chapter gets one sznVMItemTst rule asking for 5 questions, with the five
            // mask fields set.
            if (typ == 2)
                koAppServices->QueryExec(nullptr, QStringLiteral("INSERT INTO sznVMItemTst (ItemsID, TemCelekID, OrderNr, AutoPocOt1, "
                                                                 "AutoMask1, AutoMask2, AutoMask3, AutoMask4, AutoMask5) "
                                                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                         {item, units[(m + c) % Units], 1, 5, QStringLiteral("TTTTT"), QStringLiteral("FFFFF"),
                                          QStringLiteral("FFFFF"), QStringLiteral("FFFFF"), QStringLiteral("FFFFF")});
        }
    }
    koAppServices->TransactionCommit();
    return fixture;
}

// Runs a fixed three passes of the event loop, so work queued by show() or by a selection change
// is done before timing stops. It does not wait for any condition.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// Each iteration times constructing, showing and settling a fresh window. The check and the
// destruction run with timing paused.
void openWindow(benchmark::State &aState, TestEngine aEngine)
{
    const auto fixture = makeFixture(aState, aEngine);
    if (!fixture)
        return;
    for (auto _ : aState) {
        auto window = std::make_unique<TfrmVyukaVM>();
        window->show();
        settle();
        aState.PauseTiming();
        // The list must hold the first folder's 1,000 materials, and the focused material must
        // show all 10 chapters; otherwise the run is marked as failed.
        if (window->grdVMList->topLevelItemCount() != fixture->firstFolderMaterials
            || window->Material().Chapters.size() != ChaptersPerMaterial)
            aState.SkipWithError("materials missing");
        window.reset();
        aState.ResumeTiming();
    }
    aState.counters["materials"] = Materials;
    aState.counters["chapters"] = Materials * ChaptersPerMaterial;
}

// One window is shown before the loop, so each iteration times only a change of the current
// material and the events it triggers.
void focusMaterial(benchmark::State &aState, TestEngine aEngine)
{
    const auto fixture = makeFixture(aState, aEngine);
    if (!fixture)
        return;
    auto window = std::make_unique<TfrmVyukaVM>();
    window->show();
    settle();
    int next = 0;
    for (auto _ : aState) {
        // Steps by 37 through the list. With 1,000 items and 37 sharing no factor with 1,000,
        // every item is visited once before any repeats: 37, 74, 111, …
        next = (next + 37) % window->grdVMList->topLevelItemCount();
        window->grdVMList->setCurrentItem(window->grdVMList->topLevelItem(next));
        settle();
    }
    // Checked once, after the loop, for the last material focused.
    if (window->Material().Chapters.size() != ChaptersPerMaterial)
        aState.SkipWithError("the material was not shown");
}

// Reads every column of every row through sqlite3_column_blob, so each value is actually fetched,
// and returns the row count. A negative aParam means the statement has no parameter, so IDs passed
// here must not be negative.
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

// Returns the first column of the first row, or -1 when the query yields no row.
int firstID(sqlite3 *aDb, const char *aSql, int aParam = -1)
{
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(aDb, aSql, -1, &statement, nullptr);
    if (aParam >= 0)
        sqlite3_bind_int(statement, 1, aParam);
    const int id = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
    sqlite3_finalize(statement);
    return id;
}

// The rows of one material: the material, its chapters, the rules of its chapters and the first rule's questions.
int readMaterial(sqlite3 *aDb, int aList)
{
    int rows = readAll(aDb, "SELECT * FROM sznvmlist WHERE id = ?", aList);
    rows += readAll(aDb, "SELECT * FROM sznvmitems WHERE listid = ? ORDER BY ordernr, id", aList);
    rows += readAll(aDb, "SELECT r.*, t.nazev FROM sznvmitemprk r LEFT JOIN szntemcelky t ON t.id = r.temcelekid "
                         "WHERE r.itemsid IN (SELECT id FROM sznvmitems WHERE listid = ?) ORDER BY r.itemsid, r.ordernr, r.id", aList);
    rows += readAll(aDb, "SELECT r.*, t.nazev FROM sznvmitemtst r LEFT JOIN szntemcelky t ON t.id = r.temcelekid "
                         "WHERE r.itemsid IN (SELECT id FROM sznvmitems WHERE listid = ?) ORDER BY r.itemsid, r.ordernr, r.id", aList);
    return rows;
}

// With aOpen, mirrors opening the window: the folder list, the first folder's materials, then the
// first material by name. Without it, mirrors focusing by reading one material per iteration.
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
    // Names are zero-padded ("Složka 00"), so ordering by name picks the first inserted folder,
    // the one holding half the materials.
    const int folder = firstID(db, "SELECT id FROM sznvmfolders ORDER BY nazev, id");
    int next = 0;
    for (auto _ : aState) {
        // Cycles with the same step of 37 as focusMaterial, over the 1,000 materials of the first
        // folder.
        next = (next + 37) % fixture->firstFolderMaterials;
        int rows = 0;
        if (aOpen) {
            rows += readAll(db, "SELECT id, parentid, nazev FROM sznvmfolders ORDER BY nazev, id");
            rows += readAll(db, "SELECT id, nazev, typ, publikovat, userid FROM sznvmlist WHERE folderid = ? ORDER BY nazev, id", folder);
        }
        // When not opening, next + 1 is used directly as the list ID, so IDs 1 to 1,000 are read.
        // For example, next = 37 reads list 38.
        const int list = aOpen ? firstID(db, "SELECT id FROM sznvmlist WHERE folderid = ? ORDER BY nazev, id", folder) : next + 1;
        rows += readMaterial(db, list);
        benchmark::DoNotOptimize(rows);
    }
    sqlite3_close(db);
}

// questions keeps the generated question IDs in insertion order; the benchmarks index it with the
// step of 37.
struct PreviewFixture
{
    std::unique_ptr<TkoModuleTestKit> kit;
    QString file;
    QList<int> questions;
};

// Always SQLite, and koPrintReports is installed in addition, since the preview goes through the
// print-reports interface.
std::unique_ptr<PreviewFixture> makePreviewFixture(benchmark::State &aState, int aQuestions)
{
    auto fixture = std::make_unique<PreviewFixture>();
    fixture->kit = std::make_unique<TkoModuleTestKit>(TestEngine::Sqlite, QStringLiteral("bvp%1").arg(++g_number));
    const QStringList packages{QStringLiteral("koValueStore.so"), QStringLiteral("koProgress.so"), QStringLiteral("koTextAndMedia.so"),
                               QStringLiteral("koPrintReports.so"), QStringLiteral("koVyuka.so")};
    if (const QString why = fixture->kit->installPackages(packages); !why.isEmpty()) {
        aState.SkipWithError(qPrintable(why));
        return nullptr;
    }
    fixture->file = fixture->kit->server().Connection(false).databaseName();
    // Turns plain text into the rich memo's stored EditValue, so Zadani and Odpoved hold what the
    // editor itself would save.
    const auto stored = [](const QString &aText) {
        TkoRichMemo memo;
        memo.InnerRichMemo()->setPlainText(aText);
        return memo.EditValue();
    };
    const auto newID = [](const QString &aSQL, const QVariantList &aParams) {
        return koAppServices->QueryOpen(nullptr, aSQL + QStringLiteral(" RETURNING ID"), aParams)
            ->FieldByName(QStringLiteral("ID"))
            ->AsInteger();
    };
    koAppServices->TransactionStart();
    const int unit = newID(QStringLiteral("INSERT INTO sznTemCelky (Nazev, ParentID) VALUES (?, ?)"), {QStringLiteral("Banka"), -1});
    // Every question has TypOtazky 0 and four sznOdpKlas answers, with only a == 1 marked correct.
    // For example, q = 5 stores answers 5, 6, 7 and 8, and 6 is correct.
    for (int q = 0; q < aQuestions; ++q) {
        const int id = newID(QStringLiteral("INSERT INTO sznOtazky (TemCelekID, TypOtazky, Zadani) VALUES (?, ?, ?)"),
                             {unit, 0, stored(QStringLiteral("Otázka číslo %1: kolik je %1 + 1?").arg(q))});
        fixture->questions << id;
        for (int a = 0; a < 4; ++a)
            koAppServices->QueryExec(nullptr, QStringLiteral("INSERT INTO sznOdpKlas (OtazkaID, Odpoved, Spravna) VALUES (?, ?, ?)"),
                                     {id, stored(QString::number(q + a)), a == 1});
    }
    koAppServices->TransactionCommit();
    return fixture;
}

void previewQuestion(benchmark::State &aState)
{
    // range(0) is the bank size, 200 or 2000, set by the Arg calls in the registration.
    const auto fixture = makePreviewFixture(aState, int(aState.range(0)));
    if (!fixture)
        return;
    // The report form and the viewer are created once; each iteration renders one question into
    // the same viewer.
    TrepVyukaPreviewOtazky form;
    ReportPreview viewer;
    TkoCustomModule *caller = fixture->kit->module(QStringLiteral("koVyuka"));
    int next = 0;
    for (auto _ : aState) {
        next = (next + 37) % int(fixture->questions.size());
        // The question ID is passed as text. The time should not grow with the bank, because only
        // that question's rows are read.
        koPrintReportsIntf->PreviewReport(caller, &viewer, form.repPreviewOtazky, QString::number(fixture->questions[next]), QString());
        // One question with four answers must fit on exactly one page; otherwise the run is marked
        // as failed.
        if (viewer.pageCount() != 1)
            aState.SkipWithError("no page");
    }
    aState.counters["questions"] = double(fixture->questions.size());
}

void previewBaseline(benchmark::State &aState)
{
    const auto fixture = makePreviewFixture(aState, int(aState.range(0)));
    if (!fixture)
        return;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(qPrintable(fixture->file), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        aState.SkipWithError("sqlite3_open");
        return;
    }
    int next = 0;
    for (auto _ : aState) {
        next = (next + 37) % int(fixture->questions.size());
        const int id = fixture->questions[next];
        int rows = readAll(db, "SELECT id, temcelekid, typotazky, zadani FROM sznotazky WHERE id = ?", id);
        // All five answer tables are queried for the question, though only sznOdpKlas has rows
        // here; the other four return none.
        for (const char *answers : {"SELECT * FROM sznodpklas WHERE otazkaid = ? ORDER BY id", "SELECT * FROM sznodpobr WHERE otazkaid = ? ORDER BY id",
                                    "SELECT * FROM sznodpprir WHERE otazkaid = ? ORDER BY id", "SELECT * FROM sznodpser WHERE otazkaid = ? ORDER BY id",
                                    "SELECT * FROM sznodpdopl WHERE otazkaid = ? ORDER BY id"})
            rows += readAll(db, answers, id);
        benchmark::DoNotOptimize(rows);
    }
    sqlite3_close(db);
}

void BM_OpenMaterialsSqlite(benchmark::State &aState) { openWindow(aState, TestEngine::Sqlite); }
void BM_OpenMaterialsPostgres(benchmark::State &aState) { openWindow(aState, TestEngine::Postgres); }
void BM_OpenMaterialsBaselineLibsqlite3(benchmark::State &aState) { baseline(aState, true); }
void BM_FocusMaterialSqlite(benchmark::State &aState) { focusMaterial(aState, TestEngine::Sqlite); }
void BM_FocusMaterialPostgres(benchmark::State &aState) { focusMaterial(aState, TestEngine::Postgres); }
void BM_FocusMaterialBaselineLibsqlite3(benchmark::State &aState) { baseline(aState, false); }
void BM_PreviewQuestionSqlite(benchmark::State &aState) { previewQuestion(aState); }
void BM_PreviewQuestionBaselineLibsqlite3(benchmark::State &aState) { previewBaseline(aState); }

} // namespace

// The window benchmarks run a fixed count of 5 or 30 iterations, since each one builds or drives a
// real window. The baselines let the library choose the count.
BENCHMARK(BM_OpenMaterialsSqlite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenMaterialsPostgres)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenMaterialsBaselineLibsqlite3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FocusMaterialSqlite)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_FocusMaterialPostgres)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_FocusMaterialBaselineLibsqlite3)->Unit(benchmark::kMillisecond);
// Each preview benchmark runs once per bank size, to show the time staying flat from 200 to 2,000
// questions.
BENCHMARK(BM_PreviewQuestionSqlite)->Unit(benchmark::kMillisecond)->Arg(200)->Arg(2000);
BENCHMARK(BM_PreviewQuestionBaselineLibsqlite3)->Unit(benchmark::kMillisecond)->Arg(200)->Arg(2000);
