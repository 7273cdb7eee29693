/*
 * Tests how the database server chooses and opens its connections, using a fake connector that
 * records every attempt as "host:port/database" or "file name". Remote attempts succeed only when
 * a supplied predicate accepts the host and port; a success opens an SQLite file in a temporary
 * folder in place of the server's database. The fixture points the settings store at a temporary
 * file and sets the local socket folder to "/run/pg". Through the server's callbacks it collects
 * info texts, error messages and the counts of established and failed connections. The tests cover
 * the order of remote transports, how a given server string splits into host and port, the
 * embedded engine's files, and the refusal of missing folders or files. A last test checks that a
 * real connector gives up on a server that never answers.
 */
#include "koDatabaseConnector.h"
#include "koDatabaseServer.h"
#include "koResStrVisual.h"

#include "SqlConnection.h"
#include "koException.h"
#include "koSettingsStore.h"

#include <QDir>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Records every attempt; an attempt succeeds (with an SQLite file standing in for the server's database)
// when `accept` says so.
class FakeConnector : public TkoDatabaseConnector
{
public:
    // `attempts` is held by reference, so the list must outlive the connector; the fixture's
    // m_attempts does.
    FakeConnector(QStringList &attempts, QString folder, std::function<bool(const QString &host, int port)> accept)
        : m_attempts(attempts), m_folder(std::move(folder)), m_accept(std::move(accept)) {}

    // The attempt is recorded before the predicate is asked, so refused attempts are listed too. A
    // refusal throws koDBException, as an unreachable server would. An accepted attempt opens
    // "<database>.sqlite" in the folder, so the Data and Internal databases become two separate
    // files.
    std::unique_ptr<SqlConnection> OpenRemote(const QString &host, int port, const QString &database) override
    {
        m_attempts << QStringLiteral("%1:%2/%3").arg(host).arg(port).arg(database);
        if (!m_accept(host, port))
            throw koDBException(QStringLiteral("server not reached"));
        return SqlConnection::openSqlite(QDir(m_folder).filePath(database + ".sqlite"));
    }
    // Only the file's name is recorded, not its folder, so the expectations don't depend on the
    // temporary path; an embedded open is never refused here.
    std::unique_ptr<SqlConnection> OpenEmbedded(const QString &fileName) override
    {
        m_attempts << QStringLiteral("file %1").arg(QFileInfo(fileName).fileName());
        return SqlConnection::openSqlite(fileName);
    }

private:
    QStringList &m_attempts;
    QString m_folder;
    std::function<bool(const QString &, int)> m_accept;
};

// Each test gets a fresh server, temporary folder and empty record lists; the server is declared
// last so it is destroyed first.
class ServerConnectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Stored server names go to a file in the temporary folder rather than the user's
        // settings; TearDown clears the default again.
        TkoSettingsStore::SetDefaultFileName(m_dir.filePath("user.conf"));
        // This folder appears as the host of the socket attempt, with port 0.
        m_server.LocalSocketFolder = "/run/pg";
        m_server.OnUpdateConnectionInfo = [this](TkoDatabaseServer &, const QString &info) { m_infos << info; };
        m_server.OnConnectionFailed = [this](TkoDatabaseServer &) { ++m_failed; };
        m_server.OnConnectionEstablished = [this](TkoDatabaseServer &) { ++m_established; };
        m_server.OnShowError = [this](TkoDatabaseServer &, const QString &message) { m_errors << message; };
    }
    void TearDown() override { TkoSettingsStore::SetDefaultFileName(QString()); }

    // Switches the server to the remote engine and installs a new fake connector, replacing any
    // earlier one; the loops below call it once per case.
    void useRemote(std::function<bool(const QString &, int)> accept)
    {
        m_server.SetUseRemoteServerEngine(true);
        m_server.SetConnector(std::make_unique<FakeConnector>(m_attempts, m_dir.path(), std::move(accept)));
    }

    QTemporaryDir m_dir;
    QStringList m_attempts;
    QStringList m_infos;
    QStringList m_errors;
    int m_failed = 0;
    int m_established = 0;
    TkoDatabaseServer m_server; // last: its destructor still reports to the lists above
};

