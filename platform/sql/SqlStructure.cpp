#include "SqlStructure.h"
#include "SqlSqliteClient.h"

#include "koException.h"
#include "koSqlStrings.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QElapsedTimer>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <optional>

#include <sqlite3.h>

namespace {

void checkSchema(const TableSchema &schema)
{
    const QString fault = schema.validate();
    if (!fault.isEmpty())
        sqlRaise(QString::fromUtf8(_STR_BadTableDefinition).arg(schema.name, fault));
}

// The zero of a type, for required fields that have no value to keep.
QVariant zeroOf(SqlFieldType type)
{
    switch (type) {
    case SqlFieldType::String:
    case SqlFieldType::Char:
        return QStringLiteral(""); // a null text would be bound as NULL
    case SqlFieldType::Boolean:
        return false;
    case SqlFieldType::Binary:
    case SqlFieldType::Memo:
    case SqlFieldType::Graphics:
        return QByteArray("");
    case SqlFieldType::DateTime:
        return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    case SqlFieldType::Real:
    case SqlFieldType::Double:
        return 0.0;
    case SqlFieldType::Currency:
        return qint64(0);
    default:
        return 0;
    }
}

// Rolls the open transaction level back unless committed.
class TransactionScope
{
public:
    explicit TransactionScope(SqlConnection &conn) : m_conn(conn) { m_conn.transactionStart(); }
    ~TransactionScope()
    {
        if (m_open) {
            try {
                m_conn.transactionRollback();
            } catch (const std::exception &e) {
                qWarning("koSql: rollback failed: %s", e.what());
            }
        }
    }
    void commit()
    {
        m_open = false;
        m_conn.transactionCommit();
    }

private:
    SqlConnection &m_conn;
    bool m_open = true;
};

// Holds the engine's automatic checkpoint back over the commit of a long change made outside any other
// transaction, and lets it run again at the end of the scope. `checkpointLater` has the checkpoint done at the
// next turn of the connection's event loop, so that the window responds between the commit and it; a commit
// of anyone before that does it as usual.
class CheckpointHold
{
public:
    explicit CheckpointHold(SqlConnection &conn) : m_conn(conn)
    {
        if (m_conn.transactionInProgress())
            return;
        const QStringList hold = m_conn.dialect().holdCheckpointSql();
        for (const QString &sql : hold)
            m_conn.execDirect(sql);
        m_held = !hold.isEmpty();
    }
    ~CheckpointHold()
    {
        if (m_held)
            runQuietly(m_conn, m_conn.dialect().resumeCheckpointSql());
    }
    CheckpointHold(const CheckpointHold &) = delete;
    CheckpointHold &operator=(const CheckpointHold &) = delete;

    void checkpointLater()
    {
        if (!m_held)
            return;
        QTimer::singleShot(0, &m_conn, [conn = &m_conn] {
            if (!conn->transactionInProgress())
                runQuietly(*conn, conn->dialect().checkpointSql());
        });
    }

private:
    // Nothing committed depends on these statements: a failure is logged, and the next commit checkpoints.
    static void runQuietly(SqlConnection &conn, const QStringList &statements)
    {
        try {
            for (const QString &sql : statements)
                conn.execDirect(sql);
        } catch (const std::exception &e) {
            qWarning("koSql: checkpoint around a restructure failed: %s", e.what());
        }
    }

    SqlConnection &m_conn;
    bool m_held = false;
};

} // namespace

bool SqlStructure::createOrUpdate(SqlConnection &conn, const TableSchema &schema, const SqlProgressFn &progress)
{
    checkSchema(schema);
    const SqlDialect &d = conn.dialect();
    if (!conn.tableExists(schema.name)) {
        TransactionScope scope(conn);
        conn.execDirect(d.createTableSql(schema));
        for (const QString &sql : d.createIndexesSql(schema))
            conn.execDirect(sql);
        scope.commit();
        conn.clearStatementCache();
        return true;
    }
    if (columnsDiffer(conn, schema))
        restructure(conn, schema, progress);
    else
        syncIndexes(conn, schema);
    return false;
}

