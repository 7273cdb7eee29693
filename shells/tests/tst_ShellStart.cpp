// Start-up and shut-down of koAdmin and koKlient, run in this process as the programs run them, with a person
// at the (offscreen) screen played by a timer: it answers the login dialog, closes the connection-parameters
// dialog and the message dialogs, and closes the main window.
#include "dmModuleManagerUnit.h"
#include "frmLoginUnit.h"
#include "frmSetCommProtUnit.h"
#include "frmSplashUnit.h"
#include "frmTextProgressUnit.h"
#include "koConstUnit.h"
#include "koMessageDialogPresenter.h"
#include "koResStrShell.h"
#include "koShellMain.h"
#include "koTestReady.h"
#include "PgCluster.h"
#include "koShellTestSite.h"
#include "shellTestTools.h"

#include <frmShowMessage.h>
#include <koApplicationServices.h>
#include <koErrorDialog.h>
#include <koLoginAndRights.h>
#include <koModuleManager.h>
#include <koMsgDisp.h>
#include <koProxyInfo.h>
#include <koProxyLoader.h>
#include <koResStrVisual.h>
#include <koSettingsStore.h>

#include <SqlConnection.h>

#include <QApplication>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// One login dialog as the person saw it.
struct SeenLogin
{
    // Text of the login status label when the dialog appeared; empty on a first attempt.
    QString Status;
    QString UserName;
    // What the password field held when the dialog appeared; the tests expect a retry to clear it.
    QString UserPass;
    QString Caption;
    // Whether the splash was still up when the login dialog appeared.
    bool SplashShown = false;
};

// Plays the person at the screen while a program runs.
class Person : public QObject
{
public:
    // Name and password typed into the login dialogs one after another; when none is left, "Storno".
    QList<QPair<QString, QString>> LoginAnswers;
    // Closes the main window once it is up (a script ends the program by itself).
    bool CloseMainWindow = true;

    // One entry per login dialog, in the order they appeared.
    QList<SeenLogin> Logins;
    // How many connection-parameters dialogs appeared; each is closed with its Storno button.
    int ParametersDialogs = 0;
    // Texts of the message dialogs, each taken just before the dialog is dismissed.
    QStringList Messages;
    // Set only when the person closes the main window, so an empty title means no main window was
    // reached.
    QString MainWindowTitle;
    // Starts true, so a test expecting false passes only if Look really compared the names.
    bool DisplayNameAppended = true;
    QString ProgramTitle;
    // Stays -1 unless the main window was closed while the data module existed.
    int LoadedModules = -1;
    bool ScriptModeSeen = false;
    // The module manager was the application services and the proxy loader the proxy settings.
    bool GlobalsSet = false;

    // Only the person made last acts: one person at the screen at a time.
    Person()
        : m_previous(s_current)
    {
        // The previous person is kept in m_previous and restored by the destructor, so persons
        // nest like a stack and must end in reverse order of creation.
        s_current = this;
        // Polls every 5 ms; the timer fires from the running event loop, including the loops of
        // modal dialogs, so the person acts while a dialog waits.
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, &Person::Look);
        m_timer.start();
    }

    ~Person() override { s_current = m_previous; }

