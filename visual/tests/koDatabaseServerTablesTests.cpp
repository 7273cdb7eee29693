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
#include <QSqlQuery>

#include <QFile>
#include <gtest/gtest.h>

namespace {

QString t(const char *utf8) { return QString::fromUtf8(utf8); }

// Declares tables the way a module's definition does.
class TestModule
{
public:
    explicit TestModule(const QString &name) { m_module.setObjectName(name); }

    TkoTableDef &table(const QString &name)
    {
        TkoTableDef *def = m_module.koTableDefinitions()->AddDef();
        def->SetTableName(name);
        return *def;
    }
    static TkoField &field(TkoTableDef &def, const QString &name, TkoFieldType type, int size = 0)
    {
        TkoField *f = def.AddField();
        f->SetFieldName(name);
        f->SetFieldType(type);
        f->SetFieldSize(size);
        return *f;
    }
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

    std::unique_ptr<TkonxTable> table = server().TableOpen(false, "koVyuka", "sznTemCelky", true);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->RecordCount(), 2);
    ASSERT_TRUE(table->Locate("Nazev", QStringLiteral("Rovnice")));
    EXPECT_EQ(table->FieldByName("ID")->AsInteger(), 2);
    EXPECT_TRUE(table->FieldByName("Note")->IsNull());
    EXPECT_TRUE(table->FieldByName("Body")->IsNull());
}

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
        TkoIndex &index = TestModule::index(def, "idxModuleKey", "Module;Key");
        index.SetPrimary(true);
        index.SetUnique(c.unique);
        ASSERT_TRUE(server().TableCreateOrUpdate(false, def)) << m_errors.join('\n').toStdString();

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
            if (i.TableName.compare("tB", Qt::CaseInsensitive) == 0 && !i.TableDone && !dropped) {
                QSqlQuery(data().database()).exec(QStringLiteral("DROP TABLE %1").arg(data().dialect().quote("tB")));
                dropped = true;
            }
            if (i.TableDone)
                done << i.TableName.toLower();
        };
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

