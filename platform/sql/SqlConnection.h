#pragma once

#include "koSqlExport.h"
#include "SqlClient.h"
#include "SqlDialect.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <functional>
#include <memory>

class SqlDataSetLink;
class SqlStatementGuard;

// Progress of a long operation (restructure, integrity check, reindex, pack). The callback returns false to
// cancel; callers typically process pending events in it so that the window stays responsive.
struct SqlProgress
{
    QString tableName;
    int tableCount = 0;  // tables of the run (1 for a single-table operation)
    int tablesDone = 0;
    qint64 recordCount = 0; // records of the current table (0 when unknown)
    qint64 recordsDone = 0;
    int errorCount = 0;  // problems found in the current table (integrity check)
    bool tableDone = false;
};
using SqlProgressFn = std::function<bool(const SqlProgress &)>;

// One open database of either engine. Every statement of the system goes through it: it binds values as
// parameters, raises koDBException with a Czech message and the engine's text on any failure, nests
// transactions as savepoints and keeps track of the datasets opened on it.
//
// A lost connection (a server restarted or stopped, a database file gone or unreadable) is seen before the
// next statement is sent, or by the failure of one, and reported as koDBConnectionLost with the engine's
// reason:
// - outside a transaction the next statement opens the connection again (the statements it had prepared are
//   prepared anew), and the datasets open on it refresh once the event loop runs again;
// - inside a transaction the transaction is lost: every statement of it, and its commit, raise until it is
//   rolled back (which then just ends it); the next transaction starts on a new connection;
// - a statement or a commit cut off while it ran is never run again: its result is unknown, and so it is
//   reported;
// - while the database cannot be reached, a new attempt is made at most once per retry interval, and the
//   failures after the first one of an outage are marked Repeated, so the user is told once: an outage is
//   shared by every connection of the program that has not worked since it was told (the Data and Internal
//   databases on one server, or in two folders of the embedded engine).
//
// Datasets (SqlTable, SqlQuery) register themselves for their lifetime. When the connection is destroyed it
// closes every one still registered and clears its connection pointer: the dataset stays alive (its holder
// deletes it) but can no longer be reopened.
class KOSQL_EXPORT SqlConnection : public QObject
{
    Q_OBJECT
public:
    // Opens (and creates when missing) an SQLite database file. Throws koDBException when it cannot.
    static std::unique_ptr<SqlConnection> openSqlite(const QString &fileName);
    // Opens an existing SQLite file that came from outside: read-only, with the engine's defensive settings
    // (no triggers and views run, nothing of the file's schema trusted, cell sizes checked, no writes even
    // through pragmas). Throws koDBException when it cannot.
    static std::unique_ptr<SqlConnection> openSqliteForeign(const QString &fileName);
    // Connects to a PostgreSQL database; `host` may be a socket folder. The password may be empty (the
    // client's own configuration, e.g. .pgpass, supplies it). Throws koDBException when it cannot.
    static std::unique_ptr<SqlConnection> openPostgres(const QString &host, int port, const QString &database,
                                                       const QString &user, const QString &password = {});
    // A second connection to the same database with the same settings (a session of its own, for work that
    // must not share this one's transaction). Throws koDBException when it cannot connect.
    std::unique_ptr<SqlConnection> openAnother() const;
    ~SqlConnection() override;

    const SqlDialect &dialect() const { return *m_dialect; }
    // True from the moment a lost connection is seen until it has been opened again.
    bool isLost() const { return m_lost; }
    // The least time between two attempts to open a lost connection (milliseconds; 3000 by default). A
    // statement within it after a failed attempt raises at once instead of waiting for the server again.
    void setRetryInterval(int msec) { m_retryInterval = msec; }
    // How many times this connection has tried to open itself again after a loss (a statement within the
    // retry interval raises without trying).
    int reopenAttempts() const { return m_reopenAttempts; }
    // Moves the clock the retry intervals are measured on forward (the clock of the program's monotonic time
    // otherwise), so that a test lets an interval pass without waiting for it.
    static void advanceRetryClock(qint64 msec);
    QSqlDatabase database() const;
    QString databaseName() const;

