// The programs as real processes in a program folder of their own: koAdmin's command-script mode, which
// nobody watches, and a start without a display.
#include "PgCluster.h"
#include "koShellTestSite.h"
#include "shellTestTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

namespace {

QString binFolder()
{
    return QStringLiteral(KOLMAR_BIN_DIR_PATH);
}

struct Finished
{
    int ExitCode = -1;
    QString Errors;
};

// An installed program folder on the embedded engine with the two programs copied into it (the libraries
// come from the build's program folder), and a home of its own for the settings and the crash report.
class ProgramProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_site.ready());
        m_site.writeIni(m_site.siteIni());
        m_site.addPackages();
        QString error;
        ASSERT_TRUE(m_site.install(TkoShellTestSite::shippedPackages(), error)) << error.toStdString();
        for (const char *program : {"koAdmin", "koKlient"})
            ASSERT_TRUE(QFile::copy(QDir(binFolder()).filePath(QString::fromLatin1(program)),
                                    m_site.path(QString::fromLatin1(program))));
        m_site.writeFile(QStringLiteral("skript.txt"), "");
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("LD_LIBRARY_PATH"), binFolder());
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        m_environment.remove(QStringLiteral("KOLMAR_ADMIN_PASSWORD"));
        m_environment.remove(QStringLiteral("KOLMAR_ADMIN_PASSWORD_FILE"));
    }

    Finished run(const QString &aProgram, const QStringList &aArguments, int aWaitMs = 60000)
    {
        QProcess process;
        process.setProcessEnvironment(m_environment);
        process.setWorkingDirectory(m_home.path());
        process.start(m_site.path(aProgram), aArguments);
        EXPECT_TRUE(process.waitForStarted(10000));
        if (!process.waitForFinished(aWaitMs)) {
            ADD_FAILURE() << aProgram.toStdString() << " did not end";
            process.kill();
            process.waitForFinished(5000);
        }
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardError())};
    }

    TkoShellTestSite m_site{TestEngine::Sqlite, QStringLiteral("process")};
    QTemporaryDir m_home;
    QProcessEnvironment m_environment;
};

TEST_F(ProgramProcess, AScriptLogsTheAdministratorInWithThePasswordOfTheUnattendedSetUp)
{
    m_environment.insert(QStringLiteral("KOLMAR_ADMIN_PASSWORD"), QString::fromLatin1(TkoShellTestSite::AdminPassword));
    const Finished fromVariable = run(QStringLiteral("koAdmin"), {QStringLiteral("skript.txt")});
    EXPECT_EQ(fromVariable.ExitCode, 0) << fromVariable.Errors.toStdString();
    EXPECT_FALSE(fromVariable.Errors.contains(QString::fromLatin1(TkoShellTestSite::AdminPassword)));

    m_environment.remove(QStringLiteral("KOLMAR_ADMIN_PASSWORD"));
    m_site.writeFile(QStringLiteral("heslo.txt"), QByteArray(TkoShellTestSite::AdminPassword) + "\n");
    m_environment.insert(QStringLiteral("KOLMAR_ADMIN_PASSWORD_FILE"), m_site.path(QStringLiteral("heslo.txt")));
    const Finished fromFile = run(QStringLiteral("koAdmin"), {QStringLiteral("skript.txt")});
    EXPECT_EQ(fromFile.ExitCode, 0) << fromFile.Errors.toStdString();
}

