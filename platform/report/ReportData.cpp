/*
 * Loads report data into ReportPipeline objects, from in-memory DataSets and from SQL views read
 * through an SqlConnection. Id criteria, or a forced empty result, are spliced into the view's
 * WHERE clause with the help of a small tokenizer that only sees words outside brackets. readView
 * runs each statement inside a transaction that it always rolls back, enforces the row, byte and
 * time limits of ReportRunControl, interrupts SQLite through a progress handler, and cancels a
 * streaming PostgreSQL statement on an early exit. open() first calls close(), reads the data sets
 * and then the views, and finally links detail pipelines to their masters; pipeline() finds them
 * by name, case-insensitively, through a cache that is cleared whenever the pipeline list changes.
 */
#include "ReportData.h"

#include "ReportError.h"
#include "ReportModel.h"
#include "ReportRunControl.h"
#include "ReportSqlCheck.h"
#include "koReportResStr.h"

#include "SqlConnection.h"
#include "SqlPgApi.h"
#include "koDataField.h"
#include "koDataSet.h"

#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

#include <sqlite3.h>

#include <exception>

namespace {

// start and end are offsets into the scanned statement, with end exclusive.
struct Token
{
    QString upper; // the token in upper case ("" for punctuation other than ",")
    QString text;
    qsizetype start;
    qsizetype end;
};

// The tokens of a statement outside brackets: words (with dots and quotes, so "a"."b" is one token) and commas.
std::vector<Token> topLevelTokens(const QString &sql)
{
    std::vector<Token> tokens;
    int depth = 0;
    // Only depth 0 counts, so a subquery's FROM or WHERE never becomes a token.
    for (qsizetype i = 0; i < sql.size();) {
        const QChar c = sql[i];
        if (c == u'(') {
            ++depth;
            ++i;
        } else if (c == u')') {
            --depth;
            ++i;
        } else if (c == u'\'') {
            // A doubled '' stays inside the literal, so 'it''s' is skipped as a single string.
            qsizetype j = i + 1;
            while (j < sql.size() && !(sql[j] == u'\'' && !(j + 1 < sql.size() && sql[j + 1] == u'\'')))
                j += sql[j] == u'\'' ? 2 : 1;
            i = j + 1;
        } else if (c.isLetterOrNumber() || c == u'_' || c == u'"' || c == u'`' || c == u'[') {
            qsizetype j = i;
            while (j < sql.size()) {
                const QChar d = sql[j];
                if (d == u'"' || d == u'`' || d == u'[') {
                    const QChar close = d == u'[' ? QChar(u']') : d;
                    // A quoted name runs to its closing mark, or to the end of the statement when
                    // none is found.
                    const qsizetype end = sql.indexOf(close, j + 1);
                    j = end < 0 ? sql.size() : end + 1;
                } else if (d.isLetterOrNumber() || d == u'_' || d == u'.' || d == u'$') {
                    ++j;
                } else {
                    break;
                }
            }
            // For example, SELECT a, b FROM "S"."t" x WHERE (c > 1) gives SELECT, A, ",", B, FROM,
            // "S"."t", X, WHERE, and the bracketed condition is dropped.
            if (depth == 0)
                tokens.push_back({sql.mid(i, j - i).toUpper(), sql.mid(i, j - i), i, j});
            i = j;
        } else {
            if (depth == 0 && c == u',')
                tokens.push_back({QStringLiteral(","), QStringLiteral(","), i, i + 1});
            ++i;
        }
    }
    return tokens;
}

// Words that may follow the table name directly, so that they are not taken for an alias; the
// comma covers FROM a, b.
bool isClauseWord(const QString &upper)
{
    static const QStringList words = {"WHERE", "LEFT", "RIGHT", "INNER", "OUTER", "JOIN", "FULL", "CROSS", "NATURAL",
                                      "GROUP", "ORDER", "HAVING", "LIMIT", "OFFSET", "UNION", "EXCEPT", "INTERSECT",
                                      "ON", "WINDOW", ","};
    return words.contains(upper);
}

// Words that end a WHERE clause; JOIN and ON are missing because they come before WHERE.
bool endsWhere(const QString &upper)
{
    static const QStringList words = {"GROUP", "ORDER", "HAVING", "LIMIT", "OFFSET", "UNION", "EXCEPT", "INTERSECT", "WINDOW"};
    return words.contains(upper);
}

// Stops a long SQLite statement (one that computes a while before its next row) when the reading's time is up
// or the run is cancelled. The handler only looks; the window's events are processed between rows.
class SqliteWatch
{
public:
    // The handle's type name tells the drivers apart; for any driver other than SQLite, m_sqlite
    // stays null and no handler is installed.
    SqliteWatch(SqlConnection &connection, const ReportRunControl &control, const QElapsedTimer &clock)
        : m_control(control), m_clock(clock)
    {
        const QVariant handle = connection.database().driver() ? connection.database().driver()->handle() : QVariant();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
            m_sqlite = *static_cast<sqlite3 *const *>(handle.constData());
        if (m_sqlite)
            sqlite3_progress_handler(m_sqlite, 20000, &SqliteWatch::check, this);
    }
    ~SqliteWatch()
    {
        // Removes the handler so that SQLite never calls back into a watch that no longer exists;
        // control and clock must outlive the watch, as they do in readView.
        if (m_sqlite)
            sqlite3_progress_handler(m_sqlite, 0, nullptr, nullptr);
    }
    SqliteWatch(const SqliteWatch &) = delete;
    SqliteWatch &operator=(const SqliteWatch &) = delete;

private:
    static int check(void *context)
    {
        const auto *watch = static_cast<const SqliteWatch *>(context);
        return watch->m_control.cancelled() || watch->m_clock.elapsed() > qint64(watch->m_control.limits.viewSeconds) * 1000;
    }

