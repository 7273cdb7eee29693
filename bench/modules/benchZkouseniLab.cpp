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
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <tuple>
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

// The pupils' clock: every question takes a pupil ThinkingMs, so that the time spent, stored with each answer, moves
// on as a pupil's does (and not within a step).
constexpr qint64 ThinkingMs = 20000;
qint64 g_clockMs = 0;

void closeAll()
{
    koVyukaSetClock({});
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
    koVyukaSetClock([] { return g_clockMs; });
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

// Examines the pupil through the window: every question answered and left by "Další otázka", then evaluated
// (with aEvaluate).
Examination examine(Setup &aSetup, bool aEvaluate = true)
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
        g_clockMs += ThinkingMs;
        // The step's database work is its one transaction: the answer left scored and stored with the time spent.
        // The click's own save of the same answer at the same time then stores nothing, and the next question
        // comes from the rows read with the test.
        QElapsedTimer timer;
        timer.start();
        window->SaveOneOdpoved();
        result.dbNs += timer.nsecsElapsed();
        window->btnOtazkaNextClick();
        result.stepNs += timer.nsecsElapsed();
        ++result.steps;
    }
    tick();
    g_clockMs += ThinkingMs;
    if (aEvaluate)
        result.evaluated = window->VyhodnotitCurrentVariaci() ? 1 : 0;
    window.reset();
    QApplication::processEvents();
    return result;
}

// One round of the bare step: the rows and values it writes, each different from what the round before on the
// same question wrote, so that every commit has rows to write (the engine writes nothing for an unchanged row,
// and a commit without rows syncs nothing).
struct BareRound
{
    QByteArray zad;
    QByteArray odp;
    bool volba = false;
    QByteArray zadana;
    QByteArray body;
    QDateTime time;
};

QList<BareRound> bareRounds(int32_t aGVItemID, int aRounds)
{
    const auto rows = koAppServices->QueryOpen(
        nullptr, QStringLiteral("SELECT z.ID AS ZID, (SELECT MIN(o.ID) FROM sznGVOdp o WHERE o.GVZadID = z.ID) AS OID "
                                "FROM sznGVZad z WHERE z.GVItemID = ? ORDER BY z.ID"),
        QVariantList{aGVItemID});
    QList<std::pair<QByteArray, QByteArray>> questions; // question, its first answer row
    for (rows->First(); !rows->Eof(); rows->Next())
        questions.append({QByteArray::number(rows->FieldByName(QStringLiteral("ZID"))->AsInteger()),
                          QByteArray::number(rows->FieldByName(QStringLiteral("OID"))->AsInteger())});
    QList<BareRound> rounds;
    if (questions.isEmpty())
        return rounds;
    const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    for (int i = 0; i < aRounds; ++i) {
        BareRound round;
        std::tie(round.zad, round.odp) = questions.at(i % questions.size());
        // The examination left the first answer ticked: the first pass unticks it, the next ticks it again.
        round.volba = (i / questions.size()) % 2 == 1;
        round.zadana = round.volba ? "A" : "";
        round.body = round.volba ? "1" : "0";
        round.time = zero.addMSecs((i + 1) * 1000);
        rounds.append(round);
    }
    return rounds;
}

// The statements of one step through the program's connection layer without the window, as aCaller's statements.
qint64 layerStep(TkoCustomModule *aCaller, int32_t aGVItemID, const QList<BareRound> &aRounds)
{
    QElapsedTimer timer;
    timer.start();
    for (const BareRound &round : aRounds) {
        koAppServices->TransactionStart();
        koAppServices->QueryExec(aCaller, QStringLiteral("UPDATE sznGVOdp SET Volba = ? WHERE ID = ?"),
                                 QVariantList{round.volba, round.odp.toInt()});
        koAppServices->QueryExec(aCaller, QStringLiteral("UPDATE sznGVZad SET ZadanaOdpoved = ?, DosazenoBodu = ?, Zobrazeno = ? WHERE ID = ?"),
                                 QVariantList{QString::fromLatin1(round.zadana), round.body.toInt(), true, round.zad.toInt()});
        koAppServices->QueryExec(aCaller, QStringLiteral("UPDATE sznGVItems SET Time = ? WHERE ID = ? AND Vyhodnoceno = ?"),
                                 QVariantList{round.time, aGVItemID, false});
        koAppServices->TransactionCommit();
    }
    return timer.nsecsElapsed() / aRounds.size();
}

