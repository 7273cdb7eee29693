#pragma once

#include "SqlClient.h"

#include "SqlStatementGuard.h"

#include <QHash>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class SqlDialect;
struct sqlite3;
struct sqlite3_stmt;

// The SQLite library on the handle of one connection of Qt's driver: rows read without Qt's per-value
// handling, and statements kept prepared by their text.
class SqlSqliteClient : public SqlClient
{
public:
    SqlSqliteClient(const SqlDialect &dialect, sqlite3 *handle);
    // Held while a long statement lets the program process its events from inside the engine (see
    // SqlStructure::packTable): nothing of the warm-up may touch the engine's connection meanwhile.
    class EngineBusy
    {
    public:
        EngineBusy() { ++s_busy; }
        ~EngineBusy() { --s_busy; }
        EngineBusy(const EngineBusy &) = delete;
        EngineBusy &operator=(const EngineBusy &) = delete;
    };
    // Finalizes the kept statements: SQLite closes a connection only when none of them is left.
    ~SqlSqliteClient() override;

    bool readRows(const QString &sql, const std::vector<SqlFieldType> &types, const QList<int> &targets,
                  bool exactNumbers, RowBuffer &rows) override;
    // Reads the query alone: there are no commands to send with it (NotRun when there are).
    SqlPipelineResult readQuery(const QList<QByteArray> &commands, const QString &sql, const QVariantList &params,
                                QList<SqlResultColumn> &columns, RowBuffer &rows) override;
    SqlPipelineResult readQueryInPlace(const QList<QByteArray> &commands, const QString &sql, SqlParamRefs params,
                                       QList<SqlResultColumn> &columns,
                                       const std::function<void(const QVariant *)> &row) override;
    // Binds the query's values in memory of its own and keeps the query prepared for the next reading of the
    // same text (a report's views are read again on every print), apart from the statements the connection
    // runs, so that whatever the connection runs while the rows are handed on leaves the reading as it is. A
    // reading of a query that is being read already (started while the rows of the first are handed on) gets
    // a statement prepared for it alone.
    SqlPipelineResult readDriverRows(const QString &sql, const QVariantList &params, QStringList &names,
                                     const std::function<void(QVariantList &&)> &row) override;
    // Runs the statement alone: there are no commands to send with it (NotRun when there are).
    SqlPipelineResult run(const QList<QByteArray> &commands, const QString &sql, const QVariantList &params) override;
    SqlPipelineResult runInPlace(const QList<QByteArray> &commands, const QString &sql, SqlParamRefs params) override;
    void forgetStatements() override;
    // The database file moved, deleted or unreadable at its path (checked outside transactions only).
    bool connectionLost(bool insideTransaction, QString &reason) override;
    // Touches the pages of the database file's memory map that the system holds in memory, WarmUpSliceBytes
    // of the file per step, so that the first reading of a table does not pay for it: the first access of a
    // process to each page of a mapped file costs a few microseconds (far more on some virtual machines),
    // which on a table of tens of megabytes was a large part of its first opening. Pages not in memory are
    // left alone (no disk reads); a file without a memory map (on a network share, read-only foreign files)
    // has nothing to do. The step reads under a read transaction of its own, so the file cannot shrink under
    // it.
    bool warmUpStep() override;
    // Through the engine's authorizer, which it asks while it prepares each statement. The authorizer is the
    // client's own, installed once: it asks the guard in scope when there is one. Installing an authorizer
    // expires every prepared statement of the connection (each is prepared again, and so checked, before it next
    // runs); that is done when a guard comes into scope and a kept statement may not have been checked against
    // one like it (prepared with no guard in scope, or under another guard), and only then.
    bool setStatementGuard(const SqlStatementGuard *guard) override;
    static constexpr qint64 WarmUpSliceBytes = qint64(1) << 20;

private:
    struct StatementDeleter
    {
        void operator()(sqlite3_stmt *stmt) const;
    };
    using OwnedStatement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

    // The prepared statement of `sql`, kept for later runs unless `mayKeep` is false or too many are kept
    // (`keep` then false: the caller finalizes it); nullptr for a statement the driver should run.
    sqlite3_stmt *statement(const QString &sql, bool &keep, bool mayKeep = true);
    // The statement of `sql` with `params` bound, ready to step; nullptr when there are commands to send with
    // it, or it does not prepare or bind. `once` owns a statement prepared for this run only.
    sqlite3_stmt *boundStatement(const QList<QByteArray> &commands, const QString &sql, SqlParamRefs params,
                                 OwnedStatement &once);
    bool bindAll(sqlite3_stmt *stmt, SqlParamRefs params);
    // Where the values of a list are (kept in m_refs, whose memory serves every run).
    SqlParamRefs refsOf(const QVariantList &params);
    // The columns of the statement's result, typed by their declared types.
    static void resultColumns(sqlite3_stmt *stmt, QList<SqlResultColumn> &columns);
    struct BoundTexts;
    static bool bindParameter(sqlite3_stmt *stmt, int index, const QVariant &value, BoundTexts &texts);
    void unbind(sqlite3_stmt *stmt);
    // The outcome of a reading whose last step gave rc (the engine's message when it failed); the statement is
    // then reset and unbound for its next run.
    SqlPipelineResult readingEnded(sqlite3_stmt *stmt, int rc);

    // The engine's question about one step of a statement being prepared.
    static int authorize(void *client, int action, const char *arg1, const char *arg2, const char *database,
                         const char *trigger);
    // Makes every prepared statement of the connection be prepared again before it next runs.
    void expireStatements();

    const SqlDialect &m_dialect;
    sqlite3 *m_handle;
    // The guard in scope now (nullptr outside a scope: the system's own statements, which are not held).
    const SqlStatementGuard *m_guard = nullptr;
    // What the statements prepared since they were last expired have been checked against: a guard equal to
    // m_checkedAgainst, unless m_preparedUnguarded (one was prepared with no guard in scope).
    std::optional<SqlStatementGuard> m_checkedAgainst;
    bool m_preparedUnguarded = false;
    static inline int s_busy = 0;
    QHash<QString, sqlite3_stmt *> m_prepared;
    // The kept statements run lately, found again by the storage of their text without hashing it (a caller
    // running the same long statement again and again passes the same text); the key holds that storage.
    struct Recent
    {
        QString sql;
        sqlite3_stmt *stmt = nullptr;
    };
    std::array<Recent, 4> m_recent;
    size_t m_nextRecent = 0;
    void remember(const QString &sql, sqlite3_stmt *stmt);
    // The texts bound to a statement, kept until its bindings are cleared, so the engine reads them in place
    // instead of copying each: ASCII texts one after another in one buffer (its memory kept from run to run),
    // the others as UTF-8 of their own. Bytes are bound in place from the parameters, which live as long.
    struct BoundTexts
    {
        QByteArray ascii;
        qsizetype used = 0;
        std::vector<QByteArray> utf8;
        // Makes room for texts of `chars` characters in all; what was bound before is dropped.
        void prepare(qsizetype chars);
        void clear();
    };
    BoundTexts m_bound;
    std::vector<const QVariant *> m_refs;
    // Where the next warm-up step begins in the database file; -1 when the warm-up is over.
    qint64 m_warmUpOffset = 0;
    // What the warm-up read (kept, so that the reads are not left out).
    unsigned char m_warmUpSum = 0;
    // The queries readDriverRows keeps prepared, by their text (reset and unbound between readings).
    QHash<QString, sqlite3_stmt *> m_readPrepared;
    static constexpr qsizetype MaxReadPrepared = 64;
};
