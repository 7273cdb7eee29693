/*
 * Tests table declarations, table maintenance and local table files of the database server, mostly
 * over both the SQLite and the PostgreSQL engine. TestModule builds table definitions the way a
 * module does and owns them through its extender module. The TablesTest fixture opens the test
 * databases, collects error and progress texts, and offers helpers for a one-integer table and for
 * sznTemCelky. The SQLite-only cases damage pages of the database file directly, reading its
 * b-tree headers, then check recovery, reindex and pack. A PostgreSQL-only case stops the server
 * in the middle of a run. Local-table cases cover single-table files, several open at once, and
 * read-only foreign files.
 */
#include "koDatabaseServer.h"
#include "koResStrVisual.h"
#include "visualTestDb.h"

#include "koTestReady.h"
#include "SqlConnection.h"
#include "SqlQuery.h"
#include "SqlTable.h"
#include "koDataField.h"
#include "koException.h"
#include "koModuleKinds.h"
#include "koTableDefs.h"

#include <PgCluster.h>
#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

QString t(const char *utf8) { return QString::fromUtf8(utf8); }

// Declares tables the way a module's definition does.
class TestModule
{
public:
    // The module's name is what the server reports when it refuses a module's table, as in the
    // "koCizi" case below.
    explicit TestModule(const QString &name) { m_module.setObjectName(name); }

    // Each call adds a new definition, even for a name already added. The returned reference stays
    // valid only while this TestModule lives.
    TkoTableDef &table(const QString &name)
    {
        TkoTableDef *def = m_module.koTableDefinitions()->AddDef();
        def->SetTableName(name);
        return *def;
    }
    // Size 0 is the default for kinds that take none; strings pass their length, as 60 for Nazev.
    static TkoField &field(TkoTableDef &def, const QString &name, TkoFieldType type, int size = 0)
    {
        TkoField *f = def.AddField();
        f->SetFieldName(name);
        f->SetFieldType(type);
        f->SetFieldSize(size);
        return *f;
    }
    // `fields` names the indexed fields, separated by semicolons when there are several, as
    // "Module;Key".
    static TkoIndex &index(TkoTableDef &def, const QString &name, const QString &fields)
    {
        TkoIndex *x = def.AddIndex();
        x->SetIndexName(name);
        x->SetFields(fields);
        return *x;
    }

private:
    TkoExtenderModule m_module;
};

// Parameterised by engine. KO_REQUIRE_READY stops a test when its engine's databases cannot be
// prepared.
class TablesTest : public ::testing::TestWithParam<TestEngine>
{
protected:
    void SetUp() override
    {
        m_db = std::make_unique<TestDatabases>(GetParam(), "tables");
        KO_REQUIRE_READY(*m_db);
        server().OnShowError = [this](TkoDatabaseServer &, const QString &message) { m_errors << message; };
        server().OnUpdateConnectionInfo = [this](TkoDatabaseServer &, const QString &info) { m_infos << info; };
    }
    TkoDatabaseServer &server() { return m_db->server(); }
    SqlConnection &data() { return server().Connection(false); }

    // Creates table `name` with one integer field, Hodnota; false when the server refuses.
    bool createValueTable(const QString &name)
    {
        TestModule module("koTest");
        TkoTableDef &def = module.table(name);
        TestModule::field(def, "Hodnota", koftInteger);
        return server().TableCreateOrUpdate(false, def);
    }

    // sznTemCelky (ID, Nazev) with idxNazev.
    TkoTableDef &temCelky(TestModule &module)
    {
        TkoTableDef &def = module.table("sznTemCelky");
        TestModule::field(def, "Nazev", koftString, 60);
        TestModule::index(def, "idxNazev", "Nazev");
        return def;
    }

    QStringList m_errors;
    QStringList m_infos;
    std::unique_ptr<TestDatabases> m_db; // last: disconnecting still reports to the lists above
};

} // namespace

// The cases about the pages, log and pack of the embedded engine's file, which a database server has not.
class EmbeddedTablesTest : public TablesTest
{
};

// AfterCreate fires on the first creation and on a restructure. The added fields come back null on
// old rows, and the old rows keep their IDs.
TEST_P(TablesTest, ADeclaredTableIsCreatedAndRestructuredKeepingItsData)
{
    TestModule module("koVyuka");
    TkoTableDef &def = temCelky(module);
    int afterCreate = 0;
    def.AfterCreate.Set([&](TkoTableDef *) { ++afterCreate; });

    ASSERT_TRUE(server().TableCreateOrUpdate(false, def));
    EXPECT_EQ(afterCreate, 1);
    data().exec("INSERT INTO sznTemCelky (Nazev) VALUES (?)", {QStringLiteral("Zlomky")});
    data().exec("INSERT INTO sznTemCelky (Nazev) VALUES (?)", {QStringLiteral("Rovnice")});

    TestModule::field(def, "Note", koftMemo);
    TestModule::field(def, "Body", koftInteger);
    ASSERT_TRUE(server().TableCreateOrUpdate(false, def));
    EXPECT_EQ(afterCreate, 2) << "AfterCreate fires after a restructure too";

    // The last argument true opens the table read-only, as the later Edit on such a table throws.
    std::unique_ptr<TkonxTable> table = server().TableOpen(false, "koVyuka", "sznTemCelky", true);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->RecordCount(), 2);
    ASSERT_TRUE(table->Locate("Nazev", QStringLiteral("Rovnice")));
    EXPECT_EQ(table->FieldByName("ID")->AsInteger(), 2);
    EXPECT_TRUE(table->FieldByName("Note")->IsNull());
    EXPECT_TRUE(table->FieldByName("Body")->IsNull());
}

// A newer declaration without Stare restructures the table but keeps the column and its value.
TEST_P(TablesTest, FieldsNoLongerDeclaredKeepTheirData)
{
    TestModule module("koVyuka");
    TkoTableDef &def = temCelky(module);
    TestModule::field(def, "Stare", koftString, 20);
    ASSERT_TRUE(server().TableCreateOrUpdate(false, def));
    data().exec("INSERT INTO sznTemCelky (Nazev, Stare) VALUES (?, ?)", {QStringLiteral("A"), QStringLiteral("zachovat")});

    TestModule other("koVyuka");
    TkoTableDef &newer = temCelky(other);
    TestModule::field(newer, "Nove", koftBoolean);
    ASSERT_TRUE(server().TableCreateOrUpdate(false, newer));

    EXPECT_EQ(data().selectValue("SELECT Stare FROM sznTemCelky").toString(), "zachovat");
}

// BeforeCreate setting `allow` to false refuses the creation: false is returned, AfterCreate
// doesn't fire and no table exists.
TEST_P(TablesTest, BeforeCreateCanRefuseAndAfterCreateThenDoesNotFire)
{
    TestModule module("koVyuka");
    TkoTableDef &def = temCelky(module);
    bool after = false;
    def.BeforeCreate.Set([](TkoTableDef *, bool &allow) { allow = false; });
    def.AfterCreate.Set([&](TkoTableDef *) { after = true; });
    EXPECT_FALSE(server().TableCreateOrUpdate(false, def));
    EXPECT_FALSE(after);
    EXPECT_FALSE(data().tableExists("sznTemCelky"));
}

