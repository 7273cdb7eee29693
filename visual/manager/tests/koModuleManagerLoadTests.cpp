// Loading the installed packages, login, logout and shut-down orders.
#include "koTestReady.h"
#include "managerTestKit.h"

#include <koException.h>
#include <koResStrVisual.h>

namespace {

// This file's own counter, with the "mload" prefix, for a new database per test.
int g_databaseNumber = 0;

class ManagerLoadTest : public ::testing::TestWithParam<TestEngine>
{
protected:
    void SetUp() override
    {
        m_kit = std::make_unique<ManagerTestKit>(GetParam(), QStringLiteral("mload%1").arg(++g_databaseNumber));
        KO_REQUIRE_READY(*m_kit);
    }

    ManagerTestKit &kit() { return *m_kit; }
    TkoModuleManager &manager() { return m_kit->manager(); }
    std::unique_ptr<ManagerTestKit> m_kit;
};

// Keeps the text before the first ':' of each event line. For example, "tstMain:login:1" gives
// "tstMain"; a line without ':' is kept whole.
QStringList modulesOf(const QStringList &aLines)
{
    QStringList modules;
    for (const QString &line : aLines)
        modules.append(line.section(QLatin1Char(':'), 0, 0));
    return modules;
}

// The order in which the tests record the packages, which is the expected load order.
const QStringList kInstallOrder{QStringLiteral("tstStandard"), QStringLiteral("tstExtender"),
                                        QStringLiteral("tstMain")};

} // namespace

TEST_P(ManagerLoadTest, PackagesLoadInInstallOrderNotInTheOrderOfIDOrFile)
{
    // Install order: standard, extender, main. ID order: main, standard, extender. File order: extender,
    // main, standard.
    kit().recordPackage(QStringLiteral("b"), ManagerTestKit::packageFile(QStringLiteral("tstStandard")));
    // The first arguments, b, c and a, make the ID order differ from the recording order.
    kit().recordPackage(QStringLiteral("c"), ManagerTestKit::packageFile(QStringLiteral("tstExtender")));
    kit().recordPackage(QStringLiteral("a"), ManagerTestKit::packageFile(QStringLiteral("tstMain")));
    QStringList infos;
    manager().OnUpdateInitializationInfo = [&](TkoModuleManager *, const QString &aInfo) { infos.append(aInfo); };
    kit().queueLogin(QStringLiteral("admin"), QStringLiteral("tajne1"));

    // Initialize loads the packages and then performs the queued login. Every module gets login
    // with user 1, in load order.
    ASSERT_TRUE(manager().Initialize());

    EXPECT_EQ(modulesOf(kit().events(QStringLiteral("created"))), kInstallOrder);
    EXPECT_EQ(kit().events(QStringLiteral("login")),
              (QStringList{"tstStandard:login:1", "tstExtender:login:1", "tstMain:login:1"}));
    EXPECT_EQ(manager().GetModuleCount(), 3);
    EXPECT_EQ(manager().GetMainModuleName(), QStringLiteral("tstMain"));
    EXPECT_EQ(infos.first(), QString::fromUtf8(_STR_INIT_LoadingModules));
    EXPECT_TRUE(infos.contains(QString::fromUtf8(_STR_INIT_LoadingModule).arg("tstMain.so")));
    EXPECT_TRUE(kit().shown().isEmpty()) << qPrintable(kit().shownTexts().join('\n'));
}

TEST_P(ManagerLoadTest, ShutDownLogsOutInLoadOrderAndDestroysLastLoadedFirst)
{
    kit().recordPackage(QStringLiteral("b"), ManagerTestKit::packageFile(QStringLiteral("tstStandard")));
    kit().recordPackage(QStringLiteral("c"), ManagerTestKit::packageFile(QStringLiteral("tstExtender")));
    kit().recordPackage(QStringLiteral("a"), ManagerTestKit::packageFile(QStringLiteral("tstMain")));
    kit().queueLogin(QStringLiteral("admin"), QStringLiteral("tajne1"));
    ASSERT_TRUE(manager().Initialize());

    // Modules are told they are about to be destroyed in reverse load order. Finalize then logs
    // them out in load order, destroys them in reverse, disconnects the server and clears the user
    // to -1.
    manager().TriggerToBeDestroyed();
    manager().Finalize();

    QStringList reversed = kInstallOrder;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(modulesOf(kit().events(QStringLiteral("toBeDestroyed"))), reversed);
    EXPECT_EQ(kit().events(QStringLiteral("logout")),
              (QStringList{"tstStandard:logout:1", "tstExtender:logout:1", "tstMain:logout:1"}));
    EXPECT_EQ(modulesOf(kit().events(QStringLiteral("destroyed"))), reversed);
    EXPECT_EQ(manager().GetModuleCount(), 0);
    EXPECT_FALSE(kit().server().IsConnected());
    EXPECT_EQ(kit().login().GetCurrentUserID(), -1);
}

