/*
 * Tests the set-up step that creates the embedded databases and the first administrator in a
 * program folder, its command-line parser, and the built koSetup program. Each test gets a fresh
 * temporary folder whose Kolmar.ini names relative database folders. run() drives TkoSetup there
 * and collects its info and error texts. The outcome is read back by connecting a
 * TkoDatabaseServer to the same folders, listing tblSznUsers and logging in through
 * TkoLoginAndRights restricted to the administrator. The password comes from a file or from an
 * environment variable named in TkoSetupOptions.
 */
#include "koResStrSetup.h"
#include "koSetupArgs.h"
#include "koSetupRun.h"

#include "SqlConnection.h"
#include "koDatabaseServer.h"
#include "koLoginAndRights.h"
#include "koResStrVisual.h"
#include "shellTestTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// An embedded (not remote) engine whose folders are relative, so the set-up must resolve them
// against the program folder.
const QString EmbeddedIni = QStringLiteral("[MAIN]\nUseRemoteServerEngine=0\nAliasData=Databaze/Data\nAliasInternal=Databaze/Internal\n");

// A temporary program folder with its Kolmar.ini; runs the set-up step there and looks at the result.
class SetupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // If the temporary folder cannot be made, the test stops here before anything is written.
        ASSERT_TRUE(m_dir.isValid());
        writeFile("Kolmar.ini", EmbeddedIni);
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }
    void writeFile(const QString &name, const QByteArray &content)
    {
        QFile file(path(name));
        // Truncate lets a test rewrite Kolmar.ini or heslo.txt with shorter content without
        // leftovers from the earlier text.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    void writeFile(const QString &name, const QString &content) { writeFile(name, content.toUtf8()); }

    int runWithPasswordFile(const QByteArray &content)
    {
        // Each call overwrites heslo.txt, so a second run reads only the new password.
        writeFile("heslo.txt", content);
        TkoSetupOptions options;
        options.PasswordFile = path("heslo.txt");
        return run(options);
    }
    int run(const TkoSetupOptions &options)
    {
        // Cleared per run, so the single-entry error lists compared in the tests hold only the
        // last run's messages.
        m_infos.clear();
        m_errors.clear();
        TkoSetup setup;
        setup.ProgramFolder = m_dir.path();
        setup.OnInfo = [this](const QString &text) { m_infos << text; };
        setup.OnError = [this](const QString &text) { m_errors << text; };
        return setup.Run(options);
    }

    // The set-up's databases, connected again as a shell connects them.
    std::unique_ptr<TkoDatabaseServer> openServer() const
    {
        auto server = std::make_unique<TkoDatabaseServer>();
        server->SetUseRemoteServerEngine(false);
        // Absolute paths to the folders the ini names relatively, the way a shell resolves them.
        server->AliasPathData = path("Databaze/Data");
        server->AliasPathSystem = path("Databaze/Internal");
        server->Connect();
        return server;
    }
    // Whether admin logs in with the password through the login prompt of the administrator program.
    bool adminLogsIn(const QString &password) const
    {
        auto server = openServer();
        // A folder set that cannot be connected counts as a failed login.
        if (!server->IsConnected())
            return false;
        TkoLoginAndRights login;
        login.SetDatabaseServer(server.get());
        login.AllowOnlyAdmin = true;
        int rounds = 0;
        login.OnUserGetLoginAndPass = [&](const QString &, QString &name, QString &pass, bool &cancelled) {
            // The first prompt gets the password (rounds is 0). The second prompt cancels (rounds
            // is 1), so a refused password ends the login instead of asking for ever.
            cancelled = rounds++ > 0;
            name = QStringLiteral("admin");
            pass = password;
        };
        // Success also requires the logged-in user to be ID 1, the first administrator.
        return login.Login() && login.GetCurrentUserID() == 1;
    }
    QStringList userRows() const
    {
        auto server = openServer();
        QStringList rows;
        // Each row becomes "ID name group hash", for example "1 admin 1 $argon2id$...", so whole
        // rows can be compared between runs.
        QSqlQuery q = server->Connection(true).select("SELECT ID, UserName, GroupID, UserPass FROM tblSznUsers ORDER BY ID");
        while (q.next())
            rows << QStringLiteral("%1 %2 %3 %4").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                                     q.value(3).toString());
        return rows;
    }

    QTemporaryDir m_dir;
    QStringList m_infos;
    QStringList m_errors;
};

TEST_F(SetupTest, CreatesTheFirstAdministratorWithAnArgon2idHashWhoCanLogIn)
{
    ASSERT_EQ(runWithPasswordFile("spravce-heslo\n"), koSetupOk) << m_errors.join('\n').toStdString();

    const QStringList rows = userRows();
    ASSERT_EQ(rows.size(), 1);
    // ID 1, name admin, group 1, and a stored value that is an Argon2id hash rather than the
    // password itself.
    EXPECT_TRUE(rows[0].startsWith("1 admin 1 $argon2id$")) << rows[0].toStdString();
    EXPECT_FALSE(rows[0].contains("spravce-heslo"));
    EXPECT_TRUE(adminLogsIn("spravce-heslo"));
    EXPECT_FALSE(adminLogsIn("jine-heslo"));
    EXPECT_TRUE(m_infos.contains(t(_STR_SetupAdminCreated)));
}