private:
    void Look()
    {
        // An older person whose timer still runs does nothing while a newer one exists.
        if (s_current != this)
            return;
        // At most one action per tick, checked in this order: login dialog, parameters dialog,
        // message dialog, main window.
        QWidget *modal = QApplication::activeModalWidget();
        // Only a visible modal login dialog is answered; a hidden one is left alone.
        if (auto *login = qobject_cast<TfrmLogin *>(modal); login && login->isVisible())
            return AnswerLogin(login);
        if (auto *parameters = qobject_cast<TfrmSetCommProt *>(modal); parameters && parameters->isVisible()) {
            ++ParametersDialogs;
            QTest::mouseClick(parameters->btnStorno(), Qt::LeftButton);
            return;
        }
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *message = qobject_cast<TfrmShowMessage *>(widget);
            if (message && message->isVisible()) {
                // The label's text is read before the click, because the click closes the dialog.
                Messages << message->lblText()->property("text").toString();
                // Clicks the first visible button in index order, so a message dialog always gets
                // the answer of its lowest-index visible button.
                for (int i = 0; i < TfrmShowMessage::ButtonCount; ++i) {
                    if (QPushButton *button = message->Button(TfrmShowMessage::TButton(i)); button->isVisible()) {
                        QTest::mouseClick(button, Qt::LeftButton);
                        return;
                    }
                }
            }
        }
        // The main window is closed only while no modal widget is active, so a dialog over it is
        // handled first.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *main = qobject_cast<QMainWindow *>(widget);
            if (main && main->isVisible() && !modal && CloseMainWindow) {
                MainWindowTitle = main->windowTitle();
                // Qt appends a display name the program sets to every window title the window manager shows.
                DisplayNameAppended = QGuiApplication::applicationDisplayName() != QCoreApplication::applicationName();
                ProgramTitle = koApplicationTitle();
                // Module state can be read only while the data module exists.
                if (dmModuleManager) {
                    LoadedModules = dmModuleManager->koModuleManager()->GetModuleCount();
                    ScriptModeSeen = dmModuleManager->ScriptMode();
                    // True only if both globals point at the data module's own objects.
                    GlobalsSet = koAppServices == dmModuleManager->koModuleManager()
                                 && koProxyInfo == dmModuleManager->koProxyLoader();
                }
                // In an interactive run, closing the main window is what lets the program end.
                main->close();
                return;
            }
        }
    }

    void AnswerLogin(TfrmLogin *aLogin)
    {
        // Recorded before any typing, so the entry shows what the program itself had filled in.
        Logins.append({aLogin->lblUserLoginStatus()->text(), aLogin->dtUserName()->text(),
                       aLogin->dtUserPass()->text(), aLogin->windowTitle(), IsSplashShown()});
        // With no answers left the login is cancelled, which the tests expect to end the run with
        // 1.
        if (LoginAnswers.isEmpty()) {
            QTest::mouseClick(aLogin->btnStorno(), Qt::LeftButton);
            return;
        }
        // Answers are used in order: {teacher, Admin} tries the teacher first and the
        // administrator at the next dialog.
        const auto [name, pass] = LoginAnswers.takeFirst();
        // The name field is cleared first, because keyClicks appends and the program may have
        // filled in the previous name.
        aLogin->dtUserName()->clear();
        QTest::keyClicks(aLogin->dtUserName(), name);
        QTest::keyClicks(aLogin->dtUserPass(), pass);
        QTest::mouseClick(aLogin->btnOK(), Qt::LeftButton);
    }

    QTimer m_timer;
    Person *m_previous;
    // The newest living person; one pointer shared by all instances.
    static inline Person *s_current = nullptr;
};

const QPair<QString, QString> Admin{QStringLiteral("admin"), QString::fromLatin1(TkoShellTestSite::AdminPassword)};

// What a run of the shell changes for the whole process, set for one test and put back after it: the message
// dialog, the settings store (in aFolder) and the program folder. PGHOST points at aFolder, so that nothing of
// this machine's own database set-up may answer.
class ShellRunEnvironment
{
public:
    // The presenter handed back by koUseMessageDialog is kept so the destructor can put it back.
    explicit ShellRunEnvironment(const QString &aFolder)
        : m_previousPresenter(koUseMessageDialog())
        , m_previousPgHost(qgetenv("PGHOST"))
    {
        TkoSettingsStore::SetDefaultFileName(QDir(aFolder).filePath(QStringLiteral("settings.ini")));
        // PGHOST points at the settings folder, which holds no server socket.
        qputenv("PGHOST", aFolder.toUtf8());
    }
    // Undoes the constructor's changes, putting the presenter back last.
    ~ShellRunEnvironment()
    {
        SetProgramFolder(QString());
        TkoSettingsStore::SetDefaultFileName(QString());
        qputenv("PGHOST", m_previousPgHost);
        koSetMessagePresenter(std::move(m_previousPresenter));
    }

private:
    std::unique_ptr<TkoMessagePresenter> m_previousPresenter;
    QByteArray m_previousPgHost;
};

// The program folder and the settings store of one run, and the checks of an orderly end.
class ShellStart : public ::testing::TestWithParam<TestEngine>
{
protected:
    // Each test gets its own settings file; the optional lets the environment be built from
    // m_settings' path and be torn down in TearDown.
    void SetUp() override { m_environment.emplace(m_settings.path()); }
    void TearDown() override
    {
        // Removed in case a script run set it, so it cannot leak into the next test.
        qunsetenv("KOLMAR_ADMIN_PASSWORD");
        m_environment.reset();
    }

