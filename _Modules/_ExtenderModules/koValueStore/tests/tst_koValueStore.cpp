// The value store installed through the module manager on both engines and called through its interface
// object by other modules.
#include "koTestReady.h"

#include <koModuleTestKit.h>
#include <koValueStoreIntfUnit.h>

#include <koApplicationServices.h>
#include <koDataField.h>
#include <koCustomModule.h>
#include <koDefinitionFile.h>
#include <koException.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <PgCluster.h>

#include <QBuffer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QHash>
#include <QFileInfo>
#include <QRegularExpression>
#include <QRandomGenerator>

namespace {

// A module that calls the value store, as any other module package would.
std::unique_ptr<TkoCustomModule> callerModule(const QString &aName)
{
    auto module = TkoDefinitionFile::Load(QByteArrayLiteral(R"({"module": "TtstVolajici", "kind": "extender"})"),
                                          aName);
    module->setObjectName(aName);
    return module;
}

int g_databaseNumber = 0;

class ValueStoreTest : public ::testing::TestWithParam<TestEngine>
{
protected:
    void SetUp() override
    {
        m_kit = std::make_unique<TkoModuleTestKit>(GetParam(), QStringLiteral("vs%1").arg(++g_databaseNumber));
        KO_REQUIRE_READY(*m_kit);
        ASSERT_TRUE(m_kit->manager().InstallModule(QStringLiteral("koValueStore.so")))
            << qPrintable(m_kit->shown().join('\n'));
        m_first = callerModule(QStringLiteral("koPrvni"));
        m_second = callerModule(QStringLiteral("koDruhy"));
    }

    int rowCount(const QString &aTable)
    {
        const auto rows = koAppServices->QueryOpen(nullptr, QStringLiteral("SELECT ID FROM %1").arg(aTable));
        return rows->RecordCount();
    }

    std::unique_ptr<TkoModuleTestKit> m_kit;
    std::unique_ptr<TkoCustomModule> m_first;
    std::unique_ptr<TkoCustomModule> m_second;
};

} // namespace

TEST_P(ValueStoreTest, EveryValueKindRoundTrips)
{
    TkoCustomModule *caller = m_first.get();
    const TkoValueStoreIntf &vs = *koValueStoreIntf;
    for (int32_t value : {0, 1, -1, 42, INT32_MIN, INT32_MAX}) {
        vs.SaveInteger(caller, QStringLiteral("Počet"), value);
        EXPECT_EQ(vs.LoadInteger(caller, QStringLiteral("Počet")), value);
    }
    const QStringList texts{QString(), QStringLiteral("Žluťoučký kůň úpěl ďábelské ódy"),
                            QStringLiteral("it's \"quoted\"; DROP TABLE vsSznStrings; --"),
                            QStringLiteral("řádek 1\r\nřádek 2\ttab"), QString(70000, QChar(u'ř'))};
    for (const QString &text : texts) {
        vs.SaveString(caller, QStringLiteral("Text"), text);
        EXPECT_EQ(vs.LoadString(caller, QStringLiteral("Text")), text);
    }
    for (bool value : {true, false, true}) {
        vs.SaveBoolean(caller, QStringLiteral("Hotovo"), value);
        EXPECT_EQ(vs.LoadBoolean(caller, QStringLiteral("Hotovo")), value);
    }
    EXPECT_EQ(rowCount(QStringLiteral("vsSznIntegers")), 1);
    EXPECT_EQ(rowCount(QStringLiteral("vsSznStrings")), 1);
    EXPECT_EQ(rowCount(QStringLiteral("vsSznBooleans")), 1);
}

TEST_P(ValueStoreTest, StreamsRoundTripByteForByteFromTheirStart)
{
    TkoCustomModule *caller = m_first.get();
    QByteArray big(10 * 1024 * 1024, '\0');
    QRandomGenerator generator(19);
    generator.fillRange(reinterpret_cast<quint32 *>(big.data()), big.size() / 4);
    big[5] = '\0';
    const QList<QByteArray> contents{QByteArray("\0\0a\0b\xff\x00", 7), QByteArray(), big};
    for (const QByteArray &content : contents) {
        QBuffer stream;
        stream.setData(content);
        ASSERT_TRUE(stream.open(QIODevice::ReadOnly));
        stream.seek(stream.size()); // the caller just wrote it: the position is at the end
        koValueStoreIntf->SaveStream(caller, QStringLiteral("Soubor"), &stream);
        const QVariant loaded = koValueStoreIntf->LoadStream(caller, QStringLiteral("Soubor"));
        ASSERT_EQ(loaded.typeId(), QMetaType::QByteArray);
        EXPECT_TRUE(loaded.toByteArray() == content) << "size " << content.size();
    }
    EXPECT_EQ(rowCount(QStringLiteral("vsSznBlobs")), 1);
}

