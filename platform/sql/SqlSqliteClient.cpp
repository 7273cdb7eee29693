#include "SqlSqliteClient.h"

#include "SqlStatementGuard.h"

#include "SqlDialect.h"
#include "SqlSqliteDialect.h"
#include "koSqlStrings.h"

#include <QDateTime>
#include <QScopeGuard>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

constexpr int MaxPrepared = 200;

QString columnText(sqlite3_stmt *stmt, int column)
{
    const char *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt, column));
}

// Whether the bytes are ASCII only (then they are valid UTF-8 and decode to the same characters by any
// decoder).
bool isAscii(const char *bytes, qsizetype size)
{
    unsigned char all = 0;
    for (qsizetype i = 0; i < size; ++i)
        all |= static_cast<unsigned char>(bytes[i]);
    return all < 0x80;
}

// A text of the driver's form (see driverValue) from the UTF-8 bytes SQLite holds for the column.
QString driverText(sqlite3_stmt *stmt, int column, const char *text, qsizetype size)
{
    if (isAscii(text, size))
        return QString::fromLatin1(text, size);
    const QByteArrayView bytes(text, size);
    if (!bytes.startsWith("\xEF\xBB\xBF") && bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    return QString(static_cast<const QChar *>(sqlite3_column_text16(stmt, column)),
                   sqlite3_column_bytes16(stmt, column) / qsizetype(sizeof(QChar)));
}

// The short texts of one column read lately (marks, codes, flags repeat from row to row), each decoded once
// and then shared by the rows that hold it. A column whose short texts seldom repeat stops being looked up.
// Texts are decoded as the driver decodes them, or (`asUtf8`) as plain UTF-8, as the typed readings do.
class ShortTexts
{
public:
    static constexpr qsizetype MostBytes = 15;

    explicit ShortTexts(bool asUtf8 = false) : m_asUtf8(asUtf8) {}

    // The text of `size` (at most MostBytes) bytes, from the cache or decoded and kept.
    QString text(sqlite3_stmt *stmt, int column, const char *bytes, qsizetype size)
    {
        if (m_lookups >= Trial && m_hits < m_lookups / 2)
            return decode(stmt, column, bytes, size);
        ++m_lookups;
        for (int i = 0; i < m_filled; ++i) {
            const Entry &entry = m_entries[size_t(i)];
            if (entry.size == size && std::memcmp(entry.bytes, bytes, size_t(size)) == 0) {
                ++m_hits;
                return entry.text;
            }
        }
        Entry &entry = m_entries[size_t(m_next)];
        m_next = (m_next + 1) % Entries;
        m_filled = std::max(m_filled, m_next == 0 ? Entries : m_next);
        std::memcpy(entry.bytes, bytes, size_t(size));
        entry.size = size;
        entry.text = decode(stmt, column, bytes, size);
        return entry.text;
    }

private:
    static constexpr int Entries = 8;
    static constexpr qint64 Trial = 64; // lookups before a column's hits are judged
    struct Entry
    {
        char bytes[MostBytes];
        qsizetype size = 0;
        QString text;
    };
    QString decode(sqlite3_stmt *stmt, int column, const char *bytes, qsizetype size) const
    {
        return m_asUtf8 ? QString::fromUtf8(bytes, size) : driverText(stmt, column, bytes, size);
    }

    bool m_asUtf8;
    std::array<Entry, Entries> m_entries;
    int m_next = 0;
    int m_filled = 0;
    qint64 m_lookups = 0;
    qint64 m_hits = 0;
};

// A column's value exactly as Qt's SQLite driver gives it: whole numbers as qlonglong, other numbers as
// double, texts as QString (as SQLite converts them to UTF-16; valid UTF-8 without a byte order mark comes out
// the same from Qt's faster decoder), bytes as QByteArray (a zero-length one, which SQLite hands out as no
// data, as a null QByteArray) and NULL as a null QString. The value is read through the column's
// sqlite3_value: one call into the statement per column instead of one per property (the connection is used
// by one thread only, so the value needs no protection). Short texts come through `shortTexts`, the column's
// cache, where there is one.
QVariant driverValue(sqlite3_stmt *stmt, int column, ShortTexts *shortTexts = nullptr)
{
    sqlite3_value *value = sqlite3_column_value(stmt, column);
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_value_int64(value));
    case SQLITE_FLOAT:
        return sqlite3_value_double(value);
    case SQLITE_BLOB: {
        const char *data = static_cast<const char *>(sqlite3_value_blob(value));
        return QByteArray(data, sqlite3_value_bytes(value));
    }
    case SQLITE_NULL: {
        static const QVariant nullText{QMetaType::fromType<QString>()};
        return nullText;
    }
    default: {
        const char *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
        const qsizetype size = sqlite3_value_bytes(value);
        if (shortTexts && size > 0 && size <= ShortTexts::MostBytes)
            return shortTexts->text(stmt, column, text, size);
        return driverText(stmt, column, text, size);
    }
    }
}

