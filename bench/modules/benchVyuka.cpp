// Run by hand: build/bench/bench_vyuka. Set KOLMAR_SKIP_PG=1 to measure SQLite only.
//
// Delete: a thematic unit with 10,000 test questions and 20,000 answers removed through DeleteRecords (the
// whole cascade, one transaction with a savepoint per level), against the three bare DELETE statements
// that remove the same rows. Upgrade: a reinstall that gives 10,000 questions their GUIDs, against a
// reinstall with nothing to do and against 10,000 bare bound UPDATE statements in one transaction.
// Unit report: one unit of a bank of 20 units with 200 test questions each (every kind, four answers or
// pictures each) generated into pages, once as shipped (every view reads only the printed unit's rows) and
// once with only the main view narrowed (the other views read the whole bank); and to PDF, against drawing
// the same texts at the same places with QPainter straight onto QPdfWriter.
#include <dmVyukaDeleteUnit.h>
#include <repVyukaTemCelkyUnit.h>
#include <koModuleTestKit.h>
#include <koVyukaIntfUnit.h>

#include <koApplicationServices.h>
#include <koDataField.h>
#include <koDataSet.h>

#include <ReportPdf.h>
#include <koReport.h>
#include <koReportInfo.h>

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QUuid>

#include <memory>

namespace {

// Used by fillUnit for the question count and by deleteUnit and upgrade for the items counter.
// With three iterations, deleteUnit reports 3 × 10,000 × 3 = 90,000 items, one question and two
// answers for each.
constexpr int Questions = 10000;

// Numbers each kit, so every benchmark gets its own name: bvy1, bvy2 and so on. It is never reset,
// so names keep growing across the whole run.
int g_number = 0;

// Only Postgres runs are skipped. The variable only has to be set, even to an empty value; what it
// is set to is not read.
bool skipPostgres(TestEngine aEngine)
{
    return aEngine == TestEngine::Postgres && qEnvironmentVariableIsSet("KOLMAR_SKIP_PG");
}

// Returns null after SkipWithError has been called, so every caller must return before its timing
// loop. Packages are installed in the order listed.
std::unique_ptr<TkoModuleTestKit> installedKit(benchmark::State &aState, TestEngine aEngine)
{
    if (skipPostgres(aEngine)) {
        aState.SkipWithError("KOLMAR_SKIP_PG");
        return nullptr;
    }
    auto kit = std::make_unique<TkoModuleTestKit>(aEngine, QStringLiteral("bvy%1").arg(++g_number));
    const QStringList packages{QStringLiteral("koValueStore.so"), QStringLiteral("koProgress.so"), QStringLiteral("koVyuka.so")};
    // installPackages returns an empty string on success; anything else is the reason, reported as
    // the skip message.
    if (const QString why = kit->installPackages(packages); !why.isEmpty()) {
        aState.SkipWithError(qPrintable(why));
        return nullptr;
    }
    return kit;
}

// A unit with its questions and two answers each; the unit's ID.
int fillUnit()
{
    koAppServices->QueryExec(nullptr, QStringLiteral("INSERT INTO sznTemCelky (Nazev, ParentID) VALUES (?, ?)"),
                             QVariantList{QStringLiteral("Velký celek"), -1});
    // Relies on the unit just inserted having the highest ID, so no other unit may be inserted
    // between these two statements.
    const auto unit = koAppServices->QueryOpen(nullptr, QStringLiteral("SELECT Max(ID) AS ID FROM sznTemCelky"));
    const int id = unit->FieldByName(QStringLiteral("ID"))->AsInteger();
    // One transaction around the 10,000 inserts, so they are committed once rather than one by
    // one.
    koAppServices->TransactionStart();
    for (int i = 0; i < Questions; ++i)
        koAppServices->QueryExec(nullptr, QStringLiteral("INSERT INTO sznOtazky (TemCelekID, TypOtazky, GUID) VALUES (?, ?, ?)"),
                                 QVariantList{id, 1, QUuid::createUuid().toString(QUuid::WithBraces).toUpper()});
    // Two INSERT … SELECT statements each give every question of the unit one answer: the first
    // marks it correct (i == 0), the second not. Together they add 20,000 rows.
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
        // Filling and reading the counter are paused, so only the deletion itself is timed.
        aState.PauseTiming();
        const int unit = fillUnit();
        // Taken just before the deletion; subtracting it after DeleteRecords leaves only the
        // statements that call issued.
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
            // Fixed count for the three statements above, so both variants report the same
            // counter.
            statements = 3;
        } else {
            koVyukaIntf->DeleteRecords(nullptr, QStringLiteral("sznTemCelky"), QString::number(unit));
            statements = dmVyukaDelete()->StatementCount() - before;
        }
        // The check is untimed. It counts the whole table, which holds only the answers fillUnit
        // added, so anything above zero means the deletion missed rows.
        aState.PauseTiming();
        const auto left = koAppServices->QueryOpen(nullptr, QStringLiteral("SELECT Count(*) AS Pocet FROM sznOdpKlas"));
        if (left->FieldByName(QStringLiteral("Pocet"))->AsInteger() != 0)
            aState.SkipWithError("rows left");
        aState.ResumeTiming();
    }
    // Holds the value from the last iteration only; every iteration fills an identical unit, so
    // the count should not vary.
    aState.counters["statements"] = statements;
    aState.SetItemsProcessed(aState.iterations() * Questions * 3);
    aState.SetLabel("items: questions and answers deleted");
}