// A script koAdmin cannot run (a path with a folder, a name not in the program folder) is refused on standard
// error with exit status 1 instead of opening the login window, also where there is no display.
TEST_F(ProgramProcess, AScriptArgumentThatNamesNoScriptOfTheProgramFolderIsRefused)
{
    m_site.writeFile(QStringLiteral("Modules/skript.txt"), "");
    const struct
    {
        const char *Name;
        QString Argument;
        const char *Said;
    } cases[] = {
        {"a relative path", QStringLiteral("Modules/skript.txt"), "zadejte jen název souboru bez složky"},
        {"an absolute path", m_site.path(QStringLiteral("skript.txt")), "zadejte jen název souboru bez složky"},
        {"a missing file", QStringLiteral("chybi.txt"), "nebyl nalezen ve složce programu"},
    };
    for (const bool display : {true, false}) {
        if (!display) {
            m_environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
            m_environment.remove(QStringLiteral("DISPLAY"));
            m_environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        }
        for (const auto &aCase : cases) {
            SCOPED_TRACE(std::string(aCase.Name) + (display ? "" : ", no display"));
            const Finished finished = run(QStringLiteral("koAdmin"), {aCase.Argument}, 15000);
            EXPECT_EQ(finished.ExitCode, 1);
            EXPECT_TRUE(finished.Errors.contains(QStringLiteral("Skript „%1“").arg(aCase.Argument))) << finished.Errors.toStdString();
            EXPECT_TRUE(finished.Errors.contains(t(aCase.Said))) << finished.Errors.toStdString();
        }
    }
}

TEST_F(ProgramProcess, AScriptWithoutTheRightPasswordEndsWithAnErrorInTheLogAndNeverWaits)
{
    const struct
    {
        const char *Name;
        const char *Password; // none: no variable
        const char *Logged;
    } cases[] = {
        {"wrong password", "spatne-heslo", "Správce se pro skript nepřihlásil: Nesprávné uživatelské jméno nebo heslo."},
        {"no password", nullptr, "KOLMAR_ADMIN_PASSWORD_FILE"},
    };
    // No database: the connection-parameters dialog would wait for a person; the log says it instead.
    {
        m_site.writeIni(QStringLiteral("[MAIN]\nUseRemoteServerEngine=1\nAliasNameData=nikde\nAliasNameInternal=nikde\n"));
        m_environment.insert(QStringLiteral("PGHOST"), m_home.path());
        const Finished finished = run(QStringLiteral("koAdmin"), {QStringLiteral("skript.txt")});
        EXPECT_EQ(finished.ExitCode, 1);
        EXPECT_TRUE(finished.Errors.contains(t("Chyba: K databázi se nepodařilo připojit"))) << finished.Errors.toStdString();
        m_site.writeIni(m_site.siteIni());
    }
    for (const auto &aCase : cases) {
        SCOPED_TRACE(aCase.Name);
        if (aCase.Password)
            m_environment.insert(QStringLiteral("KOLMAR_ADMIN_PASSWORD"), QString::fromLatin1(aCase.Password));
        else
            m_environment.remove(QStringLiteral("KOLMAR_ADMIN_PASSWORD"));
        const Finished finished = run(QStringLiteral("koAdmin"), {QStringLiteral("skript.txt")});
        EXPECT_EQ(finished.ExitCode, 1);
        EXPECT_TRUE(finished.Errors.contains(t(aCase.Logged))) << finished.Errors.toStdString();
        if (aCase.Password) {
            EXPECT_FALSE(finished.Errors.contains(QString::fromLatin1(aCase.Password))) << "a password is never logged";
        }
    }
}

TEST_F(ProgramProcess, AProgramKilledByAFatalSignalLeavesABugReportInTheUsersDataFolder)
{
    QProcess process;
    process.setProcessEnvironment(m_environment);
    process.start(m_site.path(QStringLiteral("koKlient")), {});
    ASSERT_TRUE(process.waitForStarted(10000));
    // The handler is in place once the program has made its data folder for the report.
    const QString dataFolder = m_home.filePath(QStringLiteral("data/Kolmar"));
    for (int wait = 0; wait < 400 && !QFileInfo::exists(dataFolder); ++wait)
        process.waitForFinished(50);
    ASSERT_TRUE(QFileInfo::exists(dataFolder));
    ASSERT_EQ(process.state(), QProcess::Running);
    ::kill(pid_t(process.processId()), SIGSEGV);
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);

    QFile report(m_home.filePath(QStringLiteral("data/Kolmar/bugreport.txt")));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(report.readAll());
    EXPECT_TRUE(text.startsWith(t("Program koKlient (verze 2.20) skončil chybou (SIGSEGV"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("libkoShell.so"))) << text.toStdString();
}