    // Ready for a run in script mode: an empty script skript.txt in the program folder and the administrator's
    // password in the environment. Script mode takes exactly one argument, so the database server comes from
    // the client's own settings: PGHOST at the test cluster for PostgreSQL.
    void PrepareScriptRun(const TkoShellTestSite &aSite)
    {
        aSite.writeFile(QStringLiteral("skript.txt"), "");
        qputenv("KOLMAR_ADMIN_PASSWORD", TkoShellTestSite::AdminPassword);
        // For PostgreSQL, PGHOST is turned from the settings folder to the test cluster, since a
        // script run takes no server argument.
        if (GetParam() == TestEngine::Postgres)
            qputenv("PGHOST", PgCluster::instance().socketDir().toUtf8());
    }

    // A site with the shipped packages in its Modules folder, installed unless aInstall is false; aFirst are
    // test packages linked in and installed before them.
    std::unique_ptr<TkoShellTestSite> Site(const QString &aPrefix, bool aInstall = true, const QStringList &aFirst = {})
    {
        auto site = std::make_unique<TkoShellTestSite>(GetParam(), aPrefix);
        // A site that is not ready is returned as it is, for KO_REQUIRE_READY to deal with.
        if (!site->ready())
            return site;
        site->writeIni(site->siteIni());
        site->addPackages();
        for (const QString &package : aFirst)
            site->addPackageFile(QStringLiteral(KOLMAR_SHELL_TEST_MODULES "/") + package);
        if (aInstall) {
            QStringList shipped = TkoShellTestSite::shippedPackages();
            // A test main module installed first leaves no room for the shipped one (the school records) and its
            // link module.
            if (!aFirst.isEmpty()) {
                shipped.removeAll(QStringLiteral("koEvidenceBase.so"));
                shipped.removeAll(QStringLiteral("koVyukaEvidenceLink.so"));
            }
            QString error;
            // aFirst goes before the shipped packages, so its packages are installed first.
            EXPECT_TRUE(site->install(aFirst + shipped, error)) << error.toStdString();
        }
        // The run finds its site through the program folder; ShellRunEnvironment clears it again
        // at the end.
        SetProgramFolder(site->folder());
        return site;
    }

    // The person plays along through its timer while the program runs.
    int Run(TkoShellKind aKind, const QStringList &aArguments, Person &)
    {
        // A run that would wait for ever fails instead.
        QTimer guard;
        guard.setSingleShot(true);
        // Closing every top-level window and exiting with 99 lets koRunShell return, so a stuck
        // run fails with 99 instead of hanging the suite.
        QObject::connect(&guard, &QTimer::timeout, [] {
            ADD_FAILURE() << "the program did not end";
            for (QWidget *widget : QApplication::topLevelWidgets())
                widget->close();
            QCoreApplication::exit(99);
        });
        guard.start(60000);
        // The program runs in this process; its event loop drives the person's timer, which is why
        // the Person parameter itself is not used.
        return koRunShell(aKind, aArguments);
    }

    // Everything the run made is gone: splash, progress window, data module, services, busy cursor.
    static void ExpectOrderlyEnd()
    {
        // Each global the run set up must be cleared again after it.
        EXPECT_EQ(dmModuleManager, nullptr);
        EXPECT_EQ(koAppServices, nullptr);
        EXPECT_EQ(koProxyInfo, nullptr);
        EXPECT_FALSE(IsSplashShown());
        EXPECT_EQ(frmTextProgress(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }

    QTemporaryDir m_settings;
    std::optional<ShellRunEnvironment> m_environment;
};

TEST_P(ShellStart, BothProgramsStartWithEveryShippedModuleAndEndInOrder)
{
    const auto site = Site(QStringLiteral("both"));
    KO_REQUIRE_READY(*site);
    const struct
    {
        TkoShellKind Kind;
        const char *Title;
    } programs[] = {{TkoShellKind::Klient, "Kolmar - Klient"}, {TkoShellKind::Admin, "Kolmar - Admin"}};
    // Static because the handler is a plain function pointer, so the lambda cannot capture
    // anything.
    static QStringList logged;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &aText) {
        logged << aText;
    });
    // Restores the previous handler however the test leaves the scope, including after a failed
    // ASSERT.
    const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
    for (const auto &program : programs) {
        SCOPED_TRACE(program.Title);
        logged.clear();
        Person person;
        person.LoginAnswers = {Admin};
        EXPECT_EQ(Run(program.Kind, site->serverArguments(), person), 0);
        ASSERT_EQ(person.Logins.size(), 1);
        // A first login shows no status and no name filled in.
        EXPECT_EQ(person.Logins[0].Status, QString());
        EXPECT_EQ(person.Logins[0].UserName, QString());
        EXPECT_EQ(person.Logins[0].Caption, t(program.Title));
        EXPECT_FALSE(person.Logins[0].SplashShown) << "the splash closes before the login dialog";
        EXPECT_EQ(person.MainWindowTitle, t(program.Title));
        EXPECT_FALSE(person.DisplayNameAppended) << "the title would read twice";
        EXPECT_EQ(person.ProgramTitle, t(program.Title));
        // Every shipped package must have been loaded as a module.
        EXPECT_EQ(person.LoadedModules, TkoShellTestSite::shippedPackages().size());
        EXPECT_FALSE(person.ScriptModeSeen);
        EXPECT_TRUE(person.GlobalsSet);
        // Zero, because closing the main window had already told the modules.
        EXPECT_EQ(logged.count(t(_STR_ModulesToldProgramEnds)), 0)
            << "closing the main window told them already";
        for (const QString &line : logged)
            EXPECT_FALSE(line.contains(QLatin1String("still in use"))) << line.toStdString();
        EXPECT_TRUE(person.Messages.isEmpty()) << person.Messages.join('\n').toStdString();
        ExpectOrderlyEnd();
    }
}

