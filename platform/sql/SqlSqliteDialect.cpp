#include "SqlSqliteDialect.h"

#include "SqlConnection.h"
#include "SqlSqliteClient.h"
#include "SqlSqliteMap.h"

#include "koException.h"
#include "koSqlStrings.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>

#include <sqlite3.h>

#include <algorithm>

#ifdef __linux__
#include <sys/vfs.h>
#endif

QString SqlSqliteDialect::connectOptions() const
{
    return QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs);
}

namespace {

// The text of the one-row result of a PRAGMA, or of the error when it fails.
QByteArray pragmaResult(sqlite3 *handle, const char *sql, bool &ok)
{
    sqlite3_stmt *stmt = nullptr;
    ok = false;
    QByteArray result;
    if (sqlite3_prepare_v2(handle, sql, -1, &stmt, nullptr) == SQLITE_OK) {
        const int rc = sqlite3_step(stmt);
        ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
        if (rc == SQLITE_ROW)
            result = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
    }
    if (!ok)
        result = sqlite3_errmsg(handle);
    sqlite3_finalize(stmt);
    return result;
}

// Write-ahead logging with full synchronous commits: one sync of the log per commit instead of about four
// (rollback journal and database), readers never blocked by the writer, and every committed transaction
// survives a crash or power loss. A database the engine cannot log that way (a file system without the shared
// memory the log needs, a read-only file) keeps its rollback journal, still with full syncs; the reason is
// logged. A database in memory has nothing to log.
void useWriteAheadLog(sqlite3 *handle)
{
    bool ok = false;
    const QByteArray mode = pragmaResult(handle, "PRAGMA journal_mode=WAL", ok).toLower();
    if (!ok || (mode != "wal" && mode != "memory")) {
        const char *file = sqlite3_db_filename(handle, "main");
        // The engine answers a journal mode it cannot switch to with the mode it keeps.
        const QByteArray reason = ok ? "the engine kept journal mode \"" + mode + "\"" : mode;
        qWarning("koSql: %s keeps its rollback journal: write-ahead logging is not available there (%s)",
                 file && *file ? file : "(temporary database)", reason.constData());
    }
    const QByteArray sync = pragmaResult(handle, "PRAGMA synchronous=FULL", ok);
    if (!ok)
        qWarning("koSql: setting full synchronous commits failed: %s", sync.constData());
}

void setPragma(sqlite3 *handle, const QByteArray &sql)
{
    bool ok = false;
    const QByteArray result = pragmaResult(handle, sql.constData(), ok);
    if (!ok)
        qWarning("koSql: %s failed: %s", sql.constData(), result.constData());
}

// The page cache sized for the database file, and memory-mapped reads where the file is on a local disk.
void tuneReads(sqlite3 *handle)
{
    const char *file = sqlite3_db_filename(handle, "main");
    if (!file || !*file)
        return; // a database in memory is read from memory already
    const QString path = QString::fromUtf8(file);
    const qint64 size = QFileInfo(path).size();
    const qint64 cache = std::clamp(size + size / 4, SqlSqliteDialect::MinPageCacheBytes,
                                    SqlSqliteDialect::MaxPageCacheBytes);
    setPragma(handle, "PRAGMA cache_size=-" + QByteArray::number(cache / 1024));
    if (SqlSqliteDialect::mapsFilesOn(SqlSqliteDialect::fileSystemTypeOf(QFileInfo(path).absolutePath()))) {
        sqlSqliteMapsInLargePages();
        setPragma(handle, "PRAGMA mmap_size=" + QByteArray::number(SqlSqliteDialect::MemoryMapBytes));
    }
}

// A read-only file is one from outside (local files of exchange archives): the engine's defensive settings,
// so that nothing stored in the file (a trigger, a view, a function in an index or default) runs, and a
// corrupt page is refused instead of read.
void hardenForeign(sqlite3 *handle)
{
    int result = 0;
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, &result);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &result);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_VIEW, 0, &result);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &result);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, &result);
    setPragma(handle, "PRAGMA cell_size_check=ON");
    setPragma(handle, "PRAGMA query_only=ON");
}

} // namespace

bool SqlSqliteDialect::isNetworkFileSystem(const QByteArray &type)
{
    static const QByteArrayList network = {"nfs",   "nfs4",      "cifs",   "smb",    "smb2", "smb3",  "smbfs",
                                           "ncpfs", "afs",       "9p",     "ceph",   "coda", "davfs", "glusterfs",
                                           "gfs2",  "lustre",    "ocfs2",  "sshfs",  "orangefs", "beegfs"};
    const QByteArray name = type.toLower();
    // User-space file systems (fuse.sshfs, fuse.rclone...) may reach anywhere; fuseblk reads a local disk.
    return network.contains(name) || name.startsWith("fuse.") || name == "fuse";
}

QByteArray SqlSqliteDialect::fileSystemTypeOf(const QString &folder)
{
    return fileSystemTypeOf(folder, QStorageInfo(folder));
}