TEST_F(ProgramProcess, WithoutADisplayEachProgramSaysSoInOneCzechLine)
{
    const struct
    {
        const char *Program;
        const char *Platform; // none: not set
    } cases[] = {{"koKlient", nullptr}, {"koAdmin", nullptr}, {"koKlient", "xcb"}, {"koKlient", "wayland"}};
    for (const auto &aCase : cases) {
        const char *program = aCase.Program;
        SCOPED_TRACE(std::string(program) + " " + (aCase.Platform ? aCase.Platform : "-"));
        for (const char *variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            m_environment.remove(QString::fromLatin1(variable));
        if (aCase.Platform)
            m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(aCase.Platform));
        const Finished finished = run(QString::fromLatin1(program), {});
        EXPECT_EQ(finished.ExitCode, 1);
        EXPECT_EQ(finished.Errors,
                  t("Kolmar nelze spustit: není k dispozici grafické prostředí (DISPLAY ani WAYLAND_DISPLAY). "
                    "Spusťte %1 v grafickém sezení.\n")
                      .arg(QString::fromLatin1(program)));
    }
}

// The libraries only later work needs (the PostgreSQL client on the embedded engine, PDF encryption, XLSX files,
// zip archives, the report scripts' engine (Qt Qml), the auto-update's downloads (Qt Network), and what they
// bring: OpenSSL, GnuTLS, Kerberos) are loaded when that work starts, not before the login:
// the dynamic loader's own record of a start to the login prompt, with every shipped package loaded, names none.
TEST_F(ProgramProcess, UpToTheLoginPromptNoLibraryOfLaterWorkIsLoaded)
{
    const QString record = m_home.filePath(QStringLiteral("loader"));
    m_environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    m_environment.insert(QStringLiteral("LD_DEBUG_OUTPUT"), record);
    // Without a password the script's login is refused at the prompt and the program ends there.
    const Finished finished = run(QStringLiteral("koAdmin"), {QStringLiteral("skript.txt")});
    EXPECT_EQ(finished.ExitCode, 1);
    ASSERT_TRUE(finished.Errors.contains(QStringLiteral("KOLMAR_ADMIN_PASSWORD_FILE"))) << finished.Errors.toStdString();

    const QStringList written = QDir(m_home.path()).entryList({QStringLiteral("loader.*")}, QDir::Files);
    ASSERT_EQ(written.size(), 1) << written.join(QLatin1Char(' ')).toStdString();
    QFile file(m_home.filePath(written.first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList loaded;
    const QRegularExpression mapped(QStringLiteral(R"(file=(\S+) \[0\];\s+generating link map)"));
    for (const QString &line : QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = mapped.match(line);
        if (match.hasMatch())
            loaded << QFileInfo(match.captured(1)).fileName();
    }
    // The record is the whole start: the packages were loaded.
    ASSERT_TRUE(loaded.contains(QStringLiteral("koVyuka.so"))) << loaded.join(QLatin1Char(' ')).toStdString();
    ASSERT_TRUE(loaded.contains(QStringLiteral("koEvidenceBase.so")));
    for (const char *later : {"libpq.so", "libqpdf.so", "libkoReportQpdf.so", "libxlsxwriter.so", "libzip.so",
                              "libcrypto.so", "libssl.so", "libgnutls.so", "libkoReportScript.so", "libQt6Qml.so",
                              "libQt6Network.so", "libkoShellUpdate.so", "libgssapi_krb5.so"}) {
        const QString prefix = QString::fromLatin1(later);
        for (const QString &name : loaded)
            EXPECT_FALSE(name.startsWith(prefix)) << name.toStdString() << " is loaded before the login";
    }
}

} // namespace

namespace {

// One statement or session end the server logged, with the session that sent it.
struct LoggedLine
{
    QString Session;
    QString Text;
};

// The server log of the test cluster from `aFrom` on: the lines of sessions (statements, ends of sessions).
QList<LoggedLine> serverLogFrom(qint64 aFrom)
{
    QFile log(PgCluster::instance().socketDir() + QStringLiteral("/server.log"));
    QList<LoggedLine> lines;
    if (!log.open(QIODevice::ReadOnly))
        return lines;
    log.seek(aFrom);
    static const QRegularExpression line(QStringLiteral("\\[(\\d+)\\] LOG:  (.*)$"));
    for (const QByteArray &raw : log.readAll().split('\n')) {
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(raw));
        if (match.hasMatch())
            lines.append({match.captured(1), match.captured(2)});
    }
    return lines;
}

bool asksTheCatalogue(const QString &aStatement)
{
    static const QRegularExpression catalogue(QStringLiteral("information_schema|pg_catalog|pg_class|pg_attribute|pg_index"),
                                              QRegularExpression::CaseInsensitiveOption);
    return catalogue.match(aStatement).hasMatch();
}

} // namespace

