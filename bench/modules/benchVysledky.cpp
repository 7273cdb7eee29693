// Run by hand: build/bench/bench_vysledky (QT_QPA_PLATFORM=offscreen without a display). Set KOLMAR_SKIP_PG=1
// to measure SQLite only; --benchmark_filter='^(Otevreni|Nacteni|Dotaz|Filtr|Zpet)' leaves out the recalculation.
//
// The results browser of on-screen examinations, at 100,000 and 1,000,000 evaluated test results (the second
// argument), the engines taking turns (SQLite 100k, PostgreSQL 100k, SQLite 1M, PostgreSQL 1M). Every baseline is
// the bare SELECT of one page (StrankaRadku = 100 rows, more than a screen shows) of the same rows and columns in
// the same order through libsqlite3 or libpq, in the same run, two ways: as a benchmark of its own, run warm in
// a loop (OtevreniBareSelect, FiltrJmenaBareSelect), and run once in every iteration of the measured benchmark,
// before the measured part in one iteration and after it in the next (counters bare_ms and x_bare = measured
// time / that SELECT's time): the second sees the same load of the shared machine and the same cold caches and
// database server as the window, the first is the best case.
// - Otevreni: the window opened (created, shown, its first page read, filled and drawn; one untimed opening
//   first, as the bare statements run warm too). Its only statement is the page SELECT; the other pages and the
//   detail pane are made, and their folders and materials read, when first shown. Also against that SELECT shown
//   in a plain dialog with a table widget of as many columns (OtevreniPlainDialog): what any window showing those
//   rows costs. rss_MB is the growth of the resident memory while the window is open: it must not grow with the
//   results.
// - NacteniStranky: the window's own work with the database for one screen, its widgets built and shown: the list
//   read again as a new filter or order or a refresh reads it (marks cleared, the page statement run, the rows of
//   the list's table replaced, the grid's models and its row layout following, the first row focused, the
//   commands enabled), without drawing. DotazStranky: of that, the page statement alone as the window runs it
//   through the system's services into a dataset. Goal: at most 3x the bare SELECT.
// - FiltrJmena: a filter on the person's name ("contains") set on the open window and drawn, against the bare
//   SELECT of one page of the matching rows (LOWER(FullName) LIKE, which walks every result). The window finds
//   the matching people among the distinct names of the name index and reads their results through it.
// - ZpetNaTesty: switching from the page of the other materials back to the tests' page.
// - Prepocet: the recalculation of 5,000 evaluated results of 20 questions each, every result out of date,
//   against one set-based UPDATE computing the same totals through libsqlite3 or libpq. Goal: at most 5x.
// Goal for opening and the name filter: under 1 s and at most 3x the bare SELECT.
//
// Measured on the shared 8-core machine under the load of other builds (load average 4.0-4.1), three runs
// (run 1 / run 2 / run 3), milliseconds, with x_bare (the SELECT run in turns with it) and the warm bare SELECT's time:
//                        SQLite 100k          PostgreSQL 100k      SQLite 1M            PostgreSQL 1M
//   bare SELECT (warm)   0.13 / 0.15 / 0.15   0.27 / 0.56 / 0.45   0.15 / 0.16 / 0.12   0.46 / 0.61 / 0.39
//   Otevreni             12.2 / 14.6 / 15.6   11.4 / 16.3 / 14.3   15.3 / 23.3 / 11.0   13.5 / 12.9 / 16.4
//     x_bare             24x / 23x / 20x      10x / 7.4x / 9.9x    23x / 18x / 23x      6.6x / 6.1x / 8.2x
//     rss_MB             3.4 / 3.4 / 3.4      0 / 0 / 0            2.4 / 2.4 / 2.4      0 / 0.01 / 0
//   plain dialog         7.6 / 8.7 / 8.8      7.6 / 13.6 / 10.5    13.4 / 14.7 / 8.1    8.4 / 9.9 / 10.5
//     x_bare             28x / 27x / 24x      16x / 12x / 13x      27x / 24x / 30x      14x / 13x / 10x
//     window / dialog    1.6 / 1.7 / 1.8      1.5 / 1.2 / 1.4      1.1 / 1.6 / 1.4      1.6 / 1.3 / 1.6
//   NacteniStranky (*)   0.62 / 1.04 / 1.11   1.00 / 1.27 / 1.39   0.83 / 1.18 / 1.13   1.55 / 1.23 / 1.01
//     x_bare             2.8x / 2.6x / 2.6x   2.1x / 2.2x / 1.9x   3.1x / 3.0x / 2.9x   2.3x / 2.0x / 1.5x
//   DotazStranky         0.20 / 0.23 / 0.19   0.42 / 0.89 / 0.80   0.44 / 0.23 / 0.20   0.78 / 0.64 / 0.76
//     x_bare             1.4x / 1.5x / 1.4x   1.5x / 0.89x / 2.1x  1.6x / 1.4x / 1.5x   1.1x / 1.0x / 1.2x
//   FiltrJmena           16.1 / 15.7 / 16.3   28.9 / 30.9 / 41.7   57.5 / 59.5 / 35.5   58.0 / 73.5 / 62.6
//     bare SELECT (warm) 31.1 / 27.0 / 29.9   22.2 / 22.9 / 23.0   205 / 228 / 194      218 / 244 / 345
//     x_bare             0.52x / 0.51x / 0.52x 1.4x / 0.71x / 1.7x 0.15x / 0.26x / 0.19x 0.26x / 0.30x / 0.19x
// Opening and the name filter are under 1 s at both sizes on both engines, and memory does not grow with the
// results. The name filter is within 3x of its bare SELECT. Opening is not within 3x of the page SELECT, and cannot
// be for any window: the SELECT takes 0.1-0.6 ms, while making, laying out and drawing a window with a table of one
// page takes 8-15 ms, as the plain dialog shows (10-30x); the window costs 1.1-1.8x that dialog.
// The window's own data work (NacteniStranky) is within 3x on PostgreSQL (1.5-2.5x) and on SQLite at 100,000
// results (2.5-2.7x); at 1,000,000 on SQLite it is 2.9-3.1x. It was 3.8-4.7x on SQLite; what went:
// - The statement prepared again on every call (the services' guard installed and removed an SQLite authorizer
//   around every statement, which expires every prepared statement of the connection). The SQLite client now
//   installs its authorizer once, which asks the guard in scope, and expires the prepared statements when a guard
//   comes into scope that they may not have been checked against (one was prepared with no guard in scope, or
//   under a guard refusing other tables): a statement kept prepared never runs under a guard that has not
//   checked it. The services' guard is the same from call to call, so the page statement stays prepared.
// - The header's captions measured again on every reading: Qt's sort model tells that its horizontal header
//   changed whenever its rows go from none to some or back, which emptying the list and filling it does twice, and
//   the layout then measured all captions again. The grid's models pass a header change on only when the captions
//   show something else.
// - Per value and per row: the short texts of a page (test, class, computer, user) are decoded once and shared by
//   the rows that repeat them, and the list's order handler no longer copies the sort keys on every comparison.
// The view's row layout, forced when the first row is focused, is not done twice: the first drawing after it lays
// out nothing again (a profile of the drawing shows no layout), and it cannot be left out, as focusing a row of a
// shown view asks where that row is (selecting it alone does, without scrolling to it). What it costs now is the
// first row's text metrics, from which the view of rows of one height takes their height.
// (*) Measured again (load average 0.8-2.6) after the list's table got its rows replaced with its controls
// disabled, so that the grid follows once: the same records read again (a refresh, the case measured) are one
// change of their values, other records one reset. Before, every row was removed and every new one inserted, the
// focused record told as lost and then as found (the controller's follow-up run for each, and once more by the
// window), and the row layout forced by the focus following the insertion. Old and new run in turns in one
// session (SQLite, medians of 5, four pairs): 100k 0.75-1.02 / 0.51-0.76 ms, 1M 0.79-1.25 / 0.73-0.81 ms, so the
// window's own work went down by a quarter to a third; x_bare did not (100k 2.5-2.6x / 2.6-3.0x, 1M 2.9-3.1x /
// 3.0-3.1x), as the SELECT run in turns with it got as much faster (0.27-0.44 / 0.17-0.30 ms) with less of the
// caches taken by the window between its runs. What is left besides the statement (DotazStranky) is the rows
// copied into the list's table and, for the change of values, the view working out where each changed row is
// drawn (again from the first row's text metrics).
#include <frmVyukaVysledkyUnit.h>

