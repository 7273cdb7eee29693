/*
 * Tests the script functions reports can call and the report machinery around them. CallServices
 * stands in for the application services, answering four named module calls and recording every
 * call, while ServicesScope installs a services object in koAppServices for one scope and on
 * leaving clears both it and gReportInfo, the shared record list, parameters and report the script
 * functions read. evaluate runs snippets in one report script kept for all tests. koReportCriteria
 * generates real reports on SQLite and PostgreSQL to check UpdateQueryCriteria, koShippedReport
 * adds tables for a bundled result-sheet report, and further tests cover report form registration
 * and cancelling a running generation from another thread.
 */
#include "koReport.h"
#include "koReportCollection.h"
#include "koReportFunctions.h"
#include "koReportInfo.h"

#include "PgCluster.h"
#include "ReportExport.h"
#include "ReportTemplate.h"
#include "ReportScript.h"
#include "SqlConnection.h"
#include "koException.h"
#include "koReportResStr.h"

#include <koNullServices.h>

#include <QJSValue>
#include <QTemporaryDir>

#include "koDataField.h"
#include "koMemTable.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace {

// Services that answer calls by name: koVyuka declares Soucet (integer), Spoj (string), Ano (boolean) and
// Zapis (procedure); anything else is an error of the call, as the module manager raises it.
class CallServices : public TkoNullServices
{
public:
    // One entry per call as module.function(args), in call order; record runs before the name
    // check, so failing calls are listed too.
    QStringList calls;

    // The script splits its semicolon text into separate arguments: "3;4;5" arrives as three, and
    // 3 + 4 + 5 = 12.
    int32_t CallIntegerFunction(TkoCustomModule *, const QString &aModule, const QString &aFunction, const TkoArgs &aArgs) override
    {
        record(aModule, aFunction, aArgs);
        if (aFunction != "Soucet")
            throw koException("neznámá funkce");
        int sum = 0;
        for (const TkoArg &arg : aArgs)
            sum += arg.asText().toInt();
        return sum;
    }
    // Arguments are joined with '+', and an empty argument stays: "a;;b" gives "a++b".
    QString CallStringFunction(TkoCustomModule *, const QString &aModule, const QString &aFunction, const TkoArgs &aArgs) override
    {
        record(aModule, aFunction, aArgs);
        if (aFunction != "Spoj")
            throw koException("neznámá funkce");
        QStringList texts;
        for (const TkoArg &arg : aArgs)
            texts << arg.asText();
        return texts.join('+');
    }
    bool CallBooleanFunction(TkoCustomModule *, const QString &aModule, const QString &aFunction, const TkoArgs &aArgs) override
    {
        record(aModule, aFunction, aArgs);
        if (aFunction != "Ano")
            throw koException("neznámá funkce");
        return true;
    }
    void CallProcedure(TkoCustomModule *, const QString &aModule, const QString &aFunction, const TkoArgs &aArgs) override
    {
        record(aModule, aFunction, aArgs);
        if (aFunction != "Zapis")
            throw koException("neznámá funkce");
    }

private:
    // Arguments of any other kind show as "?", so the expected call list also proves every
    // argument arrived as a C string.
    void record(const QString &aModule, const QString &aFunction, const TkoArgs &aArgs)
    {
        QStringList args;
        for (const TkoArg &arg : aArgs)
            args << (arg.kind() == TkoArgKind::CString ? arg.asText() : QStringLiteral("?"));
        calls << QStringLiteral("%1.%2(%3)").arg(aModule, aFunction, args.join(','));
    }
};

class ServicesScope
{
public:
    // The global is not restored on leaving but set to null, which the tests after each scope rely
    // on to run without services.
    explicit ServicesScope(TkoApplicationServices *aServices) { koAppServices = aServices; }
    ~ServicesScope()
    {
        koAppServices = nullptr;
        gReportInfo.Clear();
    }
};

// Evaluates script text in a report's script, as GlobalOnCreate would.
QJSValue evaluate(const QString &aProgram)
{
    // Static locals are built on the first call only, so every snippet in every test runs in the
    // same script object.
    static Report report;
    static ReportData data;
    static ReportScript script(report, data);
    return script.evaluate(aProgram);
}

} // namespace

