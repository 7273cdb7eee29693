/*
 * Checks how report data is built. Criteria are spliced into view SQL, one template runs on SQLite
 * and PostgreSQL alike, and master and detail pipelines link by the text of their values. Names
 * resolve in any letter case, and values are formatted or read as check boxes. The database tests
 * run once per engine through ReportDataTest, whose SetUp fills the school tables. The other tests
 * build ReportPipeline objects or in-memory tables directly.
 */
#include "ReportData.h"
#include "ReportEngine.h"
#include "ReportError.h"
#include "ReportModel.h"
#include "ReportTemplate.h"
#include "ReportTestDb.h"

#include "koMemTable.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <span>

namespace {

// Walks from the first record to the end, leaving the pipeline at eof, so callers call first()
// again before reading a record.
QList<qint64> column(ReportPipeline &pipeline, const QString &field)
{
    QList<qint64> values;
    const int index = pipeline.fieldIndex(field);
    for (pipeline.first(); !pipeline.eof(); pipeline.next())
        values << pipeline.value(index).toLongLong();
    return values;
}

// Names the view Query_ plus the pipeline name. Master and detail fields are lists of names
// separated by semicolons, as the four-level test shows.
ReportView view(const QString &pipeline, const QString &sql, const QString &master = {}, const QString &masterFields = {},
                const QString &detailFields = {})
{
    return {QStringLiteral("Query_") + pipeline, pipeline, sql, master, masterFields, detailFields, {}};
}

class ReportDataTest : public ReportDbTest
{
protected:
    void SetUp() override
    {
        ReportDbTest::SetUp();
        // conn stays empty when the base SetUp skipped or stopped on a failed assertion, and then
        // no tables are made.
        if (conn)
            createSchoolTables();
    }
};

} // namespace

TEST(ReportDataSql, CriteriaJoinTheWhereBeforeGroupingAndOrder)
{
    // Each case gives a statement, an optional key field and the expected result for two IDs. The
    // ID test joins an existing WHERE in parentheses and goes before GROUP BY and ORDER BY. A
    // trailing semicolon is dropped, and the table's alias is used when it has one. ORDER BY
    // inside a subquery or a string literal is not taken for the statement's own.
    const struct
    {
        const char *sql;
        const char *key;
        const char *expected;
    } cases[] = {
        {"SELECT ID FROM t ORDER BY ID", "", "SELECT ID FROM t WHERE t.ID IN (?, ?) ORDER BY ID"},
        {"SELECT ID FROM t", "", "SELECT ID FROM t WHERE t.ID IN (?, ?)"},
        {"SELECT ID FROM t;", "", "SELECT ID FROM t WHERE t.ID IN (?, ?)"},
        {"SELECT ID FROM t WHERE a = 1 OR b = 2 ORDER BY ID", "", "SELECT ID FROM t WHERE (a = 1 OR b = 2) AND t.ID IN (?, ?) ORDER BY ID"},
        {"SELECT t.ID, u.ID AS ID_2 FROM t LEFT OUTER JOIN u ON u.ID = t.UID ORDER BY t.ID", "",
         "SELECT t.ID, u.ID AS ID_2 FROM t LEFT OUTER JOIN u ON u.ID = t.UID WHERE t.ID IN (?, ?) ORDER BY t.ID"},
        {"SELECT g.ID FROM sznGVItems g WHERE g.x IN (SELECT y FROM z ORDER BY y) GROUP BY g.ID", "",
         "SELECT g.ID FROM sznGVItems g WHERE (g.x IN (SELECT y FROM z ORDER BY y)) AND g.ID IN (?, ?) GROUP BY g.ID"},
        {"SELECT ID FROM t AS x WHERE 'ORDER BY' <> Nazev", "", "SELECT ID FROM t AS x WHERE ('ORDER BY' <> Nazev) AND x.ID IN (?, ?)"},
        {"SELECT ID FROM t ORDER BY ID", "t.OtherID", "SELECT ID FROM t WHERE t.OtherID IN (?, ?) ORDER BY ID"},
    };
    for (const auto &c : cases) {
        ReportView v;
        v.sql = c.sql;
        v.keyField = c.key;
        // The second argument is the number of IDs, and each gets one placeholder.
        EXPECT_EQ(ReportData::statementWithCriteria(v, 2).toStdString(), std::string(c.expected));
    }
    ReportView v;
    v.sql = "SELECT ID FROM t ORDER BY ID";
    EXPECT_EQ(ReportData::statementWithCriteria(v, 0), v.sql) << "no IDs: the statement as it is";
}

