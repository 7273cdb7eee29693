// Run by hand: build/bench/bench_evidence. Set KOLMAR_SKIP_PG=1 to measure SQLite only.
//
// The school records on both engines:
// - the student import wizard adding 1,000 students with their own accounts (classes made on the way, logins
//   and passwords generated, passwords hashed on worker threads, the accounts and the records written), from
//   the start of the import to the summary page; the baseline is the same import's password hashing alone
//   (1,000 passwords through the same hashing pool). Goal: at most 1.3 times the baseline.
// - moving through the students list of 5,000 students (each with an account and four examination results,
//   20,000 results in all) with the results tab of the teaching link shown: one step down the list, the tab
//   filled for the new student; the baseline is the tab's query for one student through libsqlite3 (SQLite)
//   or libpq (PostgreSQL).
#include <koModuleTestKit.h>

#include <PgCluster.h>
#include <SqlConnection.h>
#include <koApplicationServices.h>
#include <koButtons.h>
#include <koCustomModule.h>
#include <koDefinitionFile.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koEvidenceBaseIntfUnit.h>
#include <koPasswords.h>
#include <koWindowTestTools.h>
#include <koWizard.h>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QTabWidget>
#include <QTest>

#include <functional>

#include <memory>

namespace {

// Each import adds this many students; the hashing baseline hashes the same number of passwords,
// and after each import the count of students with an account must equal it.
constexpr int ImportedStudents = 1000;
// Students get user IDs 1000 to 5999 by their place in the list, so a step to row r looks for
// results with OsobaID 1000 + r.
constexpr int ListedStudents = 5000;
// Every step must show exactly this many results: after n steps the sum of the results view's row
// counts must be 4 × n, or the benchmark is skipped.
constexpr int ResultsPerStudent = 4;

// Gives each kit a distinct name, bev1, bev2 and so on.
int g_number = 0;

// Indexed with i % 16 in both importedList and fillStudents, so the list must keep its 16 names.
const char *const surnames[] = {"Novák", "Svoboda", "Dvořák", "Černý", "Procházka", "Kučera", "Veselý", "Horák",
                                "Němec", "Pokorný", "Marek", "Pospíšil", "Hájek", "Jelínek", "Král", "Růžička"};

// The dialogs stay open for the whole run of a benchmark: they are closed by the benchmark itself.
constexpr int WholeRunMs = 24 * 3600 * 1000;

// Loads an extender module from an inline definition and names it koKatalog; both list benchmarks
// pass it to ShowSznStud.
std::unique_ptr<TkoCustomModule> caller()
{
    auto module = TkoDefinitionFile::Load(QByteArrayLiteral(R"({"module": "TbenchKatalog", "kind": "extender"})"),
                                          QStringLiteral("koKatalog"));
    module->setObjectName(QStringLiteral("koKatalog"));
    return module;
}

// Any failure (PostgreSQL switched off, a package that will not install, a failed login) skips the
// benchmark with its reason and returns null, and callers return at once.
std::unique_ptr<TkoModuleTestKit> makeKit(benchmark::State &aState, TestEngine aEngine, bool aWithLink)
{
    // Only whether the variable is set counts, not its value.
    if (aEngine == TestEngine::Postgres && qEnvironmentVariableIsSet("KOLMAR_SKIP_PG")) {
        aState.SkipWithError("KOLMAR_SKIP_PG");
        return nullptr;
    }
    auto kit = std::make_unique<TkoModuleTestKit>(aEngine, QStringLiteral("bev%1").arg(++g_number));
    QStringList packages{QStringLiteral("koProgress.so"), QStringLiteral("koEvidenceBase.so")};
    // Replaces the list rather than extending it, so the link's packages and their order are all
    // given here.
    if (aWithLink)
        packages = QStringList{QStringLiteral("koValueStore.so"), QStringLiteral("koProgress.so"),
                               QStringLiteral("koVyuka.so"), QStringLiteral("koEvidenceBase.so"),
                               QStringLiteral("koVyukaEvidenceLink.so")};
    if (const QString why = kit->installPackages(packages); !why.isEmpty()) {
        aState.SkipWithError(qPrintable(why));
        return nullptr;
    }
    if (!kit->manager().Login()) {
        aState.SkipWithError("login");
        return nullptr;
    }
    return kit;
}

// Tab-separated, with a header row. The class is year 1 + i % 9 and letter A + (i / 9) % 4, so i =
// 10 gives 2.B; the import makes 36 classes on the way. Every first name, Žák0 to Žák999, is
// distinct.
QString importedList()
{
    QString text = QStringLiteral("Příjmení\tJméno\tTřída\tMěsto\n");
    for (int i = 0; i < ImportedStudents; ++i)
        text += QStringLiteral("%1\tŽák%2\t%3.%4\tBrno\n")
                    .arg(QString::fromUtf8(surnames[i % 16]))
                    .arg(i)
                    .arg(1 + i % 9)
                    .arg(QChar(u'A' + (i / 9) % 4));
    return text;
}

// The import wizard opened from the students list each time, the list read from the clipboard; timed from the
// step into the import to its summary page.
void importStudents(benchmark::State &aState, TestEngine aEngine)
{
    const auto kit = makeKit(aState, aEngine, false);
    if (!kit)
        return;
    const auto module = caller();
    // Set once; the wizard's clipboard button reads it again on every import.
    QApplication::clipboard()->setText(importedList());
    // Registered before ShowSznStud opens the modal list, because the whole timing loop runs
    // inside this handler while the list is shown; closing the list at the end lets ShowSznStud
    // return.
    koWhenModalShown([&](QDialog *aList) {
        for (auto _ : aState) {
            aState.PauseTiming();
            // Each import starts from an empty list and only the administrator's account.
            koAppServices->QueryExec(nullptr, QStringLiteral("DELETE FROM sznStudentu"));
            // Goes through the writable connection directly and keeps the account with ID 1.
            kit->server().Connection(true).exec(QStringLiteral("DELETE FROM tblSznUsers WHERE ID > 1"));
            bool imported = false;
            // Registered before mnuImport is triggered, because the modal wizard blocks the
            // trigger until it closes; each iteration registers the handler again.
            koWhenModalShown(
                [&](QDialog *aWizard) {
                    auto *wizard = aWizard->findChild<TkoWizard *>();
                    wizard->GoNext();
                    QTest::mouseClick(aWizard->findChild<TkoButton *>(QStringLiteral("btnClipboard")), Qt::LeftButton);
                    wizard->GoNext();
                    // Only the step from the clipboard page into the import and the wait for it
                    // are timed.
                    aState.ResumeTiming();
                    wizard->GoNext();
                    // Page 3 is where the import runs. Events are processed in slices of up to 5
                    // ms so the wizard keeps working until it leaves the page and is no longer
                    // busy.
                    while (wizard->ActivePage() == 3 || wizard->Busy())
                        QApplication::processEvents(QEventLoop::AllEvents, 5);
                    aState.PauseTiming();
                    // Page 4 is the summary page; any other page counts as a failed import. The
                    // wizard is closed either way, so the trigger returns.
                    imported = wizard->ActivePage() == 4;
                    if (imported)
                        wizard->DoFinish();
                    else
                        wizard->DoCancel();
                },
                QStringLiteral("frmEvidenceBaseSznStudentuImport"), WholeRunMs);
            aList->findChild<QAction *>(QStringLiteral("mnuImport"))->trigger();
            // Students without an account would have UserID 0 or less, so this counts only the
            // imported students that got an account.
            const int students = koAppServices
                                     ->QueryOpen(nullptr, QStringLiteral("SELECT COUNT(*) AS N FROM sznStudentu "
                                                                         "WHERE UserID > 0"))
                                     ->FieldByName(QStringLiteral("N"))
                                     ->AsInteger();
            // Skips with the kit's shown() lines. The break leaves the loop so the list still
            // closes below.
            if (!imported || students != ImportedStudents) {
                aState.SkipWithError(qPrintable(QStringLiteral("import failed: %1").arg(kit->shown().join('\n'))));
                break;
            }
            // Pairs with the pause at the top of the next iteration; timing has to be running when
            // an iteration ends.
            aState.ResumeTiming();
        }
        aList->close();
    }, {}, WholeRunMs);
    koEvidenceBaseIntf->ShowSznStud(module.get());
    aState.counters["students"] = ImportedStudents;
}

// The 1,000 passwords are generated before the loop, so each iteration times hashing alone.
void hashingAlone(benchmark::State &aState)
{
    QStringList passwords;
    for (int i = 0; i < ImportedStudents; ++i)
        passwords << koGenerateUserPass();
    for (auto _ : aState) {
        // The progress callback keeps the event loop running for up to 15 ms and returns true each
        // time; a shorter result than the input is taken as stopped hashing.
        const QStringList hashes = koHashPasswords(passwords, [](int) {
            QApplication::processEvents(QEventLoop::AllEvents, 15);
            return true;
        });
        if (hashes.size() != passwords.size())
            aState.SkipWithError("hashing stopped");
    }
    aState.counters["passwords"] = ImportedStudents;
}

// 5,000 students with accounts (IDs only: the list reads no account) in 20 classes, each with four results.
void fillStudents()
{
    // One transaction for the 20 classes, 5,000 students and 20,000 results.
    koAppServices->TransactionStart();
    // c / 4 gives the year 1 to 5 and c % 4 the letter A to D, so c = 6 gives 2.C with Rocnik 2
    // and Oznaceni C.
    for (int c = 0; c < 20; ++c)
        koAppServices->QueryExec(nullptr, QStringLiteral("INSERT INTO sznTrid (Nazev, Rocnik, Oznaceni) VALUES (?, ?, ?)"),
                                 {QStringLiteral("%1.%2").arg(1 + c / 4).arg(QChar(u'A' + c % 4)), 1 + c / 4,
                                  QString(QChar(u'A' + c % 4))});
    // Classes are addressed as firstClass + 0 to 19, which relies on the 20 inserts getting
    // consecutive IDs from this minimum.
    const int firstClass = koAppServices->QueryOpen(nullptr, QStringLiteral("SELECT MIN(ID) AS ID FROM sznTrid"))
                               ->FieldByName(QStringLiteral("ID"))
                               ->AsInteger();
    for (int i = 0; i < ListedStudents; ++i) {
        // No account rows are written; the student's UserID and the results' OsobaID share this
        // number.
        const int user = 1000 + i;
        const int trida = firstClass + i % 20;
        koAppServices->QueryExec(nullptr,
                                 QStringLiteral("INSERT INTO sznStudentu (Jmeno, Prijmeni, Mesto, UserID, TridaID) "
                                                "VALUES (?, ?, ?, ?, ?)"),
                                 {QStringLiteral("Žák%1").arg(i), QString::fromUtf8(surnames[i % 16]),
                                  QStringLiteral("Brno"), user, trida});
        // Result r is named Test r and scores r + 5 of 10 points, so 5 to 8 points and 50 to 80
        // percent. Zarazeni is 1.A for every student, whatever the class.
        for (int r = 0; r < ResultsPerStudent; ++r)
            koAppServices->QueryExec(nullptr,
                                     QStringLiteral("INSERT INTO sznGVItems (VMNazev, FullName, OsobaID, ZarazeniID, "
                                                    "Zarazeni, Pocet, PocetZobrazenych, PocetBodu, MaxBodu, "
                                                    "Uspesnost) VALUES (?, ?, ?, ?, ?, 10, 9, ?, 10, ?)"),
                                     {QStringLiteral("Test %1").arg(r), QStringLiteral("Žák %1").arg(i), user, trida,
                                      QStringLiteral("1.A"), r + 5, 10 * (r + 5)});
    }
    koAppServices->TransactionCommit();
}

// The students list opened through the module, the results tab brought to the front; each step moves the focus
// one student down and the tab shows that student's results.
void moveThroughStudents(benchmark::State &aState, TestEngine aEngine)
{
    // With the teaching link installed, so the list has its results tab.
    const auto kit = makeKit(aState, aEngine, true);
    if (!kit)
        return;
    fillStudents();
    const auto module = caller();
    koWhenModalShown([&](QDialog *aList) {
        auto *view = aList->findChild<QAbstractItemView *>(QStringLiteral("viewSzn"));
        QWidget *frame = aList->findChild<QWidget *>(QStringLiteral("frameVyukaEvidenceLinkVysledkyStudent"));
        if (!view || !frame) {
            aState.SkipWithError("no results tab");
            aList->close();
            return;
        }
        // Brings the tab page holding the frame to the front. The events are processed once before
        // the loop so the tab is already filled before the first timed step.
        aList->findChild<QTabWidget *>(QStringLiteral("pgDetail"))->setCurrentWidget(frame->parentWidget());
        QApplication::processEvents();
        // The first item view inside the frame is taken as the results list.
        auto *results = frame->findChild<QAbstractItemView *>();
        view->setFocus();
        int row = 0;
        int shown = 0;
        for (auto _ : aState) {
            // Starts at row 1 and wraps to 0 after row 4999; 2,000 steps never reach the wrap.
            row = (row + 1) % ListedStudents;
            view->setCurrentIndex(view->model()->index(row, 0));
            // Lets the tab refill for the new current student before its rows are counted.
            QApplication::processEvents();
            shown += results->model()->rowCount();
        }
        if (shown != ResultsPerStudent * int(aState.iterations()))
            aState.SkipWithError(
                qPrintable(QStringLiteral("%1 results shown in %2 steps").arg(shown).arg(aState.iterations())));
        aList->close();
    }, {}, WholeRunMs);
    koEvidenceBaseIntf->ShowSznStud(module.get());
    aState.counters["students"] = ListedStudents;
}

// %1 becomes ? for libsqlite3 and $1 for libpq, so both baselines run the same statement with one
// parameter.
constexpr char resultsQuery[] =
    "SELECT ID, VMNazev, Zarazeni, FullName, Pocet, PocetZobrazenych, MaxBodu, PocetBodu, Date, Time, Uspesnost "
    "FROM sznGVItems WHERE OsobaID = %1 ORDER BY VMNazev, Zarazeni, FullName, ID";

void bareQuerySqlite(benchmark::State &aState)
{
    const auto kit = makeKit(aState, TestEngine::Sqlite, true);
    if (!kit)
        return;
    fillStudents();
    sqlite3 *db = nullptr;
    const QString file = kit->server().Connection(false).databaseName();
    // Opens the same database file read-only, after fillStudents has committed.
    if (sqlite3_open_v2(qPrintable(file), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        aState.SkipWithError("sqlite3_open");
        return;
    }
    sqlite3_stmt *statement = nullptr;
    // Prepared once; each step only resets it and binds the next student's ID.
    sqlite3_prepare_v2(db, QByteArray(resultsQuery).replace("%1", "?").constData(), -1, &statement, nullptr);
    int row = 0;
    int shown = 0;
    for (auto _ : aState) {
        row = (row + 1) % ListedStudents;
        sqlite3_reset(statement);
        sqlite3_bind_int(statement, 1, 1000 + row);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(statement); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
            ++shown;
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    if (shown != ResultsPerStudent * int(aState.iterations()))
        aState.SkipWithError("rows missing");
}

void bareQueryPostgres(benchmark::State &aState)
{
    const auto kit = makeKit(aState, TestEngine::Postgres, true);
    if (!kit)
        return;
    fillStudents();
    // Reads the database's name through the application's connection, so libpq connects to the
    // same database through the cluster's socket directory.
    const auto db = koAppServices->QueryOpen(nullptr, QStringLiteral("SELECT current_database() AS Nazev"));
    PgCluster &cluster = PgCluster::instance();
    const QByteArray info = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
                                .arg(cluster.socketDir())
                                .arg(cluster.port())
                                .arg(db->FieldByName(QStringLiteral("Nazev"))->AsString(), cluster.userName())
                                .toUtf8();
    PGconn *pg = PQconnectdb(info.constData());
    if (PQstatus(pg) != CONNECTION_OK) {
        aState.SkipWithError(PQerrorMessage(pg));
        PQfinish(pg);
        return;
    }
    const QByteArray sql = QByteArray(resultsQuery).replace("%1", "$1").toLower();
    // Prepared once under the name results with one parameter whose type the server infers; only
    // the statement is kept, its result is freed at once.
    PQclear(PQprepare(pg, "results", sql.constData(), 1, nullptr));
    int row = 0;
    int shown = 0;
    for (auto _ : aState) {
        row = (row + 1) % ListedStudents;
        const QByteArray osoba = QByteArray::number(1000 + row);
        const char *values[] = {osoba.constData()};
        // The parameter is sent as text, and the last argument 0 asks for the result in text
        // format as well.
        PGresult *result = PQexecPrepared(pg, "results", 1, values, nullptr, nullptr, 0);
        for (int r = 0; r < PQntuples(result); ++r) {
            for (int c = 0; c < PQnfields(result); ++c)
                benchmark::DoNotOptimize(PQgetvalue(result, r, c));
            ++shown;
        }
        PQclear(result);
    }
    PQfinish(pg);
    if (shown != ResultsPerStudent * int(aState.iterations()))
        aState.SkipWithError("rows missing");
}

void BM_ImportStudentsSqlite(benchmark::State &aState) { importStudents(aState, TestEngine::Sqlite); }
void BM_ImportStudentsPostgres(benchmark::State &aState) { importStudents(aState, TestEngine::Postgres); }
void BM_ImportBaselineHashingAlone(benchmark::State &aState) { hashingAlone(aState); }
void BM_MoveThroughStudentsSqlite(benchmark::State &aState) { moveThroughStudents(aState, TestEngine::Sqlite); }
void BM_MoveThroughStudentsPostgres(benchmark::State &aState) { moveThroughStudents(aState, TestEngine::Postgres); }
void BM_MoveBaselineLibsqlite3(benchmark::State &aState) { bareQuerySqlite(aState); }
void BM_MoveBaselineLibpq(benchmark::State &aState) { bareQueryPostgres(aState); }

} // namespace

// Real time, because the import hashes on worker threads and waits in the event loop, which CPU
// time of the main thread would miss.
BENCHMARK(BM_ImportBaselineHashingAlone)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ImportStudentsSqlite)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ImportStudentsPostgres)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
// 2,000 steps per list benchmark and per baseline, each step a different student.
BENCHMARK(BM_MoveBaselineLibsqlite3)->Unit(benchmark::kMicrosecond)->Iterations(2000)->UseRealTime();
BENCHMARK(BM_MoveThroughStudentsSqlite)->Unit(benchmark::kMicrosecond)->Iterations(2000)->UseRealTime();
BENCHMARK(BM_MoveBaselineLibpq)->Unit(benchmark::kMicrosecond)->Iterations(2000)->UseRealTime();
BENCHMARK(BM_MoveThroughStudentsPostgres)->Unit(benchmark::kMicrosecond)->Iterations(2000)->UseRealTime();