QByteArray SqlSqliteDialect::fileSystemTypeOf(const QString &folder, const QStorageInfo &mountTable)
{
    if (mountTable.isValid() && !mountTable.fileSystemType().isEmpty())
        return mountTable.fileSystemType();
#ifdef __linux__
    // The mount table lists mount points as this process sees them, and leaves out those outside its root:
    // in a chroot or a container the folder's file system may not be listed at all. The kernel still tells
    // the type of the file system under the folder itself.
    struct statfs facts = {};
    if (::statfs(QFile::encodeName(folder).constData(), &facts) == 0)
        return fileSystemTypeNamed(quint32(facts.f_type));
#endif
    return {};
}

QByteArray SqlSqliteDialect::fileSystemTypeNamed(quint32 magic)
{
    // The numbers of the kernel's file systems (linux/magic.h and the file systems' own headers): every network
    // one isNetworkFileSystem() names that has a number of its own, and the usual local ones for a readable name.
    static const struct {
        quint32 magic;
        const char *name;
    } types[] = {{0x6969, "nfs"},          {0x517B, "smbfs"},       {0xFF534D42, "cifs"},   {0xFE534D42, "smb2"},
                 {0x65735546, "fuse"},     {0x01021997, "9p"},      {0x00C36400, "ceph"},   {0x5346414F, "afs"},
                 {0x6B414653, "afs"},      {0x73757245, "coda"},    {0x564C, "ncpfs"},      {0x7461636F, "ocfs2"},
                 {0x01161970, "gfs2"},     {0x0BD00BD0, "lustre"},  {0x20030528, "orangefs"}, {0x19830326, "beegfs"},
                 {0xEF53, "ext4"},         {0x58465342, "xfs"},     {0x9123683E, "btrfs"},  {0x01021994, "tmpfs"},
                 {0x794C7630, "overlay"},  {0x2FC12FC1, "zfs"},     {0xF2F52010, "f2fs"}};
    for (const auto &type : types)
        if (type.magic == magic)
            return type.name;
    return "0x" + QByteArray::number(magic, 16);
}

// A file system counts as local unless its type keeps (or may keep) its files on another machine: the network
// file systems have types of their own (listed in isNetworkFileSystem(), or reached through FUSE, which counts as
// one), so a type reported but not listed, a number without a name included, is a disk of this machine. A folder
// whose type nothing reports (it has gone) is not mapped: nothing is known of it.
bool SqlSqliteDialect::mapsFilesOn(const QByteArray &type)
{
    return !type.isEmpty() && !isNetworkFileSystem(type);
}

std::unique_ptr<SqlClient> SqlSqliteDialect::createClient(const QSqlDatabase &db) const
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    sqlite3 *sqlite = *static_cast<sqlite3 *const *>(handle.constData());
    if (!sqlite)
        return nullptr;
    if (sqlite3_db_readonly(sqlite, "main") == 1) {
        hardenForeign(sqlite);
    } else {
        useWriteAheadLog(sqlite);
        tuneReads(sqlite);
    }
    return std::make_unique<SqlSqliteClient>(*this, sqlite);
}

QString SqlSqliteDialect::unavailableReason(const QSqlDatabase &db) const
{
    const QFileInfo file(db.databaseName());
    if (file.isFile() && file.isReadable())
        return {};
    return QString::fromUtf8(_STR_DatabaseFileMissing).arg(db.databaseName());
}

QString SqlSqliteDialect::autoIncColumn() const
{
    // AUTOINCREMENT keeps the highest key in sqlite_sequence, so a deleted last row's key is never reused.
    return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
}

QVariant SqlSqliteDialect::toDb(SqlFieldType type, const QVariant &value) const
{
    if (type != SqlFieldType::Boolean)
        return SqlDialect::toDb(type, value);
    // A flag (the common case) becomes its number at once.
    if (value.data_ptr().typeId() == QMetaType::Bool && !value.data_ptr().is_null)
        return *static_cast<const bool *>(value.constData()) ? 1 : 0;
    const QVariant v = SqlDialect::toDb(type, value);
    if (v.isValid())
        return v.toBool() ? 1 : 0;
    return v;
}

int SqlSqliteDialect::storedTypeId(SqlFieldType type) const
{
    return type == SqlFieldType::Boolean ? 0 : SqlDialect::storedTypeId(type);
}

QVariant SqlSqliteDialect::readInsertedId(QSqlQuery &query) const
{
    return query.lastInsertId();
}

qint64 SqlSqliteDialect::autoIncCounter(SqlConnection &conn, const QString &table, const QString &) const
{
    return conn.selectValue(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {storedName(table)}).toLongLong();
}

void SqlSqliteDialect::setAutoIncCounter(SqlConnection &conn, const QString &table, const QString &, qint64 value) const
{
    if (conn.exec(QStringLiteral("UPDATE sqlite_sequence SET seq = ? WHERE name = ?"), {value, storedName(table)}) == 0)
        conn.exec(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), {storedName(table), value});
}