TEST_P(ValueStoreTest, KeysNeverSavedGiveThePresets)
{
    TkoCustomModule *caller = m_first.get();
    EXPECT_EQ(koValueStoreIntf->LoadInteger(caller, QStringLiteral("Nic")), -1);
    EXPECT_EQ(koValueStoreIntf->LoadString(caller, QStringLiteral("Nic")), QString());
    EXPECT_FALSE(koValueStoreIntf->LoadBoolean(caller, QStringLiteral("Nic")));
    EXPECT_FALSE(koValueStoreIntf->LoadStream(caller, QStringLiteral("Nic")).isValid());
}

TEST_P(ValueStoreTest, TwoModulesUseOneKeyWithoutMeeting)
{
    const QString key = QStringLiteral("IsRTFDataZipped");
    koValueStoreIntf->SaveBoolean(m_first.get(), key, true);
    koValueStoreIntf->SaveBoolean(m_second.get(), key, false);
    koValueStoreIntf->SaveInteger(m_first.get(), key, 1);
    koValueStoreIntf->SaveInteger(m_second.get(), key, 2);
    koValueStoreIntf->SaveInteger(m_first.get(), key, 3);
    EXPECT_TRUE(koValueStoreIntf->LoadBoolean(m_first.get(), key));
    EXPECT_FALSE(koValueStoreIntf->LoadBoolean(m_second.get(), key));
    EXPECT_EQ(koValueStoreIntf->LoadInteger(m_first.get(), key), 3);
    EXPECT_EQ(koValueStoreIntf->LoadInteger(m_second.get(), key), 2);
    EXPECT_EQ(rowCount(QStringLiteral("vsSznIntegers")), 2);
    const auto rows = koAppServices->QueryOpen(
        nullptr, QStringLiteral("SELECT Module, Key FROM vsSznIntegers ORDER BY Module"));
    EXPECT_EQ(rows->FieldByName(QStringLiteral("Module"))->AsString(), QStringLiteral("koDruhy"));
    EXPECT_EQ(rows->FieldByName(QStringLiteral("Key"))->AsString(), key);
}

TEST_P(ValueStoreTest, KeysAreComparedExactlyOnEveryEngine)
{
    TkoCustomModule *caller = m_first.get();
    const QStringList keys{QStringLiteral("Klic"), QStringLiteral("klic"), QStringLiteral("KLIC"),
                           QStringLiteral("Klic "), QStringLiteral("Klíč"), QStringLiteral("O'Brien \"x\"")};
    for (int i = 0; i < keys.size(); ++i)
        koValueStoreIntf->SaveInteger(caller, keys.at(i), i);
    for (int i = 0; i < keys.size(); ++i)
        EXPECT_EQ(koValueStoreIntf->LoadInteger(caller, keys.at(i)), i) << qPrintable(keys.at(i));
    EXPECT_EQ(rowCount(QStringLiteral("vsSznIntegers")), keys.size());
    // The unique index follows the same rule: a second row of one module and key is refused by the engine.
    EXPECT_ANY_THROW(koAppServices->QueryExec(
        nullptr, QStringLiteral("INSERT INTO vsSznIntegers (Module, Key, Data) VALUES (?, ?, ?)"),
        QVariantList{caller->objectName(), keys.at(1), 99}));
    EXPECT_EQ(koValueStoreIntf->LoadInteger(caller, keys.at(1)), 1);
}

