#include "SqlConnection.h"

#include "koException.h"
#include "koSqlStrings.h"
#include "SqlStatementGuard.h"

#include <QAbstractEventDispatcher>
#include <QAtomicInt>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QTimerEvent>

#include <algorithm>
#include <exception>

namespace {

// How often the warm-up looks again whether an open transaction has ended (milliseconds).
constexpr int WarmUpWaitMs = 100;

QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("koSql_%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

// A server (or a folder of database files) that cannot be reached: shared by every connection to it, so that
// they wait for it together.
struct SqlOutage
{
    bool waiting = false;   // an attempt to reach it failed; the next one waits for retryAt
    qint64 retryAt = 0;     // on retryClock()
    QString reason;
};

// How far SqlConnection::advanceRetryClock has moved the retry clock ahead of the system's monotonic clock.
qint64 g_retryClockAhead = 0;

// The monotonic clock the retry interval is measured on, in milliseconds.
qint64 retryClock()
{
    static const QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started.elapsed() + g_retryClockAhead;
}

// Connections live on the UI thread only.
QHash<QString, SqlOutage> &outages()
{
    static QHash<QString, SqlOutage> all;
    return all;
}

// The outages of the program's databases told to the user so far. One outage reaches several connections
// (the Data and Internal databases, on one server or in two folders), each of which finds its loss on its own
// and at its own time: a loss is a new outage only when the connection has worked since the last one was told
// (see SqlConnection::m_outageSeen); otherwise it is part of the outage already told.
int g_outagesTold = 0;

QString outageKey(const QSqlDatabase &db)
{
    if (!db.hostName().isEmpty() || db.port() > 0)
        return db.driverName() + QLatin1Char(' ') + db.hostName() + QLatin1Char(':') + QString::number(db.port());
    return db.driverName() + QLatin1Char(' ') + QFileInfo(db.databaseName()).absolutePath();
}

} // namespace

// Runs one statement under a savepoint of its own when the engine needs that inside a transaction; when the
// statement fails the transaction is rolled back to that savepoint, so it stays usable.
class SqlConnection::StatementScope
{
public:
    explicit StatementScope(SqlConnection &conn) : m_conn(conn), m_protect(conn.statementBegin()) {}
    ~StatementScope()
    {
        if (m_protect && !m_ok)
            m_conn.statementFailed();
    }
    void succeeded()
    {
        m_ok = true;
        m_conn.worked();
    }
    // Rolls back to the savepoint now, before the caller's query objects are destroyed (a prepared
    // statement is deallocated on destruction, which an aborted transaction would refuse).
    void failed()
    {
        if (m_protect)
            m_conn.statementFailed();
        m_protect = false;
    }

private:
    SqlConnection &m_conn;
    bool m_protect;
    bool m_ok = false;
};

void sqlRaise(const QString &message)
{
    throw koDBException(message);
}

std::unique_ptr<SqlConnection> SqlConnection::openSqlite(const QString &fileName)
{
    const QString name = nextConnectionName();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(fileName);
    }
    // The connection's only handle goes to open(): one left here would keep a failed connection in use.
    return open(QSqlDatabase::database(name, false));
}

std::unique_ptr<SqlConnection> SqlConnection::openPostgres(const QString &host, int port, const QString &database,
                                                           const QString &user, const QString &password)
{
    const QString name = nextConnectionName();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(host);
        db.setPort(port);
        db.setDatabaseName(database);
        db.setUserName(user);
        if (!password.isEmpty())
            db.setPassword(password);
    }
    // The connection's only handle goes to open(): one left here would keep a failed connection in use.
    return open(QSqlDatabase::database(name, false));
}

std::unique_ptr<SqlConnection> SqlConnection::openAnother() const
{
    const QString name = nextConnectionName();
    QSqlDatabase::cloneDatabase(database(), name);
    return open(QSqlDatabase::database(name, false));
}