// Both tables declare idxTemCelekID. The second creation must still succeed, and the index must
// remain selectable by its declared name.
TEST_P(TablesTest, TwoTablesMayDeclareTheSameIndexName)
{
    TestModule module("koVyuka");
    for (const char *name : {"sznOtazky", "sznTexty"}) {
        TkoTableDef &def = module.table(name);
        TestModule::field(def, "TemCelekID", koftInteger);
        TestModule::index(def, "idxTemCelekID", "TemCelekID");
        ASSERT_TRUE(server().TableCreateOrUpdate(false, def)) << name;
    }
    std::unique_ptr<TkonxTable> table = server().TableOpen(false, "koVyuka", "sznTexty", false);
    ASSERT_TRUE(table);
    table->SetIndexName("idxTemCelekID");
    EXPECT_EQ(table->IndexName(), "idxTemCelekID");
}

// The Primary flag of an index other than the key is not passed to the engine: such an index is unique
// only when declared Unique, and a table may carry it beside "FF$PRIMARY".
TEST_P(TablesTest, APrimaryFlagOnAnIndexOtherThanTheKeyIsNotPassedToTheEngine)
{
    const struct
    {
        bool unique;
        bool secondRowAccepted;
    } cases[] = {{false, true}, {true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.unique ? "unique" : "not unique");
        const QString name = c.unique ? QStringLiteral("vsSznUnique") : QStringLiteral("vsSznPlain");
        TestModule module("koValueStore");
        TkoTableDef &def = module.table(name);
        TestModule::field(def, "Module", koftString, 100);
        TestModule::field(def, "Key", koftString, 100);
        // Primary is set on a non-key index. Only Unique decides whether the duplicate second row
        // is refused.
        TkoIndex &index = TestModule::index(def, "idxModuleKey", "Module;Key");
        index.SetPrimary(true);
        index.SetUnique(c.unique);
        ASSERT_TRUE(server().TableCreateOrUpdate(false, def)) << m_errors.join('\n').toStdString();

        // Key is quoted through the engine's dialect so that each engine gets its own quoting.
        const QString insert = QStringLiteral("INSERT INTO %1 (Module, %2) VALUES (?, ?)").arg(name, data().dialect().quote("Key"));
        data().exec(insert, {QStringLiteral("koVyuka"), QStringLiteral("Posledni")});
        bool accepted = true;
        try {
            data().exec(insert, {QStringLiteral("koVyuka"), QStringLiteral("Posledni")});
        } catch (const koDBException &) {
            accepted = false;
        }
        EXPECT_EQ(accepted, c.secondRowAccepted);
        std::unique_ptr<TkonxTable> table = server().TableOpen(false, "koValueStore", name, true);
        ASSERT_TRUE(table);
        table->SetIndexName("idxModuleKey");
        EXPECT_EQ(table->IndexName(), "idxModuleKey");
    }
}

// The intruder spells the name in capitals, so the clash is found regardless of case. The list
// names tables that other loaded modules declare. The refusal names "koCizi", and sznTemCelky
// keeps its two columns, ID and Nazev.
TEST_P(TablesTest, ATableAnotherLoadedModuleDeclaresIsNeitherCreatedNorChanged)
{
    TestModule owner("koVyuka");
    ASSERT_TRUE(server().TableCreateOrUpdate(false, temCelky(owner)));
    TestModule intruder("koCizi");
    TkoTableDef &def = intruder.table("SZNTEMCELKY");
    TestModule::field(def, "Jine", koftInteger);

    EXPECT_FALSE(server().TableCreateOrUpdate(false, def, {"sznTemCelky", "sznOtazky"}));

    ASSERT_EQ(m_errors.size(), 1);
    EXPECT_TRUE(m_errors.first().contains("koCizi"));
    const auto columns = data().columns("sznTemCelky");
    EXPECT_EQ(columns.size(), 2);
}

TEST_P(TablesTest, ADeclarationOutlivesAReconnectAndAnUnregisteredTableOpensWithItsValues)
{
    TestModule module("koVyuka");
    TkoTableDef &def = module.table("sznTypy");
    TestModule::field(def, "Text", koftString, 20);
    TestModule::field(def, "Priznak", koftBoolean);
    TestModule::field(def, "Kdy", koftDateTime);
    TestModule::field(def, "Poznamka", koftMemo);
    TestModule::field(def, "Cena", koftCurrency);
    TestModule::field(def, "Znak", koftChar, 1);
    TestModule::index(def, "idxText", "Text");
    ASSERT_TRUE(server().TableCreateOrUpdate(false, def));
    // Milliseconds are included so that the round trip shows date-times keep them.
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 45, 7, 250));
    {
        std::unique_ptr<TkonxTable> table = server().TableOpen(false, "koVyuka", "sznTypy", false);
        ASSERT_TRUE(table);
        table->Append();
        table->FieldByName("Text")->SetAsString(QStringLiteral("Žluťoučký"));
        table->FieldByName("Priznak")->SetValue(true);
        table->FieldByName("Kdy")->SetValue(when);
        table->FieldByName("Poznamka")->SetAsString(t("Příliš žluťoučký kůň"));
        table->FieldByName("Cena")->SetValue(12.5);
        table->FieldByName("Znak")->SetAsString(QStringLiteral("Ř"));
        table->Post();
    }
    // Disconnecting and connecting again keeps the registered declaration, so Memo and Char still
    // come back as declared.
    server().Disconnect();
    server().Connect();
    ASSERT_TRUE(server().IsConnected());
    {
        std::unique_ptr<TkonxTable> table = server().TableOpen(false, "koVyuka", "sznTypy", true);
        ASSERT_TRUE(table);
        EXPECT_EQ(table->FieldByName("Poznamka")->DataType(), FieldType::Memo);
        EXPECT_EQ(table->FieldByName("Znak")->DataType(), FieldType::Char);
        EXPECT_EQ(table->FieldByName("Poznamka")->AsString(), t("Příliš žluťoučký kůň"));
    }

    // Without its declaration the catalogue gives the form back, with the kinds the engine stores alike.
    server().UnregisterTableSchema("SZNTYPY");
    // Unregistered, the table's form is read from the catalogue. The memo comes back as a Blob
    // holding the text's UTF-8 bytes, while the other values compare equal to what was written.
    std::unique_ptr<TkonxTable> table = server().TableOpen(false, "koVyuka", "sznTypy", true);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->RecordCount(), 1);
    EXPECT_EQ(table->FieldByName("Poznamka")->DataType(), FieldType::Blob);
    EXPECT_EQ(table->FieldByName("Text")->AsString(), QStringLiteral("Žluťoučký"));
    EXPECT_EQ(table->FieldByName("Priznak")->Value().toBool(), true);
    EXPECT_EQ(table->FieldByName("Kdy")->Value().toDateTime(), when);
    EXPECT_EQ(table->FieldByName("Poznamka")->Value().toByteArray(), t("Příliš žluťoučký kůň").toUtf8());
    EXPECT_DOUBLE_EQ(table->FieldByName("Cena")->Value().toDouble(), 12.5);
    // The declared indexes come back too, so modules can still choose them.
    server().ChangeDataSetIndex(table.get(), "idxText");
    EXPECT_EQ(table->IndexName(), "idxText");
}

