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