QString t(const char *utf8) { return QString::fromUtf8(utf8); }

} // namespace

// With a command-line server, a stored server and every attempt refused, the attempts run in a
// fixed order. First the command-line address with its port, then the socket folder, then an empty
// host, then the stored address. The failure is reported once.
TEST_F(ServerConnectTest, RemoteSearchTriesTheTransportsInOrderAndFailsOnce)
{
    SaveTCPIPServerName("skola", "10.0.0.5");
    m_server.OnGetCustomTCPIPConnectionInfo = [](TkoDatabaseServer &) { return QStringLiteral("hlavni@192.0.2.7:5433"); };
    useRemote([](const QString &, int) { return false; });

    // Setting the connected state to true starts the same search that Connect does.
    m_server.SetIsConnected(true);

    EXPECT_FALSE(m_server.IsConnected());
    EXPECT_EQ(m_failed, 1);
    EXPECT_EQ(m_established, 0);
    // ":0" is the attempt with an empty host and no port.
    EXPECT_EQ(m_attempts, QStringList({"192.0.2.7:5433/Kolmar - Data", "/run/pg:0/Kolmar - Data",
                                       ":0/Kolmar - Data", "10.0.0.5:0/Kolmar - Data"}));
    // The texts shown while searching: the registered-COM step is announced, reported as not
    // available, and the last TCP/IP text belongs to the stored address.
    EXPECT_EQ(m_infos, QStringList({t(_STR_FF_CreateServerComponents), t(_STR_FF_CreateClientComponents),
                                    t(_STR_FF_ConnectWithTCPIP), t(_STR_FF_ConnectWithNamedPipe),
                                    t(_STR_FF_ConnectWithRegisteredCOM), t(_STR_FF_RegisteredCOMNotAvailable),
                                    t(_STR_FF_ConnectWithTCPIP)}));
    EXPECT_TRUE(m_errors.isEmpty()) << "an unreachable server is no error message; the shell shows its dialog";
}

// With neither a command-line server nor a stored one, only the socket folder and the empty host
// are tried.
TEST_F(ServerConnectTest, EmptyCommandLineAndStoredServerAreSkipped)
{
    useRemote([](const QString &, int) { return false; });
    m_server.Connect();
    EXPECT_EQ(m_attempts, QStringList({"/run/pg:0/Kolmar - Data", ":0/Kolmar - Data"}));
    EXPECT_EQ(m_failed, 1);
}

// Only the socket folder answers. The Internal database is then opened through that same
// transport, with no further transports tried.
TEST_F(ServerConnectTest, TheFirstTransportThatAnswersIsUsedForBothDatabases)
{
    SaveTCPIPServerName("skola", "10.0.0.5");
    useRemote([](const QString &host, int) { return host == "/run/pg"; });

    m_server.Connect();

    ASSERT_TRUE(m_server.IsConnected());
    EXPECT_TRUE(m_server.GetIsUsedRemote());
    EXPECT_EQ(m_established, 1);
    EXPECT_EQ(m_failed, 0);
    EXPECT_EQ(m_attempts, QStringList({"/run/pg:0/Kolmar - Data", "/run/pg:0/Kolmar - Internal"}));
    EXPECT_FALSE(m_infos.contains(t(_STR_FF_ConnectWithRegisteredCOM)));
}