// The registered newer declaration differs from the stored table. Opening it follows the stored
// columns: Pocet stays an integer, Poznamka is absent, and edits are written back.
TEST_P(TablesTest, ADeclarationNewerThanItsStoredTableOpensWithTheStoredFields)
{
    TestModule module("koVyuka");
    TkoTableDef &def = module.table("sznNovy");
    TestModule::field(def, "Nazev", koftString, 20);
    TestModule::field(def, "Pocet", koftInteger);
    ASSERT_TRUE(server().TableCreateOrUpdate(false, def));
    server().QueryExec(false, "INSERT INTO sznNovy (Nazev, Pocet) VALUES (?, ?)", {t("kůň"), 3});

    // A newer package declares a field the table lacks, changes a kind and an index over the new field; its
    // table is not restructured yet.
    TestModule newer("koVyuka");
    TkoTableDef &newerDef = newer.table("sznNovy");
    TestModule::field(newerDef, "Nazev", koftString, 20);
    TestModule::field(newerDef, "Pocet", koftMemo);
    TestModule::field(newerDef, "Poznamka", koftMemo);
    TestModule::index(newerDef, "idxPoznamka", "Poznamka");
    server().RegisterTableDef(newerDef);

    std::unique_ptr<TkonxTable> table = server().TableOpen(false, "koVyuka", "sznNovy", false);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->RecordCount(), 1);
    EXPECT_EQ(table->FieldByName("Nazev")->AsString(), t("kůň"));
    EXPECT_EQ(table->FieldByName("Pocet")->DataType(), FieldType::Integer);
    EXPECT_EQ(table->FieldByName("Pocet")->AsInteger(), 3);
    EXPECT_EQ(table->FindField("Poznamka"), nullptr);
    table->Edit();
    table->FieldByName("Pocet")->SetAsInteger(4);
    table->Post();
    EXPECT_EQ(server().Connection(false).selectValue("SELECT Pocet FROM sznNovy").toInt(), 4);
}

// The last progress text shows sznTemCelky at "100" with 450 of 450 rows, that is, every row
// copied during the restructure.
TEST_P(TablesTest, RestructureReportsItsProgressText)
{
    TestModule module("koVyuka");
    TkoTableDef &def = temCelky(module);
    ASSERT_TRUE(server().TableCreateOrUpdate(false, def));
    for (int i = 0; i < 450; ++i)
        data().exec("INSERT INTO sznTemCelky (Nazev) VALUES (?)", {QStringLiteral("celek %1").arg(i)});
    TestModule::field(def, "Poznamka", koftString, 10);
    m_infos.clear();
    ASSERT_TRUE(server().TableCreateOrUpdate(false, def));
    ASSERT_FALSE(m_infos.isEmpty());
    EXPECT_EQ(m_infos.last(), t(_STR_INIT_UpdatingTable).arg("sznTemCelky", "100", "450", "450"));
}

// The same run is done as a recovery and as a reindex. tB is dropped when its start is reported.
// It is still reported done, counted as one failed table with one message, and tC is processed
// after it.
TEST_P(TablesTest, MaintenanceReportsAFailingTableAndGoesOnWithTheNext)
{
    for (const char *name : {"tA", "tB", "tC"}) {
        ASSERT_TRUE(createValueTable(name));
        data().exec(QStringLiteral("INSERT INTO %1 (Hodnota) VALUES (1)").arg(name));
    }
    using Run = bool (TkoDatabaseServer::*)(TkoDBTaskInfo &);
    for (Run run : {&TkoDatabaseServer::TablesRecover, &TkoDatabaseServer::TablesReindex}) {
        m_errors.clear();
        TkoDBTaskInfo info;
        QStringList done;
        bool dropped = false;
        // tB vanishes just before it is processed.
        info.OnChangeEvent = [&](TkoDBTaskInfo &i) {
            // The drop goes through a plain QSqlQuery on the same database, outside the server.
            // `dropped` keeps a later report of tB from dropping it again.
            if (i.TableName.compare("tB", Qt::CaseInsensitive) == 0 && !i.TableDone && !dropped) {
                QSqlQuery(data().database()).exec(QStringLiteral("DROP TABLE %1").arg(data().dialect().quote("tB")));
                dropped = true;
            }
            if (i.TableDone)
                done << i.TableName.toLower();
        };
        // The run's result is false because one table failed; the loop then recreates tB so the
        // second kind of run finds all three.
        EXPECT_FALSE((server().*run)(info)) << "the run reports its failure";
        EXPECT_EQ(done, QStringList({"ta", "tb", "tc"}));
        EXPECT_EQ(info.TablesDone, 3);
        EXPECT_EQ(info.FailedTables, 1);
        EXPECT_EQ(m_errors.size(), 1);
        EXPECT_TRUE(info.LastError.contains("tB", Qt::CaseInsensitive));
        // Put tB back for the next kind of run.
        ASSERT_TRUE(createValueTable("tB"));
    }
}

namespace {

// Reads `size` bytes at `pos` as a big-endian unsigned number, the byte order of SQLite page
// headers. For example, bytes 0x01 0x2C give 300.
quint32 be(const QByteArray &bytes, int pos, int size)
{
    quint32 v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | uchar(bytes[pos + i]);
    return v;
}

// The damage done to the file of sznTemCelky (300 units; unit i has ID i, Nazev "Celek i", and a Popis long
// enough for a dozen rows per page, a few of them spilling into overflow pages).
enum class Damage { LowerCellCount, Zero, ZeroOverflow };
// Whether the damaged page belongs to the table's b-tree or to its index's.
enum class Tree { Table, Index };

} // namespace

