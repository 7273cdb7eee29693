// Run by hand: build/bench/bench_tisk_variaci. Set KOLMAR_SKIP_PG=1 to measure SQLite only. On a host whose speed
// drifts, read a ratio from runs interleaved with its baseline, for example
//   --benchmark_filter=PrintedSqlite --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true
// so that both see the same moments of the host; run one after the other, the two may be seconds apart.
// The variations are drawn from a fixed seed, so two builds print the same book: KOLMAR_BOOK_PDF=file.pdf also
// saves the first book printed as PDF, to compare what two builds print.
//
// Book: a material of 3 test chapters × 20 questions (4 answers each), on SQLite and PostgreSQL.
//   BM_BookOf30VariationsPrinted*: 30 variations generated through the module's wrapper as the printing window
//     does (one run of GenerateVMListVariations under the window's progress bar, which writes them to the
//     database and repaints the bar at most every 15 ms), the shipped book template laid out into pages and the
//     pages written to a PDF file (reportSavePdf into a temporary folder). The goal: at most 2× the baseline.
//   BM_PlainTablePrinted*: the baseline. The report engine over one plain table of the same 30 generated
//     variations (a one-view template: each line an answer's ID, its letter and its rich text from sznGVOdp)
//     laid out and written to a PDF file the same way. The book over these variations is laid out once
//     beforehand (not timed) for its page count; each page holds the answers divided by that count, rounded
//     down, and the view takes that many pages' worth of answers (ORDER BY ID LIMIT), so the table prints
//     exactly the book's page count. The counters "pages" of both are the pages written; they are equal.
//   BM_BookOf30Variations* and BM_PlainTableSamePages*: the same two without the PDF (generation and layout
//     into the page cache only), and BM_Generate30Variations* the generation alone: they show where the time
//     of the printed book goes. BM_BookPdfOnlySqlite and BM_PlainTablePdfOnlySqlite: the PDF writing alone of
//     the two, laid out once beforehand; BM_BookLayoutOnlySqlite the book's layout alone.
// Evaluation table: the table of 99 printed variations × 2 chapters × 30 questions rebuilt (PrepareVyhTab),
// against one SELECT of all their generated questions through libsqlite3 or libpq. Goal: at most 5×.
#include <dmVyukaGenerovaniVariaciUnit.h>
#include <frmVyukaTiskVariaciVyhTab.h>
#include <koVyukaUnit.h>
#include <repVyukaVariaceUnit.h>

#include <koApplicationServices.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koDatabaseServer.h>
#include <koModuleTestKit.h>
#include <koProgressIntfUnit.h>
#include <PgCluster.h>
#include <koReport.h>
#include <koRandom.h>
#include <koReportInfo.h>
#include <koSqlRecordSink.h>
#include <koVyukaGenerateBank.h>

#include <ReportPdf.h>
#include <ReportTemplate.h>
#include <SqlConnection.h>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

