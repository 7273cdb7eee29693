/*
 * Runs a throwaway PostgreSQL cluster for tests. The first call to instance() builds it, and its
 * constructor creates a data folder under the system's temporary folder and starts a server there,
 * recording any failure in m_error instead of throwing. Every tool call goes through run(), which
 * spawns a program from BinDir and appends its output to tools.log, so logTail() can attach that
 * output to the error. m_running tracks whether the server is up: createDatabase() does nothing
 * while it is down, and stop(), reached through shutdown() and the destructor, kills the server
 * and deletes the whole folder.
 */
#include "PgCluster.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

const char *const BinDir = "/usr/lib/postgresql/15/bin/";

std::unique_ptr<PgCluster> &theCluster()
{
    static std::unique_ptr<PgCluster> cluster;
    return cluster;
}

} // namespace

// Built on the first call and kept until shutdown(); a cluster whose start failed is still
// returned, with m_running false.
PgCluster &PgCluster::instance()
{
    auto &cluster = theCluster();
    if (!cluster)
        cluster.reset(new PgCluster());
    return *cluster;
}

void PgCluster::shutdown()
{
    theCluster().reset();
}

bool PgCluster::skipRequested()
{
    return qgetenv("KOLMAR_SKIP_PG") == "1";
}

PgCluster::PgCluster()
{
    m_running = start();
}

PgCluster::~PgCluster()
{
    stop();
}

bool PgCluster::start()
{
    if (!QFile::exists(QString::fromLatin1(BinDir) + "pg_ctl")) {
        m_error = QStringLiteral("PostgreSQL 15 is not installed (%1pg_ctl missing)").arg(QString::fromLatin1(BinDir));
        return false;
    }
    // mkdtemp replaces the XXXXXX in place, so afterwards pattern holds the path of the folder it
    // created.
    QByteArray pattern = QDir::tempPath().toLocal8Bit() + "/kolmar-pg-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        m_error = QStringLiteral("cannot create a temporary folder for the cluster in %1: %2")
                      .arg(QDir::tempPath(), QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    m_dir = QString::fromLocal8Bit(pattern);
    // PostgreSQL's tools refuse to run as root, so as root the folder is given to the postgres
    // user and run() prefixes every tool with runuser.
    m_asPostgresUser = geteuid() == 0;
    if (m_asPostgresUser) {
        const passwd *pw = getpwnam("postgres");
        if (!pw || chown(pattern.constData(), pw->pw_uid, pw->pw_gid) != 0) {
            m_error = QStringLiteral("running as root, but the system user \"postgres\" is missing or cannot own %1").arg(m_dir);
            return false;
        }
    }
    const QString data = m_dir + "/data";
    // Trust authentication and --no-sync keep the cluster quick to create; its contents are never
    // meant to outlive the tests.
    if (!run("initdb", {"-D", data, "-U", "postgres", "-A", "trust", "-E", "UTF8", "--locale=C", "--no-sync"})) {
        m_error = "initdb failed:\n" + logTail();
        return false;
    }
    return startServer();
}

QString PgCluster::serverOptions() const
{
    // An empty listen_addresses turns TCP off, so clients reach the server only through the socket
    // in the cluster folder on port(); fsync and the other settings trade durability for speed.
    return QStringLiteral("-c listen_addresses='' -k %1 -p %2 -c fsync=off -c full_page_writes=off "
                          "-c synchronous_commit=off -c max_connections=100")
        .arg(m_dir).arg(port());
}

bool PgCluster::startServer()
{
    if (!run("pg_ctl", {"-D", m_dir + "/data", "-l", m_dir + "/server.log", "-w", "-t", "60", "-o", serverOptions(), "start"})) {
        m_error = "pg_ctl start failed:\n" + logTail();
        return false;
    }
    m_running = true;
    return true;
}

bool PgCluster::stopServer()
{
    if (!run("pg_ctl", {"-D", m_dir + "/data", "-m", "fast", "-w", "-t", "60", "stop"})) {
        m_error = "pg_ctl stop failed:\n" + logTail();
        return false;
    }
    m_running = false;
    return true;
}

bool PgCluster::restartServer()
{
    if (!run("pg_ctl", {"-D", m_dir + "/data", "-l", m_dir + "/server.log", "-m", "fast", "-w", "-t", "60", "-o",
                        serverOptions(), "restart"})) {
        m_error = "pg_ctl restart failed:\n" + logTail();
        return false;
    }
    m_running = true;
    return true;
}

void PgCluster::stop()
{
    // An empty m_dir means no folder was made or stop() already ran, which makes a second call a
    // no-op.
    if (m_dir.isEmpty())
        return;
    // Immediate mode does not wait for clients; its result is ignored because the folder is
    // removed either way.
    if (m_running)
        run("pg_ctl", {"-D", m_dir + "/data", "-m", "immediate", "-w", "stop"});
    m_running = false;
    QDir(m_dir).removeRecursively();
    m_dir.clear();
}

QString PgCluster::createDatabase(const QString &name)
{
    if (!m_running)
        return {};
    // An existing database with the lowered name is dropped first, ignoring any failure, so each
    // call yields an empty database.
    const QString db = name.toLower();
    const QStringList conn = {"-h", m_dir, "-p", QString::number(port()), "-U", userName()};
    run("dropdb", conn + QStringList{"--if-exists", db});
    if (!run("createdb", conn + QStringList{db})) {
        m_error = "createdb " + db + " failed:\n" + logTail();
        return {};
    }
    return db;
}

bool PgCluster::run(const QString &program, const QStringList &args)
{
    QStringList argv;
    if (m_asPostgresUser)
        argv << "/usr/sbin/runuser" << "-u" << "postgres" << "--";
    argv << QString::fromLatin1(BinDir) + program;
    argv << args;

    // cargs points into these buffers, so they must outlive the posix_spawn call.
    std::vector<QByteArray> bytes;
    for (const QString &a : argv)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char *> cargs;
    for (QByteArray &b : bytes)
        cargs.push_back(b.data());
    cargs.push_back(nullptr);

    // The tool's output goes to a log in the cluster folder, so that a failure can be reported in full.
    const QByteArray log = (m_dir + "/tools.log").toLocal8Bit();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Output and errors are appended to the log, and stdin reads /dev/null, so a tool that prompts
    // cannot block.
    posix_spawn_file_actions_addopen(&actions, 1, log.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, cargs[0], &actions, nullptr, cargs.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    // A tool killed by a signal counts as failed, just like a nonzero exit code.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

QString PgCluster::logTail() const
{
    QString text;
    // Up to the last 3000 bytes of each log, tool output first; a log that cannot be opened is
    // skipped.
    for (const char *name : {"/tools.log", "/server.log"}) {
        QFile f(m_dir + name);
        if (f.open(QIODevice::ReadOnly))
            text += QString::fromLocal8Bit(f.readAll().right(3000));
    }
    return text;
}
