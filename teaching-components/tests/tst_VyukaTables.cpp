// The teaching module's declared tables: the definition file, and the tables it makes on both engines.
#include "koVyukaDbTest.h"

#include "SqlStructure.h"
#include "koCustomModule.h"
#include "koDefinitionFile.h"
#include "koFunctions.h"
#include "koLinks.h"
#include "koModuleKinds.h"
#include "koTableDefs.h"

#include <QDateTime>
#include <QMap>

#include <gtest/gtest.h>

namespace {

// The 21 declared tables in declaration order; the definition test compares the module's list with
// it position by position, while the created-tables test compares sorted lower-case names.
const QStringList kTables = {"sznTemCelky", "sznPriklady", "sznOtazky", "sznOdpKlas", "sznOdpObr", "sznOdpPrir",
                             "sznOdpSer", "sznOdpDopl", "sznTemFiles", "sznVMFolders", "sznVMList", "sznVMItems",
                             "sznVMItemPrk", "sznVMItemTst", "sznGVItems", "sznGVZad", "sznGVOdp", "sznGVLists",
                             "sznGVItemSeq", "sznGVVyhTab", "sznGVVyhPrOt"};

// Items (table.field, or a whole table) added after the first version of the module.
const QList<QPair<QString, QString>> kLaterItems = {
    {"sznTemCelky.PocetFiles", "2.1"},   {"sznPriklady.DatumPosledniZmeny", "2.1"},
    {"sznOtazky.DatumPosledniZmeny", "2.1"}, {"sznVMItems.TXTShowFiles", "2.1"},
    {"sznVMItems.PrintOnNewPage", "2.1"}, {"sznGVItems.PCIdent", "2.1"},
    {"sznGVItems.PCUser", "2.20"},        {"sznTemFiles", "2.1"},
    {"sznGVItems.idxOsobaID", "2.35"},    {"sznGVItems.idxZarazeniID", "2.35"},
    {"sznGVItems.idxVysledkyTestu", "2.35"}, {"sznGVItems.idxVysledkyMaterialu", "2.35"},
    {"sznGVItems.idxFullName", "2.35"},   {"sznGVItems.idxNeukoncene", "2.35"},
    {"sznTemCelky.idxGUID", "2.35"},      {"sznPriklady.idxGUID", "2.35"},
    {"sznOtazky.idxGUID", "2.35"},        {"sznTemFiles.idxGUID", "2.35"}};

// Gives the version an item is expected to be created in: an exact kLaterItems entry wins, else
// anything under sznTemFiles is 2.1 and the rest 2.0. So sznTemFiles.idxGUID gives 2.35,
// sznTemFiles.FileName 2.1 and sznTemCelky.Nazev 2.0.
QString createdInOf(const QString &aItem)
{
    for (const auto &[item, version] : kLaterItems) {
        if (item == aItem)
            return version;
    }
    return aItem.startsWith("sznTemFiles") ? QStringLiteral("2.1") : QStringLiteral("2.0");
}

// Finds a table's definition by name, or null when IndexOfDef reports it missing.
const TkoTableDef *tableDef(const TkoCustomModule &aModule, const QString &aName)
{
    const TkoTableDefinitions &defs = *aModule.koTableDefinitions();
    const int i = defs.IndexOfDef(aName);
    return i < 0 ? nullptr : defs.GetDefs(i);
}

// Field names in declared order, for comparing whole field lists.
QStringList fieldNames(const TkoTableDef &aDef)
{
    QStringList names;
    for (int i = 0; i < aDef.GetFieldCount(); ++i)
        names << aDef.GetFields(i)->FieldName();
    return names;
}

// The kinds the engines store alike read back as one.
SqlFieldType storedKind(SqlFieldType aType)
{
    // A Memo or Graphics field reads back as Binary, Char as String and Real as Double; the
    // created-tables test compares kinds after this mapping.
    switch (aType) {
    case SqlFieldType::Memo:
    case SqlFieldType::Graphics:
        return SqlFieldType::Binary;
    case SqlFieldType::Char:
        return SqlFieldType::String;
    case SqlFieldType::Real:
        return SqlFieldType::Double;
    default:
        return aType;
    }
}

// Names are compared in lower case because an engine may report a table or column in another case
// than declared.
QStringList lower(const QStringList &aList)
{
    QStringList result;
    for (const QString &s : aList)
        result << s.toLower();
    return result;
}

} // namespace