TEST_P(ReportDataTest, CriteriaSelectExactlyTheIdsAndKeepTheOrder)
{
    Report report;
    report.views.push_back(view("sznGVLists", "SELECT ID, CisloVariace FROM sznGVLists ORDER BY CisloVariace"));
    ReportData data;
    // The pipeline is named in upper case, so criteria match names in any case. IDs 3 and 9 have
    // CisloVariace 10 and 4, so the view's order puts 9 first.
    data.setCriteria("SZNGVLISTS", QList<qint64>{3, 9});
    data.open(report, conn.get());
    EXPECT_EQ(column(*data.pipeline("sznGVLists"), "ID"), QList<qint64>({9, 3})) << "ordered by CisloVariace = 13 - ID";

    data.setCriteria("sznGVLists", QList<qint64>{});
    data.open(report, conn.get());
    EXPECT_EQ(data.pipeline("sznGVLists")->totalCount(), 12) << "an empty record list selects every row";
}

TEST_P(ReportDataTest, CriteriaOverAJoinWithTwoIdColumnsRestrictTheFirstTable)
{
    Report report;
    // Both tables have an ID column. The criteria restrict the first, sznGVLists, and the joined
    // column is renamed ID_2. IDs 3 and 9 are odd, so both point to list 2.
    report.views.push_back(view("sznGVLists", "SELECT sznGVLists.ID, sznGVLists.CisloVariace, sznVMList.ID AS ID_2, sznVMList.Nazev "
                                              "FROM sznGVLists LEFT OUTER JOIN sznVMList ON sznVMList.ID = sznGVLists.ListID "
                                              "ORDER BY sznGVLists.ID"));
    ReportData data;
    data.setCriteria("sznGVLists", QList<qint64>{3, 9});
    data.open(report, conn.get());
    ReportPipeline &lists = *data.pipeline("sznGVLists");
    EXPECT_EQ(column(lists, "ID"), QList<qint64>({3, 9}));
    EXPECT_EQ(column(lists, "ID_2"), QList<qint64>({2, 2}));
    EXPECT_TRUE(data.viewHasIdField(report, "sznGVLists", conn.get()));
}

TEST_P(ReportDataTest, MasterDetailChainOfFourLevelsAndReservedWordAliases)
{
    Report report;
    // Lists 1 to 3 are the master. At list 2, items 3 and 4 show; item 4 has questions 10 to 12,
    // listed in descending order; question 12 has answers 23 and 24.
    report.views.push_back(view("sznGVLists", "SELECT ID FROM sznGVLists WHERE ID <= 3 ORDER BY ID"));
    report.views.push_back(view("sznGVItems", "SELECT ID, GVListID, Nazev FROM sznGVItems ORDER BY ID", "sznGVLists", "ID", "GVListID"));
    report.views.push_back(view("sznGVZad", "SELECT ID, GVItemID, Typ FROM sznGVZad ORDER BY ID DESC", "sznGVItems", "ID", "GVItemID"));
    // linked over two fields, one of them a column the master has from its own table
    report.views.push_back(view("sznGVOdp", "SELECT ID, GVZadID, Typ, \"left\" AS Left_2, Spravne FROM sznGVOdp ORDER BY ID",
                                "sznGVZad", "ID;Typ", "GVZadID;Typ"));
    ReportData data;
    data.open(report, conn.get());
    ReportPipeline &lists = *data.pipeline("sznGVLists");
    ReportPipeline &items = *data.pipeline("sznGVItems");
    ReportPipeline &zad = *data.pipeline("sznGVZad");
    ReportPipeline &odp = *data.pipeline("sznGVOdp");
    lists.first();
    lists.next(); // list 2
    items.first();
    EXPECT_EQ(column(items, "ID"), QList<qint64>({3, 4}));
    items.first();
    items.next(); // item 4
    zad.first();
    EXPECT_EQ(column(zad, "ID"), QList<qint64>({12, 11, 10})) << "the detail keeps its own ORDER BY";
    zad.first(); // question 12
    odp.first();
    EXPECT_EQ(column(odp, "ID"), QList<qint64>({23, 24}));
    odp.first();
    // The alias is unquoted, so PostgreSQL returns it in lower case. Asking for it in upper case
    // works only because field lookup ignores case.
    EXPECT_EQ(odp.value(odp.fieldIndex("LEFT_2")).toString(), QString("L23"));
    // Answer 23 is the first of its pair, so it holds true, and answer 24 holds false, on either
    // engine's boolean type.
    EXPECT_TRUE(reportValueIsTrue(odp.value(odp.fieldIndex("Spravne")), "True"));
    odp.next();
    EXPECT_FALSE(reportValueIsTrue(odp.value(odp.fieldIndex("Spravne")), "True"));
}