// A column's value in the form fromDb takes: the driver's, with texts decoded from UTF-8 and NULL as no value.
// Reals come as doubles whatever the precision asked: the shortest text of a double keeps every digit,
// SQLite's own text of it does not.
QVariant columnValue(sqlite3_stmt *stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_TEXT:
        return columnText(stmt, column);
    default:
        return driverValue(stmt, column);
    }
}

} // namespace

void SqlSqliteClient::StatementDeleter::operator()(sqlite3_stmt *stmt) const
{
    sqlite3_finalize(stmt);
}

SqlSqliteClient::SqlSqliteClient(const SqlDialect &dialect, sqlite3 *handle) : m_dialect(dialect), m_handle(handle)
{
    // Statements prepared before (by the driver while it opened the database) were checked by nothing.
    expireStatements();
}

SqlSqliteClient::~SqlSqliteClient()
{
    forgetStatements();
    // The handle may outlive the client (the driver closes it later): nothing may ask the client then.
    sqlite3_set_authorizer(m_handle, nullptr, nullptr);
}

bool SqlSqliteClient::readRows(const QString &sql, const std::vector<SqlFieldType> &types, const QList<int> &targets,
                               bool, RowBuffer &rows)
{
    sqlite3_stmt *raw = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_handle, text.constData(), int(text.size()), &raw, nullptr) != SQLITE_OK)
        return false;
    const OwnedStatement stmt(raw);
    const int columns = int(types.size());
    if (sqlite3_column_count(raw) != columns || targets.size() != columns)
        return false;
    const size_t first = rows.Count();
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        QVariant *row = rows.Add();
        for (int j = 0; j < columns; ++j) {
            QVariant &out = row[targets[j]];
            const int kind = sqlite3_column_type(raw, j);
            // The common kinds go straight into their final form; the rest through fromDb.
            if (kind == SQLITE_INTEGER && (types[j] == SqlFieldType::Integer || types[j] == SqlFieldType::AutoInc)) {
                // A value beyond 32 bits (a file from outside) stays as it is, for its reader to refuse: cut to
                // 32 bits it would become another, valid-looking number.
                const qint64 value = sqlite3_column_int64(raw, j);
                out = value == qint64(int(value)) ? QVariant(int(value)) : QVariant(qlonglong(value));
            }
            else if (kind == SQLITE_TEXT && (types[j] == SqlFieldType::String || types[j] == SqlFieldType::Char))
                out = columnText(raw, j);
            else if (kind == SQLITE_TEXT && types[j] == SqlFieldType::DateTime)
                out = SqlDialect::dateTimeFromText(reinterpret_cast<const char *>(sqlite3_column_text(raw, j)),
                                                   sqlite3_column_bytes(raw, j));
            else if (kind != SQLITE_NULL)
                out = m_dialect.fromDb(types[j], columnValue(raw, j));
        }
    }
    if (rc != SQLITE_DONE) {
        rows.Truncate(first);
        return false;
    }
    return true;
}

