/*
 * Tests TkoDataSource, which opens its module's table through the application services when it is
 * loaded and then filters, locates, owns or hands over the data set, and remembers the current
 * record through a form saver; the last tests cover the key TkoFormSaver builds. The fixture
 * points the settings store at a temporary file and installs TkoTestServices globally; TearDown
 * clears both. TableFactory makes open data sets over a row store shared with the test, and counts
 * the tables made and freed, so ownership can be checked exactly.
 */
#include "koDataSource.h"
#include "koFormSaver.h"
#include "koTestServices.h"

#include <koDataField.h>
#include <koException.h>
#include <koModuleKinds.h>
#include <koSettingsStore.h>

#include <SqlConnection.h>
#include <SqlStructure.h>
#include <SqlTable.h>

#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Rows of a table as the database holds them; other users may add rows behind an open data set's back.
struct TableRows
{
    // Shared by the fixture and every provider, so rows added after a data set opened show up on
    // its next load. lastID numbers rows from 1: the four fixture rows get 1 to 4, and the next
    // Add gets 5.
    std::vector<RowValues> rows;
    int lastID = 0;

    void Add(const QString &name) { rows.push_back({++lastID, name}); }
};

// LoadRows copies the current shared rows, and InsertRow writes the next ID into column 0; updates
// and deletes do nothing, and FetchValue gives a null value.
class TableProvider : public DataProvider
{
public:
    explicit TableProvider(std::shared_ptr<TableRows> rows) : m_rows(std::move(rows)) {}

    QList<FieldDef> FieldDefs() override
    {
        return {{QStringLiteral("ID"), FieldType::AutoInc, 0, false, true},
                {QStringLiteral("Nazev"), FieldType::String, 50}};
    }
    void LoadRows(RowBuffer &rows) override
    {
        for (const RowValues &row : m_rows->rows)
            rows.Append(row);
    }
    QVariant FetchValue(qint64, int) override { return {}; }
    void InsertRow(RowValues &values) override
    {
        values[0] = ++m_rows->lastID;
        m_rows->rows.push_back(values);
    }
    void UpdateRow(qint64, const RowValues &, RowValues &, const QList<int> &) override {}
    void DeleteRow(qint64) override {}

private:
    std::shared_ptr<TableRows> m_rows;
};

class DataSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_settingsDir.isValid());
        TkoSettingsStore::SetDefaultFileName(SettingsFile());
        koAppServices = &m_services;
        m_module.setObjectName(QStringLiteral("koVyuka"));
        for (const char *name : {"Algebra", "O'Brien", "Geometrie", "Fyzika"})
            m_rows->Add(QString::fromUtf8(name));
        // The database layer hands out tables already open.
        m_services.TableFactory = [this] {
            auto table = std::make_unique<DataSet>(std::make_unique<TableProvider>(m_rows));
            table->Open();
            ++m_tablesMade;
            QObject::connect(table.get(), &QObject::destroyed, [this] { ++m_tablesFreed; });
            m_lastTable = table.get();
            return table;
        };
    }
    void TearDown() override
    {
        koAppServices = nullptr;
        TkoSettingsStore::SetDefaultFileName(QString());
    }

    QString SettingsFile() const { return m_settingsDir.filePath(QStringLiteral("settings.ini")); }

    // A data source of the module's table, as a module form places it.
    std::unique_ptr<TkoDataSource> MakeDataSource(QObject *aParent = nullptr)
    {
        auto source = std::make_unique<TkoDataSource>(aParent);
        source->setObjectName(QStringLiteral("dsVMList"));
        source->ModuleName = QStringLiteral("koVyuka");
        source->TableName = QStringLiteral("sznVMList");
        // Without this handler the data source has no module, and Initialize fails.
        source->OnGetModule = [this](QObject *, TkoCustomModule *&aModule) { aModule = &m_module; };
        return source;
    }

    static int CurrentID(TkoDataSource &aSource) { return aSource.FieldByName(QStringLiteral("ID"))->AsInteger(); }

    QTemporaryDir m_settingsDir;
    TkoTestServices m_services;
    TkoExtenderModule m_module;
    std::shared_ptr<TableRows> m_rows = std::make_shared<TableRows>();
    QPointer<DataSet> m_lastTable;
    int m_tablesMade = 0;
    int m_tablesFreed = 0;
};

} // namespace

