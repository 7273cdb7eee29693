#include "SqlPgClient.h"

#include "SqlDialect.h"
#include "SqlPgApi.h"
#include "SqlPgValues.h"

#include "koSqlStrings.h"

#include <QDateTime>
#include <QLocale>
#include <QtEndian>

#include <poll.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int MaxPipelined = 200;

struct ResultDeleter
{
    void operator()(PGresult *result) const { sqlPg().PQclear(result); }
};
using OwnedResult = std::unique_ptr<PGresult, ResultDeleter>;

// The statement with `?` replaced by $1, $2, ...; `?` inside quotes and comments stay. Empty when the
// count differs from `expected` or the text holds dollar quoting, which is left to the driver.
QByteArray numberedPlaceholders(const QString &sql, qsizetype expected)
{
    QString out;
    out.reserve(sql.size() + 16);
    int n = 0;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('$'))
            return {};
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = sql.indexOf(c, i + 1);
            if (end < 0)
                return {};
            out += QStringView(sql).mid(i, end - i + 1);
            i = end;
        } else if (c == QLatin1Char('-') && sql.mid(i, 2) == QLatin1String("--")) {
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            out += QStringView(sql).mid(i, end < 0 ? -1 : end - i + 1);
            i = end < 0 ? sql.size() : end;
        } else if (c == QLatin1Char('/') && sql.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                return {};
            out += QStringView(sql).mid(i, end - i + 2);
            i = end + 1;
        } else if (c == QLatin1Char('?')) {
            out += QLatin1Char('$') + QString::number(++n);
        } else {
            out += c;
        }
    }
    return n == expected ? out.toUtf8() : QByteArray();
}

// The text (or, for bytes, binary) form of a parameter; false for a type left to the driver.
bool parameterBytes(const QVariant &value, QByteArray &bytes, bool &binary, bool &null)
{
    binary = false;
    null = SqlDialect::isNullValue(value);
    if (null)
        return true;
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        bytes = value.toBool() ? "t" : "f";
        return true;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::LongLong:
        bytes = QByteArray::number(value.toLongLong());
        return true;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULongLong:
        bytes = QByteArray::number(value.toULongLong());
        return true;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        bytes = std::isnan(d) ? QByteArray("NaN")
              : std::isinf(d) ? QByteArray(d < 0 ? "-Infinity" : "Infinity")
                              : QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        return true;
    }
    case QMetaType::QString:
        bytes = value.toString().toUtf8();
        return true;
    case QMetaType::QByteArray:
        bytes = value.toByteArray();
        binary = true;
        return true;
    default:
        return false;
    }
}

QVariant firstValue(const PGresult *result)
{
    if (sqlPg().PQntuples(result) < 1 || sqlPg().PQnfields(result) < 1 || sqlPg().PQgetisnull(result, 0, 0))
        return {};
    const QByteArray text(sqlPg().PQgetvalue(result, 0, 0), sqlPg().PQgetlength(result, 0, 0));
    switch (sqlPg().PQftype(result, 0)) {
    case 20: // int8
        return text.toLongLong();
    case 21: // int2
    case 23: // int4
        return text.toInt();
    default:
        return QString::fromUtf8(text);
    }
}

QString errorText(const PGresult *result, PGconn *pg)
{
    const char *message = result ? sqlPg().PQresultErrorMessage(result) : sqlPg().PQerrorMessage(pg);
    return QString::fromUtf8(message).trimmed();
}

// The next result of a pipeline of `queries` queries; null at its sync point or when the connection broke.
// The results of each query end in a null, which moves `index` on to the next query.
OwnedResult nextResult(PGconn *pg, int queries, int &index)
{
    for (;;) {
        OwnedResult result(sqlPg().PQgetResult(pg));
        if (result)
            return sqlPg().PQresultStatus(result.get()) == PGRES_PIPELINE_SYNC ? nullptr : std::move(result);
        if (++index > queries + 1 || sqlPg().PQstatus(pg) != CONNECTION_OK)
            return nullptr;
    }
}

} // namespace

SqlPgClient::SqlPgClient(const SqlDialect &dialect, PGconn *handle) : m_dialect(dialect), m_handle(handle)
{
    m_formerReceiver = sqlPg().PQsetNoticeReceiver(m_handle, &SqlPgClient::receiveNotice, this);
}

SqlPgClient::~SqlPgClient()
{
    sqlPg().PQsetNoticeReceiver(m_handle, m_formerReceiver, m_formerArg);
}

