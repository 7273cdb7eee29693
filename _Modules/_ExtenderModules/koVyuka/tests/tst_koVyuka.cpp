// The teaching module installed through the module manager on both engines: its functions, the calls through
// its interface object, its data module and its utilities.
#include "koTestReady.h"
#include "koVyukaTestFixture.h"

#include <dmVyukaTemCelkyUnit.h>
#include <koVyukaIntfUnit.h>
#include <koVyukaResourcesUnit.h>
#include <koVyukaStyles.h>
#include <koVyukaUnit.h>
#include <koVyukaUtils.h>

#include <koApplicationServices.h>
#include <koCustomModule.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koDataSource.h>
#include <koFunctions.h>
#include <koLoginAndRights.h>
#include <ReportData.h>
#include <SqlConnection.h>
#include <ReportScript.h>
#include <ReportTemplate.h>

#include <QJSValue>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

namespace {

// Built from the resource constant, so the count below finds the module's own notice whatever
// words it holds.
const QString OleMessage = QString::fromUtf8(_STR_OleNotConverted);

// Counts the lines that contain aText anywhere, so a message with extra text around it still
// counts; an empty list gives 0.
int countContaining(const QStringList &aShown, const QString &aText)
{
    // One per matching line, not per occurrence inside a line.
    int found = 0;
    for (const QString &line : aShown)
        found += line.contains(aText) ? 1 : 0;
    return found;
}

} // namespace

// Fresh install leaves every teaching table empty; one unit is inserted, then the package is
// unloaded, uninstalled, reloaded and installed again. The unit must survive, and over the whole
// test exactly one message may be shown: the OLE notice.
TEST_P(VyukaTest, InstallsUninstallsAndReinstallsKeepingItsData)
{
    ASSERT_TRUE(InstallAll());
    ASSERT_TRUE(vyuka());
    // Any handler name the module could not bind ends up in this list; the names are joined into
    // the failure text.
    EXPECT_TRUE(vyuka()->UnresolvedHandlers().isEmpty()) << qPrintable(vyuka()->UnresolvedHandlers().join(' '));
    EXPECT_TRUE(koVyukaIntf->IsInstalled());
    EXPECT_EQ(koVyukaIntf->GetVersionMajor(), 2);
    EXPECT_EQ(koVyukaIntf->GetVersionMinor(), 35);
    // vyukaTables comes from the fixture; a fresh install must not seed any of them.
    for (const QString &table : vyukaTables())
        EXPECT_EQ(count(table), 0) << qPrintable(table);
    // ParentID -1 makes the unit a root, the same marker the archive uses for its root's parent.
    const int unit = insert(QStringLiteral("sznTemCelky"), {{"Nazev", QStringLiteral("Zlomky")}, {"ParentID", -1}});
    // The OLE conversion cannot run here: said once per install, not once per record.
    EXPECT_EQ(countContaining(m_kit->shown(), OleMessage), 1) << qPrintable(m_kit->shown().join('\n'));

    TkoModuleManager &manager = m_kit->manager();
    // The order is unload, uninstall, load: the package is removed while nothing of it is loaded,
    // and reloading shows that it stays out.
    manager.UnloadModulePackages();
    manager.UninstallModule(QStringLiteral("koVyuka.so"));
    manager.LoadModulePackages();
    // After the uninstall the interface pointer may be null, so the && keeps the call from running
    // on it.
    EXPECT_FALSE(koVyukaIntf && koVyukaIntf->IsInstalled());
    EXPECT_FALSE(vyuka());
    ASSERT_TRUE(manager.InstallModule(QStringLiteral("koVyuka.so"))) << qPrintable(m_kit->shown().join('\n'));
    // value reads one field of the row with that ID, and memoText turns the stored memo into text,
    // so the name must come back unchanged after the reinstall.
    EXPECT_EQ(memoText(value(QStringLiteral("sznTemCelky"), unit, QStringLiteral("Nazev"))), QStringLiteral("Zlomky"));
    // A second unload and load are needed before vyuka() returns the reinstalled module again.
    manager.UnloadModulePackages();
    manager.LoadModulePackages();
    ASSERT_TRUE(vyuka());
    EXPECT_EQ(count(QStringLiteral("sznTemCelky")), 1);
    // A reinstall over the same data does not say it again.
    EXPECT_EQ(countContaining(m_kit->shown(), OleMessage), 1);
    // Only the single OLE line may be shown, so the uninstall and both reloads must stay silent.
    EXPECT_EQ(m_kit->shown().size(), 1) << qPrintable(m_kit->shown().join('\n'));
}

