// Installing and removing module packages: the kind and link rules, tables, groups and the record.
#include "koTestReady.h"
#include "managerTestKit.h"

#include <koDefinitionFile.h>
#include <koException.h>
#include <koResStrVisual.h>

#include <SqlConnection.h>

#include <functional>

namespace {

// A module made from a definition text, named as the rules look it up.
std::unique_ptr<TkoCustomModule> moduleOf(const QString &aName, const QString &aKind, const QString &aVersion,
                                          const QString &aLinks = QStringLiteral("[]"))
{
    // Fills %1 to %4 in a single multi-argument arg() call, so text inside one argument is not
    // substituted again. The definition's module field gets a "T" before the name.
    const QString json = QStringLiteral(R"({"module": "T%1", "kind": "%2", "version": "%3", "links": %4})")
                             .arg(aName, aKind, aVersion, aLinks);
    auto module = TkoDefinitionFile::Load(json.toUtf8(), aName);
    // The cases link to "koEvidence" while the definition says "TkoEvidence", and they expect a
    // match, so the rules go by this given name rather than the module field.
    module->setObjectName(aName);
    return module;
}

// Builds a one-element link array. aRequired false makes the link optional, and the cases expect
// an optional link to a missing module to be accepted.
QString requiredLink(const QString &aKind, const QString &aModule, const QString &aVersion, bool aRequired = true)
{
    return QStringLiteral(R"([{"kind": "%1", "name": "link1", "module": "%2", "moduleVersion": "%3", "required": %4}])")
        .arg(aKind, aModule, aVersion, aRequired ? QStringLiteral("true") : QStringLiteral("false"));
}

// Each Loaded entry is split on spaces into name, kind and version. Fits is what
// koCheckInstallRules must return for the candidate.
struct RuleCase
{
    const char *Title;
    QStringList Loaded; // "name kind version"
    QString Kind;
    QString Links;
    bool Fits;
};

} // namespace

// The version cases compare major, then minor, as integers. For example, 1.35 is (1,35) and 1.4 is
// (1,4): the majors tie and 35 > 4, so the link is met, while 1.35 against a needed 2.0 fails
// because 1 < 2.
TEST(InstallRules, KindAndLinkRules)
{
    const QString none = QStringLiteral("[]");
    const QList<RuleCase> cases{
        {"first module: main", {}, "main", none, true},
        {"first module: extender", {}, "extender", none, true},
        {"first module: standard", {}, "standard", none, false},
        {"second main module", {"koEvidence main 1.0"}, "main", none, false},
        {"extender beside a main module", {"koEvidence main 1.0"}, "extender", none, true},
        {"standard without a link to the main module", {"koEvidence main 1.0"}, "standard", none, false},
        {"standard linked to the main module", {"koEvidence main 1.0"}, "standard",
         requiredLink("main", "koEvidence", "1.0"), true},
        {"standard linked to a main module of another name", {"koEvidence main 1.0"}, "standard",
         requiredLink("main", "koJiny", "1.0"), false},
        {"main beside extenders only", {"koProgress extender 1.0"}, "main", none, true},
        {"standard beside extenders only", {"koProgress extender 1.0"}, "standard",
         requiredLink("main", "koEvidence", "1.0"), false},
        {"link met by a newer version", {"koVyuka extender 2.1"}, "extender",
         requiredLink("extender", "koVyuka", "2.0"), true},
        {"link met by the same version", {"koVyuka extender 2.0"}, "extender",
         requiredLink("extender", "koVyuka", "2.0"), true},
        {"link refused by an older version", {"koVyuka extender 1.35"}, "extender",
         requiredLink("extender", "koVyuka", "2.0"), false},
        {"versions are integer pairs: 1.35 is newer than 1.4", {"koVyuka extender 1.35"}, "extender",
         requiredLink("extender", "koVyuka", "1.4"), true},
        {"required link to a module not loaded", {}, "extender", requiredLink("extender", "koVyuka", "1.0"), false},
        {"optional link to a module not loaded", {}, "extender",
         requiredLink("extender", "koVyuka", "1.0", false), true},
        {"required main link to a main module not loaded", {}, "extender",
         requiredLink("main", "koEvidence", "1.0"), true},
        {"names are compared exactly", {"koVyuka extender 2.0"}, "extender",
         requiredLink("extender", "KOVYUKA", "1.0"), false},
        {"main link to an older main module", {"koEvidence main 1.0"}, "standard",
         requiredLink("main", "koEvidence", "1.1"), false},
    };
    // owned keeps the loaded modules alive until the end of each iteration, and loaded holds raw
    // pointers into it for the call.
    for (const RuleCase &c : cases) {
        std::vector<std::unique_ptr<TkoCustomModule>> owned;
        QList<TkoCustomModule *> loaded;
        for (const QString &spec : c.Loaded) {
            const QStringList parts = spec.split(QLatin1Char(' '));
            owned.push_back(moduleOf(parts.at(0), parts.at(1), parts.at(2)));
            loaded.append(owned.back().get());
        }
        // The candidate is always koNovy 1.0. Only its kind and links change from case to case.
        const auto candidate = moduleOf(QStringLiteral("koNovy"), c.Kind, QStringLiteral("1.0"), c.Links);
        EXPECT_EQ(koCheckInstallRules(candidate.get(), loaded), c.Fits) << c.Title;
    }
    // A null candidate is refused.
    EXPECT_FALSE(koCheckInstallRules(nullptr, {}));
}

