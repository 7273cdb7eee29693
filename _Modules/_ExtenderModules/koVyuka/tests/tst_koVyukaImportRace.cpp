// An import and a delete of its destination on two workstations at once, on the database server: whichever
// comes second waits for the first, and no unit is ever left under a missing parent.
#include "koVyukaTestFixture.h"

#include "dmVyukaDeleteUnit.h"
#include "koVyukaArchive.h"

#include <SqlConnection.h>
#include <SqlDialect.h>
#include <SqlQuery.h>
#include <koApplicationServices.h>
#include <koException.h>
#include <koNullServices.h>

#include <QScopeGuard>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace {

// The services of another workstation: its statements and transactions go to its own connection.
class WorkstationServices : public TkoNullServices
{
public:
    explicit WorkstationServices(SqlConnection &aConn) : m_conn(aConn) {}

    using TkoNullServices::QueryExec;
    using TkoNullServices::QueryOpen;

    void QueryExec(TkoCustomModule *, const QString &aSQL) override { m_conn.exec(aSQL); }
    void QueryExec(TkoCustomModule *, const QString &aSQL, const QVariantList &aParams) override { m_conn.exec(aSQL, aParams); }
    std::unique_ptr<DataSet> QueryOpen(TkoCustomModule *aCaller, const QString &aSQL) override
    {
        return QueryOpen(aCaller, aSQL, QVariantList{});
    }
    std::unique_ptr<DataSet> QueryOpen(TkoCustomModule *, const QString &aSQL, const QVariantList &aParams) override
    {
        auto query = std::make_unique<SqlQuery>(&m_conn, aSQL);
        query->SetParams(aParams);
        query->Open();
        return query;
    }
    void TransactionStart() override { m_conn.transactionStart(); }
    void TransactionCommit() override { m_conn.transactionCommit(); }
    void TransactionRollback() override { m_conn.transactionRollback(); }
    bool TransactionInrogress() override { return m_conn.transactionInProgress(); }

private:
    SqlConnection &m_conn;
};

// Whether the server session aBackend waits for a lock another session holds.
bool waitsForALock(SqlConnection &aWatcher, int aBackend)
{
    return aWatcher.selectValue(QStringLiteral("SELECT cardinality(pg_blocking_pids(?))"), {aBackend}).toInt() > 0;
}

// Another workstation on a thread of its own (a connection belongs to the thread that opened it): it connects
// to the same database, runs one piece of work with the module's delete on its connection, and ends.
class OtherWorkstation
{
public:
    using Work = std::function<void(SqlConnection &, WorkstationServices &, TdmVyukaDelete &)>;

    explicit OtherWorkstation(const QSqlDatabase &aLike)
        : m_host(aLike.hostName()), m_database(aLike.databaseName()), m_user(aLike.userName()),
          m_password(aLike.password()), m_port(aLike.port())
    {
    }
    ~OtherWorkstation() { Join(); }

    void Start(Work aWork)
    {
        m_thread = std::thread([this, work = std::move(aWork)] {
            try {
                std::unique_ptr<SqlConnection> conn = SqlConnection::openPostgres(m_host, m_port, m_database, m_user, m_password);
                m_backend = conn->selectValue(QStringLiteral("SELECT pg_backend_pid()")).toInt();
                WorkstationServices services(*conn);
                TdmVyukaDelete deleter(&services, &conn->dialect());
                work(*conn, services, deleter);
            } catch (const std::exception &e) {
                m_error = QString::fromUtf8(e.what());
            }
            m_done = true;
        });
    }
    void Join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    // Until the workstation has ended or waits for a lock (true), asked of the server through aWatcher; false
    // when neither came about in a bound number of questions.
    bool EndsOrWaits(SqlConnection &aWatcher) const
    {
        for (int round = 0; round < 200000; ++round) {
            if (m_done)
                return true;
            const int backend = m_backend;
            if (backend != 0 && waitsForALock(aWatcher, backend))
                return true;
            std::this_thread::yield();
        }
        return false;
    }
    bool Done() const { return m_done; }
    int Backend() const { return m_backend; }
    // What the work raised (empty: nothing); read after Join.
    QString Error() const { return m_error; }

private:
    QString m_host, m_database, m_user, m_password;
    int m_port;
    std::thread m_thread;
    std::atomic<int> m_backend{0};
    std::atomic<bool> m_done{false};
    QString m_error;
};

class ImportRaceTest : public VyukaTest
{
protected:
    void SetUp() override
    {
        VyukaTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(InstallAll());
        m_kit->shown().clear();
    }
    void TearDown() override { koVyukaSetMergeHook({}); }

    // An archive of one unit with a question, read; the unit stays in the database as a root unit.
    TkoVyukaArchiveContent archive()
    {
        const int32_t unit = insert("sznTemCelky", {{"ParentID", -1}, {"Nazev", QStringLiteral("Zlomky")}});
        insert("sznOtazky", {{"TemCelekID", unit}, {"TypOtazky", 0}});
        const QString file = m_dir.filePath(QStringLiteral("zlomky.tem"));
        koVyukaExportArchive(koVyukaUnitsToExport(unit, true), file);
        return koVyukaReadArchive(file);
    }