TEST_F(SetupTest, CreatesMissingDatabaseFoldersRelativeToTheProgramFolderForTheOwnerOnly)
{
    // A file without a final line break is accepted as well.
    ASSERT_EQ(runWithPasswordFile("spravce-heslo"), koSetupOk) << m_errors.join('\n').toStdString();

    for (const char *folder : {"Databaze", "Databaze/Data", "Databaze/Internal"}) {
        const QFileInfo info(path(folder));
        ASSERT_TRUE(info.isDir()) << folder;
        // Every group and other permission bit must be clear on each created folder.
        EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                        | QFile::WriteOther | QFile::ExeOther),
                  QFile::Permissions()) << folder;
    }
    // The internal database file itself exists under the name the server derives for the "Kolmar -
    // Internal" alias.
    EXPECT_TRUE(QFileInfo::exists(TkoDatabaseServer::EmbeddedFileName(path("Databaze/Internal"), "Kolmar - Internal")));
}

TEST_F(SetupTest, TheLineBreakEndingThePasswordFileIsNotPartOfThePassword)
{
    // The third case shows that only the first line counts: "heslo1234\nzbytek\n" gives the
    // password "heslo1234".
    for (const QByteArray &content : {QByteArray("heslo1234\n"), QByteArray("heslo1234\r\n"), QByteArray("heslo1234\nzbytek\n")}) {
        SCOPED_TRACE(content.toStdString());
        // Removing the databases makes each round create the administrator anew. Otherwise the
        // first round's administrator would be kept, as the next test shows.
        QDir(path("Databaze")).removeRecursively();
        ASSERT_EQ(runWithPasswordFile(content), koSetupOk) << m_errors.join('\n').toStdString();
        EXPECT_TRUE(adminLogsIn("heslo1234"));
        // The raw file content, line break included, must not work as the password.
        EXPECT_FALSE(adminLogsIn(QString::fromUtf8(content)));
    }
}

TEST_F(SetupTest, ASecondRunLeavesTheAdministratorUnchanged)
{
    // The second run here uses a different password, which must be ignored.
    ASSERT_EQ(runWithPasswordFile("prvni-heslo\n"), koSetupOk);
    const QStringList before = userRows();

    EXPECT_EQ(runWithPasswordFile("druhe-heslo\n"), koSetupOk);
    EXPECT_TRUE(m_infos.contains(t(_STR_SetupAdminExists)));
    EXPECT_TRUE(m_errors.isEmpty());
    EXPECT_EQ(userRows(), before);
    EXPECT_TRUE(adminLogsIn("prvni-heslo"));
    EXPECT_FALSE(adminLogsIn("druhe-heslo"));

    // Once the administrator exists no password is needed at all: nothing is asked.
    EXPECT_EQ(run(TkoSetupOptions()), koSetupOk);
    // The run without any password source leaves the same rows.
    EXPECT_EQ(userRows(), before);
}

TEST_F(SetupTest, APasswordBelowTheLoginMinimumIsRefusedAndNothingIsCreated)
{
    // Three characters are refused. The later run with four is accepted, which also shows that the
    // refused run left nothing behind that blocks a new attempt.
    EXPECT_EQ(runWithPasswordFile("abc\n"), koSetupError);
    EXPECT_EQ(m_errors, QStringList{t(_STR_AdminPasswordTooShort)});
    EXPECT_TRUE(userRows().isEmpty());

    EXPECT_EQ(runWithPasswordFile("abcd\n"), koSetupOk);
}

TEST_F(SetupTest, AMissingPasswordSourceIsReportedAndNothingIsCreated)
{
    TkoSetupOptions options;
    options.PasswordFile = path("zadny-soubor.txt");
    EXPECT_EQ(run(options), koSetupError);
    // The error names the missing file's path.
    EXPECT_EQ(m_errors, QStringList{t(_STR_PasswordFileNotRead).arg(options.PasswordFile)});

    options = TkoSetupOptions();
    // A variable name expected to be unset in the test environment.
    options.PasswordEnv = QStringLiteral("KOLMAR_TEST_UNSET_PASSWORD_VARIABLE");
    EXPECT_EQ(run(options), koSetupError);
    EXPECT_EQ(m_errors, QStringList{t(_STR_PasswordEnvMissing).arg(options.PasswordEnv)});

    // A file holding only a line break yields an empty password, which is refused.
    EXPECT_EQ(runWithPasswordFile("\n"), koSetupError);
    EXPECT_TRUE(userRows().isEmpty());
}