namespace {

// This file's own counter, with the "minst" prefix, so every test gets a new database.
int g_databaseNumber = 0;

class ManagerInstallTest : public ::testing::TestWithParam<TestEngine>
{
protected:
    // Each test gets a fresh kit, so installed rows and events start empty.
    void SetUp() override
    {
        m_kit = std::make_unique<ManagerTestKit>(GetParam(), QStringLiteral("minst%1").arg(++g_databaseNumber));
        KO_REQUIRE_READY(*m_kit);
    }

    ManagerTestKit &kit() { return *m_kit; }
    TkoModuleManager &manager() { return m_kit->manager(); }
    std::unique_ptr<ManagerTestKit> m_kit;
};

} // namespace

TEST_P(ManagerInstallTest, InstallingRecordsOneRowCreatesTablesAndGroupsAndFiresInstalledOnce)
{
    QStringList infos;
    // Collects the progress texts. Those of the first install are checked further down.
    manager().OnUpdateInitializationInfo = [&](TkoModuleManager *, const QString &aInfo) { infos.append(aInfo); };

    // The main module is installed first, because the rules refuse a standard module while no main
    // module is loaded.
    ASSERT_TRUE(manager().InstallModule(QStringLiteral("tstMain.so")));
    ASSERT_TRUE(manager().InstallModule(QStringLiteral("tstStandard.so")));
    ASSERT_TRUE(manager().InstallModule(QStringLiteral("tstExtender.so")));

    EXPECT_EQ(kit().installedRows(),
              (QStringList{"tstMain/tstMain.so", "tstStandard/tstStandard.so", "tstExtender/tstExtender.so"}));
    EXPECT_EQ(kit().events(QStringLiteral("installed")),
              (QStringList{"tstMain:installed", "tstStandard:installed", "tstExtender:installed"}));
    EXPECT_EQ(manager().GetModuleCount(), 3);
    SqlConnection &data = kit().server().Connection(false);
    EXPECT_TRUE(data.tableExists(QStringLiteral("tblTstMain")));
    EXPECT_TRUE(data.tableExists(QStringLiteral("tblTstExtender")));
    EXPECT_TRUE(kit().server().Connection(true)
                    .selectValue(QStringLiteral("SELECT ID FROM tblSznGroups WHERE Caption = ?"), {QStringLiteral("Učitelé")})
                    .isValid());
    // The first install reports four steps, in this order: installing, creating, registering and
    // configuring.
    EXPECT_EQ(infos.mid(0, 4), (QStringList{QString::fromUtf8(_STR_INIT_InstallingModule).arg("tstMain.so"),
                                            QString::fromUtf8(_STR_INIT_CreateModule),
                                            QString::fromUtf8(_STR_INIT_RegisteringModule),
                                            QString::fromUtf8(_STR_INIT_ConfigureModule)}));
    EXPECT_TRUE(kit().shown().isEmpty()) << qPrintable(kit().shownTexts().join('\n'));
    // Installed modules load again from their records.
    manager().UnloadModulePackages();
    manager().LoadModulePackages();
    EXPECT_EQ(manager().GetModuleCount(), 3);
    EXPECT_EQ(kit().events(QStringLiteral("installed")).size(), 3);
}

TEST_P(ManagerInstallTest, ARefusedInstallIsSilentRecordsNothingAndUnloadsThePackage)
{
    // A standard module before any main module, then one asking for a newer main module than is loaded.
    EXPECT_FALSE(manager().InstallModule(QStringLiteral("tstStandard.so")));
    ASSERT_TRUE(manager().InstallModule(QStringLiteral("tstMain.so")));
    EXPECT_FALSE(manager().InstallModule(QStringLiteral("tstStandardNewer.so")));

    EXPECT_EQ(kit().installedRows(), QStringList{"tstMain/tstMain.so"});
    EXPECT_EQ(manager().GetModuleCount(), 1);
    EXPECT_TRUE(kit().shown().isEmpty()) << qPrintable(kit().shownTexts().join('\n'));
    EXPECT_EQ(kit().events(QStringLiteral("destroyed")), (QStringList{"tstStandard:destroyed", "tstStandardNewer:destroyed"}));
    EXPECT_EQ(kit().events(QStringLiteral("installed")), QStringList{"tstMain:installed"});
    EXPECT_FALSE(manager().ModuleIsInstalled(QStringLiteral("tstStandardNewer")));
}