std::unique_ptr<SqlConnection> SqlConnection::openSqliteForeign(const QString &fileName)
{
    if (!QFileInfo(fileName).isFile())
        sqlRaise(QString::fromUtf8(_STR_CannotConnect).arg(fileName, QString::fromUtf8(_STR_NotConnected)));
    const QString name = nextConnectionName();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(fileName);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    }
    return open(QSqlDatabase::database(name, false));
}

QString SqlConnection::openDatabase(QSqlDatabase &db, const SqlDialect &dialect)
{
    // A read-only opening chosen by openSqliteForeign stays read-only when the connection is opened again.
    const bool readOnly = db.connectOptions().contains(QLatin1String("QSQLITE_OPEN_READONLY"));
    db.setConnectOptions(dialect.connectOptions() + (readOnly ? QStringLiteral(";QSQLITE_OPEN_READONLY") : QString()));
    if (db.open())
        return {};
    const QString reason = db.lastError().text().trimmed();
    return reason.isEmpty() ? QString::fromUtf8(_STR_NotConnected) : reason;
}

std::unique_ptr<SqlConnection> SqlConnection::open(QSqlDatabase db)
{
    const QString name = db.connectionName();
    const SqlDialect *dialect = SqlDialect::forDriver(db.driverName());
    QString error;
    if (!db.isValid() || !dialect) {
        error = QString::fromUtf8(_STR_UnknownDriver).arg(db.driverName());
    } else if (const QString reason = openDatabase(db, *dialect); !reason.isEmpty()) {
        error = QString::fromUtf8(_STR_CannotConnect).arg(db.databaseName(), reason);
    }
    if (!error.isEmpty()) {
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        sqlRaise(error);
    }
    return std::unique_ptr<SqlConnection>(new SqlConnection(db, *dialect));
}

SqlConnection::SqlConnection(QSqlDatabase db, const SqlDialect &dialect)
    : m_name(db.connectionName()), m_dialect(&dialect), m_client(dialect.createClient(db)), m_outageKey(outageKey(db)),
      m_outageSeen(g_outagesTold)
{
    startWarmUp();
}

void SqlConnection::startWarmUp()
{
    stopWarmUp();
    if (m_client && QAbstractEventDispatcher::instance(thread()))
        m_warmUpTimer = startTimer(0);
}

void SqlConnection::stopWarmUp()
{
    if (m_warmUpTimer)
        killTimer(m_warmUpTimer);
    m_warmUpTimer = 0;
    m_warmUpWaiting = false;
}

void SqlConnection::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_warmUpTimer) {
        QObject::timerEvent(event);
        return;
    }
    if (m_lost || !m_client) {
        stopWarmUp(); // opened again, the connection starts it anew
        return;
    }
    // A transaction is waited out at a slower pace: nothing is read inside one.
    const bool wait = m_depth > 0;
    if (wait != m_warmUpWaiting) {
        killTimer(m_warmUpTimer);
        m_warmUpTimer = startTimer(wait ? WarmUpWaitMs : 0);
        m_warmUpWaiting = wait;
    }
    if (wait)
        return;
    bool more = false;
    try {
        more = m_client->warmUpStep();
    } catch (...) {
        more = false; // only ever a head start: nothing to report
    }
    if (!more)
        stopWarmUp();
}