void SqlPgClient::receiveNotice(void *self, const PGresult *result)
{
    auto *client = static_cast<SqlPgClient *>(self);
    const QByteArray severity = sqlPg().PQresultErrorField(result, PG_DIAG_SEVERITY_NONLOCALIZED);
    if (severity == "FATAL" || severity == "PANIC") {
        client->m_farewell = QString::fromUtf8(sqlPg().PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY)).trimmed();
        return;
    }
    if (client->m_formerReceiver)
        client->m_formerReceiver(client->m_formerArg, result);
}

bool SqlPgClient::connectionLost(bool insideTransaction, QString &reason)
{
    PGconn *pg = m_handle;
    if (!pg)
        return false;
    // Inside a transaction a loss costs the transaction whenever it is seen, so the statement's own failure
    // tells it; the system call per statement is saved there.
    if (insideTransaction && sqlPg().PQstatus(pg) == CONNECTION_OK)
        return false;
    // What is readable is taken into libpq's buffer (where Qt's driver finds it as well, should it belong to
    // a command of its own); the end of the stream marks the connection lost. A closing server's message
    // comes first: parsed while no command runs, it goes to receiveNotice.
    for (int i = 0; i < 4 && sqlPg().PQstatus(pg) == CONNECTION_OK; ++i) {
        pollfd socket{sqlPg().PQsocket(pg), POLLIN, 0};
        if (socket.fd < 0 || poll(&socket, 1, 0) <= 0)
            break;
        if (!sqlPg().PQconsumeInput(pg))
            break;
        sqlPg().PQisBusy(pg);
    }
    // A command that failed with severity FATAL (or PANIC) was the server ending the session; the end of the
    // stream follows once its process has finished, which is waited for a moment.
    const QByteArray last = sqlPg().PQerrorMessage(pg);
    if (sqlPg().PQstatus(pg) == CONNECTION_OK && (last.startsWith("FATAL") || last.startsWith("PANIC"))) {
        pollfd socket{sqlPg().PQsocket(pg), POLLIN, 0};
        if (socket.fd >= 0 && poll(&socket, 1, 1000) > 0)
            sqlPg().PQconsumeInput(pg);
        if (sqlPg().PQstatus(pg) == CONNECTION_OK) {
            reason = QString::fromUtf8(last).section(QLatin1Char('\n'), 0, 0).trimmed();
            return true;
        }
    }
    if (sqlPg().PQstatus(pg) == CONNECTION_OK)
        return false;
    reason = m_farewell;
    const QString library = QString::fromUtf8(sqlPg().PQerrorMessage(pg)).trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
    if (!library.isEmpty() && !reason.contains(library))
        reason = reason.isEmpty() ? library : reason + QStringLiteral("; ") + library;
    if (reason.isEmpty())
        reason = QString::fromUtf8(_STR_ConnectionClosedByServer);
    return true;
}

// Free means: no command running, no results left unread (a query Qt still streams), no pipeline open.
PGconn *SqlPgClient::idle() const
{
    PGconn *pg = m_handle;
    if (!pg || sqlPg().PQstatus(pg) != CONNECTION_OK || sqlPg().PQpipelineStatus(pg) != PQ_PIPELINE_OFF || sqlPg().PQisBusy(pg))
        return nullptr;
    const PGTransactionStatusType state = sqlPg().PQtransactionStatus(pg);
    return state == PQTRANS_IDLE || state == PQTRANS_INTRANS ? pg : nullptr;
}

