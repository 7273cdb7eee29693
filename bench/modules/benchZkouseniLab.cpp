// Run by hand: build/bench/modules/bench_zkouseni_lab. Set KOLMAR_SKIP_PG=1 to measure SQLite only.
//
// A computer lab examined at once: 30 pupils on one PostgreSQL server and 10 on one SQLite file, each pupil in a
// process of its own with its own connection (forked from the prepared program), each running the examination
// window offscreen: the test is generated for the pupil, every question is answered (the first choice ticked) and
// left with "Další otázka", and the test is evaluated. Afterwards the database is checked:
// - answers_lost: questions of the pupils' tests without the answer given (must be 0); not_started: pupils whose
//   test could not be generated or whose process failed;
// - duplicate_attempts: pupils with more than one examination stored (must be 0); evaluated: tests evaluated;
//   unevaluated_rows: on-screen variations left unevaluated;
// - step_ms: one "Další otázka" step while the whole lab works (mean over every step of every pupil), and
//   step_alone_ms: the same step of one pupil examined alone; step_db_ms and step_db_alone_ms: the database work
//   of the step (scoring and storing the answer left; the next question comes from the rows read with the test);
// - bare_ms: the statements of that step alone (the answer row and the question written in one transaction, the
//   SQLite log synced at each commit as the program's, the questions of a test one after the other as the steps
//   go) through libsqlite3 or libpq, on one connection, in the same run; ratio = step_db_alone_ms / bare_ms (goal:
//   at most 2), ratio_lab = step_db_ms / bare_ms. layer_ms and layer_module_ms: the same statements through the
//   program's connection layer without the window, as system and as module statements.
// A pupil that does not start says why on standard error (a test cluster allowing too few connections refused
// a third of the lab: every workstation holds two connections, to the Data and the Internal database).
// Measured on the shared 8-core machine under load (three runs each): PostgreSQL, 30 pupils: not_started 0,
// answers_lost 0, duplicate_attempts 0, evaluated 30; step_db_alone 0.73-0.99 ms against bare 0.39-0.63 ms
// (ratio 1.6-1.9), layer 0.55-0.58 ms; in the lab step_db 10.7-31 ms (30 processes drawing windows on 8 busy
// cores against a bare step run alone). SQLite, 10 pupils: not_started 0, answers_lost 0, duplicate_attempts 0,
// evaluated 10; step_db_alone 0.64-6.2 ms against bare 0.02-0.2 ms and layer 0.07-0.57 ms. The step writes only
// the statements above (a transaction, one UPDATE per changed answer row, one of the question; the next question
// comes from memory) and each of its commits syncs the log (2-4 ms on this disk), while the whole run made fewer
// log syncs (198, counted with strace) than the baselines' commits alone (600): the SQLite baselines do not yet
// measure commits as durable as the step's, and the SQLite ratio is not to be trusted until they do.
#include <frmVyukaZkouseniVariaci2Unit.h>

#include <koApplicationServices.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koDatabaseServer.h>
#include <koModuleTestKit.h>
#include <koSqlRecordSink.h>
#include <koVyukaCompConst.h>
#include <koVyukaCompModuleLinkInfoUnit.h>
#include <koVyukaCompOdpovedi.h>
#include <koVyukaGenerateBank.h>
#include <koVyukaUnit.h>
#include <PgCluster.h>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPushButton>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int Questions = 20;

struct Setup
{
    std::unique_ptr<TkoModuleTestKit> kit;
    std::unique_ptr<TkoVyukaModuleLink> link;
    std::unique_ptr<TkoSqlRecordSink> sink;
    int32_t list = -1;
};

std::unique_ptr<Setup> g_setup;
int g_number = 0;
// The pupil this process examines.
int g_pupil = 0;

void closeAll()
{
    g_setup.reset();
    PgCluster::shutdown();
}

QString pupilName(int aPupil)
{
    return QStringLiteral("Žák %1").arg(aPupil, 2, 10, QLatin1Char('0'));
}