TEST_F(SetupTest, AnEmptyOrMissingFolderSettingFailsWithAMessage)
{
    // An empty AliasData, a missing AliasInternal, and both missing. In the last case AliasData is
    // the one reported.
    const struct { const char *ini; const char *key; } cases[] = {
        {"[MAIN]\nUseRemoteServerEngine=0\nAliasData=\nAliasInternal=Databaze/Internal\n", "AliasData"},
        {"[MAIN]\nUseRemoteServerEngine=0\nAliasData=Databaze/Data\n", "AliasInternal"},
        {"[MAIN]\nUseRemoteServerEngine=0\n", "AliasData"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ini);
        writeFile("Kolmar.ini", QString::fromUtf8(c.ini));
        EXPECT_EQ(runWithPasswordFile("spravce-heslo\n"), koSetupError);
        EXPECT_EQ(m_errors, QStringList{t(_STR_SetupFolderNotSet).arg(path("Kolmar.ini"), QString::fromLatin1(c.key))});
        // The settings are checked before any folder is made.
        EXPECT_FALSE(QFileInfo::exists(path("Databaze")));
    }
}

TEST_F(SetupTest, AnIniNamedOnTheCommandLineMustExist)
{
    TkoSetupOptions options;
    options.IniFileName = path("jiny.ini");
    EXPECT_EQ(run(options), koSetupError);
    EXPECT_EQ(m_errors, QStringList{t(_STR_SetupIniMissing).arg(path("jiny.ini"))});
}

TEST(SetupArgs, CommandLinesAreReadOrRefusedAsUsageErrors)
{
    // Both "--opt value" and "--opt=value" forms are accepted. A missing value, an option given as
    // a value, an empty value after "=", both password sources, a repeated option, an unknown
    // option and a bare argument are all refused.
    const struct { QStringList args; bool ok; QString ini, file, env; } cases[] = {
        {{}, true, {}, {}, {}},
        {{"--ini", "a.ini", "--password-file", "p.txt"}, true, "a.ini", "p.txt", {}},
        {{"--password-env=HESLO", "--ini=b.ini"}, true, "b.ini", {}, "HESLO"},
        {{"--password-file"}, false, {}, {}, {}},
        {{"--ini", "--password-env", "HESLO"}, false, {}, {}, {}},
        {{"--ini="}, false, {}, {}, {}},
        {{"--password-file", "p.txt", "--password-env", "HESLO"}, false, {}, {}, {}},
        {{"--ini", "a.ini", "--ini", "b.ini"}, false, {}, {}, {}},
        {{"--heslo", "tajne"}, false, {}, {}, {}},
        {{"a.ini"}, false, {}, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        TkoSetupOptions options;
        QString error;
        EXPECT_EQ(koParseSetupArgs(c.args, options, error), c.ok);
        // An error text is set exactly when parsing fails.
        EXPECT_EQ(error.isEmpty(), c.ok);
        if (c.ok) {
            EXPECT_EQ(QStringList({options.IniFileName, options.PasswordFile, options.PasswordEnv}),
                      QStringList({c.ini, c.file, c.env}));
        }
    }
}

// The built program, on an ini of its own (the program folder's databases stay untouched).
TEST_F(SetupTest, TheProgramTakesThePasswordFromAnEnvironmentVariable)
{
    // The folder of the built programs, taken from a macro the build defines.
    const QString binDir = QStringLiteral(KOLMAR_BIN_DIR_PATH);
    // Absolute folder paths, so the program's databases land in this test's temporary folder,
    // where adminLogsIn looks for them.
    writeFile("vlastni.ini", QStringLiteral("[MAIN]\nUseRemoteServerEngine=0\nAliasData=%1\nAliasInternal=%2\n")
                                 .arg(path("Databaze/Data"), path("Databaze/Internal")));
    auto runProgram = [&](const QStringList &args, QString &out) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The password is passed only through this variable, named on the command line.
        env.insert("KOLMAR_TEST_ADMIN_HESLO", "heslo-z-prostredi");
        process.setProcessEnvironment(env);
        process.start(QDir(binDir).filePath("koSetup"), args);
        // Closing standard input means any attempt by the program to read it ends at once rather
        // than waiting.
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60000));
        // Both streams are joined, so a message is found whichever stream it was written to.
        out = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
        // An abnormal exit yields -1 instead of an exit code.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    const QStringList args{"--ini", path("vlastni.ini"), "--password-env", "KOLMAR_TEST_ADMIN_HESLO"};
    QString out;

    EXPECT_EQ(runProgram(args, out), koSetupOk) << out.toStdString();
    EXPECT_TRUE(out.contains(t(_STR_SetupAdminCreated))) << out.toStdString();
    EXPECT_TRUE(adminLogsIn("heslo-z-prostredi"));

    // The same arguments a second time find the administrator already there.
    EXPECT_EQ(runProgram(args, out), koSetupOk) << out.toStdString();
    EXPECT_TRUE(out.contains(t(_STR_SetupAdminExists))) << out.toStdString();

    // An unknown option gives the usage-error exit code and a message naming the option.
    EXPECT_EQ(runProgram({"--nezname"}, out), koSetupUsageError);
    EXPECT_TRUE(out.contains(t(_STR_SetupUnknownArgument).arg("--nezname"))) << out.toStdString();
}

} // namespace