// Sends the commands and the statement in one pipeline ending in a sync point. False when nothing could be
// sent; otherwise pipe.sent tells whether every part went out.
bool SqlPgClient::sendPipeline(PGconn *pg, const QList<QByteArray> &commands, const QString &sql,
                               const QVariantList &params, Pipeline &pipe, bool binaryResult)
{
    // A statement prepared before is known by its text; others get their placeholders numbered.
    pipe.name = m_prepared.value(sql);
    pipe.binary = binaryResult && !pipe.name.isEmpty() && m_binaryResults.contains(pipe.name) && binaryKnown(pg);
    QByteArray statement;
    if (pipe.name.isEmpty()) {
        statement = numberedPlaceholders(sql, params.size());
        if (statement.isEmpty())
            return false;
    }
    const int n = int(params.size());
    std::vector<QByteArray> bytes(n);
    std::vector<const char *> values(n);
    std::vector<int> lengths(n), formats(n);
    for (int i = 0; i < n; ++i) {
        bool binary, null;
        if (!parameterBytes(params[i], bytes[i], binary, null))
            return false;
        values[i] = null ? nullptr : bytes[i].constData();
        lengths[i] = int(bytes[i].size());
        formats[i] = binary ? 1 : 0;
    }
    // Entering pipeline mode fails while the driver still has results to read (a query not read to its end).
    if (!sqlPg().PQenterPipelineMode(pg))
        return false;

    // The statement is prepared on the server the first time, so that it is parsed and planned only once; a
    // bounded number are kept, the rest go unnamed.
    pipe.prepare = pipe.name.isEmpty() && m_prepared.size() < MaxPipelined;
    if (pipe.prepare)
        pipe.name = "ko_pipe_" + QByteArray::number(++m_serial);
    pipe.queries = int(commands.size()) + (pipe.prepare ? 2 : 1);

    bool sent = true;
    for (const QByteArray &command : commands)
        sent = sent && sqlPg().PQsendQueryParams(pg, command.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    if (pipe.prepare)
        sent = sent && sqlPg().PQsendPrepare(pg, pipe.name.constData(), statement.constData(), n, nullptr);
    if (pipe.name.isEmpty())
        sent = sent && sqlPg().PQsendQueryParams(pg, statement.constData(), n, nullptr, values.data(), lengths.data(), formats.data(), 0);
    else
        sent = sent && sqlPg().PQsendQueryPrepared(pg, pipe.name.constData(), n, values.data(), lengths.data(), formats.data(),
                                           pipe.binary ? 1 : 0);
    sent = sent && sqlPg().PQpipelineSync(pg);
    pipe.sent = sent;
    return true;
}

bool SqlPgClient::settleResult(const PGresult *result, const Pipeline &pipe, int index, const QString &sql,
                               SqlPipelineResult &out)
{
    const ExecStatusType status = sqlPg().PQresultStatus(result);
    const bool isPrepare = pipe.prepare && index == pipe.queries - 2;
    const bool isStatement = index == pipe.queries - 1;
    if (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE) {
        if (out.outcome == SqlPipelineResult::NotRun) {
            out.outcome = isStatement || isPrepare ? SqlPipelineResult::StatementFailed : SqlPipelineResult::CommandFailed;
            out.error = errorText(result, m_handle);
        }
        return false;
    }
    if (isPrepare && status == PGRES_COMMAND_OK)
        m_prepared.insert(sql, pipe.name);
    return isStatement && out.outcome == SqlPipelineResult::NotRun;
}

SqlPipelineResult SqlPgClient::run(const QList<QByteArray> &commands, const QString &sql, const QVariantList &params)
{
    PGconn *pg = idle();
    if (!pg)
        return {};
    Pipeline pipe;
    if (!sendPipeline(pg, commands, sql, params, pipe))
        return {};
    const bool sent = pipe.sent;
    SqlPipelineResult out;
    if (!sent) {
        out.outcome = SqlPipelineResult::CommandFailed;
        out.error = errorText(nullptr, pg);
    }

    // One result (then a null) per query sent, then the sync point. After a failure the rest come back as
    // aborted; each query's result is read in order.
    int index = 0;
    bool rowSeen = false;
    while (sent) {
        const OwnedResult result = nextResult(pg, pipe.queries, index);
        if (!result)
            break;
        if (!settleResult(result.get(), pipe, index, sql, out))
            continue;
        const ExecStatusType status = sqlPg().PQresultStatus(result.get());
        if (status == PGRES_SINGLE_TUPLE) {
            if (!rowSeen)
                out.firstValue = firstValue(result.get()); // the statement's further rows and its end follow
            rowSeen = true;
        } else if (status != PGRES_PIPELINE_ABORTED) {
            out.outcome = SqlPipelineResult::Done;
            out.affected = QByteArray(sqlPg().PQcmdTuples(result.get())).toInt();
            if (!rowSeen)
                out.firstValue = firstValue(result.get());
        }
    }
    sqlPg().PQexitPipelineMode(pg);
    if (out.outcome == SqlPipelineResult::NotRun) {
        // Nothing failed and nothing came back: the connection broke.
        out.outcome = SqlPipelineResult::CommandFailed;
        out.error = errorText(nullptr, pg);
    }
    return out;
}

void SqlPgClient::forgetStatements()
{
    if (PGconn *pg = idle()) {
        for (const QByteArray &name : std::as_const(m_prepared))
            sqlPg().PQclear(sqlPg().PQexec(pg, ("DEALLOCATE " + name).constData()));
    }
    m_prepared.clear();
    m_binaryResults.clear();
}

namespace {

// The start of a COPY in binary format: its signature, a flags word and the length of a header extension.
constexpr char CopySignature[] = "PGCOPY\n\377\r\n";
constexpr int CopyHeaderSize = 19;

} // namespace

// What a COPY in binary format sends: a header, then per row the number of fields and each field as its
// length (-1 for NULL) and its bytes, then -1 for the end. The server sends each row in a message of its
// own, the header before the first one.
bool SqlPgClient::readCopyMessage(const char *data, int size, CopyRead &read, RowBuffer &rows)
{
    const char *end = data + size;
    if (!read.headerSeen) {
        if (size < CopyHeaderSize || memcmp(data, CopySignature, sizeof CopySignature) != 0)
            return false;
        const qint32 extension = qFromBigEndian<qint32>(data + 15);
        if (extension < 0 || extension > size - CopyHeaderSize)
            return false;
        data += CopyHeaderSize + extension;
        read.headerSeen = true;
    }
    const int columns = int(read.types.size());
    while (data < end) {
        if (end - data < 2)
            return false;
        const qint16 fields = qFromBigEndian<qint16>(data);
        data += 2;
        if (fields == -1) {
            read.ended = true;
            return data == end;
        }
        if (fields != columns)
            return false;
        QVariant *row = rows.Add();
        for (int j = 0; j < columns; ++j) {
            if (end - data < 4)
                return false;
            const qint32 length = qFromBigEndian<qint32>(data);
            data += 4;
            if (length == -1)
                continue;
            if (length < 0 || end - data < length
                || !SqlPgValues::fromTableBinary(m_dialect, read.types[j], data, length, m_floatDigits,
                                                 row[read.targets[j]]))
                return false;
            data += length;
        }
    }
    return true;
}

// The rows come through COPY in binary format: the server skips writing every value as text and the client
// reading it back, and each row can be converted as it arrives, while the server is still producing the
// next ones (a SELECT's rows are kept by libpq until the last one has come).
// Amounts come as their exact text whatever `exactNumbers` says (SqlPgDialect::readColumnSql).
bool SqlPgClient::readRows(const QString &sql, const std::vector<SqlFieldType> &types, const QList<int> &targets,
                           bool, RowBuffer &rows)
{
    PGconn *pg = idle();
    if (!pg || sqlPg().PQtransactionStatus(pg) != PQTRANS_IDLE || targets.size() != qsizetype(types.size()) || !binaryKnown(pg))
        return false;
    const QByteArray copy = "COPY (" + sql.toUtf8() + ") TO STDOUT (FORMAT binary)";
    if (!sqlPg().PQsendQuery(pg, copy.constData()))
        return false;
    const size_t first = rows.Count();
    bool ok;
    {
        const OwnedResult start(sqlPg().PQgetResult(pg));
        ok = start && sqlPg().PQresultStatus(start.get()) == PGRES_COPY_OUT;
    }
    if (ok) {
        CopyRead read{types, targets};
        char *buffer = nullptr;
        int size;
        // After a row it cannot read, the rest of the data is still taken, so that the connection is free.
        while ((size = sqlPg().PQgetCopyData(pg, &buffer, 0)) > 0) {
            ok = ok && readCopyMessage(buffer, size, read, rows);
            sqlPg().PQfreemem(buffer);
        }
        ok = ok && size == -1 && read.ended;
    }
    // The command's own result (its failure, should the query fail half way), then the end of its results.
    while (const OwnedResult result{sqlPg().PQgetResult(pg)})
        ok = ok && sqlPg().PQresultStatus(result.get()) == PGRES_COMMAND_OK;
    if (!ok)
        rows.Truncate(first);
    return ok;
}

bool SqlPgClient::binaryKnown(PGconn *pg)
{
    if (m_floatDigits != UnknownFloatDigits)
        return m_floatDigits != NoBinary;
    // Time stamps travel as integers on every server since version 10; before, a build option decided.
    const char *integerTimes = sqlPg().PQparameterStatus(pg, "integer_datetimes");
    if (!integerTimes || qstrcmp(integerTimes, "on") != 0) {
        m_floatDigits = NoBinary;
        return false;
    }
    // Asked again next time when the question fails (a connection being lost).
    const OwnedResult result(sqlPg().PQexec(pg, "SELECT current_setting('extra_float_digits')"));
    if (!result || sqlPg().PQresultStatus(result.get()) != PGRES_TUPLES_OK || sqlPg().PQntuples(result.get()) != 1)
        return false;
    m_floatDigits = std::atoi(sqlPg().PQgetvalue(result.get(), 0, 0));
    return true;
}

namespace {

// True when every column of the result can be read in binary form.
bool binaryReadable(const PGresult *result)
{
    for (int j = 0; j < sqlPg().PQnfields(result); ++j)
        if (!SqlPgValues::binaryReadable(sqlPg().PQftype(result, j)))
            return false;
    return true;
}

void readResult(const PGresult *result, bool binary, int floatDigits, QList<SqlResultColumn> &columns,
                RowBuffer &rows)
{
    const int count = sqlPg().PQnfields(result);
    columns.clear();
    std::vector<Oid> types(count);
    for (int j = 0; j < count; ++j) {
        SqlResultColumn column;
        column.name = QString::fromUtf8(sqlPg().PQfname(result, j));
        types[j] = sqlPg().PQftype(result, j);
        column.type = SqlPgValues::columnType(types[j], sqlPg().PQfmod(result, j), column.size);
        columns << column;
    }
    if (rows.Count() == 0)
        rows.SetWidth(count);
    const int tuples = sqlPg().PQntuples(result);
    for (int r = 0; r < tuples; ++r) {
        QVariant *row = rows.Add();
        for (int j = 0; j < count; ++j) {
            if (sqlPg().PQgetisnull(result, r, j))
                continue;
            const char *value = sqlPg().PQgetvalue(result, r, j);
            const int length = sqlPg().PQgetlength(result, r, j);
            row[j] = binary ? SqlPgValues::fromBinary(types[j], value, length, floatDigits)
                            : SqlPgValues::fromText(columns[j].type, value, length);
        }
    }
}

} // namespace

SqlPipelineResult SqlPgClient::readQuery(const QList<QByteArray> &commands, const QString &sql, const QVariantList &params,
                                         QList<SqlResultColumn> &columns, RowBuffer &rows)
{
    PGconn *pg = idle();
    if (!pg)
        return {};
    Pipeline pipe;
    if (!sendPipeline(pg, commands, sql, params, pipe, true))
        return {};
    const bool sent = pipe.sent;
    SqlPipelineResult out;
    if (!sent) {
        out.outcome = SqlPipelineResult::CommandFailed;
        out.error = errorText(nullptr, pg);
    }

    // Qt's driver reads a forward-only query row by row; libpq (15) leaves that mode set for the first query of
    // the next pipeline, whose rows then come one result each before the statement's last result. Both forms
    // are read, here and in run().
    int index = 0;
    bool typesSeen = pipe.binary || pipe.name.isEmpty();
    while (sent) {
        const OwnedResult result = nextResult(pg, pipe.queries, index);
        if (!result)
            break;
        if (!settleResult(result.get(), pipe, index, sql, out))
            continue;
        const ExecStatusType status = sqlPg().PQresultStatus(result.get());
        if ((status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK) && !typesSeen) {
            // A prepared statement's result keeps its column types, so once they are all known to read alike
            // in binary form, its later runs get their rows so.
            typesSeen = true;
            if (binaryReadable(result.get()))
                m_binaryResults.insert(pipe.name);
        }
        if (status == PGRES_SINGLE_TUPLE) {
            // one row of many; the last result of the statement follows
            readResult(result.get(), pipe.binary, m_floatDigits, columns, rows);
        } else if (status == PGRES_TUPLES_OK) {
            out.outcome = SqlPipelineResult::Done;
            readResult(result.get(), pipe.binary, m_floatDigits, columns, rows);
        } else if (status == PGRES_COMMAND_OK) {
            out.outcome = SqlPipelineResult::Done; // a statement that returns no rows
            columns.clear();
        }
    }
    sqlPg().PQexitPipelineMode(pg);
    if (out.outcome != SqlPipelineResult::Done)
        rows.Clear();
    if (out.outcome == SqlPipelineResult::NotRun) {
        out.outcome = SqlPipelineResult::CommandFailed;
        out.error = errorText(nullptr, pg);
    }
    return out;
}