bool SqlStructure::columnsDiffer(SqlConnection &conn, const TableSchema &schema)
{
    const SqlDialect &d = conn.dialect();
    const auto existing = conn.columns(schema.name);
    QHash<QString, QString> types;
    for (const auto &c : existing)
        types.insert(c.first.toLower(), c.second.toLower());
    for (const SqlFieldSchema &f : schema.fields) {
        const auto it = types.constFind(f.name.toLower());
        if (it == types.constEnd() || *it != d.catalogType(f))
            return true;
    }
    return false;
}

void SqlStructure::syncIndexes(SqlConnection &conn, const TableSchema &schema)
{
    const SqlDialect &d = conn.dialect();
    const QList<SqlIndexSchema> existing = d.indexesOf(conn, schema.name);
    auto sameKeys = [](const QStringList &a, const QStringList &b) {
        if (a.size() != b.size())
            return false;
        for (int i = 0; i < a.size(); ++i)
            if (a[i].compare(b[i], Qt::CaseInsensitive) != 0)
                return false;
        return true;
    };
    // Indexes that become the key of the table are not in the catalogue's list.
    TableSchema wanted = schema;
    wanted.indexes.clear();
    for (const SqlIndexSchema &idx : schema.indexes) {
        TableSchema one = schema;
        one.indexes = {idx};
        if (!d.createIndexesSql(one).isEmpty())
            wanted.indexes << idx;
    }

    TableSchema missing = schema;
    missing.indexes.clear();
    QStringList drop;
    for (const SqlIndexSchema &have : existing) {
        const SqlIndexSchema *want = wanted.index(have.name);
        const bool same = want && sameKeys(want->fields, have.fields) && (want->unique || want->primary) == have.unique
                          && want->ascending == have.ascending;
        if (!same)
            drop << have.name;
    }
    for (const SqlIndexSchema &want : wanted.indexes) {
        bool present = false;
        for (const SqlIndexSchema &have : existing)
            present = present || (have.name.compare(want.name, Qt::CaseInsensitive) == 0
                                  && !drop.contains(have.name));
        if (!present)
            missing.indexes << want;
    }
    if (drop.isEmpty() && missing.indexes.isEmpty())
        return;
    TransactionScope scope(conn);
    for (const QString &name : drop)
        conn.execDirect(QStringLiteral("DROP INDEX ") + d.quote(d.indexName(schema.name, name)));
    for (const QString &sql : d.createIndexesSql(missing))
        conn.execDirect(sql);
    scope.commit();
}

TableSchema SqlStructure::schemaOf(SqlConnection &conn, const QString &table)
{
    const SqlDialect &d = conn.dialect();
    if (!conn.tableExists(table))
        sqlRaise(QString::fromUtf8(_STR_TableMissing).arg(table));
    TableSchema schema;
    schema.name = table;
    const QString autoInc = d.autoIncColumnOf(conn, table);
    for (const auto &column : conn.columns(table)) {
        SqlFieldSchema f;
        f.name = column.first;
        f.type = d.fieldTypeOf(column.second, &f.size);
        if (column.first.compare(autoInc, Qt::CaseInsensitive) == 0) {
            f.type = SqlFieldType::AutoInc;
            f.required = true;
        }
        schema.fields << f;
    }
    if (!autoInc.isEmpty()) {
        SqlIndexSchema primary;
        primary.name = QStringLiteral("FF$PRIMARY");
        primary.fields << autoInc;
        primary.primary = primary.unique = true;
        schema.indexes << primary;
    }
    schema.indexes << d.indexesOf(conn, table);
    return schema;
}