#include <koApplicationServices.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koDatabaseServer.h>
#include <koGridView.h>
#include <koModuleTestKit.h>
#include <koVyukaCompConst.h>
#include <PgCluster.h>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDialog>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QDateTime>
#include <QFile>
#include <QTabWidget>

#include <chrono>
#include <memory>

namespace {

constexpr int ListResults = 100000;
constexpr int ListResultsMillion = 1000000;
// The person a name filter looks for: one of the 3,000 people of the results.
const QString FiltrJmeno = QStringLiteral("Student 1234");
constexpr int RecalcResults = 5000;
constexpr int QuestionsPerResult = 20;

enum Kind { List = 0, Recalc = 1, ListMillion = 2 };

struct Setup
{
    std::unique_ptr<TkoModuleTestKit> kit;
    TestEngine engine = TestEngine::Sqlite;
    sqlite3 *db = nullptr;
    PGconn *pg = nullptr;
};

std::unique_ptr<Setup> g_setup;
int g_key = -1;
int g_number = 0;

void closeSetup()
{
    if (!g_setup)
        return;
    if (g_setup->db)
        sqlite3_close(g_setup->db);
    if (g_setup->pg)
        PQfinish(g_setup->pg);
    g_setup.reset();
    g_key = -1;
}

void closeAll()
{
    closeSetup();
    PgCluster::shutdown();
}

const QString Numbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");

// Evaluated test results of several classes, tests and people, with one statement.
void fillResults(int aCount, int32_t aListID)
{
    koAppServices->QueryExec(
        nullptr,
        Numbers.arg(aCount)
            + QStringLiteral("INSERT INTO sznGVItems (VMTyp, VMListID, ForPrint, Vyhodnoceno, FullName, VMNazev, Nazev, Zarazeni, "
                             "PocetBodu, MaxBodu, MinBodu, PocetZobrazenych, Pocet, Uspesnost, Date, Time, PCIdent, PCUser) "
                             "SELECT ?, ?, ?, ?, 'Student ' || (i % 3000), 'Test ' || (i % 40), 'Kapitola ' || (i % 7), "
                             "'Třída ' || (i % 30), i % 21 - 5, 20, -5, i % 21, 20, (i * 7) % 101, ?, ?, ?, ? FROM n"),
        QVariantList{CONST_VMLIST_TYP_Test, aListID, false, true, QDateTime(QDate(2026, 5, 4), QTime(0, 0)),
                     QDateTime(QDate(1899, 12, 30), QTime(0, 12, 34)), QStringLiteral("PC-UCEBNA"), QStringLiteral("zak")});
}

Setup *setup(benchmark::State &aState, TestEngine aEngine, Kind aKind)
{
    if (aEngine == TestEngine::Postgres && qEnvironmentVariableIsSet("KOLMAR_SKIP_PG")) {
        aState.SkipWithError("KOLMAR_SKIP_PG");
        return nullptr;
    }
    const int key = int(aEngine) * 3 + aKind;
    if (g_setup && g_key == key)
        return g_setup.get();
    static const bool closedOnExit = (qAddPostRoutine(closeAll), true);
    Q_UNUSED(closedOnExit);
    // One engine's services at a time.
    closeSetup();
    auto s = std::make_unique<Setup>();
    s->engine = aEngine;
    s->kit = std::make_unique<TkoModuleTestKit>(aEngine, QStringLiteral("bvy%1").arg(++g_number));
    const QStringList packages{QStringLiteral("koValueStore.so"), QStringLiteral("koProgress.so"), QStringLiteral("koVyuka.so")};
    if (const QString why = s->kit->installPackages(packages); !why.isEmpty()) {
        aState.SkipWithError(qPrintable(why));
        return nullptr;
    }
    koAppServices->QueryExec(nullptr, QStringLiteral("INSERT INTO sznVMList (Nazev, Typ, Publikovat) VALUES (?, ?, ?)"),
                             QVariantList{QStringLiteral("Test"), CONST_VMLIST_TYP_Test, true});
    const auto list = koAppServices->QueryOpen(nullptr, QStringLiteral("SELECT MAX(ID) AS ID FROM sznVMList"));
    const int32_t listID = list->FieldByName(QStringLiteral("ID"))->AsInteger();
    if (aKind != Recalc) {
        fillResults(aKind == List ? ListResults : ListResultsMillion, listID);
    } else {
        fillResults(RecalcResults, listID);
        const auto first = koAppServices->QueryOpen(nullptr, QStringLiteral("SELECT MIN(ID) AS ID FROM sznGVItems"));
        const int firstID = first->FieldByName(QStringLiteral("ID"))->AsInteger();
        koAppServices->QueryExec(nullptr, Numbers.arg(RecalcResults * QuestionsPerResult)
                                              + QStringLiteral("INSERT INTO sznGVZad (GVItemID, Typ, Oznaceni, DosazenoBodu, Zobrazeno) "
                                                               "SELECT ? + (i - 1) / %1, ?, ?, i % 3 - 1, i % 4 <> 0 FROM n")
                                                    .arg(QuestionsPerResult),
                                 QVariantList{firstID, int(otKlas), QStringLiteral("1")});
    }
    TkoDatabaseServer &server = s->kit->server();
    if (aEngine == TestEngine::Sqlite) {
        sqlite3_open_v2(qPrintable(TkoDatabaseServer::EmbeddedFileName(server.AliasPathData, server.AliasNameData)), &s->db,
                        SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(s->db, 5000);
    } else {
        PgCluster &pg = PgCluster::instance();
        const QByteArray info = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
                                    .arg(pg.socketDir()).arg(pg.port()).arg(server.AliasNameData, pg.userName())
                                    .toUtf8();
        s->pg = PQconnectdb(info.constData());
        PQclear(PQexec(s->pg, "ANALYZE"));
    }
    g_setup = std::move(s);
    g_key = key;
    return g_setup.get();
}

// The rows of one statement run through the bare client library of the engine (libsqlite3 stepping, libpq
// reading its result), a row at a time, every value as text: what the baselines read, alike on both engines.
class BareRows
{
public:
    BareRows(Setup &aSetup, const QByteArray &aSql)
    {
        if (aSetup.db)
            sqlite3_prepare_v2(aSetup.db, aSql.constData(), -1, &m_stmt, nullptr);
        else
            m_result = PQexec(aSetup.pg, aSql.constData());
    }
    ~BareRows()
    {
        sqlite3_finalize(m_stmt);
        PQclear(m_result);
    }
    BareRows(const BareRows &) = delete;
    BareRows &operator=(const BareRows &) = delete;

    bool next()
    {
        if (m_stmt)
            return sqlite3_step(m_stmt) == SQLITE_ROW;
        return m_result && ++m_row < PQntuples(m_result);
    }
    int columns() const { return m_stmt ? sqlite3_column_count(m_stmt) : m_result ? PQnfields(m_result) : 0; }
    const char *text(int aColumn) const
    {
        if (m_stmt)
            return reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, aColumn));
        return PQgetvalue(m_result, m_row, aColumn);
    }
    int length(int aColumn) const
    {
        return m_stmt ? sqlite3_column_bytes(m_stmt, aColumn) : PQgetlength(m_result, m_row, aColumn);
    }

private:
    sqlite3_stmt *m_stmt = nullptr;
    PGresult *m_result = nullptr;
    int m_row = -1;
};

