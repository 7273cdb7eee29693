#pragma once

#include <QString>

// A private PostgreSQL 15 cluster for tests and benchmarks: created in a fresh temporary folder, reached only
// through a Unix socket in that folder (TCP is off), trust authentication for the superuser "postgres",
// fsync off. One cluster per process, started on first use and stopped and removed when the process ends.
//
// Typical use in a test:
//     PgCluster &pg = PgCluster::instance();
//     if (PgCluster::skipRequested()) GTEST_SKIP();
//     ASSERT_TRUE(pg.isRunning()) << qPrintable(pg.errorText());
//     QString dbName = pg.createDatabase("mytest");   // empty on failure, see errorText()
//     db.setHostName(pg.socketDir()); db.setPort(pg.port()); db.setUserName(pg.userName());
//
// When the process runs as root, the server programs run as the system user "postgres" (through runuser),
// which owns the cluster folder; otherwise they run as the current user.
class PgCluster
{
public:
    // The process's cluster, started on the first call. Never null; check isRunning().
    static PgCluster &instance();
    // Stops and removes the cluster when one was started (programs without a test main call it before
    // their application object goes away; otherwise the cluster is stopped at process exit).
    static void shutdown();
    // True when the environment asks to skip PostgreSQL tests (KOLMAR_SKIP_PG=1).
    static bool skipRequested();

    ~PgCluster();
    PgCluster(const PgCluster &) = delete;
    PgCluster &operator=(const PgCluster &) = delete;

    bool isRunning() const { return m_running; }
    // Why the cluster is not running (with the server's log), or why the last createDatabase failed.
    QString errorText() const { return m_error; }

    // Connection parameters for QPSQL: host = socket folder, port, user; no password.
    QString socketDir() const { return m_dir; }
    int port() const { return 5432; }
    QString userName() const { return QStringLiteral("postgres"); }

    // Creates an empty database, dropping an earlier one of the same name; returns its name (lower-case),
    // or an empty text when that failed.
    QString createDatabase(const QString &name);
    // Stops the server and removes the folder (also done by the destructor).
    void stop();

    // The server going away under open connections, for tests of a lost connection. The cluster and its
    // databases stay. Each waits until the server has finished (at most 60 s) and returns false, with
    // errorText(), when it failed.
    // Restarts the server the way an administrator does (pg_ctl restart -m fast): connections are ended.
    bool restartServer();
    // Stops the server (fast: connections are ended, open transactions rolled back) ...
    bool stopServer();
    // ... and starts it again.
    bool startServer();

private:
    PgCluster();
    bool start();
    QString serverOptions() const;
    // Runs a server program, as the cluster's user when the process is root; output goes to the log.
    bool run(const QString &program, const QStringList &args);
    QString logTail() const;

    QString m_dir;
    QString m_error;
    bool m_running = false;
    bool m_asPostgresUser = false;
};