// The Data database opens but the Internal one does not exist on the server: no connection, one
// failure and one message naming the missing database.
TEST_F(ServerConnectTest, AReachedServerWithoutTheInternalDatabaseIsAFailureWithAMessage)
{
    m_server.SetUseRemoteServerEngine(true);
    struct NoInternal : FakeConnector {
        using FakeConnector::FakeConnector;
        std::unique_ptr<SqlConnection> OpenRemote(const QString &host, int port, const QString &database) override
        {
            if (database == "Kolmar - Internal")
                throw koDBException(QStringLiteral("database \"Kolmar - Internal\" does not exist"));
            return FakeConnector::OpenRemote(host, port, database);
        }
    };
    m_server.SetConnector(std::make_unique<NoInternal>(m_attempts, m_dir.path(), [](const QString &, int) { return true; }));
    m_server.Connect();
    EXPECT_FALSE(m_server.IsConnected());
    EXPECT_EQ(m_failed, 1);
    ASSERT_EQ(m_errors.size(), 1);
    EXPECT_TRUE(m_errors.first().contains("Kolmar - Internal"));
}

TEST_F(ServerConnectTest, StoredServerNameAndAddress)
{
    // An empty store still builds the joined form, so the result is just the separator "@".
    EXPECT_EQ(LoadAndBuildTCPIPServerName(), "@");
    SaveTCPIPServerName("skola", "10.1.2.3");
    QString name;
    QString address;
    LoadTCPIPServerName(name, address);
    EXPECT_EQ(name, "skola");
    EXPECT_EQ(address, "10.1.2.3");
    EXPECT_EQ(LoadAndBuildTCPIPServerName(), "skola@10.1.2.3");
}

// "dbserver@" has an empty address part, so the name itself is used as the host.
TEST_F(ServerConnectTest, AServerNameWithoutAddressIsTheHost)
{
    m_server.OnGetCustomTCPIPConnectionInfo = [](TkoDatabaseServer &) { return QStringLiteral("dbserver@"); };
    useRemote([](const QString &host, int) { return host == "dbserver"; });
    m_server.Connect();
    EXPECT_TRUE(m_server.IsConnected());
    EXPECT_EQ(m_attempts.first(), "dbserver:0/Kolmar - Data");
}