    const ReportRunControl &m_control;
    const QElapsedTimer &m_clock;
    sqlite3 *m_sqlite = nullptr;
};

// Null for any driver other than PostgreSQL, which also skips the statement timeout and the
// cancel.
PGconn *postgresHandle(SqlConnection &connection)
{
    const QVariant handle = connection.database().driver() ? connection.database().driver()->handle() : QVariant();
    return handle.isValid() && qstrcmp(handle.typeName(), "pg_conn*") == 0 ? *static_cast<PGconn *const *>(handle.constData()) : nullptr;
}

// A PostgreSQL statement left while its rows still stream (a bound reached, a cancel) is cancelled on the
// server first: the driver reads the rest of the rows before the connection serves the next statement.
class PgCancelOnLeave
{
public:
    // Records how many exceptions are already in flight, so the destructor can tell whether a new
    // one is unwinding through it.
    explicit PgCancelOnLeave(PGconn *pg) : m_pg(pg), m_exceptions(std::uncaught_exceptions()) {}
    // The rows were read to their end: nothing to cancel.
    void finished() { m_pg = nullptr; }
    ~PgCancelOnLeave()
    {
        // The cancel is sent only when finished() was never called and a new exception is leaving
        // the scope, such as a row limit raised by counted().
        if (!m_pg || std::uncaught_exceptions() <= m_exceptions)
            return;
        const SqlPgApi *pq = sqlPgApi();
        if (!pq)
            return;
        if (PGcancel *cancel = pq->PQgetCancel(m_pg)) {
            char message[256];
            // The text of a failed cancel request is written into message and is not used.
            pq->PQcancel(cancel, message, int(sizeof message));
            pq->PQfreeCancel(cancel);
        }
    }
    PgCancelOnLeave(const PgCancelOnLeave &) = delete;
    PgCancelOnLeave &operator=(const PgCancelOnLeave &) = delete;

private:
    PGconn *m_pg;
    int m_exceptions;
};

// "a; b" gives the indexes of a and b; open() refuses the link when any index is -1.
QList<int> fieldIndexes(const ReportPipeline &pipeline, const QString &fields)
{
    QList<int> result;
    for (const QString &field : fields.split(u';', Qt::SkipEmptyParts))
        result << pipeline.fieldIndex(field.trimmed());
    return result;
}

} // namespace

