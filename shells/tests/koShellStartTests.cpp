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
#include "koShellMain.h"
#include "PgCluster.h"
#include "koShellTestSite.h"

#include <frmShowMessage.h>
#include <koApplicationServices.h>
#include <koModuleManager.h>
#include <koMsgDisp.h>
#include <koProxyInfo.h>
#include <koResStrVisual.h>
#include <koSettingsStore.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Turns UTF-8 literals, such as resource strings and window titles with accented letters, into
// QString for comparison.
QString t(const char *aUtf8)
{
    return QString::fromUtf8(aUtf8);
}

// One login dialog as the person saw it.
struct SeenLogin
{
    // The text of the status label, empty on a first prompt and naming the failure on a retry.
    QString Status;
    // Read before anything is typed, so it shows what the program filled in itself.
    QString UserName;
    QString UserPass;
    QString Caption;
    // Whether the splash was still up when this login dialog appeared.
    bool SplashShown = false;
};

// Plays the person at the screen while a program runs.
class Person : public QObject
{
public:
    // Name and password typed into the login dialogs one after another; when none is left, "Storno".
    QList<QPair<QString, QString>> LoginAnswers;

    // One entry per login dialog, in the order they appeared.
    QList<SeenLogin> Logins;
    int ParametersDialogs = 0;
    QStringList Messages;
    QString MainWindowTitle;
    // Stays -1 unless a main window was seen while the module manager existed.
    int LoadedModules = -1;
    // Read at the same moment as LoadedModules, before the main window is closed.
    bool ScriptModeSeen = false;

    // Polls every 5 ms from whatever event loop is running, including the nested loops of modal
    // dialogs. Each tick handles at most one thing: a login, the parameters dialog, one message,
    // or the main window.
    Person()
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, &Person::Look);
        m_timer.start();
    }

private:
    void Look()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *login = qobject_cast<TfrmLogin *>(modal); login && login->isVisible())
            return AnswerLogin(login);
        if (auto *parameters = qobject_cast<TfrmSetCommProt *>(modal); parameters && parameters->isVisible()) {
            ++ParametersDialogs;
            // Storno closes the connection-parameters dialog; each occurrence is counted.
            QTest::mouseClick(parameters->btnStorno(), Qt::LeftButton);
            return;
        }
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *message = qobject_cast<TfrmShowMessage *>(widget);
            if (message && message->isVisible()) {
                // Messages are sought among all top-level widgets, not only the modal one. The
                // text is recorded before the first visible button, in TButton order, is clicked.
                Messages << message->lblText()->property("text").toString();
                for (int i = 0; i < TfrmShowMessage::ButtonCount; ++i) {
                    if (QPushButton *button = message->Button(TfrmShowMessage::TButton(i)); button->isVisible()) {
                        QTest::mouseClick(button, Qt::LeftButton);
                        return;
                    }
                }
            }
        }
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *main = qobject_cast<QMainWindow *>(widget);
            // The main window is closed only when no modal widget is active, so a dialog in front
            // of it is handled first. The title and module figures are taken before closing,
            // because the module manager is gone after the end.
            if (main && main->isVisible() && !modal) {
                MainWindowTitle = main->windowTitle();
                if (dmModuleManager) {
                    LoadedModules = dmModuleManager->koModuleManager()->GetModuleCount();
                    ScriptModeSeen = dmModuleManager->ScriptMode();
                }
                main->close();
                return;
            }
        }
    }

    void AnswerLogin(TfrmLogin *aLogin)
    {
        Logins.append({aLogin->lblUserLoginStatus()->text(), aLogin->dtUserName()->text(),
                       aLogin->dtUserPass()->text(), aLogin->windowTitle(), IsSplashShown()});
        // With no answers left, Storno is clicked, which lets a test end the program after a
        // refused login.
        if (LoginAnswers.isEmpty()) {
            QTest::mouseClick(aLogin->btnStorno(), Qt::LeftButton);
            return;
        }
        const auto [name, pass] = LoginAnswers.takeFirst();
        // The name field is cleared because the program may fill it in. The password field is not
        // cleared; on a retry it is expected to be empty already.
        aLogin->dtUserName()->clear();
        QTest::keyClicks(aLogin->dtUserName(), name);
        QTest::keyClicks(aLogin->dtUserPass(), pass);
        QTest::mouseClick(aLogin->btnOK(), Qt::LeftButton);
    }

    QTimer m_timer;
};