namespace {

// The characters of all texts among `params`.
qsizetype textChars(const QVariantList &params)
{
    qsizetype chars = 0;
    for (const QVariant &value : params)
        if (value.data_ptr().typeId() == QMetaType::QString)
            chars += static_cast<const QString *>(value.constData())->size();
    return chars;
}

qsizetype textChars(SqlParamRefs params)
{
    qsizetype chars = 0;
    for (const QVariant *value : params)
        if (value->data_ptr().typeId() == QMetaType::QString)
            chars += static_cast<const QString *>(value->constData())->size();
    return chars;
}

} // namespace

void SqlSqliteClient::BoundTexts::prepare(qsizetype chars)
{
    // Texts beyond the buffer's limit are encoded on their own: a huge text bound once keeps no memory.
    constexpr qsizetype MostKept = qsizetype(1) << 20;
    utf8.clear();
    used = 0;
    if (ascii.size() < chars && ascii.size() < MostKept)
        ascii.resize(std::min(chars, MostKept));
}

void SqlSqliteClient::BoundTexts::clear()
{
    utf8.clear();
    used = 0;
}

// Binds one parameter the way Qt's SQLite driver does; false for a type left to the driver. Texts go as UTF-8
// (the database's encoding) kept in `texts` (room made there for all texts of the statement beforehand); bytes
// are bound in place. A value made as null of its type (or no value) is NULL without a general null test: the
// variant keeps that as a flag.
bool SqlSqliteClient::bindParameter(sqlite3_stmt *stmt, int index, const QVariant &value, BoundTexts &texts)
{
    if (value.data_ptr().is_null)
        return sqlite3_bind_null(stmt, index) == SQLITE_OK;
    const void *data = value.constData();
    const auto integer = [&](qint64 aNumber) { return sqlite3_bind_int64(stmt, index, aNumber) == SQLITE_OK; };
    const auto real = [&](double aNumber) { return sqlite3_bind_double(stmt, index, aNumber) == SQLITE_OK; };
    switch (value.data_ptr().typeId()) { // the type without a call into Qt
    case QMetaType::Int:
        return integer(*static_cast<const int *>(data));
    case QMetaType::LongLong:
        return integer(*static_cast<const qlonglong *>(data));
    case QMetaType::Bool:
        return integer(*static_cast<const bool *>(data) ? 1 : 0);
    case QMetaType::Short:
        return integer(*static_cast<const short *>(data));
    case QMetaType::UInt:
        return integer(*static_cast<const uint *>(data));
    case QMetaType::UShort:
        return integer(*static_cast<const ushort *>(data));
    case QMetaType::Double:
        return real(*static_cast<const double *>(data));
    case QMetaType::Float:
        return real(*static_cast<const float *>(data));
    case QMetaType::QString: {
        const QString &text = *static_cast<const QString *>(data);
        if (text.isNull())
            break;
        // An ASCII text is its own UTF-8: its characters narrowed into the shared buffer. Any other is
        // encoded by Qt (a lone surrogate as '?', as the driver binds it).
        const qsizetype size = text.size();
        if (texts.used + size <= texts.ascii.size()) {
            const char16_t *from = reinterpret_cast<const char16_t *>(text.constData());
            char *to = texts.ascii.data() + texts.used;
            char16_t all = 0;
            for (qsizetype i = 0; i < size; ++i) {
                all |= from[i];
                to[i] = char(from[i]);
            }
            if (all < 0x80) {
                texts.used += size;
                return sqlite3_bind_text(stmt, index, to, int(size), SQLITE_STATIC) == SQLITE_OK;
            }
        }
        const QByteArray &utf8 = texts.utf8.emplace_back(text.toUtf8());
        return sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_STATIC) == SQLITE_OK;
    }
    case QMetaType::QByteArray: {
        const QByteArray &bytes = *static_cast<const QByteArray *>(data);
        if (bytes.isNull())
            break;
        return sqlite3_bind_blob(stmt, index, bytes.constData(), int(bytes.size()), SQLITE_STATIC) == SQLITE_OK;
    }
    default:
        if (SqlDialect::isNullValue(value)) // no value, a null date or time
            break;
        return false;
    }
    return sqlite3_bind_null(stmt, index) == SQLITE_OK;
}