// All refusals leave through EReportError, which readView lets pass while it wraps other
// koException errors with the view's name.
void reportRaise(const QString &message)
{
    throw EReportError(message);
}

ReportData::ReportData() = default;
ReportData::~ReportData() = default;

void ReportData::addDataSet(const QString &pipeline, DataSet *dataSet)
{
    // The key is lower-cased for case-insensitive lookup; the original spelling is kept for
    // dataSetNames() and the pipeline's name.
    m_dataSets.insert(pipeline.toLower(), {pipeline, dataSet});
}

void ReportData::setCriteria(const QString &pipeline, const std::optional<QList<qint64>> &ids)
{
    // Criteria and no-rows exclude each other; a missing or empty id list removes the criteria, so
    // the view reads all its rows.
    m_noRows.remove(pipeline.toLower());
    if (ids && !ids->isEmpty())
        m_criteria.insert(pipeline.toLower(), *ids);
    else
        m_criteria.remove(pipeline.toLower());
}

bool ReportData::hasCriteria(const QString &pipeline) const
{
    return m_criteria.contains(pipeline.toLower()) || m_noRows.contains(pipeline.toLower());
}

void ReportData::setNoRows(const QString &pipeline)
{
    m_criteria.remove(pipeline.toLower());
    m_noRows.insert(pipeline.toLower());
}

QStringList ReportData::dataSetNames() const
{
    QStringList names;
    for (const auto &entry : m_dataSets)
        names << entry.first;
    return names;
}

QString ReportData::firstTable(const QString &sql)
{
    const std::vector<Token> tokens = topLevelTokens(sql);
    // Returns the token after the first top-level FROM, or an empty string when there is no FROM
    // or nothing follows it.
    for (size_t i = 0; i + 1 < tokens.size(); ++i)
        if (tokens[i].upper == u"FROM")
            return tokens[i + 1].text;
    return {};
}

QString ReportData::defaultKeyField(const QString &sql)
{
    const std::vector<Token> tokens = topLevelTokens(sql);
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
        if (tokens[i].upper != u"FROM")
            continue;
        // "FROM orders o WHERE" gives o.ID, "FROM orders AS x" gives x.ID, and "FROM orders WHERE"
        // gives orders.ID, because WHERE is a clause word and not an alias.
        QString qualifier = tokens[i + 1].text;
        if (i + 2 < tokens.size()) {
            const Token &after = tokens[i + 2];
            if (after.upper == u"AS" && i + 3 < tokens.size())
                qualifier = tokens[i + 3].text;
            else if (!isClauseWord(after.upper))
                qualifier = after.text;
        }
        return qualifier + QStringLiteral(".ID");
    }
    return {};
}

QString ReportData::statementWithCriteria(const ReportView &view, int idCount)
{
    // With no ids the statement is returned untouched, trailing semicolon included.
    if (idCount <= 0)
        return view.sql;
    QString sql = view.sql.trimmed();
    if (sql.endsWith(u';'))
        sql.chop(1);
    const QString key = view.keyField.isEmpty() ? defaultKeyField(sql) : view.keyField;
    QStringList marks;
    marks.reserve(idCount);
    for (int i = 0; i < idCount; ++i)
        marks << QStringLiteral("?");
    // Three ids give, for example, o.ID IN (?, ?, ?); the values are bound later as parameters.
    return statementWithCondition(sql, QStringLiteral("%1 IN (%2)").arg(key, marks.join(QStringLiteral(", "))));
}