namespace {

int g_number = 0;

struct Fixture
{
    std::unique_ptr<TkoModuleTestKit> kit;
    std::unique_ptr<TkoSqlRecordSink> sink;
    std::unique_ptr<TkoVyukaBank> bank;
    int32_t material = 0;
};

std::unique_ptr<Fixture> fixture(benchmark::State &aState, TestEngine aEngine, int aChapters, int aQuestions)
{
    if (aEngine == TestEngine::Postgres && qEnvironmentVariableIsSet("KOLMAR_SKIP_PG")) {
        aState.SkipWithError("KOLMAR_SKIP_PG");
        return nullptr;
    }
    koRandomSeed(20261215);
    auto f = std::make_unique<Fixture>();
    f->kit = std::make_unique<TkoModuleTestKit>(aEngine, QStringLiteral("btv%1").arg(++g_number));
    const QStringList packages{QStringLiteral("koValueStore.so"), QStringLiteral("koProgress.so"), QStringLiteral("koVyuka.so")};
    if (const QString why = f->kit->installPackages(packages); !why.isEmpty()) {
        aState.SkipWithError(qPrintable(why));
        return nullptr;
    }
    f->sink = std::make_unique<TkoSqlRecordSink>(f->kit->server().Connection(false));
    f->bank = std::make_unique<TkoVyukaBank>(*f->sink);
    f->material = f->bank->Material(2, QStringLiteral("Velký test"));
    for (int c = 0; c < aChapters; ++c) {
        const int32_t unit = f->bank->TemCelek();
        f->bank->Otazky(unit, 0, aQuestions, 4);
        const int32_t item = f->bank->Kapitola(f->material, 2, c + 1);
        TkoVyukaBank::TstRule rule;
        rule.TemCelekID = unit;
        rule.Pocty = {aQuestions, 0, 0, 0, 0};
        f->bank->PravidloTst(item, rule);
    }
    return f;
}

std::unique_ptr<ReportPageCache> printReport(Fixture &aFixture, TkoReport &aReport, const QString &aRecords)
{
    aReport.SetDatabaseMapper(&aFixture.kit->server().Connection(false));
    gReportInfo.Report = &aReport;
    gReportInfo.SetRecords(aRecords);
    gReportInfo.SetParams(QString());
    QString error;
    auto pages = aReport.Generate(&error);
    gReportInfo.Clear();
    return error.isEmpty() ? std::move(pages) : nullptr;
}

// Deletes every generated variation, for the next round to generate them again.
void deleteVariations()
{
    for (const char *table : {"sznGVOdp", "sznGVZad", "sznGVItemSeq", "sznGVItems", "sznGVLists"})
        koAppServices->QueryExec(nullptr, QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
}

// Writes the pages to a PDF file in the folder; the number of pages written (0: failed).
int savePdf(const ReportPageCache &aPages, const QTemporaryDir &aDir)
{
    const QString file = aDir.filePath(QStringLiteral("tisk.pdf"));
    if (!reportSavePdf(aPages, file, {}))
        return 0;
    return QFile(file).size() > 0 ? int(aPages.pages.size()) : 0;
}

// As the printing window generates them: all 30 in one run of the wrapper, under the window's progress bar.
QStringList generate30(int32_t aMaterial)
{
    TkoProgressScope progress(koVyuka, QStringLiteral("Generují se variace"), 30);
    QStringList ids;
    for (int32_t id : GenerateVMListVariations(aMaterial, 30, [&progress] { progress.Step(); }))
        ids << QString::number(id);
    return ids;
}

void book(benchmark::State &aState, TestEngine aEngine, bool aPdf)
{
    auto f = fixture(aState, aEngine, 3, 20);
    if (!f)
        return;
    QTemporaryDir dir;
    int pages = 0;
    for (auto _ : aState) {
        const QStringList ids = generate30(f->material);
        TrepVyukaTiskVariaci form;
        auto cache = printReport(*f, *form.koReport, ids.join(u';'));
        if (!cache) {
            aState.SkipWithError("the book was not printed");
            return;
        }
        pages = aPdf ? savePdf(*cache, dir) : int(cache->pages.size());
        if (pages == 0) {
            aState.SkipWithError("the book was not written");
            return;
        }
        aState.PauseTiming();
        if (const QString pdf = qEnvironmentVariable("KOLMAR_BOOK_PDF"); !pdf.isEmpty() && !QFile::exists(pdf))
            reportSavePdf(*cache, pdf, {});
        deleteVariations();
        aState.ResumeTiming();
    }
    aState.counters["pages"] = pages;
    dmVyukaGenerovaniVariaciDestroy();
}

// The generation alone, to tell it from the printing in the book's time.
void generateOnly(benchmark::State &aState, TestEngine aEngine)
{
    auto f = fixture(aState, aEngine, 3, 20);
    if (!f)
        return;
    for (auto _ : aState) {
        benchmark::DoNotOptimize(generate30(f->material));
        aState.PauseTiming();
        deleteVariations();
        aState.ResumeTiming();
    }
    dmVyukaGenerovaniVariaciDestroy();
}

// Loads into aReport the plain table over the answer rows of the generated variations, for a book of aBookPages
// pages: each page holds the answers divided by that count, rounded down, and the view takes that many pages'
// worth of answers. Empty when loaded; else why not.
QString loadTable(Fixture &aFixture, int aBookPages, TkoReport &aReport)
{
    const int rows = aFixture.kit->rows(QStringLiteral("SELECT COUNT(*) AS n FROM sznGVOdp"))[0].value("n").toInt();
    const int perPage = aBookPages > 0 ? rows / aBookPages : 0;
    if (perPage < 1)
        return QStringLiteral("the book was not printed");
    // the band's height leaves room for exactly perPage lines on the page's 257 mm of body
    const double height = std::floor(257.0 / perPage * 1000.0) / 1000.0;
    const QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report version=\"2\" name=\"koReport\" documentName=\"Tabulka\">\n"
        " <view name=\"Query_sznGVOdp\" pipeline=\"sznGVOdp\"><sql>SELECT ID, GVZadID, Oznaceni1, Odp1 FROM sznGVOdp ORDER BY ID LIMIT %2</sql></view>\n"
        " <body pipeline=\"sznGVOdp\">\n  <band kind=\"detail\" height=\"%1\">\n"
        "   <dbText name=\"dtID\" field=\"ID\" width=\"20\" height=\"%1\" fontSize=\"6\"/>\n"
        "   <dbText name=\"dtOznaceni\" field=\"Oznaceni1\" left=\"20\" width=\"10\" height=\"%1\" fontSize=\"6\"/>\n"
        "   <dbRichText name=\"dtOdp\" field=\"Odp1\" left=\"30\" width=\"150\" height=\"%1\"/>\n"
        "  </band>\n </body>\n</report>\n").arg(height, 0, 'f', 3).arg(perPage * aBookPages);
    QString error;
    return ReportTemplate::load(xml.toUtf8(), aReport.Template(), &error) ? QString() : error;
}

// The engine over one plain table: the answer rows of the same 30 variations, one line each (ID, letter, rich
// text), a fixed number of lines per page. The book over these variations is laid out once first (not timed)
// to learn its page count; the lines per page are as many as the rows allow for that count of full pages, and
// the table takes that many rows, so both print the same number of pages.
void plainTable(benchmark::State &aState, TestEngine aEngine, bool aPdf)
{
    auto f = fixture(aState, aEngine, 3, 20);
    if (!f)
        return;
    const QStringList ids = generate30(f->material);
    int bookPages = 0;
    {
        TrepVyukaTiskVariaci form;
        auto cache = printReport(*f, *form.koReport, ids.join(u';'));
        bookPages = cache ? int(cache->pages.size()) : 0;
    }
    TkoReport report;
    if (const QString why = loadTable(*f, bookPages, report); !why.isEmpty()) {
        aState.SkipWithError(qPrintable(why));
        return;
    }
    QTemporaryDir dir;
    int pages = 0;
    for (auto _ : aState) {
        auto cache = printReport(*f, report, QString());
        pages = !cache ? 0 : aPdf ? savePdf(*cache, dir) : int(cache->pages.size());
        if (pages != bookPages) {
            aState.SkipWithError(qPrintable(QStringLiteral("%1 pages, the book %2").arg(pages).arg(bookPages)));
            return;
        }
    }
    aState.counters["pages"] = pages;
    dmVyukaGenerovaniVariaciDestroy();
}

// Diagnostic: the book's layout alone (no generation, no PDF), over 30 variations generated once beforehand;
// each round loads the template and prints it into the page cache as the book benchmarks do.
void bookLayout(benchmark::State &aState, TestEngine aEngine)
{
    auto f = fixture(aState, aEngine, 3, 20);
    if (!f)
        return;
    const QString records = generate30(f->material).join(u';');
    int pages = 0;
    for (auto _ : aState) {
        TrepVyukaTiskVariaci form;
        auto cache = printReport(*f, *form.koReport, records);
        pages = cache ? int(cache->pages.size()) : 0;
        if (pages == 0) {
            aState.SkipWithError("the book was not printed");
            return;
        }
    }
    aState.counters["pages"] = pages;
    dmVyukaGenerovaniVariaciDestroy();
}

// 99 printed variations of 2 chapters × 30 questions.
std::unique_ptr<Fixture> tableFixture(benchmark::State &aState, TestEngine aEngine)
{
    auto f = fixture(aState, aEngine, 2, 30);
    if (!f)
        return nullptr;
    for (int i = 0; i < 99; ++i)
        GenerateVMListVariation(f->material);
    return f;
}

void vyhTab(benchmark::State &aState, TestEngine aEngine)
{
    auto f = tableFixture(aState, aEngine);
    if (!f)
        return;
    for (auto _ : aState)
        PrepareVyhTab(f->material);
    aState.counters["rows"] = f->kit->rows(QStringLiteral("SELECT COUNT(*) AS n FROM sznGVVyhTab"))[0].value("n").toDouble();
    dmVyukaGenerovaniVariaciDestroy();
}

const char *const AllQuestionsSql =
    "SELECT sznGVItems.ID, sznGVItems.ItemID, sznGVLists.CisloVariace, sznGVZad.ID, sznGVZad.Typ, sznGVZad.OriginalID, "
    "sznGVZad.SpravnaOdpoved FROM sznGVLists INNER JOIN sznGVItemSeq ON sznGVItemSeq.GVListID = sznGVLists.ID "
    "INNER JOIN sznGVItems ON sznGVItems.ID = sznGVItemSeq.GVItemsID LEFT OUTER JOIN sznGVZad ON sznGVZad.GVItemID = sznGVItems.ID "
    "WHERE sznGVLists.ListID = %1 ORDER BY sznGVItems.ItemID, sznGVItems.ID, sznGVZad.ID";

void selectSqlite(benchmark::State &aState)
{
    auto f = tableFixture(aState, TestEngine::Sqlite);
    if (!f)
        return;
    TkoDatabaseServer &server = f->kit->server();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(qPrintable(TkoDatabaseServer::EmbeddedFileName(server.AliasPathData, server.AliasNameData)), &db,
                    SQLITE_OPEN_READONLY, nullptr);
    const QByteArray sql = QString::fromLatin1(AllQuestionsSql).arg(f->material).toUtf8();
    for (auto _ : aState) {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
        qint64 sum = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            for (int j = 0; j < 7; ++j)
                sum += sqlite3_column_bytes(stmt, j);
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_close(db);
    dmVyukaGenerovaniVariaciDestroy();
}

void selectPostgres(benchmark::State &aState)
{
    auto f = tableFixture(aState, TestEngine::Postgres);
    if (!f)
        return;
    PgCluster &pg = PgCluster::instance();
    const QByteArray info = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
                                .arg(pg.socketDir()).arg(pg.port()).arg(f->kit->server().AliasNameData, pg.userName())
                                .toUtf8();
    PGconn *conn = PQconnectdb(info.constData());
    const QByteArray sql = QString::fromLatin1(AllQuestionsSql).arg(f->material).toUtf8();
    for (auto _ : aState) {
        PGresult *result = PQexec(conn, sql.constData());
        qint64 sum = 0;
        for (int r = 0; r < PQntuples(result); ++r)
            for (int j = 0; j < PQnfields(result); ++j)
                sum += PQgetlength(result, r, j);
        PQclear(result);
        benchmark::DoNotOptimize(sum);
    }
    PQfinish(conn);
    dmVyukaGenerovaniVariaciDestroy();
}

// Diagnostic: the PDF writing alone (reportToPdf into memory) of the book's pages and of the plain table's
// pages, both laid out once beforehand, as the printed benchmarks write them after the layout.
void pdfOnly(benchmark::State &aState, bool aBook)
{
    auto f = fixture(aState, TestEngine::Sqlite, 3, 20);
    if (!f)
        return;
    const QStringList ids = generate30(f->material);
    TrepVyukaTiskVariaci form;
    std::unique_ptr<ReportPageCache> cache = printReport(*f, *form.koReport, ids.join(u';'));
    if (!cache || cache->pages.empty()) {
        aState.SkipWithError("the book was not printed");
        return;
    }
    TkoReport report;
    if (!aBook) {
        if (!loadTable(*f, int(cache->pages.size()), report).isEmpty() || !(cache = printReport(*f, report, QString()))) {
            aState.SkipWithError("the table was not printed");
            return;
        }
    }
    for (auto _ : aState)
        benchmark::DoNotOptimize(reportToPdf(*cache));
    aState.counters["pages"] = double(cache->pages.size());
    dmVyukaGenerovaniVariaciDestroy();
}

void BM_BookOf30VariationsPrintedSqlite(benchmark::State &s) { book(s, TestEngine::Sqlite, true); }
void BM_PlainTablePrintedSqlite(benchmark::State &s) { plainTable(s, TestEngine::Sqlite, true); }
void BM_BookOf30VariationsSqlite(benchmark::State &s) { book(s, TestEngine::Sqlite, false); }
void BM_PlainTableSamePagesSqlite(benchmark::State &s) { plainTable(s, TestEngine::Sqlite, false); }
void BM_Generate30VariationsSqlite(benchmark::State &s) { generateOnly(s, TestEngine::Sqlite); }
void BM_Generate30VariationsPostgres(benchmark::State &s) { generateOnly(s, TestEngine::Postgres); }
void BM_BookOf30VariationsPrintedPostgres(benchmark::State &s) { book(s, TestEngine::Postgres, true); }
void BM_PlainTablePrintedPostgres(benchmark::State &s) { plainTable(s, TestEngine::Postgres, true); }
void BM_BookOf30VariationsPostgres(benchmark::State &s) { book(s, TestEngine::Postgres, false); }
void BM_PlainTableSamePagesPostgres(benchmark::State &s) { plainTable(s, TestEngine::Postgres, false); }
void BM_VyhTab99Sqlite(benchmark::State &s) { vyhTab(s, TestEngine::Sqlite); }
void BM_SelectAllQuestionsLibsqlite3(benchmark::State &s) { selectSqlite(s); }
void BM_VyhTab99Postgres(benchmark::State &s) { vyhTab(s, TestEngine::Postgres); }
void BM_SelectAllQuestionsLibpq(benchmark::State &s) { selectPostgres(s); }
void BM_BookPdfOnlySqlite(benchmark::State &s) { pdfOnly(s, true); }
void BM_PlainTablePdfOnlySqlite(benchmark::State &s) { pdfOnly(s, false); }
void BM_BookLayoutOnlySqlite(benchmark::State &s) { bookLayout(s, TestEngine::Sqlite); }

} // namespace

BENCHMARK(BM_BookOf30VariationsPrintedSqlite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PlainTablePrintedSqlite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BookOf30VariationsSqlite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PlainTableSamePagesSqlite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Generate30VariationsSqlite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BookOf30VariationsPrintedPostgres)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PlainTablePrintedPostgres)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BookOf30VariationsPostgres)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PlainTableSamePagesPostgres)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Generate30VariationsPostgres)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_VyhTab99Sqlite)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_SelectAllQuestionsLibsqlite3)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_VyhTab99Postgres)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_SelectAllQuestionsLibpq)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_BookPdfOnlySqlite)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_PlainTablePdfOnlySqlite)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_BookLayoutOnlySqlite)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