TEST_P(ShellStart, AFailedLoginAsksAgainKeepingTheNameAndACancelledLoginEndsTheProgram)
{
    const auto site = Site(QStringLiteral("cancel"));
    KO_REQUIRE_READY(*site);
    Person person;
    // One wrong password and then no answer left: the second dialog is cancelled and the run ends
    // with 1.
    person.LoginAnswers = {{QStringLiteral("admin"), QStringLiteral("spatne")}};
    EXPECT_EQ(Run(TkoShellKind::Klient, site->serverArguments(), person), 1);
    ASSERT_EQ(person.Logins.size(), 2);
    EXPECT_EQ(person.Logins[1].Status, t(_STR_UserLoginStatusWrongNameOrPass));
    EXPECT_EQ(person.Logins[1].UserName, QStringLiteral("admin"));
    // The name survives the failed attempt, but the password does not.
    EXPECT_EQ(person.Logins[1].UserPass, QString());
    EXPECT_TRUE(person.MainWindowTitle.isEmpty());
    EXPECT_TRUE(person.Messages.isEmpty()) << person.Messages.join('\n').toStdString();
    ExpectOrderlyEnd();
}

TEST_P(ShellStart, AFailedConnectionShowsTheParametersDialogOnceAndEndsInOrder)
{
    // Not installed: the run never reaches a database.
    const auto site = Site(QStringLiteral("noconn"), false);
    KO_REQUIRE_READY(*site);
    // A remote engine whose databases are nowhere to be found: the server named on the command line has no
    // socket, and every other transport fails as well.
    site->writeIni(QStringLiteral("[MAIN]\nUseRemoteServerEngine=1\nAliasNameData=nikde_data\nAliasNameInternal=nikde_internal\n"));
    for (const TkoShellKind kind : {TkoShellKind::Klient, TkoShellKind::Admin}) {
        Person person;
        person.LoginAnswers = {Admin};
        // A server given as name@path, where the path has no socket, so the connection fails.
        EXPECT_EQ(Run(kind, {QStringLiteral("server@") + site->path(QStringLiteral("zadny-soket"))}, person), 1);
        // Cancelling the parameters dialog once ends the run with 1, before any login dialog.
        EXPECT_EQ(person.ParametersDialogs, 1);
        EXPECT_TRUE(person.Logins.isEmpty());
        EXPECT_TRUE(person.MainWindowTitle.isEmpty());
        ExpectOrderlyEnd();
    }
}

TEST_P(ShellStart, AnExceptionDuringTheStartIsShownOnceAndTheProgramEndsInOrder)
{
    const auto site = Site(QStringLiteral("raise"));
    KO_REQUIRE_READY(*site);
    // The login finds no users table: the engine's error leaves the login loop.
    site->exec(true, QStringLiteral("DROP TABLE tblSznUsers"));
    Person person;
    person.LoginAnswers = {Admin};
    // The error ends the run with 1 after one login dialog and exactly one message.
    EXPECT_EQ(Run(TkoShellKind::Klient, site->serverArguments(), person), 1);
    EXPECT_EQ(person.Logins.size(), 1);
    EXPECT_EQ(person.Messages.size(), 1) << person.Messages.join('\n').toStdString();
    EXPECT_TRUE(person.MainWindowTitle.isEmpty());
    ExpectOrderlyEnd();
}

