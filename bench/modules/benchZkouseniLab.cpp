// Run by hand: build/bench/bench_zkouseni_lab. Set KOLMAR_SKIP_PG=1 to measure SQLite only.
//
// A computer lab examined at once: 30 pupils on one PostgreSQL server and 10 on one SQLite file, each pupil in a
// process of its own with its own connection (forked from the prepared program), each running the examination
// window offscreen: the test is generated for the pupil, every question is answered (the first choice ticked) and
// left with "Další otázka", and the test is evaluated. The pupils' clock is the examination's own clock put in by
// the benchmark: each question takes a pupil 20 s. Afterwards the database is checked:
// - answers_lost: questions of the pupils' tests without the answer given (must be 0); not_started: pupils whose
//   test could not be generated or whose process failed;
// - duplicate_attempts: pupils with more than one examination stored (must be 0); evaluated: tests evaluated;
//   unevaluated_rows: on-screen variations left unevaluated;
// - step_ms: one "Další otázka" step while the whole lab works (mean over every step of every pupil), and
//   step_alone_ms: the same step of one pupil examined alone; step_db_ms and step_db_alone_ms: the database work
//   of the step, which is one transaction: the answer row, the question's answer and points and the time spent
//   (BEGIN, three UPDATEs, COMMIT; on SQLite one sync of the write-ahead log). The click's own save of the same
//   answer at the same time then writes nothing, and the next question comes from the rows read with the test;
// - bare_ms: those statements alone through libsqlite3 or libpq on a connection of their own, in the same run:
//   prepared once, each round one transaction with rows that really change (the engine writes nothing for an
//   unchanged row, and on SQLite a commit that wrote nothing syncs nothing), the questions of the test one after
//   the other, with a pause of 1 ms between rounds as between steps. layer_ms and layer_module_ms: the same
//   rounds through the program's connection layer without the window, as system and as module statements.
//   ratio = step_db_alone_ms / bare_ms (goal: at most 2), ratio_median the same of the medians (a few rounds on a
//   shared machine wait much longer than the rest), ratio_lab = step_db_ms / bare_ms.
// A pupil that does not start says why on standard error.
//
// What one step runs was traced through the SQL layer (sqlite3_trace_v2 and the syncs, in a scratch build): on
// SQLite, BEGIN IMMEDIATE, UPDATE sznGVOdp, UPDATE sznGVZad, UPDATE sznGVItems SET Time, COMMIT and one fdatasync of
// the log, exactly what a bare round runs; the start of an examination is one transaction too (the variation
// with its person). Syncs of one run, by phase: the alone examination 20 (19 steps and the start), the layer
// rounds 404, the bare rounds 200; a sync of the log took 3.4-3.8 ms (median) on this disk in every phase.
//
// Measured on the shared 8-core machine under heavy load (load average 17-25; three runs, step and baselines in
// the same run):
// - SQLite, 10 pupils: not_started 0, answers_lost 0, duplicate_attempts 0, evaluated 10; step_db_alone 3.8-5.9 ms
//   against bare 3.2 ms (ratio 1.2-1.8), medians 2.8-7.1 ms against 2.8-2.9 ms (ratio_median 1.0-2.4), layer
//   2.5-3.5 ms: the step and a bare round each wait for one sync of the log (about 3 ms here, varying with the
//   other users of the disk), which is most of both. In the lab step_db 31-37 ms: ten writers take turns on one
//   file, each commit holding it for its sync.
// - PostgreSQL, 30 pupils (the test cluster commits without waiting for its log): not_started 0, answers_lost 0,
//   duplicate_attempts 0, evaluated 30; step_db_alone 0.86-1.32 ms against bare 0.62-0.87 ms (ratio 1.0-1.8),
//   medians 0.39-0.58 ms against 0.34-0.42 ms (ratio_median 1.1-1.4), layer 0.74-1.08 ms; in the lab step_db
//   12-25 ms (30 processes drawing windows on 8 busy cores). The step's own scoring, without the database, takes
//   about 15 us; with the bare rounds run back to back (no pause) the server never idles and the medians came
//   out 0.17-0.37 ms, a ratio of 2.0-6.4 in the same load.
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
#include <algorithm>
#include <chrono>
#include <memory>
#include <numeric>
#include <thread>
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

// Nanoseconds of each step or round, so that the mean and the median can be told (on a shared machine a few
// rounds wait for the processor or the disk much longer than the rest).
using Samples = std::vector<qint64>;

double meanMs(const Samples &aSamples)
{
    return aSamples.empty() ? 0 : double(std::accumulate(aSamples.begin(), aSamples.end(), qint64(0))) / aSamples.size() / 1e6;
}

double medianMs(Samples aSamples)
{
    if (aSamples.empty())
        return 0;
    const auto middle = aSamples.begin() + aSamples.size() / 2;
    std::nth_element(aSamples.begin(), middle, aSamples.end());
    return double(*middle) / 1e6;
}

// Examines the pupil through the window: every question answered and left by "Další otázka", then evaluated
// (with aEvaluate). aDbSamples, when given, gets the database work of each step.
Examination examine(Setup &aSetup, bool aEvaluate = true, Samples *aDbSamples = nullptr)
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
        const qint64 dbNs = timer.nsecsElapsed();
        result.dbNs += dbNs;
        if (aDbSamples)
            aDbSamples->push_back(dbNs);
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