TEST(VyukaDefinition, IsTheExtenderModuleTkoVyukaOfVersion235WithTheTwentyOneTablesOnly)
{
    QString moduleClass;
    // LoadFile also hands back the module's class name through its second argument.
    const auto module = TkoDefinitionFile::LoadFile(koVyukaDefinitionFile(), &moduleClass);
    EXPECT_EQ(moduleClass, "TkoVyuka");
    EXPECT_EQ(module->Kind(), TkoModuleKind::Extender);
    EXPECT_TRUE(module->Version().IsSameAs(TkoVersion(2, 35)));
    EXPECT_TRUE(module->CreatedInSDKVersion().IsSameAs(TkoVersion(2, 0)));
    QStringList names;
    for (int i = 0; i < module->koTableDefinitions()->GetDefCount(); ++i)
        names << module->koTableDefinitions()->GetDefs(i)->TableName();
    EXPECT_EQ(names, kTables);
    // The seven functions, each bound to the handler named after it.
    QStringList functions;
    for (int i = 0; i < module->koFunctionDefinitions()->GetRootFunctionCount(); ++i)
        functions << module->koFunctionDefinitions()->GetRootFunctions(i)->Name();
    EXPECT_EQ(functions, (QStringList{"ShowTemCelky", "ShowVyukMat", "ShowTiskVariaci", "ShowZkouseniVariaci",
                                      "ShowVysledky", "DeleteRecords", "ExecuteTemFiles"}));
    EXPECT_EQ(module->koModuleLinks()->GetLinkCount(), 0);
    // The tables have no handlers.
    QStringList handlers;
    // Only events naming a method are collected. The expected list is one koVyuka<Function>Execute
    // per function in function order, so an extra handler or one out of order fails the
    // comparison.
    for (const TkoEventBase *event : module->DefinitionEvents())
        if (!event->MethodName().isEmpty())
            handlers << event->MethodName();
    QStringList expected;
    for (const QString &function : functions)
        expected << QStringLiteral("koVyuka%1Execute").arg(function);
    EXPECT_EQ(handlers, expected);
}

TEST(VyukaDefinition, EveryItemIsCreatedInTwoZeroUnlessAddedLater)
{
    // Each table, each of its fields and each of its indexes is checked against createdInOf under
    // its table.item name.
    const auto module = koVyukaLoadDefinition();
    for (const QString &table : kTables) {
        const TkoTableDef &def = *tableDef(*module, table);
        EXPECT_EQ(def.CreatedInVersion().AsString(), createdInOf(table)) << table.toStdString();
        for (int i = 0; i < def.GetFieldCount(); ++i) {
            const QString item = table + "." + def.GetFields(i)->FieldName();
            EXPECT_EQ(def.GetFields(i)->CreatedInVersion().AsString(), createdInOf(item)) << item.toStdString();
        }
        for (int i = 0; i < def.GetIndexCount(); ++i) {
            const QString item = table + "." + def.GetIndexes(i)->IndexName();
            EXPECT_EQ(def.GetIndexes(i)->CreatedInVersion().AsString(), createdInOf(item)) << item.toStdString();
        }
    }
}