QString SqlSqliteDialect::tableListSql() const
{
    return QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                          "ORDER BY name");
}

QString SqlSqliteDialect::tableExistsSql() const
{
    return QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE "
                          "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
}

QString SqlSqliteDialect::columnListSql() const
{
    return QStringLiteral("SELECT name, type FROM pragma_table_info(?) ORDER BY cid");
}

QString SqlSqliteDialect::autoIncColumnOf(SqlConnection &conn, const QString &table) const
{
    const QString sql = conn.selectValue(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"),
                                         {storedName(table)}).toString();
    if (!sql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive))
        return {};
    return conn.selectValue(QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk = 1"), {storedName(table)}).toString();
}

QString SqlSqliteDialect::lockRowSql(const QString &table, const QString &keyField) const
{
    return QStringLiteral("UPDATE %2 SET %1 = %1 WHERE %1 = ?").arg(quote(keyField), quote(table));
}

QList<SqlIndexSchema> SqlSqliteDialect::indexesOf(SqlConnection &conn, const QString &table) const
{
    QList<SqlIndexSchema> result;
    QSqlQuery list = conn.select(QStringLiteral("SELECT name, \"unique\" FROM pragma_index_list(?) WHERE origin = 'c' ORDER BY seq DESC"),
                                 {storedName(table)});
    QList<QPair<QString, bool>> names;
    while (list.next())
        names.append({list.value(0).toString(), list.value(1).toInt() != 0});
    list.finish();
    for (const auto &[name, unique] : names) {
        SqlIndexSchema idx;
        idx.name = declaredIndexName(name, storedName(table));
        idx.unique = unique;
        QSqlQuery keys = conn.select(QStringLiteral("SELECT name, \"desc\" FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno"), {name});
        while (keys.next()) {
            idx.fields << keys.value(0).toString();
            idx.ascending = keys.value(1).toInt() == 0;
        }
        result << idx;
    }
    return result;
}

int SqlSqliteDialect::checkTable(SqlConnection &conn, const QString &table) const
{
    // A table whose root page is unreadable fails the check itself instead of listing problems.
    int errors = 0;
    try {
        QSqlQuery query = conn.select(QStringLiteral("PRAGMA integrity_check(%1)").arg(quote(table)));
        while (query.next())
            if (query.value(0).toString() != QLatin1String("ok"))
                ++errors;
        if (query.lastError().isValid() && errors == 0) {
            qWarning("koSql: integrity check of %s: %s", qPrintable(table), qPrintable(query.lastError().text()));
            errors = 1;
        }
    } catch (const koDBConnectionLost &) {
        throw;
    } catch (const koDBException &e) {
        qWarning("koSql: integrity check of %s: %s", qPrintable(table), e.what());
        errors = 1;
    }
    return errors;
}

QString SqlSqliteDialect::reindexSql(const QString &table) const
{
    return QStringLiteral("REINDEX ") + quote(table);
}

QString SqlSqliteDialect::packSql(const QString &) const
{
    // SQLite packs the whole file (packsWholeDatabase).
    return QStringLiteral("VACUUM");
}

QString SqlSqliteDialect::zeroSql(SqlFieldType type) const
{
    switch (storedKind(type)) {
    case SqlFieldType::String:
        return QStringLiteral("''");
    case SqlFieldType::Binary:
        return QStringLiteral("X''");
    case SqlFieldType::DateTime:
        return QStringLiteral("'1899-12-30T00:00:00.000'");
    case SqlFieldType::Double:
        return QStringLiteral("0.0");
    default: // numbers, and false stored as 0
        return QStringLiteral("0");
    }
}

QString SqlSqliteDialect::cutTextSql(const QString &expr, int size) const
{
    return QStringLiteral("SUBSTR(%1, 1, %2)").arg(expr).arg(size);
}

QString SqlSqliteDialect::textToIntegerSql(const QString &expr) const
{
    // An optional sign and digits between white space, within 64 bits (a larger number reads as a real);
    // the result is wrapped into 32 bits.
    const QString trimmed = QStringLiteral("TRIM(%1, ' ' || CHAR(9, 10, 11, 12, 13))").arg(expr);
    const QString digits = QStringLiteral("(CASE WHEN SUBSTR(%1, 1, 1) IN ('+', '-') THEN SUBSTR(%1, 2) ELSE %1 END)").arg(trimmed);
    return QStringLiteral("(CASE WHEN %1 IS NULL THEN NULL "
                          "WHEN %2 <> '' AND %2 NOT GLOB '*[^0-9]*' AND TYPEOF(CAST(%3 AS NUMERIC)) = 'integer' "
                          "THEN (CAST(%3 AS INTEGER) % 4294967296 + 6442450944) % 4294967296 - 2147483648 ELSE 0 END)")
        .arg(expr, digits, trimmed);
}