// Recovery on real damage of the embedded engine's file, one case per row. Before its first change the
// damaged file is copied aside as it is. A damaged table is rebuilt from what its pages hold (cells hidden by
// a lowered cell count included); the rows no page holds any more are told by the index: with every column
// in it they come back whole, otherwise they are kept with their key and name in sznTemCelky_Failed and
// counted. Rows that can't even be counted (no index) leave the table as it was and fail it by name, so that
// nothing is packed. Each mended database then packs to a file the engine's own check finds sound.
TEST_P(EmbeddedTablesTest, RecoveryOfRealPageDamageRestoresOrCountsEveryRow)
{
    // Each row describes one kind of damage and its expectations. `indexed` says the table has
    // idxNazev, `mended` is what TablesRecover should return, and `leafRowsFail` says every row of
    // the damaged leaf ends up in sznTemCelky_Failed.
    const struct
    {
        const char *name;
        Tree tree;
        Damage damage;
        bool indexed;
        bool wholeRowsInIndex; // the index holds every column (no Popis)
        bool mended;
        bool leafRowsFail;     // the damaged leaf's rows end in the failed-rows table
    } cases[] = {
        {"table leaf with a lowered cell count", Tree::Table, Damage::LowerCellCount, true, false, true, false},
        {"zeroed table leaf", Tree::Table, Damage::Zero, true, false, true, true},
        {"zeroed table leaf, every column indexed", Tree::Table, Damage::Zero, true, true, true, false},
        {"zeroed overflow page of one row", Tree::Table, Damage::ZeroOverflow, true, false, true, false},
        {"index leaf with a lowered cell count", Tree::Index, Damage::LowerCellCount, true, false, true, false},
        {"zeroed index leaf", Tree::Index, Damage::Zero, true, false, true, false},
        {"zeroed table leaf without an index", Tree::Table, Damage::Zero, false, false, false, false},
    };
    const QString file = data().databaseName();
    const QDir folder = QFileInfo(file).dir();
    // The copy the server makes of a damaged file is named after it with ".poskozena-" and a
    // suffix.
    const QString asidePattern = QFileInfo(file).fileName() + QStringLiteral(".poskozena-*");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Drops every table, so that each case builds sznTemCelky anew in an otherwise empty Data
        // database.
        for (const QString &table : data().tableNames())
            data().execDirect(QStringLiteral("DROP TABLE \"%1\"").arg(table));
        TestModule module("koVyuka");
        TkoTableDef &def = module.table("sznTemCelky");
        TestModule::field(def, "Nazev", koftString, 60);
        if (!c.wholeRowsInIndex)
            TestModule::field(def, "Popis", koftMemo);
        if (c.indexed)
            TestModule::index(def, "idxNazev", "Nazev");
        ASSERT_TRUE(server().TableCreateOrUpdate(false, def));
        for (int i = 1; i <= 300; ++i) {
            if (c.wholeRowsInIndex) {
                data().exec(QStringLiteral("INSERT INTO sznTemCelky (Nazev) VALUES (?)"), {QStringLiteral("Celek %1").arg(i)});
            } else {
                // Units 3 and 4 spill into overflow pages.
                const QByteArray popis = QByteArray(i == 3 || i == 4 ? 9000 : 300, char('a' + i % 26));
                data().exec(QStringLiteral("INSERT INTO sznTemCelky (Nazev, Popis) VALUES (?, ?)"),
                            {QStringLiteral("Celek %1").arg(i), popis});
            }
        }
        const int pageSize = data().selectValue(QStringLiteral("PRAGMA page_size")).toInt();
        // Picks the root page of the table or of its index; with type 'index', ordering by name
        // makes the choice fixed.
        const quint32 root = data().selectValue(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE type = ? AND "
                                                               "lower(tbl_name) = 'szntemcelky' ORDER BY name"),
                                                {c.tree == Tree::Table ? QStringLiteral("table") : QStringLiteral("index")})
                                .toUInt();
        // Page 1 holds the schema, so a real root is beyond it.
        ASSERT_GT(root, 1u);
        // The TRUNCATE checkpoint moves every logged page into the file and empties the log.
        // Disconnecting then leaves the file alone on disk to be damaged.
        data().execDirect(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        server().Disconnect();
        int leafRows = 0;
        QByteArray damaged;
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            const auto page = [&f, pageSize](quint32 n) {
                f.seek(qint64(n - 1) * pageSize);
                return f.read(pageSize);
            };
            const QByteArray rootBytes = page(root);
            // Page type 5 is an interior table page and 2 an interior index page; 300 rows need
            // more than one page, so the root is interior.
            ASSERT_TRUE(rootBytes[0] == 5 || rootBytes[0] == 2) << "the root is an interior page";
            // The first leaf: the left child of the root's first cell.
            const quint32 leaf = be(rootBytes, int(be(rootBytes, 12, 2)), 4);
            const QByteArray leafBytes = page(leaf);
            // Bytes 3 and 4 of a b-tree page header hold its cell count.
            leafRows = int(be(leafBytes, 3, 2));
            ASSERT_GT(leafRows, 2);
            quint32 target = leaf;
            int offset = 0;
            QByteArray bytes(pageSize, '\0');
            if (c.damage == Damage::LowerCellCount) {
                // Overwrites the cell count with 1. The other cells stay in the page's bytes but
                // are hidden from the engine.
                offset = 3;
                bytes = QByteArray("\0\1", 2);
            } else if (c.damage == Damage::ZeroOverflow) {
                // Unit 3's cell: payload size, rowid, then the local part ends with its first overflow page.
                const int cell = int(be(leafBytes, 8 + 2 * 2, 2));
                int pos = cell;
                const auto varint = [&leafBytes, &pos] {
                    quint64 v = 0;
                    for (int i = 0; i < 9; ++i) {
                        const uchar b = uchar(leafBytes[pos++]);
                        v = (v << 7) | (b & 0x7f);
                        if (!(b & 0x80))
                            break;
                    }
                    return v;
                };
                // A table leaf cell starts with the varint payload size and then the varint rowid.
                const quint64 size = varint();
                ASSERT_EQ(varint(), 3u);
                // SQLite's local-payload rule, with usable size U taken as the page size: X =
                // U−35, M = (U−12)·32/255−23 and K = M + (P−M) mod (U−4). K is kept if it is at
                // most X, otherwise M is used. For U = 4096 and P = 9020: X = 4061, M = 489, K =
                // 489 + 8531 mod 4092 = 836. The overflow page number is then read after 836 local
                // bytes.
                const qint64 usable = pageSize, maxLocal = usable - 35, minLocal = (usable - 12) * 32 / 255 - 23;
                ASSERT_GT(qint64(size), maxLocal);
                const qint64 k = minLocal + (qint64(size) - minLocal) % (usable - 4);
                const qint64 local = k <= maxLocal ? k : minLocal;
                target = be(leafBytes, pos + int(local), 4);
            }
            // Writes either the whole zeroed page or the two cell-count bytes at offset 3.
            f.seek(qint64(target - 1) * pageSize + offset);
            f.write(bytes);
            f.close();
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            // Kept to compare with the server's copy of the damaged file and, when nothing is
            // mended, with the file left behind.
            damaged = f.readAll();
        }
        server().Connect();
        // Clears copies left by earlier cases, so the count below sees only this run's copy.
        for (const QString &old : folder.entryList({asidePattern}))
            QFile::remove(folder.filePath(old));

        m_errors.clear();
        TkoDBTaskInfo info;
        int errorsFound = -1;
        QString notice;
        // Records the error count and notice that are reported when sznTemCelky is finished.
        info.OnChangeEvent = [&](TkoDBTaskInfo &i) {
            if (i.TableDone && i.TableName.compare(QStringLiteral("sznTemCelky"), Qt::CaseInsensitive) == 0) {
                errorsFound = i.ErrorCount;
                notice = i.Notice;
            }
        };
        EXPECT_EQ(server().TablesRecover(info), c.mended);
        EXPECT_EQ(info.FailedTables, c.mended ? 0 : 1);

        QStringList aside;
        for (const QString &name : folder.entryList({asidePattern}))
            if (!name.endsWith(QLatin1String("-wal")))
                aside << name;
        ASSERT_EQ(aside.size(), 1) << "the damaged file is copied aside once, before the first change";
        {
            QFile copy(folder.filePath(aside.first()));
            ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
            EXPECT_TRUE(copy.readAll() == damaged);
        }
        for (const QString &name : folder.entryList({asidePattern}))
            QFile::remove(folder.filePath(name));

        // Nothing was mended, so the file must be byte for byte as damaged. The files of both
        // databases are then removed, so the next case connects to new ones instead of the damaged
        // one.
        if (!c.mended) {
            EXPECT_TRUE(info.LastError.contains(QStringLiteral("sznTemCelky"), Qt::CaseInsensitive)) << qPrintable(info.LastError);
            EXPECT_EQ(m_errors.size(), 1);
            EXPECT_FALSE(QFile::exists(file + QStringLiteral("_Failed")));
            QFile now(file);
            ASSERT_TRUE(now.open(QIODevice::ReadOnly));
            EXPECT_TRUE(now.readAll() == damaged) << "a table that can't be counted is left as it was";
            server().Disconnect();
            const QString internal = TkoDatabaseServer::EmbeddedFileName(server().AliasPathSystem, server().AliasNameSystem);
            for (const char *part : {"", "-wal", "-shm"}) {
                QFile::remove(file + QLatin1String(part));
                QFile::remove(internal + QLatin1String(part));
            }
            server().Connect();
            continue;
        }
        EXPECT_TRUE(m_errors.isEmpty()) << qPrintable(m_errors.join('\n'));
        // Zeroing a leaf without a full index loses its rows (leafRows of them), and the zeroed
        // overflow loses unit 3 only. Hidden cells and index damage lose none.
        const int failedRows = c.leafRowsFail ? leafRows : c.damage == Damage::ZeroOverflow ? 1 : 0;
        EXPECT_EQ(errorsFound, failedRows);
        EXPECT_FALSE(notice.isEmpty()) << "the result tells what became of the rows";
        EXPECT_EQ(data().selectValue(QStringLiteral("SELECT COUNT(*) FROM sznTemCelky")).toInt(), 300 - failedRows);
        const bool failedTable = data().tableNames().contains(QStringLiteral("sznTemCelky_Failed"), Qt::CaseInsensitive);
        EXPECT_EQ(failedTable, failedRows > 0);
        if (failedTable) {
            // The failed rows: their keys and names from the index, in no other table.
            QSqlQuery q = data().select(QStringLiteral("SELECT ID, Nazev, Popis FROM sznTemCelky_Failed ORDER BY ID"));
            QList<int> ids;
            while (q.next()) {
                ids << q.value(0).toInt();
                EXPECT_EQ(q.value(1).toString(), QStringLiteral("Celek %1").arg(q.value(0).toInt()));
                EXPECT_TRUE(q.value(2).isNull());
            }
            QList<int> expected;
            if (c.damage == Damage::ZeroOverflow)
                expected << 3;
            else
                for (int i = 1; i <= leafRows; ++i)
                    expected << i;
            EXPECT_EQ(ids, expected);
            // No row is in both tables.
            EXPECT_EQ(data().selectValue(QStringLiteral("SELECT COUNT(*) FROM sznTemCelky WHERE ID IN (SELECT ID FROM sznTemCelky_Failed)")).toInt(), 0);
        }
        // Every row kept is as it was written.
        {
            // With every column indexed there is no Popis, so NULL keeps the select's shape.
            QSqlQuery q = data().select(c.wholeRowsInIndex ? QStringLiteral("SELECT ID, Nazev, NULL FROM sznTemCelky ORDER BY ID")
                                                           : QStringLiteral("SELECT ID, Nazev, Popis FROM sznTemCelky ORDER BY ID"));
            int wrong = 0;
            while (q.next()) {
                const int id = q.value(0).toInt();
                wrong += q.value(1).toString() != QStringLiteral("Celek %1").arg(id);
                if (!c.wholeRowsInIndex)
                    wrong += q.value(2).toByteArray() != QByteArray(id == 3 || id == 4 ? 9000 : 300, char('a' + id % 26));
            }
            EXPECT_EQ(wrong, 0);
        }
        // The rebuilt table keeps its index and its AutoInc counter.
        if (c.indexed) {
            EXPECT_EQ(data().selectValue(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND "
                                                        "lower(tbl_name) = 'szntemcelky'")).toInt(), 1);
        }
        // The next ID is 301, so the rebuilt table keeps its counter past the rows it lost.
        data().exec(QStringLiteral("INSERT INTO sznTemCelky (Nazev) VALUES (?)"), {QStringLiteral("nový")});
        EXPECT_EQ(data().selectValue(QStringLiteral("SELECT ID FROM sznTemCelky WHERE Nazev = ?"), {QStringLiteral("nový")}).toInt(), 301);
        TkoDBTaskInfo pack;
        // After mending, the pack must give a file that the engine's own integrity check passes.
        EXPECT_TRUE(server().TablesPack(pack));
        EXPECT_EQ(data().selectValue(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }
}