TEST(koReportFunctions, AreRegisteredInTheCategoryKolmarWithTheirSignatures)
{
    QStringList names;
    // Only functions of the one category are kept, and the comparison also fixes their
    // registration order.
    for (const ReportScript::Function &function : ReportScript::registeredFunctions())
        if (function.category == "Kolmar")
            names << function.name;
    EXPECT_EQ(names, QStringList({"ExecuteProcedure", "ExecuteIntegerFunction", "ExecuteStringFunction", "ExecuteBooleanFunction",
                                  "PrintRecord", "GetReportParam", "UpdateQueryCriteria"}));
    // Index 4 of the signature list is PrintRecord's.
    EXPECT_EQ(TkoReportFunctions::Signatures()[4].second, QString("function PrintRecord(aID: integer): boolean;"));
}

TEST(koReportFunctions, ModuleCallsGiveResultsOrNeutralValues)
{
    CallServices services;
    {
        // The inner block ends the scope before the checks that run without services.
        ServicesScope scope(&services);
        const struct
        {
            const char *script;
            const char *expected;
        } cases[] = {
            {"ExecuteIntegerFunction('koVyuka', 'Soucet', '3;4;5')", "12"},
            {"ExecuteIntegerFunction('koVyuka', 'Neni', '')", "-1"},
            {"ExecuteStringFunction('koVyuka', 'Spoj', 'a;;b')", "a++b"},
            {"ExecuteStringFunction('koVyuka', 'Neni', 'a')", ""},
            {"ExecuteBooleanFunction('koVyuka', 'Ano', '')", "true"},
            {"ExecuteBooleanFunction('koVyuka', 'Neni', '')", "false"},
            {"String(ExecuteIntegerFunction('', '', '1'))", "undefined"},
            {"ExecuteProcedure('koVyuka', 'Zapis', 'x'); 'ok'", "ok"},
            {"ExecuteProcedure('koVyuka', 'Neni', 'x'); 'ok'", "ok"},
        };
        // Failing module calls give -1, an empty string or false; with an empty module and
        // function the integer call returns nothing, so String() gives "undefined", and a failing
        // procedure does not stop the script from reaching 'ok'.
        for (const auto &c : cases)
            EXPECT_EQ(evaluate(c.script).toString().toStdString(), std::string(c.expected)) << c.script;
        // Eight entries for nine cases: the call with an empty module and function never reaches
        // the services.
        EXPECT_EQ(services.calls, QStringList({"koVyuka.Soucet(3,4,5)", "koVyuka.Neni()", "koVyuka.Spoj(a,,b)", "koVyuka.Neni(a)",
                                                "koVyuka.Ano()", "koVyuka.Neni()", "koVyuka.Zapis(x)", "koVyuka.Neni(x)"}));
    }
    // without application services nothing is called
    EXPECT_EQ(evaluate("ExecuteIntegerFunction('koVyuka', 'Soucet', '1')").toInt(), -1);
    EXPECT_EQ(evaluate("ExecuteStringFunction('koVyuka', 'Spoj', '1')").toString(), QString());
    EXPECT_FALSE(evaluate("ExecuteBooleanFunction('koVyuka', 'Ano', '')").toBool());
}

TEST(koReportFunctions, PrintRecordAndGetReportParamReadTheReportInfo)
{
    ServicesScope scope(nullptr);
    // The scope with null services still clears gReportInfo at the end of the test.
    EXPECT_TRUE(evaluate("PrintRecord(4)").toBool()) << "no record list: every record prints";
    gReportInfo.SetRecords("3;9");
    EXPECT_TRUE(evaluate("PrintRecord(9)").toBool());
    EXPECT_FALSE(evaluate("PrintRecord(4)").toBool());
    gReportInfo.SetRecords("");
    // Unlike UpdateQueryCriteria, where an empty record list selects every row, PrintRecord treats
    // an empty list as printing nothing.
    EXPECT_FALSE(evaluate("PrintRecord(3)").toBool()) << "an empty record list prints nothing";

    // With no parameters at all, index 0 gives an empty string rather than an error.
    EXPECT_EQ(evaluate("GetReportParam(0)").toString(), QString());
    gReportInfo.SetParams("první;druhý");
    EXPECT_EQ(evaluate("GetReportParam(1)").toString(), QString("druhý"));
    // With two parameters set, index 5 is out of range and the error surfaces through evaluate as
    // a koException.
    try {
        evaluate("GetReportParam(5)");
        ADD_FAILURE() << "a bad index is an error in the script";
    } catch (const koException &error) {
        EXPECT_TRUE(error.Message().contains("Parametr sestavy číslo 5")) << error.Message().toStdString();
    }
}

