#include "SqlBackup.h"

#include "SqlReadAheadVfs.h"
#include "SqlStructure.h"
#include "koException.h"
#include "koSqlStrings.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QThread>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Pages copied per step of the online backup: a few tens of milliseconds of work between two progress calls.
constexpr int PagesPerStep = 2048;

QString tr(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// One raw SQLite handle, closed when it goes.
class RawDb
{
public:
    RawDb(const QString &file, int flags, const char *vfs = nullptr)
    {
        const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, flags, vfs);
        if (rc != SQLITE_OK) {
            const QString reason = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
            sqlite3_close(m_db);
            m_db = nullptr;
            throw koDBException(tr(_STR_BackupFailed).arg(file, reason));
        }
        sqlite3_busy_timeout(m_db, 10000);
        sqlite3_extended_result_codes(m_db, 1);
    }
    ~RawDb() { sqlite3_close(m_db); }
    RawDb(const RawDb &) = delete;
    RawDb &operator=(const RawDb &) = delete;

    sqlite3 *handle() const { return m_db; }
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }

    // Runs statements without results; the engine's text on failure.
    QString exec(const char *sql)
    {
        char *message = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK)
            return {};
        const QString text = message ? QString::fromUtf8(message) : error();
        sqlite3_free(message);
        return text.isEmpty() ? QStringLiteral("?") : text;
    }

    // The first column of every row of a query; `ok` false (and the engine's text in `failure`) on failure.
    QStringList column(const QString &sql, QString &failure)
    {
        QStringList values;
        sqlite3_stmt *stmt = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
            failure = error();
            return values;
        }
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const auto *value = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
            values << QString::fromUtf8(value ? value : "");
        }
        if (rc != SQLITE_DONE)
            failure = error();
        sqlite3_finalize(stmt);
        return values;
    }

private:
    sqlite3 *m_db = nullptr;
};

const char TableListSql[] = "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                            "ESCAPE '\\' ORDER BY name";