// Drops the module's record and installs it again: the upgrade after install runs over the data.
bool reinstall(TkoModuleTestKit &aKit)
{
    // Packages are unloaded before the uninstall and loaded again before the install, in that
    // order.
    TkoModuleManager &manager = aKit.manager();
    manager.UnloadModulePackages();
    manager.UninstallModule(QStringLiteral("koVyuka.so"));
    manager.LoadModulePackages();
    // The install result decides whether upgrade carries on or skips.
    return manager.InstallModule(QStringLiteral("koVyuka.so"));
}

enum class UpgradeRun { Reinstall, ReinstallNothingToDo, BareUpdates };

// The unit is filled once, before the loop, and every iteration works on the same 10,000
// questions.
void upgrade(benchmark::State &aState, TestEngine aEngine, UpgradeRun aRun)
{
    auto kit = installedKit(aState, aEngine);
    if (!kit)
        return;
    fillUnit();
    // Opened once; the BareUpdates loop rewinds it with First() on each iteration.
    const auto ids = koAppServices->QueryOpen(nullptr, QStringLiteral("SELECT ID FROM sznOtazky ORDER BY ID"));
    for (auto _ : aState) {
        aState.PauseTiming();
        // Clearing the GUIDs is untimed and gives the timed part 10,000 rows to fill again.
        // ReinstallNothingToDo skips it, so the GUIDs that fillUnit or an earlier run wrote stay
        // in place.
        if (aRun != UpgradeRun::ReinstallNothingToDo)
            koAppServices->QueryExec(nullptr, QStringLiteral("UPDATE sznOtazky SET GUID = NULL"));
        aState.ResumeTiming();
        if (aRun == UpgradeRun::BareUpdates) {
            koAppServices->TransactionStart();
            // One bound UPDATE per question, each with a fresh braced, upper-case GUID and the
            // current time, all inside one transaction.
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
// --- the unit report ---

constexpr int BankUnits = 20;
// 20 units × 200 questions = 4,000 questions. Each gets four rows spread over five answer tables,
// giving 16,000 answer rows.
constexpr int UnitQuestions = 200;

// Wraps the text in a minimal RTF document with Arial as its only font; \fs20 is 10 points, since
// RTF sizes are in half-points. The texts passed here are ASCII, so toLatin1 leaves them
// unchanged.
QByteArray rtf(const QString &aText)
{
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 " + aText.toLatin1() + "\\par}";
}

// The bank; the ID of the unit in its middle.
int fillBank()
{
    // The 60 × 40 PNG is encoded once and its bytes are reused for every picture answer.
    QImage picture(60, 40, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    int middle = 0;
    koAppServices->TransactionStart();
    for (int u = 0; u < BankUnits; ++u) {
        // Only the learning text is filled; the three flags after it mark the other texts as
        // empty.
        koAppServices->QueryExec(nullptr, QStringLiteral("INSERT INTO sznTemCelky (Nazev, ParentID, UcebniText, UcebniTextIsEmpty, "
                                                         "DPZapisIsEmpty, DPProStudentyIsEmpty, DPProUciteleIsEmpty) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                                 QVariantList{QStringLiteral("Celek %1").arg(u), -1, rtf(QStringLiteral("Ucebni text celku %1.").arg(u)),
                                              false, true, true, true});
        const int unit = koAppServices->QueryOpen(nullptr, QStringLiteral("SELECT Max(ID) AS ID FROM sznTemCelky"))
                             ->FieldByName(QStringLiteral("ID"))->AsInteger();
        // With 20 units, u == 10 picks the eleventh unit, so there are ten units on each side of
        // the printed one.
        if (u == BankUnits / 2)
            middle = unit;
        // q % 5 cycles the kinds 0 to 4, so each unit gets 40 questions of every kind.
        for (int q = 0; q < UnitQuestions; ++q)
            koAppServices->QueryExec(nullptr, QStringLiteral("INSERT INTO sznOtazky (TemCelekID, TypOtazky, Zadani) VALUES (?, ?, ?)"),
                                     QVariantList{unit, q % 5, rtf(QStringLiteral("Zadani otazky %1 celku %2?").arg(q).arg(u))});
    }
    // Reads back all 4,000 questions inside the same transaction, so their answers can be keyed to
    // the generated IDs.
    const auto questions = koAppServices->QueryOpen(nullptr, QStringLiteral("SELECT ID, TypOtazky FROM sznOtazky ORDER BY ID"));
    for (questions->First(); !questions->Eof(); questions->Next()) {
        const int id = questions->FieldByName(QStringLiteral("ID"))->AsInteger();
        const int kind = questions->FieldByName(QStringLiteral("TypOtazky"))->AsInteger();
        for (int a = 0; a < 4; ++a) {
            const QByteArray text = rtf(QStringLiteral("Odpoved %1").arg(a));
            // Kind 0 gets text answers with the first marked correct. Kind 1 gets the same PNG
            // four times with the first marked correct. Kind 2 gets pairs with the same text on
            // both sides. Kind 3 gets plain text rows. Kind 4, under default, gets text rows in
            // sznOdpDopl.
            switch (kind) {
            case 0: koAppServices->QueryExec(nullptr, QStringLiteral("INSERT INTO sznOdpKlas (OtazkaID, Odpoved, Spravna) VALUES (?, ?, ?)"), QVariantList{id, text, a == 0}); break;
            case 1: koAppServices->QueryExec(nullptr, QStringLiteral("INSERT INTO sznOdpObr (OtazkaID, Obrazek, Spravna) VALUES (?, ?, ?)"), QVariantList{id, png, a == 0}); break;
            // left and right are quoted because both are SQL keywords.
            case 2: koAppServices->QueryExec(nullptr, QStringLiteral("INSERT INTO sznOdpPrir (OtazkaID, \"left\", \"right\") VALUES (?, ?, ?)"), QVariantList{id, text, text}); break;
            case 3: koAppServices->QueryExec(nullptr, QStringLiteral("INSERT INTO sznOdpSer (OtazkaID, Odpoved) VALUES (?, ?)"), QVariantList{id, text}); break;
            default: koAppServices->QueryExec(nullptr, QStringLiteral("INSERT INTO sznOdpDopl (OtazkaID, Odpoved) VALUES (?, ?)"), QVariantList{id, text}); break;
            }
        }
    }
    koAppServices->TransactionCommit();
    return middle;
}

enum class UnitRun { Shipped, MainViewOnly, Pdf };

// Puts the given script into the report template and points the report at the kit's connection.
// gReportInfo is global, so it is filled just before Generate and cleared right after, before
// either return. Returns null when Generate reports an error.
std::unique_ptr<ReportPageCache> printUnit(TkoModuleTestKit &aKit, int aUnit, const QString &aScript)
{
    TkoReport *report = repVyukaTemCelky()->repTemCelek;
    report->Template().script = aScript;
    report->SetDatabaseMapper(&aKit.server().Connection(false));
    gReportInfo.Report = report;
    gReportInfo.SetRecords(QString::number(aUnit));
    QString error;
    auto pages = report->Generate(&error);
    gReportInfo.Clear();
    return error.isEmpty() ? std::move(pages) : nullptr;
}

void unitReport(benchmark::State &aState, TestEngine aEngine, UnitRun aRun)
{
    const auto kit = installedKit(aState, aEngine);
    if (!kit)
        return;
    const int unit = fillBank();
    // The shipped script is copied once, before the loop. MainViewOnly swaps the per-pipeline
    // criteria call for one that narrows only 'sznTemCelky'. If that text is not in the script,
    // replace changes nothing and the run matches Shipped.
    QString script = repVyukaTemCelky()->repTemCelek->Template().script;
    if (aRun == UnitRun::MainViewOnly)
        script.replace(QStringLiteral("UpdateQueryCriteria(gPipelines[i]);"), QStringLiteral("UpdateQueryCriteria('sznTemCelky');"));
    size_t pageCount = 0;
    qsizetype bytes = 0;
    for (auto _ : aState) {
        // Generation is timed on every iteration, including the setup inside printUnit.
        const auto pages = printUnit(*kit, unit, script);
        if (!pages) {
            aState.SkipWithError("the report failed");
            break;
        }
        pageCount = pages->pages.size();
        // Only the Pdf run adds the conversion to the timed part.
        if (aRun == UnitRun::Pdf)
            bytes = reportToPdf(*pages).size();
    }
    // Destroyed only after the loop, because printUnit reuses the same report on every iteration.
    repVyukaTemCelkyDestroy();
    aState.counters["pages"] = double(pageCount);
    // kIsRate divides by the elapsed time. For example, 5 pages × 3 iterations over 1.5 s reports
    // 10 pages/s.
    aState.counters["pages/s"] = benchmark::Counter(double(pageCount) * double(aState.iterations()), benchmark::Counter::kIsRate);
    // Set only when a PDF was produced, so the other runs show no kB counter.
    if (bytes)
        aState.counters["kB"] = double(bytes) / 1024;
}

// Baseline: the texts of the generated unit drawn where the report places them, straight onto QPdfWriter.
void unitTextsOnQPdfWriter(benchmark::State &aState)
{
    const auto kit = installedKit(aState, TestEngine::Sqlite);
    if (!kit)
        return;
    const int unit = fillBank();
    // The report is generated once, untimed, so the loop times only the drawing.
    const auto pages = printUnit(*kit, unit, repVyukaTemCelky()->repTemCelek->Template().script);
    repVyukaTemCelkyDestroy();
    if (!pages) {
        aState.SkipWithError("the report failed");
        return;
    }
    qsizetype bytes = 0;
    for (auto _ : aState) {
        QByteArray pdf;
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // At 600 dpi, mm is 600 / 25.4 ≈ 23.62 dots per millimetre. An item 10 mm from the left
        // edge is therefore drawn at about 236.2 dots.
        writer.setResolution(600);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        const double mm = 600 / 25.4;
        // One font for every text. Report formatting is not reproduced, only the text and where it
        // sits.
        QFont font("Liberation Sans");
        font.setPointSizeF(10);
        painter.setFont(font);
        for (size_t p = 0; p < pages->pages.size(); ++p) {
            // A new page is started before each page except the first, because the writer already
            // opens on its first page.
            if (p > 0)
                writer.newPage();
            // Items without text are skipped, so pictures and other non-text items add nothing to
            // the baseline.
            for (const ReportItem &item : pages->pages[p].items)
                if (!item.text.isEmpty())
                    painter.drawText(QRectF(item.rect.left() * mm, item.rect.top() * mm, item.rect.width() * mm, item.rect.height() * mm),
                                     Qt::AlignLeft, item.text);
        }
        // end() finishes the PDF into the buffer; the size is read only after that.
        painter.end();
        bytes = pdf.size();
    }
    aState.counters["pages"] = double(pages->pages.size());
    aState.counters["pages/s"] = benchmark::Counter(double(pages->pages.size()) * double(aState.iterations()), benchmark::Counter::kIsRate);
    aState.counters["kB"] = double(bytes) / 1024;
}

void BM_UnitReportSqlite(benchmark::State &s) { unitReport(s, TestEngine::Sqlite, UnitRun::Shipped); }
void BM_UnitReportMainViewOnlySqlite(benchmark::State &s) { unitReport(s, TestEngine::Sqlite, UnitRun::MainViewOnly); }
void BM_UnitReportPostgres(benchmark::State &s) { unitReport(s, TestEngine::Postgres, UnitRun::Shipped); }
void BM_UnitReportMainViewOnlyPostgres(benchmark::State &s) { unitReport(s, TestEngine::Postgres, UnitRun::MainViewOnly); }
void BM_UnitReportToPdfSqlite(benchmark::State &s) { unitReport(s, TestEngine::Sqlite, UnitRun::Pdf); }
void BM_UnitTextsQPainterOnQPdfWriter(benchmark::State &s) { unitTextsOnQPdfWriter(s); }
// Every benchmark is limited to three fixed iterations and reports in milliseconds, because each
// iteration builds or generates data on this scale.
BENCHMARK(BM_UnitReportSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UnitReportMainViewOnlySqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UnitReportPostgres)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UnitReportMainViewOnlyPostgres)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UnitReportToPdfSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UnitTextsQPainterOnQPdfWriter)->Unit(benchmark::kMillisecond)->Iterations(3);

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