// Between two rounds of the statements alone, as between two steps (where the window shows the next question and
// the pupil answers it), the database server has nothing to do for a while: each round, like each step, finds it
// idle rather than still busy with the round before.
void betweenSteps()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
Samples layerStep(TkoCustomModule *aCaller, int32_t aGVItemID, const QList<BareRound> &aRounds)
{
    Samples samples;
    QElapsedTimer timer;
    for (const BareRound &round : aRounds) {
        timer.start();
        koAppServices->TransactionStart();
        koAppServices->QueryExec(aCaller, QStringLiteral("UPDATE sznGVOdp SET Volba = ? WHERE ID = ?"),
                                 QVariantList{round.volba, round.odp.toInt()});
        koAppServices->QueryExec(aCaller, QStringLiteral("UPDATE sznGVZad SET ZadanaOdpoved = ?, DosazenoBodu = ?, Zobrazeno = ? WHERE ID = ?"),
                                 QVariantList{QString::fromLatin1(round.zadana), round.body.toInt(), true, round.zad.toInt()});
        koAppServices->QueryExec(aCaller, QStringLiteral("UPDATE sznGVItems SET Time = ? WHERE ID = ? AND Vyhodnoceno = ?"),
                                 QVariantList{round.time, aGVItemID, false});
        koAppServices->TransactionCommit();
        samples.push_back(timer.nsecsElapsed());
        betweenSteps();
    }
    return samples;
}

// The same statements through libsqlite3 on a connection of its own: prepared once, bound per round, each round
// one transaction as the program's (BEGIN IMMEDIATE, the write-ahead log synced at the commit).
Samples bareSqliteStep(const QString &aFile, int32_t aGVItemID, const QList<BareRound> &aRounds)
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
    Samples samples;
    QElapsedTimer timer;
    for (int i = 0; i < aRounds.size(); ++i) {
        const BareRound &round = aRounds.at(i);
        timer.start();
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
        samples.push_back(timer.nsecsElapsed());
        betweenSteps();
    }
    if (failed)
        fprintf(stderr, "bare step: %d statements failed or changed no row: %s\n", failed, sqlite3_errmsg(db));
    sqlite3_finalize(odp);
    sqlite3_finalize(zad);
    sqlite3_finalize(time);
    sqlite3_close(db);
    return samples;
}

// The same statements through libpq on a connection of its own, prepared once.
Samples barePgStep(const QString &aDatabase, int32_t aGVItemID, const QList<BareRound> &aRounds)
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
    Samples samples;
    QElapsedTimer timer;
    for (int i = 0; i < aRounds.size(); ++i) {
        const BareRound &round = aRounds.at(i);
        timer.start();
        const char *odpValues[] = {round.volba ? "true" : "false", round.odp.constData()};
        const char *zadValues[] = {round.zadana.constData(), round.body.constData(), "true", round.zad.constData()};
        const char *timeValues[] = {times.at(i).constData(), item.constData(), "false"};
        command("BEGIN");
        run("odp", 2, odpValues);
        run("zad", 4, zadValues);
        run("time", 3, timeValues);
        command("COMMIT");
        samples.push_back(timer.nsecsElapsed());
        betweenSteps();
    }
    if (failed)
        fprintf(stderr, "bare step: %d statements failed or changed no row: %s\n", failed, PQerrorMessage(conn));
    PQfinish(conn);
    return samples;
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
        Samples aloneDb;
        const Examination alone = examine(*s, false, &aloneDb);
        const QList<BareRound> rounds = alone.gvItemID >= 0 ? bareRounds(alone.gvItemID, 200) : QList<BareRound>{};
        Samples layer;
        Samples module;
        Samples bare;
        if (!rounds.isEmpty()) {
            layer = layerStep(nullptr, alone.gvItemID, rounds);
            // The module's statements run under the module's statement guard.
            module = layerStep(koVyuka, alone.gvItemID, rounds);
            bare = engine == TestEngine::Sqlite
                       ? bareSqliteStep(TkoDatabaseServer::EmbeddedFileName(server.AliasPathData, server.AliasNameData),
                                        alone.gvItemID, rounds)
                       : barePgStep(server.AliasNameData, alone.gvItemID, rounds);
        }
        aState.counters["layer_ms"] = meanMs(layer);
        aState.counters["layer_module_ms"] = meanMs(module);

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
        const double bareMs = meanMs(bare);
        aState.counters["bare_ms"] = bareMs;
        const double dbMs = steps ? double(dbNs) / steps / 1e6 : 0;
        const double dbAloneMs = meanMs(aloneDb);
        aState.counters["step_db_ms"] = dbMs;
        aState.counters["step_db_alone_ms"] = dbAloneMs;
        aState.counters["ratio"] = bareMs > 0 ? dbAloneMs / bareMs : 0;
        aState.counters["ratio_lab"] = bareMs > 0 ? dbMs / bareMs : 0;
        const double bareMedianMs = medianMs(bare);
        aState.counters["bare_median_ms"] = bareMedianMs;
        aState.counters["step_db_alone_median_ms"] = medianMs(aloneDb);
        aState.counters["ratio_median"] = bareMedianMs > 0 ? medianMs(aloneDb) / bareMedianMs : 0;
    }
    aState.SetLabel(engine == TestEngine::Sqlite ? "SQLite" : "PostgreSQL");
}
BENCHMARK(Ucebna)->Args({0, 10})->Args({1, 30})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