TEST_P(VyukaTest, TheClientCatalogueListsTheFiveWindows)
{
    ASSERT_TRUE(InstallAll());
    // Nobody logged in may run nothing under rights.
    for (int i = 0; i < vyuka()->koFunctionDefinitions()->GetRootFunctionCount(); ++i) {
        const TkoCustomFunction *function = vyuka()->koFunctionDefinitions()->GetRootFunctions(i);
        EXPECT_EQ(m_kit->login().FunctionIsAllowed(function), !function->Rights()) << qPrintable(function->Name());
    }
    ASSERT_TRUE(m_kit->manager().Login());
    // The catalogue: root procedures under rights, visible, that the logged-in user may run.
    QStringList offered;
    TkoFunctionDefinitions *functions = vyuka()->koFunctionDefinitions();
    for (int i = 0; i < functions->GetRootFunctionCount(); ++i) {
        TkoCustomFunction *function = functions->GetRootFunctions(i);
        // Root functions that are not procedures come back null from the cast and are skipped.
        auto *procedure = dynamic_cast<TkoProcedure *>(function);
        // All four conditions must hold; a procedure without rights is never listed, however
        // visible it is.
        if (procedure && function->Rights() && procedure->Visible() && m_kit->login().FunctionIsAllowed(function))
            offered << QStringLiteral("%1 | %2 | %3").arg(function->Name(), function->Caption(), function->Category());
    }
    // The five entries follow the order of the root functions, as "name | caption | category".
    EXPECT_EQ(offered, (QStringList{
                           QStringLiteral("ShowTemCelky | Příprava tematických celků učiva | Výuka"),
                           QStringLiteral("ShowVyukMat | Sestavení výukových materiálů | Výuka"),
                           QStringLiteral("ShowTiskVariaci | Tisk variací výukových materiálů | Výuka"),
                           QStringLiteral("ShowZkouseniVariaci | Procházení výukových materiálů a zkoušení | Výuka"),
                           QStringLiteral("ShowVysledky | Výsledky zkoušení | Výuka")}));
    // ExecuteTemFiles is a root function yet stays out of the list above, because it needs no
    // rights.
    const TkoCustomFunction *files = functions->Find(QStringLiteral("ExecuteTemFiles"));
    ASSERT_TRUE(files);
    EXPECT_FALSE(files->Rights());
    EXPECT_EQ(files->CreatedInVersion().AsString(), QStringLiteral("2.1"));
}

TEST_P(VyukaTest, ExaminationWithoutTheLinkModuleSaysWhichModulesAreMissing)
{
    ASSERT_TRUE(InstallAll());
    ASSERT_TRUE(m_kit->manager().Login());
    // Without a link module the examined person is unknown: the person is told in plain words which modules are
    // missing, and no window opens.
    m_kit->shown().clear();
    koVyukaIntf->ShowZkouseniVariaci(nullptr);
    ASSERT_EQ(m_kit->shown().size(), 1);
    const QString said = m_kit->shown().at(0);
    // The single message must name the missing module in the user's words and must not contain the
    // internal fragment "vazba".
    EXPECT_FALSE(said.contains(QStringLiteral("vazba"))) << qPrintable(said);
    EXPECT_TRUE(said.contains(QStringLiteral("modul školní evidence"))) << qPrintable(said);
    EXPECT_TRUE(said.contains(QStringLiteral("nejsou nainstalovány"))) << qPrintable(said);
}

