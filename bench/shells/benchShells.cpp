// Run by hand: build/bench/bench_shells (KOLMAR_BIN_DIR=build/bin is found beside it). Set KOLMAR_SKIP_PG=1 to
// measure the embedded engine only.
//
// The shell's start to its login prompt as a whole program against a plain Qt program opening the same database
// and showing a dialog, measured in alternation (BM_ProcessShellAndPlainQtAlternating). The shell loads every
// installed package before its login window, and with them the component, grid and report libraries; what only
// later work needs is loaded when that work starts (libpq's functions from the driver's copy, qpdf through
// libkoReportQpdf.so, libxlsxwriter, libzip, and with them OpenSSL, GnuTLS, LDAP and SASL; the report scripts'
// engine through libkoReportScript.so at the first report with a script, and with it Qt Qml; koAdmin's automatic
// update through libkoShellUpdate.so, and with it Qt Network and Kerberos), so koKlient and koAdmin map 82
// libraries at their login prompt instead of 92 (the plain program about 50). The splash draws its lettering in the application's font
// (no two more font faces), and the splash's and login dialog's labels get their colour from the palette, not
// from style sheets.
// Its counter "exit" is 1 by design: without KOLMAR_ADMIN_PASSWORD the script's login is refused at the prompt
// (the script then fails, status 1), after every package was loaded; "plain_exit" is the baseline's (0).
//
// Measured on a machine shared with other builds, the libraries before these changes (KOLMAR_BIN_DIR pointing at a
// build of them) and after, one run after the other, each run 20 alternations (shell/plain ms, ratio):
//   SQLite, load 4.2-5.5  before 1.67, 1.69, 1.65, 1.51, 1.75, 1.58 (median 1.66)
//                         after  1.43, 1.37, 1.36, 1.53, 1.49, 1.36 (median 1.40; e.g. 189/139 ms)
//   SQLite, load 3.7-4.2  before 1.67, 1.56, 1.74; after 1.51, 1.48, 1.50 (labels still with style sheets)
//   PostgreSQL, load 3.7-5.3  before 1.70, 1.87, 1.80, 1.88, 1.77; after 1.77, 1.66, 1.64, 1.61, 1.72
//                             (e.g. 206/126 ms; the last two pairs with the labels' change)
// The server's start checks a table's existence by looking up its one name in pg_class instead of listing
// information_schema (a listing cost a fresh session 12-21 ms, once on each of the two connections). The rest of
// the difference to the one-database plain program on the server is the second session the server starts for
// the shell (Data and Internal, opened one after the other: the system's code runs on one thread, and Qt's
// driver opens a connection in one blocking call). Against the plain program opening both databases ("ratio2"),
// after all of the above, one run each, 20 alternations (the last three with a full build of the system beside):
//   load 1.9   SQLite ratio 1.42, ratio2 1.51   PostgreSQL ratio 1.69, ratio2 1.42   (123/81 ms, 328/230 ms)
//   load 4.5   SQLite ratio 1.50, ratio2 1.35   PostgreSQL ratio 1.48, ratio2 1.34   (e.g. 496/369 ms)
//   load 10.1  SQLite ratio 1.35, ratio2 1.35   PostgreSQL ratio 1.65, ratio2 1.29
//   load 13.2  SQLite ratio 1.35, ratio2 1.44   PostgreSQL ratio 1.63, ratio2 1.30
//   load 2.6   SQLite ratio 1.48, ratio2 1.48   PostgreSQL ratio 1.66, ratio2 1.32   (121/82 ms, 212/161 ms; after it)
//   load 2.8   SQLite ratio 1.48, ratio2 1.37   PostgreSQL ratio 1.59, ratio2 1.31
// Where the rest of the SQLite start goes (perf and a time line of one start, the shell against the plain
// program): about half of it before main, the dynamic loader's work and the page faults for the 31 libraries the
// plain program does not map (of which the system's own 25 and packages, 15,700 symbol relocations, a quarter of
// them to the library's own symbols); fontconfig's set-up and the first window (both programs have them); the
// packages' definitions and two database connections; and the orderly shut-down (the packages unloaded).
#include "PgCluster.h"
#include "dmModuleManagerUnit.h"
#include "frmLoginUnit.h"
#include "frmSplashUnit.h"
#include "koConstUnit.h"
#include "koShellTestSite.h"