namespace {

enum class Engine { Sqlite, Postgres };

class koReportCriteria : public ::testing::TestWithParam<Engine>
{
protected:
    void SetUp() override
    {
        // The SQLite file lives in the fixture's temporary folder and is gone with it.
        if (GetParam() == Engine::Sqlite) {
            conn = SqlConnection::openSqlite(m_dir.filePath("data.sqlite"));
        } else {
            // When PostgreSQL is skipped, SetUp returns with conn still null, which derived
            // fixtures check.
            if (PgCluster::skipRequested())
                GTEST_SKIP();
            PgCluster &pg = PgCluster::instance();
            ASSERT_TRUE(pg.isRunning()) << pg.errorText().toStdString();
            // The counter gives each test its own database, so no test sees another's tables.
            static int counter = 0;
            const QString database = pg.createDatabase(QStringLiteral("kocompreport%1").arg(++counter));
            conn = SqlConnection::openPostgres(pg.socketDir(), pg.port(), database, pg.userName());
        }
        conn->execDirect("CREATE TABLE sznVMList (ID INTEGER NOT NULL PRIMARY KEY, Nazev VARCHAR(40))");
        conn->execDirect("CREATE TABLE sznGVLists (ID INTEGER NOT NULL PRIMARY KEY, ListID INTEGER, CisloVariace INTEGER)");
        // sznBezID has no ID column; it is used to check that such a query is left unrestricted.
        conn->execDirect("CREATE TABLE sznBezID (Kod INTEGER, Nazev VARCHAR(40))");
        conn->exec("INSERT INTO sznVMList (ID, Nazev) VALUES (?, ?)", {1, "Zlomky"});
        // The twelve rows of both tables go in one transaction.
        conn->transactionStart();
        for (int i = 1; i <= 12; ++i) {
            conn->exec("INSERT INTO sznGVLists (ID, ListID, CisloVariace) VALUES (?, ?, ?)", {i, 1, i});
            conn->exec("INSERT INTO sznBezID (Kod, Nazev) VALUES (?, ?)", {i, "x"});
        }
        conn->transactionCommit();
    }