TEST_P(VyukaTest, DeleteRecordsWithMissingOrBadArgumentsDeletesNothing)
{
    ASSERT_TRUE(InstallAll());
    const int unit = insert(QStringLiteral("sznTemCelky"), {{"Nazev", QStringLiteral("A")}});
    const QString id = QString::number(unit);
    // DeleteRecords takes a table name and an ID text. Each call below breaks that: no arguments,
    // the table alone, the arguments in the wrong order and kind, a table name in the wrong case,
    // an unknown table, an empty ID and two IDs carrying SQL text. Not one of them may delete.
    const QList<TkoArgs> calls{
        {},
        {TkoArg::string(QStringLiteral("sznTemCelky"))},
        {TkoArg::integer(unit), TkoArg::string(QStringLiteral("sznTemCelky"))},
        {TkoArg::string(QStringLiteral("szntemcelky")), TkoArg::string(id)},
        {TkoArg::string(QStringLiteral("sznNeznama")), TkoArg::string(id)},
        {TkoArg::string(QStringLiteral("sznTemCelky")), TkoArg::string(QString())},
        {TkoArg::string(QStringLiteral("sznTemCelky")), TkoArg::string(QStringLiteral("0 OR 1=1"))},
        {TkoArg::string(QStringLiteral("sznTemCelky")), TkoArg::string(id + QStringLiteral(") OR (1=1"))}};
    m_kit->shown().clear();
    for (const TkoArgs &args : calls)
        koAppServices->CallProcedure(nullptr, QStringLiteral("koVyuka"), QStringLiteral("DeleteRecords"), args);
    // The unit is still there after all eight calls.
    EXPECT_EQ(count(QStringLiteral("sznTemCelky")), 1);
    // Rejected calls are silent: not one message is shown for them.
    EXPECT_TRUE(m_kit->shown().isEmpty()) << qPrintable(m_kit->shown().join('\n'));
    // An ID followed by ";" is accepted and deletes the unit.
    koAppServices->CallProcedure(nullptr, QStringLiteral("koVyuka"), QStringLiteral("DeleteRecords"),
                                 {TkoArg::string(QStringLiteral("sznTemCelky")), TkoArg::string(id + QStringLiteral(";"))});
    EXPECT_EQ(count(QStringLiteral("sznTemCelky")), 0);
}

// A report script runs for whoever previews the report. A teacher whose group may print variations but not
// open the units window runs a script deleting units and results by name: nothing is deleted, and the same
// script deletes once the group holds the right of the window that deletes units.
TEST_P(VyukaTest, AReportScriptDeletesOnlyWithTheRightOfTheWindowThatDeletes)
{
    ASSERT_TRUE(InstallAll());
    const int unit = insert(QStringLiteral("sznTemCelky"), {{"Nazev", QStringLiteral("Algebra")}});
    insert(QStringLiteral("sznOtazky"), {{"TemCelekID", unit}, {"TypOtazky", 0}});
    TkoLoginAndRights &login = m_kit->login();
    // The teachers' group gets the right of the printing window only.
    login.BuildDefaultGroupAndRights(QStringLiteral("koVyuka"), {{QStringLiteral("Učitelé"), {QStringLiteral("ShowTiskVariaci")}}});
    SqlConnection &internal = m_kit->server().Connection(true);
    // The group's ID is read straight from the rights table through the connection obtained with
    // true.
    const int group = internal.selectValue(QStringLiteral("SELECT ID FROM tblSznGroups WHERE Caption = ?"), {QStringLiteral("Učitelé")})
                          .toInt();
    ASSERT_GT(group, 0);
    login.UserAccountCreate(QStringLiteral("ucitel"), QStringLiteral("heslo1"), group);
    // The test goes on only if UserLoginStatus returns false for these credentials and the teacher
    // is not an administrator.
    ASSERT_FALSE(login.UserLoginStatus(QStringLiteral("ucitel"), QStringLiteral("heslo1")));
    ASSERT_FALSE(login.GetCurrentUserIsAdmin());

    Report report;
    ReportData data;
    ReportScript script(report, data);
    // Each call passes the table and the ID as one "table;id" argument. The script's last
    // expression is its result, so 'hotovo' comes back even when both deletions are refused.
    const QString program = QStringLiteral("ExecuteProcedure('koVyuka', 'DeleteRecords', 'sznTemCelky;%1'); "
                                           "ExecuteProcedure('koVyuka', 'DeleteRecords', 'sznOtazky;%1'); 'hotovo'")
                                .arg(unit);
    m_kit->shown().clear();
    EXPECT_EQ(script.evaluate(program).toString(), QStringLiteral("hotovo"));
    EXPECT_EQ(count(QStringLiteral("sznTemCelky")), 1);
    EXPECT_EQ(count(QStringLiteral("sznOtazky")), 1);
    // A refusal does not stop the script; it is shown as a message containing "Nemáte oprávnění".
    EXPECT_TRUE(m_kit->shown().join('\n').contains(QStringLiteral("Nemáte oprávnění"))) << qPrintable(m_kit->shown().join('\n'));

    // The rights are stored as module-prefixed function names separated by ";". This adds the
    // units window's right beside the printing one.
    internal.exec(QStringLiteral("UPDATE tblSznGroups SET AllowedFunctionNames = ? WHERE ID = ?"),
                  {QByteArray("koVyuka_ShowTiskVariaci;koVyuka_ShowTemCelky"), group});
    // The teacher logs in again before the script is rerun with the new right.
    ASSERT_FALSE(login.UserLoginStatus(QStringLiteral("ucitel"), QStringLiteral("heslo1")));
    EXPECT_EQ(script.evaluate(program).toString(), QStringLiteral("hotovo"));
    // Only the units table is checked after the right is granted.
    EXPECT_EQ(count(QStringLiteral("sznTemCelky")), 0);
}