// Runs one statement through the bare client library, reading every column of every row.
qint64 bare(Setup &aSetup, const QByteArray &aSql)
{
    qint64 sum = 0;
    BareRows rows(aSetup, aSql);
    while (rows.next())
        for (int j = 0; j < rows.columns(); ++j)
            sum += rows.length(j);
    return sum;
}

QByteArray truth(const Setup &aSetup, bool aValue)
{
    if (aSetup.engine == TestEngine::Sqlite)
        return aValue ? "1" : "0";
    return aValue ? "true" : "false";
}

const char *label(TestEngine aEngine)
{
    return aEngine == TestEngine::Sqlite ? "SQLite" : "PostgreSQL";
}

// The database of a list benchmark (engine and number of results in its arguments), labelled with the engine;
// null when skipped.
Setup *listSetup(benchmark::State &aState)
{
    const auto engine = TestEngine(aState.range(0));
    aState.SetLabel(label(engine));
    return setup(aState, engine, aState.range(1) >= ListResultsMillion ? ListMillion : List);
}

// The window opened and drawn, as a person sees it.
std::unique_ptr<TfrmVyukaVysledky> shownWindow()
{
    auto window = std::make_unique<TfrmVyukaVysledky>();
    window->show();
    QApplication::processEvents();
    return window;
}