TEST_F(ServerConnectTest, TheServerGivenOnTheCommandLineIsSplitIntoHostAndPort)
{
    // Each case pairs a given server string with the expected first attempt. A trailing
    // ":5433"-style port is split off only where shown. A non-numeric tail, a bare "::1" and the
    // out-of-range 99999 are kept whole as the host, with port 0.
    const struct
    {
        const char *Given;
        const char *Attempt;
    } cases[] = {
        {"skola@10.1.2.3", "10.1.2.3:0"},
        {"skola@10.1.2.3:5433", "10.1.2.3:5433"},
        {"skola@db.skola.cz:6000", "db.skola.cz:6000"},
        {"skola@/var/run/postgresql", "/var/run/postgresql:0"},
        {"skola@/var/run/postgresql:5433", "/var/run/postgresql:5433"},
        {"skola@/tmp/pg:sock/dir", "/tmp/pg:sock/dir:0"},
        {"skola@/tmp/pg:sock/dir:5434", "/tmp/pg:sock/dir:5434"},
        {"skola@/var/run/postgresql:abc", "/var/run/postgresql:abc:0"},
        {"skola@::1", "::1:0"},
        {"skola@10.1.2.3:99999", "10.1.2.3:99999:0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Given);
        // Attempts are cleared and a new connector is installed per case, so only this case's
        // first attempt is compared.
        m_attempts.clear();
        const QString given = QString::fromUtf8(c.Given);
        m_server.OnGetCustomTCPIPConnectionInfo = [given](TkoDatabaseServer &) { return given; };
        useRemote([](const QString &, int) { return false; });
        m_server.Connect();
        ASSERT_FALSE(m_attempts.isEmpty());
        EXPECT_EQ(m_attempts.first(), QString::fromUtf8(c.Attempt) + QStringLiteral("/Kolmar - Data"));
    }
}

// While connected, a request to leave the remote engine is ignored. Disconnecting clears the
// record of a remote connection.
TEST_F(ServerConnectTest, UseRemoteServerEngineIsFixedWhileConnected)
{
    useRemote([](const QString &, int) { return true; });
    m_server.Connect();
    ASSERT_TRUE(m_server.IsConnected());
    m_server.SetUseRemoteServerEngine(false);
    EXPECT_TRUE(m_server.UseRemoteServerEngine());
    m_server.SetIsConnected(false);
    EXPECT_FALSE(m_server.IsConnected());
    EXPECT_FALSE(m_server.GetIsUsedRemote());
}

// The embedded engine opens "<alias name>.sqlite" in each alias folder. The connector's predicate
// is never consulted. A table made in Data is not visible in Internal.
TEST_F(ServerConnectTest, EmbeddedEngineOpensOneFileInEachAliasFolder)
{
    QDir(m_dir.path()).mkpath("data");
    QDir(m_dir.path()).mkpath("internal");
    m_server.AliasPathData = m_dir.filePath("data");
    m_server.AliasPathSystem = m_dir.filePath("internal");
    m_server.SetConnector(std::make_unique<FakeConnector>(m_attempts, m_dir.path(), [](const QString &, int) { return false; }));

    m_server.Connect();

    ASSERT_TRUE(m_server.IsConnected());
    EXPECT_FALSE(m_server.GetIsUsedRemote());
    EXPECT_EQ(m_attempts, QStringList({"file Kolmar - Data.sqlite", "file Kolmar - Internal.sqlite"}));
    EXPECT_TRUE(QFileInfo::exists(TkoDatabaseServer::EmbeddedFileName(m_server.AliasPathData, "Kolmar - Data")));
    m_server.QueryExec(false, "CREATE TABLE t (a INTEGER)");
    m_server.QueryExec(false, "INSERT INTO t (a) VALUES (?)", {42});
    EXPECT_EQ(m_server.Connection(false).selectValue("SELECT a FROM t").toInt(), 42);
    EXPECT_FALSE(m_server.Connection(true).tableExists("t"));
}

TEST_F(ServerConnectTest, AnEmptyOrMissingAliasFolderIsAConnectionFailureNeverATemporaryDatabase)
{
    struct Case { QString data; QString system; };
    QDir(m_dir.path()).mkpath("data");
    // Both folders empty; Internal empty; Internal only blanks; Internal missing on disk.
    const Case cases[] = {
        {"", ""},
        {m_dir.filePath("data"), ""},
        {m_dir.filePath("data"), "   "},
        {m_dir.filePath("data"), m_dir.filePath("missing")},
    };
    for (const Case &c : cases) {
        // The counters are reset per case, so each case must produce exactly one failure and one
        // message.
        m_failed = 0;
        m_errors.clear();
        m_server.AliasPathData = c.data;
        m_server.AliasPathSystem = c.system;
        m_server.Connect();
        EXPECT_FALSE(m_server.IsConnected()) << c.data.toStdString() << " | " << c.system.toStdString();
        EXPECT_EQ(m_failed, 1);
        EXPECT_EQ(m_errors.size(), 1);
    }
}

// A restore that put back only one database, or the copies under other names, is no first start: the engine
// would create empty databases in their place and the programs would start on them as if nothing were wrong.
// The connection is refused with a message naming the files, and nothing is created; with both files in place
// it connects.
TEST_F(ServerConnectTest, AMissingEmbeddedDatabaseWhereARestoreWasMeantIsNeverCreatedEmpty)
{
    struct Case {
        const char *name;
        QStringList files; // made in the folders before connecting (folder/name)
        QString named;     // what the message names
        bool connects;
    };
    const Case cases[] = {
        {"Internal put back, Data missing", {"internal/Kolmar - Internal.sqlite"}, "Kolmar - Data.sqlite", false},
        {"Data put back, Internal missing", {"data/Kolmar - Data.sqlite"}, "Kolmar - Internal.sqlite", false},
        {"a server's copies under their database names", {"data/kolmar_data.sqlite", "internal/kolmar_internal.sqlite"}, "kolmar_data.sqlite", false},
        {"both put back", {"data/Kolmar - Data.sqlite", "internal/Kolmar - Internal.sqlite"}, QString(), true},
    };
    // Remote attempts would all be refused, but here only the embedded engine is used.
    m_server.SetConnector(std::make_unique<FakeConnector>(m_attempts, m_dir.path(), [](const QString &, int) { return false; }));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh site per case keeps one case's files out of the next.
        QTemporaryDir site;
        QDir(site.path()).mkpath("data");
        QDir(site.path()).mkpath("internal");
        for (const QString &file : c.files) {
            // Each put-back file gets the marker table "obnovena". The connecting case can then
            // prove the existing file was opened rather than a new one created.
            std::unique_ptr<SqlConnection> made = SqlConnection::openSqlite(site.filePath(file));
            made->execDirect(QStringLiteral("CREATE TABLE obnovena (a INTEGER)"));
        }
        m_server.AliasPathData = site.filePath("data");
        m_server.AliasPathSystem = site.filePath("internal");
        m_failed = 0;
        m_errors.clear();
        m_server.Connect();
        EXPECT_EQ(m_server.IsConnected(), c.connects);
        if (c.connects) {
            EXPECT_TRUE(m_server.Connection(false).tableExists("obnovena"));
            EXPECT_TRUE(m_errors.isEmpty());
            // Disconnects so that the next case's Connect starts from a disconnected server.
            m_server.Disconnect();
            continue;
        }
        EXPECT_EQ(m_failed, 1);
        ASSERT_EQ(m_errors.size(), 1);
        EXPECT_TRUE(m_errors.first().contains(c.named)) << qPrintable(m_errors.first());
        EXPECT_TRUE(m_errors.first().contains(t("nebyl"))) << qPrintable(m_errors.first());
        // Lists both folders as "folder/name" and compares them with the files the case made, so
        // any created file shows up as a difference.
        QStringList there;
        for (const char *folder : {"data", "internal"})
            for (const QString &name : QDir(site.filePath(folder)).entryList(QDir::Files))
                there << QStringLiteral("%1/%2").arg(QLatin1String(folder), name);
        QStringList expected = c.files;
        there.sort();
        expected.sort();
        EXPECT_EQ(there, expected) << "nothing was created";
    }
}