TEST_P(ValueStoreTest, BadCallsChangeNothingAndLoadThePresets)
{
    // No caller module: nobody to key the value by.
    koValueStoreIntf->SaveInteger(nullptr, QStringLiteral("Klic"), 5);
    EXPECT_EQ(koValueStoreIntf->LoadInteger(nullptr, QStringLiteral("Klic")), -1);
    // Arguments of the wrong kind, or missing, through the call by name.
    TkoCustomModule *caller = m_first.get();
    const QString vs = QStringLiteral("koValueStore");
    koAppServices->CallProcedure(caller, vs, QStringLiteral("SaveInteger"), {TkoArg::integer(1), TkoArg::integer(2)});
    koAppServices->CallProcedure(caller, vs, QStringLiteral("SaveInteger"), {TkoArg::string(QStringLiteral("Klic"))});
    koAppServices->CallProcedure(caller, vs, QStringLiteral("SaveBoolean"),
                                 {TkoArg::string(QStringLiteral("Klic")), TkoArg::extended(1.0)});
    koAppServices->CallProcedure(caller, vs, QStringLiteral("SaveStream"),
                                 {TkoArg::string(QStringLiteral("Klic")), TkoArg::object(caller)});
    koAppServices->CallProcedure(caller, vs, QStringLiteral("SaveString"), {});
    EXPECT_EQ(rowCount(QStringLiteral("vsSznIntegers")) + rowCount(QStringLiteral("vsSznBooleans"))
                  + rowCount(QStringLiteral("vsSznBlobs")) + rowCount(QStringLiteral("vsSznStrings")),
              0);
    EXPECT_EQ(koAppServices->CallIntegerFunction(caller, vs, QStringLiteral("LoadInteger"), {TkoArg::integer(3)}), -1);
    // A key longer than the column: refused with a message on both engines, nothing stored.
    const QString longKey(101, QChar(u'k'));
    EXPECT_THROW(koValueStoreIntf->SaveString(caller, longKey, QStringLiteral("x")), koException);
    EXPECT_EQ(rowCount(QStringLiteral("vsSznStrings")), 0);
    const QString fullKey(100, QChar(u'k'));
    koValueStoreIntf->SaveString(caller, fullKey, QStringLiteral("x"));
    EXPECT_EQ(koValueStoreIntf->LoadString(caller, fullKey), QStringLiteral("x"));
    EXPECT_TRUE(m_kit->shown().isEmpty()) << qPrintable(m_kit->shown().join('\n'));
}

TEST_P(ValueStoreTest, TableOpenersGiveOtherModulesReadOnlyData)
{
    koValueStoreIntf->SaveInteger(m_first.get(), QStringLiteral("Klic"), 7);
    const auto foreign = koValueStoreIntf->OpenvsSznIntegers(m_first.get());
    ASSERT_TRUE(foreign);
    EXPECT_FALSE(foreign->CanModify());
    EXPECT_EQ(foreign->RecordCount(), 1);
    const auto own = koValueStoreIntf->OpenvsSznIntegers(m_kit->module(QStringLiteral("koValueStore")));
    ASSERT_TRUE(own);
    EXPECT_TRUE(own->CanModify());
}

TEST_P(ValueStoreTest, UninstalledWrappersReturnWhatCallsByNameReturnAndAReinstallFindsTheValues)
{
    EXPECT_TRUE(koValueStoreIntf->IsInstalled());
    EXPECT_EQ(koValueStoreIntf->GetVersionMajor(), 1);
    EXPECT_EQ(koValueStoreIntf->GetVersionMinor(), 35);
    koValueStoreIntf->SaveInteger(m_first.get(), QStringLiteral("Klic"), 7);
    TkoModuleManager &manager = m_kit->manager();
    manager.UnloadModulePackages();
    manager.UninstallModule(QStringLiteral("koValueStore.so"));
    manager.LoadModulePackages();
    EXPECT_EQ(manager.GetModuleCount(), 0);
    EXPECT_FALSE(koValueStoreIntf->IsInstalled());
    // Without the module the calls by name keep their own presets.
    EXPECT_EQ(koValueStoreIntf->LoadInteger(m_first.get(), QStringLiteral("Klic")),
              koAppServices->CallIntegerFunction(m_first.get(), QStringLiteral("koValueStore"),
                                                 QStringLiteral("LoadInteger"), {TkoArg::string(QStringLiteral("Klic"))}));
    EXPECT_FALSE(koValueStoreIntf->LoadStream(m_first.get(), QStringLiteral("Klic")).isValid());
    ASSERT_TRUE(manager.InstallModule(QStringLiteral("koValueStore.so")));
    EXPECT_EQ(koValueStoreIntf->LoadInteger(m_first.get(), QStringLiteral("Klic")), 7);
    manager.UnloadModulePackages();
    manager.LoadModulePackages();
    EXPECT_EQ(koValueStoreIntf->LoadInteger(m_first.get(), QStringLiteral("Klic")), 7);
    EXPECT_TRUE(m_kit->shown().isEmpty()) << qPrintable(m_kit->shown().join('\n'));
}