    // The IDs a report prints when its GlobalOnCreate narrows the main query to the print call's records.
    QStringList printedIds(const QString &aSql, const char *aRecords, const QString &aPipeline = "sznGVLists")
    {
        TkoReport report;
        QString error;
        // The SQL is HTML-escaped so characters like < or & in it do not break the XML.
        const QString xml = QStringLiteral(
            "<report version=\"1\"><view name=\"Query_main\" pipeline=\"%1\"><sql>%2</sql></view>"
            "<script>function GlobalOnCreate() { UpdateQueryCriteria('%1'); }</script>"
            "<body pipeline=\"%1\"><band kind=\"detail\" height=\"5\"><dbText name=\"dtID\" field=\"%3\" width=\"20\" height=\"5\"/></band></body></report>")
            .arg(aPipeline, aSql.toHtmlEscaped(), aPipeline == "sznBezID" ? "Kod" : "ID");
        EXPECT_TRUE(ReportTemplate::load(xml.toUtf8(), report.Template(), &error)) << error.toStdString();
        report.SetDatabaseMapper(conn.get());
        // The script function finds the running report through gReportInfo, so it is set before
        // Generate.
        gReportInfo.Report = &report;
        // A null aRecords leaves the record list unset, while an empty string sets an empty list;
        // the two cases are tested separately.
        if (aRecords)
            gReportInfo.SetRecords(QString::fromUtf8(aRecords));
        const auto pages = report.Generate(&error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        QStringList ids;
        // itemsOf gives (page index, item) pairs for every item with that name.
        for (const auto &[page, item] : pages->itemsOf("dtID"))
            ids << item->text;
        gReportInfo.Clear();
        return ids;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<SqlConnection> conn;
};

} // namespace

TEST_P(koReportCriteria, UpdateQueryCriteriaSelectsExactlyTheRecords)
{
    // The restriction keeps the query's own order: descending CisloVariace prints 9 before 3.
    EXPECT_EQ(printedIds("SELECT ID, CisloVariace FROM sznGVLists ORDER BY CisloVariace DESC", "3;9"), QStringList({"9", "3"}));
    // Both selected columns are named ID after the join; only sznGVLists.ID is restricted.
    EXPECT_EQ(printedIds("SELECT sznGVLists.ID, sznVMList.ID AS ID_2, sznVMList.Nazev FROM sznGVLists "
                         "LEFT OUTER JOIN sznVMList ON sznVMList.ID = sznGVLists.ListID ORDER BY sznGVLists.ID",
                         "3;9"),
              QStringList({"3", "9"}))
        << "the join brings two ID columns; the main table's is restricted";
    EXPECT_EQ(printedIds("SELECT ID FROM sznGVLists ORDER BY ID", "").size(), 12) << "an empty record list: all rows";
    EXPECT_EQ(printedIds("SELECT ID FROM sznGVLists ORDER BY ID", nullptr).size(), 12) << "no record list: all rows";
    // With no ID column in the query, all twelve rows print even though records are listed.
    EXPECT_EQ(printedIds("SELECT Kod FROM sznBezID ORDER BY Kod", "3;9", "sznBezID").size(), 12) << "no ID field: nothing restricted";
}

// A record list that names no record (only words) prints nothing and says why; numbers among words still count.
TEST_P(koReportCriteria, RecordsMadeOnlyOfNonNumbersPrintNothingAndSayWhy)
{
    // Collects the text of every message the report shows.
    struct NotingServices : TkoNullServices
    {
        QStringList shown;
        void ShowMsg(const QString &, const QString &aText) override { shown << aText; }
    } services;
    ServicesScope scope(&services);
    // "x9" is not a number either, so no record is named; the message quotes the list and says
    // nothing prints.
    EXPECT_EQ(printedIds("SELECT ID, CisloVariace FROM sznGVLists ORDER BY CisloVariace", "abc;x9"), QStringList());
    ASSERT_EQ(services.shown.size(), 1);
    EXPECT_TRUE(services.shown.first().contains(QStringLiteral("abc;x9"))) << services.shown.first().toStdString();
    EXPECT_TRUE(services.shown.first().contains(QStringLiteral("se nevytiskne nic"))) << services.shown.first().toStdString();
    // "4" among the words selects row 4, and no further message is shown.
    EXPECT_EQ(printedIds("SELECT ID FROM sznGVLists ORDER BY ID", "abc;4"), QStringList({"4"}));
    EXPECT_EQ(services.shown.size(), 1);
}

// The name generator gives readable test-name suffixes instead of parameter indexes.
INSTANTIATE_TEST_SUITE_P(Engines, koReportCriteria, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const auto &info) { return info.param == Engine::Sqlite ? "SQLite" : "PostgreSQL"; });

namespace {

// Q_OBJECT classes in this source file need the moc include that follows the collection test.
class repPrvni : public QObject
{
    Q_OBJECT
public:
    // The constructor is Q_INVOKABLE so the collection can create the form from its meta-object;
    // alive counts live instances.
    Q_INVOKABLE explicit repPrvni(QObject *parent = nullptr) : QObject(parent) { new TkoReport(this); ++alive; }
    ~repPrvni() override { --alive; }
    static int alive;
};
int repPrvni::alive = 0;

class repDruhy : public QObject
{
    Q_OBJECT
public:
    // Its report carries an object name, which the collection test checks.
    Q_INVOKABLE explicit repDruhy(QObject *parent = nullptr) : QObject(parent) { (new TkoReport(this))->setObjectName("koReport"); }
};

} // namespace

TEST(koReportCollection, GathersTheReportsOfItsFormsInRegistrationOrder)
{
    TkoReportCollection collection;
    // Registering the same class twice keeps one entry, so the count is 2.
    collection.RegisterReportFormClass(&repPrvni::staticMetaObject);
    collection.RegisterReportFormClass(&repDruhy::staticMetaObject);
    collection.RegisterReportFormClass(&repPrvni::staticMetaObject);
    ASSERT_EQ(collection.GetReportFormCount(), 2);
    EXPECT_EQ(collection.GetReportFormClasses(1), &repDruhy::staticMetaObject);

    // One form is created per registered class, so exactly one repPrvni is alive.
    collection.CreateReportForms();
    EXPECT_EQ(repPrvni::alive, 1);
    QList<QObject *> reports;
    collection.FillObjectListWithReports(&reports);
    // A null list is accepted and ignored.
    collection.FillObjectListWithReports(nullptr);
    ASSERT_EQ(reports.size(), 2);
    EXPECT_TRUE(qobject_cast<TkoReport *>(reports[0]));
    EXPECT_EQ(reports[0]->parent()->metaObject(), &repPrvni::staticMetaObject);
    EXPECT_EQ(reports[1]->objectName(), QString("koReport"));
    // Destroying the forms deletes them, bringing the count back to 0.
    collection.DestroyReportForms();
    EXPECT_EQ(repPrvni::alive, 0);

    collection.UnregisterReportFormClass(&repPrvni::staticMetaObject);
    EXPECT_EQ(collection.GetReportFormCount(), 1);
}

#include "tst_koReport.moc"

namespace {

class koShippedReport : public koReportCriteria
{
protected:
    void SetUp() override
    {
        koReportCriteria::SetUp();
        // A skipped PostgreSQL run leaves conn null, so no tables are made.
        if (!conn)
            return;
        conn->execDirect("CREATE TABLE sznVMItems (ID INTEGER NOT NULL PRIMARY KEY, FontSize INTEGER)");
        conn->execDirect("CREATE TABLE sznGVItems (ID INTEGER NOT NULL PRIMARY KEY, ItemID INTEGER, VMNazev VARCHAR(60), "
                         "FullName VARCHAR(60), Uspesnost INTEGER, \"date\" DATE, \"time\" TIME, HasTimeLimit BOOLEAN)");
        conn->execDirect("CREATE TABLE sznGVZad (ID INTEGER NOT NULL PRIMARY KEY, GVItemID INTEGER, Typ INTEGER, Zadani TEXT, "
                         "SpravnaOdpoved VARCHAR(20), Oznaceni VARCHAR(10))");
        conn->execDirect("CREATE TABLE sznGVOdp (ID INTEGER NOT NULL PRIMARY KEY, GVZadID INTEGER, Odp1 VARCHAR(60), "
                         "Odp2 VARCHAR(60), Oznaceni1 VARCHAR(5))");
        conn->exec("INSERT INTO sznVMItems (ID, FontSize) VALUES (?, ?)", {1, 12});
        conn->transactionStart();
        // The counters run across all items, giving unique IDs: 5 items × 5 questions = 25
        // questions and 25 × 4 = 100 answers.
        int zad = 0;
        int odp = 0;
        for (int item = 1; item <= 5; ++item) {
            // The quoted column names are reserved words in SQL. For item 2 this gives 40 %
            // success, time 0:12:02 and no time limit, since only odd items have one.
            conn->exec("INSERT INTO sznGVItems (ID, ItemID, VMNazev, FullName, Uspesnost, \"date\", \"time\", HasTimeLimit) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                       {item, 1, "Zlomky", QStringLiteral("Žák %1").arg(item), 20 * item, QDate(2024, 5, item),
                        QTime(0, 12, item), item % 2 == 1});
            for (int q = 0; q < 5; ++q) {
                ++zad;
                // Question numbers count across items, so item 2's first question is number 6,
                // which the check on the task text uses.
                const QString rtf = QStringLiteral("{\\rtf1\\ansi Kolik je %1 + 1?\\par}").arg(zad);
                conn->exec("INSERT INTO sznGVZad (ID, GVItemID, Typ, Zadani, SpravnaOdpoved, Oznaceni) VALUES (?, ?, ?, ?, ?, ?)",
                           {zad, item, q, rtf, QStringLiteral("a"), QString::number(q + 1)});
                for (int a = 0; a < 4; ++a)
                    conn->exec("INSERT INTO sznGVOdp (ID, GVZadID, Odp1, Odp2, Oznaceni1) VALUES (?, ?, ?, ?, ?)",
                               {++odp, zad, QStringLiteral("odpověď %1").arg(odp), QStringLiteral("pár %1").arg(odp), QString(QChar('a' + a))});
            }
        }
        conn->transactionCommit();
    }
};

} // namespace