// Logs in as admin with the test site's password.
const QPair<QString, QString> Admin{QStringLiteral("admin"), QString::fromLatin1(TkoShellTestSite::AdminPassword)};

// The program folder and the settings store of one run, and the checks of an orderly end.
class ShellStart : public ::testing::TestWithParam<TestEngine>
{
protected:
    void SetUp() override
    {
        m_previousPresenter = koUseMessageDialog();
        // Each run uses a settings file of its own in the temporary folder.
        TkoSettingsStore::SetDefaultFileName(m_settings.filePath(QStringLiteral("settings.ini")));
        // Nothing of this machine's own database set-up may answer.
        m_previousPgHost = qgetenv("PGHOST");
        // PGHOST names a socket directory. The empty temporary folder leaves any connection that
        // falls back on it without a server. TearDown puts the old value back.
        qputenv("PGHOST", m_settings.path().toUtf8());
    }

    void TearDown() override
    {
        // Undoes SetUp and Site in turn: the program folder, the settings file, PGHOST and the
        // presenter.
        SetProgramFolder(QString());
        TkoSettingsStore::SetDefaultFileName(QString());
        qputenv("PGHOST", m_previousPgHost);
        koSetMessagePresenter(std::move(m_previousPresenter));
    }

    std::unique_ptr<TkoShellTestSite> Site(const QString &aPrefix, bool aInstall = true)
    {
        // A site that is not ready is returned as it is, so the test can skip with its reason.
        auto site = std::make_unique<TkoShellTestSite>(GetParam(), aPrefix);
        if (!site->ready())
            return site;
        site->writeIni(site->siteIni());
        site->addPackages();
        // Installs the shipped packages unless the test wants an empty site.
        if (aInstall) {
            QString error;
            EXPECT_TRUE(site->install(TkoShellTestSite::shippedPackages(), error)) << error.toStdString();
        }
        SetProgramFolder(site->folder());
        return site;
    }

