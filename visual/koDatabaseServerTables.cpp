// Declared tables and maintenance of the database server.
#include "koDatabaseServer.h"

#include "koResStrVisual.h"

#include "SqlBackup.h"
#include "SqlConnection.h"
#include "SqlDialect.h"
#include "SqlSqliteRecovery.h"
#include "SqlStructure.h"
#include "koException.h"
#include "koTableDefSchema.h"
#include "koTableDefs.h"
#include "koUtils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QtDebug>

namespace {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

void processEvents()
{
    QCoreApplication::processEvents();
}

// The engine's ticks (see SqlStructure::packTable) between two reports of progress to the window, which
// repaints on each.
constexpr int TicksPerChange = 32;

// A table too damaged to be counted still goes through its step (which tells what is wrong with it).
int recordCountOrZero(SqlConnection &conn, const QString &table)
{
    try {
        return int(conn.recordCount(table));
    } catch (const koDBConnectionLost &) {
        throw;
    } catch (const koDBException &e) {
        qWarning().noquote() << "Database server: the rows of" << table << "can't be counted:" << e.Message();
        return 0;
    }
}

// What a step of the data repair sets on the connection while it runs, and sets back after it:
// - the engine's automatic checkpoint is held back: a rebuilt table and rebuilt indexes stay in the engine's
//   log instead of being copied into the database file at each commit, and the pack, which rewrites the whole
//   file anyway, writes the file once at its end (`checkpoint`). A repair that ends before the pack has the log
//   written into the file at the connection's next commit or close, as any change;
// - the page cache is small: each step passes every page of the file once or twice (SqlDialect::passPageCacheSql).
// An engine without such a log or cache keeps its settings.
class RepairStep
{
public:
    explicit RepairStep(SqlConnection &conn) : m_conn(conn)
    {
        const SqlDialect &dialect = m_conn.dialect();
        if (!dialect.pageCacheSettingSql().isEmpty()) {
            run([this, &dialect] { m_cacheSetting = m_conn.selectValue(dialect.pageCacheSettingSql()).toString(); });
            if (!m_cacheSetting.isEmpty())
                run([this, &dialect] { m_conn.execDirect(dialect.passPageCacheSql()); });
        }
        run([this, &dialect] { execAll(dialect.holdCheckpointSql()); });
    }
    ~RepairStep()
    {
        const SqlDialect &dialect = m_conn.dialect();
        run([this, &dialect] { execAll(dialect.resumeCheckpointSql()); });
        if (!m_cacheSetting.isEmpty())
            run([this, &dialect] { m_conn.execDirect(dialect.pageCacheSql(m_cacheSetting)); });
    }
    RepairStep(const RepairStep &) = delete;
    RepairStep &operator=(const RepairStep &) = delete;

    void checkpoint()
    {
        run([this] { execAll(m_conn.dialect().checkpointSql()); });
    }

private:
    void execAll(const QStringList &statements)
    {
        for (const QString &sql : statements)
            m_conn.execDirect(sql);
    }
    // Nothing committed depends on these settings: a failure is logged, the step runs as it would without
    // them, and the next commit checkpoints.
    static void run(const std::function<void()> &change)
    {
        try {
            change();
        } catch (const std::exception &e) {
            qWarning().noquote() << "Database server: a setting of the data repair's step failed:" << e.what();
        } catch (...) {
            qWarning().noquote() << "Database server: a setting of the data repair's step failed";
        }
    }

    SqlConnection &m_conn;
    QString m_cacheSetting;
};

} // namespace

TableSchema TkoDatabaseServer::GetDataDictionary(const TkoTableDef &tableDef)
{
    TableSchema schema = fromTableDef(tableDef);
    const QString fault = schema.validate();
    if (!fault.isEmpty())
        throw koException(text(_STR_TableDefinitionInvalid).arg(schema.name, fault));
    return schema;
}

std::optional<TableSchema> TkoDatabaseServer::ShownDataDictionary(const TkoTableDef &tableDef)
{
    try {
        return GetDataDictionary(tableDef);
    } catch (const koException &e) {
        TriggerShowError(e.Message());
        return std::nullopt;
    }
}

bool TkoDatabaseServer::TableCreateOrUpdate(bool, const TkoTableDef &tableDef, const QStringList &otherModulesTables)
{
    TkoTableDef &def = const_cast<TkoTableDef &>(tableDef);
    bool allow = true;
    def.TriggerBeforeCreate(&def, allow);
    if (!allow)
        return false;
    const QString tableName = GetTableFileName(QString(), tableDef.TableName());
    if (otherModulesTables.contains(tableName, Qt::CaseInsensitive)) {
        TriggerShowError(text(_STR_TableOfOtherModule).arg(tableName, tableDef.GetNamePath().section('.', 0, 0)));
        return false;
    }
    std::optional<TableSchema> checked = ShownDataDictionary(tableDef);
    if (!checked)
        return false;
    TableSchema &schema = *checked;
    RegisterTableSchema(schema);
    SqlStructure::createOrUpdate(Connection(false), schema, [this](const SqlProgress &p) {
        const qint64 percent = p.recordCount > 0 ? p.recordsDone * 100 / p.recordCount : 100;
        TriggerUpdateConnectionInfo(text(_STR_INIT_UpdatingTable)
                                        .arg(p.tableName, QString::number(percent), QString::number(p.recordsDone),
                                             QString::number(p.recordCount)));
        processEvents();
        return true;
    });
    def.TriggerAfterCreate(&def);
    return true;
}