TEST_P(koShippedReport, ResultSheetsOfThreeSelectedResultsEachStartOnPageOne)
{
    TkoReport report;
    QString error;
    // The report is loaded from the Qt resource path, not from the file system.
    ASSERT_TRUE(report.LoadFromFile(":/reports/repVyukaVysledkyZkouseni.rtm", &error)) << error.toStdString();
    report.SetDatabaseMapper(conn.get());
    gReportInfo.Report = &report;
    gReportInfo.SetRecords("2;4;5");
    const auto pages = report.Generate(&error);
    gReportInfo.Clear();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    QStringList names;
    QList<int> firstPages;
    for (const auto &[page, item] : pages->itemsOf("dtJmeno")) {
        names << item->text;
        firstPages << page;
        // Page numbering restarts at 1 on every selected result's first page.
        EXPECT_EQ(pages->pages[size_t(page)].pageNumber, 1) << "each result starts on page 1";
    }
    EXPECT_EQ(names, QStringList({"Žák 2", "Žák 4", "Žák 5"}));
    const auto footers = pages->itemsOf("varStrana");
    // The footers are indexed by page index, taking one footer per page in page order.
    EXPECT_TRUE(footers[size_t(firstPages[1])].second->text.startsWith("Strana 1 z ")) << footers[size_t(firstPages[1])].second->text.toStdString();
    const auto percents = pages->itemsOf("dtUspesnost");
    // The first selected result is item 2, whose 20 × 2 = 40 shows as "40 %".
    EXPECT_EQ(percents[0].second->text, QString("40 %"));
    EXPECT_EQ(pages->itemsOf("dtCas")[0].second->text, QString("0:12:02"));
    EXPECT_FALSE(pages->itemsOf("dcLimit")[0].second->checked);
    EXPECT_TRUE(pages->itemsOf("dcLimit")[2].second->checked);

    // per result 5 questions; kind 0 lists its 4 answers, kind 1 three to a row, kind 2 pairs, kind 3 the order
    EXPECT_EQ(pages->itemsOf("dtOznaceni").size(), 15u);
    EXPECT_EQ(pages->itemsOf("dtKlas").size(), 12u);
    EXPECT_EQ(pages->itemsOf("dtObr").size(), 12u);
    EXPECT_EQ(pages->itemsOf("dtPrir2").size(), 12u);
    EXPECT_EQ(pages->itemsOf("dtSer").size(), 12u);
    const auto pictures = pages->itemsOf("dtObr");
    // Pictures are laid out three to a row, 60 apart, so the fourth returns to the first one's
    // left edge.
    EXPECT_DOUBLE_EQ(pictures[1].second->rect.left() - pictures[0].second->rect.left(), 60);
    EXPECT_DOUBLE_EQ(pictures[3].second->rect.left(), pictures[0].second->rect.left());
    EXPECT_TRUE(pages->itemsOf("drZadani")[0].second->text.contains("Kolik je 6 + 1?"));
    // The first page is rendered into the working directory for a person to look at; nothing
    // checks it.
    reportPageImage(*pages, 0, 100).save(QStringLiteral("report_vysledky_%1.png").arg(GetParam() == Engine::Sqlite ? "sqlite" : "pg"));
}