// Reporting the missing file must not touch the earlier record or fire "installed" again.
TEST_P(ManagerInstallTest, AMissingFileAfterASuccessfulInstallRecordsNothing)
{
    ASSERT_TRUE(manager().InstallModule(QStringLiteral("tstMain.so")));

    EXPECT_FALSE(manager().InstallModule(QStringLiteral("chybi.so")));

    EXPECT_EQ(kit().installedRows(), QStringList{"tstMain/tstMain.so"});
    EXPECT_EQ(kit().events(QStringLiteral("installed")), QStringList{"tstMain:installed"});
    // The message names the full path built by BuildFullModuleFileName, not the bare file name.
    EXPECT_EQ(kit().shownTexts(),
              QStringList{QString::fromUtf8(_STR_FileNotFound).arg(manager().BuildFullModuleFileName("chybi.so"))});
}

TEST_P(ManagerInstallTest, InstallingAModuleWhoseNameIsLoadedIsRefused)
{
    ASSERT_TRUE(manager().InstallModule(QStringLiteral("tstMain.so")));

    // A second install under a loaded name is refused. The first module keeps working, as the
    // IsTrue call shows.
    EXPECT_FALSE(manager().InstallModule(QStringLiteral("tstMain.so")));

    EXPECT_EQ(kit().installedRows(), QStringList{"tstMain/tstMain.so"});
    EXPECT_EQ(manager().GetModuleCount(), 1);
    EXPECT_EQ(kit().events(QStringLiteral("installed")), QStringList{"tstMain:installed"});
    EXPECT_TRUE(manager().CallBooleanFunction(nullptr, QStringLiteral("tstMain"), QStringLiteral("IsTrue"), {}));
}

TEST_P(ManagerInstallTest, AModuleWhoseTablesCannotBeCreatedIsRefusedAndLeavesNoTable)
{
    QStringList serverErrors;
    // Catches the database server's own error reports, which must contain at least one for the
    // failed table creation.
    kit().server().OnShowError = [&](TkoDatabaseServer &, const QString &aText) { serverErrors.append(aText); };
    ASSERT_TRUE(manager().InstallModule(QStringLiteral("tstExtender.so")));

    // tstClash is refused because its tables cannot be created. Its own table must not be left
    // behind, and tblTstExtender must not gain a "Jine" column.
    EXPECT_FALSE(manager().InstallModule(QStringLiteral("tstClash.so")));

    EXPECT_EQ(kit().installedRows(), QStringList{"tstExtender/tstExtender.so"});
    EXPECT_EQ(manager().GetModuleCount(), 1);
    EXPECT_EQ(kit().events(QStringLiteral("destroyed")), QStringList{"tstClash:destroyed"});
    EXPECT_FALSE(serverErrors.isEmpty());
    SqlConnection &data = kit().server().Connection(false);
    EXPECT_FALSE(data.tableExists(QStringLiteral("tblTstClashOwn")));
    // The other module's table keeps its own form.
    bool hasJine = false;
    for (const auto &column : data.columns(QStringLiteral("tblTstExtender")))
        hasJine = hasJine || column.first.compare(QStringLiteral("Jine"), Qt::CaseInsensitive) == 0;
    EXPECT_FALSE(hasJine);
}

TEST_P(ManagerInstallTest, APlainLoadAfterAnInstallIsNoInstallation)
{
    ASSERT_TRUE(manager().InstallModule(QStringLiteral("tstMain.so")));
    // Installing is no longer set once InstallModule has returned.
    EXPECT_FALSE(manager().CurrentModuleInfo().Installing);

    // Loaded, not installed: no rules, no record, no installed event.
    ASSERT_TRUE(manager().LoadModulePackage(manager().BuildFullModuleFileName("tstExtender.so"),
                                            TkoModuleManager::GetFileSize(manager().BuildFullModuleFileName("tstExtender.so"))));
    EXPECT_EQ(kit().installedRows(), QStringList{"tstMain/tstMain.so"});
    EXPECT_EQ(kit().events(QStringLiteral("installed")), QStringList{"tstMain:installed"});
}

TEST_P(ManagerInstallTest, OnlyPlainFileNamesCanBeInstalled)
{
    // A relative path and an absolute path are both refused. Each shows one message and records
    // nothing.
    EXPECT_FALSE(manager().InstallModule(QStringLiteral("../manager-modules/tstMain.so")));
    EXPECT_FALSE(manager().InstallModule(QString::fromUtf8(KOLMAR_MANAGER_TEST_MODULES) + QStringLiteral("/tstMain.so")));
    EXPECT_TRUE(kit().installedRows().isEmpty());
    EXPECT_EQ(manager().GetModuleCount(), 0);
    EXPECT_EQ(kit().shown().size(), 2);
}