void SqlStructure::restructure(SqlConnection &conn, const TableSchema &schema, const SqlProgressFn &progress)
{
    checkSchema(schema);
    const SqlDialect &d = conn.dialect();
    if (!conn.tableExists(schema.name))
        sqlRaise(QString::fromUtf8(_STR_TableMissing).arg(schema.name));

    QStringList keptColumns;
    QStringList keptDefs;
    const SqlFieldSchema *autoInc = schema.autoIncField();
    bool hadAutoInc = false;
    for (const auto &c : conn.columns(schema.name)) {
        if (autoInc && c.first.compare(d.storedName(autoInc->name), Qt::CaseInsensitive) == 0)
            hadAutoInc = true;
        if (schema.fieldIndex(c.first) >= 0)
            continue;
        keptColumns << c.first;
        keptDefs << d.quote(c.first) + QLatin1Char(' ') + c.second;
    }
    const QString tmp = schema.name + QStringLiteral("__rebuild");
    QStringList oldIndexes;
    for (const SqlIndexSchema &idx : d.indexesOf(conn, schema.name))
        if (schema.index(idx.name))
            oldIndexes << d.indexName(schema.name, idx.name);

    conn.clearStatementCache();
    CheckpointHold hold(conn);
    TransactionScope scope(conn);
    const qint64 counter = hadAutoInc ? d.autoIncCounter(conn, schema.name, autoInc->name) : 0;
    if (conn.tableExists(tmp)) // left over by an interrupted run
        conn.execDirect(QStringLiteral("DROP TABLE ") + d.quote(tmp));
    conn.execDirect(d.createTableSql(schema, tmp, keptDefs));
    // The copy gets its indexes, under their final names, before the rows: kept up to date row by row they
    // cost a little on every chunk, while building them over the full table afterwards would be one long
    // statement during which the window could not respond. Old indexes of those names go first.
    for (const QString &name : oldIndexes)
        conn.execDirect(QStringLiteral("DROP INDEX ") + d.quote(name));
    for (const QString &sql : d.createIndexesSql(schema, tmp))
        conn.execDirect(sql);
    SqlProgress info = copyRows(conn, schema, tmp, keptColumns, progress);
    conn.clearStatementCache();
    conn.execDirect(QStringLiteral("DROP TABLE ") + d.quote(schema.name));
    conn.execDirect(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(d.quote(tmp), d.quote(schema.name)));
    d.afterRename(conn, schema.name, tmp);
    if (autoInc) {
        const qint64 maxKey = conn.selectValue(QStringLiteral("SELECT MAX(%1) FROM %2")
                                                   .arg(d.quote(autoInc->name), d.quote(schema.name))).toLongLong();
        d.setAutoIncCounter(conn, schema.name, autoInc->name, qMax(counter, maxKey));
    }
    // Reported between dropping the old table and the commit, which take a while each for a large table.
    info.tableDone = true;
    info.tablesDone = 1;
    if (progress && !progress(info))
        sqlRaise(QString::fromUtf8(_STR_Cancelled));
    scope.commit();
    conn.clearStatementCache();
    hold.checkpointLater();
}

SqlProgress SqlStructure::copyRows(SqlConnection &conn, const TableSchema &schema, const QString &target,
                                   const QStringList &keptColumns, const SqlProgressFn &progress)
{
    SqlProgress info;
    info.tableName = schema.name;
    info.tableCount = 1;
    info.recordCount = conn.recordCount(schema.name);
    if (!copyRowsOnServer(conn, schema, target, keptColumns, progress, info))
        copyRowsInClient(conn, schema, target, keptColumns, progress, info);
    // One more report once the rows are over: the old table is dropped next.
    if (progress && !progress(info))
        sqlRaise(QString::fromUtf8(_STR_Cancelled));
    return info;
}

