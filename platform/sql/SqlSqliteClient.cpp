#include "SqlSqliteClient.h"

#include "SqlDialect.h"
#include "koSqlStrings.h"

#include <sqlite3.h>

#include <memory>

namespace {

constexpr int MaxPrepared = 200;

struct StatementDeleter
{
    void operator()(sqlite3_stmt *stmt) const { sqlite3_finalize(stmt); }
};

QString columnText(sqlite3_stmt *stmt, int column)
{
    const char *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt, column));
}

// A column's value in the form Qt's SQLite driver gives it (64-bit integer, double, text, bytes), so that
// fromDb treats it the same. Reals come as doubles whatever the precision asked: the shortest text of a
// double keeps every digit, SQLite's own text of it does not.
QVariant columnValue(sqlite3_stmt *stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, column);
    case SQLITE_BLOB: {
        const char *data = static_cast<const char *>(sqlite3_column_blob(stmt, column));
        return QByteArray(data, sqlite3_column_bytes(stmt, column));
    }
    case SQLITE_NULL:
        return {};
    default:
        return columnText(stmt, column);
    }
}

} // namespace

SqlSqliteClient::SqlSqliteClient(const SqlDialect &dialect, sqlite3 *handle) : m_dialect(dialect), m_handle(handle)
{
}

SqlSqliteClient::~SqlSqliteClient()
{
    forgetStatements();
}

bool SqlSqliteClient::readRows(const QString &sql, const std::vector<SqlFieldType> &types, const QList<int> &targets,
                               int width, bool, std::vector<QVariantList> &rows)
{
    sqlite3_stmt *raw = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_handle, text.constData(), int(text.size()), &raw, nullptr) != SQLITE_OK)
        return false;
    const std::unique_ptr<sqlite3_stmt, StatementDeleter> stmt(raw);
    const int columns = int(types.size());
    if (sqlite3_column_count(raw) != columns || targets.size() != columns)
        return false;
    const size_t first = rows.size();
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        QVariantList row(width);
        for (int j = 0; j < columns; ++j) {
            QVariant &out = row[targets[j]];
            const int kind = sqlite3_column_type(raw, j);
            // The common kinds go straight into their final form; the rest through fromDb.
            if (kind == SQLITE_INTEGER && (types[j] == SqlFieldType::Integer || types[j] == SqlFieldType::AutoInc))
                out = int(sqlite3_column_int64(raw, j));
            else if (kind == SQLITE_TEXT && (types[j] == SqlFieldType::String || types[j] == SqlFieldType::Char))
                out = columnText(raw, j);
            else if (kind != SQLITE_NULL)
                out = m_dialect.fromDb(types[j], columnValue(raw, j));
        }
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        rows.resize(first);
        return false;
    }
    return true;
}

namespace {

// Binds one parameter the way Qt's SQLite driver does; false for a type left to the driver.
bool bindParameter(sqlite3_stmt *stmt, int index, const QVariant &value)
{
    if (SqlDialect::isNullValue(value))
        return sqlite3_bind_null(stmt, index) == SQLITE_OK;
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(stmt, index, value.toLongLong()) == SQLITE_OK;
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(stmt, index, value.toDouble()) == SQLITE_OK;
    case QMetaType::QString: {
        const QString text = value.toString();
        return sqlite3_bind_text16(stmt, index, text.utf16(), int(text.size() * sizeof(QChar)), SQLITE_TRANSIENT)
               == SQLITE_OK;
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob(stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    default:
        return false;
    }
}

} // namespace

// A statement is prepared once and kept (SQLite prepares it again by itself when a table changes); a bounded
// number are kept, the rest are prepared for the one run (`keep` false: the caller finalizes it). nullptr for
// a statement the driver should run (it also reports the error of one that does not prepare).
sqlite3_stmt *SqlSqliteClient::statement(const QString &sql, bool &keep)
{
    keep = true;
    if (sqlite3_stmt *kept = m_prepared.value(sql))
        return kept;
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(m_handle, text.constData(), int(text.size()), &stmt, &tail) != SQLITE_OK || !stmt)
        return nullptr;
    if (tail && QByteArray(tail).trimmed().size() > 0) { // several statements
        sqlite3_finalize(stmt);
        return nullptr;
    }
    keep = m_prepared.size() < MaxPrepared;
    if (keep)
        m_prepared.insert(sql, stmt);
    return stmt;
}

SqlPipelineResult SqlSqliteClient::run(const QList<QByteArray> &commands, const QString &sql, const QVariantList &params)
{
    if (!commands.isEmpty())
        return {};
    bool keep = true;
    sqlite3_stmt *stmt = statement(sql, keep);
    if (!stmt)
        return {};
    std::unique_ptr<sqlite3_stmt, StatementDeleter> once(keep ? nullptr : stmt);
    if (sqlite3_bind_parameter_count(stmt) != params.size())
        return {};
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    for (int i = 0; i < params.size(); ++i) {
        if (!bindParameter(stmt, i + 1, params[i])) {
            sqlite3_clear_bindings(stmt);
            return {};
        }
    }
    SqlPipelineResult out;
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
        out.outcome = SqlPipelineResult::Done;
        out.affected = sqlite3_changes(m_handle);
        out.firstValue = qint64(sqlite3_last_insert_rowid(m_handle));
    } else {
        out.outcome = SqlPipelineResult::StatementFailed;
        out.error = QString::fromUtf8(sqlite3_errmsg(m_handle));
    }
    // Reset at once, so that the statement holds no lock on the file between runs.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return out;
}

void SqlSqliteClient::forgetStatements()
{
    for (sqlite3_stmt *stmt : std::as_const(m_prepared))
        sqlite3_finalize(stmt);
    m_prepared.clear();
}

bool SqlSqliteClient::connectionLost(bool insideTransaction, QString &reason)
{
    if (insideTransaction || !m_handle)
        return false;
    // SQLite keeps reading an open file that was moved, deleted or made unreachable, and fails only when it
    // needs a file of its own next to it (a journal); the file at the connection's path tells at once.
    int moved = 0;
    if (sqlite3_file_control(m_handle, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || !moved)
        return false;
    reason = QString::fromUtf8(_STR_DatabaseFileMissing).arg(QString::fromUtf8(sqlite3_db_filename(m_handle, "main")));
    return true;
}