SqlConnection::~SqlConnection()
{
    emit closing();
    const QList<SqlDataSetLink *> open = m_dataSets;
    for (SqlDataSetLink *link : open)
        link->detachFromConnection();
    m_dataSets.clear();
    m_cache.clear();
    m_client.reset(); // SQLite closes only when no statement of its own is left open
    {
        QSqlDatabase db = database();
        if (m_depth > 0)
            db.rollback();
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase SqlConnection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

QString SqlConnection::databaseName() const
{
    return database().databaseName();
}

void SqlConnection::fail(const QString &sql, const QString &engineText, StatementKind kind)
{
    QString reason;
    if (!m_lost && m_client && m_client->connectionLost(false, reason)) {
        // The engine's text of the failure comes first: it may hold the server's own words for the loss.
        const QString engine = engineText.trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
        markLost(engine.isEmpty() || reason.contains(engine) ? reason : engine + QStringLiteral("; ") + reason);
    }
    if (!m_lost)
        sqlRaise(QString::fromUtf8(_STR_StatementFailed).arg(engineText, sql));
    // The statement may have reached the engine before the connection broke: it is reported, never run again.
    if (m_depth > 0)
        raiseTransactionLost();
    switch (kind) {
    case StatementKind::Read:
        raiseLost(_STR_ConnectionLost, m_lostReason);
    case StatementKind::Commit:
        raiseLost(_STR_CommitOutcomeUnknown, m_lostReason);
    case StatementKind::Write:
        break;
    }
    raiseLost(_STR_StatementOutcomeUnknown, m_lostReason, sql);
}

void SqlConnection::markLost(const QString &reason)
{
    m_lost = true;
    m_lostReason = reason.trimmed().isEmpty() ? QString::fromUtf8(_STR_ConnectionClosedByServer) : reason.trimmed();
    qWarning("koSql: connection to %s lost: %s", qPrintable(databaseName()), qPrintable(m_lostReason));
}

void SqlConnection::worked()
{
    m_outageSeen = g_outagesTold;
}

void SqlConnection::raiseLost(const char *message, const QString &reason, const QString &sql, bool repeated)
{
    // Part of the outage told last when this connection has not worked since; a new outage otherwise.
    repeated = repeated || m_outageSeen < g_outagesTold;
    if (!repeated)
        ++g_outagesTold;
    const QString text = sql.isNull() ? QString::fromUtf8(message).arg(databaseName(), reason)
                                      : QString::fromUtf8(message).arg(databaseName(), reason, sql);
    throw koDBConnectionLost(text, repeated);
}

void SqlConnection::raiseTransactionLost()
{
    const bool repeated = m_transactionLossTold;
    m_transactionLossTold = true;
    raiseLost(_STR_TransactionLost, m_lostReason, QString(), repeated);
}

void SqlConnection::ensureOpen()
{
    if (!m_lost) {
        QString reason;
        if (!m_client || !m_client->connectionLost(m_depth > 0, reason))
            return;
        markLost(reason);
    }
    if (m_depth > 0)
        raiseTransactionLost();
    reopen();
}

void SqlConnection::advanceRetryClock(qint64 msec)
{
    g_retryClockAhead += std::max<qint64>(0, msec);
}

void SqlConnection::reopen()
{
    // The message names why the connection was lost and why it cannot be opened again.
    const auto reasons = [this](const QString &reopenFailure) {
        return m_lostReason.isEmpty() || m_lostReason == reopenFailure ? reopenFailure
                                                                       : m_lostReason + QStringLiteral("; ") + reopenFailure;
    };
    SqlOutage &outage = outages()[m_outageKey];
    if (outage.waiting && retryClock() < outage.retryAt)
        raiseLost(_STR_ReconnectFailed, reasons(outage.reason));
    ++m_reopenAttempts;
    // Everything that belongs to the old connection goes with it; statements are prepared again on demand.
    m_cache.clear();
    m_client.reset();
    m_statementSavepoint = false;
    QSqlDatabase db = database();
    db.close();
    QString reason = m_dialect->unavailableReason(db);
    if (reason.isEmpty())
        reason = openDatabase(db, *m_dialect);
    if (!reason.isEmpty()) {
        SqlOutage &failed = outages()[m_outageKey];
        failed.waiting = true;
        failed.reason = reason.trimmed();
        failed.retryAt = retryClock() + m_retryInterval;
        qWarning("koSql: %s not reopened: %s", qPrintable(databaseName()), qPrintable(failed.reason));
        raiseLost(_STR_ReconnectFailed, reasons(failed.reason));
    }
    m_client = m_dialect->createClient(db);
    if (m_client && m_guard)
        m_client->setStatementGuard(m_guard);
    startWarmUp();
    m_lost = false;
    m_lostReason.clear();
    worked();
    outages().remove(m_outageKey);
    qInfo("koSql: connection to %s opened again", qPrintable(databaseName()));
    const QList<SqlDataSetLink *> open = m_dataSets;
    for (SqlDataSetLink *link : open)
        link->connectionReopened();
    emit reopened();
}

QSqlQuery &SqlConnection::prepared(const QString &sql)
{
    auto it = m_cache.find(sql);
    if (it != m_cache.end())
        return *it;
    // Server-side prepared statements pile up; a bounded cache keeps the hot ones.
    if (m_cache.size() > 200)
        m_cache.clear();
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        fail(sql, query.lastError().text(), StatementKind::Read);
    return *m_cache.insert(sql, query);
}

void SqlConnection::clearStatementCache()
{
    m_cache.clear();
    if (m_client)
        m_client->forgetStatements();
}

void SqlConnection::bindAll(QSqlQuery &query, const QVariantList &params) const
{
    for (int i = 0; i < params.size(); ++i)
        query.bindValue(i, m_dialect->bindValue(params[i]));
}

void SqlConnection::bindAll(QSqlQuery &query, const QVariantMap &params) const
{
    for (auto it = params.begin(); it != params.end(); ++it) {
        const QString key = it.key().startsWith(QLatin1Char(':')) ? it.key() : QLatin1Char(':') + it.key();
        query.bindValue(key, m_dialect->bindValue(it.value()));
    }
}

namespace {

// Parameters as the dialect binds them: the list itself (shared, not copied) when no value changes.
QVariantList boundValues(const SqlDialect &dialect, const QVariantList &params)
{
    qsizetype i = 0;
    while (i < params.size() && !SqlDialect::changesOnBind(params[i]))
        ++i;
    if (i == params.size())
        return params;
    QVariantList bound = params;
    for (QVariant *value = bound.data() + i, *end = bound.data() + bound.size(); value != end; ++value)
        if (SqlDialect::changesOnBind(*value))
            *value = dialect.bindValue(*value);
    return bound;
}

// Whether a value given in place changes on bind: such parameters go the way of a list, through boundValues.
bool anyChangesOnBind(SqlParamRefs params)
{
    return std::any_of(params.begin(), params.end(), [](const QVariant *aValue) { return SqlDialect::changesOnBind(*aValue); });
}

QVariantList listOf(SqlParamRefs params)
{
    QVariantList list;
    list.reserve(qsizetype(params.size()));
    for (const QVariant *value : params)
        list << *value;
    return list;
}

} // namespace

// A client with nothing faster for values given in place runs them as a list.
SqlPipelineResult SqlClient::runInPlace(const QList<QByteArray> &commands, const QString &sql, SqlParamRefs params)
{
    return run(commands, sql, listOf(params));
}

SqlPipelineResult SqlClient::readQueryInPlace(const QList<QByteArray> &commands, const QString &sql, SqlParamRefs params,
                                              QList<SqlResultColumn> &columns,
                                              const std::function<void(const QVariant *)> &row)
{
    RowBuffer rows;
    const SqlPipelineResult out = readQuery(commands, sql, listOf(params), columns, rows);
    if (out.outcome == SqlPipelineResult::Done)
        for (size_t r = 0; r < rows.Count(); ++r)
            row(rows.Row(r));
    return out;
}

// Inside a transaction on an engine that protects statements, the statement savepoint and the statement go
// to the server together when the client can pipeline them; false when it cannot (the caller then runs the
// statement the ordinary way). A failure raises, the transaction rolled back to the savepoint.
bool SqlConnection::runPipelined(const QString &sql, StatementKind kind,
                                 const std::function<SqlPipelineResult(const QList<QByteArray> &)> &aRun)
{
    // Engines that protect statements take this road only for the protected ones.
    if (m_dialect->protectsStatements() && m_depth == 0)
        return false;
    return runOnClient(sql, kind, aRun);
}

// Runs one statement on the engine's client (`aRun` given the commands to send ahead of it): with the
// statement savepoint sent ahead in the same round trip inside a transaction of an engine that protects
// statements; false when the client cannot run it now. A failure raises, the transaction rolled back to the
// savepoint.
bool SqlConnection::runOnClient(const QString &sql, StatementKind kind,
                                const std::function<SqlPipelineResult(const QList<QByteArray> &)> &aRun)
{
    if (!m_client)
        return false;
    const bool protect = m_depth > 0 && m_dialect->protectsStatements();
    QList<QByteArray> savepoint;
    if (protect)
        savepoint = m_statementSavepoint ? QList<QByteArray>{"RELEASE SAVEPOINT ko_stmt", "SAVEPOINT ko_stmt"}
                                         : QList<QByteArray>{"SAVEPOINT ko_stmt"};
    const SqlPipelineResult result = aRun(savepoint);
    switch (result.outcome) {
    case SqlPipelineResult::NotRun:
        return false;
    case SqlPipelineResult::Done:
        if (protect)
            m_statementSavepoint = true;
        worked();
        return true;
    case SqlPipelineResult::StatementFailed:
        if (protect) {
            m_statementSavepoint = true;
            statementFailed();
        }
        break;
    case SqlPipelineResult::CommandFailed:
        m_statementSavepoint = false;
        break;
    }
    fail(sql, result.error, kind);
}

bool SqlConnection::statementBegin()
{
    if (m_depth == 0 || !m_dialect->protectsStatements())
        return false;
    const bool ok = rawExecQuietly(m_statementSavepoint ? QStringLiteral("RELEASE SAVEPOINT ko_stmt; SAVEPOINT ko_stmt")
                                                        : QStringLiteral("SAVEPOINT ko_stmt"));
    m_statementSavepoint = ok;
    return ok;
}

void SqlConnection::statementFailed()
{
    rawExecQuietly(QStringLiteral("ROLLBACK TO SAVEPOINT ko_stmt; RELEASE SAVEPOINT ko_stmt"));
    m_statementSavepoint = false;
}

bool SqlConnection::rawExecQuietly(const QString &sql)
{
    if (m_lost)
        return false;
    QSqlQuery query(database());
    if (query.exec(sql))
        return true;
    qWarning("koSql: %s failed: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    return false;
}

template <typename Params>
QSqlQuery &SqlConnection::runPrepared(const QString &sql, const Params &params)
{
    QSqlQuery &query = prepared(sql);
    bindAll(query, params);
    if (!query.exec())
        fail(sql, query.lastError().text());
    return query;
}

template <typename Params>
int SqlConnection::execPrepared(const QString &sql, const Params &params)
{
    StatementScope guard(*this);
    QSqlQuery &query = runPrepared(sql, params);
    const int affected = query.numRowsAffected();
    query.finish();
    guard.succeeded();
    return affected;
}

int SqlConnection::exec(const QString &sql, const QVariantList &params)
{
    ensureOpen();
    if (params.isEmpty() && !m_dialect->canPrepare(sql))
        return runDirect(sql);
    SqlPipelineResult piped;
    if (runPipelined(sql, StatementKind::Write, [&](const QList<QByteArray> &aSavepoint) {
            return piped = m_client->run(aSavepoint, sql, boundValues(*m_dialect, params));
        }))
        return piped.affected;
    return execPrepared(sql, params);
}

int SqlConnection::execInPlace(const QString &sql, SqlParamRefs params)
{
    if (params.empty() || anyChangesOnBind(params))
        return exec(sql, listOf(params));
    ensureOpen();
    SqlPipelineResult piped;
    if (runPipelined(sql, StatementKind::Write, [&](const QList<QByteArray> &aSavepoint) {
            return piped = m_client->runInPlace(aSavepoint, sql, params);
        }))
        return piped.affected;
    return execPrepared(sql, listOf(params));
}

int SqlConnection::exec(const QString &sql, const QVariantMap &params)
{
    ensureOpen();
    if (params.isEmpty() && !m_dialect->canPrepare(sql))
        return runDirect(sql);
    return execPrepared(sql, params);
}

QVariant SqlConnection::insertReturningKey(const QString &sql, const QVariantList &params)
{
    ensureOpen();
    SqlPipelineResult piped;
    if (runPipelined(sql, StatementKind::Write, [&](const QList<QByteArray> &aSavepoint) {
            return piped = m_client->run(aSavepoint, sql, boundValues(*m_dialect, params));
        }))
        return piped.firstValue;
    StatementScope guard(*this);
    QSqlQuery &query = runPrepared(sql, params);
    const QVariant id = m_dialect->readInsertedId(query);
    query.finish();
    guard.succeeded();
    return id;
}

template <typename Params>
QSqlQuery SqlConnection::selectPrepared(const QString &sql, const Params &params, bool exactNumbers)
{
    StatementScope guard(*this);
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (exactNumbers)
        query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!query.prepare(sql)) {
        guard.failed();
        fail(sql, query.lastError().text(), StatementKind::Read);
    }
    bindAll(query, params);
    if (!query.exec()) {
        guard.failed();
        fail(sql, query.lastError().text(), StatementKind::Read);
    }
    guard.succeeded();
    return query;
}

QSqlQuery SqlConnection::select(const QString &sql, const QVariantList &params, bool exactNumbers)
{
    ensureOpen();
    return selectPrepared(sql, params, exactNumbers);
}

QSqlQuery SqlConnection::select(const QString &sql, const QVariantMap &params)
{
    ensureOpen();
    return selectPrepared(sql, params, false);
}

void SqlConnection::readRows(const QString &sql, const std::vector<SqlFieldType> &types, const QList<int> &targets,
                             bool exactNumbers, RowBuffer &rows)
{
    ensureOpen();
    const bool protect = m_depth > 0 && m_dialect->protectsStatements();
    if (!protect && m_client && m_client->readRows(sql, types, targets, exactNumbers, rows)) {
        worked();
        return;
    }
    QSqlQuery query = selectPrepared(sql, QVariantList(), exactNumbers);
    const int columns = int(types.size());
    while (query.next()) {
        QVariant *row = rows.Add();
        for (int j = 0; j < columns; ++j)
            row[targets[j]] = m_dialect->fromDb(types[j], query.value(j));
    }
}

SqlPipelineResult SqlConnection::readDriverRows(const QString &sql, const QVariantList &params, QStringList &names,
                                               const std::function<void(QVariantList &&)> &row)
{
    ensureOpen();
    if (!m_client || (m_depth > 0 && m_dialect->protectsStatements()))
        return {};
    const SqlPipelineResult result = m_client->readDriverRows(sql, boundValues(*m_dialect, params), names, row);
    if (result.outcome == SqlPipelineResult::Done)
        worked();
    return result;
}

// Reads the query through the engine's client, with the statement savepoint sent along inside a transaction of
// an engine that protects statements; false when the client cannot run it now. A failure raises.
bool SqlConnection::queryThroughClient(const QString &sql, const QVariantList &params, QList<SqlResultColumn> &columns,
                                       RowBuffer &rows)
{
    return runOnClient(sql, StatementKind::Read, [&](const QList<QByteArray> &aSavepoint) {
        return m_client->readQuery(aSavepoint, sql, boundValues(*m_dialect, params), columns, rows);
    });
}

namespace {

// The dataset type of a column Qt's driver typed (the fallback of query()).
FieldType driverColumnType(int metaTypeId)
{
    switch (metaTypeId) {
    case QMetaType::Int: return FieldType::Integer;
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return FieldType::LargeInt;
    case QMetaType::Double: return FieldType::Float;
    case QMetaType::Bool: return FieldType::Boolean;
    case QMetaType::QDateTime: return FieldType::DateTime;
    case QMetaType::QDate: return FieldType::Date;
    case QMetaType::QTime: return FieldType::Time;
    case QMetaType::QByteArray: return FieldType::Blob;
    default: return FieldType::String;
    }
}

QVariant driverValue(FieldType type, const QVariant &v, const SqlDialect &d)
{
    if (v.isNull())
        return QVariant();
    switch (type) {
    case FieldType::Integer: return v.toInt();
    case FieldType::LargeInt: return v.toLongLong();
    case FieldType::Float: return v.toDouble();
    case FieldType::Boolean: return d.fromDb(SqlFieldType::Boolean, v);
    case FieldType::DateTime: return d.fromDb(SqlFieldType::DateTime, v);
    case FieldType::Date: return v.toDate();
    case FieldType::Time: return v.toTime();
    case FieldType::Blob: return v.toByteArray();
    default: return v.toString();
    }
}

} // namespace

void SqlConnection::query(const QString &sql, const QVariantList &params, QList<SqlResultColumn> &columns,
                          RowBuffer &rows)
{
    ensureOpen();
    if (queryThroughClient(sql, params, columns, rows))
        return;
    QSqlQuery q = select(sql, params);
    const QSqlRecord record = q.record();
    columns.clear();
    for (int i = 0; i < record.count(); ++i)
        columns << SqlResultColumn{record.fieldName(i), driverColumnType(record.field(i).metaType().id()),
                                   qMax(0, record.field(i).length())};
    rows.SetWidth(record.count());
    while (q.next()) {
        QVariant *row = rows.Add();
        for (int i = 0; i < record.count(); ++i)
            row[i] = driverValue(columns[i].type, q.value(i), *m_dialect);
    }
}

void SqlConnection::queryInPlace(const QString &sql, SqlParamRefs params, QList<SqlResultColumn> &columns,
                                 const std::function<void(const QVariant *)> &row)
{
    // What `row` throws waits until the statement has been settled, and no row is handed on after it.
    std::exception_ptr thrown;
    const auto hand = [&](const QVariant *aValues) {
        if (thrown)
            return;
        try {
            row(aValues);
        } catch (...) {
            thrown = std::current_exception();
        }
    };
    bool done = false;
    if (!anyChangesOnBind(params)) {
        ensureOpen();
        done = runOnClient(sql, StatementKind::Read, [&](const QList<QByteArray> &aSavepoint) {
            return m_client->readQueryInPlace(aSavepoint, sql, params, columns, hand);
        });
    }
    if (!done) {
        RowBuffer rows;
        query(sql, listOf(params), columns, rows);
        for (size_t r = 0; r < rows.Count(); ++r)
            hand(rows.Row(r));
    }
    if (thrown)
        std::rethrow_exception(thrown);
}

QVariant SqlConnection::selectValue(const QString &sql, const QVariantList &params)
{
    QSqlQuery query = select(sql, params);
    return query.next() ? query.value(0) : QVariant();
}

int SqlConnection::execDirect(const QString &sql)
{
    ensureOpen();
    return runDirect(sql);
}

int SqlConnection::runDirect(const QString &sql)
{
    StatementScope guard(*this);
    QSqlQuery query(database());
    if (!query.exec(sql)) {
        guard.failed();
        fail(sql, query.lastError().text());
    }
    guard.succeeded();
    return query.numRowsAffected();
}

void SqlConnection::rawExec(const QString &sql, StatementKind kind)
{
    QSqlQuery query(database());
    if (!query.exec(sql))
        fail(sql, query.lastError().text(), kind);
}

void SqlConnection::transactionStart()
{
    ensureOpen();
    if (m_depth == 0) {
        m_transactionLossTold = false;
        rawExec(m_dialect->beginTransactionSql(), StatementKind::Read); // a transaction not begun changed nothing
    } else {
        // The open statement savepoint is released first, so that it cannot outlive the level set now (only
        // engines that protect statements have one, and they take several commands in one call).
        rawExec((m_statementSavepoint ? QStringLiteral("RELEASE SAVEPOINT ko_stmt; ") : QString())
                + QStringLiteral("SAVEPOINT ko_tr_%1").arg(m_depth));
    }
    m_statementSavepoint = false;
    ++m_depth;
}

void SqlConnection::transactionCommit()
{
    if (m_depth == 0)
        sqlRaise(QString::fromUtf8(_STR_NoTransaction));
    // A loss seen before the commit is sent means the engine has rolled the transaction back (or must: an
    // SQLite file that was moved away is not committed to).
    QString reason;
    if (!m_lost && m_client && m_client->connectionLost(m_depth > 1, reason))
        markLost(reason);
    --m_depth;
    m_statementSavepoint = false; // released or rolled back together with the level
    if (m_lost)
        raiseTransactionLost();
    if (m_depth > 0) {
        rawExec(QStringLiteral("RELEASE SAVEPOINT ko_tr_%1").arg(m_depth));
        return;
    }
    QSqlDatabase db = database();
    if (!db.commit()) {
        const QString error = db.lastError().text();
        db.rollback();
        fail(QStringLiteral("COMMIT"), error, StatementKind::Commit);
    }
}

void SqlConnection::transactionRollback()
{
    if (m_depth == 0)
        sqlRaise(QString::fromUtf8(_STR_NoTransaction));
    --m_depth;
    m_statementSavepoint = false;
    // On a lost connection the engine has rolled the whole transaction back already.
    if (m_lost)
        return;
    if (m_depth > 0) {
        rawExec(QStringLiteral("ROLLBACK TO SAVEPOINT ko_tr_%1").arg(m_depth));
        rawExec(QStringLiteral("RELEASE SAVEPOINT ko_tr_%1").arg(m_depth));
        return;
    }
    QSqlDatabase db = database();
    if (!db.rollback())
        fail(QStringLiteral("ROLLBACK"), db.lastError().text());
}

QStringList SqlConnection::tableNames()
{
    QStringList names;
    QSqlQuery query = select(m_dialect->tableListSql());
    while (query.next())
        names << query.value(0).toString();
    return names;
}

bool SqlConnection::tableExists(const QString &table)
{
    return select(m_dialect->tableExistsSql(), {m_dialect->storedName(table)}).next();
}

QList<QPair<QString, QString>> SqlConnection::columns(const QString &table)
{
    QList<QPair<QString, QString>> result;
    QSqlQuery query = select(m_dialect->columnListSql(), {m_dialect->storedName(table)});
    while (query.next())
        result.append({query.value(0).toString(), query.value(1).toString()});
    return result;
}

qint64 SqlConnection::recordCount(const QString &table)
{
    return selectValue(QStringLiteral("SELECT COUNT(*) FROM ") + m_dialect->quote(table)).toLongLong();
}

void SqlConnection::registerDataSet(SqlDataSetLink *link)
{
    if (!m_dataSets.contains(link))
        m_dataSets.append(link);
}

void SqlConnection::unregisterDataSet(SqlDataSetLink *link)
{
    m_dataSets.removeAll(link);
}

SqlConnection::GuardScope::GuardScope(SqlConnection &connection, const SqlStatementGuard &guard, const QString &sql)
    : m_connection(connection)
{
    if (connection.m_client && connection.m_client->setStatementGuard(&guard)) {
        connection.m_guard = &guard;
        return;
    }
    const QString refused = guard.checkText(sql);
    if (!refused.isEmpty())
        throw koDBException(QString::fromUtf8(_STR_StatementRefused).arg(refused));
}

SqlConnection::GuardScope::~GuardScope()
{
    if (!m_connection.m_guard)
        return;
    m_connection.m_guard = nullptr;
    if (m_connection.m_client)
        m_connection.m_client->setStatementGuard(nullptr);
}