bool TkoDatabaseServer::runOverTables(TkoDBTaskInfo &taskInfo, const TableStep &step)
{
    requireConnected();
    SqlConnection &conn = Connection(false);
    const QStringList tables = conn.tableNames();
    taskInfo.TableCount = int(tables.size());
    taskInfo.TablesDone = 0;
    taskInfo.FailedTables = 0;
    taskInfo.LastError.clear();
    for (const QString &table : tables) {
        taskInfo.TableDone = false;
        taskInfo.TableName = table;
        taskInfo.ErrorCount = 0;
        taskInfo.RecordsDone = 0;
        taskInfo.Notice.clear();
        if (taskInfo.Cancel) {
            taskInfo.RecordCount = 0;
            taskInfo.Changed();
            processEvents();
        } else {
            try {
                taskInfo.RecordCount = recordCountOrZero(conn, table);
                taskInfo.Changed();
                processEvents();
                step(table, taskInfo);
                taskInfo.RecordsDone = taskInfo.RecordCount;
            } catch (const koException &e) {
                ++taskInfo.FailedTables;
                taskInfo.LastError = text(_STR_TableMaintenanceFailed).arg(table, e.Message());
                // A database out of reach fails every further table alike; the user has been told once.
                const auto *lost = dynamic_cast<const koDBConnectionLost *>(&e);
                if (lost && lost->Repeated())
                    qWarning().noquote() << "Database server:" << taskInfo.LastError;
                else
                    TriggerShowError(taskInfo.LastError);
            }
        }
        taskInfo.TableDone = true;
        ++taskInfo.TablesDone;
        taskInfo.Changed();
        processEvents();
    }
    return taskInfo.FailedTables == 0;
}

bool TkoDatabaseServer::TablesRecover(TkoDBTaskInfo &taskInfo)
{
    requireConnected();
    const RepairStep step(Connection(false));
    taskInfo.IndexesBuilt.clear();
    bool copied = false;
    return runOverTables(taskInfo, [this, &copied](const QString &table, TkoDBTaskInfo &info) {
        SqlConnection &conn = Connection(false);
        const int found = conn.dialect().checkTable(conn, table);
        if (found == 0)
            return;
        // Before the first change the damaged file is kept as it is: what can still be read from it stays
        // within reach whatever the repair does.
        if (!copied) {
            const QString aside = SqlBackup::copyFileAside(
                conn, QStringLiteral(".poskozena-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
            if (!aside.isEmpty())
                qWarning().noquote() << "Database server: the damaged database was copied aside to" << aside;
            copied = true;
        }
        // The table is rebuilt from what its pages still hold, before its indexes are touched: they tell the
        // rows no readable page has. An engine that keeps its storage to itself gets its indexes rebuilt.
        const std::optional<SqlRecoveryResult> recovered =
            SqlSqliteRecovery::recoverTable(conn, table, [] { processEvents(); });
        if (recovered) {
            info.ErrorCount = int(recovered->rowsFailed + recovered->cellsDamaged);
            info.Notice = recovered->failedTable.isEmpty()
                              ? text(_STR_TableRecovered).arg(recovered->rowsRecovered)
                              : text(_STR_TableRecoveredWithFailures)
                                    .arg(recovered->rowsRecovered)
                                    .arg(recovered->rowsFailed)
                                    .arg(recovered->failedTable);
            if (recovered->cellsDamaged > 0)
                info.Notice += text(_STR_TableRecoveryCellsLost).arg(recovered->cellsDamaged);
            qWarning().noquote() << "Database server:" << table << "-" << info.Notice;
            info.IndexesBuilt << table;
        } else {
            info.ErrorCount = found;
            conn.execDirect(conn.dialect().reindexSql(table));
        }
        const int left = conn.dialect().checkTable(conn, table);
        if (left > 0)
            throw koDBException(text(_STR_TableStillDamaged).arg(left));
    });
}

bool TkoDatabaseServer::TablesReindex(TkoDBTaskInfo &taskInfo)
{
    requireConnected();
    const RepairStep step(Connection(false));
    return runOverTables(taskInfo, [this](const QString &table, TkoDBTaskInfo &info) {
        if (info.IndexesBuilt.contains(table, Qt::CaseInsensitive))
            return;
        SqlConnection &conn = Connection(false);
        conn.execDirect(conn.dialect().reindexSql(table));
    });
}

bool TkoDatabaseServer::TablesPack(TkoDBTaskInfo &taskInfo)
{
    requireConnected();
    RepairStep step(Connection(false));
    // An engine that packs the whole database with any table's pack does it once, for the first table.
    bool packed = false;
    const bool ok = runOverTables(taskInfo, [this, &packed](const QString &table, TkoDBTaskInfo &info) {
        SqlConnection &conn = Connection(false);
        if (packed)
            return;
        // One try for the whole file: a pack that failed would fail again for every further table.
        packed = conn.dialect().packsWholeDatabase();
        // A pack of a large file takes long inside the engine: the window keeps processing its events (and
        // is told of progress now and then), and a cancel interrupts the pack, which leaves the data as it was.
        int ticks = 0;
        try {
            SqlStructure::packTable(conn, table, [&info, &ticks] {
                processEvents();
                if (++ticks % TicksPerChange == 0)
                    info.Changed();
                return !info.Cancel;
            });
        } catch (const koDBException &) {
            if (!info.Cancel)
                throw;
        }
    });
    step.checkpoint();
    return ok;
}

bool TkoDatabaseServer::TablePack(bool system, const QString &moduleName, const QString &tableName)
{
    requireConnected();
    try {
        SqlStructure::packTable(Connection(system), GetTableFileName(moduleName, tableName));
        return true;
    } catch (const koException &e) {
        TriggerShowError(text(_STR_TableMaintenanceFailed).arg(tableName, e.Message()));
        return false;
    }
}