    // The person plays along through its timer while the program runs.
    int Run(TkoShellKind aKind, const QStringList &aArguments, Person &)
    {
        // A run that would wait for ever fails instead.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            ADD_FAILURE() << "the program did not end";
            for (QWidget *widget : QApplication::topLevelWidgets())
                widget->close();
            // Closes every window and ends the running event loop with code 99 when the program
            // hangs. The guard stops when Run returns, since it is local.
            QCoreApplication::exit(99);
        });
        guard.start(60000);
        return koRunShell(aKind, aArguments);
    }

    // Everything the run made is gone: splash, progress window, data module, services, busy cursor.
    static void ExpectOrderlyEnd()
    {
        // Each of these globals must be back to null once the run has ended.
        EXPECT_EQ(dmModuleManager, nullptr);
        EXPECT_EQ(koAppServices, nullptr);
        EXPECT_EQ(koProxyInfo, nullptr);
        EXPECT_FALSE(IsSplashShown());
        EXPECT_EQ(frmTextProgress(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }

    QTemporaryDir m_settings;
    QByteArray m_previousPgHost;
    std::unique_ptr<TkoMessagePresenter> m_previousPresenter;
};

// Skips the test with the site's reason when the site could not be prepared for this engine.
#define SKIP_UNLESS_READY(site)                                                                                       \
    if (!(site)->ready())                                                                                             \
    GTEST_SKIP() << (site)->skipReason().toStdString()

TEST_P(ShellStart, BothProgramsStartWithEveryShippedModuleAndEndInOrder)
{
    const auto site = Site(QStringLiteral("both"));
    SKIP_UNLESS_READY(site);
    const struct
    {
        TkoShellKind Kind;
        const char *Title;
    } programs[] = {{TkoShellKind::Klient, "Kolmar - Klient"}, {TkoShellKind::Admin, "Kolmar - Admin"}};
    for (const auto &program : programs) {
        SCOPED_TRACE(program.Title);
        Person person;
        person.LoginAnswers = {Admin};
        EXPECT_EQ(Run(program.Kind, site->serverArguments(), person), 0);
        ASSERT_EQ(person.Logins.size(), 1);
        // On the first prompt there is no status text and no prefilled name.
        EXPECT_EQ(person.Logins[0].Status, QString());
        EXPECT_EQ(person.Logins[0].UserName, QString());
        EXPECT_EQ(person.Logins[0].Caption, t(program.Title));
        EXPECT_FALSE(person.Logins[0].SplashShown) << "the splash closes before the login dialog";
        EXPECT_EQ(person.MainWindowTitle, t(program.Title));
        // Every shipped package is loaded as a module.
        EXPECT_EQ(person.LoadedModules, TkoShellTestSite::shippedPackages().size());
        EXPECT_FALSE(person.ScriptModeSeen);
        EXPECT_TRUE(person.Messages.isEmpty()) << person.Messages.join('\n').toStdString();
        ExpectOrderlyEnd();
    }
}

TEST_P(ShellStart, AFailedLoginAsksAgainKeepingTheNameAndACancelledLoginEndsTheProgram)
{
    const auto site = Site(QStringLiteral("cancel"));
    SKIP_UNLESS_READY(site);
    Person person;
    // Only the wrong answer is given. The second prompt therefore gets Storno, which ends the
    // program with exit code 1.
    person.LoginAnswers = {{QStringLiteral("admin"), QStringLiteral("spatne")}};
    EXPECT_EQ(Run(TkoShellKind::Klient, site->serverArguments(), person), 1);
    ASSERT_EQ(person.Logins.size(), 2);
    EXPECT_EQ(person.Logins[1].Status, t(_STR_UserLoginStatusWrongNameOrPass));
    EXPECT_EQ(person.Logins[1].UserName, QStringLiteral("admin"));
    // The retry keeps the name but starts with an empty password.
    EXPECT_EQ(person.Logins[1].UserPass, QString());
    EXPECT_TRUE(person.MainWindowTitle.isEmpty());
    EXPECT_TRUE(person.Messages.isEmpty()) << person.Messages.join('\n').toStdString();
    ExpectOrderlyEnd();
}

TEST_P(ShellStart, AFailedConnectionShowsTheParametersDialogOnceAndEndsInOrder)
{
    // Nothing is installed, since no connection is ever made.
    const auto site = Site(QStringLiteral("noconn"), false);
    SKIP_UNLESS_READY(site);
    // A remote engine whose databases are nowhere to be found: the server named on the command line has no
    // socket, and every other transport fails as well.
    site->writeIni(QStringLiteral("[MAIN]\nUseRemoteServerEngine=1\nAliasNameData=nikde_data\nAliasNameInternal=nikde_internal\n"));
    for (const TkoShellKind kind : {TkoShellKind::Klient, TkoShellKind::Admin}) {
        Person person;
        person.LoginAnswers = {Admin};
        // The program is given a server at a socket path that does not exist.
        EXPECT_EQ(Run(kind, {QStringLiteral("server@") + site->path(QStringLiteral("zadny-soket"))}, person), 1);
        // The parameters dialog appears once and is closed with Storno. No login follows and the
        // program ends with 1.
        EXPECT_EQ(person.ParametersDialogs, 1);
        EXPECT_TRUE(person.Logins.isEmpty());
        EXPECT_TRUE(person.MainWindowTitle.isEmpty());
        ExpectOrderlyEnd();
    }
}

TEST_P(ShellStart, AnExceptionDuringTheStartIsShownOnceAndTheProgramEndsInOrder)
{
    const auto site = Site(QStringLiteral("raise"));
    SKIP_UNLESS_READY(site);
    // The login finds no users table: the engine's error leaves the login loop.
    site->exec(true, QStringLiteral("DROP TABLE tblSznUsers"));
    Person person;
    person.LoginAnswers = {Admin};
    EXPECT_EQ(Run(TkoShellKind::Klient, site->serverArguments(), person), 1);
    EXPECT_EQ(person.Logins.size(), 1);
    // The error is shown as exactly one message before the program ends with 1.
    EXPECT_EQ(person.Messages.size(), 1) << person.Messages.join('\n').toStdString();
    EXPECT_TRUE(person.MainWindowTitle.isEmpty());
    ExpectOrderlyEnd();
}

TEST_P(ShellStart, APackageThatFailsToLoadIsReportedAndSkipped)
{
    const auto site = Site(QStringLiteral("broken"));
    SKIP_UNLESS_READY(site);
    // The 18 bytes of this text match the Size registered for it below; the file is not a library.
    site->writeFile(QStringLiteral("Modules/koRozbity.so"), "toto neni knihovna");
    site->exec(true, QStringLiteral("INSERT INTO tblSznModulu (ID, File, Size) VALUES (?, ?, ?)"),
               {QStringLiteral("koRozbity"), QStringLiteral("koRozbity.so"), 18});
    // A second module is registered whose file does not exist at all.
    site->exec(true, QStringLiteral("INSERT INTO tblSznModulu (ID, File, Size) VALUES (?, ?, ?)"),
               {QStringLiteral("koChybi"), QStringLiteral("koChybi.so"), 1000});
    Person person;
    person.LoginAnswers = {Admin};
    EXPECT_EQ(Run(TkoShellKind::Klient, site->serverArguments(), person), 0);
    // Each bad module gives one message, expected in this order, and the start still succeeds.
    ASSERT_EQ(person.Messages.size(), 2) << person.Messages.join('\n').toStdString();
    EXPECT_TRUE(person.Messages[0].contains(QStringLiteral("koRozbity.so"))) << person.Messages[0].toStdString();
    EXPECT_TRUE(person.Messages[1].contains(QStringLiteral("koChybi.so"))) << person.Messages[1].toStdString();
    EXPECT_EQ(person.Logins.size(), 1);
    EXPECT_EQ(person.MainWindowTitle, t("Kolmar - Klient"));
    // Only the shipped modules count as loaded; the two bad ones are skipped.
    EXPECT_EQ(person.LoadedModules, TkoShellTestSite::shippedPackages().size());
    ExpectOrderlyEnd();
}

TEST_P(ShellStart, OnlyAnAdministratorLogsIntoTheAdministratorProgramWhileTheClientLetsEveryoneIn)
{
    const auto site = Site(QStringLiteral("onlyadmin"));
    SKIP_UNLESS_READY(site);
    site->addUser(QStringLiteral("ucitel"), QStringLiteral("ucitel1"), QStringLiteral("Učitelé"));
    const QPair<QString, QString> teacher{QStringLiteral("ucitel"), QStringLiteral("ucitel1")};

    {
        Person admin;
        // The teacher is refused by the administrator program, and admin logs in on the second
        // prompt.
        admin.LoginAnswers = {teacher, Admin};
        EXPECT_EQ(Run(TkoShellKind::Admin, site->serverArguments(), admin), 0);
        ASSERT_EQ(admin.Logins.size(), 2);
        EXPECT_EQ(admin.Logins[1].Status, t(_STR_UserLoginStatusWrongNameOrPass));
        EXPECT_EQ(admin.MainWindowTitle, t("Kolmar - Admin"));
    }
    Person klient;
    // The client takes the teacher on the first try.
    klient.LoginAnswers = {teacher};
    EXPECT_EQ(Run(TkoShellKind::Klient, site->serverArguments(), klient), 0);
    EXPECT_EQ(klient.Logins.size(), 1);
    EXPECT_EQ(klient.MainWindowTitle, t("Kolmar - Klient"));
    ExpectOrderlyEnd();
}

TEST_P(ShellStart, ScriptModeLogsTheAdministratorInWithoutAPerson)
{
    const auto site = Site(QStringLiteral("script"));
    SKIP_UNLESS_READY(site);
    // An empty script file.
    site->writeFile(QStringLiteral("skript.txt"), "");
    // The administrator's password reaches the script mode only through this variable, which is
    // removed after the run.
    qputenv("KOLMAR_ADMIN_PASSWORD", TkoShellTestSite::AdminPassword);
    // Script mode takes exactly one argument: the database server comes from the client's own settings.
    if (GetParam() == TestEngine::Postgres)
        qputenv("PGHOST", PgCluster::instance().socketDir().toUtf8());
    Person person;
    // Both the login and the messages have to happen without the Person; it is given no answers.
    EXPECT_EQ(Run(TkoShellKind::Admin, {QStringLiteral("skript.txt")}, person), 0);
    qunsetenv("KOLMAR_ADMIN_PASSWORD");
    EXPECT_TRUE(person.Logins.isEmpty());
    EXPECT_TRUE(person.Messages.isEmpty()) << person.Messages.join('\n').toStdString();
    ExpectOrderlyEnd();
}

// Every test runs once for SQLite and once for PostgreSQL, named after the engine.
INSTANTIATE_TEST_SUITE_P(Engines, ShellStart, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &aInfo) { return testEngineName(aInfo.param); });

} // namespace