TEST_P(ShellStart, APackageThatFailsToLoadIsReportedAndSkipped)
{
    const auto site = Site(QStringLiteral("broken"));
    KO_REQUIRE_READY(*site);
    // A package file that is not a library, and a registered package whose file does not exist.
    site->writeFile(QStringLiteral("Modules/koRozbity.so"), "toto neni knihovna");
    site->exec(true, QStringLiteral("INSERT INTO tblSznModulu (ID, File, Size) VALUES (?, ?, ?)"),
               {QStringLiteral("koRozbity"), QStringLiteral("koRozbity.so"), 18});
    site->exec(true, QStringLiteral("INSERT INTO tblSznModulu (ID, File, Size) VALUES (?, ?, ?)"),
               {QStringLiteral("koChybi"), QStringLiteral("koChybi.so"), 1000});
    Person person;
    person.LoginAnswers = {Admin};
    // Neither package stops the start, so the run still ends with 0.
    EXPECT_EQ(Run(TkoShellKind::Klient, site->serverArguments(), person), 0);
    // One message for each package, in the order their rows were inserted.
    ASSERT_EQ(person.Messages.size(), 2) << person.Messages.join('\n').toStdString();
    EXPECT_TRUE(person.Messages[0].contains(QStringLiteral("koRozbity.so"))) << person.Messages[0].toStdString();
    EXPECT_TRUE(person.Messages[1].contains(QStringLiteral("koChybi.so"))) << person.Messages[1].toStdString();
    EXPECT_EQ(person.Logins.size(), 1);
    EXPECT_EQ(person.MainWindowTitle, t("Kolmar - Klient"));
    // The two failed packages are not counted among the loaded modules.
    EXPECT_EQ(person.LoadedModules, TkoShellTestSite::shippedPackages().size());
    ExpectOrderlyEnd();
}

TEST_P(ShellStart, OnlyAnAdministratorLogsIntoTheAdministratorProgramWhileTheClientLetsEveryoneIn)
{
    const auto site = Site(QStringLiteral("onlyadmin"));
    KO_REQUIRE_READY(*site);
    site->addUser(QStringLiteral("ucitel"), QStringLiteral("ucitel1"), QStringLiteral("Učitelé"));
    const QPair<QString, QString> teacher{QStringLiteral("ucitel"), QStringLiteral("ucitel1")};

    {
        Person admin;
        // The Admin kind refuses the teacher with the wrong-name-or-password status and accepts
        // the administrator at the second dialog.
        admin.LoginAnswers = {teacher, Admin};
        EXPECT_EQ(Run(TkoShellKind::Admin, site->serverArguments(), admin), 0);
        ASSERT_EQ(admin.Logins.size(), 2);
        EXPECT_EQ(admin.Logins[1].Status, t(_STR_UserLoginStatusWrongNameOrPass));
        EXPECT_EQ(admin.MainWindowTitle, t("Kolmar - Admin"));
    }
    Person klient;
    // The Klient kind lets the teacher in at the first dialog.
    klient.LoginAnswers = {teacher};
    EXPECT_EQ(Run(TkoShellKind::Klient, site->serverArguments(), klient), 0);
    EXPECT_EQ(klient.Logins.size(), 1);
    EXPECT_EQ(klient.MainWindowTitle, t("Kolmar - Klient"));
    ExpectOrderlyEnd();
}

TEST_P(ShellStart, ScriptModeLogsTheAdministratorInWithoutAPerson)
{
    const auto site = Site(QStringLiteral("script"));
    KO_REQUIRE_READY(*site);
    PrepareScriptRun(*site);
    Person person;
    // Left open, because a script ends the program by itself.
    person.CloseMainWindow = false;
    // The steps go to the script's log, here a file of the test's own.
    QTemporaryDir logFolder;
    const QString logFile = logFolder.filePath(QStringLiteral("skript.log"));
    // The log path is given for this run only and removed right after it.
    qputenv("KOLMAR_SCRIPT_LOG", QFile::encodeName(logFile));
    EXPECT_EQ(Run(TkoShellKind::Admin, {QStringLiteral("skript.txt")}, person), 0);
    qunsetenv("KOLMAR_SCRIPT_LOG");
    QFile log(logFile);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList logged = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The script ended the event loop with the main window open: the shut-down told the modules.
    EXPECT_EQ(logged.count(t(_STR_ModulesToldProgramEnds)), 1);
    // No login dialog: the script logged the administrator in by itself.
    EXPECT_TRUE(person.Logins.isEmpty());
    EXPECT_TRUE(person.Messages.isEmpty()) << person.Messages.join('\n').toStdString();
    ExpectOrderlyEnd();
}