    // --- statements (values only as bound parameters: `?` positional or `:name` named) ---
    // Runs a statement that returns no rows; returns the number of rows affected. Statements the engine
    // cannot prepare (on PostgreSQL everything but queries and data changes: DDL, REINDEX, VACUUM, ...) run
    // unprepared when they have no parameters, so exec serves maintenance commands as well.
    int exec(const QString &sql, const QVariantList &params = {});
    int exec(const QString &sql, const QVariantMap &params);
    // Runs a SELECT and returns the query positioned before its first row (forward-only). Read the rows (or
    // finish() the query) before the next statement on this connection: PostgreSQL streams the rows, and
    // another statement cuts the stream off. `exactNumbers` reads NUMERIC columns as text, so that amounts
    // keep every digit.
    QSqlQuery select(const QString &sql, const QVariantList &params = {}, bool exactNumbers = false);
    QSqlQuery select(const QString &sql, const QVariantMap &params);
    // Reads every row of a SELECT without parameters into `rows`: value j of a row is dialect().fromDb(types[j],
    // ...) and goes to row[targets[j]] of a row of rows.Width() values. Faster than select() for many rows (the
    // engine's client is used directly where the dialect can); raises as select() does. The SELECT names each
    // column as dialect().readColumnSql gives it.
    void readRows(const QString &sql, const std::vector<SqlFieldType> &types, const QList<int> &targets,
                  bool exactNumbers, RowBuffer &rows);
    // Runs a SELECT with positional parameters and reads all its rows into the empty `rows`, whose width
    // becomes the number of columns in `columns`: each column typed from its declared type (see
    // SqlClient::readQuery), each value in its dataset form. Goes through the engine's client where it can;
    // raises as select() does.
    void query(const QString &sql, const QVariantList &params, QList<SqlResultColumn> &columns, RowBuffer &rows);
    // exec and query with the values given by where they are (see SqlParamRefs): none is copied on its way to
    // the engine's client, which tells in statements of many values. queryInPlace hands each row to `row` as
    // it comes (typed as SqlClient::readQueryInPlace types it; values valid until the next row) instead of
    // keeping the rows. Both raise as exec and select do. When `row` throws, the statement has run all the
    // same, no further row is handed on, and the exception comes out of queryInPlace.
    int execInPlace(const QString &sql, SqlParamRefs params);
    void queryInPlace(const QString &sql, SqlParamRefs params, QList<SqlResultColumn> &columns,
                      const std::function<void(const QVariant *)> &row);
    // Reads the rows of a SELECT with positional parameters through the engine's client where it can, each row
    // handed to `row` as it comes with every value as select() would give it, `names` the columns' names as
    // select()'s record has them: a reading from the first row to the last keeps no rows of its own.
    // NotRun when the client cannot (then use select()); StatementFailed with the engine's words, as select()'s
    // query would put them, when a row cannot be read. `row` may throw; the reading then ends.
    SqlPipelineResult readDriverRows(const QString &sql, const QVariantList &params, QStringList &names,
                                     const std::function<void(QVariantList &&)> &row);
    // The first column of the first row, or an invalid value when there is no row.
    QVariant selectValue(const QString &sql, const QVariantList &params = {});
    // Runs an INSERT (ending in dialect().insertReturning(field)) and returns the AutoInc key it assigned.
    QVariant insertReturningKey(const QString &sql, const QVariantList &params);
    // Runs a statement without preparing it (DDL, maintenance commands); no parameters. Returns the number
    // of rows affected. The layer's own DDL and maintenance go this way.
    int execDirect(const QString &sql);
    // Forgets the prepared statements; needed after the structure of a table changed.
    void clearStatementCache();

    // --- statements from outside the system's own code ---
    // While it lives, the statements prepared on the connection are held to `guard` (see SqlStatementGuard);
    // on an engine that cannot ask the guard itself, `sql` is read now and refused with koDBException. Scopes
    // do not nest.
    class KOSQL_EXPORT GuardScope
    {
    public:
        GuardScope(SqlConnection &connection, const SqlStatementGuard &guard, const QString &sql);
        ~GuardScope();
        GuardScope(const GuardScope &) = delete;
        GuardScope &operator=(const GuardScope &) = delete;

    private:
        SqlConnection &m_connection;
    };

    // --- nested transactions ---
    // The outermost level is a real transaction; inner levels are savepoints, so an inner rollback undoes
    // only the work since the matching start. On SQLite the outermost level takes the write lock of the file
    // at once, waiting while another connection (another program) holds it. While a transaction is open, each statement on PostgreSQL runs
    // under its own savepoint, so a failed statement leaves the transaction usable; for exec and
    // insertReturningKey with positional parameters the savepoint goes to the server with the statement.
    void transactionStart();
    void transactionCommit();
    void transactionRollback();
    bool transactionInProgress() const { return m_depth > 0; }
    int transactionDepth() const { return m_depth; }

    // --- catalogue ---
    // Stored names of the user tables, ordered by name.
    QStringList tableNames();
    // Whether the table exists under its stored name (without regard to case where the engine's names have none).
    bool tableExists(const QString &table);
    // Stored names of the columns of an existing table with their type text.
    QList<QPair<QString, QString>> columns(const QString &table);
    qint64 recordCount(const QString &table);

    // --- datasets ---
    // Called by the datasets when they are created and destroyed.
    void registerDataSet(SqlDataSetLink *link);
    void unregisterDataSet(SqlDataSetLink *link);
    int dataSetCount() const { return m_dataSets.size(); }

