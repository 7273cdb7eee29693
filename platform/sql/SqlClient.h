#pragma once

#include "SqlSchema.h"

#include "koDataProvider.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <span>
#include <vector>

// The positional parameters of a statement given by where their values are: value i is *params[i]. Each value
// lives at least as long as the call that takes them; none is copied on its way to the engine.
using SqlParamRefs = std::span<const QVariant *const>;

// The outcome of SqlClient::run.
struct SqlPipelineResult
{
    enum Outcome { NotRun, Done, CommandFailed, StatementFailed };
    Outcome outcome = NotRun;
    QString error;         // the engine's text of the failure
    int affected = 0;      // rows the statement changed
    QVariant firstValue;   // first column of the first row the statement returned, if any
};

// A column of a query's result: its name and the dataset type of its declared type (SQLite's declared column
// type, PostgreSQL's type number); `size` is the declared length of a text column (0 when none is declared).
struct SqlResultColumn
{
    QString name;
    FieldType type = FieldType::String;
    int size = 0;
};

// The engine's own client library under Qt's driver, used directly where Qt's general result handling costs
// more than the work itself: reading the rows of a table and running the statements of the hot paths. One
// object per open connection (SqlDialect::createClient makes it), holding that connection's state: the
// statements it keeps prepared. Each method may decline; the connection then goes through Qt, which also
// reports any error.
class SqlClient
{
public:
    virtual ~SqlClient() = default;

    // Reads every row of `sql` (no parameters; a table read selecting each column as the dialect's
    // readColumnSql gives it): value j of a row is the dialect's fromDb(types[j], ...) and goes to
    // row[targets[j]] of a row appended to `rows`. `exactNumbers` as for
    // SqlConnection::select. False (and nothing appended) when it cannot.
    virtual bool readRows(const QString &sql, const std::vector<SqlFieldType> &types, const QList<int> &targets,
                          bool exactNumbers, RowBuffer &rows) = 0;
    // Runs `commands` (without parameters) and then the query `sql` with positional parameters (as for run) and
    // reads all its rows: the columns typed from their declared types (expressions without one on SQLite from
    // the kind of value the engine stores), each value already in its dataset form, into the empty `rows`
    // (its width set to the number of columns). NotRun as for run; `rows` stays empty unless Done.
    virtual SqlPipelineResult readQuery(const QList<QByteArray> &commands, const QString &sql, const QVariantList &params,
                                        QList<SqlResultColumn> &columns, RowBuffer &rows) = 0;
    // Reads the rows of the query `sql` with positional parameters (values already through the dialect's
    // bindValue) and hands each to `row` as it comes, every value as Qt's driver gives it; `names` gets the
    // columns' names as the driver gives them. Nothing is kept of the rows read. NotRun when it cannot (the
    // caller then reads through Qt); StatementFailed with the engine's words, as the driver puts them, when a
    // row cannot be read. `row` may throw; the reading then ends as if it had reached its last row.
    virtual SqlPipelineResult readDriverRows(const QString &sql, const QVariantList &params, QStringList &names,
                                             const std::function<void(QVariantList &&)> &row)
    {
        Q_UNUSED(sql) Q_UNUSED(params) Q_UNUSED(names) Q_UNUSED(row)
        return {};
    }
    // Runs `commands` (without parameters) and then `sql` with positional parameters (`?`, values already
    // through the dialect's bindValue), in one round trip to a server, and stops at the first failure. NotRun
    // when it cannot do that now (the connection is busy, a value of an unusual type, commands on an engine
    // without a server, ...). The connection uses it for every statement on engines that do not protect
    // statements, and for the protected ones (with the savepoint commands) on the others.
    virtual SqlPipelineResult run(const QList<QByteArray> &commands, const QString &sql, const QVariantList &params) = 0;
    // run with the values given by where they are (see SqlParamRefs). By default they are copied into a list
    // for run.
    virtual SqlPipelineResult runInPlace(const QList<QByteArray> &commands, const QString &sql, SqlParamRefs params);
    // readQuery with the values given by where they are, each row handed to `row` instead of kept: value j of
    // the row (one per column of `columns`, valid until the next row) in the form readQuery gives for column
    // j's declared type. A client that hands the rows on as they come settles nothing over all of them: a
    // declared integer beyond 32 bits comes as a 64-bit one in its own row alone, an expression's value as the
    // engine holds it. `row` must not throw. By default the values are copied into a list for readQuery and
    // its rows handed on once all are read.
    virtual SqlPipelineResult readQueryInPlace(const QList<QByteArray> &commands, const QString &sql, SqlParamRefs params,
                                               QList<SqlResultColumn> &columns,
                                               const std::function<void(const QVariant *)> &row);
    // Drops the statements kept prepared; needed after the structure of a table changed.
    virtual void forgetStatements() = 0;
    // True when the connection to the engine is lost (a server that ended it, a database file that is gone or
    // unreadable); `reason` then gets the engine's own words for it, never empty. Asked before statements and
    // after failures, so it must be cheap; inside a transaction (`insideTransaction`) a client may skip checks
    // that cost a system call: there a loss costs the transaction whenever it is seen, and the failure of the
    // statement sent into it is checked in full.
    virtual bool connectionLost(bool insideTransaction, QString &reason) = 0;
    // One short step of the work that makes the first reading of a program run as fast as the later ones, done
    // while the program waits for a person (the connection calls it from the event loop, outside transactions).
    // True while there is more to do.
    virtual bool warmUpStep() { return false; }
    // Has the engine ask `guard` about every statement prepared from now on (nullptr: no longer); false when
    // the engine cannot, and the connection then reads the statements' texts instead. The guard lives as long
    // as it is set.
    virtual bool setStatementGuard(const class SqlStatementGuard *guard)
    {
        Q_UNUSED(guard)
        return false;
    }
};