QString ReportData::statementWithCondition(const QString &aSql, const QString &condition)
{
    QString sql = aSql.trimmed();
    if (sql.endsWith(u';'))
        sql.chop(1);
    const std::vector<Token> tokens = topLevelTokens(sql);
    qsizetype whereStart = -1; // just after WHERE
    qsizetype clauseEnd = sql.size();
    bool afterFrom = false;
    // Only the first WHERE after FROM is taken, and the clause ends at the first word from
    // endsWhere.
    for (const Token &token : tokens) {
        if (token.upper == u"FROM")
            afterFrom = true;
        else if (afterFrom && token.upper == u"WHERE" && whereStart < 0)
            whereStart = token.end;
        else if (afterFrom && endsWhere(token.upper)) {
            clauseEnd = token.start;
            break;
        }
    }
    const QString rest = sql.mid(clauseEnd);
    if (whereStart >= 0) {
        const QString existing = sql.mid(whereStart, clauseEnd - whereStart).trimmed();
        // The old condition is bracketed so that an OR inside it keeps its meaning: "SELECT * FROM
        // t WHERE a = 1 OR b = 2 ORDER BY c" with "1 = 0" becomes "SELECT * FROM t WHERE (a = 1 OR
        // b = 2) AND 1 = 0 ORDER BY c".
        return sql.left(whereStart) + QStringLiteral(" (") + existing + QStringLiteral(") AND ") + condition
            + (rest.isEmpty() ? QString() : QStringLiteral(" ") + rest);
    }
    // Without a WHERE the condition goes before the ending clause: "SELECT * FROM t ORDER BY c"
    // becomes "SELECT * FROM t WHERE 1 = 0 ORDER BY c".
    return sql.left(clauseEnd).trimmed() + QStringLiteral(" WHERE ") + condition
        + (rest.isEmpty() ? QString() : QStringLiteral(" ") + rest);
}