// One page of the list in its first order, as the window reads it.
QByteArray pageSql(const Setup &aSetup, const QByteArray &aFilter = {})
{
    return "SELECT ID, FullName, VMNazev, Nazev, Zarazeni, PocetBodu, MaxBodu, MinBodu, PocetZobrazenych, Pocet, "
           "Uspesnost, Date, Time, PCIdent, PCUser, VMListID FROM sznGVItems WHERE VMTyp = 2 AND ForPrint = "
           + truth(aSetup, false) + " AND Vyhodnoceno = " + truth(aSetup, true) + aFilter
           + " ORDER BY VMNazev, Zarazeni, FullName, ID LIMIT " + QByteArray::number(TfrmVyukaVysledky::StrankaRadku)
           + " OFFSET 0";
}

// The bare SELECT run once per measured iteration, and the measured part timed alongside it: their ratio (counter
// x_bare, with bare_ms the SELECT's mean) sees the same load of the shared machine, which a separate baseline
// benchmark run minutes apart may not. The SELECT runs before the measured part in one iteration and after it in
// the next, so that neither always comes first after the pause (a database server or caches gone cold).
class Alternating
{
public:
    Alternating(Setup &aSetup, QByteArray aSql)
        : m_setup(aSetup),
          m_sql(std::move(aSql))
    {
    }
    // Called with timing paused before (aAfter false) and after (true) each measured part.
    void pause(bool aAfter)
    {
        if (aAfter == m_after) {
            const auto start = Clock::now();
            benchmark::DoNotOptimize(bare(m_setup, m_sql));
            m_baseline += Clock::now() - start;
            ++m_count;
        }
        if (aAfter)
            m_after = !m_after;
    }
    void start() { m_start = Clock::now(); }
    void stop() { m_measured += Clock::now() - m_start; }
    void report(benchmark::State &aState) const
    {
        if (m_count == 0 || m_baseline.count() == 0)
            return;
        aState.counters["bare_ms"] = std::chrono::duration<double, std::milli>(m_baseline).count() / m_count;
        aState.counters["x_bare"] = double(m_measured.count()) / double(m_baseline.count());
    }

private:
    using Clock = std::chrono::steady_clock;
    Setup &m_setup;
    QByteArray m_sql;
    Clock::time_point m_start;
    Clock::duration m_baseline{};
    Clock::duration m_measured{};
    int m_count = 0;
    bool m_after = false;
};