TEST_P(ManagerInstallTest, UninstallingTheSecondOfFourKeepsOnlyTheFirst)
{
    // Writes four rows directly, each with a size of 10.
    for (const QString name : {"prvni", "druhy", "treti", "ctvrty"})
        manager().AddModuleIntoSzn(name, name + QStringLiteral(".so"), 10);

    // Only the file name in the argument counts; the directory is ignored. Removing druhy also
    // removes every row recorded after it, so only prvni stays.
    manager().UninstallModule(QStringLiteral("/jinde/nekde/druhy.so"));

    EXPECT_EQ(kit().installedRows(), QStringList{"prvni/prvni.so"});
    // Neither call removes anything: neni.so has no row, and PRVNI.so differs from prvni.so only
    // in letter case, so names are matched case-sensitively.
    manager().UninstallModule(QStringLiteral("neni.so"));
    manager().UninstallModule(QStringLiteral("PRVNI.so"));
    EXPECT_EQ(kit().installedRows(), QStringList{"prvni/prvni.so"});
}

// While any module is loaded, the uninstall throws a koException that names the package and keeps
// its row. After UnloadModulePackages it succeeds.
TEST_P(ManagerInstallTest, UninstallingWhileModulesAreLoadedIsRefused)
{
    ASSERT_TRUE(manager().InstallModule(QStringLiteral("tstMain.so")));
    try {
        manager().UninstallModule(QStringLiteral("tstMain.so"));
        FAIL() << "no exception";
    } catch (const koException &error) {
        EXPECT_EQ(error.Message(), QString::fromUtf8(_STR_FailedUninstall_SomeModulesAreLoaded).arg("tstMain.so"));
    }
    EXPECT_EQ(kit().installedRows(), QStringList{"tstMain/tstMain.so"});

    manager().UnloadModulePackages();
    manager().UninstallModule(QStringLiteral("tstMain.so"));
    EXPECT_TRUE(kit().installedRows().isEmpty());
}

TEST_P(ManagerInstallTest, ABadModulesTableNameIsRefusedWithAMessageBeforeAnySqlRuns)
{
    ASSERT_TRUE(manager().InstallModule(QStringLiteral("tstExtender.so")));
    manager().UnloadModulePackages();
    // Three names are refused: one with a second statement appended, one starting with a digit,
    // and one containing a non-ASCII letter.
    for (const QString name : {"tblSznModulu; DELETE FROM tblSznModulu", "9moduly", "tblModulů"}) {
        manager().SznModuluTableName = name;
        const QString expected = QString::fromUtf8(_STR_SystemTableNameInvalid).arg(name);
        // The operation must throw a koException with the invalid-name text. Returning normally is
        // reported as a failure, and other exception types propagate out of the test.
        auto expectRefused = [&](const char *what, const std::function<void()> &operation) {
            try {
                operation();
                ADD_FAILURE() << what << " ran with the table name " << qPrintable(name);
            } catch (const koException &e) {
                EXPECT_EQ(e.Message(), expected) << what;
            }
        };
        expectRefused("LoadModulePackages", [&] { manager().LoadModulePackages(); });
        expectRefused("InstallModule", [&] { manager().InstallModule(QStringLiteral("tstMain.so")); });
        expectRefused("UninstallModule", [&] { manager().UninstallModule(QStringLiteral("tstExtender.so")); });
        expectRefused("AddModuleIntoSzn", [&] { manager().AddModuleIntoSzn("x", "x.so", 1); });
        // No refused operation loaded anything.
        EXPECT_EQ(manager().GetModuleCount(), 0);
    }
    // Starting up shows the error instead of loading.
    kit().shown().clear();
    // Queues the login for the Initialize below, so the test runs without a prompt.
    kit().queueLogin(QStringLiteral("admin"), QStringLiteral("tajne1"));
    // Initialize does not throw. It shows the invalid-name error of the last name tried and
    // returns false.
    EXPECT_FALSE(manager().Initialize());
    EXPECT_EQ(kit().shownTexts(), QStringList{QString::fromUtf8(_STR_SystemTableNameInvalid).arg(QStringLiteral("tblModulů"))});

    // With the valid name restored, the earlier row and the table are unchanged, so no refused
    // call reached the database.
    manager().SznModuluTableName = QStringLiteral("tblSznModulu");
    EXPECT_EQ(kit().installedRows(), QStringList{"tstExtender/tstExtender.so"});
    EXPECT_TRUE(kit().server().Connection(true).tableExists(QStringLiteral("tblSznModulu")));
}

INSTANTIATE_TEST_SUITE_P(Engines, ManagerInstallTest, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &info) { return testEngineName(info.param); });