    // Whether the engine's client still has work to do ahead for the first readings of this program run (see
    // SqlClient::warmUpStep); the connection does it in short steps whenever the event loop is free.
    bool warmingUp() const { return m_warmUpTimer != 0; }

signals:
    // Emitted at the start of the destructor, before the datasets are detached.
    void closing();
    // Emitted when a lost connection has been opened again.
    void reopened();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    // What a failing statement was doing, for the message when the connection turns out lost.
    enum class StatementKind { Read, Write, Commit };
    SqlConnection(QSqlDatabase db, const SqlDialect &dialect);
    // Opens the database; the engine's reason (never empty) when it cannot.
    static QString openDatabase(QSqlDatabase &db, const SqlDialect &dialect);
    static std::unique_ptr<SqlConnection> open(QSqlDatabase db);
    QSqlQuery &prepared(const QString &sql);
    void bindAll(QSqlQuery &query, const QVariantList &params) const;
    void bindAll(QSqlQuery &query, const QVariantMap &params) const;
    class StatementScope;
    // Runs the cached prepared statement with `params` bound; throws when it fails.
    template <typename Params> QSqlQuery &runPrepared(const QString &sql, const Params &params);
    // The same under a statement savepoint, returning the number of rows changed.
    template <typename Params> int execPrepared(const QString &sql, const Params &params);
    // A fresh forward-only query for select(); throws when it fails.
    template <typename Params> QSqlQuery selectPrepared(const QString &sql, const Params &params, bool exactNumbers);
    bool runPipelined(const QString &sql, StatementKind kind,
                      const std::function<SqlPipelineResult(const QList<QByteArray> &)> &aRun);
    bool runOnClient(const QString &sql, StatementKind kind,
                     const std::function<SqlPipelineResult(const QList<QByteArray> &)> &aRun);
    bool queryThroughClient(const QString &sql, const QVariantList &params, QList<SqlResultColumn> &columns,
                            RowBuffer &rows);
    bool statementBegin();
    void statementFailed();
    bool rawExecQuietly(const QString &sql);
    void rawExec(const QString &sql, StatementKind kind = StatementKind::Write);
    [[noreturn]] void fail(const QString &sql, const QString &engineText, StatementKind kind = StatementKind::Write);
    // Sees a lost connection before a statement: reopens it outside a transaction, raises inside one.
    void ensureOpen();
    void markLost(const QString &reason);
    void reopen();
    // Raises koDBConnectionLost with `message` (%1 the database, %2 the reason, %3 the statement when `sql` is
    // given): as a repeat when `repeated` or when the outage has been told already, else as a new outage told.
    [[noreturn]] void raiseLost(const char *message, const QString &reason, const QString &sql = QString(),
                                bool repeated = false);
    // A statement ran: the connection is known to have worked after the outages told so far.
    void worked();
    [[noreturn]] void raiseTransactionLost();
    int runDirect(const QString &sql);
    // Starts the client's warm-up steps from the event loop (where the thread has one), or stops them.
    void startWarmUp();
    void stopWarmUp();

    QString m_name;
    const SqlDialect *m_dialect;
    // The engine's own client on this connection (nullptr when the driver gives no handle).
    std::unique_ptr<SqlClient> m_client;
    // The guard of the GuardScope alive now, set again on a client made after a reconnect.
    const SqlStatementGuard *m_guard = nullptr;
    QHash<QString, QSqlQuery> m_cache;
    QList<SqlDataSetLink *> m_dataSets;
    int m_depth = 0;
    // A statement savepoint of the last successful statement is still open; it is released together with
    // the next one being set, which saves a round trip per statement.
    bool m_statementSavepoint = false;
    // The connection is lost (see the class comment); why, in the engine's words.
    bool m_lost = false;
    QString m_lostReason;
    // The loss of the open transaction has been reported (its later failures are repeats).
    bool m_transactionLossTold = false;
    int m_retryInterval = 3000;
    int m_reopenAttempts = 0;
    // The server, or the folder of a database file, whose reopening the connections to it wait for together.
    QString m_outageKey;
    // How many outages had been told when this connection last worked (opened, or ran a statement).
    int m_outageSeen = 0;
    // The timer of the warm-up steps (0 when there is none) and whether it waits out an open transaction.
    int m_warmUpTimer = 0;
    bool m_warmUpWaiting = false;
};

// The part of a dataset that the connection knows: detach() closes the dataset and forgets the connection.
class SqlDataSetLink
{
public:
    virtual ~SqlDataSetLink() = default;
    virtual void detachFromConnection() = 0;
    // The connection was lost and has been opened again: the rows held may be out of date.
    virtual void connectionReopened() {}
};

class DataSet;
// Refreshes the dataset once the event loop runs again, when it is still open and in browse mode then (a
// record being edited keeps its values; it is written by its key as always). A failure is logged.
void sqlRefreshLater(DataSet &dataSet);

// Raises koDBException with the message (the one place where the layer's exceptions are made).
[[noreturn]] void sqlRaise(const QString &message);