TEST_P(VyukaTest, TheDataModuleShowsTheCurrentUnitsQuestionsAndTheCurrentQuestionsAnswersInOrder)
{
    ASSERT_TRUE(InstallAll());
    const int first = insert(QStringLiteral("sznTemCelky"), {{"Nazev", QStringLiteral("A")}});
    const int second = insert(QStringLiteral("sznTemCelky"), {{"Nazev", QStringLiteral("B")}});
    // CustIDs 1, 2 and 5 in the first unit, leaving a gap below the highest.
    for (int custID : {1, 2, 5})
        insert(QStringLiteral("sznPriklady"), {{"TemCelekID", first}, {"CustID", custID}});
    const int question = insert(QStringLiteral("sznOtazky"), {{"TemCelekID", second}, {"TypOtazky", 1}});
    insert(QStringLiteral("sznOtazky"), {{"TemCelekID", second}, {"TypOtazky", 3}});
    const int answer1 = insert(QStringLiteral("sznOdpKlas"), {{"OtazkaID", question}, {"Odpoved", QByteArray("a")}});
    const int answer2 = insert(QStringLiteral("sznOdpKlas"), {{"OtazkaID", question}, {"Odpoved", QByteArray("b")}});

    TdmVyukaTemCelky *dm = dmVyukaTemCelky();
    // The next example number is one above the unit's highest CustID: 5 + 1 = 6, not the count 3 +
    // 1. A unit without examples gets 1.
    EXPECT_EQ(dm->GetNewPrikladID(first), 6);
    EXPECT_EQ(dm->GetNewPrikladID(second), 1);
    // Opens the sources, with the example, question and answer sets following the current unit.
    dm->DataModuleCreate();
    ASSERT_TRUE(dm->srcSznTemCelky->Active());
    DataSet *units = dm->srcSznTemCelky->GetDataSet();
    // Moving the units source to a unit refilters its detail sets: the first unit has 3 examples
    // and no questions, the second the opposite.
    ASSERT_TRUE(units->Locate(QStringLiteral("ID"), first));
    EXPECT_EQ(dm->srcSznPriklady->GetDataSet()->RecordCount(), 3);
    EXPECT_EQ(dm->srcSznOtazky->GetDataSet()->RecordCount(), 0);
    ASSERT_TRUE(units->Locate(QStringLiteral("ID"), second));
    EXPECT_EQ(dm->srcSznPriklady->GetDataSet()->RecordCount(), 0);
    EXPECT_EQ(dm->srcSznOtazky->GetDataSet()->RecordCount(), 2);
    // Answers follow the current question, in ID order: answer1 comes before answer2.
    ASSERT_TRUE(dm->srcSznOtazky->GetDataSet()->Locate(QStringLiteral("ID"), question));
    DataSet *answers = dm->srcSznOdpKlas->GetDataSet();
    ASSERT_EQ(answers->RecordCount(), 2);
    answers->First();
    EXPECT_EQ(answers->FieldByName(QStringLiteral("ID"))->AsInteger(), answer1);
    answers->Next();
    EXPECT_EQ(answers->FieldByName(QStringLiteral("ID"))->AsInteger(), answer2);
    // Filtering by type 3 leaves one of the second unit's two questions.
    dm->FilterOtazkyDleTypu(3);
    EXPECT_EQ(dm->srcSznOtazky->GetDataSet()->RecordCount(), 1);
    // The units source does not enter edit mode on its own, and it keeps its position where the
    // examples source does not.
    EXPECT_FALSE(dm->srcSznTemCelky->AutoEdit());
    EXPECT_TRUE(dm->srcSznTemCelky->AllowSavePosition);
    EXPECT_FALSE(dm->srcSznPriklady->AllowSavePosition);
    // Called with the type filter still set; the test asks only that this not fail.
    dm->RefreshAll();
}