    // Units and questions whose unit is not in the database.
    int orphans()
    {
        return m_kit->rows(QStringLiteral("SELECT COUNT(*) AS n FROM sznTemCelky c WHERE c.ParentID >= 0 AND NOT EXISTS "
                                          "(SELECT 1 FROM sznTemCelky p WHERE p.ID = c.ParentID)"))[0]
                   .value("n")
                   .toInt()
               + m_kit->rows(QStringLiteral("SELECT COUNT(*) AS n FROM sznOtazky o WHERE NOT EXISTS "
                                            "(SELECT 1 FROM sznTemCelky u WHERE u.ID = o.TemCelekID)"))[0]
                     .value("n")
                     .toInt();
    }

    QTemporaryDir m_dir;
};

} // namespace

// The import has checked its destination and written its unit under it when the other workstation deletes the
// destination with everything in it. The delete waits for the import's commit, then sees the new unit, which the
// person deleting has not seen, and refuses: the imported unit stays under its destination.
TEST_P(ImportRaceTest, ADeleteDuringAnImportWaitsAndThenRefusesToLeaveItsUnitsBehind)
{
    const TkoVyukaArchiveContent content = archive();
    const int32_t destination = insert("sznTemCelky", {{"ParentID", -1}, {"Nazev", QStringLiteral("Cíl")}});
    SqlConnection &data = m_kit->server().Connection(false);
    const std::unique_ptr<SqlConnection> watcher = data.openAnother();
    OtherWorkstation other(data.database());
    bool waited = false;
    koVyukaSetMergeHook([&](int32_t) {
        other.Start([destination](SqlConnection &, WorkstationServices &, TdmVyukaDelete &aDelete) {
            aDelete.DeleteTemCelky({destination});
        });
        ASSERT_TRUE(other.EndsOrWaits(*watcher)) << "the delete neither ended nor waited";
        waited = !other.Done();
    });
    const TkoVyukaMergeResult result = koVyukaMergeArchive(content, TkoVyukaImportMode::New, destination);
    other.Join();
    EXPECT_TRUE(waited) << "the delete did not wait for the import";
    EXPECT_EQ(result.unitsWritten, 1);
    EXPECT_EQ(orphans(), 0);
    EXPECT_TRUE(other.Error().contains(QStringLiteral("mezitím do nich jiný uživatel vložil nebo naimportoval"))) << qPrintable(other.Error());
    const auto imported = m_kit->rows(QStringLiteral("SELECT ParentID FROM sznTemCelky WHERE Nazev = ? ORDER BY ID"),
                                      {QStringLiteral("Zlomky")});
    ASSERT_EQ(imported.size(), 2);
    EXPECT_EQ(imported[1].value("parentid").toInt(), destination) << "under the destination, which is still there";
    EXPECT_EQ(m_kit->rows(QStringLiteral("SELECT ID FROM sznTemCelky WHERE ID = ?"), {destination}).size(), 1);
}

// The other workstation has deleted the destination and not yet committed when the import checks it: the import
// waits, finds the destination gone, says so in Czech and writes nothing.
TEST_P(ImportRaceTest, AnImportDuringADeleteWaitsAndThenRefusesWithTheReason)
{
    const TkoVyukaArchiveContent content = archive();
    const int32_t destination = insert("sznTemCelky", {{"ParentID", -1}, {"Nazev", QStringLiteral("Cíl")}});
    SqlConnection &data = m_kit->server().Connection(false);
    const int importer = data.selectValue(QStringLiteral("SELECT pg_backend_pid()")).toInt();
    const QMap<QString, int> before = counts();
    std::atomic<bool> importEnded{false};
    bool importWaited = false;
    std::promise<bool> deleted; // set once the delete is done and not committed (false: it failed)
    std::future<bool> deletedNow = deleted.get_future();
    OtherWorkstation other(data.database());
    other.Start([&](SqlConnection &aConn, WorkstationServices &aServices, TdmVyukaDelete &aDelete) {
        bool told = false;
        const auto tell = qScopeGuard([&] {
            if (!told)
                deleted.set_value(false);
        });
        aServices.TransactionStart();
        aDelete.DeleteTemCelky({destination});
        told = true;
        deleted.set_value(true);
        // Committed once the import waits for it (or has ended without waiting).
        for (int round = 0; round < 200000 && !importEnded && !importWaited; ++round) {
            importWaited = waitsForALock(aConn, importer);
            std::this_thread::yield();
        }
        aServices.TransactionCommit();
    });
    ASSERT_TRUE(deletedNow.get()) << qPrintable((other.Join(), other.Error()));
    QString message;
    try {
        koVyukaMergeArchive(content, TkoVyukaImportMode::New, destination);
    } catch (const koException &e) {
        message = e.Message();
    }
    importEnded = true;
    other.Join();
    EXPECT_TRUE(other.Error().isEmpty()) << qPrintable(other.Error());
    EXPECT_TRUE(importWaited) << "the import did not wait for the delete";
    EXPECT_TRUE(message.contains(QStringLiteral("Cílový tematický celek (ID %1) již v databázi není").arg(destination)))
        << qPrintable(message);
    EXPECT_EQ(orphans(), 0);
    QMap<QString, int> expected = before;
    expected["sznTemCelky"] -= 1;
    EXPECT_EQ(counts(), expected) << "only the destination is gone";
}

INSTANTIATE_TEST_SUITE_P(Server, ImportRaceTest, ::testing::Values(TestEngine::Postgres),
                         [](const ::testing::TestParamInfo<TestEngine> &aInfo) { return testEngineName(aInfo.param); });