TEST_F(DataSourceTest, OpensTheModulesTableWhenLoaded)
{
    auto source = MakeDataSource();
    EXPECT_FALSE(source->Active());
    EXPECT_EQ(source->FieldByName(QStringLiteral("ID")), nullptr);

    source->Loaded();

    EXPECT_TRUE(source->Active());
    // The request reads caller:module:table, and the caller is the module named koVyuka.
    EXPECT_EQ(m_services.TableRequests, QStringList{QStringLiteral("koVyuka:koVyuka:sznVMList")});
    EXPECT_EQ(source->GetDataSet(), m_lastTable.data());
    // Field names match in any case; an unknown field throws EDatabaseError.
    EXPECT_EQ(source->FieldByName(QStringLiteral("nazev"))->AsString(), QStringLiteral("Algebra"));
    EXPECT_THROW(source->FieldByName(QStringLiteral("Missing")), EDatabaseError);
    // Initialize on an active source reports success without asking for another table, so
    // m_tablesMade stays 1.
    EXPECT_TRUE(source->Initialize());
    EXPECT_EQ(m_tablesMade, 1);
}

// Each missing piece (table name, module name, module handler, module) makes Initialize return
// false without a table request or a message. AutoActivate false stops Loaded from opening the
// table.
TEST_F(DataSourceTest, StaysInactiveWithoutTableNameModuleOrAutoActivate)
{
    auto noTable = MakeDataSource();
    noTable->TableName.clear();
    noTable->Loaded();
    EXPECT_FALSE(noTable->Active());
    EXPECT_FALSE(noTable->Initialize());

    auto noModuleName = MakeDataSource();
    noModuleName->ModuleName.clear();
    EXPECT_FALSE(noModuleName->Initialize());

    auto noModule = MakeDataSource();
    noModule->OnGetModule = nullptr;
    EXPECT_FALSE(noModule->Initialize());
    noModule->OnGetModule = [](QObject *, TkoCustomModule *&) {};
    EXPECT_FALSE(noModule->Initialize());

    auto manual = MakeDataSource();
    manual->AutoActivate = false;
    manual->Loaded();
    EXPECT_FALSE(manual->Active());

    EXPECT_TRUE(m_services.TableRequests.isEmpty());
    EXPECT_TRUE(m_services.Messages.isEmpty());
}

// A factory that returns null counts as done (true) but leaves the source inactive; FilterBy and
// LocateRecord then return false quietly.
TEST_F(DataSourceTest, ATableThatCannotBeOpenedLeavesItInactiveButCountsAsDone)
{
    m_services.TableFactory = nullptr;
    auto source = MakeDataSource();
    EXPECT_TRUE(source->Initialize());
    EXPECT_FALSE(source->Active());
    EXPECT_FALSE(source->FilterBy(QStringLiteral("Nazev"), QStringLiteral("x")));
    EXPECT_FALSE(source->FilterBy(QStringLiteral("ID"), 1));
    EXPECT_FALSE(source->LocateRecord(1));
    EXPECT_TRUE(m_services.Messages.isEmpty());
}

// An exception from the factory becomes a warning with an empty caption and only OK, and is not
// raised further.
TEST_F(DataSourceTest, ErrorsWhileOpeningAreShownAsAWarningAndNotRaised)
{
    m_services.TableFactory = []() -> std::unique_ptr<DataSet> { throw koDBException(QStringLiteral("Tabulka je zamčená.")); };
    auto source = MakeDataSource();

    EXPECT_NO_THROW(source->Loaded());

    EXPECT_FALSE(source->Active());
    ASSERT_EQ(m_services.Messages.size(), 1);
    const TkoTestServices::Message &message = m_services.Messages.first();
    EXPECT_EQ(message.caption, QString());
    EXPECT_EQ(message.text, QStringLiteral("Tabulka je zamčená."));
    EXPECT_EQ(message.type, mtWarning);
    EXPECT_EQ(message.buttons, TkoMsgDlgButtons({mbOK}));
}