// The administrator renamed its account: an unattended script still logs it in, as user 1.
TEST_P(ShellStart, ScriptModeLogsTheRenamedAdministratorIn)
{
    const auto site = Site(QStringLiteral("renamed"));
    KO_REQUIRE_READY(*site);
    PrepareScriptRun(*site);
    // The administrator's account, ID 1, gets another name; the script must still log in.
    site->exec(true, QStringLiteral("UPDATE tblSznUsers SET UserName = ? WHERE ID = 1"), {QStringLiteral("ředitel")});
    Person person;
    person.CloseMainWindow = false;
    EXPECT_EQ(Run(TkoShellKind::Admin, {QStringLiteral("skript.txt")}, person), 0);
    EXPECT_TRUE(person.Logins.isEmpty());
    EXPECT_TRUE(person.Messages.isEmpty()) << person.Messages.join('\n').toStdString();
    ExpectOrderlyEnd();
}

TEST_P(ShellStart, TheArgumentsDecideBetweenScriptModeAndAnInteractiveStart)
{
    const auto site = Site(QStringLiteral("args"));
    KO_REQUIRE_READY(*site);
    PrepareScriptRun(*site);
    QTemporaryDir elsewhere;
    // Creates an empty file outside the program folder.
    QFile(elsewhere.filePath(QStringLiteral("skript.txt"))).open(QIODevice::WriteOnly);
    // A relative path from the program folder that leads out of it, such as one starting with
    // "..".
    const QString outside = QDir(site->folder()).relativeFilePath(elsewhere.filePath(QStringLiteral("skript.txt")));
    const struct
    {
        const char *Name;
        QStringList Arguments;
        bool Script;
    } cases[] = {
        {"a script in the program folder", {QStringLiteral("skript.txt")}, true},
        {"no such file", {QStringLiteral("neni.txt")}, false},
        {"a script elsewhere given by its full path", {elsewhere.filePath(QStringLiteral("skript.txt"))}, false},
        {"a script elsewhere reached from the program folder", {outside}, false},
        {"a server as name and address", {QStringLiteral("server@") + site->path(QStringLiteral("zadny"))}, false},
        {"two arguments", {QStringLiteral("skript.txt"), QStringLiteral("navic")}, false},
    };
    for (const auto &aCase : cases) {
        SCOPED_TRACE(aCase.Name);
        Person person;
        person.LoginAnswers = {Admin};
        // Every case ends with 0: either the script runs, or the person logs in and closes the
        // main window.
        EXPECT_EQ(Run(TkoShellKind::Admin, aCase.Arguments, person), 0);
        EXPECT_EQ(person.Logins.size(), aCase.Script ? 0 : 1) << "only an interactive start shows the login dialog";
        ExpectOrderlyEnd();
    }
}

TEST_P(ShellStart, TheServerGivenAsNameAndAddressIsTriedFirst)
{
    const auto site = Site(QStringLiteral("nameaddr"));
    KO_REQUIRE_READY(*site);
    // Only PostgreSQL can be reached through a server argument.
    if (GetParam() == TestEngine::Sqlite)
        GTEST_SKIP() << "the embedded engine has no server";
    // PGHOST points nowhere: only the argument reaches the cluster.
    Person person;
    person.LoginAnswers = {Admin};
    // PGHOST still points at the settings folder, so only this argument can lead to the cluster.
    EXPECT_EQ(Run(TkoShellKind::Klient, {QStringLiteral("skola@") + PgCluster::instance().socketDir()}, person), 0);
    EXPECT_EQ(person.MainWindowTitle, t("Kolmar - Klient"));
    Person without;
    // Without an argument nothing reaches the cluster: the parameters dialog appears once and the
    // run ends with 1.
    EXPECT_EQ(Run(TkoShellKind::Klient, {}, without), 1);
    EXPECT_EQ(without.ParametersDialogs, 1);
}

