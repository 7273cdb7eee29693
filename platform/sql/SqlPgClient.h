#pragma once

#include "SqlClient.h"

#include <QHash>
#include <QSet>

class SqlDialect;
struct pg_conn;
struct pg_result;

// libpq on the connection of Qt's driver: statements sent in pipeline mode, so that the savepoint protecting
// a statement inside a transaction costs no round trip of its own (the values travel as real protocol
// parameters), statements prepared on the server once per connection, and the rows of a table read without
// Qt's per-value conversions.
class SqlPgClient : public SqlClient
{
public:
    SqlPgClient(const SqlDialect &dialect, pg_conn *handle);
    // Gives the connection its former notice receiver back.
    ~SqlPgClient() override;

    // Reads outside transactions only: inside one a failure would spoil it, so those reads go the protected
    // way through Qt.
    bool readRows(const QString &sql, const std::vector<SqlFieldType> &types, const QList<int> &targets,
                  bool exactNumbers, RowBuffer &rows) override;
    SqlPipelineResult run(const QList<QByteArray> &commands, const QString &sql, const QVariantList &params) override;
    // Sends the commands and the query together in pipeline mode, like run.
    SqlPipelineResult readQuery(const QList<QByteArray> &commands, const QString &sql, const QVariantList &params,
                                QList<SqlResultColumn> &columns, RowBuffer &rows) override;
    // Deallocates the prepared statements when the connection is free; when it is busy they stay on the
    // server under names never used again.
    void forgetStatements() override;
    // Reads what a server that ended the connection left in the socket (its last message and the end of the
    // stream), so that a lost connection is seen before a statement is sent into it.
    bool connectionLost(bool insideTransaction, QString &reason) override;

private:
    // Keeps the last words of a server ending the connection (a message of severity FATAL or PANIC that
    // arrives while no command runs); other notices go on to the former receiver.
    static void receiveNotice(void *self, const pg_result *result);

    // The connection when it is free for a command of our own; nullptr while Qt's driver is using it.
    pg_conn *idle() const;
    // What sendPipeline sent: the statement's name (empty when it went unnamed), whether it was prepared in
    // this pipeline, the number of queries (commands, preparation, statement) and whether every part went out.
    // `binary`: the statement's rows come in binary form.
    struct Pipeline {
        QByteArray name;
        bool prepare = false;
        int queries = 0;
        bool sent = false;
        bool binary = false;
    };
    // `binaryResult`: the rows may come in binary form (for a prepared statement whose column types allow it).
    bool sendPipeline(pg_conn *pg, const QList<QByteArray> &commands, const QString &sql, const QVariantList &params,
                      Pipeline &pipe, bool binaryResult = false);
    // Settles what every result of the pipeline settles alike, `index` being the number of its query: the first
    // failure gives the outcome and its error, the statement's preparation is remembered. True for a result of
    // the statement itself while nothing has failed: the caller reads it.
    bool settleResult(const pg_result *result, const Pipeline &pipe, int index, const QString &sql,
                      SqlPipelineResult &out);

    // True when values can be read in binary form on this connection: time stamps travel as integers, and
    // the session's extra_float_digits (which shapes the text of reals) has been read; asked once.
    bool binaryKnown(pg_conn *pg);
    // A table read through COPY: the kinds of its columns and where their values go; what has been seen of
    // the stream.
    struct CopyRead {
        const std::vector<SqlFieldType> &types;
        const QList<int> &targets;
        bool headerSeen = false;
        bool ended = false;
    };
    // Reads the rows of one message of a COPY in binary format; false for data it cannot read.
    bool readCopyMessage(const char *data, int size, CopyRead &read, RowBuffer &rows);

    const SqlDialect &m_dialect;
    pg_conn *m_handle;
    // Statements prepared on the server, by their text; `m_serial` numbers them.
    QHash<QString, QByteArray> m_prepared;
    int m_serial = 0;
    // The prepared statements whose rows are read in binary form.
    QSet<QByteArray> m_binaryResults;
    // The session's extra_float_digits; NoBinary when values are not read in binary form.
    static constexpr int UnknownFloatDigits = -1000, NoBinary = -1001;
    int m_floatDigits = UnknownFloatDigits;
    void (*m_formerReceiver)(void *, const pg_result *) = nullptr;
    void *m_formerArg = nullptr;
    QString m_farewell;
};