// Handlers set on the source reach the data set only after AssignEvents, or at Loaded when
// AssignEventsToDataSet was set beforehand. AssignEvents with no data set does nothing.
TEST_F(DataSourceTest, HandlersReachTheDataSetOnlyWhenAssigned)
{
    int scrolls = 0;
    auto source = MakeDataSource();
    source->AfterScroll = [&scrolls](DataSet &) { ++scrolls; };
    source->Loaded();
    source->GetDataSet()->Next();
    EXPECT_EQ(scrolls, 0);

    source->AssignEvents();
    source->GetDataSet()->Next();
    EXPECT_EQ(scrolls, 1);

    auto assigning = MakeDataSource();
    int opens = 0;
    assigning->BeforeClose = [&opens](DataSet &) { ++opens; };
    assigning->AssignEventsToDataSet = true;
    assigning->Loaded();
    assigning->GetDataSet()->Close();
    EXPECT_EQ(opens, 1);

    TkoDataSource empty;
    EXPECT_NO_THROW(empty.AssignEvents());
}

// Text values are quoted and an embedded quote is doubled, so the filter matches the single record
// with ID 2, and the controls are enabled again afterwards.
TEST_F(DataSourceTest, FilterByQuotesTextValues)
{
    auto source = MakeDataSource();
    source->Loaded();

    EXPECT_TRUE(source->FilterBy(QStringLiteral("Nazev"), QStringLiteral("O'Brien")));

    DataSet *table = source->GetDataSet();
    EXPECT_EQ(table->Filter(), QStringLiteral("Nazev = 'O''Brien'"));
    EXPECT_TRUE(table->Filtered());
    ASSERT_EQ(table->RecordCount(), 1);
    EXPECT_EQ(CurrentID(*source), 2);
    EXPECT_FALSE(table->ControlsDisabled());
}

// An integer value goes in unquoted, "ID = 3", leaving only Geometrie.
TEST_F(DataSourceTest, FilterByIntegerValue)
{
    auto source = MakeDataSource();
    source->Loaded();

    EXPECT_TRUE(source->FilterBy(QStringLiteral("ID"), 3));

    EXPECT_EQ(source->GetDataSet()->Filter(), QStringLiteral("ID = 3"));
    ASSERT_EQ(source->GetDataSet()->RecordCount(), 1);
    EXPECT_EQ(source->FieldByName(QStringLiteral("Nazev"))->AsString(), QStringLiteral("Geometrie"));
}

// After a filter throws, the data set is neither filtered nor left with disabled controls, so a
// Refresh notifies its listeners again.
TEST_F(DataSourceTest, AFailingFilterEnablesTheControlsAgain)
{
    auto source = MakeDataSource();
    source->Loaded();
    int notices = 0;
    QObject::connect(source->GetDataSet(), &DataSet::DataSetChanged, [&notices] { ++notices; });

    EXPECT_THROW(source->FilterBy(QStringLiteral("Neexistuje"), QStringLiteral("x")), EDatabaseError);

    EXPECT_FALSE(source->GetDataSet()->ControlsDisabled());
    EXPECT_FALSE(source->GetDataSet()->Filtered());
    // The controls hear of the data set again.
    notices = 0;
    source->GetDataSet()->Refresh();
    EXPECT_GT(notices, 0);
}

// ID 5 is not in the loaded rows; LocateRecord still finds it, so the table is read again, while
// an ID that does not exist anywhere gives false.
TEST_F(DataSourceTest, LocateRecordFindsARecordAddedByAnotherUser)
{
    auto source = MakeDataSource();
    source->Loaded();
    m_rows->Add(QStringLiteral("Chemie")); // ID 5, not yet in the open data set

    EXPECT_TRUE(source->LocateRecord(3));
    EXPECT_EQ(CurrentID(*source), 3);
    EXPECT_TRUE(source->LocateRecord(5));
    EXPECT_EQ(CurrentID(*source), 5);
    EXPECT_EQ(source->FieldByName(QStringLiteral("Nazev"))->AsString(), QStringLiteral("Chemie"));
    EXPECT_FALSE(source->LocateRecord(99));
}