#include <koLoginAndRights.h>
#include <koModuleManager.h>
#include <koMsgDisp.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

// Messages are counted, never shown.
class CountingPresenter : public TkoMessagePresenter
{
public:
    void ShowMessage(const QString &, const QString &) override { ++Shown; }
    TkoModalResult ShowMessageDialog(const QString &, const QString &, TkoMsgDlgType, TkoMsgDlgButtons) override
    {
        ++Shown;
        return mrOk;
    }
    int Shown = 0;
};

void findProgramFolder()
{
    if (qEnvironmentVariableIsEmpty("KOLMAR_BIN_DIR"))
        qputenv("KOLMAR_BIN_DIR", QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin")).toUtf8());
}

// One installation per engine, with every shipped package installed, kept for the whole run.
TkoShellTestSite *site(TestEngine aEngine)
{
    static std::unique_ptr<TkoShellTestSite> sites[2];
    auto &slot = sites[aEngine == TestEngine::Sqlite ? 0 : 1];
    if (!slot) {
        findProgramFolder();
        slot = std::make_unique<TkoShellTestSite>(aEngine, QStringLiteral("bench_start"));
        if (slot->ready()) {
            slot->writeIni(slot->siteIni());
            slot->addPackages();
            QString error;
            if (!slot->install(TkoShellTestSite::shippedPackages(), error))
                qWarning().noquote() << "bench installation:" << error;
        }
    }
    return slot.get();
}

// The program entry up to the login dialog on the screen: splash, the shell data module, the system ini,
// connecting, loading every installed package (each module reads its definition, each package maps the
// libraries it needs), and the login dialog made and shown. The dialog is then cancelled and the shut-down
// (the packages unloaded) runs outside the measured time. Returns the seconds to the shown dialog.
double shellStartOnce(TkoShellTestSite &aInstallation, int &aModules)
{
    QElapsedTimer clock;
    clock.start();
    ShowSplash(QStringLiteral("Klient"), QStringLiteral("2.20"));
    auto data = std::make_unique<TdmModuleManager>();
    dmModuleManager = data.get();
    data->Arguments = aInstallation.serverArguments();
    double seconds = 0;
    data->koLoginAndRights()->OnUserGetLoginAndPass = [&](const QString &, QString &, QString &, bool &aCancelled) {
        TfrmLogin dialog;
        CloseSplash();
        dialog.show();
        QCoreApplication::processEvents();
        seconds = clock.nsecsElapsed() / 1e9;
        aModules = data->koModuleManager()->GetModuleCount();
        aCancelled = true;
    };
    data->Start();
    data.reset();
    return seconds;
}

// A plain Qt program's start on the same database: open the connection, read a row of the users table, and
// show a dialog with two fields. Returns the seconds to the shown dialog; negative when the database did not
// open.
double plainDialogOnce(TkoShellTestSite &aInstallation, TestEngine aEngine, int &aRows)
{
    double seconds = -1;
    {
        QElapsedTimer clock;
        clock.start();
        QSqlDatabase db;
        if (aEngine == TestEngine::Sqlite) {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("baseline"));
            db.setDatabaseName(QDir(aInstallation.path(QStringLiteral("Internal"))).filePath(QStringLiteral("Kolmar - Internal.sqlite")));
        } else {
            db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("baseline"));
            db.setHostName(PgCluster::instance().socketDir());
            db.setUserName(PgCluster::instance().userName());
            db.setDatabaseName(QStringLiteral("sh_bench_start_internal"));
        }
        if (db.open()) {
            QSqlQuery query(db);
            query.exec(QStringLiteral("SELECT ID, UserPass FROM tblSznUsers WHERE UserName = 'admin'"));
            while (query.next())
                ++aRows;
            QDialog dialog;
            auto *form = new QFormLayout(&dialog);
            form->addRow(QStringLiteral("Jméno uživatele"), new QLineEdit(&dialog));
            form->addRow(QStringLiteral("Heslo"), new QLineEdit(&dialog));
            dialog.show();
            QCoreApplication::processEvents();
            seconds = clock.nsecsElapsed() / 1e9;
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("baseline"));
    return seconds;
}