// A statement is prepared once and kept (SQLite prepares it again by itself when a table changes); a bounded
// number are kept, the rest are prepared for the one run (`keep` false: the caller finalizes it). nullptr for
// a statement the driver should run (it also reports the error of one that does not prepare).
sqlite3_stmt *SqlSqliteClient::statement(const QString &sql, bool &keep, bool mayKeep)
{
    keep = true;
    if (mayKeep) {
        // A text whose shared storage a recent statement's key holds is that statement's text: storage held
        // by two is never changed in place.
        if (!sql.isEmpty() && sql.data_ptr().isMutable()) {
            for (const Recent &recent : m_recent)
                if (recent.stmt && recent.sql.constData() == sql.constData() && recent.sql.size() == sql.size())
                    return recent.stmt;
        }
        if (sqlite3_stmt *kept = m_prepared.value(sql)) {
            remember(sql, kept);
            return kept;
        }
    }
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(m_handle, text.constData(), int(text.size()), &stmt, &tail) != SQLITE_OK || !stmt)
        return nullptr;
    if (tail && QByteArray(tail).trimmed().size() > 0) { // several statements
        sqlite3_finalize(stmt);
        return nullptr;
    }
    keep = mayKeep && m_prepared.size() < MaxPrepared;
    if (keep) {
        m_prepared.insert(sql, stmt);
        remember(sql, stmt);
    }
    return stmt;
}

SqlParamRefs SqlSqliteClient::refsOf(const QVariantList &params)
{
    m_refs.clear();
    for (const QVariant &value : params)
        m_refs.push_back(&value);
    return m_refs;
}

void SqlSqliteClient::remember(const QString &sql, sqlite3_stmt *stmt)
{
    if (!sql.data_ptr().isMutable()) // a text not of shared storage (a literal, raw data) is looked up by its text
        return;
    Recent &recent = m_recent[m_nextRecent];
    m_nextRecent = (m_nextRecent + 1) % m_recent.size();
    recent.sql = sql;
    recent.stmt = stmt;
}

bool SqlSqliteClient::bindAll(sqlite3_stmt *stmt, SqlParamRefs params)
{
    if (size_t(sqlite3_bind_parameter_count(stmt)) != params.size())
        return false;
    // Every parameter is bound below, so the bindings of an earlier run need no clearing first.
    sqlite3_reset(stmt);
    m_bound.prepare(textChars(params));
    // Reserved up front: the bound texts must not move while the vector grows.
    m_bound.utf8.reserve(size_t(params.size()));
    for (size_t i = 0; i < params.size(); ++i) {
        if (!bindParameter(stmt, int(i) + 1, *params[i], m_bound)) {
            unbind(stmt);
            return false;
        }
    }
    return true;
}

sqlite3_stmt *SqlSqliteClient::boundStatement(const QList<QByteArray> &commands, const QString &sql,
                                              SqlParamRefs params, OwnedStatement &once)
{
    if (!commands.isEmpty())
        return nullptr;
    bool keep = true;
    sqlite3_stmt *stmt = statement(sql, keep);
    if (!stmt)
        return nullptr;
    if (!keep)
        once.reset(stmt);
    return bindAll(stmt, params) ? stmt : nullptr;
}

void SqlSqliteClient::unbind(sqlite3_stmt *stmt)
{
    sqlite3_clear_bindings(stmt);
    m_bound.clear();
}

SqlPipelineResult SqlSqliteClient::run(const QList<QByteArray> &commands, const QString &sql, const QVariantList &params)
{
    return runInPlace(commands, sql, refsOf(params));
}

SqlPipelineResult SqlSqliteClient::runInPlace(const QList<QByteArray> &commands, const QString &sql, SqlParamRefs params)
{
    OwnedStatement once;
    sqlite3_stmt *stmt = boundStatement(commands, sql, params, once);
    if (!stmt)
        return {};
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
    unbind(stmt);
    return out;
}