TEST_P(ReportDataTest, ViewsThatWriteOrFailAreRefusedWithTheirName)
{
    // A writing statement, a second statement after a select, and a select of a missing column
    // must each throw an error that names the view.
    for (const QString &sql : {QStringLiteral("DELETE FROM sznGVLists"), QStringLiteral("SELECT 1; DELETE FROM sznGVLists"),
                               QStringLiteral("SELECT Neni FROM sznGVLists")}) {
        Report report;
        report.views.push_back(view("sznGVLists", sql));
        ReportData data;
        try {
            data.open(report, conn.get());
            ADD_FAILURE() << sql.toStdString();
        } catch (const EReportError &error) {
            EXPECT_TRUE(error.Message().contains("Query_sznGVLists")) << error.Message().toStdString();
        }
    }
    // All 12 rows are still there after the writing statements were refused.
    EXPECT_EQ(conn->recordCount("sznGVLists"), 12);
    EXPECT_FALSE(conn->transactionInProgress()) << "the read-only level is closed also after a failure";

    Report orphan;
    // A detail whose master names no view also throws.
    orphan.views.push_back(view("sznGVItems", "SELECT ID, GVListID FROM sznGVItems", "nikdo", "ID", "GVListID"));
    ReportData data;
    EXPECT_THROW(data.open(orphan, conn.get()), EReportError);
}

TEST_P(ReportDataTest, DataSetsFedByCodeAreBoundByNameInTheirOrder)
{
    // Rows are appended out of order and the index on Prijmeni is set afterwards. The pipeline
    // must follow the index order.
    MemTable students;
    students.AddFieldDef("Prijmeni", FieldType::String, 40);
    students.AddFieldDef("Login", FieldType::String, 20);
    students.AddIndexDef("idxPrijmeni", "Prijmeni");
    students.CreateDataSet();
    for (const char *name : {"Novák", "Adámek", "Zelený"}) {
        students.Append();
        students.FieldByName("Prijmeni")->SetValue(QString::fromUtf8(name));
        students.Post();
    }
    students.SetIndexName("idxPrijmeni");
    Report report;
    ReportData data;
    data.addDataSet("sznStudentu", &students);
    // A null connection is enough because the report has no views. The data set is looked up in
    // upper case but keeps its own spelling.
    data.open(report, nullptr);
    ReportPipeline &pipeline = *data.pipeline("SZNSTUDENTU");
    EXPECT_EQ(pipeline.name(), QString("sznStudentu"));
    QStringList names;
    for (pipeline.first(); !pipeline.eof(); pipeline.next())
        names << pipeline.value(0).toString();
    EXPECT_EQ(names, QStringList({"Adámek", "Novák", "Zelený"}));
}