bool SqlStructure::copyRowsOnServer(SqlConnection &conn, const TableSchema &schema, const QString &target,
                                    const QStringList &keptColumns, const SqlProgressFn &progress, SqlProgress &info)
{
    const SqlDialect &d = conn.dialect();
    QHash<QString, QString> oldTypes;
    for (const auto &c : conn.columns(schema.name))
        oldTypes.insert(c.first.toLower(), c.second.toLower());

    QStringList insertCols, selectExprs;
    for (const SqlFieldSchema &f : schema.fields) {
        auto it = oldTypes.constFind(d.storedName(f.name).toLower());
        if (it == oldTypes.constEnd())
            it = oldTypes.constFind(f.name.toLower());
        QString expr;
        if (it != oldTypes.constEnd()) {
            // Only columns of a type the layer itself creates have a known conversion.
            SqlFieldSchema old;
            old.type = SqlDialect::fieldTypeOf(*it, &old.size);
            if (d.catalogType(old) == *it)
                expr = d.convertSql(d.quote(f.name), old.type, f);
            if (expr.isEmpty())
                return false;
        }
        if (f.required && f.type != SqlFieldType::AutoInc)
            expr = expr.isEmpty() ? d.zeroSql(f.type) : QStringLiteral("COALESCE(%1, %2)").arg(expr, d.zeroSql(f.type));
        if (expr.isEmpty())
            continue; // a new field starts empty (or with the next AutoInc key)
        insertCols << d.quote(f.name);
        selectExprs << expr;
    }
    for (const QString &c : keptColumns) {
        insertCols << d.quote(c);
        selectExprs << d.quote(c);
    }
    if (insertCols.isEmpty())
        return false;

    QString insert = QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
                         .arg(d.quote(target), insertCols.join(QLatin1String(", ")),
                              selectExprs.join(QLatin1String(", ")), d.quote(schema.name));
    // Rows go over in chunks along the AutoInc key, each sized to take about ChunkTargetMs, with a progress
    // report (which lets the window respond) after each. A table whose key is not an AutoInc key is copied
    // in one statement.
    const SqlFieldSchema *key = schema.autoIncField();
    const bool keyed = key && insertCols.contains(d.quote(key->name))
                       && d.autoIncColumnOf(conn, schema.name).compare(d.storedName(key->name), Qt::CaseInsensitive) == 0;
    if (!keyed) {
        info.recordsDone = conn.exec(insert);
        return true;
    }
    const QString keyName = d.quote(key->name);
    insert += QStringLiteral(" WHERE %1 > ? ORDER BY %1 LIMIT ?").arg(keyName);
    const QString lastCopied = QStringLiteral("SELECT MAX(%1) FROM %2").arg(keyName, d.quote(target));
    // A quarter of the longest pause the window may make (50 ms): a chunk timed on an idle machine still
    // fits when the machine gets busier meanwhile, until the next chunk adapts.
    constexpr qint64 ChunkTargetNs = 12'000'000;
    qint64 chunk = 1000;
    qint64 lastKey = std::numeric_limits<qint32>::min(); // AutoInc keys are 32-bit
    QElapsedTimer timer;
    for (;;) {
        timer.start();
        const int copied = conn.exec(insert, {lastKey, chunk});
        const qint64 elapsed = qMax<qint64>(timer.nsecsElapsed(), 1'000'000);
        info.recordsDone += copied;
        if (copied < chunk)
            return true;
        lastKey = conn.selectValue(lastCopied).toLongLong();
        if (progress && !progress(info))
            sqlRaise(QString::fromUtf8(_STR_Cancelled));
        chunk = std::clamp(chunk * ChunkTargetNs / elapsed, qMax<qint64>(chunk / 8, 100), qMin<qint64>(chunk * 4, 1'000'000));
    }
}