// First the source is a child of the form and frees its table with it. Then the table is
// re-parented, either to another child or to the form itself; in both orders of destruction each
// table is freed exactly once, three made and three freed.
TEST_F(DataSourceTest, FreesAnOpenDataSetExactlyOnce)
{
    {
        QObject form;
        MakeDataSource(&form).release()->Loaded();
        EXPECT_EQ(m_tablesMade, 1);
        EXPECT_EQ(m_tablesFreed, 0);
    }
    EXPECT_EQ(m_tablesFreed, 1);

    // A table that module code also hung on the form goes only once, whoever of the two goes first.
    for (bool tableFirst : {true, false}) {
        QObject form;
        QObject *tableSlot = new QObject(&form);
        auto source = MakeDataSource(&form);
        source->Loaded();
        source->GetDataSet()->setParent(tableFirst ? tableSlot : &form);
        source.release();
    }
    EXPECT_EQ(m_tablesMade, 3);
    EXPECT_EQ(m_tablesFreed, 3);
}

// Deleting the data set directly leaves the source inactive, and the source does not free it a
// second time when it goes.
TEST_F(DataSourceTest, ADataSetFreedByItsHolderIsNotFreedAgain)
{
    auto source = MakeDataSource();
    source->Loaded();
    delete source->GetDataSet();
    EXPECT_EQ(m_tablesFreed, 1);
    EXPECT_FALSE(source->Active());

    source.reset();
    EXPECT_EQ(m_tablesFreed, 1);
}

// Closing does not hand over ownership: the source still frees the closed table.
TEST_F(DataSourceTest, ADataSetThatModuleCodeOnlyClosedIsStillFreed)
{
    auto source = MakeDataSource();
    source->Loaded();
    source->GetDataSet()->Close();
    EXPECT_FALSE(source->Active());

    source.reset();
    EXPECT_EQ(m_tablesFreed, 1);
}

// Initialize on a closed data set makes a new table and frees the old one (made 2, freed 1).
TEST_F(DataSourceTest, OpeningAgainReplacesAClosedDataSetAndFreesIt)
{
    auto source = MakeDataSource();
    source->Loaded();
    QPointer<DataSet> first = source->GetDataSet();
    first->Close();

    EXPECT_TRUE(source->Initialize());

    EXPECT_TRUE(source->Active());
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(m_tablesMade, 2);
    EXPECT_EQ(m_tablesFreed, 1);
}

// With AutoActivate false, Loaded opens nothing, yet the source is active because the table it was
// handed is already open.
TEST_F(DataSourceTest, ADataSetHandedOverInCodeBelongsToTheDataSource)
{
    auto source = std::make_unique<TkoDataSource>();
    source->AutoActivate = false;
    source->TakeDataSet(m_services.TableFactory());
    source->Loaded();
    EXPECT_TRUE(source->Active());

    // Another one replaces it; the one before goes at once.
    source->TakeDataSet(m_services.TableFactory());
    EXPECT_EQ(m_tablesFreed, 1);
    EXPECT_EQ(source->GetDataSet(), m_lastTable.data());

    source.reset();
    EXPECT_EQ(m_tablesFreed, 2);
}

// The first change notice comes from Loaded, the second from the release. A second release gives
// null, and destroying the source does not free the released table.
TEST_F(DataSourceTest, ReleasingGivesTheDataSetToTheCaller)
{
    auto source = MakeDataSource();
    int changes = 0;
    QObject::connect(source.get(), &DataSource::DataSetChanged, [&changes] { ++changes; });
    source->Loaded();
    ASSERT_EQ(changes, 1);

    std::unique_ptr<DataSet> taken = source->ReleaseDataSet();

    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(changes, 2) << "bound controls hear that the data set went";
    EXPECT_EQ(source->GetDataSet(), nullptr);
    EXPECT_FALSE(source->Active());
    EXPECT_EQ(source->ReleaseDataSet(), nullptr);
    source.reset();
    EXPECT_EQ(m_tablesFreed, 0);
    EXPECT_TRUE(taken->Active());
    taken.reset();
    EXPECT_EQ(m_tablesFreed, 1);
}