TEST_P(ManagerLoadTest, LogoutWithNobodyLoggedInStillTellsEveryModuleWithUserMinusOne)
{
    kit().recordPackage(QStringLiteral("tstMain"), ManagerTestKit::packageFile(QStringLiteral("tstMain")));
    kit().recordPackage(QStringLiteral("tstExtender"), ManagerTestKit::packageFile(QStringLiteral("tstExtender")));
    manager().LoadModulePackages();

    // With nobody logged in, each module still gets a logout, with user -1.
    manager().Logout();

    EXPECT_EQ(kit().events(QStringLiteral("logout")), (QStringList{"tstMain:logout:-1", "tstExtender:logout:-1"}));
}

TEST_P(ManagerLoadTest, AMissingPackageIsReportedAndTheOthersLoad)
{
    kit().recordPackage(QStringLiteral("tstMain"), ManagerTestKit::packageFile(QStringLiteral("tstMain")));
    // A record for a file that does not exist sits between two real ones. It shows one "msg"
    // message with the full path, and the packages on either side still load.
    manager().AddModuleIntoSzn(QStringLiteral("gone"), QStringLiteral("gone.so"), 100);
    kit().recordPackage(QStringLiteral("tstExtender"), ManagerTestKit::packageFile(QStringLiteral("tstExtender")));

    manager().LoadModulePackages();

    EXPECT_EQ(manager().GetModuleCount(), 2);
    ASSERT_EQ(kit().shown().size(), 1);
    EXPECT_EQ(kit().shown().at(0).Kind, QStringLiteral("msg"));
    EXPECT_EQ(kit().shown().at(0).Text,
              QString::fromUtf8(_STR_FileNotFound).arg(manager().BuildFullModuleFileName("gone.so")));
}

TEST_P(ManagerLoadTest, UnloadingEverythingAndLoadingAgainRegistersEveryModuleAgain)
{
    kit().recordPackage(QStringLiteral("tstMain"), ManagerTestKit::packageFile(QStringLiteral("tstMain")));
    kit().recordPackage(QStringLiteral("tstExtender"), ManagerTestKit::packageFile(QStringLiteral("tstExtender")));
    manager().LoadModulePackages();
    manager().UnloadModulePackages();
    ASSERT_EQ(manager().GetModuleCount(), 0);

    manager().LoadModulePackages();

    EXPECT_EQ(manager().GetModuleCount(), 2);
    // Every module is created again, so the list holds four "created" events.
    EXPECT_EQ(kit().events(QStringLiteral("created")),
              (QStringList{"tstMain:created", "tstExtender:created", "tstMain:created", "tstExtender:created"}));
    // Twice(21) returns 42, which shows the functions are registered again after the reload.
    EXPECT_EQ(manager().CallIntegerFunction(nullptr, QStringLiteral("tstMain"), QStringLiteral("Twice"),
                                            {TkoArg::integer(21)}),
              42);
}

TEST_P(ManagerLoadTest, APackageWhoseSizeDiffersIsRefusedUnlessDebug)
{
    const QString file = ManagerTestKit::packageFile(QStringLiteral("tstMain"));
    const QString fullName = manager().BuildFullModuleFileName(file);
    const qint64 size = TkoModuleManager::GetFileSize(fullName);
    // The stored size is one byte more than the file. For a file of N bytes, the warning carries
    // the full path, N+1 and N.
    manager().AddModuleIntoSzn(QStringLiteral("tstMain"), file, size + 1);

    manager().LoadModulePackages();

    EXPECT_EQ(manager().GetModuleCount(), 0);
    ASSERT_EQ(kit().shown().size(), 1);
    EXPECT_EQ(kit().shown().at(0).Type, mtWarning);
    EXPECT_EQ(kit().shown().at(0).Text,
              QString::fromUtf8(_STR_FileIncorrectSize).arg(fullName).arg(size + 1).arg(size));

    // With Debug set, the size check no longer refuses the package, and it loads.
    manager().Debug = true;
    manager().LoadModulePackages();
    EXPECT_EQ(manager().GetModuleCount(), 1);
}

TEST_P(ManagerLoadTest, AStoredFileNameThatIsNotAPlainNameIsRefused)
{
    const QStringList names{QStringLiteral("../manager-modules/tstMain.so"),
                            QString::fromUtf8(KOLMAR_MANAGER_TEST_MODULES) + QStringLiteral("/tstMain.so"),
                            QStringLiteral("sub/tstMain.so"), QStringLiteral(".."), QStringLiteral("a\\tstMain.so")};
    // Each of these rows stores a size of 0. Debug is set so that the size check is not what stops
    // them.
    for (const QString &name : names)
        manager().AddModuleIntoSzn(QStringLiteral("tstMain"), name, 0);
    manager().Debug = true;

    manager().LoadModulePackages();

    EXPECT_EQ(manager().GetModuleCount(), 0);
    // One message per stored name and no events at all, so none of these packages was loaded.
    EXPECT_EQ(kit().shown().size(), names.size());
    EXPECT_TRUE(kit().events().isEmpty());
}