// The steps of one repair run (one task information, as the repair window runs them) write the database file
// once: the rebuilt table and its new indexes wait in the engine's log through the recovery and the reindex,
// which leaves out the tables the recovery rebuilt (their indexes were just made from their rows) and
// reindexes the others; the pack then writes the file, which alone (without its log) holds the mended data.
TEST_P(EmbeddedTablesTest, ARepairRunWritesTheFileOnceAtThePackAndReindexesOnlyWhatTheRecoveryDidNotBuild)
{
    TestModule module("koVyuka");
    TkoTableDef &def = module.table("sznTemCelky");
    TestModule::field(def, "Nazev", koftString, 60);
    TestModule::field(def, "Popis", koftMemo);
    TestModule::index(def, "idxNazev", "Nazev");
    ASSERT_TRUE(server().TableCreateOrUpdate(false, def));
    TkoTableDef &other = module.table("sznJiny");
    TestModule::field(other, "Hodnota", koftInteger);
    TestModule::index(other, "idxHodnota", "Hodnota");
    ASSERT_TRUE(server().TableCreateOrUpdate(false, other));
    // One transaction for 20,000 inserts keeps the setup fast.
    data().transactionStart();
    // More pages than the engine's log holds before it is written into the file on its own.
    const int rows = 10000;
    for (int i = 1; i <= rows; ++i) {
        data().exec(QStringLiteral("INSERT INTO sznTemCelky (Nazev, Popis) VALUES (?, ?)"),
                    {QStringLiteral("Celek %1").arg(i), QByteArray(500, char('a' + i % 26))});
        data().exec(QStringLiteral("INSERT INTO sznJiny (Hodnota) VALUES (?)"), {i});
    }
    data().transactionCommit();
    const QString file = data().databaseName();
    const int pageSize = data().selectValue(QStringLiteral("PRAGMA page_size")).toInt();
    const quint32 root = data().selectValue(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'sznTemCelky'")).toUInt();
    data().execDirect(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    server().Disconnect();
    int leafRows = 0;
    QByteArray damaged;
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The first leaf: down the first child of each interior page from the root.
        quint32 leaf = root;
        for (QByteArray bytes;;) {
            f.seek(qint64(leaf - 1) * pageSize);
            bytes = f.read(pageSize);
            if (bytes[0] != char(5)) {
                ASSERT_EQ(bytes[0], char(13)) << "a table leaf";
                leafRows = int(be(bytes, 3, 2));
                break;
            }
            leaf = be(bytes, int(be(bytes, 12, 2)), 4);
        }
        // The root must be interior, so that zeroing a leaf leaves the table's root readable.
        ASSERT_NE(leaf, root);
        f.seek(qint64(leaf - 1) * pageSize);
        f.write(QByteArray(pageSize, '\0'));
        f.close();
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        damaged = f.readAll();
    }
    server().Connect();
    ASSERT_GT(leafRows, 2);

    // The statements that reindex, as the engine runs them.
    QStringList reindexed;
    // The SQLite driver's handle is a QVariant holding a sqlite3 pointer; its type name is checked
    // before the cast.
    const QVariant handle = data().database().driver()->handle();
    ASSERT_STREQ(handle.typeName(), "sqlite3*");
    sqlite3 *db = *static_cast<sqlite3 *const *>(handle.data());
    // Each statement the connection runs is passed with its SQL text; the REINDEX ones are
    // appended to the list given as context.
    sqlite3_trace_v2(
        db, SQLITE_TRACE_STMT,
        [](unsigned, void *list, void *, void *sql) {
            const QString statement = QString::fromUtf8(static_cast<const char *>(sql));
            if (statement.startsWith(QLatin1String("REINDEX"), Qt::CaseInsensitive))
                static_cast<QStringList *>(list)->append(statement);
            return 0;
        },
        &reindexed);
    // Read before the run, to check afterwards that the run restores the connection's page cache
    // setting.
    const QVariant cacheSetting = data().selectValue(QStringLiteral("PRAGMA cache_size"));
    // One task information is shared by the recovery, the reindex and the pack, as the repair
    // window does; through it the reindex learns which tables the recovery rebuilt.
    TkoDBTaskInfo info;
    EXPECT_TRUE(server().TablesRecover(info));
    EXPECT_TRUE(server().TablesReindex(info));
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    EXPECT_EQ(info.IndexesBuilt, QStringList{QStringLiteral("sznTemCelky")});
    // Counts REINDEX statements ending with the quoted table name, ignoring case.
    const auto reindexes = [&reindexed](const char *table) {
        return reindexed.filter(QRegularExpression(QStringLiteral("\"%1\"$").arg(QLatin1String(table)),
                                                   QRegularExpression::CaseInsensitiveOption)).size();
    };
    EXPECT_EQ(reindexes("sznTemCelky"), 0) << "rebuilt, not reindexed: " << qPrintable(reindexed.join(", "));
    EXPECT_EQ(reindexes("sznJiny"), 1) << qPrintable(reindexed.join(", "));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The file is still byte for byte the damaged one after recovery and reindex.
        EXPECT_TRUE(f.readAll() == damaged) << "until the pack the changes wait in the engine's log";
    }
    EXPECT_EQ(data().selectValue(QStringLiteral("SELECT COUNT(*) FROM sznTemCelky")).toInt(), rows - leafRows);

    EXPECT_TRUE(server().TablesPack(info));
    EXPECT_TRUE(m_errors.isEmpty()) << qPrintable(m_errors.join('\n'));
    EXPECT_EQ(data().selectValue(QStringLiteral("PRAGMA cache_size")), cacheSetting) << "the connection's page cache as it was";
    // The file without its log holds the mended data.
    QTemporaryDir alone;
    ASSERT_TRUE(alone.isValid());
    const QString copy = alone.filePath(QStringLiteral("bez-logu.sqlite"));
    ASSERT_TRUE(QFile::copy(file, copy));
    sqlite3 *packed = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(copy).constData(), &packed, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    const auto value = [packed](const char *sql) {
        sqlite3_stmt *q = nullptr;
        QString v;
        if (sqlite3_prepare_v2(packed, sql, -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW)
            v = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(q, 0)));
        sqlite3_finalize(q);
        return v;
    };
    EXPECT_EQ(value("PRAGMA integrity_check"), QStringLiteral("ok"));
    // A free-page count of 0 shows that the pack rewrote the file.
    EXPECT_EQ(value("PRAGMA freelist_count"), QStringLiteral("0"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM sznTemCelky").toInt(), rows - leafRows);
    // Each lost row is kept with its matching name, "Celek " followed by its ID.
    EXPECT_EQ(value("SELECT COUNT(*) FROM sznTemCelky_Failed WHERE Nazev = 'Celek ' || ID").toInt(), leafRows);
    EXPECT_EQ(value("SELECT COUNT(*) FROM sznJiny").toInt(), rows);
    sqlite3_close(packed);
}

// The pack of the embedded engine's file runs inside the engine for as long as the file is large: meanwhile
// the program's events keep being processed (a timer of the window goes on firing) and the window is told
// of progress; a cancel from the window interrupts the pack, which leaves the file as it was.
TEST_P(EmbeddedTablesTest, APackKeepsEventsFlowingAndACancelInterruptsIt)
{
    ASSERT_TRUE(createValueTable("tVelka"));
    data().transactionStart();
    // 200,000 rows inserted and then half deleted leave free pages, so the pack has real work to
    // do.
    data().execDirect(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 199999) "
                                     "INSERT INTO tVelka (Hodnota) SELECT i FROM n"));
    data().transactionCommit();
    data().exec(QStringLiteral("DELETE FROM tVelka WHERE Hodnota >= 100000"));
    const int freeBefore = data().selectValue(QStringLiteral("PRAGMA freelist_count")).toInt();
    ASSERT_GT(freeBefore, 0);

    // The cancelled run comes first, so its check still finds the free pages; the full run then
    // brings them to 0.
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "to the end");
        int timerFired = 0, changesDuringPack = 0;
        bool packing = false;
        QTimer timer;
        // With interval 0 the timer fires whenever events are processed, so a count during the
        // pack proves that the event loop ran.
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (packing)
                ++timerFired;
        });
        timer.start();
        TkoDBTaskInfo info;
        info.OnChangeEvent = [&](TkoDBTaskInfo &i) {
            if (!i.TableDone) {
                // The first report that is not a table's end starts the packing phase, and it
                // stays on until a table is reported done. On its second report, when cancelling,
                // the window asks to stop.
                packing = changesDuringPack == 0 || packing;
                if (packing && ++changesDuringPack == 2 && cancel)
                    i.Cancel = true;
            } else {
                packing = false;
            }
        };
        // Even a cancelled pack returns true; the file keeps its free pages.
        EXPECT_TRUE(server().TablesPack(info));
        timer.stop();
        EXPECT_GT(timerFired, 0) << "the window's timer fired while the engine packed";
        EXPECT_GE(changesDuringPack, 2) << "the window heard of the pack while it ran";
        EXPECT_EQ(data().selectValue(QStringLiteral("PRAGMA freelist_count")).toInt(), cancel ? freeBefore : 0);
        EXPECT_EQ(data().recordCount(QStringLiteral("tVelka")), 100000);
        EXPECT_TRUE(m_errors.isEmpty()) << qPrintable(m_errors.join('\n'));
    }
}