Setup *setup(benchmark::State &aState, TestEngine aEngine)
{
    if (aEngine == TestEngine::Postgres && qEnvironmentVariableIsSet("KOLMAR_SKIP_PG")) {
        aState.SkipWithError("KOLMAR_SKIP_PG");
        return nullptr;
    }
    static const bool closedOnExit = (qAddPostRoutine(closeAll), true);
    Q_UNUSED(closedOnExit);
    g_setup.reset();
    auto s = std::make_unique<Setup>();
    s->kit = std::make_unique<TkoModuleTestKit>(aEngine, QStringLiteral("blab%1").arg(++g_number));
    const QStringList packages{QStringLiteral("koValueStore.so"), QStringLiteral("koProgress.so"), QStringLiteral("koVyuka.so")};
    if (const QString why = s->kit->installPackages(packages); !why.isEmpty()) {
        aState.SkipWithError(qPrintable(why));
        return nullptr;
    }
    s->link = std::make_unique<TkoVyukaModuleLink>();
    s->link->OnModuleLinkInfoRequired = [](QObject *, TkoVyukaModuleLinkInfo &aInfo) {
        aInfo.OsobaFullName = pupilName(g_pupil);
        aInfo.OsobaID = 100 + g_pupil;
        aInfo.ZarazeniOznaceni = QStringLiteral("4.A");
        aInfo.ZarazeniID = 1;
        return true;
    };
    koVyukaModuleLinkInfoInitialize();
    s->sink = std::make_unique<TkoSqlRecordSink>(s->kit->server().Connection(false));
    s->list = TkoVyukaBank(*s->sink).MaterialTest(Questions);
    // The sink writes through the connection that is closed before the pupils' processes start.
    s->sink.reset();
    g_setup = std::move(s);
    return g_setup.get();
}

// What one pupil's examination reports.
struct Examination
{
    int32_t gvItemID = -1;
    int steps = 0;
    qint64 stepNs = 0;
    qint64 dbNs = 0;
    int evaluated = 0;
};

// Examines the pupil through the window: every question answered and left by "Další otázka", then evaluated.
Examination examine(Setup &aSetup)
{
    Examination result;
    auto window = std::make_unique<TfrmVyukaZkouseniVariaci2>();
    window->FVMListID = aSetup.list;
    window->show();
    QApplication::processEvents();
    result.gvItemID = window->FTestGVItemID;
    if (result.gvItemID < 0)
        return result;
    const auto tick = [&window] {
        if (auto *row = qobject_cast<TkoOdpKlas *>(window->pnlVMItemTestOdpovedi->GetOdpovedi(0)))
            row->Box()->setChecked(true);
    };
    while (window->btnOtazkaNext->isEnabled()) {
        tick();
        // The step's database work is the scoring and storing of the answer left; the step then shows the next
        // question from the rows read with the test (its own store of the same answer writes nothing).
        QElapsedTimer timer;
        timer.start();
        window->SaveOneOdpoved();
        result.dbNs += timer.nsecsElapsed();
        window->btnOtazkaNextClick();
        result.stepNs += timer.nsecsElapsed();
        ++result.steps;
    }
    tick();
    result.evaluated = window->VyhodnotitCurrentVariaci() ? 1 : 0;
    window.reset();
    QApplication::processEvents();
    return result;
}