SqlPipelineResult SqlSqliteClient::readDriverRows(const QString &sql, const QVariantList &params, QStringList &names,
                                                  const std::function<void(QVariantList &&)> &row)
{
    // The kept statement, unless this reading began while it is being read (it has rows under way): then
    // one for this reading alone.
    OwnedStatement once;
    sqlite3_stmt *stmt = m_readPrepared.value(sql);
    const bool reused = stmt && !sqlite3_stmt_busy(stmt);
    if (!reused) {
        bool keep = false;
        stmt = statement(sql, keep, false);
        if (!stmt)
            return {};
        if (!m_readPrepared.contains(sql) && m_readPrepared.size() < MaxReadPrepared)
            m_readPrepared.insert(sql, stmt);
        else
            once.reset(stmt);
    }
    BoundTexts bound;
    // Whatever way the reading ends (a row that throws included), the statement holds no lock on the file and
    // no pointer into `bound`; one dropped from the kept ones while it was read is finalized here.
    const auto release = [&] {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        if (!once && m_readPrepared.value(sql) != stmt)
            sqlite3_finalize(stmt);
    };
    auto releaseOnLeave = qScopeGuard(release);
    if (sqlite3_bind_parameter_count(stmt) != params.size())
        return {};
    bound.prepare(textChars(params));
    bound.utf8.reserve(size_t(params.size())); // the bound texts must not move while the vector grows
    for (int i = 0; i < params.size(); ++i)
        if (!bindParameter(stmt, i + 1, params[i], bound))
            return {};
    const int columns = sqlite3_column_count(stmt);
    int rc = sqlite3_step(stmt);
    // A kept statement that no longer runs as prepared (its table gone, or changed so that it has other
    // columns: SQLite prepares it anew on its first step) is dropped and the query prepared again, as a
    // query read for the first time, which fails as such a query does.
    if (reused && (rc != SQLITE_ROW && rc != SQLITE_DONE ? true : sqlite3_column_count(stmt) != columns)) {
        m_readPrepared.remove(sql);
        releaseOnLeave.dismiss();
        release();
        return readDriverRows(sql, params, names, row);
    }
    names.clear();
    for (int j = 0; j < columns; ++j)
        names << QString(static_cast<const QChar *>(sqlite3_column_name16(stmt, j))).remove(u'"');
    std::vector<ShortTexts> shortTexts(size_t(std::max(columns, 0)));
    for (; rc == SQLITE_ROW; rc = sqlite3_step(stmt)) {
        // Made at its full size of empty values, each then made anew in place with its value (an empty value
        // holds nothing to release, and no value is made aside to be moved in).
        QVariantList values(columns);
        QVariant *value = values.data();
        for (int j = 0; j < columns; ++j)
            new (&value[j]) QVariant(driverValue(stmt, j, &shortTexts[size_t(j)]));
        row(std::move(values));
    }
    SqlPipelineResult out;
    if (rc == SQLITE_DONE) {
        out.outcome = SqlPipelineResult::Done;
    } else {
        out.outcome = SqlPipelineResult::StatementFailed;
        out.error = QString(static_cast<const QChar *>(sqlite3_errmsg16(m_handle))) + QStringLiteral(" Unable to fetch row");
    }
    return out;
}

