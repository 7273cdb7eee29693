// The print reports module through its interface: installed on both engines, the two rules of report keys,
// the copies of one key, the print calls that open (or do not open) the report window, and the outputs
// without a window.
#include "koPrintReportsFixture.h"

#include <koCustomModule.h>
#include <koDatabaseServer.h>
#include <koDBTreeList.h>
#include <koDefinitionFile.h>
#include <koException.h>
#include <koFunctions.h>
#include <koReport.h>
#include <koReportCollection.h>
#include <koReportInfo.h>

#include <ReportPreview.h>
#include <ReportRunControl.h>
#include <ReportTemplate.h>
#include <SqlConnection.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QTest>

namespace {

// The names the report window's tree shows under its second root.
QStringList treeCopies(QDialog *aWindow)
{
    // Finds the tree by its object name and reads the rows behind it. Each row links to its parent
    // by ParentID, and a root has ParentID -1.
    auto *tree = aWindow->findChild<TkoDBTreeList *>(QStringLiteral("tlReports"));
    DataSet *rows = tree->GetDataSet();
    // The root that is not marked IsOriginal becomes customRoot; if several qualify, the last one
    // wins. If none qualifies, customRoot stays -1 and the second loop returns the names of all
    // roots instead.
    int customRoot = -1;
    for (int row = 0; row < rows->RecordCount(); ++row)
        if (rows->ValueAt(row, rows->FieldIndex(QStringLiteral("ParentID"))).toInt() == -1
            && !rows->ValueAt(row, rows->FieldIndex(QStringLiteral("IsOriginal"))).toBool())
            customRoot = rows->ValueAt(row, rows->FieldIndex(QStringLiteral("ID"))).toInt();
    // Names are collected in data set order, so callers that compare lists also check the order of
    // the copies.
    QStringList names;
    for (int row = 0; row < rows->RecordCount(); ++row)
        if (rows->ValueAt(row, rows->FieldIndex(QStringLiteral("ParentID"))).toInt() == customRoot)
            names.append(rows->ValueAt(row, rows->FieldIndex(QStringLiteral("Nazev"))).toString());
    return names;
}

// Focuses the tree row of that name (an original or a copy).
void focusReport(QDialog *aWindow, const QString &aName)
{
    auto *tree = aWindow->findChild<TkoDBTreeList *>(QStringLiteral("tlReports"));
    DataSet *rows = tree->GetDataSet();
    // Only non-root rows (ParentID != -1) can match, so a root that happens to share the name is
    // never focused. The first match in data set order wins.
    for (int row = 0; row < rows->RecordCount(); ++row)
        if (rows->ValueAt(row, rows->FieldIndex(QStringLiteral("Nazev"))).toString() == aName
            && rows->ValueAt(row, rows->FieldIndex(QStringLiteral("ParentID"))).toInt() != -1) {
            // FocusNode takes the data set row index, which is the same index used to read the
            // values.
            tree->FocusNode(row);
            return;
        }
    // A non-fatal failure: the test records it and goes on with nothing focused.
    ADD_FAILURE() << "no report " << aName.toStdString() << " in the tree";
}

std::unique_ptr<TkoCustomModule> namedModule(const QString &aName)
{
    // The caller is built from a minimal JSON definition. The same name is given to Load and to
    // the object, and the key table below expects every key to start with it.
    auto module = TkoDefinitionFile::Load(QByteArrayLiteral(R"({"module": "TkoX", "kind": "extender"})"), aName);
    module->setObjectName(aName);
    return module;
}

} // namespace