QString quoted(const QString &name)
{
    QString inner = name;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// Row counts of every table, as the handle's current read transaction sees them.
SqlBackup::RowCounts countRows(RawDb &db, const QString &file)
{
    QString failure;
    SqlBackup::RowCounts counts;
    const QStringList tables = db.column(QString::fromLatin1(TableListSql), failure);
    for (const QString &table : tables) {
        if (!failure.isEmpty())
            break;
        const QStringList n = db.column(QStringLiteral("SELECT COUNT(*) FROM ") + quoted(table), failure);
        counts.insert(table, n.value(0).toLongLong());
    }
    if (!failure.isEmpty())
        throw koDBException(tr(_STR_BackupFailed).arg(file, failure));
    return counts;
}

// Writes the file's data to the disk.
void syncFile(const QString &file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

SqlBackup::RowCounts SqlBackup::copyToSqlite(SqlConnection &source, const QString &targetFile,
                                             const SqlProgressFn &progress)
{
    if (source.dialect().driverName() == QLatin1String("QSQLITE"))
        return copySqliteFile(source.databaseName(), targetFile, progress);
    return copyTables(source, targetFile, progress);
}

SqlBackup::RowCounts SqlBackup::copySqliteFile(const QString &sourceFile, const QString &targetFile,
                                               const SqlProgressFn &progress)
{
    RowCounts counts;
    {
        // A connection of its own, so that the program's connection keeps working while the copy runs.
        // Its pages are read in the order of the file: read ahead (see verify()).
        RawDb src(sourceFile, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, sqlReadAheadVfsName());
        // The read transaction stays open across every step: the copy is of this one moment, and the commits
        // of others (which go to the log file) never make the engine start the copy again.
        if (const QString failure = src.exec("BEGIN"); !failure.isEmpty())
            throw koDBException(tr(_STR_BackupFailed).arg(targetFile, failure));
        counts = countRows(src, targetFile);

        // Pages are written from the first to the last: gathered into large writes.
        RawDb dst(targetFile, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, sqlWriteBehindVfsName());
        // The file only becomes the copy once it has been checked and renamed: no journal is needed while it is
        // written; the data reaches the disk at the end.
        dst.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF");
        sqlite3_backup *backup = sqlite3_backup_init(dst.handle(), "main", src.handle(), "main");
        if (!backup)
            throw koDBException(tr(_STR_BackupFailed).arg(targetFile, dst.error()));
        SqlProgress info;
        info.tableName = QFileInfo(sourceFile).fileName();
        info.tableCount = 1;
        int rc = SQLITE_OK;
        bool cancelled = false;
        while (true) {
            rc = sqlite3_backup_step(backup, PagesPerStep);
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
                QThread::msleep(20);
                continue;
            }
            if (rc != SQLITE_OK && rc != SQLITE_DONE)
                break;
            info.recordCount = sqlite3_backup_pagecount(backup);
            info.recordsDone = info.recordCount - sqlite3_backup_remaining(backup);
            if (progress && !progress(info)) {
                cancelled = true;
                break;
            }
            if (rc == SQLITE_DONE)
                break;
        }
        sqlite3_backup_finish(backup);
        src.exec("COMMIT");
        if (cancelled)
            throw koDBException(tr(_STR_Cancelled));
        if (rc != SQLITE_DONE)
            throw koDBException(tr(_STR_BackupFailed).arg(targetFile, QString::fromUtf8(sqlite3_errstr(rc))));
    }
    {
        // The pages came with the source's header, which may name the write-ahead log: the copy becomes one
        // plain file again.
        RawDb dst(targetFile, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
        if (const QString failure = dst.exec("PRAGMA journal_mode=DELETE"); !failure.isEmpty())
            throw koDBException(tr(_STR_BackupFailed).arg(targetFile, failure));
    }
    syncFile(targetFile);
    return counts;
}

SqlBackup::RowCounts SqlBackup::copyTables(SqlConnection &source, const QString &targetFile,
                                           const SqlProgressFn &progress)
{
    RowCounts counts;
    // A session of its own: the program's connection keeps its transactions, and this one sees one moment.
    std::unique_ptr<SqlConnection> src = source.openAnother();
    src->execDirect(QStringLiteral("START TRANSACTION ISOLATION LEVEL REPEATABLE READ READ ONLY"));
    const SqlDialect &sd = src->dialect();
    {
        std::unique_ptr<SqlConnection> dst = SqlConnection::openSqlite(targetFile);
        const SqlDialect &dd = dst->dialect();
        dst->execDirect(QStringLiteral("PRAGMA synchronous=OFF"));
        const QStringList tables = src->tableNames();
        SqlProgress info;
        info.tableCount = int(tables.size());
        for (const QString &table : tables) {
            info.tableName = table;
            info.tableDone = false;
            info.recordsDone = 0;
            const TableSchema schema = SqlStructure::schemaOf(*src, table);
            info.recordCount = src->selectValue(QStringLiteral("SELECT COUNT(*) FROM ") + sd.quote(table)).toLongLong();
            if (progress && !progress(info))
                sqlRaise(tr(_STR_Cancelled));
            dst->execDirect(dd.createTableSql(schema));
            for (const QString &sql : dd.createIndexesSql(schema))
                dst->execDirect(sql);

            QStringList columns;
            QStringList marks;
            for (const SqlFieldSchema &f : schema.fields) {
                columns << sd.quote(f.name);
                marks << QStringLiteral("?");
            }
            const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(dd.quote(table), columns.join(QStringLiteral(", ")),
                                            marks.join(QStringLiteral(", ")));
            dst->transactionStart();
            QSqlQuery rows = src->select(QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")),
                                                                               sd.quote(table)));
            qint64 copied = 0;
            QVariantList values;
            while (rows.next()) {
                values.clear();
                for (int i = 0; i < schema.fields.size(); ++i) {
                    const SqlFieldType type = schema.fields.at(i).type;
                    values << dd.toDb(type, sd.fromDb(type, rows.value(i)));
                }
                dst->exec(insert, values);
                if (++copied % 5000 == 0 && progress) {
                    info.recordsDone = copied;
                    if (!progress(info)) {
                        rows.finish();
                        dst->transactionRollback();
                        sqlRaise(tr(_STR_Cancelled));
                    }
                }
            }
            rows.finish();
            if (const SqlFieldSchema *autoInc = schema.autoIncField())
                dd.setAutoIncCounter(*dst, table, autoInc->name, sd.autoIncCounter(*src, table, autoInc->name));
            dst->transactionCommit();
            counts.insert(dd.storedName(table), copied);
            info.recordsDone = copied;
            info.tableDone = true;
            ++info.tablesDone;
            if (progress && !progress(info))
                sqlRaise(tr(_STR_Cancelled));
        }
        src->execDirect(QStringLiteral("COMMIT"));
    }
    {
        RawDb dst(targetFile, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
        if (const QString failure = dst.exec("PRAGMA journal_mode=DELETE"); !failure.isEmpty())
            throw koDBException(tr(_STR_BackupFailed).arg(targetFile, failure));
    }
    syncFile(targetFile);
    return counts;
}

void SqlBackup::verify(const QString &copyFile, const RowCounts &expected)
{
    // The check reads every page once, mostly in the order of the file: read ahead a megabyte at a time rather
    // than one system call per page (the plain reading took most of the check's time).
    RawDb db(copyFile, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, sqlReadAheadVfsName());
    QString failure;
    const QStringList problems = db.column(QStringLiteral("PRAGMA quick_check"), failure);
    if (!failure.isEmpty())
        throw koDBException(tr(_STR_BackupDamaged).arg(copyFile, failure));
    if (problems != QStringList{QStringLiteral("ok")})
        throw koDBException(tr(_STR_BackupDamaged).arg(copyFile, problems.mid(0, 5).join(QLatin1Char('\n'))));
    const RowCounts found = countRows(db, copyFile);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // Stored names differ only in case between the engines; SQLite matches them without it.
        qint64 rows = -1;
        for (auto f = found.cbegin(); f != found.cend(); ++f) {
            if (f.key().compare(it.key(), Qt::CaseInsensitive) == 0)
                rows = f.value();
        }
        if (rows < 0)
            throw koDBException(tr(_STR_BackupDamaged).arg(copyFile, tr(_STR_BackupTableMissing).arg(it.key())));
        if (rows != it.value())
            throw koDBException(tr(_STR_BackupDamaged)
                                    .arg(copyFile, tr(_STR_BackupRowsDiffer)
                                                       .arg(it.key(), QString::number(rows), QString::number(it.value()))));
    }
}