TEST_P(VyukaTest, GuidsAreNewOrCopiedByTheirPresenceInTheTable)
{
    ASSERT_TRUE(InstallAll());
    const QString guid = CreateNewGUID();
    // Braced, upper-case hex in 8-4-4-4-12 groups, 38 characters in all.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$")).match(guid).hasMatch())
        << qPrintable(guid);
    EXPECT_NE(CreateNewGUID(), guid);
    // A GUID not yet in the table comes back unchanged.
    EXPECT_EQ(CopyOrCreateGUID(guid, QStringLiteral("sznOtazky")), guid);
    insert(QStringLiteral("sznOtazky"), {{"GUID", guid}});
    // Once the GUID is stored, a new one is made in its place.
    const QString copy = CopyOrCreateGUID(guid, QStringLiteral("sznOtazky"));
    EXPECT_NE(copy, guid);
    EXPECT_EQ(copy.size(), 38);
    // Present in another case: still present. An absent one in lower case is kept in the stored form.
    EXPECT_NE(CopyOrCreateGUID(guid.toLower(), QStringLiteral("sznOtazky")).toUpper(), guid);
    const QString older = CreateNewGUID().toLower();
    // An absent lower-case GUID is returned in upper case.
    EXPECT_EQ(CopyOrCreateGUID(older, QStringLiteral("sznOtazky")), older.toUpper());
    // An imported GUID is a value, never part of the statement.
    const QString hostile = QStringLiteral("x' OR '1'='1");
    // SQL-like text that matches no row comes back as it is, so it is compared as a value.
    EXPECT_EQ(CopyOrCreateGUID(hostile, QStringLiteral("sznOtazky")), hostile);
    // The table name is not a value: one carrying a second statement throws instead of running.
    EXPECT_ANY_THROW(CopyOrCreateGUID(guid, QStringLiteral("sznOtazky; DROP TABLE sznOtazky")));
}

TEST_P(VyukaTest, CallsThroughTheInterfaceFromAnotherModulePackage)
{
    // The fixture's kit is dropped, so this test's own kit, with the caller packages, is the only
    // one open.
    m_kit.reset();
    // A random suffix gives the databases a fresh name prefix.
    TkoModuleTestKit kit(GetParam(), QStringLiteral("vyc%1").arg(QRandomGenerator::global()->generate() % 100000),
                         QStringLiteral(KOLMAR_VYUKA_CALLER_MODULES));
    KO_REQUIRE_READY(kit);
    // The four packages are installed in this order; a failure reports the package and all shown
    // messages.
    for (const char *package : {"koValueStore.so", "koProgress.so", "koVyuka.so", "tstVyukaCaller.so"})
        ASSERT_TRUE(kit.manager().InstallModule(QString::fromLatin1(package))) << package << qPrintable(kit.shown().join('\n'));
    const QString caller = QStringLiteral("tstVyukaCaller");
    // CountUnits is called through the caller package, which reaches the units through the
    // teaching module's interface.
    EXPECT_EQ(koAppServices->CallIntegerFunction(nullptr, caller, QStringLiteral("CountUnits"), {}), 0);
    koAppServices->QueryExec(nullptr, QStringLiteral("INSERT INTO sznTemCelky (Nazev) VALUES (?)"), QVariantList{QStringLiteral("A")});
    koAppServices->QueryExec(nullptr, QStringLiteral("INSERT INTO sznTemCelky (Nazev) VALUES (?)"), QVariantList{QStringLiteral("B")});
    EXPECT_EQ(koAppServices->CallIntegerFunction(nullptr, caller, QStringLiteral("CountUnits"), {}), 2);
    const auto first = koAppServices->QueryOpen(nullptr, QStringLiteral("SELECT ID FROM sznTemCelky WHERE Nazev = ?"),
                                                QVariantList{QStringLiteral("A")});
    // The caller's Delete takes the table and the ID as text and forwards the deletion; one unit
    // remains.
    koAppServices->CallProcedure(nullptr, caller, QStringLiteral("Delete"),
                                 {TkoArg::string(QStringLiteral("sznTemCelky")),
                                  TkoArg::string(first->FieldByName(QStringLiteral("ID"))->AsString())});
    EXPECT_EQ(koAppServices->CallIntegerFunction(nullptr, caller, QStringLiteral("CountUnits"), {}), 1);
}

// Every VyukaTest runs once on SQLite and once on PostgreSQL, named by testEngineName.
INSTANTIATE_TEST_SUITE_P(Engines, VyukaTest, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &info) { return testEngineName(info.param); });