bool ReportData::viewHasIdField(const Report &report, const QString &pipeline, SqlConnection *connection) const
{
    // The first view with a matching pipeline decides; an explicit key field counts as an id, and
    // otherwise the first table must exist and have a column named ID in any case.
    for (const ReportView &view : report.views) {
        if (view.pipeline.compare(pipeline, Qt::CaseInsensitive) != 0)
            continue;
        if (!view.keyField.isEmpty())
            return true;
        QString table = firstTable(view.sql);
        table.remove(u'"');
        if (!connection || table.isEmpty() || !connection->tableExists(table))
            return false;
        for (const auto &column : connection->columns(table))
            if (column.first.compare(u"ID", Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
    return false;
}

namespace {

// What a value read keeps in memory, near enough: texts and bytes by their length.
qint64 valueBytes(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        return 32 + static_cast<const QByteArray *>(value.constData())->size();
    case QMetaType::QString:
        return 32 + 2 * static_cast<const QString *>(value.constData())->size();
    default:
        return 32;
    }
}

} // namespace

std::unique_ptr<ReportPipeline> ReportData::readView(const ReportView &view, SqlConnection *connection, ReportRunControl &control)
{
    // A statement that fails the SELECT check is refused before the connection is touched.
    const QString problem = reportSqlProblem(view.sql);
    if (!problem.isEmpty())
        reportRaise(QString::fromUtf8(_STR_ViewNotSelect).arg(view.name, problem));
    QVariantList params;
    for (qint64 id : m_criteria.value(view.pipeline.toLower()))
        params << id;
    // No-rows turns into the condition 1 = 0, so the view still yields its column names but no
    // rows.
    const QString sql = m_noRows.contains(view.pipeline.toLower()) ? statementWithCondition(view.sql, QStringLiteral("1 = 0"))
                                                                   : statementWithCriteria(view, int(params.size()));
    const ReportLimits &limits = control.limits;
    const QString stage = QString::fromUtf8(_STR_ProgressData);
    QElapsedTimer clock;
    clock.start();
    const auto timeUp = [&] { return clock.elapsed() > qint64(limits.viewSeconds) * 1000; };
    const auto tooSlow = [&] { return QString::fromUtf8(_STR_ViewTooSlow).arg(view.name).arg(limits.viewSeconds); };
    QStringList names;
    std::vector<QVariantList> rows;
    // The transaction is only a frame for SET LOCAL and for reading; it is rolled back on every
    // path.
    connection->transactionStart();
    try {
        // the server ends a statement that runs past the reading's time; SQLite is watched from here
        PGconn *pg = postgresHandle(*connection);
        if (pg)
            connection->execDirect(QStringLiteral("SET LOCAL statement_timeout = %1").arg(qint64(limits.viewSeconds) * 1000 + 500));
        SqliteWatch watch(*connection, control, clock);
        // m_rowsRead and m_bytesRead are reset only in open(), so these limits apply to everything
        // one open() reads, across all views.
        const auto counted = [&](const QVariantList &row) {
            if (++m_rowsRead > limits.viewRows)
                reportRaise(QString::fromUtf8(_STR_ViewTooManyRows).arg(limits.viewRows));
            for (const QVariant &value : row)
                m_bytesRead += valueBytes(value);
            if (m_bytesRead > qint64(limits.viewMegabytes) * 1024 * 1024)
                reportRaise(QString::fromUtf8(_STR_ViewTooLarge).arg(limits.viewMegabytes));
            // Progress and the clock are checked once every 256 rows, when the low eight bits of
            // the count are zero.
            if ((m_rowsRead & 255) == 0) {
                control.step(stage, m_rowsRead);
                if (timeUp())
                    reportRaise(tooSlow());
            }
        };
        const auto failed = [&](const QString &failure) {
            control.step(stage, m_rowsRead); // a cancelled reading says so rather than how it failed
            if (timeUp())
                reportRaise(tooSlow());
            reportRaise(QString::fromUtf8(_STR_ViewFailed).arg(view.name, failure));
        };
        // a call on the connection that fails: a cancelled reading says so as well
        const auto onConnection = [&](const auto &call) {
            try {
                return call();
            } catch (const EReportError &) {
                throw;
            } catch (const koException &) {
                control.step(stage, m_rowsRead);
                if (timeUp())
                    reportRaise(tooSlow());
                throw;
            }
        };
        // the rows go to the report as they come where the engine's client reads them
        const SqlPipelineResult direct = onConnection([&] {
            return connection->readDriverRows(sql, params, names, [&](QVariantList &&row) {
                counted(row);
                rows.push_back(std::move(row));
            });
        });
        if (direct.outcome == SqlPipelineResult::StatementFailed)
            failed(direct.error);
        // NotRun means the connection cannot stream rows for this engine, and the rows are read
        // through a QSqlQuery instead.
        if (direct.outcome == SqlPipelineResult::NotRun) {
            QSqlQuery query = onConnection([&] { return connection->select(sql, params); });
            // Declared after the query, so it is destroyed first and the server has the cancel
            // before the query's destructor reads out the remaining rows.
            PgCancelOnLeave cancelOnLeave(pg);
            const QSqlRecord record = query.record();
            for (int i = 0; i < record.count(); ++i)
                names << record.fieldName(i);
            while (query.next()) {
                QVariantList row;
                row.reserve(record.count());
                for (int i = 0; i < record.count(); ++i)
                    row << query.value(i);
                counted(row);
                rows.push_back(std::move(row));
            }
            cancelOnLeave.finished();
            // next() also ends on a failure part-way (an error in a row, an interrupted statement)
            const QSqlError failure = query.lastError();
            // Releases the statement before the rollback below.
            query.finish();
            if (failure.isValid())
                failed(failure.text());
        }
    } catch (const EReportError &) {
        connection->transactionRollback();
        throw;
    } catch (const koException &error) {
        connection->transactionRollback();
        reportRaise(QString::fromUtf8(_STR_ViewFailed).arg(view.name, error.Message()));
    }
    // The rollback on success too keeps the reading free of any change.
    connection->transactionRollback();
    return std::make_unique<ReportPipeline>(view.pipeline, names, std::move(rows));
}

std::unique_ptr<ReportPipeline> ReportData::readDataSet(const QString &name, DataSet *dataSet)
{
    QStringList names;
    for (const FieldDef &def : dataSet->FieldDefs())
        names << def.name;
    std::vector<QVariantList> rows;
    // An inactive data set still gives its column names, with no rows.
    if (dataSet->Active()) {
        rows.reserve(size_t(dataSet->RecordCount()));
        for (int row = 0; row < dataSet->RecordCount(); ++row) {
            QVariantList values;
            values.reserve(names.size());
            for (int field = 0; field < names.size(); ++field)
                values << dataSet->ValueAt(row, field);
            rows.push_back(std::move(values));
        }
    }
    return std::make_unique<ReportPipeline>(name, names, std::move(rows));
}

void ReportData::open(const Report &report, SqlConnection *connection, ReportRunControl *control)
{
    close();
    ReportRunControl standalone;
    // Without a control, a local default one supplies the limits and the cancel state.
    ReportRunControl &run = control ? *control : standalone;
    m_rowsRead = 0;
    m_bytesRead = 0;
    // Data sets go in first, so a view whose pipeline name is already taken by a data set is
    // skipped in the loop below.
    for (auto it = m_dataSets.cbegin(); it != m_dataSets.cend(); ++it)
        if (it.value().second) {
            m_pipelines.push_back(readDataSet(it.value().first, it.value().second));
            // The name cache is cleared after each addition, keeping the rule that pipeline()
            // relies on.
            m_byName.clear();
        }
    for (const ReportView &view : report.views) {
        if (pipeline(view.pipeline))
            continue;
        // A view with no data set to stand in for it needs a connection, or the run fails.
        if (!connection)
            reportRaise(QString::fromUtf8(_STR_ViewFailed).arg(view.name, QString()));
        m_pipelines.push_back(readView(view, connection, run));
        m_byName.clear();
    }
    for (const ReportView &view : report.views) {
        if (view.master.isEmpty())
            continue;
        ReportPipeline *detail = pipeline(view.pipeline);
        ReportPipeline *master = pipeline(view.master);
        if (!master)
            reportRaise(QString::fromUtf8(_STR_ViewUnknownMaster).arg(view.name, view.master));
        const QList<int> masterFields = fieldIndexes(*master, view.masterFields);
        const QList<int> detailFields = fieldIndexes(*detail, view.detailFields);
        if (masterFields.isEmpty() || masterFields.size() != detailFields.size() || masterFields.contains(-1)
            || detailFields.contains(-1))
            reportRaise(QString::fromUtf8(_STR_ViewBadLink).arg(view.name));
        // Walks up the chain of masters; reaching the detail itself would make a cycle, such as A
        // over B over A, and the link is refused.
        for (ReportPipeline *up = master; up; up = up->master())
            if (up == detail)
                reportRaise(QString::fromUtf8(_STR_ViewBadLink).arg(view.name));
        detail->setMaster(master, masterFields, detailFields);
    }
}

void ReportData::close()
{
    m_byName.clear();
    m_pipelines.clear();
}

// Const, yet it fills the cache, so m_byName has to be mutable.
ReportPipeline *ReportData::pipeline(const QString &name) const
{
    // Scripts name pipelines on every row: a name found once is found again by its exact spelling until the
    // pipelines change.
    const auto known = m_byName.constFind(name);
    if (known != m_byName.constEnd())
        return *known;
    for (const auto &pipeline : m_pipelines)
        if (pipeline->name().compare(name, Qt::CaseInsensitive) == 0) {
            // The cache holds at most 1024 spellings, so names that keep changing cannot grow it
            // without bound; misses are never cached.
            if (m_byName.size() < 1024)
                m_byName.insert(name, pipeline.get());
            return pipeline.get();
        }
    return nullptr;
}

// The pointers stay owned by ReportData and are valid until close() or the next open().
QList<ReportPipeline *> ReportData::pipelines() const
{
    QList<ReportPipeline *> result;
    for (const auto &pipeline : m_pipelines)
        result << pipeline.get();
    return result;
}