TEST(VyukaDefinition, KeyAndIndexesFollowTheDeclaredConventions)
{
    const auto module = koVyukaLoadDefinition();
    for (const QString &table : kTables) {
        SCOPED_TRACE(table.toStdString());
        const TkoTableDef &def = *tableDef(*module, table);
        // Field 0 must be the auto-increment ID, and no later field may be required.
        const TkoField &id = *def.GetFields(0);
        EXPECT_EQ(id.FieldName(), "ID");
        EXPECT_EQ(id.FieldType(), koftAutoInc);
        EXPECT_EQ(id.DisplayName(), "ID");
        for (int i = 1; i < def.GetFieldCount(); ++i)
            EXPECT_FALSE(def.GetFields(i)->Required()) << def.GetFields(i)->FieldName().toStdString();
        // Index 0 must be the primary index on ID; each later one must be non-unique, ascending
        // and case-insensitive.
        const TkoIndex &primary = *def.GetIndexes(0);
        EXPECT_EQ(primary.IndexName(), "FF$PRIMARY");
        EXPECT_EQ(primary.Fields(), "ID");
        EXPECT_TRUE(primary.Primary() && primary.Unique() && primary.Ascending() && !primary.CaseSensitive());
        for (int i = 1; i < def.GetIndexCount(); ++i) {
            const TkoIndex &x = *def.GetIndexes(i);
            EXPECT_TRUE(!x.Primary() && !x.Unique() && x.Ascending() && !x.CaseSensitive()) << x.IndexName().toStdString();
        }
    }
}

TEST(VyukaDefinition, SecondaryIndexesAndTheirDescriptions)
{
    struct Case { QString table, index, fields, description; };
    // Cases are listed per table in the order its secondary indexes are declared.
    const QList<Case> cases = {
        {"sznTemCelky", "idxGUID", "GUID", ""},
        {"sznPriklady", "idxTemCelekID", "TemCelekID", ""},   {"sznPriklady", "idxGUID", "GUID", ""},
        {"sznOtazky", "idxTemCelekID", "TemCelekID", ""},     {"sznOtazky", "idxGUID", "GUID", ""},
        {"sznOdpKlas", "idxOtazkaID", "OtazkaID;ID", ""},      {"sznOdpObr", "idxOtazkaID", "OtazkaID;ID", ""},
        {"sznOdpPrir", "idxOtazkaID", "OtazkaID;ID", ""},      {"sznOdpSer", "idxOtazkaID", "OtazkaID;ID", ""},
        {"sznOdpDopl", "idxOtazkaID", "OtazkaID;ID", ""},      {"sznTemFiles", "idxTemCelekID", "TemCelekID", ""},
        {"sznTemFiles", "idxGUID", "GUID", ""},
        {"sznVMList", "idxFolderID", "FolderID;ID", ""},       {"sznVMItems", "idxListID", "ListID;OrderNr", ""},
        {"sznVMItemPrk", "idxItemsID", "ItemsID;ID", ""},      {"sznVMItemTst", "idxItemsID", "ItemsID;ID", ""},
        {"sznGVItems", "idxVMListID", "VMListID;ItemID;ID", ""},
        {"sznGVItems", "idxOsobaID", "OsobaID", ""},           {"sznGVItems", "idxZarazeniID", "ZarazeniID", ""},
        {"sznGVItems", "idxVysledkyTestu", "VMTyp;ForPrint;Vyhodnoceno;VMNazev;Zarazeni;FullName;ID", ""},
        {"sznGVItems", "idxVysledkyMaterialu", "VMListID;Nazev;ID", ""},
        {"sznGVItems", "idxFullName", "FullName;ID", ""},      {"sznGVItems", "idxNeukoncene", "Vyhodnoceno;ForPrint;Date", ""},
        {"sznGVZad", "idxGVItemID", "GVItemID;ID", "dtModuleCaption"},
        {"sznGVOdp", "idxGVZadID", "GVZadID;ID", "dtModuleCaption"},
        {"sznGVLists", "idxListID", "ListID", "Oznaceni"}};
    const auto module = koVyukaLoadDefinition();
    QMap<QString, int> secondary;
    for (const Case &c : cases) {
        SCOPED_TRACE((c.table + "." + c.index).toStdString());
        const TkoTableDef &def = *tableDef(*module, c.table);
        // The map starts each table at 0, so its first case checks index 1, the one after the
        // primary index, and each further case the next one.
        const int position = ++secondary[c.table];
        ASSERT_LT(position, def.GetIndexCount());
        EXPECT_EQ(def.GetIndexes(position)->IndexName(), c.index);
        EXPECT_EQ(def.GetIndexes(position)->Fields(), c.fields);
        EXPECT_EQ(def.GetIndexes(position)->IndexDescription(), c.description);
    }
    // A table must have exactly its primary index plus its listed cases. A table with no case,
    // counted 0 by value(), must have the primary index alone; sznGVItems, with seven cases, must
    // have eight.
    for (const QString &table : kTables)
        EXPECT_EQ(tableDef(*module, table)->GetIndexCount(), 1 + secondary.value(table)) << table.toStdString();
}