// With a main module installed first, the splash shows its installed version and its logo while the other
// packages load, and the modules are told once that the program ends, however it ended.
class ShellWithMainModule : public ShellStart
{
protected:
    std::unique_ptr<TkoShellTestSite> MainSite(const QString &aPrefix)
    {
        // The test main module tstShellMain.so is installed before the shipped packages.
        auto site = Site(aPrefix, true, {QStringLiteral("tstShellMain.so")});
        // Events reads the lines back from this file; a missing file gives an empty list.
        if (site->ready())
            qputenv("KOLMAR_SHELL_TEST_LOG", site->path(QStringLiteral("udalosti.txt")).toUtf8());
        return site;
    }
    static QStringList Events(const TkoShellTestSite &aSite)
    {
        QFile log(aSite.path(QStringLiteral("udalosti.txt")));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    void TearDown() override
    {
        // Removed before the base class undoes the rest, so later tests write no events.
        qunsetenv("KOLMAR_SHELL_TEST_LOG");
        ShellStart::TearDown();
    }
};

TEST_P(ShellWithMainModule, TheSplashShowsTheMainModulesVersionAndLogoOnceItIsLoaded)
{
    const auto site = MainSite(QStringLiteral("mainsplash"));
    KO_REQUIRE_READY(*site);
    // The splash is shown before Start.
    ShowSplash(QStringLiteral("Klient"), QStringLiteral("2.20"));
    auto data = std::make_unique<TdmModuleManager>();
    dmModuleManager = data.get();
    data->Arguments = site->serverArguments();
    QString version;
    bool versionShown = false;
    bool logoShown = false;
    int logoWidth = 0;
    // The callback takes the place of the login dialog: it records the splash at the moment of
    // login and cancels, so Start returns false.
    data->koLoginAndRights()->OnUserGetLoginAndPass = [&](const QString &, QString &, QString &, bool &aCancelled) {
        TfrmSplash *splash = frmSplash();
        ASSERT_NE(splash, nullptr);
        version = splash->lblAppVersion()->text();
        versionShown = splash->lblAppVersion()->isVisible();
        logoShown = splash->imgProdukt()->isVisible();
        logoWidth = splash->imgProdukt()->pixmap().width();
        saveScreenshot(*splash, QStringLiteral("splash-main-module"));
        aCancelled = true;
    };
    EXPECT_FALSE(data->Start());
    // The data module is destroyed before the splash is closed.
    data.reset();
    CloseSplash();
    EXPECT_EQ(version, QStringLiteral("3.7"));
    EXPECT_TRUE(versionShown);
    EXPECT_TRUE(logoShown);
    // The expected width of the logo after it was fitted.
    EXPECT_EQ(logoWidth, 150) << "the logo is made to fit its place";
}

TEST_P(ShellWithMainModule, TheModulesAreToldOnceThatTheProgramEnds)
{
    const auto site = MainSite(QStringLiteral("mainend"));
    KO_REQUIRE_READY(*site);
    {
        Person person;
        person.LoginAnswers = {Admin};
        EXPECT_EQ(Run(TkoShellKind::Klient, site->serverArguments(), person), 0);
        // One ToBeDestroyed after the person closed the main window.
        EXPECT_EQ(Events(*site), QStringList{QStringLiteral("ToBeDestroyed")}) << "closing the main window";
    }
    // Removed between runs, so each run's events are checked on their own.
    QFile::remove(site->path(QStringLiteral("udalosti.txt")));
    {
        Person person;
        // No answers: the first login dialog is cancelled and the run ends with 1.
        person.LoginAnswers = {};
        EXPECT_EQ(Run(TkoShellKind::Klient, site->serverArguments(), person), 1);
        EXPECT_TRUE(Events(*site).isEmpty()) << "a program that did not start has no main window to close";
    }
    PrepareScriptRun(*site);
    {
        Person person;
        person.CloseMainWindow = false;
        EXPECT_EQ(Run(TkoShellKind::Admin, {QStringLiteral("skript.txt")}, person), 0);
        EXPECT_EQ(Events(*site), QStringList{QStringLiteral("ToBeDestroyed")}) << "a script that ended the program";
    }
}

// Each suite runs once for each engine, named by testEngineName.
INSTANTIATE_TEST_SUITE_P(Engines, ShellWithMainModule, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &aInfo) { return testEngineName(aInfo.param); });

INSTANTIATE_TEST_SUITE_P(Engines, ShellStart, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &aInfo) { return testEngineName(aInfo.param); });