namespace {

// Sets log_statement for the whole private cluster and waits until the Data connection's session uses it.
void setClusterLogStatement(const QString &aValue)
{
    // One connection for the test's run, opened while nothing is logged: its own start-up is not in the log.
    const QString name = QStringLiteral("logSettings");
    if (!QSqlDatabase::contains(name)) {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        admin.setHostName(PgCluster::instance().socketDir());
        admin.setPort(PgCluster::instance().port());
        admin.setUserName(PgCluster::instance().userName());
        admin.setDatabaseName(QStringLiteral("postgres"));
        ASSERT_TRUE(admin.open()) << qPrintable(admin.lastError().text());
    }
    QSqlQuery query(QSqlDatabase::database(name));
    ASSERT_TRUE(query.exec(QStringLiteral("ALTER SYSTEM SET log_statement = '%1'").arg(aValue)));
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT pg_reload_conf()")));
    for (int attempt = 0; attempt < 100000; ++attempt) {
        const auto setting = koAppServices->QueryOpen(nullptr, QStringLiteral("SELECT current_setting('log_statement') AS v"));
        if (setting->FieldByName(QStringLiteral("v"))->AsString() == aValue)
            return;
        QThread::yieldCurrentThread();
    }
    FAIL() << "the session never took log_statement = " << qPrintable(aValue);
}

// The statements the private PostgreSQL cluster logs while `aWork` runs, with log_statement=all on the Data
// connection (the one the store works on): one text per statement, as the server received it.
QStringList serverStatementsOf(const std::function<void()> &aWork)
{
    QFile log(PgCluster::instance().socketDir() + QStringLiteral("/server.log"));
    // Statements of modules may not change the session's settings: the cluster's are changed from a connection
    // of the test's own, and the store's session is asked until it has taken them.
    setClusterLogStatement(QStringLiteral("all"));
    const qint64 from = QFileInfo(log.fileName()).size();
    aWork();
    setClusterLogStatement(QStringLiteral("none"));
    if (!log.open(QIODevice::ReadOnly))
        return {QStringLiteral("server log not readable: ") + log.fileName()};
    log.seek(from);
    QStringList statements;
    static const QRegularExpression statement(QStringLiteral("LOG:  (?:statement|execute [^:]*): (.*)$"));
    for (const QByteArray &line : log.readAll().split('\n')) {
        const QRegularExpressionMatch match = statement.match(QString::fromUtf8(line));
        // A driver's PREPARE readies a statement that then runs as EXECUTE: the EXECUTE is the statement run.
        // The test's own statements that turn the log on and off are not the store's.
        if (match.hasMatch() && !match.captured(1).contains(QLatin1String("log_statement"))
            && !match.captured(1).contains(QLatin1String("pg_reload_conf"))
            && !match.captured(1).startsWith(QLatin1String("PREPARE "), Qt::CaseInsensitive))
            statements << match.captured(1);
    }
    // A statement the driver prepared earlier runs as "EXECUTE name (values)": its text is the session's.
    const auto prepared = koAppServices->QueryOpen(nullptr, QStringLiteral("SELECT name, statement FROM pg_prepared_statements"));
    QHash<QString, QString> texts;
    for (prepared->First(); !prepared->Eof(); prepared->Next())
        texts.insert(prepared->FieldByName(QStringLiteral("name"))->AsString().toLower(),
                     prepared->FieldByName(QStringLiteral("statement"))->AsString());
    static const QRegularExpression execute(QStringLiteral("^EXECUTE\\s+(\\w+)"), QRegularExpression::CaseInsensitiveOption);
    for (QString &sql : statements) {
        const QRegularExpressionMatch match = execute.match(sql);
        if (match.hasMatch() && texts.contains(match.captured(1).toLower()))
            sql = texts.value(match.captured(1).toLower());
    }
    return statements;
}

bool asksTheCatalogue(const QString &aStatement)
{
    static const QRegularExpression catalogue(QStringLiteral("information_schema|pg_catalog|pg_class|pg_index|pg_attribute"),
                                              QRegularExpression::CaseInsensitiveOption);
    return catalogue.match(aStatement).hasMatch();
}

// A SELECT of a value table without a condition: the whole table read.
bool readsAWholeTable(const QString &aStatement)
{
    static const QRegularExpression table(QStringLiteral("\\bSELECT\\b.*\\bFROM\\s+\"?vssznintegers\"?"),
                                          QRegularExpression::CaseInsensitiveOption);
    return table.match(aStatement).hasMatch() && !aStatement.contains(QLatin1String("WHERE"), Qt::CaseInsensitive);
}

} // namespace