// Queries and transactions on an unconnected server throw koDBException carrying the Czech "not
// connected" text.
TEST_F(ServerConnectTest, OperationsWhileNotConnectedRaiseTheCzechMessage)
{
    try {
        m_server.QueryExec(false, "SELECT 1");
        FAIL() << "no exception";
    } catch (const koDBException &e) {
        EXPECT_EQ(e.Message(), t(_STR_NotConnectedToServer));
    }
    EXPECT_THROW(m_server.TransactionStart(), koDBException);
}

// A listening socket that never answers stands in for a hung server: the attempt ends with koDBException after
// the connect time-out instead of blocking the program.
TEST(SqlConnector, AServerThatNeverAnswersIsGivenUpAfterTheConnectTimeOut)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // Binding to port 0 lets the kernel pick a free loopback port; getsockname then reads that
    // port back into `address`.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), length), 0);
    // The socket listens but never accepts or replies. The kernel still completes the TCP
    // handshake, so the client waits for an answer that never comes.
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length), 0);

    // The client library is given the time-out (an attempt without one would wait for ever, and the test with it).
    const QByteArray userTimeout = qgetenv("PGCONNECT_TIMEOUT");
    qunsetenv("PGCONNECT_TIMEOUT");
    // The connector is built with a time-out of 2; the check below shows that it passes this to
    // the client library as PGCONNECT_TIMEOUT.
    TkoSqlConnector connector(2);
    EXPECT_THROW(connector.OpenRemote(QStringLiteral("127.0.0.1"), ntohs(address.sin_port), QStringLiteral("Kolmar - Data")),
                 koDBException);
    EXPECT_EQ(qgetenv("PGCONNECT_TIMEOUT"), QByteArray("2"));
    // Restores the user's environment exactly as it was: unset if it was unset, otherwise its old
    // value.
    if (userTimeout.isNull())
        qunsetenv("PGCONNECT_TIMEOUT");
    else
        qputenv("PGCONNECT_TIMEOUT", userTimeout);
    ::close(listener);
}