void SqlSqliteClient::forgetStatements()
{
    m_recent = {};
    for (sqlite3_stmt *stmt : std::as_const(m_prepared))
        sqlite3_finalize(stmt);
    m_prepared.clear();
    // a query being read is finalized when its reading ends
    for (sqlite3_stmt *stmt : std::as_const(m_readPrepared))
        if (!sqlite3_stmt_busy(stmt))
            sqlite3_finalize(stmt);
    m_readPrepared.clear();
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

bool SqlSqliteClient::warmUpStep()
{
#ifdef __linux__
    if (s_busy > 0)
        return m_warmUpOffset >= 0; // later, once the engine's statement is over
    const qint64 from = m_warmUpOffset;
    m_warmUpOffset = -1; // over, unless this step finds more to do
    if (from < 0 || !m_handle)
        return false;
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(m_handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
        || !file->pMethods || file->pMethods->iVersion < 3 || !file->pMethods->xFetch || !file->pMethods->xUnfetch)
        return false;
    // A statement stepped to its row holds a read transaction until it is finalized: meanwhile the file keeps
    // every page of that snapshot of the database. A step never waits for another program's lock (with a
    // rollback journal a writer's lock keeps readers out): the warm-up ends instead.
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(m_handle, "PRAGMA page_count", -1, &raw, nullptr) != SQLITE_OK)
        return false;
    const OwnedStatement count(raw);
    sqlite3_busy_timeout(m_handle, 0);
    const int counted = sqlite3_step(raw);
    sqlite3_busy_timeout(m_handle, SqlSqliteDialect::BusyTimeoutMs);
    if (counted != SQLITE_ROW)
        return false;
    qint64 end = sqlite3_column_int64(raw, 0);
    if (sqlite3_prepare_v2(m_handle, "PRAGMA page_size", -1, &raw, nullptr) != SQLITE_OK)
        return false;
    const OwnedStatement pageSize(raw);
    if (sqlite3_step(raw) != SQLITE_ROW)
        return false;
    end *= sqlite3_column_int64(raw, 0);
    // Pages written since the last checkpoint may be only in the write-ahead log, not yet in the file.
    sqlite3_int64 fileSize = 0;
    if (file->pMethods->xFileSize(file, &fileSize) != SQLITE_OK)
        return false;
    end = std::min<qint64>(end, fileSize);
    const long systemPage = sysconf(_SC_PAGESIZE);
    if (systemPage <= 0 || from >= end)
        return false;
    const qint64 length = std::min(WarmUpSliceBytes, end - from);
    void *mapped = nullptr;
    // Nothing comes when the file has no memory map (or it does not reach that far).
    if (file->pMethods->xFetch(file, from, int(length), &mapped) != SQLITE_OK || !mapped)
        return false;
    bool more = false;
    std::vector<unsigned char> resident(size_t((length + systemPage - 1) / systemPage));
    if (reinterpret_cast<quintptr>(mapped) % quintptr(systemPage) == 0
        && mincore(mapped, size_t(length), resident.data()) == 0) {
        const volatile unsigned char *bytes = static_cast<const unsigned char *>(mapped);
        unsigned char sum = 0;
        for (size_t i = 0; i < resident.size(); ++i) {
            if (resident[i] & 1)
                sum += bytes[i * size_t(systemPage)];
        }
        m_warmUpSum = sum;
        m_warmUpOffset = from + length;
        more = m_warmUpOffset < end;
    }
    file->pMethods->xUnfetch(file, from, mapped);
    if (!more)
        m_warmUpOffset = -1;
    return more;
#else
    return false;
#endif
}