// koAdmin's start on a database server up to its login prompt (an empty script without a password ends there),
// as the server's log shows it: one session per database, and a look-up of the one table each needs before the
// packages load instead of a listing of the tables through information_schema; nothing asks the catalogue for
// each package.
TEST(ServerProgramProcess, TheStartToTheLoginPromptOpensOneSessionPerDatabaseAndListsNoTables)
{
    if (PgCluster::skipRequested())
        GTEST_SKIP() << "KOLMAR_SKIP_PG=1";
    TkoShellTestSite site(TestEngine::Postgres, QStringLiteral("start_log"));
    ASSERT_TRUE(site.ready()) << site.problem().toStdString();
    site.writeIni(site.siteIni());
    site.addPackages();
    QString error;
    ASSERT_TRUE(site.install(TkoShellTestSite::shippedPackages(), error)) << error.toStdString();
    ASSERT_TRUE(QFile::copy(QDir(binFolder()).filePath(QStringLiteral("koAdmin")), site.path(QStringLiteral("koAdmin"))));
    site.writeFile(QStringLiteral("skript.txt"), "");
    const int packages = int(TkoShellTestSite::shippedPackages().size());
    ASSERT_GT(packages, 2);

    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"), binFolder());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("PGHOST"), PgCluster::instance().socketDir());
    environment.insert(QStringLiteral("PGUSER"), PgCluster::instance().userName());
    // Only the program's own sessions log what they send, and when they end.
    environment.insert(QStringLiteral("PGOPTIONS"), QStringLiteral("-c log_statement=all -c log_disconnections=on"));
    environment.remove(QStringLiteral("KOLMAR_ADMIN_PASSWORD"));
    environment.remove(QStringLiteral("KOLMAR_ADMIN_PASSWORD_FILE"));

    const qint64 from = QFileInfo(PgCluster::instance().socketDir() + QStringLiteral("/server.log")).size();
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(home.path());
    process.start(site.path(QStringLiteral("koAdmin")), {QStringLiteral("skript.txt")});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    // Up to the login prompt: every package loaded, then the missing password ends the script.
    ASSERT_EQ(process.exitCode(), 1) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("KOLMAR_ADMIN_PASSWORD_FILE"))) << errors.toStdString();

    QMap<QString, QString> databaseOf;
    QStringList statements;
    for (const LoggedLine &line : serverLogFrom(from)) {
        static const QRegularExpression end(QStringLiteral("^disconnection: .* database=(\\S+)"));
        if (const QRegularExpressionMatch match = end.match(line.Text); match.hasMatch())
            databaseOf.insert(line.Session, match.captured(1));
        else if (line.Text.startsWith(QLatin1String("statement: ")))
            statements << line.Text.mid(11);
    }
    EXPECT_EQ(databaseOf.size(), 2) << "one session for each database";
    const QStringList databases = databaseOf.values();
    EXPECT_EQ(QSet<QString>(databases.begin(), databases.end()).size(), 2) << databases.join(' ').toStdString();
    ASSERT_FALSE(statements.isEmpty());
    for (const QString &sql : statements)
        EXPECT_FALSE(sql.contains(QLatin1String("information_schema"))) << sql.toStdString();
    int asked = 0;
    for (const QString &sql : statements)
        asked += asksTheCatalogue(sql) ? 1 : 0;
    EXPECT_LE(asked, 2) << "at most one look-up on each session, not one for each of the " << packages << " packages:\n"
                        << statements.join('\n').toStdString();
}