// The koKlient shell's start with the messages counted and the program folder of the installation.
struct ShellRun
{
    explicit ShellRun(TkoShellTestSite &aInstallation)
    {
        auto presenter = std::make_unique<CountingPresenter>();
        Counted = presenter.get();
        Previous = koSetMessagePresenter(std::move(presenter));
        SetProgramFolder(aInstallation.folder());
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Kolmar - Klient"));
    }
    ~ShellRun()
    {
        SetProgramFolder(QString());
        koSetMessagePresenter(std::move(Previous));
    }
    CountingPresenter *Counted = nullptr;
    std::unique_ptr<TkoMessagePresenter> Previous;
};

void BM_ShellStartToLoginPrompt(benchmark::State &state, TestEngine aEngine)
{
    TkoShellTestSite *installation = site(aEngine);
    if (!installation->ready()) {
        state.SkipWithError(installation->problem().toUtf8().constData());
        return;
    }
    ShellRun run(*installation);
    int modules = 0;
    for (auto _ : state)
        state.SetIterationTime(shellStartOnce(*installation, modules));
    state.counters["modules"] = modules;
    state.counters["messages"] = run.Counted->Shown;
}

// The baseline: a plain Qt program's start on the same database (plainDialogOnce).
void BM_PlainQtOpenAndDialog(benchmark::State &state, TestEngine aEngine)
{
    TkoShellTestSite *installation = site(aEngine);
    if (!installation->ready()) {
        state.SkipWithError(installation->problem().toUtf8().constData());
        return;
    }
    int rows = 0;
    for (auto _ : state) {
        const double seconds = plainDialogOnce(*installation, aEngine, rows);
        if (seconds < 0) {
            state.SkipWithError("baseline database not opened");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["rows"] = rows;
}

// The same as whole programs, from the start of the process to its end: koAdmin with a command script and
// no password reaches the login prompt (the unattended login gives up there without a hash check) and shuts
// down; the baseline program opens the database, reads a row and shows its dialog.
QProcessEnvironment processEnvironment(TkoShellTestSite &aSite)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"), QString::fromLocal8Bit(qgetenv("KOLMAR_BIN_DIR")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), aSite.path(QStringLiteral("home/data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), aSite.path(QStringLiteral("home/config")));
    environment.remove(QStringLiteral("KOLMAR_ADMIN_PASSWORD"));
    environment.remove(QStringLiteral("KOLMAR_ADMIN_PASSWORD_FILE"));
    if (aSite.engine() == TestEngine::Postgres) {
        environment.insert(QStringLiteral("PGHOST"), PgCluster::instance().socketDir());
        environment.insert(QStringLiteral("PGUSER"), PgCluster::instance().userName());
    }
    return environment;
}

double runProcess(const QString &aProgram, const QStringList &aArguments, const QProcessEnvironment &aEnvironment,
                  int &aExitCode)
{
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    process.setProcessEnvironment(aEnvironment);
    process.start(aProgram, aArguments);
    process.waitForFinished(60000);
    aExitCode = process.exitCode();
    return clock.nsecsElapsed() / 1e9;
}

void BM_ProcessKoAdminToLoginPromptAndEnd(benchmark::State &state, TestEngine aEngine)
{
    TkoShellTestSite *installation = site(aEngine);
    if (!installation->ready()) {
        state.SkipWithError(installation->problem().toUtf8().constData());
        return;
    }
    const QString program = installation->path(QStringLiteral("koAdmin"));
    if (!QFile::exists(program)) {
        QFile::copy(QDir(QString::fromLocal8Bit(qgetenv("KOLMAR_BIN_DIR"))).filePath(QStringLiteral("koAdmin")), program);
        installation->writeFile(QStringLiteral("skript.txt"), "");
    }
    const QProcessEnvironment environment = processEnvironment(*installation);
    int exitCode = 0;
    for (auto _ : state)
        state.SetIterationTime(runProcess(program, {QStringLiteral("skript.txt")}, environment, exitCode));
    state.counters["exit"] = exitCode;
}