namespace {

// The dataset type of a declared column type, by SQLite's own rules of type affinity (a name containing INT is
// an integer, CHAR, CLOB or TEXT a text, BLOB bytes, REAL, FLOA or DOUB a real) refined by the names the layer
// declares (BIGINT, BOOLEAN, TIMESTAMP, NUMERIC). Unknown for a column without a declared type (an expression).
FieldType declaredType(const char *declared, int &size)
{
    size = 0;
    if (!declared || !*declared)
        return FieldType::Unknown;
    const QByteArray type = QByteArray(declared).toUpper();
    if (type.contains("BIGINT"))
        return FieldType::LargeInt;
    if (type.contains("INT"))
        return FieldType::Integer;
    if (type.contains("CHAR") || type.contains("CLOB") || type.contains("TEXT")) {
        const qsizetype open = type.indexOf('(');
        if (open >= 0)
            size = type.mid(open + 1, type.indexOf(')', open) - open - 1).trimmed().toInt();
        return FieldType::String;
    }
    if (type.contains("BLOB"))
        return FieldType::Blob;
    if (type.contains("BOOL"))
        return FieldType::Boolean;
    if (type.startsWith("TIMESTAMP") || type.startsWith("DATETIME"))
        return FieldType::DateTime;
    if (type == "DATE")
        return FieldType::Date;
    if (type == "TIME")
        return FieldType::Time;
    return FieldType::Float; // REAL, DOUBLE, FLOAT, NUMERIC, DECIMAL
}

// A value of a column typed `type` in its dataset form. A declared integer holding a value beyond 32 bits
// comes as a 64-bit integer and sets `wide`.
// Short texts come through `shortTexts`, the column's cache, where there is one.
QVariant typedValue(FieldType type, sqlite3_stmt *stmt, int column, const SqlDialect &dialect, bool &wide,
                    ShortTexts *shortTexts = nullptr)
{
    const int kind = sqlite3_column_type(stmt, column);
    if (kind == SQLITE_NULL)
        return {};
    switch (type) {
    case FieldType::Integer: {
        if (kind != SQLITE_INTEGER)
            return dialect.fromDb(SqlFieldType::Integer, columnValue(stmt, column));
        const qint64 value = sqlite3_column_int64(stmt, column);
        if (value == qint64(int(value)))
            return int(value);
        wide = true;
        return qlonglong(value);
    }
    case FieldType::LargeInt:
        return kind == SQLITE_INTEGER ? QVariant(qlonglong(sqlite3_column_int64(stmt, column)))
                                      : QVariant(columnValue(stmt, column).toLongLong());
    case FieldType::Float:
        return kind == SQLITE_INTEGER || kind == SQLITE_FLOAT ? QVariant(sqlite3_column_double(stmt, column))
                                                              : QVariant(columnValue(stmt, column).toDouble());
    case FieldType::String: {
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        const qsizetype size = sqlite3_column_bytes(stmt, column);
        if (shortTexts && size > 0 && size <= ShortTexts::MostBytes)
            return shortTexts->text(stmt, column, text, size);
        return QString::fromUtf8(text, size);
    }
    case FieldType::Blob: {
        const char *data = static_cast<const char *>(sqlite3_column_blob(stmt, column));
        return QByteArray(data, sqlite3_column_bytes(stmt, column));
    }
    case FieldType::Boolean:
        return dialect.fromDb(SqlFieldType::Boolean, columnValue(stmt, column));
    case FieldType::DateTime:
        return kind == SQLITE_TEXT ? SqlDialect::dateTimeFromText(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                                                                  sqlite3_column_bytes(stmt, column))
                                   : dialect.fromDb(SqlFieldType::DateTime, columnValue(stmt, column));
    case FieldType::Date:
        return QDate::fromString(columnText(stmt, column).left(10), Qt::ISODate);
    case FieldType::Time:
        return QTime::fromString(columnText(stmt, column), Qt::ISODateWithMs);
    default:
        return columnValue(stmt, column);
    }
}

// The type of an expression column from the kinds of value SQLite stored for it: whole numbers, numbers,
// bytes, or text as soon as one value is text. The values are brought into that type's form.
FieldType settleExpression(RowBuffer &rows, int column)
{
    bool any = false, allInt = true, allNumber = true, allBytes = true;
    for (size_t r = 0; r < rows.Count(); ++r) {
        const QVariant &v = rows.Row(r)[column];
        if (!v.isValid())
            continue;
        any = true;
        const int id = v.typeId();
        allInt = allInt && id == QMetaType::LongLong;
        allNumber = allNumber && (id == QMetaType::LongLong || id == QMetaType::Double);
        allBytes = allBytes && id == QMetaType::QByteArray;
    }
    const FieldType type = !any ? FieldType::String
                           : allInt ? FieldType::LargeInt
                           : allNumber ? FieldType::Float
                           : allBytes ? FieldType::Blob
                                      : FieldType::String;
    if (type == FieldType::LargeInt || type == FieldType::Blob)
        return type;
    for (size_t r = 0; r < rows.Count(); ++r) {
        QVariant &v = rows.Row(r)[column];
        if (v.isValid())
            v = type == FieldType::Float ? QVariant(v.toDouble()) : QVariant(v.toString());
    }
    return type;
}

} // namespace

void SqlSqliteClient::resultColumns(sqlite3_stmt *stmt, QList<SqlResultColumn> &columns)
{
    const int count = sqlite3_column_count(stmt);
    columns.clear();
    for (int j = 0; j < count; ++j) {
        SqlResultColumn column;
        column.name = QString::fromUtf8(sqlite3_column_name(stmt, j));
        column.type = declaredType(sqlite3_column_decltype(stmt, j), column.size);
        columns << column;
    }
}