// The cancel is requested when tA is done. tB and tC are still reported done, but with 0 records
// and no errors, and the run returns true.
TEST_P(TablesTest, RecoveryOfSoundTablesFindsNoErrorsAndCancelSkipsTheRest)
{
    for (const char *name : {"tA", "tB", "tC"}) {
        ASSERT_TRUE(createValueTable(name));
        data().exec(QStringLiteral("INSERT INTO %1 (Hodnota) VALUES (1)").arg(name));
    }
    TkoDBTaskInfo info;
    QList<QPair<QString, int>> finished;
    info.OnChangeEvent = [&](TkoDBTaskInfo &i) {
        if (!i.TableDone)
            return;
        finished.append({i.TableName.toLower(), i.RecordsDone});
        if (i.TableName.compare("tA", Qt::CaseInsensitive) == 0)
            i.Cancel = true;
        EXPECT_EQ(i.ErrorCount, 0);
    };
    EXPECT_TRUE(server().TablesRecover(info));
    EXPECT_EQ(finished, (QList<QPair<QString, int>>{{"ta", 1}, {"tb", 0}, {"tc", 0}}));
    EXPECT_EQ(data().tableNames().size(), 3) << "no extra tables are left behind";
}

TEST_P(TablesTest, TablesQueriesAndTheirCounts)
{
    TestModule module("koVyuka");
    ASSERT_TRUE(server().TableCreateOrUpdate(false, temCelky(module)));
    // Named and positional binding are both accepted.
    server().QueryExec(false, "INSERT INTO sznTemCelky (Nazev) VALUES (:nazev)", QVariantMap{{"nazev", "Zlomky"}});
    server().QueryExec(false, "INSERT INTO sznTemCelky (Nazev) VALUES (?)", {QStringLiteral("x'); DROP TABLE sznTemCelky; --")});

    std::unique_ptr<SqlQuery> query = server().QueryOpen(false, "SELECT Nazev FROM sznTemCelky WHERE ID > ? ORDER BY ID", {0});
    ASSERT_TRUE(query->Active());
    EXPECT_EQ(query->RecordCount(), 2);
    query->Last();
    EXPECT_EQ(query->FieldByName("Nazev")->AsString(), "x'); DROP TABLE sznTemCelky; --") << "a bound value stays a value";
    // A query reads only: nothing it holds can be changed or written back.
    EXPECT_ANY_THROW(query->Edit());
    EXPECT_ANY_THROW(query->Append());
    EXPECT_ANY_THROW(query->Delete());
    EXPECT_EQ(server().Connection(false).selectValue("SELECT COUNT(*) FROM sznTemCelky").toInt(), 2);
    // A different module opens sznTemCelky read-only. The missing table gives null and is not
    // counted, so the open count is 1.
    std::unique_ptr<TkonxTable> readOnly = server().TableOpen(false, "koJiny", "sznTemCelky", true);
    std::unique_ptr<TkonxTable> missing = server().TableOpen(false, "koVyuka", "sznNeni", false);
    EXPECT_FALSE(missing);
    ASSERT_TRUE(readOnly);
    EXPECT_EQ(server().GetTableOpenCount(), 1);
    EXPECT_EQ(server().GetQueryOpenCount(), 1);
    EXPECT_ANY_THROW(readOnly->Edit());

    // A module may close a table it was given but never reopen it.
    readOnly->Close();
    readOnly->Open();
    EXPECT_FALSE(readOnly->Active());

    query.reset();
    EXPECT_EQ(server().GetQueryOpenCount(), 0);

    std::unique_ptr<TkonxTable> held = server().TableOpen(false, "koVyuka", "sznTemCelky", false);
    ASSERT_TRUE(held && held->Active());
    // Disconnecting closes tables still held by callers and brings the open count to 0.
    server().Disconnect();
    EXPECT_FALSE(held->Active()) << "disconnecting closes what callers still hold";
    EXPECT_EQ(server().GetTableOpenCount(), 0);
}