// The same statements through libsqlite3 on a connection of its own: prepared once, bound per round, each round
// one transaction as the program's (BEGIN IMMEDIATE, the write-ahead log synced at the commit).
qint64 bareSqliteStep(const QString &aFile, int32_t aGVItemID, const QList<BareRound> &aRounds)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(aFile).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    sqlite3_stmt *odp = nullptr;
    sqlite3_stmt *zad = nullptr;
    sqlite3_stmt *time = nullptr;
    sqlite3_prepare_v2(db, "UPDATE sznGVOdp SET Volba = ? WHERE ID = ?", -1, &odp, nullptr);
    sqlite3_prepare_v2(db, "UPDATE sznGVZad SET ZadanaOdpoved = ?, DosazenoBodu = ?, Zobrazeno = ? WHERE ID = ?", -1, &zad, nullptr);
    sqlite3_prepare_v2(db, "UPDATE sznGVItems SET Time = ? WHERE ID = ? AND Vyhodnoceno = ?", -1, &time, nullptr);
    QList<QByteArray> times;
    for (const BareRound &round : aRounds)
        times.append(round.time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toLatin1());
    int failed = 0;
    // A statement that fails or changes no row does not do the step's work.
    const auto run = [db, &failed](sqlite3_stmt *aStatement) {
        failed += sqlite3_step(aStatement) != SQLITE_DONE || sqlite3_changes(db) != 1;
        sqlite3_reset(aStatement);
    };
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < aRounds.size(); ++i) {
        const BareRound &round = aRounds.at(i);
        failed += sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK;
        sqlite3_bind_int(odp, 1, round.volba);
        sqlite3_bind_int64(odp, 2, round.odp.toLongLong());
        run(odp);
        sqlite3_bind_text(zad, 1, round.zadana.constData(), int(round.zadana.size()), SQLITE_STATIC);
        sqlite3_bind_int(zad, 2, round.body.toInt());
        sqlite3_bind_int(zad, 3, 1);
        sqlite3_bind_int64(zad, 4, round.zad.toLongLong());
        run(zad);
        sqlite3_bind_text(time, 1, times.at(i).constData(), int(times.at(i).size()), SQLITE_STATIC);
        sqlite3_bind_int64(time, 2, aGVItemID);
        sqlite3_bind_int(time, 3, 0);
        run(time);
        failed += sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK;
    }
    const qint64 ns = timer.nsecsElapsed();
    if (failed)
        fprintf(stderr, "bare step: %d statements failed or changed no row: %s\n", failed, sqlite3_errmsg(db));
    sqlite3_finalize(odp);
    sqlite3_finalize(zad);
    sqlite3_finalize(time);
    sqlite3_close(db);
    return ns / aRounds.size();
}

// The same statements through libpq on a connection of its own, prepared once.
qint64 barePgStep(const QString &aDatabase, int32_t aGVItemID, const QList<BareRound> &aRounds)
{
    PgCluster &pg = PgCluster::instance();
    const QByteArray info = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
                                .arg(pg.socketDir()).arg(pg.port()).arg(aDatabase, pg.userName())
                                .toUtf8();
    PGconn *conn = PQconnectdb(info.constData());
    PQclear(PQprepare(conn, "odp", "UPDATE sznGVOdp SET Volba = $1 WHERE ID = $2", 2, nullptr));
    PQclear(PQprepare(conn, "zad", "UPDATE sznGVZad SET ZadanaOdpoved = $1, DosazenoBodu = $2, Zobrazeno = $3 WHERE ID = $4", 4, nullptr));
    PQclear(PQprepare(conn, "time", "UPDATE sznGVItems SET Time = $1 WHERE ID = $2 AND Vyhodnoceno = $3", 3, nullptr));
    const QByteArray item = QByteArray::number(aGVItemID);
    QList<QByteArray> times;
    for (const BareRound &round : aRounds)
        times.append(round.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1());
    int failed = 0;
    // A statement that fails or changes no row does not do the step's work.
    const auto run = [conn, &failed](const char *aName, int aCount, const char *const *aValues) {
        PGresult *result = PQexecPrepared(conn, aName, aCount, aValues, nullptr, nullptr, 0);
        failed += PQresultStatus(result) != PGRES_COMMAND_OK || qstrcmp(PQcmdTuples(result), "1") != 0;
        PQclear(result);
    };
    const auto command = [conn, &failed](const char *aSql) {
        PGresult *result = PQexec(conn, aSql);
        failed += PQresultStatus(result) != PGRES_COMMAND_OK;
        PQclear(result);
    };
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < aRounds.size(); ++i) {
        const BareRound &round = aRounds.at(i);
        const char *odpValues[] = {round.volba ? "true" : "false", round.odp.constData()};
        const char *zadValues[] = {round.zadana.constData(), round.body.constData(), "true", round.zad.constData()};
        const char *timeValues[] = {times.at(i).constData(), item.constData(), "false"};
        command("BEGIN");
        run("odp", 2, odpValues);
        run("zad", 4, zadValues);
        run("time", 3, timeValues);
        command("COMMIT");
    }
    const qint64 ns = timer.nsecsElapsed();
    if (failed)
        fprintf(stderr, "bare step: %d statements failed or changed no row: %s\n", failed, PQerrorMessage(conn));
    PQfinish(conn);
    return ns / aRounds.size();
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
        // One pupil alone (the test left unevaluated, so that the step's statements find it as a step does), then
        // the statements of a step alone.
        g_pupil = 0;
        koVyukaModuleLinkInfoInitialize();
        const Examination alone = examine(*s, false);
        const QList<BareRound> rounds = alone.gvItemID >= 0 ? bareRounds(alone.gvItemID, 200) : QList<BareRound>{};
        qint64 layerNs = 0;
        qint64 moduleNs = 0;
        qint64 bareNs = 0;
        if (!rounds.isEmpty()) {
            layerNs = layerStep(nullptr, alone.gvItemID, rounds);
            // The module's statements run under the module's statement guard.
            moduleNs = layerStep(koVyuka, alone.gvItemID, rounds);
            bareNs = engine == TestEngine::Sqlite
                         ? bareSqliteStep(TkoDatabaseServer::EmbeddedFileName(server.AliasPathData, server.AliasNameData),
                                          alone.gvItemID, rounds)
                         : barePgStep(server.AliasNameData, alone.gvItemID, rounds);
        }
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