// FindOrCreateStyle returns the existing style with the same size, bold, italic and underline, or
// adds a new one. A new style takes the base's colour, and a size of 0 or below falls back to the
// base.
TEST(VyukaStyles, FindOrCreateStyleGivesOneStylePerFontSetting)
{
    TkoVyuka module;
    const int before = module.Styles().Count();
    const TkoVyukaStyle *base = module.Styles().Find(QStringLiteral("stlVMItemsContent"));
    ASSERT_TRUE(base);
    EXPECT_EQ(base->color, QColor(0xE1, 0xF8, 0xE0));
    // The base itself matches its own settings.
    EXPECT_EQ(module.FindOrCreateStyle(8, false, false, false), base);
    const TkoVyukaStyle *big = module.FindOrCreateStyle(12, true, false, true);
    EXPECT_NE(big, base);
    EXPECT_EQ(module.FindOrCreateStyle(12, true, false, true), big);
    // Differing only in italic is enough for a separate style.
    EXPECT_NE(module.FindOrCreateStyle(12, true, true, true), big);
    EXPECT_EQ(module.FindOrCreateStyle(0, false, false, false), base);
    EXPECT_EQ(module.FindOrCreateStyle(-3, false, false, false), base);
    // Only two styles were added: (12, bold, underline) and the same with italic; the repeated
    // request and the two small sizes added none.
    EXPECT_EQ(module.Styles().Count(), before + 2);
    EXPECT_EQ(big->color, base->color);
    EXPECT_EQ(big->font.pointSize(), 12);
    EXPECT_TRUE(big->font.bold());
    EXPECT_FALSE(big->font.italic());
    EXPECT_TRUE(big->font.underline());
}

// CalcUspesnost gives points as a percentage of max - min, counted from min and rounded half to
// even. Examples: 1/8 = 12.5 → 12 and 3/8 = 37.5 → 38; 1/200 = 0.5 → 0 and 3/200 = 1.5 → 2.
// Results are not clamped (120, -30). Swapping min and max changes nothing.
TEST(VyukaUtils, SuccessRateRoundsHalvesToEvenAndNeverOverflows)
{
    struct Case
    {
        int32_t min, max, points, rate;
    };
    // Equal min and max give 100. The last two cases span the whole int32 range: 0 from INT32_MIN
    // is 2^31 out of 2^32 - 1, just over 50%, which rounds to 50 without overflow.
    const Case cases[] = {
        {-4, 10, -4, 0}, {0, 10, 5, 50}, {0, 8, 1, 12}, {0, 8, 3, 38}, {0, 8, 5, 62}, {0, 8, 7, 88},
        {3, 3, 0, 100}, {0, 10, 12, 120}, {0, 10, -3, -30}, {0, 8, -1, -12}, {0, 8, -3, -38}, {0, 3, 1, 33},
        {0, 3, 2, 67}, {10, 0, 5, 50}, {0, 200, 1, 0}, {0, 200, 3, 2},
        {0, INT32_MAX, INT32_MAX, 100}, {INT32_MIN, INT32_MAX, 0, 50}};
    for (const Case &c : cases)
        EXPECT_EQ(CalcUspesnost(c.min, c.max, c.points), c.rate) << c.min << " " << c.max << " " << c.points;
}

TEST(VyukaUtils, UserAndComputerNamesComeFromTheSystem)
{
    // Both names must be non-empty on the machine running the test.
    EXPECT_FALSE(LocalUserName().isEmpty());
    EXPECT_FALSE(LocalComputerName().isEmpty());
}

TEST(VyukaResources, NinetyNamedMessagesWithUniqueNumbers)
{
    // Exactly 90 entries, each with its own id and name, and every name starts with _STR_.
    EXPECT_EQ(koVyukaResStrings.size(), 90u);
    QSet<int> ids;
    QSet<QString> names;
    for (const TkoVyukaResString &text : koVyukaResStrings) {
        ids.insert(text.id);
        names.insert(QString::fromLatin1(text.name));
        EXPECT_TRUE(QString::fromLatin1(text.name).startsWith(QStringLiteral("_STR_")));
    }
    EXPECT_EQ(ids.size(), 90);
    EXPECT_EQ(names.size(), 90);
    // A printf-style format with two integers; this and the next constant are checked byte for
    // byte.
    EXPECT_STREQ(_STR_NumberOfNumber, "%d z %d");
    EXPECT_STREQ(_STR_WAIT_DeletingTemCelky, "Odstraňují se tematické celky... ");
}