SqlPipelineResult SqlSqliteClient::readQuery(const QList<QByteArray> &commands, const QString &sql,
                                             const QVariantList &params, QList<SqlResultColumn> &columns,
                                             RowBuffer &rows)
{
    OwnedStatement once;
    sqlite3_stmt *stmt = boundStatement(commands, sql, refsOf(params), once);
    if (!stmt)
        return {};
    resultColumns(stmt, columns);
    const int count = int(columns.size());
    rows.SetWidth(count);
    std::vector<char> wide(count, 0);
    std::vector<ShortTexts> shortTexts(size_t(count), ShortTexts(true));
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QVariant *row = rows.Add();
        for (int j = 0; j < count; ++j) {
            bool isWide = false;
            row[j] = typedValue(columns[j].type, stmt, j, m_dialect, isWide, &shortTexts[size_t(j)]);
            wide[j] = wide[j] || isWide;
        }
    }
    if (rc != SQLITE_DONE)
        rows.Clear();
    const SqlPipelineResult out = readingEnded(stmt, rc);
    for (int j = 0; j < count; ++j) {
        if (columns[j].type == FieldType::Unknown) {
            columns[j].type = settleExpression(rows, j);
        } else if (wide[j]) {
            columns[j].type = FieldType::LargeInt;
            for (size_t r = 0; r < rows.Count(); ++r)
                if (QVariant &v = rows.Row(r)[j]; v.isValid())
                    v = v.toLongLong();
        }
    }
    return out;
}

SqlPipelineResult SqlSqliteClient::readQueryInPlace(const QList<QByteArray> &commands, const QString &sql,
                                                    SqlParamRefs params, QList<SqlResultColumn> &columns,
                                                    const std::function<void(const QVariant *)> &row)
{
    OwnedStatement once;
    sqlite3_stmt *stmt = boundStatement(commands, sql, params, once);
    if (!stmt)
        return {};
    resultColumns(stmt, columns);
    const int count = int(columns.size());
    // One row's values, given anew for every row.
    std::vector<QVariant> values(static_cast<size_t>(count));
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (int j = 0; j < count; ++j) {
            bool wide = false;
            values[size_t(j)] = typedValue(columns[j].type, stmt, j, m_dialect, wide);
        }
        row(values.data());
    }
    return readingEnded(stmt, rc);
}

SqlPipelineResult SqlSqliteClient::readingEnded(sqlite3_stmt *stmt, int rc)
{
    SqlPipelineResult out;
    if (rc != SQLITE_DONE) {
        out.outcome = SqlPipelineResult::StatementFailed;
        out.error = QString::fromUtf8(sqlite3_errmsg(m_handle));
    } else {
        out.outcome = SqlPipelineResult::Done;
    }
    sqlite3_reset(stmt);
    unbind(stmt);
    return out;
}

int SqlSqliteClient::authorize(void *client, int action, const char *arg1, const char *arg2, const char *database,
                               const char *)
{
    auto *self = static_cast<SqlSqliteClient *>(client);
    if (!self->m_guard) {
        self->m_preparedUnguarded = true;
        return SQLITE_OK;
    }
    return self->m_guard->allowsSqliteAction(action, arg1, arg2, database) ? SQLITE_OK : SQLITE_DENY;
}

void SqlSqliteClient::expireStatements()
{
    // Setting an authorizer expires every prepared statement of the connection, whichever prepared it (the
    // driver's queries included): each is prepared again, with the guard then in scope, when it next runs.
    sqlite3_set_authorizer(m_handle, authorize, this);
    m_checkedAgainst.reset();
    m_preparedUnguarded = false;
}

bool SqlSqliteClient::setStatementGuard(const SqlStatementGuard *guard)
{
    m_guard = guard;
    // Leaving a scope needs nothing: what a guard let through, the system's own code may run too.
    if (!guard)
        return true;
    if (m_preparedUnguarded || !m_checkedAgainst || !(*m_checkedAgainst == *guard)) {
        expireStatements();
        m_checkedAgainst = *guard;
    }
    return true;
}