TEST_P(ReportDataTest, ATemplateRunsUnchangedOnEitherEngine)
{
    // names in mixed case and unquoted, as templates write them: PostgreSQL folds them to lower case
    Report report;
    QString error;
    // The group field "listid" and the dbText field "CISLOVARIACE" differ in case from the SQL,
    // which must not matter on either engine.
    ASSERT_TRUE(ReportTemplate::load(R"xml(<report version="2" documentName="Varianty">
        <view name="Query_sznGVLists" pipeline="sznGVLists"><sql>SELECT L.ID, L.ListID, L.CisloVariace, M.Nazev FROM sznGVLists L JOIN sznVMList M ON M.ID = L.ListID WHERE L.ID &lt;= 4 ORDER BY L.ListID, L.ID</sql></view>
        <view name="Query_sznGVItems" pipeline="sznGVItems" master="sznGVLists" masterFields="ID" detailFields="GVListID"><sql>SELECT ID, GVListID, Nazev FROM sznGVItems ORDER BY ID</sql></view>
        <body pipeline="sznGVLists">
          <band kind="detail" height="6"><dbText name="dtCislo" field="CISLOVARIACE" width="20" height="5"/>
            <subreport name="repKapitoly" top="5" width="180" height="1" pipeline="sznGVItems">
              <band kind="detail" height="5"><dbText name="dtKapitola" field="Nazev" width="80" height="5"/></band>
            </subreport></band>
          <group name="grpList" field="listid">
            <header height="6"><dbText name="dtList" field="Nazev" width="80" height="5"/></header>
            <footer height="6"><variable name="varSoucet" field="CisloVariace" calc="sum" reset="group" resetGroup="grpList" width="20" height="5"/></footer>
          </group>
        </body></report>)xml", report, &error)) << error.toStdString();
    ReportData data;
    data.open(report, conn.get());
    ReportEngine engine(report, data);
    ASSERT_TRUE(engine.generate(&error)) << error.toStdString();
    ASSERT_EQ(engine.pages().pages.size(), 1u);
    // L.ID <= 4 picks lists 1 to 4, ordered by ListID. Lists 2 and 4 have ListID 1 and
    // CisloVariace 11 and 9, summing to 20. Lists 1 and 3 have ListID 2 and CisloVariace 12 and
    // 10, summing to 22. List 4 has no items, so it shows none.
    EXPECT_EQ(engine.pages().pageTexts(0), QStringList({"Zlomky", "11", "Kapitola 2.1", "Kapitola 2.2", "9", "20", "Rovnice", "12",
                                                        "Kapitola 1.1", "Kapitola 1.2", "10", "Kapitola 3.1", "Kapitola 3.2", "22"}));
}

// A view's values are the engine driver's: every kind of value (whole and real numbers, texts of any letters,
// empty and NULL values, blobs, texts that are not valid UTF-8 on SQLite) and every column name come to the
// pipeline as a query through the driver gives them, type and all, also under criteria.
TEST_P(ReportDataTest, ViewValuesAndNamesAreTheDriversOwn)
{
    // The blob column is BLOB on SQLite and BYTEA on PostgreSQL.
    const bool sqlite = GetParam() == DbEngine::Sqlite;
    run({QStringLiteral("CREATE TABLE hodnoty (ID INTEGER PRIMARY KEY, Cislo BIGINT, Realne DOUBLE PRECISION, Text VARCHAR(200), "
                        "Poznamka %1)").arg(sqlite ? QStringLiteral("BLOB") : QStringLiteral("BYTEA"))});
    // The rows cover large and negative integers, a fraction exact in binary, an empty text and an
    // empty blob, an all-NULL row, a very large double, and texts beyond Latin letters.
    const struct
    {
        QVariant cislo, realne, text, poznamka;
    } rows[] = {
        {qint64(7), 2.5, QStringLiteral("Žluťoučký kůň úpěl ďábelské ódy"), QByteArray("{\\rtf1 Odpov\\'ed\\'ef}")},
        {qint64(-9000000000), -0.125, QString(""), QByteArray("")},
        {QVariant(), QVariant(), QVariant(), QVariant()},
        {qint64(0), 1e300, QStringLiteral("Řecké αβγ, čínské 漢字 a 😀"), QByteArray("\x00\x01\xff", 3)},
    };
    for (int i = 0; i < int(std::size(rows)); ++i) {
        const auto &r = rows[i];
        conn->exec(QStringLiteral("INSERT INTO hodnoty (ID, Cislo, Realne, Text, Poznamka) VALUES (?, ?, ?, ?, ?)"),
                   {i + 1, r.cislo, r.realne, r.text, r.poznamka});
    }
    // texts SQLite holds although they are not valid UTF-8, and one that starts with a byte order mark
    if (sqlite)
        run({QStringLiteral("INSERT INTO hodnoty (ID, Text) VALUES (5, CAST(X'41C3' AS TEXT)), (6, CAST(X'EFBBBF41' AS TEXT)), "
                            "(7, CAST(X'C0AF41' AS TEXT)), (8, CAST(X'EDA080' AS TEXT))")});
    // The computed column's name holds a space and is quoted. Vykricnik and Nic add a text
    // expression and a NULL column, whose types the driver decides.
    const QString sql = QStringLiteral("SELECT ID, Cislo, Realne, Text, Poznamka, Cislo * 2 + 0.5 AS \"Vypocet s mezerou\", "
                                       "Text || '!' AS Vykricnik, NULL AS Nic FROM hodnoty ORDER BY ID");
    for (const bool criteria : {false, true}) {
        Report report;
        report.views.push_back(view("hodnoty", sql));
        ReportData data;
        if (criteria)
            data.setCriteria("hodnoty", QList<qint64>{2, 3, 5});
        data.open(report, conn.get());
        ReportPipeline &pipeline = *data.pipeline("hodnoty");
        // The reference query is the same statement with the same criteria and bound IDs, read
        // straight through the driver.
        QSqlQuery query = conn->select(criteria ? ReportData::statementWithCriteria(report.views.front(), 3) : sql,
                                       criteria ? QVariantList{qint64(2), qint64(3), qint64(5)} : QVariantList());
        const QSqlRecord record = query.record();
        QStringList names;
        for (int i = 0; i < record.count(); ++i)
            names << record.fieldName(i);
        EXPECT_EQ(pipeline.fieldNames(), names);
        int row = 0;
        // The loop follows the reference query's rows, and the eof check after it catches any
        // extra pipeline row.
        for (pipeline.first(); query.next(); pipeline.next(), ++row) {
            ASSERT_FALSE(pipeline.eof()) << "row " << row;
            for (int i = 0; i < record.count(); ++i) {
                const QVariant expected = query.value(i);
                const QVariant got = pipeline.value(i);
                EXPECT_EQ(got.metaType(), expected.metaType()) << "row " << row << " " << names[i].toStdString();
                EXPECT_EQ(got.isNull(), expected.isNull()) << "row " << row << " " << names[i].toStdString();
                EXPECT_EQ(got, expected) << "row " << row << " " << names[i].toStdString() << ": "
                                         << got.toString().toStdString() << " / " << expected.toString().toStdString();
            }
        }
        EXPECT_TRUE(pipeline.eof());
        // Without criteria, SQLite has 8 rows and PostgreSQL has the 4 inserted on both engines.
        // With IDs 2, 3 and 5, PostgreSQL has no row 5.
        EXPECT_EQ(row, criteria ? (sqlite ? 3 : 2) : (sqlite ? 8 : 4));
    }
}

TEST(ReportDataNames, PipelinesAndFieldsFoundByAnySpellingAndNeverAFormerOpeningsOne)
{
    // names found once are found again quickly; what they find must be today's pipeline and field
    const auto table = [](const char *field, int value) {
        auto t = std::make_unique<MemTable>();
        t->AddFieldDef("ID", FieldType::Integer);
        t->AddFieldDef(field, FieldType::Integer);
        t->CreateDataSet();
        t->Append();
        t->FieldByName("ID")->SetValue(1);
        t->FieldByName(field)->SetValue(value);
        t->Post();
        return t;
    };
    Report report;
    ReportData data;
    auto first = table("Typ", 7);
    data.addDataSet("sznGVZad", first.get());
    data.open(report, nullptr);
    ReportPipeline *zad = data.pipeline("sznGVZad");
    ASSERT_NE(zad, nullptr);
    // The lookup ignores case and returns the same pipeline object.
    EXPECT_EQ(data.pipeline("SZNGVZAD"), zad);
    EXPECT_EQ(data.pipeline("sznGVZad"), zad) << "found again";
    EXPECT_EQ(data.pipeline("sznGVOdp"), nullptr);
    // "typ" is asked twice, so a repeated lookup must answer as the first did.
    for (const char *name : {"typ", "TYP", "typ", "Typ"})
        EXPECT_EQ(zad->fieldIndex(name), 1) << name;
    // The loop runs twice, so a name looked up before still gives the same answer, -1 for unknown
    // or empty names.
    for (int time = 0; time < 2; ++time) {
        EXPECT_EQ(zad->fieldIndex("Typ2"), -1);
        EXPECT_EQ(zad->fieldIndex(""), -1);
        EXPECT_EQ(zad->fieldIndex("id"), 0);
    }

    // opened again over other data: the names lead to the new pipeline and its own fields
    auto second = table("Vysledek", 9);
    // Adding under the same name again puts the new table in place, and the first table now feeds
    // sznGVOdp.
    data.addDataSet("sznGVZad", second.get());
    data.addDataSet("sznGVOdp", first.get());
    data.open(report, nullptr);
    ReportPipeline *again = data.pipeline("sznGVZad");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(data.pipeline("SZNGVZAD"), again);
    EXPECT_NE(data.pipeline("sznGVOdp"), nullptr) << "a name not found before is found now";
    // A field found by this name in the former opening must not be found in the new pipeline.
    EXPECT_EQ(again->fieldIndex("typ"), -1);
    EXPECT_EQ(again->fieldIndex("VYSLEDEK"), 1);
    again->first();
    EXPECT_EQ(again->value(again->fieldIndex("Vysledek")).toInt(), 9);
    data.close();
    EXPECT_EQ(data.pipeline("sznGVZad"), nullptr) << "nothing after closing";
}

TEST(ReportDataFormat, DisplayFormatsOfTheShippedReports)
{
    const struct
    {
        // The output uses a comma decimal separator and "nn" for minutes. The percent sign follows
        // the number without scaling it, so 85 stays 85. An ISO date-time text is read for its
        // time, and a null formats as an empty text.
        QVariant value;
        const char *format;
        const char *expected;
    } cases[] = {
        {QVariant(85), "0 %", "85 %"},
        {QVariant(85.4), "0 %", "85 %"},
        {QVariant(3.14159), "0.00", "3,14"},
        {QVariant(QTime(1, 2, 3)), "h:nn:ss", "1:02:03"},
        {QVariant(QString("2024-05-06T00:12:05")), "h:nn:ss", "0:12:05"},
        {QVariant(QDate(2024, 5, 6)), "dd.mm.yyyy", "06.05.2024"},
        {QVariant(true), "", "True"},
        {QVariant(), "0 %", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(reportFormatValue(c.value, c.format).toStdString(), std::string(c.expected)) << c.format;
}

TEST(ReportDataFormat, CheckBoxesReadBooleansOfEveryEngineForEitherTrueValue)
{
    // A trueValue of "True" or "False", in any case, decides which boolean checks the box, with
    // ints and qlonglongs read as 1 or 0. Any other trueValue is compared as text. A null never
    // checks.
    const struct
    {
        QVariant value;
        const char *trueValue;
        bool checked;
    } cases[] = {
        {QVariant(true), "True", true},      {QVariant(false), "True", false},
        {QVariant(false), "False", true},    {QVariant(true), "False", false},
        {QVariant(1), "True", true},         {QVariant(0), "True", false},
        {QVariant(qlonglong(0)), "False", true}, {QVariant(qlonglong(1)), "False", false},
        {QVariant(0), "false", true},        {QVariant(), "False", false},
        {QVariant(QString("ano")), "ano", true}, {QVariant(0), "ano", false},
        {QVariant(QString("x")), "False", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(reportValueIsTrue(c.value, c.trueValue), c.checked) << c.value.toString().toStdString() << " / " << c.trueValue;
}

// Keys match when their texts agree: 12 as int, qlonglong, double 12.0, unsigned, text or bytes.
// "012" and "12 " do not match. Two nulls link, but a null and 0 do not.
TEST(ReportPipeline, DetailRowsLinkByTheTextTheirValuesShow)
{
    // engines give a key as int, qlonglong, double or text: rows link when the texts of the values agree,
    // a whole number and its plain text among them
    struct Case
    {
        QVariantList master;
        QVariantList detail;
        bool linked;
    };
    const QByteArray bytes("12");
    const Case cases[] = {
        {{12}, {12}, true},
        {{12}, {qlonglong(12)}, true},
        {{qlonglong(12)}, {12.0}, true},
        {{12}, {QStringLiteral("12")}, true},
        {{QStringLiteral("12")}, {12u}, true},
        {{12}, {bytes}, true},
        {{-7}, {QStringLiteral("-7")}, true},
        {{12}, {QStringLiteral("012")}, false},
        {{12}, {QStringLiteral("12 ")}, false},
        {{12}, {13}, false},
        {{1.5}, {QStringLiteral("1.5")}, true},
        {{1.5}, {1}, false},
        {{QVariant()}, {QVariant()}, true},
        {{QVariant()}, {0}, false},
        {{QStringLiteral("abc")}, {QStringLiteral("abc")}, true},
        {{true}, {QStringLiteral("true")}, true},
        {{1, QStringLiteral("a")}, {1.0, QStringLiteral("a")}, true},
        {{1, QStringLiteral("a")}, {1, QStringLiteral("b")}, false},
    };
    for (const Case &c : cases) {
        QStringList masterNames;
        QStringList detailNames;
        QList<int> fields;
        for (int i = 0; i < c.master.size(); ++i) {
            masterNames << QStringLiteral("M%1").arg(i);
            detailNames << QStringLiteral("D%1").arg(i);
            fields << i;
        }
        // The matching row sits between two rows whose first key is "jiný", so a link must find
        // row index 1, the middle one.
        QVariantList other = c.detail;
        other[0] = QStringLiteral("jiný");
        ReportPipeline master(QStringLiteral("master"), masterNames, {c.master});
        ReportPipeline detail(QStringLiteral("detail"), detailNames, {other, c.detail, other});
        detail.setMaster(&master, fields, fields);
        master.first();
        detail.first();
        // recordCount counts the detail rows that belong to the master's current row.
        EXPECT_EQ(detail.recordCount(), c.linked ? 1 : 0) << c.master.value(0).toString().toStdString() << " / " << c.detail.value(0).toString().toStdString();
        if (c.linked && !detail.eof()) {
            EXPECT_EQ(detail.rowIndex(), 1);
        }
    }
}

// The rows of a master's row are its details in their own order, however the details of different masters
// are mixed among the rows; asked again, after the master moved away and back or ran past its end, and after
// the detail was linked anew to another master, they are the same.
TEST(ReportPipeline, EachMasterRowShowsItsDetailsInTheirOrderWhereverTheyStand)
{
    // details: their ID, the number of their master (one field) and a mark (with it, two fields)
    const std::vector<QVariantList> details = {
        {1, 2, QStringLiteral("a")}, {2, 1, QStringLiteral("a")}, {3, QStringLiteral("2"), QStringLiteral("b")},
        {4, 4.0, QStringLiteral("a")}, {5, QVariant(), QStringLiteral("a")}, {6, qlonglong(1), QStringLiteral("b")},
        {7, 2, QStringLiteral("a")}, {8, QStringLiteral("x"), QStringLiteral("a")}, {9, 1.5, QStringLiteral("a")},
    };
    struct Case
    {
        QVariantList master; // the master row's number (and mark)
        QList<qint64> ids;   // the IDs of its details, in order
    };
    // By number, master 1 matches detail 2 (int 1) and detail 6 (qlonglong 1). Master 2 matches 1,
    // 3 (text "2") and 7, master 4 matches 4.0, and null matches null. "02" matches nothing, since
    // its text differs from "2".
    const Case byNumber[] = {
        {{1}, {2, 6}}, {{2}, {1, 3, 7}}, {{3}, {}}, {{4}, {4}}, {{QVariant()}, {5}}, {{QStringLiteral("x")}, {8}},
        {{1.5}, {9}}, {{QStringLiteral("02")}, {}},
    };
    // With two fields the mark must agree too: master 1 with "a" gets detail 2, and with "b" gets
    // detail 6.
    const Case byNumberAndMark[] = {
        {{1, QStringLiteral("a")}, {2}}, {{1, QStringLiteral("b")}, {6}}, {{2, QStringLiteral("a")}, {1, 7}},
        {{2, QStringLiteral("b")}, {3}}, {{4, QStringLiteral("b")}, {}},
    };
    const QStringList detailNames{QStringLiteral("ID"), QStringLiteral("MasterID"), QStringLiteral("Znacka")};
    // The same checks run with one link field and with two. Master fields count from 0, and detail
    // fields from 1, after ID.
    for (const auto &[cases, fieldCount] : {std::pair(std::span<const Case>(byNumber), 1), std::pair(std::span<const Case>(byNumberAndMark), 2)}) {
        std::vector<QVariantList> masterRows;
        QList<int> masterFields;
        QList<int> detailFields;
        for (int i = 0; i < fieldCount; ++i) {
            masterFields << i;
            detailFields << i + 1;
        }
        for (const Case &c : cases)
            masterRows.push_back(c.master);
        ReportPipeline master(QStringLiteral("master"), {QStringLiteral("M0"), QStringLiteral("M1")}, masterRows);
        ReportPipeline other(QStringLiteral("other"), {QStringLiteral("M0"), QStringLiteral("M1")}, {{1, QStringLiteral("b")}});
        ReportPipeline detail(QStringLiteral("detail"), detailNames, details);
        // linked first to another master, then anew: nothing of the first link is left
        detail.setMaster(&other, masterFields, detailFields);
        other.first();
        detail.first();
        detail.setMaster(&master, masterFields, detailFields);
        for (int round = 0; round < 2; ++round) {
            // there and back: the master's rows forwards, then backwards
            for (size_t k = 0; k < cases.size(); ++k) {
                const size_t row = round == 0 ? k : cases.size() - 1 - k;
                master.first();
                for (size_t i = 0; i < row; ++i)
                    master.next();
                // The second call comes after the first left the detail at eof, so it checks that
                // re-reading gives the same rows.
                EXPECT_EQ(column(detail, "ID"), cases[row].ids) << "fields " << fieldCount << ", master row " << row;
                EXPECT_EQ(column(detail, "ID"), cases[row].ids) << "asked again";
                detail.first();
                if (!detail.eof()) {
                    detail.next();
                    detail.follow(); // the master stays: the position stays
                    // recordNo counts from 0 within the current master's details, so after one
                    // next it is 1.
                    EXPECT_EQ(detail.recordNo(), 1);
                }
            }
        }
        // Running the master past its last row leaves the detail empty until the master is back on
        // a row.
        while (!master.eof())
            master.next();
        detail.first();
        EXPECT_TRUE(detail.eof()) << "a master past its end shows no details";
        master.first();
        detail.follow();
        EXPECT_EQ(column(detail, "ID"), cases[0].ids) << "back from the end";
    }
}

// Instantiates every ReportDataTest case for SQLite and PostgreSQL, named by reportEngineName.
REPORT_ENGINE_TESTS(ReportDataTest);