// The inner rollback undoes only the inner insert; the outer transaction stays open until the
// commit, leaving one row.
TEST_P(TablesTest, NestedTransactionsOfTheDataDatabase)
{
    TestModule module("koVyuka");
    ASSERT_TRUE(server().TableCreateOrUpdate(false, temCelky(module)));
    server().TransactionStart();
    server().QueryExec(false, "INSERT INTO sznTemCelky (Nazev) VALUES ('venku')");
    server().TransactionStart();
    server().QueryExec(false, "INSERT INTO sznTemCelky (Nazev) VALUES ('uvnitr')");
    server().TransactionRollback();
    EXPECT_TRUE(server().TransactionInrogress());
    server().TransactionCommit();
    EXPECT_FALSE(server().TransactionInrogress());
    EXPECT_EQ(data().selectValue("SELECT COUNT(*) FROM sznTemCelky").toInt(), 1);
}

// A local table is created in its own file; creation fails when the folder is missing.
// CloseLocalDatabase closes it. Reopening reads the row back, the Data database doesn't get the
// table, and a nonexistent file opens nothing.
TEST_P(TablesTest, LocalTablesAreSingleTableFiles)
{
    TestModule module("koVyuka");
    TkoTableDef &def = temCelky(module);
    const QString file = m_db->folder().filePath("export/celky.db");
    EXPECT_FALSE(server().TableLocalCreate(def, file)) << "missing folder";
    QDir(m_db->folder().path()).mkpath("export");
    ASSERT_TRUE(server().TableLocalCreate(def, file));
    ASSERT_TRUE(QFileInfo::exists(file));

    std::unique_ptr<TkonxTable> local = server().TableLocalOpen(file);
    ASSERT_TRUE(local);
    local->Append();
    local->FieldByName("Nazev")->SetAsString(QStringLiteral("Přenesený celek"));
    local->Post();
    local->Close();
    local->Open();
    EXPECT_EQ(local->RecordCount(), 1) << "a local table may be reopened";
    server().CloseLocalDatabase();
    EXPECT_FALSE(local->Active());

    std::unique_ptr<TkonxTable> again = server().TableLocalOpen(file);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->FieldByName("Nazev")->AsString(), QStringLiteral("Přenesený celek"));
    EXPECT_FALSE(data().tableExists("celky"));
    EXPECT_FALSE(server().TableLocalOpen(m_db->folder().filePath("export/none.db")));
}