// Worked example from the first row: caller koVyuka, owner repVyukaTemCelky_1 and report
// repTemCelek. The single key takes the owner's name only up to its first "_":
// koVyuka_repVyukaTemCelky_repTemCelek. The list key takes the owner's whole name and then the
// list name: koVyuka_repVyukaTemCelky_1_TemCelky.
TEST(PrintReportKeys, BothRulesAsATable)
{
    struct Case
    {
        const char *Owner; // none: the report has no owner
        const char *Report;
        const char *ListName;
        const char *Single;
        const char *List;
    };
    const Case cases[] = {
        {"repVyukaTemCelky_1", "repTemCelek", "TemCelky", "koVyuka_repVyukaTemCelky_repTemCelek",
         "koVyuka_repVyukaTemCelky_1_TemCelky"},
        // Without "_" the owner's name is used whole: the same single key, another list key.
        {"repVyukaTemCelky", "repTemCelek", "TemCelky", "koVyuka_repVyukaTemCelky_repTemCelek",
         "koVyuka_repVyukaTemCelky_TemCelky"},
        // Cut before the first "_" only.
        {"repA_b_c", "rep", "S", "koVyuka_repA_rep", "koVyuka_repA_b_c_S"},
        // An owner starting with "_" leaves the middle empty: two underscores in a row.
        {"_repSkryty", "repX", "S", "koVyuka__repX", "koVyuka__repSkryty_S"},
        {nullptr, "repBezFormy", "S", "koVyuka__repBezFormy", "koVyuka__S"},
        // Quotes are ordinary characters of a key.
        {"rep'O\"Neil_2", "rep'X\"", "S'", "koVyuka_rep'O\"Neil_rep'X\"", "koVyuka_rep'O\"Neil_2_S'"},
    };
    const auto caller = namedModule(QStringLiteral("koVyuka"));
    for (const Case &c : cases) {
        // A fresh owner is made for each row. The report becomes its child only when the row names
        // an owner; otherwise the report is built with a null parent.
        QObject owner;
        owner.setObjectName(QString::fromUtf8(c.Owner ? c.Owner : ""));
        TkoReport report(c.Owner ? &owner : nullptr);
        report.setObjectName(QString::fromUtf8(c.Report));
        // Failures are labelled with the expected single key, so a failing row of the table can be
        // told apart.
        SCOPED_TRACE(c.Single);
        EXPECT_EQ(koReportKey(caller.get(), report), QString::fromUtf8(c.Single));
        // The list key is asked for a one-element list holding this report, together with the
        // row's list name.
        EXPECT_EQ(koReportListKey(caller.get(), {&report}, QString::fromUtf8(c.ListName)), QString::fromUtf8(c.List));
        report.setParent(nullptr);
    }
    TkoReport report;
    report.setObjectName(QStringLiteral("rep"));
    // With a null module and no owner, both leading parts are empty, giving "" + "_" + "" + "_" +
    // "rep" = "__rep".
    EXPECT_EQ(koReportKey(nullptr, report), QStringLiteral("__rep")) << "a call without a module has no name";
}

TEST_P(PrintReportsTest, InstallsWithItsTableAndItsFunctions)
{
    // The module is looked up by name in the installed kit, so a failed install stops the test
    // here.
    TkoCustomModule *module = m_kit->module(QStringLiteral("koPrintReports"));
    ASSERT_TRUE(module);
    EXPECT_EQ(module->ModuleCaption(), QStringLiteral("Tiskové sestavy"));
    EXPECT_EQ(module->Version().AsString(), QStringLiteral("1.35"));
    EXPECT_TRUE(module->UnresolvedHandlers().isEmpty());
    QStringList functions;
    const TkoFunctionDefinitions *definitions = module->koFunctionDefinitions();
    // Every root function must be a TkoProcedure. Hidden ones get the "(skrytá)" suffix, so the
    // joined string checks names, order and visibility at once.
    for (int i = 0; i < definitions->GetRootFunctionCount(); ++i) {
        const auto *procedure = dynamic_cast<const TkoProcedure *>(definitions->GetRootFunctions(i));
        ASSERT_TRUE(procedure);
        functions.append(procedure->Name() + (procedure->Visible() ? QString() : QStringLiteral("(skrytá)")));
    }
    EXPECT_EQ(functions.join(u' '), QStringLiteral("PrintReport PrintReports PreviewReport(skrytá) ExportToXLSFile "
                                                   "ExportToPDFFile PrintReportCollection"));

    // The copies table is opened for the calling module, not for koPrintReports itself, and must
    // come back read-only.
    const auto copies = koPrintReportsIntf->OpenprSznCustRep(m_caller.get());
    ASSERT_TRUE(copies);
    EXPECT_FALSE(copies->CanModify()) << "another module reads the copies only";
    QStringList fields;
    for (int i = 0; i < copies->FieldCount(); ++i)
        fields.append(copies->Fields(i)->FieldName());
    // Field names are lowercased before the comparison, so either engine may report them in its
    // own case.
    EXPECT_EQ(fields.join(u',').toLower(), QStringLiteral("id,originalreportname,reportdata,newreportcaption"));
}