void SqlStructure::copyRowsInClient(SqlConnection &conn, const TableSchema &schema, const QString &target,
                                    const QStringList &keptColumns, const SqlProgressFn &progress, SqlProgress &info)
{
    const SqlDialect &d = conn.dialect();
    QSet<QString> oldNames;
    for (const auto &c : conn.columns(schema.name))
        oldNames.insert(c.first.toLower());

    QStringList selectCols, insertCols, marks;
    QList<int> sourceOf; // per declared field: position in the SELECT, or -1 when the old table lacks it
    for (const SqlFieldSchema &f : schema.fields) {
        insertCols << d.quote(f.name);
        marks << QStringLiteral("?");
        if (oldNames.contains(d.storedName(f.name).toLower()) || oldNames.contains(f.name.toLower())) {
            sourceOf << selectCols.size();
            selectCols << d.quote(f.name);
        } else {
            sourceOf << -1;
        }
    }
    for (const QString &c : keptColumns) {
        insertCols << d.quote(c);
        marks << QStringLiteral("?");
        selectCols << d.quote(c);
    }
    if (selectCols.isEmpty() && info.recordCount > 0)
        selectCols << QStringLiteral("1");

    // Several rows go in one statement, which saves a round trip per row; the engines take at least 32766
    // parameters per statement.
    const int perStatement = qBound(1, 30000 / int(insertCols.size()), 50);
    const QString tuple = QLatin1Char('(') + marks.join(QLatin1String(", ")) + QLatin1Char(')');
    auto insertSql = [&](int rowCount) {
        return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
            .arg(d.quote(target), insertCols.join(QLatin1String(", ")), QStringList(rowCount, tuple).join(QLatin1String(", ")));
    };
    const QString fullInsert = insertSql(perStatement);
    QVariantList pending;
    int pendingRows = 0;
    QElapsedTimer sinceReport;
    sinceReport.start();
    auto flush = [&] {
        if (pendingRows == 0)
            return;
        conn.exec(pendingRows == perStatement ? fullInsert : insertSql(pendingRows), pending);
        info.recordsDone += pendingRows;
        pending.clear();
        pendingRows = 0;
        if (progress && sinceReport.elapsed() >= 10) {
            if (!progress(info))
                sqlRaise(QString::fromUtf8(_STR_Cancelled));
            sinceReport.start();
        }
    };
    // Rows are read in batches along the key, each batch in full before it is written: a result still being
    // read and a write on the same connection do not mix on every driver, and whole tables of pictures and
    // files would not fit in memory, so a batch holds about BatchBytes of values. A table without a key is
    // read at once.
    const SqlFieldSchema *key = schema.autoIncField();
    const int keyPos = key ? sourceOf[schema.fieldIndex(key->name)] : -1;
    constexpr qint64 BatchBytes = 4 << 20;
    qint64 batch = 50;
    QString read = QStringLiteral("SELECT %1 FROM %2").arg(selectCols.join(QLatin1String(", ")), d.quote(schema.name));
    if (keyPos >= 0)
        read += QStringLiteral(" WHERE %1 > ? ORDER BY %1 LIMIT ?").arg(d.quote(key->name));
    const int keptStart = selectCols.size() - keptColumns.size();
    qint64 lastKey = std::numeric_limits<qint32>::min(); // AutoInc keys are 32-bit
    for (;;) {
        QList<QVariantList> rows;
        qint64 bytes = 0;
        {
            QSqlQuery q = keyPos >= 0 ? conn.select(read, {lastKey, batch}) : conn.select(read);
            while (q.next()) {
                QVariantList row;
                for (int i = 0; i < selectCols.size(); ++i) {
                    row << q.value(i);
                    const int type = row.last().metaType().id();
                    bytes += type == QMetaType::QByteArray ? row.last().toByteArray().size()
                             : type == QMetaType::QString  ? 2 * row.last().toString().size()
                                                           : 16;
                }
                rows << row;
            }
        }
        const qint64 readRows = rows.size();
        for (QVariantList &row : rows) {
            for (int i = 0; i < schema.fields.size(); ++i) {
                const SqlFieldSchema &f = schema.fields[i];
                QVariant v = sourceOf[i] < 0 ? QVariant() : d.fromDb(f.type, row[sourceOf[i]]);
                if ((f.type == SqlFieldType::String || f.type == SqlFieldType::Char) && v.isValid())
                    v = v.toString().left(qMax(f.size, 1));
                if (!v.isValid() && f.required && f.type != SqlFieldType::AutoInc)
                    v = zeroOf(f.type);
                pending << d.toDb(f.type, v);
            }
            for (int k = 0; k < keptColumns.size(); ++k)
                pending << row[keptStart + k];
            if (keyPos >= 0)
                lastKey = row[keyPos].toLongLong();
            row.clear();
            if (++pendingRows == perStatement)
                flush();
        }
        flush();
        if (keyPos < 0 || readRows < batch)
            break;
        batch = std::clamp(batch * BatchBytes / qMax<qint64>(bytes, 1), qint64(50), qint64(1000));
    }
}