// With a table of a real connection: freeing the data set also takes it off the connection's list.
TEST_F(DataSourceTest, ItsTableLeavesTheConnectionWhenTheDataSourceGoesOrGetsAnother)
{
    // A real SQLite connection keeps a list of its data sets, so each case can check that freeing
    // or replacing the table takes it off that list.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    std::unique_ptr<SqlConnection> conn = SqlConnection::openSqlite(folder.filePath(QStringLiteral("data.sqlite")));
    TableSchema schema;
    schema.name = QStringLiteral("sznVMList");
    schema.fields = {{"ID", SqlFieldType::AutoInc}, {"Nazev", SqlFieldType::String, 50}};
    SqlStructure::createOrUpdate(*conn, schema);
    conn->exec(QStringLiteral("INSERT INTO sznVMList (Nazev) VALUES (?)"), {QStringLiteral("Algebra")});
    // OpenAllowed is set only around Open and cleared again before the table is handed over.
    m_services.TableFactory = [&]() -> std::unique_ptr<DataSet> {
        auto table = std::make_unique<TkonxTable>(conn.get(), schema);
        table->OpenAllowed = true;
        table->Open();
        table->OpenAllowed = false;
        return table;
    };

    const struct
    {
        const char *what;
        std::function<void(std::unique_ptr<TkoDataSource> &)> step;
    } cases[] = {
        {"destroyed", [](std::unique_ptr<TkoDataSource> &aSource) { aSource.reset(); }},
        {"destroyed after module code closed the table",
         [](std::unique_ptr<TkoDataSource> &aSource) {
             aSource->GetDataSet()->Close();
             aSource.reset();
         }},
        {"given another table",
         [this](std::unique_ptr<TkoDataSource> &aSource) { aSource->TakeDataSet(m_services.TableFactory()); }},
        {"given none", [](std::unique_ptr<TkoDataSource> &aSource) { aSource->TakeDataSet(nullptr); }},
    };
    for (const auto &c : cases) {
        auto source = MakeDataSource();
        source->Loaded();
        ASSERT_TRUE(source->Active()) << c.what;
        const int registered = conn->dataSetCount();
        c.step(source);
        // After the step the connection holds one data set fewer, except when the source still has
        // a table ("given another table"): there the new one replaces the old in the count.
        EXPECT_EQ(conn->dataSetCount(), registered - (source && source->GetDataSet() ? 0 : 1)) << c.what;
        source.reset();
        EXPECT_EQ(conn->dataSetCount(), 0) << c.what;
    }
}

namespace {

// A shell form whose saver names the program.
struct ShellForm
{
    QWidget form;
    TkoFormSaver *saver;

    // The application handler gives the saver a key; without it (and without a module) there is no
    // key and no position is written.
    ShellForm()
    {
        form.setObjectName(QStringLiteral("frmSeznam"));
        saver = new TkoFormSaver(&form);
        saver->OnGetApplication = [](QObject *, QString &aAppName, QString &aVersion) {
            aAppName = QStringLiteral("Klient");
            aVersion = QStringLiteral("2.20");
        };
    }
};

// The INI path of the saved position: application, version, form name, data source name, then
// CurrentID.
const QString PositionPath = QStringLiteral("Software/Orvenik/Kolmar/Klient/2.20/frmSeznam/dsVMList/CurrentID");

} // namespace

// The first form saves ID 3 when it goes; a new form with the same names opens the table on record
// 3.
TEST_F(DataSourceTest, RemembersTheCurrentRecordUnderTheFormKey)
{
    {
        ShellForm shell;
        auto source = MakeDataSource();
        source->AllowSavePosition = true;
        source->SetFormSaver(shell.saver);
        source->Loaded();
        source->LocateRecord(3);
    }
    EXPECT_EQ(QSettings(SettingsFile(), QSettings::IniFormat).value(PositionPath).toInt(), 3);

    ShellForm shell;
    auto source = MakeDataSource();
    source->AllowSavePosition = true;
    source->SetFormSaver(shell.saver);
    source->Loaded();
    EXPECT_EQ(CurrentID(*source), 3);
}

// When the saver goes first, the source writes the position at that moment (4) and forgets the
// saver, so a later move to 2 is never stored.
TEST_F(DataSourceTest, SavesThePositionWhenTheFormSaverGoesFirst)
{
    auto shell = std::make_unique<ShellForm>();
    auto source = MakeDataSource();
    source->AllowSavePosition = true;
    source->SetFormSaver(shell->saver);
    source->Loaded();
    source->LocateRecord(4);

    shell.reset();

    EXPECT_EQ(source->FormSaver(), nullptr);
    EXPECT_EQ(QSettings(SettingsFile(), QSettings::IniFormat).value(PositionPath).toInt(), 4);
    source->LocateRecord(2);
    source.reset();
    EXPECT_EQ(QSettings(SettingsFile(), QSettings::IniFormat).value(PositionPath).toInt(), 4);
}