// The resident memory of the process in kB.
qint64 rssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

void Otevreni(benchmark::State &aState)
{
    Setup *s = listSetup(aState);
    if (!s)
        return;
    Alternating alternating(*s, pageSql(*s));
    qint64 growth = 0;
    // The engine's first read of the file and the statement's first preparation are not the window's: one
    // opening before the measured ones, as the bare SELECT runs warm too.
    shownWindow().reset();
    QApplication::processEvents();
    for (auto _ : aState) {
        aState.PauseTiming();
        alternating.pause(false);
        const qint64 before = rssKb();
        aState.ResumeTiming();
        alternating.start();
        std::unique_ptr<TfrmVyukaVysledky> window = shownWindow();
        alternating.stop();
        aState.PauseTiming();
        alternating.pause(true);
        if (window->NactenoRadku() != TfrmVyukaVysledky::StrankaRadku)
            aState.SkipWithError("not one page read");
        growth = std::max(growth, rssKb() - before);
        window.reset();
        QApplication::processEvents();
        aState.ResumeTiming();
    }
    aState.counters["rss_MB"] = double(growth) / 1024.0;
    alternating.report(aState);
}

// The window's own work with the database for one screen, its widgets built and shown: the list read again as a
// new filter or order reads it (its marks cleared, the page statement run, the grid's model filled and sorted,
// the first row focused, the commands enabled), without drawing it. Against OtevreniBareSelect.
void NacteniStranky(benchmark::State &aState)
{
    Setup *s = listSetup(aState);
    if (!s)
        return;
    Alternating alternating(*s, pageSql(*s));
    std::unique_ptr<TfrmVyukaVysledky> window = shownWindow();
    for (auto _ : aState) {
        aState.PauseTiming();
        alternating.pause(false);
        aState.ResumeTiming();
        alternating.start();
        window->UpdateTableFilter();
        alternating.stop();
        aState.PauseTiming();
        alternating.pause(true);
        if (window->NactenoRadku() != TfrmVyukaVysledky::StrankaRadku
            || window->viewSznVysledky->RecordCountShown() != TfrmVyukaVysledky::StrankaRadku)
            aState.SkipWithError("not one page read");
        QApplication::processEvents();
        aState.ResumeTiming();
    }
    alternating.report(aState);
}