// Recovery on real damage of the embedded engine's file. Before its first change the damaged file is copied
// aside as it is. Damage to an index is mended (the index is rebuilt from the rows, which all stay); damage to
// the table's own pages can't be mended by rebuilding indexes: the table is reported as failed by name and the
// run fails, so that nothing is packed over rows that can't be read.
TEST_P(TablesTest, RecoveryOfDamagedPagesMendsIndexesAndReportsTablesStillDamaged)
{
    if (GetParam() != TestEngine::Sqlite)
        GTEST_SKIP() << "pages of a file: the embedded engine only";
    const struct
    {
        const char *name;
        bool indexPage;
        int offset;
        QByteArray bytes;
        bool mended;
    } cases[] = {
        {"index page with a lowered cell count", true, 3, QByteArray("\0\1", 2), true},
        {"table page with a lowered cell count", false, 3, QByteArray("\0\1", 2), false},
        {"zeroed table page", false, 0, QByteArray(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestModule module("koVyuka");
        if (data().tableNames().contains(QStringLiteral("sznTemCelky"), Qt::CaseInsensitive))
            data().execDirect(QStringLiteral("DROP TABLE sznTemCelky"));
        ASSERT_TRUE(server().TableCreateOrUpdate(false, temCelky(module)));
        for (int i = 0; i < 40; ++i)
            data().exec(QStringLiteral("INSERT INTO sznTemCelky (Nazev) VALUES (?)"), {QStringLiteral("Celek %1").arg(i)});
        const QString file = data().databaseName();
        const int pageSize = data().selectValue(QStringLiteral("PRAGMA page_size")).toInt();
        const int page = data().selectValue(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE type = ? AND "
                                                           "lower(tbl_name) = 'szntemcelky' ORDER BY name"),
                                            {c.indexPage ? QStringLiteral("index") : QStringLiteral("table")})
                             .toInt();
        ASSERT_GT(page, 1);
        data().execDirect(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        server().Disconnect();
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.seek(qint64(page - 1) * pageSize + c.offset));
            f.write(c.bytes.isEmpty() ? QByteArray(pageSize, '\0') : c.bytes);
        }
        const QByteArray damaged = [&file] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        server().Connect();
        for (const QString &old : QDir(QFileInfo(file).path()).entryList({QFileInfo(file).fileName() + QStringLiteral(".poskozena-*")}))
            QFile::remove(QDir(QFileInfo(file).path()).filePath(old));

        m_errors.clear();
        TkoDBTaskInfo info;
        int errorsFound = 0;
        info.OnChangeEvent = [&errorsFound](TkoDBTaskInfo &i) {
            if (i.TableDone && i.TableName.compare(QStringLiteral("sznTemCelky"), Qt::CaseInsensitive) == 0)
                errorsFound = i.ErrorCount;
        };
        EXPECT_EQ(server().TablesRecover(info), c.mended);
        EXPECT_EQ(info.FailedTables, c.mended ? 0 : 1);
        if (c.mended) {
            EXPECT_GT(errorsFound, 0);
            EXPECT_EQ(data().selectValue(QStringLiteral("SELECT COUNT(*) FROM sznTemCelky")).toInt(), 40);
            EXPECT_EQ(data().selectValue(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        } else {
            EXPECT_TRUE(info.LastError.contains(QStringLiteral("sznTemCelky"), Qt::CaseInsensitive)) << qPrintable(info.LastError);
            EXPECT_EQ(m_errors.size(), 1);
        }
        const QStringList copies =
            QDir(QFileInfo(file).path()).entryList({QFileInfo(file).fileName() + QStringLiteral(".poskozena-*")});
        QStringList aside; // the copies of the file itself; its log's copy ends with "-wal"
        for (const QString &name : copies) {
            if (name.endsWith(QLatin1String("-wal")))
                QFile::remove(QDir(QFileInfo(file).path()).filePath(name));
            else
                aside << name;
        }
        // A table whose pages can't even be counted is never changed, so nothing needs keeping aside for it.
        if (c.offset != 0) {
            EXPECT_EQ(aside.size(), 1) << "the damaged file is copied aside once, before the first change";
        }
        EXPECT_LE(aside.size(), 1);
        for (const QString &name : aside) {
            QFile copy(QDir(QFileInfo(file).path()).filePath(name));
            ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
            EXPECT_EQ(copy.readAll(), damaged);
            copy.remove();
        }
        if (!c.mended) {
            server().Disconnect();
            QFile::remove(file);
            for (const char *part : {"-wal", "-shm"})
                QFile::remove(file + QLatin1String(part));
            server().Connect();
        }
    }
}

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
    server().Disconnect();
    EXPECT_FALSE(held->Active()) << "disconnecting closes what callers still hold";
    EXPECT_EQ(server().GetTableOpenCount(), 0);
}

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
                if (QByteArray(c.sql).startsWith("DROP"))
                    raw->execDirect("CREATE TABLE jina (x INTEGER)");
                raw->execDirect(QString::fromUtf8(c.sql));
            }
        }
        QString error;
        std::unique_ptr<TkonxTable> table = server().TableLocalOpenForeign(def, file, error);
        EXPECT_EQ(bool(table), c.accepted) << error.toStdString();
        EXPECT_EQ(error.isEmpty(), c.accepted);
        if (table) {
            EXPECT_EQ(table->FieldByName("Nazev")->AsString(), QStringLiteral("cizí"));
            EXPECT_ANY_THROW(table->Append()) << "read-only";
        }
    }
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
        if (i.TableName.compare("tB", Qt::CaseInsensitive) == 0 && !i.TableDone && !stopped) {
            stopped = true;
            ASSERT_TRUE(PgCluster::instance().stopServer());
        }
    };
    // An hour between attempts while the server is away, so that the count below doesn't depend on how long
    // the run takes.
    SqlConnection &data = server().Connection(false);
    data.setRetryInterval(3600 * 1000);
    const int attemptsBefore = data.reopenAttempts();
    EXPECT_FALSE(server().TablesReindex(info));
    const int attempts = data.reopenAttempts() - attemptsBefore;
    ASSERT_TRUE(PgCluster::instance().startServer()) << qPrintable(PgCluster::instance().errorText());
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