// The first block does not allow saving; the second has a saver with no application and no module,
// so it has no key.
TEST_F(DataSourceTest, PositionIsKeptOnlyWhenAllowedAndTheFormHasAKey)
{
    {
        ShellForm shell;
        auto source = MakeDataSource();
        source->SetFormSaver(shell.saver);
        source->Loaded();
        source->LocateRecord(3);
    }
    {
        QWidget form;
        form.setObjectName(QStringLiteral("frmSeznam"));
        auto source = MakeDataSource();
        source->AllowSavePosition = true;
        source->SetFormSaver(new TkoFormSaver(&form));
        source->Loaded();
        source->LocateRecord(3);
    }
    // The shell form's saver keeps its window state; no position was written.
    EXPECT_TRUE(QSettings(SettingsFile(), QSettings::IniFormat).allKeys().filter(QStringLiteral("CurrentID")).isEmpty());
}

// An empty table is still written, as 0, rather than being left out.
TEST_F(DataSourceTest, AnEmptyTableIsRememberedAsZero)
{
    m_rows->rows.clear();
    {
        ShellForm shell;
        auto source = MakeDataSource();
        source->AllowSavePosition = true;
        source->SetFormSaver(shell.saver);
        source->Loaded();
    }
    const QVariant stored = QSettings(SettingsFile(), QSettings::IniFormat).value(PositionPath);
    ASSERT_TRUE(stored.isValid());
    EXPECT_EQ(stored.toInt(), 0);
}

// Without a module or an application the key is empty. A module gives its class name, its object
// name and its version; a main module with no stored version gives 1.0. An application handler
// takes precedence, and one that leaves the name empty falls back to the module key.
TEST(FormSaver, KeyNamesTheOwningModuleOrProgram)
{
    QWidget form;
    form.setObjectName(QStringLiteral("frmTemCelky"));
    TkoFormSaver saver(&form);
    EXPECT_EQ(saver.RegKey(), QString());

    TkoExtenderModule module;
    module.setObjectName(QStringLiteral("koVyuka"));
    module.SetStoredVersion(TkoVersion(1, 35));
    saver.OnGetModule = [&module](QObject *, TkoCustomModule *&aModule) { aModule = &module; };
    EXPECT_EQ(saver.RegKey(), QStringLiteral("Software\\Orvenik\\Kolmar\\koExtenderModule\\koVyuka\\1.35\\frmTemCelky\\"));

    TkoMainModule mainModule;
    mainModule.setObjectName(QStringLiteral("koEvidenceBase"));
    saver.OnGetModule = [&mainModule](QObject *, TkoCustomModule *&aModule) { aModule = &mainModule; };
    EXPECT_EQ(saver.RegKey(), QStringLiteral("Software\\Orvenik\\Kolmar\\koMainModule\\koEvidenceBase\\1.0\\frmTemCelky\\"));

    saver.OnGetApplication = [](QObject *, QString &aAppName, QString &aVersion) {
        aAppName = QStringLiteral("koAdmin");
        aVersion = QStringLiteral("2.20");
    };
    EXPECT_EQ(saver.RegKey(), QStringLiteral("Software\\Orvenik\\Kolmar\\koAdmin\\2.20\\frmTemCelky\\"));

    saver.OnGetApplication = [](QObject *, QString &, QString &) {};
    EXPECT_EQ(saver.RegKey(), QStringLiteral("Software\\Orvenik\\Kolmar\\koMainModule\\koEvidenceBase\\1.0\\frmTemCelky\\"));

    // The saver writes the window state when it goes; the modules above go before it, and nothing of this test
    // belongs in the user's settings.
    saver.OnGetModule = nullptr;
    saver.OnGetApplication = nullptr;
}

// The constructor throws koException when the parent is a child widget or null.
TEST(FormSaver, MustBePlacedOnAForm)
{
    QWidget form;
    QWidget *panel = new QWidget(&form);
    EXPECT_THROW(TkoFormSaver saver(panel), koException);
    EXPECT_THROW(TkoFormSaver saver(nullptr), koException);
}