TEST(VyukaDefinition, FieldsKeepTheirDeclaredOrderTypesSizesAndDisplayNames)
{
    const auto module = koVyukaLoadDefinition();
    const TkoTableDef &tst = *tableDef(*module, "sznVMItemTst");
    // From the thirteenth field on, AutoPocOt2 follows the masks, so the test checks the declared
    // order and not a numeric one.
    EXPECT_EQ(fieldNames(tst).mid(12),
              QStringList({"AutoPocOt1", "AutoPocOt3", "AutoPocOt4", "AutoPocOt5", "AutoMask1", "AutoMask2", "AutoMask3",
                           "AutoMask4", "AutoMask5", "AutoPocOt2", "AutoUseSubTemCelky"}));
    EXPECT_EQ(fieldNames(*tableDef(*module, "sznOdpPrir")), QStringList({"ID", "OtazkaID", "Left", "Right"}));
    EXPECT_EQ(fieldNames(*tableDef(*module, "sznGVVyhPrOt")), QStringList({"ID", "VMListID", "Typ", "OriginalID"}));

    struct Case { QString table, field; TkoFieldType type; int size; QString displayName; };
    // Size 0 is expected for kinds declared without a size, such as memo, date-time and integer.
    const QList<Case> cases = {
        {"sznTemCelky", "AutorName", koftString, 100, ""}, {"sznTemCelky", "DefaultFontName", koftString, 50, ""},
        {"sznTemCelky", "UcebniText", koftMemo, 0, ""},    {"sznTemCelky", "DatumPosledniZmeny", koftDateTime, 0, ""},
        {"sznTemCelky", "GUID", koftString, 40, ""},       {"sznOdpObr", "Obrazek", koftBinary, 0, ""},
        {"sznTemFiles", "Thumbnail", koftGraphics, 0, ""}, {"sznTemFiles", "FileName", koftString, 250, ""},
        {"sznVMItemTst", "AutoMask3", koftString, 5, ""},  {"sznGVItems", "FullName", koftString, 50, ""},
        {"sznGVItems", "Zarazeni", koftString, 20, ""},    {"sznGVItems", "PCUser", koftString, 150, ""},
        {"sznGVZad", "Typ", koftInteger, 0, "Priklad(-1), Otazky(0..4)"},
        {"sznGVZad", "OriginalID", koftInteger, 0, "ID prikladu a otazky v originalni tabulce"},
        {"sznGVZad", "Oznaceni", koftString, 10, ""},      {"sznGVZad", "SpravnaOdpoved", koftString, 250, ""},
        {"sznGVOdp", "Oznaceni1", koftString, 3, ""},      {"sznGVOdp", "Obrazek", koftGraphics, 0, ""},
        {"sznGVOdp", "SerOdp", koftInteger, 0, ""},        {"sznGVVyhTab", "Lines", koftString, 90, ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE((c.table + "." + c.field).toStdString());
        const TkoTableDef &def = *tableDef(*module, c.table);
        // A negative index means the field is not declared, which ends the case.
        const int i = def.IndexOfField(c.field);
        ASSERT_GE(i, 0);
        EXPECT_EQ(def.GetFields(i)->FieldType(), c.type);
        EXPECT_EQ(def.GetFields(i)->FieldSize(), c.size);
        EXPECT_EQ(def.GetFields(i)->DisplayName(), c.displayName);
    }
}

// Runs on each engine through KO_VYUKA_ENGINE_TESTS at the end, with conn open on a database of
// the declared tables.
class VyukaTables : public koVyukaDbTest
{
};

TEST_P(VyukaTables, AreCreatedWithTheDeclaredFieldsTypesSizesAndIndexes)
{
    const QList<TableSchema> declared = koVyukaTableSchemas();
    ASSERT_EQ(declared.size(), 21);
    // Both lists are lower-cased and sorted, so the set of tables is checked regardless of order
    // and case; fields further down are compared by position.
    QStringList expected = lower(kTables);
    expected.sort();
    QStringList names = lower(conn->tableNames());
    names.sort();
    EXPECT_EQ(names, expected);
    for (const TableSchema &table : declared) {
        SCOPED_TRACE(table.name.toStdString());
        // Reads back what the engine made for the table, to compare with the declared schema.
        const TableSchema read = SqlStructure::schemaOf(*conn, table.name);
        ASSERT_EQ(read.fields.size(), table.fields.size());
        for (int i = 0; i < table.fields.size(); ++i) {
            const SqlFieldSchema &want = table.fields[i];
            SCOPED_TRACE(want.name.toStdString());
            EXPECT_EQ(read.fields[i].name.toLower(), want.name.toLower());
            EXPECT_EQ(read.fields[i].type, storedKind(want.type));
            // Only string fields have a size to compare.
            if (want.type == SqlFieldType::String) {
                EXPECT_EQ(read.fields[i].size, want.size);
            }
        }
        ASSERT_EQ(read.indexes.size(), table.indexes.size());
        for (const SqlIndexSchema &want : table.indexes) {
            const SqlIndexSchema *got = read.index(want.name);
            ASSERT_NE(got, nullptr) << want.name.toStdString();
            EXPECT_EQ(lower(got->fields), lower(want.fields)) << want.name.toStdString();
            // An index must be unique exactly when it is the primary one, as the declared
            // conventions say.
            EXPECT_EQ(got->unique, want.primary);
            EXPECT_TRUE(got->ascending);
        }
        // The module's own column comparison must also find the created table equal to its
        // declaration.
        EXPECT_FALSE(SqlStructure::columnsDiffer(*conn, table));
    }
}

// Left, Right, Date and Time are reserved words: hand-written SQL quotes them in lower case on both engines.
TEST_P(VyukaTables, ReservedWordFieldsAreReachedQuotedInLowerCase)
{
    // Writes and reads the reserved-word columns through quoted lower-case names, with binary
    // values.
    conn->exec("INSERT INTO sznOdpPrir (OtazkaID, \"left\", \"right\") VALUES (?, ?, ?)",
               {7, QByteArray("levá"), QByteArray("pravá")});
    QSqlQuery q = conn->select("SELECT \"left\", \"right\" FROM sznOdpPrir WHERE OtazkaID = ?", {7});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toByteArray(), QByteArray("levá"));
    EXPECT_EQ(q.value(1).toByteArray(), QByteArray("pravá"));
    // Releases the result set before the next statement on the connection.
    q.finish();

    const QDateTime when(QDate(2024, 3, 1), QTime(8, 15));
    // The date and time columns take QDateTime values, and the date one reads back as the same
    // moment.
    conn->exec("INSERT INTO sznGVItems (\"date\", \"time\") VALUES (?, ?)", {when, when.addSecs(600)});
    EXPECT_EQ(conn->selectValue("SELECT \"date\" FROM sznGVItems").toDateTime(), when);
}