void BM_ProcessPlainQt(benchmark::State &state, TestEngine aEngine)
{
    TkoShellTestSite *installation = site(aEngine);
    if (!installation->ready()) {
        state.SkipWithError(installation->problem().toUtf8().constData());
        return;
    }
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench_shells_plain"));
    const QStringList arguments =
        aEngine == TestEngine::Sqlite
            ? QStringList{QStringLiteral("sqlite"),
                          QDir(installation->path(QStringLiteral("Internal"))).filePath(QStringLiteral("Kolmar - Internal.sqlite"))}
            : QStringList{QStringLiteral("pg"), PgCluster::instance().socketDir(), QStringLiteral("sh_bench_start_internal")};
    const QProcessEnvironment environment = processEnvironment(*installation);
    int exitCode = 0;
    for (auto _ : state)
        state.SetIterationTime(runProcess(program, arguments, environment, exitCode));
    state.counters["exit"] = exitCode;
}

// The shell's start as a whole program and the plain Qt program, run in alternation (one of each per
// iteration) so that both meet the same state of the machine: the shell is koAdmin with an empty command script,
// which starts as koKlient does (splash, connection, every installed package loaded, the login prompt) and ends
// there, as koKlient has no way to end by itself at its login window. The time is the shell's; "plain_ms" is the
// baseline's mean and "ratio" the shell's mean over it. The shell connects to two databases, Data and Internal
// (on the server two sessions, each started by the server for its connection); the plain program run a third
// time in each iteration opens both as well: "plain2_ms" and "ratio2" compare the shell with that.
void BM_ProcessShellAndPlainQtAlternating(benchmark::State &state, TestEngine aEngine)
{
    TkoShellTestSite *installation = site(aEngine);
    if (!installation->ready()) {
        state.SkipWithError(installation->problem().toUtf8().constData());
        return;
    }
    const QString program = installation->path(QStringLiteral("koAdmin"));
    if (!QFile::exists(program)) {
        QFile::copy(QDir(QString::fromLocal8Bit(qgetenv("KOLMAR_BIN_DIR"))).filePath(QStringLiteral("koAdmin")), program);
        installation->writeFile(QStringLiteral("skript.txt"), "");
    }
    const QString plain = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench_shells_plain"));
    const QStringList plainArguments =
        aEngine == TestEngine::Sqlite
            ? QStringList{QStringLiteral("sqlite"),
                          QDir(installation->path(QStringLiteral("Internal"))).filePath(QStringLiteral("Kolmar - Internal.sqlite"))}
            : QStringList{QStringLiteral("pg"), PgCluster::instance().socketDir(), QStringLiteral("sh_bench_start_internal")};
    const QStringList bothArguments =
        plainArguments
        + QStringList{aEngine == TestEngine::Sqlite
                          ? QDir(installation->path(QStringLiteral("Data"))).filePath(QStringLiteral("Kolmar - Data.sqlite"))
                          : QStringLiteral("sh_bench_start_data")};
    const QProcessEnvironment environment = processEnvironment(*installation);
    int shellExit = 0;
    int plainExit = 0;
    int bothExit = 0;
    double shell = 0;
    double baseline = 0;
    double both = 0;
    for (auto _ : state) {
        const double one = runProcess(program, {QStringLiteral("skript.txt")}, environment, shellExit);
        baseline += runProcess(plain, plainArguments, environment, plainExit);
        both += runProcess(plain, bothArguments, environment, bothExit);
        shell += one;
        state.SetIterationTime(one);
    }
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["plain_ms"] = baseline / n * 1000;
    state.counters["ratio"] = baseline > 0 ? shell / baseline : 0;
    state.counters["plain2_ms"] = both / n * 1000;
    state.counters["ratio2"] = both > 0 ? shell / both : 0;
    state.counters["exit"] = shellExit;
    state.counters["plain_exit"] = plainExit;
    state.counters["plain2_exit"] = bothExit;
}