// Export and import keep nine local tables open at once: each file has its own connection, and one close
// ends them all.
TEST_P(TablesTest, LocalTablesOfSeveralFilesStayOpenTogether)
{
    TestModule module("koVyuka");
    TkoTableDef &def = temCelky(module);
    QDir(m_db->folder().path()).mkpath("export");
    std::vector<std::unique_ptr<TkonxTable>> tables;
    // Nine files, each created and opened before any row is written; every table must still be
    // active afterwards.
    for (int i = 0; i < 9; ++i) {
        const QString file = m_db->folder().filePath(QStringLiteral("export/celky%1.nx1").arg(i));
        ASSERT_TRUE(server().TableLocalCreate(def, file));
        tables.push_back(server().TableLocalOpen(file));
        ASSERT_TRUE(tables.back());
    }
    for (int i = 0; i < 9; ++i) {
        ASSERT_TRUE(tables[i]->Active()) << "opening another local table kept table " << i << " open";
        tables[i]->Append();
        tables[i]->FieldByName("Nazev")->SetAsString(QStringLiteral("celek %1").arg(i));
        tables[i]->Post();
    }
    server().CloseLocalDatabase();
    for (const auto &table : tables)
        EXPECT_FALSE(table->Active());
    std::unique_ptr<TkonxTable> fifth = server().TableLocalOpen(m_db->folder().filePath("export/celky5.nx1"));
    ASSERT_TRUE(fifth);
    EXPECT_EQ(fifth->FieldByName("Nazev")->AsString(), QStringLiteral("celek 5"));
}

// A file from outside opens read-only only when it is exactly the declared table: anything the engine could
// run (a trigger, a view) or any other table refuses it with a reason.
TEST_P(TablesTest, ForeignLocalTablesAreReadOnlyAndOnlyTheDeclaredTable)
{
    TestModule module("koVyuka");
    TkoTableDef &def = temCelky(module);
    QDir(m_db->folder().path()).mkpath("in");
    struct Case
    {
        const char *what;
        const char *sql; // run on a good table file before it is opened as foreign (none: left as made)
        bool accepted;
    };
    // Each case alters a freshly made table file with raw SQL. Only the untouched file is
    // accepted.
    const QList<Case> cases = {
        {"the declared table", nullptr, true},
        {"a trigger", "CREATE TRIGGER t AFTER INSERT ON sznTemCelky BEGIN DELETE FROM sznTemCelky; END", false},
        {"a view", "CREATE VIEW v AS SELECT * FROM sznTemCelky", false},
        {"another table", "CREATE TABLE jina (x INTEGER)", false},
        {"a field more", "ALTER TABLE sznTemCelky ADD COLUMN Navic INTEGER", false},
        {"another table only", "DROP TABLE sznTemCelky", false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Members are named after their table: one folder per case.
        const QString folder = QStringLiteral("in/%1").arg(n++);
        QDir(m_db->folder().path()).mkpath(folder);
        const QString file = m_db->folder().filePath(folder + QStringLiteral("/sznTemCelky.nx1"));
        ASSERT_TRUE(server().TableLocalCreate(def, file));
        {
            std::unique_ptr<SqlConnection> raw = SqlConnection::openSqlite(file);
            raw->exec("INSERT INTO sznTemCelky (Nazev) VALUES (?)", {QStringLiteral("cizí")});
            if (c.sql) {
                // The DROP case first adds another table, so the file ends up holding only a table
                // other than the declared one.
                if (QByteArray(c.sql).startsWith("DROP"))
                    raw->execDirect("CREATE TABLE jina (x INTEGER)");
                raw->execDirect(QString::fromUtf8(c.sql));
            }
        }
        QString error;
        std::unique_ptr<TkonxTable> table = server().TableLocalOpenForeign(def, file, error);
        EXPECT_EQ(bool(table), c.accepted) << error.toStdString();
        // An error text is given exactly when the file is refused.
        EXPECT_EQ(error.isEmpty(), c.accepted);
        if (table) {
            EXPECT_EQ(table->FieldByName("Nazev")->AsString(), QStringLiteral("cizí"));
            EXPECT_ANY_THROW(table->Append()) << "read-only";
        }
    }
    // A file of 8192 'x' bytes is not a database, and is refused with a reason.
    QFile junk(m_db->folder().filePath("in/junk.nx1"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(8192, 'x'));
    junk.close();
    QString error;
    EXPECT_FALSE(server().TableLocalOpenForeign(def, junk.fileName(), error));
    EXPECT_FALSE(error.isEmpty());
    server().CloseLocalDatabase();
}

INSTANTIATE_TEST_SUITE_P(Engines, TablesTest, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &info) { return testEngineName(info.param); });
// The page, log and pack cases run on SQLite alone.
INSTANTIATE_TEST_SUITE_P(Embedded, EmbeddedTablesTest, ::testing::Values(TestEngine::Sqlite),
                         [](const auto &info) { return testEngineName(info.param); });

// The database server stopped during a maintenance run, longer than the connect time-out: the tables after it
// fail at once, the user is told once, and the next run after the server is back works.
class TablesAcrossAnOutage : public TablesTest
{
};

TEST_P(TablesAcrossAnOutage, AServerGoneDuringMaintenanceIsShownOnceAndTheNextRunWorks)
{
    for (const char *name : {"tA", "tB", "tC", "tD"})
        ASSERT_TRUE(createValueTable(name));
    TkoDBTaskInfo info;
    bool stopped = false;
    info.OnChangeEvent = [&](TkoDBTaskInfo &i) {
        // The server is stopped at tB's start. `stopped` keeps later reports from stopping it
        // again. An ASSERT failure here returns only from the callback.
        if (i.TableName.compare("tB", Qt::CaseInsensitive) == 0 && !i.TableDone && !stopped) {
            stopped = true;
            ASSERT_TRUE(PgCluster::instance().stopServer());
        }
    };
    // An hour between attempts while the server is away, so that the count below doesn't depend on how long
    // the run takes.
    SqlConnection &data = server().Connection(false);
    // With an hour between attempts, only the first attempt falls within the run, so the attempt
    // count doesn't depend on the run's duration.
    data.setRetryInterval(3600 * 1000);
    const int attemptsBefore = data.reopenAttempts();
    EXPECT_FALSE(server().TablesReindex(info));
    const int attempts = data.reopenAttempts() - attemptsBefore;
    ASSERT_TRUE(PgCluster::instance().startServer()) << qPrintable(PgCluster::instance().errorText());
    // tB, tC and tD fail; tA was done before the stop. The user gets a single message.
    EXPECT_EQ(info.FailedTables, 3);
    ASSERT_EQ(m_errors.size(), 1) << qPrintable(m_errors.join("\n"));
    EXPECT_TRUE(m_errors.first().contains("nepodařilo se je obnovit")) << qPrintable(m_errors.first());
    EXPECT_EQ(attempts, 1) << "the server was tried once; the tables after it failed without waiting for it";

    // The time between attempts passes before the server is tried again.
    SqlConnection::advanceRetryClock(3600 * 1000);
    data.setRetryInterval(3000);
    m_errors.clear();
    TkoDBTaskInfo again;
    EXPECT_TRUE(server().TablesReindex(again));
    EXPECT_EQ(again.TablesDone, 4);
    EXPECT_TRUE(m_errors.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Server, TablesAcrossAnOutage, ::testing::Values(TestEngine::Postgres),
                         [](const auto &info) { return testEngineName(info.param); });