int SqlStructure::runAll(SqlConnection &conn, Task task, const SqlProgressFn &progress)
{
    if (task == Task::Pack && conn.transactionInProgress())
        sqlRaise(QString::fromUtf8(_STR_StatementFailed).arg(QStringLiteral("transaction in progress"), QStringLiteral("VACUUM")));
    const SqlDialect &d = conn.dialect();
    const QStringList tables = conn.tableNames();
    SqlProgress info;
    info.tableCount = tables.size();
    int total = 0;
    bool cancelled = false;
    bool packed = false;
    for (const QString &table : tables) {
        info.tableName = table;
        info.tableDone = false;
        info.errorCount = 0;
        info.recordsDone = 0;
        info.recordCount = cancelled ? 0 : conn.recordCount(table);
        if (!cancelled && progress && !progress(info))
            cancelled = true;
        if (!cancelled) {
            switch (task) {
            case Task::Check:
                info.errorCount = d.checkTable(conn, table);
                total += info.errorCount;
                break;
            case Task::Reindex:
                conn.execDirect(d.reindexSql(table));
                break;
            case Task::Pack:
                if (packed)
                    break;
                conn.clearStatementCache();
                conn.execDirect(d.packSql(table));
                packed = d.packsWholeDatabase();
                break;
            }
            info.recordsDone = info.recordCount;
        } else {
            info.recordCount = 0;
        }
        info.tableDone = true;
        ++info.tablesDone;
        if (progress && !progress(info))
            cancelled = true;
    }
    return total;
}

int SqlStructure::checkAll(SqlConnection &conn, const SqlProgressFn &progress)
{
    return runAll(conn, Task::Check, progress);
}

void SqlStructure::reindexAll(SqlConnection &conn, const SqlProgressFn &progress)
{
    runAll(conn, Task::Reindex, progress);
}

void SqlStructure::packAll(SqlConnection &conn, const SqlProgressFn &progress)
{
    runAll(conn, Task::Pack, progress);
}

namespace {

// The engine's steps between two ticks: a few milliseconds of work, so that a tick that only lets the
// program process its pending events costs little of the pack.
constexpr int EngineStepsPerTick = 10000;

// Calls a tick from inside the engine while statements of the connection run, when the engine runs inside
// this process (SQLite's progress handler); removed again when it goes.
class EngineTicks
{
public:
    EngineTicks(SqlConnection &conn, const std::function<bool()> &tick) : m_tick(tick)
    {
        if (!m_tick || conn.dialect().driverName() != QLatin1String("QSQLITE"))
            return;
        const QSqlDatabase db = conn.database();
        const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
        if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
            return;
        m_db = *static_cast<sqlite3 *const *>(handle.data());
        if (m_db) {
            m_busy.emplace();
            sqlite3_progress_handler(m_db, EngineStepsPerTick, &EngineTicks::call, this);
        }
    }
    ~EngineTicks()
    {
        if (m_db)
            sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
    }
    EngineTicks(const EngineTicks &) = delete;
    EngineTicks &operator=(const EngineTicks &) = delete;

private:
    // Nothing may leave the engine's call as an exception: a failing tick interrupts the statement.
    static int call(void *self)
    {
        try {
            return static_cast<EngineTicks *>(self)->m_tick() ? 0 : 1;
        } catch (...) {
            return 1;
        }
    }

    const std::function<bool()> &m_tick;
    sqlite3 *m_db = nullptr;
    std::optional<SqlSqliteClient::EngineBusy> m_busy;
};

} // namespace

void SqlStructure::packTable(SqlConnection &conn, const QString &table, const std::function<bool()> &tick)
{
    conn.clearStatementCache();
    const EngineTicks ticks(conn, tick);
    conn.execDirect(conn.dialect().packSql(table));
}