TEST_P(PrintReportsTest, AKeyWithQuotesListsOnlyItsOwnCopies)
{
    QObject form;
    // The owner's name is cut before its first "_", so the key keeps rep'Z" with both quote
    // characters. The report's name looks like an SQL condition.
    form.setObjectName(QStringLiteral("rep'Z\"_1"));
    auto *report = new TkoReport(&form);
    report->setObjectName(QStringLiteral("rep' OR '1'='1"));
    ASSERT_TRUE(ReportTemplate::load(tstPupilsTemplate(QStringLiteral("Seznam")), report->Template()));
    const QString key = koReportKey(m_caller.get(), *report);
    ASSERT_EQ(key, QStringLiteral("koZaci_rep'Z\"_rep' OR '1'='1"));
    SqlConnection &connection = m_kit->server().Connection(false);
    // Two rows carry the exact key, and the other four are near misses: the owner part alone, the
    // bare condition text, the key plus one character, and the key in upper case. Only the two
    // exact rows may be listed, in the order they were inserted.
    const QList<std::pair<QString, QString>> rows = {
        {key, QStringLiteral("Moje první")},          {QStringLiteral("koZaci_rep'Z\"_rep"), QStringLiteral("Cizí 1")},
        {QStringLiteral("' OR '1'='1"), QStringLiteral("Cizí 2")}, {key + u'x', QStringLiteral("Cizí 3")},
        {key.toUpper(), QStringLiteral("Cizí 4")},  {key, QStringLiteral("Moje druhá")}};
    // The rows are written straight into the table with bound parameters, so the quotes reach the
    // database unchanged.
    for (const auto &[name, caption] : rows)
        connection.exec(QStringLiteral("INSERT INTO prSznCustRep (OriginalReportName, ReportData, NewReportCaption) "
                                       "VALUES (?, ?, ?)"),
                        {name, tstPupilsTemplate(caption), caption});

    QStringList listed;
    // The callback runs when the report window is shown and records the copies then. The check
    // after PrintReport relies on it having run during that call.
    whenShown(true, [&](QDialog *aWindow) { listed = treeCopies(aWindow); });
    koPrintReportsIntf->PrintReport(m_caller.get(), report, QString(), QString());
    EXPECT_EQ(listed, (QStringList{QStringLiteral("Moje první"), QStringLiteral("Moje druhá")})) << qPrintable(listed.join(u'|'));
}

TEST_P(PrintReportsTest, AKeyLongerThanItsFieldStillFindsItsCopies)
{
    // The field holds 150 characters: the key is stored and compared in that length.
    TtstReportForm form(QStringLiteral("repZaciForm_1"), true);
    // The name alone is 203 characters, so the key is well past the 150 the field holds.
    form.Report()->setObjectName(QStringLiteral("rep") + QString(200, u'ž'));
    // Round 0 finds no copy and adds one with Ctrl+N. Round 1 must find that copy under the
    // shortened key and then adds a second, so the list is captured before each press and has size
    // round.
    for (int round = 0; round < 2; ++round) {
        QStringList listed;
        whenShown(true, [&](QDialog *aWindow) {
            listed = treeCopies(aWindow);
            focusReport(aWindow, QStringLiteral("Seznam žáků"));
            press(aWindow, Qt::Key_N, Qt::ControlModifier);
        });
        koPrintReportsIntf->PrintReport(m_caller.get(), form.Report(), QString(), QString());
        EXPECT_EQ(listed.size(), round);
    }
    // Both presses stored a copy, so the stored copies come to 2.
    EXPECT_EQ(CopyCount(), 2);
}