// The page statement of NacteniStranky alone, as the window runs it through the system's services into a dataset
// (bound parameters, the statement guard, the values typed), without the grid: what of NacteniStranky is the
// database layer's. Against OtevreniBareSelect.
void DotazStranky(benchmark::State &aState)
{
    Setup *s = listSetup(aState);
    if (!s)
        return;
    Alternating alternating(*s, pageSql(*s));
    TkoVysledkyDotaz dotaz;
    dotaz.Razeni = {{TfrmVyukaVysledky::colVMNazev, Qt::AscendingOrder},
                    {TfrmVyukaVysledky::colZarazeni, Qt::AscendingOrder},
                    {TfrmVyukaVysledky::colFullName, Qt::AscendingOrder}};
    dotaz.Stranka(0, TfrmVyukaVysledky::StrankaRadku).reset();
    for (auto _ : aState) {
        aState.PauseTiming();
        alternating.pause(false);
        aState.ResumeTiming();
        alternating.start();
        std::unique_ptr<DataSet> page = dotaz.Stranka(0, TfrmVyukaVysledky::StrankaRadku);
        alternating.stop();
        aState.PauseTiming();
        alternating.pause(true);
        if (page->RecordCount() != TfrmVyukaVysledky::StrankaRadku)
            aState.SkipWithError("not one page read");
        page.reset();
        aState.ResumeTiming();
    }
    alternating.report(aState);
}

void OtevreniBareSelect(benchmark::State &aState)
{
    Setup *s = listSetup(aState);
    if (!s)
        return;
    const QByteArray sql = pageSql(*s);
    for (auto _ : aState)
        benchmark::DoNotOptimize(bare(*s, sql));
}

// One page of the same rows read by the bare SELECT and shown in a plain dialog with a table widget of as many
// columns: what any window showing one screen of these rows costs at least.
void OtevreniPlainDialog(benchmark::State &aState)
{
    Setup *s = listSetup(aState);
    if (!s)
        return;
    const QByteArray sql = pageSql(*s);
    Alternating alternating(*s, sql);
    for (auto _ : aState) {
        aState.PauseTiming();
        alternating.pause(false);
        aState.ResumeTiming();
        alternating.start();
        auto dialog = std::make_unique<QDialog>();
        dialog->resize(1150, 650);
        auto *layout = new QVBoxLayout(dialog.get());
        auto *table = new QTableWidget(dialog.get());
        layout->addWidget(table);
        QList<QStringList> rows;
        int columns = 0;
        {
            BareRows read(*s, sql);
            columns = read.columns();
            while (read.next()) {
                QStringList row;
                for (int j = 0; j < columns; ++j)
                    row << QString::fromUtf8(read.text(j), read.length(j));
                rows << row;
            }
        }
        table->setColumnCount(columns);
        table->setRowCount(int(rows.size()));
        for (int r = 0; r < rows.size(); ++r)
            for (int j = 0; j < columns; ++j)
                table->setItem(r, j, new QTableWidgetItem(rows[r][j]));
        dialog->show();
        QApplication::processEvents();
        alternating.stop();
        aState.PauseTiming();
        alternating.pause(true);
        if (table->rowCount() != TfrmVyukaVysledky::StrankaRadku)
            aState.SkipWithError("not one page read");
        dialog.reset();
        QApplication::processEvents();
        aState.ResumeTiming();
    }
    alternating.report(aState);
}

// The bare SELECT of one page of the results of the people whose name contains FiltrJmeno.
QByteArray filtrSql(const Setup &aSetup)
{
    return pageSql(aSetup, " AND LOWER(FullName) LIKE '%" + FiltrJmeno.toLower().toUtf8() + "%'");
}

void FiltrJmena(benchmark::State &aState)
{
    Setup *s = listSetup(aState);
    if (!s)
        return;
    Alternating alternating(*s, filtrSql(*s));
    std::unique_ptr<TfrmVyukaVysledky> window = shownWindow();
    GridView *list = window->viewSznVysledky;
    GridFilterCondition condition;
    condition.column = TfrmVyukaVysledky::colFullName;
    condition.op = GridFilterCondition::Like;
    condition.value = QStringLiteral("%") + FiltrJmeno + QStringLiteral("%");
    for (auto _ : aState) {
        aState.PauseTiming();
        alternating.pause(false);
        aState.ResumeTiming();
        alternating.start();
        list->SetFilterConditions({condition});
        QApplication::processEvents();
        alternating.stop();
        aState.PauseTiming();
        alternating.pause(true);
        if (list->RecordCountShown() == 0)
            aState.SkipWithError("nobody found");
        list->SetFilterConditions({});
        QApplication::processEvents();
        aState.ResumeTiming();
    }
    alternating.report(aState);
}