// Installing the shipped packages as the run command does: one koAdmin whose command script has an INSTALL line
// for every package, on a fresh site (databases and administrator made, no package installed) made outside the
// measured time. Baseline: the same koAdmin with an empty script on such a site (start, login, end). The former
// way, one koAdmin per package, is measured too.
std::unique_ptr<TkoShellTestSite> freshSite(TestEngine aEngine)
{
    findProgramFolder();
    static int made = 0;
    auto fresh = std::make_unique<TkoShellTestSite>(aEngine, QStringLiteral("bench_inst%1").arg(++made));
    if (!fresh->ready())
        return fresh;
    fresh->writeIni(fresh->siteIni());
    fresh->addPackages();
    QString error;
    if (!fresh->install({}, error))
        qWarning().noquote() << "bench site:" << error;
    QFile::copy(QDir(QString::fromLocal8Bit(qgetenv("KOLMAR_BIN_DIR"))).filePath(QStringLiteral("koAdmin")),
                fresh->path(QStringLiteral("koAdmin")));
    return fresh;
}

QByteArray installLines(const QStringList &aPackages)
{
    QByteArray lines;
    for (const QString &package : aPackages)
        lines += "INSTALL " + package.toUtf8() + '\n';
    return lines;
}

enum class InstallWay { EmptyScript, OneScript, OneProcessPerPackage };

void BM_ProcessInstallPackages(benchmark::State &state, InstallWay aWay)
{
    const QStringList packages = TkoShellTestSite::shippedPackages();
    int installed = 0;
    int exitCode = 0;
    for (auto _ : state) {
        std::unique_ptr<TkoShellTestSite> fresh = freshSite(TestEngine::Sqlite);
        if (!fresh->ready()) {
            state.SkipWithError(fresh->problem().toUtf8().constData());
            return;
        }
        QProcessEnvironment environment = processEnvironment(*fresh);
        environment.insert(QStringLiteral("KOLMAR_ADMIN_PASSWORD"), QString::fromLatin1(TkoShellTestSite::AdminPassword));
        const QString program = fresh->path(QStringLiteral("koAdmin"));
        QList<QByteArray> scripts;
        if (aWay == InstallWay::EmptyScript)
            scripts << QByteArray();
        else if (aWay == InstallWay::OneScript)
            scripts << installLines(packages);
        else
            for (const QString &package : packages)
                scripts << installLines({package});
        double seconds = 0;
        for (const QByteArray &script : scripts) {
            fresh->writeFile(QStringLiteral("skript.txt"), script);
            seconds += runProcess(program, {QStringLiteral("skript.txt")}, environment, exitCode);
        }
        state.SetIterationTime(seconds);
        installed = fresh->column(QStringLiteral("SELECT File FROM tblSznModulu")).size();
    }
    state.counters["packages"] = installed;
    state.counters["exit"] = exitCode;
}

BENCHMARK_CAPTURE(BM_ProcessInstallPackages, emptyScriptBaseline, InstallWay::EmptyScript)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_ProcessInstallPackages, oneScript, InstallWay::OneScript)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_ProcessInstallPackages, oneProcessPerPackage, InstallWay::OneProcessPerPackage)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_CAPTURE(BM_ProcessShellAndPlainQtAlternating, sqlite, TestEngine::Sqlite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_ProcessShellAndPlainQtAlternating, postgres, TestEngine::Postgres)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_ShellStartToLoginPrompt, sqlite, TestEngine::Sqlite)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlainQtOpenAndDialog, sqlite, TestEngine::Sqlite)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShellStartToLoginPrompt, postgres, TestEngine::Postgres)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlainQtOpenAndDialog, postgres, TestEngine::Postgres)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProcessKoAdminToLoginPromptAndEnd, sqlite, TestEngine::Sqlite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_ProcessPlainQt, sqlite, TestEngine::Sqlite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_ProcessKoAdminToLoginPromptAndEnd, postgres, TestEngine::Postgres)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_ProcessPlainQt, postgres, TestEngine::Postgres)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