TEST_P(PrintReportsTest, ACollectionWhoseFormsHoldNoReportOpensNoWindow)
{
    bool opened = false;
    whenShown(true, [&](QDialog *) { opened = true; });
    TkoReportCollection collection;
    // The same empty form class is registered twice. Both forms are made, hold no report, and must
    // not lead to a window.
    collection.RegisterReportFormClass(&TtstEmptyReportForm::staticMetaObject);
    collection.RegisterReportFormClass(&TtstEmptyReportForm::staticMetaObject);
    koPrintReportsIntf->PrintReportCollection(m_caller.get(), &collection, QString(), QString());
    // Living counts the instances of the form class that currently exist. Zero after the call
    // means every form that was made has been destroyed again.
    EXPECT_EQ(TtstEmptyReportForm::Living, 0) << "the forms were made and freed again";
    // Pending events get 100 ms to run, so a window opened after the call returned would still set
    // opened.
    QTest::qWait(100);
    EXPECT_FALSE(opened);
    stopWaitingForWindows();

    // A collection with a report form prints it under the single-report key and frees the form afterwards.
    collection.RegisterReportFormClass(&TtstReportForm::staticMetaObject);
    QStringList originals;
    int livingWhileOpen = -1;
    whenShown(true, [&](QDialog *aWindow) {
        // Exactly one report form exists while the window is shown, and none once the call has
        // returned.
        livingWhileOpen = TtstReportForm::Living;
        focusReport(aWindow, QStringLiteral("Seznam žáků"));
        press(aWindow, Qt::Key_N, Qt::ControlModifier);
    });
    koPrintReportsIntf->PrintReportCollection(m_caller.get(), &collection, QString(), QString());
    EXPECT_EQ(livingWhileOpen, 1);
    EXPECT_EQ(TtstReportForm::Living, 0);
    EXPECT_EQ(TtstEmptyReportForm::Living, 0);
    // The stored copy uses the single-report rule: caller koZaci, owner repZaciForm cut before
    // "_1", then the report's name.
    EXPECT_EQ(StoredCopies(), QStringList{QStringLiteral("koZaci_repZaciForm_repZaci | Seznam žáků")});
}

TEST_P(PrintReportsTest, TwoPrintReportsCallsEachGetAFreshWindowAndTheSecondListsTheCopiesOfTheFirst)
{
    TtstReportForm form(QStringLiteral("repZaciForm_1"), true);
    TkoObjectList reports;
    reports.Add(form.Report());

    // A QPointer turns null when the dialog is deleted, and the check after the call uses this.
    QPointer<QDialog> first;
    whenShown(true, [&](QDialog *aWindow) {
        first = aWindow;
        EXPECT_TRUE(treeCopies(aWindow).isEmpty());
        focusReport(aWindow, QStringLiteral("Seznam žáků"));
        press(aWindow, Qt::Key_N, Qt::ControlModifier);
        EXPECT_EQ(treeCopies(aWindow), QStringList{QStringLiteral("Seznam žáků")});
        // A print asked for while the window is open (a report script's call) is refused; the window goes on.
        try {
            koPrintReportsIntf->PrintReport(m_caller.get(), form.Report(), QString(), QString());
            ADD_FAILURE() << "a second window opened";
        } catch (const koException &error) {
            EXPECT_EQ(error.Message(), QStringLiteral("Okno tiskových sestav je již otevřeno."));
        }
        EXPECT_TRUE(aWindow->isVisible());
    });
    // The list name Zaci, the records "1;2" and the params "A;B" go along with a list that holds
    // one report.
    koPrintReportsIntf->PrintReports(m_caller.get(), QStringLiteral("Zaci"), &reports, QStringLiteral("1;2"),
                                     QStringLiteral("A;B"));
    EXPECT_TRUE(first.isNull()) << "the window is released when the call ends";
    // A copy made through PrintReports is stored under the list key: the owner's whole name
    // repZaciForm_1, then _Zaci.
    EXPECT_EQ(StoredCopies(), QStringList{QStringLiteral("koZaci_repZaciForm_1_Zaci | Seznam žáků")});

    QPointer<QDialog> second;
    QStringList listed;
    whenShown(true, [&](QDialog *aWindow) {
        second = aWindow;
        listed = treeCopies(aWindow);
    });
    // A second window is created, and it must list the copy made in the first.
    koPrintReportsIntf->PrintReports(m_caller.get(), QStringLiteral("Zaci"), &reports, QString(), QString());
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(listed, QStringList{QStringLiteral("Seznam žáků")});
    // The records and parameters of the call reached the report functions' information.
    EXPECT_EQ(gReportInfo.Records().value_or(QStringList{QStringLiteral("?")}), QStringList{});
}