// A database made by the first version of the module gains the later fields and sznTemFiles when the
// definition of a later version is applied; rows stay, the new fields are empty.
TEST_P(VyukaTables, AnOlderDatabaseGainsTheLaterFieldsKeepingItsRows)
{
    // Opens a database made as by version 2.0, so sznTemFiles and the 2.1 fields are still absent.
    std::unique_ptr<SqlConnection> db = openDb("v20", TkoVersion(2, 0));
    ASSERT_TRUE(db);
    EXPECT_FALSE(db->tableExists("sznTemFiles"));
    EXPECT_EQ(SqlStructure::schemaOf(*db, "sznGVItems").field("PCIdent"), nullptr);
    EXPECT_EQ(SqlStructure::schemaOf(*db, "sznTemCelky").field("PocetFiles"), nullptr);

    // One row in each table that gains a field, so the upgrade can be seen to keep rows and leave
    // the new fields empty.
    db->exec("INSERT INTO sznTemCelky (Nazev, ParentID, UcebniText) VALUES (?, ?, ?)", {"Zlomky", -1, QByteArray("text")});
    db->exec("INSERT INTO sznPriklady (TemCelekID, CustID) VALUES (?, ?)", {1, 1});
    db->exec("INSERT INTO sznOtazky (TemCelekID, TypOtazky) VALUES (?, ?)", {1, 3});
    db->exec("INSERT INTO sznVMItems (ALLNazev, ListID) VALUES (?, ?)", {"Kapitola", 4});
    db->exec("INSERT INTO sznGVItems (FullName, OsobaID) VALUES (?, ?)", {"Jan Novák", 12});

    // Applying 2.1 adds sznTemFiles and the 2.1 fields, but not PCUser, a 2.20 item.
    koVyukaCreateTables(*db, TkoVersion(2, 1));
    EXPECT_TRUE(db->tableExists("sznTemFiles"));
    EXPECT_EQ(SqlStructure::schemaOf(*db, "sznGVItems").field("PCUser"), nullptr);
    const QList<QPair<QString, QString>> gained = {{"sznTemCelky", "PocetFiles"}, {"sznPriklady", "DatumPosledniZmeny"},
                                                   {"sznOtazky", "DatumPosledniZmeny"}, {"sznVMItems", "TXTShowFiles"},
                                                   {"sznVMItems", "PrintOnNewPage"}, {"sznGVItems", "PCIdent"}};
    for (const auto &[table, field] : gained) {
        SCOPED_TRACE((table + "." + field).toStdString());
        EXPECT_EQ(db->recordCount(table), 1);
        // Each table still holds its single row, and the added field reads NULL in it.
        EXPECT_TRUE(db->selectValue(QStringLiteral("SELECT %1 FROM %2").arg(field, table)).isNull());
    }

    // Applying the current definition adds the remaining items while the old rows keep their
    // values.
    koVyukaCreateTables(*db, koVyukaDefinitionVersion());
    EXPECT_TRUE(db->selectValue("SELECT PCUser FROM sznGVItems").isNull());
    QSqlQuery kept = db->select("SELECT FullName, OsobaID FROM sznGVItems");
    ASSERT_TRUE(kept.next());
    EXPECT_EQ(kept.value(0).toString(), "Jan Novák");
    EXPECT_EQ(kept.value(1).toInt(), 12);
    kept.finish();
    QSqlQuery unit = db->select("SELECT Nazev, ParentID, UcebniText FROM sznTemCelky");
    ASSERT_TRUE(unit.next());
    EXPECT_EQ(unit.value(0).toString(), "Zlomky");
    EXPECT_EQ(unit.value(1).toInt(), -1);
    EXPECT_EQ(unit.value(2).toByteArray(), QByteArray("text"));
    unit.finish();
    // After both steps every table matches its declared schema.
    for (const TableSchema &table : koVyukaTableSchemas())
        EXPECT_FALSE(SqlStructure::columnsDiffer(*db, table)) << table.name.toStdString();
}

KO_VYUKA_ENGINE_TESTS(VyukaTables);
