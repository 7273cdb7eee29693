// Rows of an SQLite table read with the SQLite library directly, for opening tables of many rows.
#include "SqlDialect.h"

#include <QSqlDatabase>
#include <QSqlDriver>

#include <sqlite3.h>

#include <memory>

namespace {

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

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

bool SqliteDialect::readRows(const QSqlDatabase &db, const QString &sql, const std::vector<SqlFieldType> &types,
                             const QList<int> &targets, int width, bool, std::vector<QVariantList> &rows) const
{
    sqlite3 *handle = sqliteHandle(db);
    if (!handle)
        return false;
    sqlite3_stmt *raw = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &raw, nullptr) != SQLITE_OK)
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
                out = fromDb(types[j], columnValue(raw, j));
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

constexpr int MaxPrepared = 200;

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

SqlPipelineResult SqliteDialect::runPipelined(const QSqlDatabase &db, const QList<QByteArray> &commands, const QString &sql,
                                              const QVariantList &params) const
{
    sqlite3 *handle = sqliteHandle(db);
    if (!handle || !commands.isEmpty())
        return {};
    // A statement is prepared once and kept (SQLite prepares it again by itself when a table changes); a
    // bounded number are kept, the rest are prepared for the one run.
    sqlite3_stmt *stmt = static_cast<sqlite3_stmt *>(m_prepared.value(sql));
    std::unique_ptr<sqlite3_stmt, StatementDeleter> once;
    if (!stmt) {
        const QByteArray text = sql.toUtf8();
        const char *tail = nullptr;
        if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &stmt, &tail) != SQLITE_OK || !stmt)
            return {}; // Qt's driver reports the error
        if (tail && QByteArray(tail).trimmed().size() > 0) { // several statements: left to the driver
            sqlite3_finalize(stmt);
            return {};
        }
        if (m_prepared.size() < MaxPrepared)
            m_prepared.insert(sql, stmt);
        else
            once.reset(stmt);
    }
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
        out.affected = sqlite3_changes(handle);
        out.firstValue = qint64(sqlite3_last_insert_rowid(handle));
    } else {
        out.outcome = SqlPipelineResult::StatementFailed;
        out.error = QString::fromUtf8(sqlite3_errmsg(handle));
    }
    // Reset at once, so that the statement holds no lock on the file between runs.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return out;
}

void SqliteDialect::forgetPipelined(const QSqlDatabase &) const
{
    for (void *stmt : std::as_const(m_prepared))
        sqlite3_finalize(static_cast<sqlite3_stmt *>(stmt));
    m_prepared.clear();
}