TEST_P(PrintReportsTest, CallsWithMissingOrWrongArgumentsDoNothing)
{
    bool opened = false;
    whenShown(true, [&](QDialog *) { opened = true; });
    TtstReportForm form(QStringLiteral("repZaciForm_1"), true);
    QObject stranger;
    TkoObjectList empty;
    TkoObjectList mixed;
    mixed.Add(form.Report());
    mixed.Add(&stranger);
    const QString module = QStringLiteral("koPrintReports");
    // Each call goes through CallProcedure by function name, the path a script would take, with
    // hand-built argument lists.
    const auto call = [&](const char *aFunction, const TkoArgs &aArgs) {
        koAppServices->CallProcedure(m_caller.get(), module, QString::fromLatin1(aFunction), aArgs);
    };
    // In order, the calls pass: a string where a report belongs; only two arguments; an object
    // that is not a report; an empty list; a list that mixes in a non-report; a report where a
    // list belongs; a non-report as the collection; and a non-report to export.
    call("PrintReport", {TkoArg::string(QStringLiteral("x")), TkoArg::string({}), TkoArg::string({})});
    call("PrintReport", {TkoArg::object(form.Report()), TkoArg::string({})});
    call("PrintReport", {TkoArg::object(&stranger), TkoArg::string({}), TkoArg::string({})});
    call("PrintReports", {TkoArg::string(QStringLiteral("S")), TkoArg::object(&empty), TkoArg::string({}), TkoArg::string({})});
    call("PrintReports", {TkoArg::string(QStringLiteral("S")), TkoArg::object(&mixed), TkoArg::string({}), TkoArg::string({})});
    call("PrintReports", {TkoArg::string(QStringLiteral("S")), TkoArg::object(form.Report()), TkoArg::string({}), TkoArg::string({})});
    call("PrintReportCollection", {TkoArg::object(&stranger), TkoArg::string({}), TkoArg::string({})});
    call("ExportToPDFFile", {TkoArg::object(&stranger), TkoArg::string(m_dir.filePath(QStringLiteral("x.pdf"))),
                             TkoArg::string({}), TkoArg::string({})});
    // Nothing is caught around the calls, so a thrown exception would fail the test. The wait lets
    // a late window show up before opened is checked.
    QTest::qWait(100);
    EXPECT_FALSE(opened);
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("x.pdf"))));
}