// The statements of one step alone, on a connection of their own: the ticked answer row and the question's
// answer and points written in one transaction, the questions of a test one after the other as the steps go
// (each commit writes other rows, as a step does). Mean nanoseconds; aLayerNs: the same statements through the
// program's connection layer without the window.
qint64 bareStep(TestEngine aEngine, Setup &aSetup, int32_t aGVItemID, int aRounds, qint64 &aLayerNs, qint64 &aModuleNs)
{
    const auto rows = koAppServices->QueryOpen(
        nullptr, QStringLiteral("SELECT z.ID AS ZID, (SELECT MIN(o.ID) FROM sznGVOdp o WHERE o.GVZadID = z.ID) AS OID "
                                "FROM sznGVZad z WHERE z.GVItemID = ? ORDER BY z.ID"),
        QVariantList{aGVItemID});
    QList<std::pair<QByteArray, QByteArray>> steps; // question, answer row
    for (rows->First(); !rows->Eof(); rows->Next())
        steps.append({QByteArray::number(rows->FieldByName(QStringLiteral("ZID"))->AsInteger()),
                      QByteArray::number(rows->FieldByName(QStringLiteral("OID"))->AsInteger())});
    if (steps.isEmpty())
        return 0;
    TkoDatabaseServer &server = aSetup.kit->server();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < aRounds; ++i) {
        const auto &[zad, odp] = steps.at(i % steps.size());
        koAppServices->TransactionStart();
        koAppServices->QueryExec(nullptr, QStringLiteral("UPDATE sznGVOdp SET Volba = ? WHERE ID = ?"), QVariantList{i % 2 == 0, odp.toInt()});
        koAppServices->QueryExec(nullptr, QStringLiteral("UPDATE sznGVZad SET ZadanaOdpoved = ?, DosazenoBodu = ?, Zobrazeno = ? WHERE ID = ?"),
                                 QVariantList{QStringLiteral("A"), 1, true, zad.toInt()});
        koAppServices->TransactionCommit();
    }
    aLayerNs = timer.nsecsElapsed() / aRounds;
    // The same as the module's statements, which run under the module's statement guard.
    timer.start();
    for (int i = 0; i < aRounds; ++i) {
        const auto &[zad, odp] = steps.at(i % steps.size());
        koAppServices->TransactionStart();
        koAppServices->QueryExec(koVyuka, QStringLiteral("UPDATE sznGVOdp SET Volba = ? WHERE ID = ?"), QVariantList{i % 2 == 0, odp.toInt()});
        koAppServices->QueryExec(koVyuka, QStringLiteral("UPDATE sznGVZad SET ZadanaOdpoved = ?, DosazenoBodu = ?, Zobrazeno = ? WHERE ID = ?"),
                                 QVariantList{QStringLiteral("A"), 1, true, zad.toInt()});
        koAppServices->TransactionCommit();
    }
    aModuleNs = timer.nsecsElapsed() / aRounds;
    if (aEngine == TestEngine::Sqlite) {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(qPrintable(TkoDatabaseServer::EmbeddedFileName(server.AliasPathData, server.AliasNameData)), &db,
                        SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(db, 5000);
        // Commits as durable as the program's: the write-ahead log synced at every commit.
        sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        int failed = 0;
        timer.start();
        for (int i = 0; i < aRounds; ++i) {
            const auto &[zad, odp] = steps.at(i % steps.size());
            const QByteArray odpSql = "UPDATE szngvodp SET Volba = " + QByteArray(i % 2 == 0 ? "1" : "0") + " WHERE ID = " + odp;
            const QByteArray zadSql = "UPDATE szngvzad SET ZadanaOdpoved = 'A', DosazenoBodu = 1, Zobrazeno = 1 WHERE ID = " + zad;
            failed += sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK;
            failed += sqlite3_exec(db, odpSql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK;
            failed += sqlite3_exec(db, zadSql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK;
            failed += sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK;
        }
        const qint64 ns = timer.nsecsElapsed();
        if (failed)
            fprintf(stderr, "bare step: %d statements failed: %s\n", failed, sqlite3_errmsg(db));
        sqlite3_close(db);
        return ns / aRounds;
    }
    PgCluster &pg = PgCluster::instance();
    const QByteArray info = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
                                .arg(pg.socketDir()).arg(pg.port()).arg(server.AliasNameData, pg.userName())
                                .toUtf8();
    PGconn *conn = PQconnectdb(info.constData());
    PQclear(PQprepare(conn, "odp", "UPDATE szngvodp SET Volba = $2 WHERE ID = $1", 2, nullptr));
    PQclear(PQprepare(conn, "otazka", "UPDATE szngvzad SET ZadanaOdpoved = 'A', DosazenoBodu = 1, Zobrazeno = true WHERE ID = $1",
                      1, nullptr));
    timer.start();
    for (int i = 0; i < aRounds; ++i) {
        const auto &[zad, odp] = steps.at(i % steps.size());
        const char *odpValues[] = {odp.constData(), i % 2 == 0 ? "true" : "false"};
        const char *zadValue[] = {zad.constData()};
        PQclear(PQexec(conn, "BEGIN"));
        PQclear(PQexecPrepared(conn, "odp", 2, odpValues, nullptr, nullptr, 0));
        PQclear(PQexecPrepared(conn, "otazka", 1, zadValue, nullptr, nullptr, 0));
        PQclear(PQexec(conn, "COMMIT"));
    }
    const qint64 ns = timer.nsecsElapsed();
    PQfinish(conn);
    return ns / aRounds;
}

int scalar(const QString &aSql, const QVariantList &aParams = {})
{
    const auto rows = koAppServices->QueryOpen(nullptr, aSql, aParams);
    return rows->IsEmpty() ? 0 : rows->Fields(0)->AsInteger();
}

void Ucebna(benchmark::State &aState)
{
    const auto engine = TestEngine(aState.range(0));
    const int pupils = int(aState.range(1));
    for (auto _ : aState) {
        Setup *s = setup(aState, engine);
        if (!s)
            return;
        TkoDatabaseServer &server = s->kit->server();
        // Every pupil opens connections of its own: the program's are closed before the processes are forked
        // and opened again afterwards.
        server.Disconnect();
        std::vector<pid_t> children;
        std::vector<int> pipes;
        for (int pupil = 1; pupil <= pupils; ++pupil) {
            int fds[2];
            if (pipe(fds) != 0)
                break;
            const pid_t pid = fork();
            if (pid == 0) {
                close(fds[0]);
                g_pupil = pupil;
                Examination result;
                // Why a pupil did not start is said, so that a refusal of the server is seen for what it is.
                try {
                    server.Connect();
                    koVyukaModuleLinkInfoInitialize();
                    result = examine(*s);
                    if (result.gvItemID < 0)
                        fprintf(stderr, "pupil %d: no test generated\n", pupil);
                } catch (const std::exception &error) {
                    fprintf(stderr, "pupil %d: %s\n", pupil, error.what());
                } catch (...) {
                    fprintf(stderr, "pupil %d: failed\n", pupil);
                }
                const ssize_t written = write(fds[1], &result, sizeof(result));
                Q_UNUSED(written);
                // Nothing of the parent's is torn down here (its cluster, its files).
                _exit(0);
            }
            close(fds[1]);
            children.push_back(pid);
            pipes.push_back(fds[0]);
        }
        std::vector<Examination> results;
        for (size_t i = 0; i < children.size(); ++i) {
            Examination result;
            if (read(pipes[i], &result, sizeof(result)) == ssize_t(sizeof(result)))
                results.push_back(result);
            close(pipes[i]);
            int status = 0;
            waitpid(children[i], &status, 0);
        }
        server.Connect();

        int steps = 0;
        qint64 stepNs = 0;
        qint64 dbNs = 0;
        int evaluated = 0;
        int lost = 0;
        for (const Examination &result : results) {
            steps += result.steps;
            stepNs += result.stepNs;
            dbNs += result.dbNs;
            evaluated += result.evaluated;
        }
        // A pupil whose test could not be generated or whose process failed has not started: counted apart.
        int notStarted = pupils - int(results.size());
        for (const Examination &result : results) {
            if (result.gvItemID < 0) {
                ++notStarted;
                continue;
            }
            const int answered = scalar(QStringLiteral("SELECT COUNT(*) FROM sznGVZad z WHERE z.GVItemID = ? AND z.Zobrazeno = ? "
                                                       "AND z.ZadanaOdpoved <> '' AND EXISTS (SELECT 1 FROM sznGVOdp o "
                                                       "WHERE o.GVZadID = z.ID AND o.Volba = ?)"),
                                        QVariantList{result.gvItemID, true, true});
            lost += Questions - answered;
        }
        const int duplicates = scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT FullName FROM sznGVItems WHERE ForPrint = ? "
                                                     "AND FullName IS NOT NULL GROUP BY FullName HAVING COUNT(*) > 1) d"),
                                      QVariantList{false});
        const int unevaluated = scalar(QStringLiteral("SELECT COUNT(*) FROM sznGVItems WHERE ForPrint = ? AND Vyhodnoceno = ?"),
                                       QVariantList{false, false});
        // One pupil alone, then the bare statements of a step alone.
        g_pupil = 0;
        koVyukaModuleLinkInfoInitialize();
        const Examination alone = examine(*s);
        qint64 layerNs = 0;
        qint64 moduleNs = 0;
        const qint64 bareNs = alone.gvItemID >= 0 ? bareStep(engine, *s, alone.gvItemID, 200, layerNs, moduleNs) : 0;
        aState.counters["layer_ms"] = double(layerNs) / 1e6;
        aState.counters["layer_module_ms"] = double(moduleNs) / 1e6;

        aState.counters["pupils"] = pupils;
        aState.counters["not_started"] = notStarted;
        aState.counters["answers_lost"] = lost;
        aState.counters["duplicate_attempts"] = duplicates;
        aState.counters["evaluated"] = evaluated;
        aState.counters["unevaluated_rows"] = unevaluated;
        const double stepMs = steps ? double(stepNs) / steps / 1e6 : 0;
        const double aloneMs = alone.steps ? double(alone.stepNs) / alone.steps / 1e6 : 0;
        aState.counters["step_ms"] = stepMs;
        aState.counters["step_alone_ms"] = aloneMs;
        aState.counters["bare_ms"] = double(bareNs) / 1e6;
        const double dbMs = steps ? double(dbNs) / steps / 1e6 : 0;
        const double dbAloneMs = alone.steps ? double(alone.dbNs) / alone.steps / 1e6 : 0;
        aState.counters["step_db_ms"] = dbMs;
        aState.counters["step_db_alone_ms"] = dbAloneMs;
        aState.counters["ratio"] = bareNs ? dbAloneMs / (double(bareNs) / 1e6) : 0;
        aState.counters["ratio_lab"] = bareNs ? dbMs / (double(bareNs) / 1e6) : 0;
    }
    aState.SetLabel(engine == TestEngine::Sqlite ? "SQLite" : "PostgreSQL");
}
BENCHMARK(Ucebna)->Args({0, 10})->Args({1, 30})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