// The system ini as the shell data module reads it, and what a start makes of it.
class SystemIni : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The program folder is set before the environment, whose destructor clears it again.
        SetProgramFolder(m_dir.path());
        m_environment.emplace(m_dir.path());
    }
    void TearDown() override { m_environment.reset(); }
    void writeIni(const char *aText)
    {
        QFile file(m_dir.filePath(QStringLiteral("Kolmar.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(aText);
    }

    QTemporaryDir m_dir;
    std::optional<ShellRunEnvironment> m_environment;
};

TEST_F(SystemIni, OnlyTheKeysOfTheEngineKindAreRead)
{
    const struct
    {
        const char *Name;
        const char *Ini; // none: no file
        bool Remote;
        const char *AliasNameData;
        const char *AliasNameInternal;
        const char *AliasData;     // relative to the program folder
        const char *AliasInternal;
    } cases[] = {
        {"missing file", nullptr, true, "Kolmar - Data", "Kolmar - Internal", "", ""},
        {"empty file", "", true, "Kolmar - Data", "Kolmar - Internal", "", ""},
        {"embedded with empty folders", "[MAIN]\nUseRemoteServerEngine=0\nAliasNameData=x\n", false, "", "", "", ""},
        {"embedded", "[main]\nuseremoteserverengine=0\nAliasData=D\nAliasInternal=/abs/I\n", false, "", "", "D", "/abs/I"},
        {"remote", "[MAIN]\nUseRemoteServerEngine=1\nAliasNameData=skola_data\nAliasNameInternal=skola_sys\nAliasData=D\n",
         true, "skola_data", "skola_sys", "", ""},
    };
    for (const auto &aCase : cases) {
        SCOPED_TRACE(aCase.Name);
        // Removed first, so a file of an earlier case cannot leak into this one.
        QFile::remove(m_dir.filePath(QStringLiteral("Kolmar.ini")));
        if (aCase.Ini)
            writeIni(aCase.Ini);
        TdmModuleManager data;
        const TkoSystemIni ini = data.ReadSystemIni();
        EXPECT_EQ(ini.UseRemoteServerEngine, aCase.Remote);
        EXPECT_EQ(ini.AliasNameData, t(aCase.AliasNameData));
        EXPECT_EQ(ini.AliasNameInternal, t(aCase.AliasNameInternal));
        const auto folder = [this](const char *aFolder) {
            // A relative folder is resolved against the program folder and cleaned, "/abs/I" stays
            // absolute, and an empty one gives an empty string.
            return *aFolder ? QDir::cleanPath(QDir(m_dir.path()).absoluteFilePath(t(aFolder))) : QString();
        };
        EXPECT_EQ(ini.AliasData, folder(aCase.AliasData));
        EXPECT_EQ(ini.AliasInternal, folder(aCase.AliasInternal));
    }
}

TEST_F(SystemIni, WithoutAFileTheProgramLooksForTheDefaultDatabasesOnAServerAndEndsInOrder)
{
    Person person;
    // Without an ini file, the start looks for a server, finds none, shows the parameters dialog
    // once and ends with 1.
    EXPECT_EQ(koRunShell(TkoShellKind::Klient, {}), 1);
    EXPECT_EQ(person.ParametersDialogs, 1);
    EXPECT_TRUE(person.Logins.isEmpty());
    EXPECT_EQ(dmModuleManager, nullptr);
    EXPECT_EQ(koAppServices, nullptr);
}

TEST_F(SystemIni, TheEmbeddedEngineWithEmptyFoldersSaysWhichSettingIsMissingAndEndsInOrder)
{
    // Embedded engine with no folders: one message naming AliasData, then the parameters dialog.
    writeIni("[MAIN]\nUseRemoteServerEngine=0\n");
    Person person;
    EXPECT_EQ(koRunShell(TkoShellKind::Admin, {}), 1);
    ASSERT_EQ(person.Messages.size(), 1) << person.Messages.join('\n').toStdString();
    EXPECT_TRUE(person.Messages[0].contains(QStringLiteral("AliasData"))) << person.Messages[0].toStdString();
    EXPECT_EQ(person.ParametersDialogs, 1);
    EXPECT_TRUE(person.Logins.isEmpty());
    EXPECT_EQ(dmModuleManager, nullptr);
    EXPECT_FALSE(IsSplashShown());
}

// The shell's own embedded database beside the framework's.
TEST_F(SystemIni, TheLocalDatabaseIsOpenedOnlyInAFolderThatExists)
{
    Person person;
    TdmModuleManager data;
    // A folder that does not exist gives null and exactly one message naming the path.
    EXPECT_EQ(data.GetLocalDatabase(m_dir.filePath(QStringLiteral("neni"))), nullptr);
    ASSERT_EQ(person.Messages.size(), 1);
    EXPECT_EQ(person.Messages[0], t("Složka \"%1\" neexistuje.").arg(m_dir.filePath(QStringLiteral("neni"))));
    SqlConnection *local = data.GetLocalDatabase(m_dir.path());
    ASSERT_NE(local, nullptr);
    // A second call with the same folder returns the same connection.
    EXPECT_EQ(data.GetLocalDatabase(m_dir.path()), local);
    local->execDirect(QStringLiteral("CREATE TABLE t (a INTEGER)"));
    // After CloseSaveDatabase the database file must exist in the folder.
    data.CloseSaveDatabase();
    EXPECT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("Kolmar - Local.sqlite"))));
}

} // namespace