// On the server the statement log shows what each save and load costs: the row of its key, never the catalogue
// or the whole table, however many values are stored.
TEST_P(ValueStoreTest, SavesAndLoadsReadOnlyTheRowOfTheirKeyOnTheServer)
{
    if (GetParam() != TestEngine::Postgres)
        GTEST_SKIP() << "the statement log is the server's";
    TkoCustomModule *caller = m_first.get();
    for (int i = 0; i < 50; ++i)
        koValueStoreIntf->SaveInteger(caller, QStringLiteral("Klic%1").arg(i), i);
    const QStringList statements = serverStatementsOf([&] {
        koValueStoreIntf->SaveInteger(caller, QStringLiteral("Klic7"), 70);   // an existing key
        koValueStoreIntf->SaveInteger(caller, QStringLiteral("Novy"), 1);     // a new one
        koValueStoreIntf->SaveString(caller, QStringLiteral("Text"), QStringLiteral("Řádek"));
        koValueStoreIntf->SaveBoolean(caller, QStringLiteral("Hotovo"), true);
        EXPECT_EQ(koValueStoreIntf->LoadInteger(caller, QStringLiteral("Klic7")), 70);
        EXPECT_EQ(koValueStoreIntf->LoadString(caller, QStringLiteral("Text")), QStringLiteral("Řádek"));
    });
    ASSERT_GE(statements.size(), 6) << qPrintable(statements.join('\n'));
    for (const QString &sql : statements) {
        EXPECT_FALSE(asksTheCatalogue(sql)) << qPrintable(sql);
        EXPECT_FALSE(readsAWholeTable(sql)) << qPrintable(sql);
    }
    // Each save is one look-up of its key and one write, each load one look-up.
    EXPECT_EQ(statements.size(), 4 * 2 + 2) << qPrintable(statements.join('\n'));

    // Opening a table asks the catalogue once for the connection, not on every open.
    EXPECT_TRUE(koValueStoreIntf->OpenvsSznIntegers(m_first.get()));
    const QStringList opens = serverStatementsOf([&] {
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(koValueStoreIntf->OpenvsSznIntegers(m_first.get()));
    });
    EXPECT_FALSE(opens.isEmpty());
    EXPECT_EQ(std::count_if(opens.begin(), opens.end(), asksTheCatalogue), 0) << qPrintable(opens.join('\n'));
}

INSTANTIATE_TEST_SUITE_P(Engines, ValueStoreTest, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &info) { return testEngineName(info.param); });

namespace {

class ValueStoreCallerTest : public ::testing::TestWithParam<TestEngine>
{
};

} // namespace

TEST_P(ValueStoreCallerTest, AModulePackageCallsTheStoreThroughTheInterfaceItLinks)
{
    TkoModuleTestKit kit(GetParam(), QStringLiteral("vsc%1").arg(++g_databaseNumber),
                         QStringLiteral(KOLMAR_VALUESTORE_CALLER_MODULES));
    KO_REQUIRE_READY(kit);
    const QString caller = QStringLiteral("tstValueStoreCaller");
    const TkoArgs remember{TkoArg::string(QStringLiteral("Klic")), TkoArg::integer(41)};
    const TkoArgs recall{TkoArg::string(QStringLiteral("Klic"))};
    // The caller alone: its package brings the store's package along, but the store is not installed, so the
    // calls by name give their presets.
    ASSERT_TRUE(kit.manager().InstallModule(QStringLiteral("tstValueStoreCaller.so")))
        << qPrintable(kit.shown().join('\n'));
    koAppServices->CallProcedure(nullptr, caller, QStringLiteral("Remember"), remember);
    EXPECT_EQ(koAppServices->CallIntegerFunction(nullptr, caller, QStringLiteral("Recall"), recall), 0);
    ASSERT_TRUE(kit.manager().InstallModule(QStringLiteral("koValueStore.so"))) << qPrintable(kit.shown().join('\n'));
    koAppServices->CallProcedure(nullptr, caller, QStringLiteral("Remember"), remember);
    EXPECT_EQ(koAppServices->CallIntegerFunction(nullptr, caller, QStringLiteral("Recall"), recall), 41);
    // Keyed by the calling package's module name.
    const auto rows = koAppServices->QueryOpen(nullptr, QStringLiteral("SELECT Module, Data FROM vsSznIntegers"));
    ASSERT_EQ(rows->RecordCount(), 1);
    EXPECT_EQ(rows->FieldByName(QStringLiteral("Module"))->AsString(), caller);
    // Both packages load again from their records, in their order, and the calls still meet.
    kit.manager().UnloadModulePackages();
    kit.manager().LoadModulePackages();
    EXPECT_EQ(kit.manager().GetModuleCount(), 2);
    EXPECT_EQ(koAppServices->CallIntegerFunction(nullptr, caller, QStringLiteral("Recall"), recall), 41);
    EXPECT_TRUE(kit.shown().isEmpty()) << qPrintable(kit.shown().join('\n'));
}

INSTANTIATE_TEST_SUITE_P(Engines, ValueStoreCallerTest, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &info) { return testEngineName(info.param); });