INSTANTIATE_TEST_SUITE_P(Engines, koShippedReport, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const auto &info) { return info.param == Engine::Sqlite ? "SQLite" : "PostgreSQL"; });

TEST(koReport, CancelStopsARunningGenerationFromAnotherThread)
{
    TkoReport report;
    QString error;
    // Pomalu busy-waits 3 ms for every detail band, so 2000 rows would take about six seconds if
    // nothing cancelled them.
    ASSERT_TRUE(ReportTemplate::load(R"xml(<report version="1"><script><![CDATA[
function Pomalu() { var end = Date.now() + 3; while (Date.now() < end) {} }
]]></script><body pipeline="t"><band kind="detail" height="5" beforePrint="Pomalu"><dbText name="dtID" field="ID" width="20" height="5"/></band></body></report>)xml",
                                     report.Template(), &error));
    MemTable table;
    table.AddFieldDef("ID", FieldType::Integer);
    table.CreateDataSet();
    // 2000 rows, far more than the two pages after which the cancel arrives.
    for (int i = 1; i <= 2000; ++i) {
        table.Append();
        table.Fields(0)->SetValue(i);
        table.Post();
    }
    report.AddDataSet("t", &table);
    // Cancel before any run must not carry over and stop the run that follows.
    report.Cancel(); // nothing runs: nothing happens
    // The other thread cancels once the run has made two pages.
    std::atomic<bool> twoPages = false;
    // The progress callback and the canceller run on different threads, so the flag they share is
    // atomic.
    report.SetProgress([&](const QString &aStage, qint64 aDone) {
        if (aStage == QString::fromUtf8(_STR_ProgressPages) && aDone >= 2)
            twoPages = true;
    });
    // The thread polls every 5 ms and cancels once two pages are reported.
    std::thread canceller([&] {
        while (!twoPages)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        report.Cancel();
    });
    const auto pages = report.Generate(&error);
    twoPages = true; // a run that ended before lets the thread go all the same
    canceller.join();
    // The error says the run was interrupted, and the pages made before the cancel are returned.
    EXPECT_TRUE(error.contains("přerušena")) << error.toStdString();
    EXPECT_GT(pages->itemsOf("dtID").size(), 0u) << "what was made so far stays";
    EXPECT_LT(pages->itemsOf("dtID").size(), 2000u);
}
