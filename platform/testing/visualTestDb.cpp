#include "visualTestDb.h"

#include "PgCluster.h"

#include <QDir>

std::string testEngineName(TestEngine engine)
{
    return engine == TestEngine::Sqlite ? "Sqlite" : "Postgres";
}

TestDatabases::TestDatabases(TestEngine engine, const QString &prefix)
{
    if (engine == TestEngine::Sqlite) {
        QDir(m_dir.path()).mkpath("data");
        QDir(m_dir.path()).mkpath("internal");
        m_server.AliasPathData = m_dir.filePath("data");
        m_server.AliasPathSystem = m_dir.filePath("internal");
        m_server.Connect();
        return;
    }
    if (PgCluster::skipRequested()) {
        m_skipReason = QStringLiteral("PostgreSQL tests skipped (KOLMAR_SKIP_PG)");
        return;
    }
    PgCluster &pg = PgCluster::instance();
    if (!pg.isRunning()) {
        m_skipReason = pg.errorText();
        return;
    }
    // The user comes from the client's own configuration, as in the programs.
    qputenv("PGUSER", pg.userName().toUtf8());
    m_server.SetUseRemoteServerEngine(true);
    m_server.AliasNameData = pg.createDatabase(QStringLiteral("vt_%1_data").arg(prefix));
    m_server.AliasNameSystem = pg.createDatabase(QStringLiteral("vt_%1_internal").arg(prefix));
    const QString socket = pg.socketDir();
    m_server.OnGetCustomTCPIPConnectionInfo = [socket](TkoDatabaseServer &) { return QStringLiteral("@") + socket; };
    m_server.Connect();
    if (!m_server.IsConnected())
        m_skipReason = QStringLiteral("cannot connect to the test cluster");
}

TestDatabases::~TestDatabases() = default;