void FiltrJmenaBareSelect(benchmark::State &aState)
{
    Setup *s = listSetup(aState);
    if (!s)
        return;
    const QByteArray sql = filtrSql(*s);
    for (auto _ : aState)
        benchmark::DoNotOptimize(bare(*s, sql));
}

void ZpetNaTesty(benchmark::State &aState)
{
    if (!listSetup(aState))
        return;
    std::unique_ptr<TfrmVyukaVysledky> window = shownWindow();
    for (auto _ : aState) {
        aState.PauseTiming();
        window->pgctrlVysledky->setCurrentWidget(window->sheetVM);
        QApplication::processEvents();
        aState.ResumeTiming();
        window->pgctrlVysledky->setCurrentWidget(window->sheetTesty);
        QApplication::processEvents();
    }
}

// Every result out of date, so that every one is written again.
void outdate(Setup &aSetup)
{
    bare(aSetup, "UPDATE sznGVItems SET PocetBodu = -1000, PocetZobrazenych = -1, Uspesnost = -1");
}

void Prepocet(benchmark::State &aState)
{
    const auto engine = TestEngine(aState.range(0));
    Setup *s = setup(aState, engine, Recalc);
    if (!s)
        return;
    for (auto _ : aState) {
        aState.PauseTiming();
        outdate(*s);
        aState.ResumeTiming();
        if (koVyukaPrepocitatVysledky() != RecalcResults)
            aState.SkipWithError("not every result recalculated");
    }
    aState.SetLabel(label(engine));
}
BENCHMARK(Prepocet)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void PrepocetSetBasedUpdate(benchmark::State &aState)
{
    const auto engine = TestEngine(aState.range(0));
    Setup *s = setup(aState, engine, Recalc);
    if (!s)
        return;
    const QByteArray points = "COALESCE((SELECT SUM(z.DosazenoBodu) FROM sznGVZad z WHERE z.GVItemID = sznGVItems.ID), 0)";
    const QByteArray sql =
        "UPDATE sznGVItems SET PocetBodu = " + points
        + ", PocetZobrazenych = (SELECT COUNT(*) FROM sznGVZad z WHERE z.GVItemID = sznGVItems.ID AND z.Zobrazeno = "
        + truth(*s, true) + "), Uspesnost = CASE WHEN MaxBodu = MinBodu THEN 100 ELSE ((" + points
        + " - MinBodu) * 100 + (MaxBodu - MinBodu) / 2) / (MaxBodu - MinBodu) END WHERE ForPrint = " + truth(*s, false)
        + " AND Vyhodnoceno = " + truth(*s, true);
    for (auto _ : aState) {
        aState.PauseTiming();
        outdate(*s);
        aState.ResumeTiming();
        bare(*s, sql);
    }
    aState.SetLabel(label(engine));
}
BENCHMARK(PrepocetSetBasedUpdate)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

BENCHMARK(Prepocet)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(PrepocetSetBasedUpdate)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Each size on both engines, one after the other (each database filled once, the engines taking turns).
#define KOLMAR_LIST_BENCH(engine, size)                                                                            \
    BENCHMARK(Otevreni)->Args({engine, size})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);        \
    BENCHMARK(OtevreniBareSelect)->Args({engine, size})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50); \
    BENCHMARK(OtevreniPlainDialog)->Args({engine, size})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10); \
    BENCHMARK(NacteniStranky)->Args({engine, size})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);      \
    BENCHMARK(DotazStranky)->Args({engine, size})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);        \
    BENCHMARK(FiltrJmena)->Args({engine, size})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);       \
    BENCHMARK(FiltrJmenaBareSelect)->Args({engine, size})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5); \
    BENCHMARK(ZpetNaTesty)->Args({engine, size})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
KOLMAR_LIST_BENCH(0, ListResults)
KOLMAR_LIST_BENCH(1, ListResults)
KOLMAR_LIST_BENCH(0, ListResultsMillion)
KOLMAR_LIST_BENCH(1, ListResultsMillion)

} // namespace