TEST_P(PrintReportsTest, ExportsAndPreviewReadTheDataDatabase)
{
    FillPupils(3);
    TtstReportForm form(QStringLiteral("repZaciForm_1"), true);
    const QString pdf = m_dir.filePath(QStringLiteral("zaci.pdf"));
    koPrintReportsIntf->ExportToPDFFile(m_caller.get(), form.Report(), pdf, QString(), QString());
    // Starting at true means the check below passes only if pdfTexts actually reports false.
    bool encrypted = true;
    const QStringList pages = pdfTexts(pdf, &encrypted);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Seznam žáků"))) << pages[0].toStdString();
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Žák 3")));
    EXPECT_FALSE(encrypted) << "no owner password is set up";
    // gReportInfo points at the report that was run last.
    EXPECT_EQ(gReportInfo.Report, form.Report());

    // With the installation's owner password the file is encrypted and still opens for reading.
    const QString ini = m_dir.filePath(QStringLiteral("Kolmar.ini"));
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[koPrintReports]\nPDFOwnerPassword=Vlastnik-42\n");
    file.close();
    // Later runs read the owner password from this settings file.
    koSetPrintReportsSettingsFile(ini);
    koPrintReportsIntf->ExportToPDFFile(m_caller.get(), form.Report(), pdf, QString(), QString());
    // value(0) returns an empty string when no page was read, so this check fails instead of
    // indexing past the end.
    EXPECT_EQ(pdfTexts(pdf, &encrypted).value(0).contains(QStringLiteral("Žák 2")), true);
    EXPECT_TRUE(encrypted);

    const QString xlsx = m_dir.filePath(QStringLiteral("zaci.xlsx"));
    // Records "1" must come through as the one-element list ["1"].
    koPrintReportsIntf->ExportToXLSFile(m_caller.get(), form.Report(), xlsx, QStringLiteral("1"), QString());
    QFile sheet(xlsx);
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    // The first two bytes of a zip archive are "PK".
    EXPECT_TRUE(sheet.read(2) == "PK") << "an .xlsx is a zip archive";
    EXPECT_EQ(gReportInfo.Records().value_or(QStringList{}), QStringList{QStringLiteral("1")});

    ReportPreview viewer;
    // The preview is drawn into the given viewer. The params "P1" reach gReportInfo as the list
    // ["P1"].
    koPrintReportsIntf->PreviewReport(m_caller.get(), &viewer, form.Report(), QString(), QStringLiteral("P1"));
    EXPECT_EQ(viewer.pageCount(), 1);
    EXPECT_TRUE(viewer.findText(QStringLiteral("Žák 1")));
    EXPECT_EQ(gReportInfo.Params().value_or(QStringList{}), QStringList{QStringLiteral("P1")});
}

TEST_P(PrintReportsTest, AReportThatCannotRunRaisesToTheCaller)
{
    TtstReportForm form(QStringLiteral("repZaciForm_1"), true);
    // The first view now selects from a table that does not exist, so running the report has to
    // fail.
    form.Report()->Template().views[0].sql = QStringLiteral("SELECT ID, Jmeno FROM tstNeniTabulka");
    const QString pdf = m_dir.filePath(QStringLiteral("chyba.pdf"));
    EXPECT_THROW(koPrintReportsIntf->ExportToPDFFile(m_caller.get(), form.Report(), pdf, QString(), QString()),
                 koException);
    // The failed export must leave no file behind.
    EXPECT_FALSE(QFile::exists(pdf));
}

// The installation's settings bound the reports' runs: fewer rows than the view returns stop it with a message.
TEST_P(PrintReportsTest, TheSettingsBoundTheRuns)
{
    FillPupils(12);
    TtstReportForm form(QStringLiteral("repZaciForm_1"), true);
    const QString ini = m_dir.filePath(QStringLiteral("Kolmar.ini"));
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The row bound is 10, which is fewer than the 12 pupils filled in. The script time is
    // negative.
    file.write("[koPrintReports]\nReportViewRows=10\nReportScriptSeconds=-3\n");
    file.close();
    koSetPrintReportsSettingsFile(ini);
    EXPECT_EQ(koPrintReportsLimits().viewRows, 10);
    // -3 is not positive, so the default from a default-built ReportLimits is used.
    EXPECT_EQ(koPrintReportsLimits().scriptSeconds, ReportLimits().scriptSeconds) << "not a positive number: the default";
    const QString pdf = m_dir.filePath(QStringLiteral("mnoho.pdf"));
    try {
        // The view returns 12 rows against a bound of 10. The call must throw, and the message
        // must name the bound.
        koPrintReportsIntf->ExportToPDFFile(m_caller.get(), form.Report(), pdf, QString(), QString());
        ADD_FAILURE() << "12 rows passed a bound of 10";
    } catch (const koException &error) {
        EXPECT_TRUE(error.Message().contains(QString::fromUtf8("více než 10 řádků"))) << error.Message().toStdString();
    }
    // A run stopped by the bound leaves no file behind.
    EXPECT_FALSE(QFile::exists(pdf));
}

// Every PrintReportsTest runs once on Sqlite and once on Postgres, and testEngineName puts the
// engine's name into each test's name.
INSTANTIATE_TEST_SUITE_P(Engines, PrintReportsTest, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &aInfo) { return testEngineName(aInfo.param); });
