#pragma once

#include "koSqlExport.h"
#include "SqlDialect.h"

class QStorageInfo;

// SQLite through Qt's QSQLITE driver; the engine's own client is SqlSqliteClient.
class KOSQL_EXPORT SqlSqliteDialect : public SqlDialect
{
public:
    // How long a statement waits for another connection's lock on the database file (another program on the
    // same embedded database writing) before it fails.
    static constexpr int BusyTimeoutMs = 10000;
    // Reading: a connection's page cache holds the database file and a quarter more, within these limits (the
    // engine's default of 2 MiB reads a large table from the file again on every pass). Where the file lies on
    // this machine, it is also read through a memory map of up to MemoryMapBytes, advised for huge pages (see
    // sqlSqliteMapsInLargePages()).
    static constexpr qint64 MinPageCacheBytes = qint64(64) << 20;
    static constexpr qint64 MaxPageCacheBytes = qint64(512) << 20;
    static constexpr qint64 MemoryMapBytes = qint64(1) << 30;
    // A file system of this type (as QStorageInfo names it) keeps its files on another machine, or may: a read
    // error through a memory map there would end the program with a signal instead of failing a statement.
    static bool isNetworkFileSystem(const QByteArray &type);
    // The type of the file system that holds `folder`: the name the mount table gives it, or, where the mount
    // table doesn't show the folder (a chroot or a container whose table names the paths outside), the name of
    // the type the kernel reports for the folder itself; empty when neither is known.
    static QByteArray fileSystemTypeOf(const QString &folder);
    // The same from what the mount table says of the folder (`mountTable`, invalid where it doesn't show it).
    static QByteArray fileSystemTypeOf(const QString &folder, const QStorageInfo &mountTable);
    // The name the mount table gives a file system type the kernel reports by its number (the f_type of
    // statfs); a number without a name here is written as "0x" and its hexadecimal digits.
    static QByteArray fileSystemTypeNamed(quint32 magic);
    // Whether a database file on a file system of this type is read through a memory map: a type that is known
    // and not a network one (see isNetworkFileSystem()).
    static bool mapsFilesOn(const QByteArray &type);

    QString driverName() const override { return QStringLiteral("QSQLITE"); }
    QString connectOptions() const override;
    std::unique_ptr<SqlClient> createClient(const QSqlDatabase &db) const override;
    // The database file must be where it was: opening a missing one would create it empty.
    QString unavailableReason(const QSqlDatabase &db) const override;
    QString storedName(const QString &name) const override { return name; }
    QString autoIncColumn() const override;
    QVariant toDb(SqlFieldType type, const QVariant &value) const override;
    // Flags are stored as the numbers 1 and 0: every value of a Boolean column is converted.
    int storedTypeId(SqlFieldType type) const override;
    QString insertReturning(const QString &) const override { return {}; }
    QVariant readInsertedId(QSqlQuery &query) const override;
    qint64 autoIncCounter(SqlConnection &conn, const QString &table, const QString &field) const override;
    void setAutoIncCounter(SqlConnection &conn, const QString &table, const QString &field, qint64 value) const override;
    QString tableListSql() const override;
    QString tableExistsSql() const override;
    QString columnListSql() const override;
    QString autoIncColumnOf(SqlConnection &conn, const QString &table) const override;
    QList<SqlIndexSchema> indexesOf(SqlConnection &conn, const QString &table) const override;
    // Takes the write lock at once. A transaction that has read and then writes cannot wait for another
    // connection's lock (SQLite refuses the wait, as it could deadlock) and would fail at once with "database
    // is locked"; taken at the start, the lock is waited for (up to BusyTimeoutMs) like any other.
    QString beginTransactionSql() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
    // SQLite has no row locks: an update that changes nothing takes the database's write lock.
    QString lockRowSql(const QString &table, const QString &keyField) const override;
    // SQLite has no row locks, and needs none: a transaction begins with the write lock of the whole file.
    QString rowLockClause(SqlRowLock) const override { return {}; }
    bool protectsStatements() const override { return false; }
    // A commit moves the log into the database file once the log holds more than a thousand pages (the
    // engine's default), which for a rebuilt table of many rows doubles the pause of its commit.
    QStringList holdCheckpointSql() const override { return {QStringLiteral("PRAGMA wal_autocheckpoint=0")}; }
    QStringList resumeCheckpointSql() const override { return {QStringLiteral("PRAGMA wal_autocheckpoint=1000")}; }
    QStringList checkpointSql() const override { return {QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)")}; }
    // A run over every page keeps PassPageCacheBytes of pages: a cache the size of the file would take its
    // memory page by page while the run fills it once, which costs more than reading a page again from the
    // system's file cache; the pages of a long transaction that don't fit go to the log as the run goes.
    static constexpr qint64 PassPageCacheBytes = qint64(8) << 20;
    QString pageCacheSettingSql() const override { return QStringLiteral("PRAGMA cache_size"); }
    QString passPageCacheSql() const override
    {
        return QStringLiteral("PRAGMA cache_size=-%1").arg(PassPageCacheBytes / 1024);
    }
    QString pageCacheSql(const QString &setting) const override
    {
        return QStringLiteral("PRAGMA cache_size=%1").arg(setting.toLongLong());
    }
    int checkTable(SqlConnection &conn, const QString &table) const override;
    QString reindexSql(const QString &table) const override;
    QString packSql(const QString &table) const override;
    bool packsWholeDatabase() const override { return true; }
    QString zeroSql(SqlFieldType type) const override;

protected:
    QString blobType() const override { return QStringLiteral("BLOB"); }
    QString floatType() const override { return QStringLiteral("REAL"); }
    QString dateTimeType() const override { return QStringLiteral("TIMESTAMP"); }
    QString cutTextSql(const QString &expr, int size) const override;
    QString textToIntegerSql(const QString &expr) const override;
};