TEST_P(ManagerLoadTest, FaultyPackagesAreSkippedAndTheRestLoad)
{
    // tstThrows fails in its constructor, tstNothing registers no module, and tstTwice registers
    // two classes, of which the second is refused.
    for (const QString target : {"tstThrows", "tstNothing", "tstTwice", "tstMain"})
        kit().recordPackage(target, ManagerTestKit::packageFile(target));

    manager().LoadModulePackages();

    // No login took place, so the user is still -1.
    EXPECT_EQ(kit().login().GetCurrentUserID(), -1);
    QStringList loaded;
    for (TkoCustomModule *module : manager().koModuleCollection().Modules())
        loaded.append(module->objectName());
    EXPECT_EQ(loaded, (QStringList{"tstTwiceFirst", "tstMain"}));
    // The failing constructor is reported with its own message, the second class of a package is refused,
    // a package without a module goes silently.
    EXPECT_EQ(kit().shownTexts(),
              (QStringList{QStringLiteral("Modul tstThrows nelze vytvořit."),
                           QString::fromUtf8(_STR_SecondModuleRegistration)
                               .arg(manager().BuildFullModuleFileName("tstTwice.so"), "TstTwiceSecond")}));
    // The package without a module is still finalized.
    EXPECT_TRUE(kit().events().contains("tstNothing:finalize"));
    EXPECT_FALSE(kit().events().contains("tstTwiceSecond:created"));
    // After loading, the current-module info is reset to no module and not registered.
    EXPECT_TRUE(manager().CurrentModuleInfo().Module == nullptr);
    EXPECT_FALSE(manager().CurrentModuleInfo().Registered);
}

TEST_P(ManagerLoadTest, ASecondModuleOfTheSameNameIsRefusedAndTheFirstStays)
{
    kit().recordPackage(QStringLiteral("tstMain"), ManagerTestKit::packageFile(QStringLiteral("tstMain")));
    // The same package is recorded twice, so its module's name is already loaded on the second
    // load.
    kit().recordPackage(QStringLiteral("tstMain"), ManagerTestKit::packageFile(QStringLiteral("tstMain")));

    manager().LoadModulePackages();

    EXPECT_EQ(manager().GetModuleCount(), 1);
    EXPECT_EQ(kit().shownTexts(), QStringList{QString::fromUtf8(_STR_ModuleNameAlreadyLoaded).arg("tstMain")});
    // Only the second copy is destroyed at load time. Unloading destroys the first, which makes
    // two "destroyed" events in all.
    EXPECT_EQ(kit().events(QStringLiteral("destroyed")), QStringList{"tstMain:destroyed"});
    EXPECT_TRUE(manager().CallBooleanFunction(nullptr, QStringLiteral("tstMain"), QStringLiteral("IsTrue"), {}));

    manager().UnloadModulePackages();
    EXPECT_EQ(kit().events(QStringLiteral("destroyed")), (QStringList{"tstMain:destroyed", "tstMain:destroyed"}));
}

TEST_P(ManagerLoadTest, AnEmptyInstallationGoesStraightToTheLogin)
{
    // No login is queued, so the prompt cancels and Initialize returns false. The second call uses
    // the queued login and reaches user 1 with no modules.
    EXPECT_FALSE(manager().Initialize()); // the prompt cancels
    kit().queueLogin(QStringLiteral("admin"), QStringLiteral("tajne1"));
    EXPECT_TRUE(manager().Initialize());
    EXPECT_EQ(manager().GetModuleCount(), 0);
    EXPECT_EQ(manager().GetCurrentUserID(), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, ManagerLoadTest, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &info) { return testEngineName(info.param); });

// Without a server, Initialize throws the no-server text. With a server but no login component, it
// throws the no-login text.
TEST(ModuleManagerWiring, InitializeNeedsAServerAndALoginComponent)
{
    TkoModuleManager manager;
    try {
        manager.Initialize();
        FAIL() << "no exception";
    } catch (const koException &error) {
        EXPECT_EQ(error.Message(), QString::fromUtf8(_STR_NotServerAssigned));
    }
    TkoDatabaseServer server;
    manager.SetDatabaseServer(&server);
    try {
        manager.Initialize();
        FAIL() << "no exception";
    } catch (const koException &error) {
        EXPECT_EQ(error.Message(), QString::fromUtf8(_STR_NotLoginAndRightsAssigned));
    }
}

TEST(ModuleManagerWiring, OnlyPlainFileNamesArePackageNames)
{
    EXPECT_TRUE(TkoModuleManager::IsPlainFileName(QStringLiteral("koVyuka.so")));
    // "..koVyuka.so" is accepted: it contains no separator, and it is neither "." nor "..".
    EXPECT_TRUE(TkoModuleManager::IsPlainFileName(QStringLiteral("..koVyuka.so")));
    // Refused: the empty name, "." and "..", names with either kind of slash, and a name with a
    // drive-style colon.
    for (const char *name : {"", ".", "..", "../koVyuka.so", "/opt/koVyuka.so", "a/b.so", "a\\b.so", "C:x.so"})
        EXPECT_FALSE(TkoModuleManager::IsPlainFileName(QString::fromUtf8(name))) << name;
}
