#include "SqlSqliteRecovery.h"

#include "SqlConnection.h"
#include "SqlDialect.h"
#include "koException.h"
#include "koSqlStrings.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QVariant>
#include <QtDebug>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <limits>
#include <optional>

#include <unistd.h>

namespace {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

quint32 be16(const uchar *p)
{
    return (quint32(p[0]) << 8) | p[1];
}

quint32 be32(const uchar *p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
}

// The pages of the database file, read as they are asked for.
class PageFile
{
public:
    explicit PageFile(const QString &fileName) : m_file(fileName)
    {
        if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            throw koDBException(text(_STR_RecoveryCannotRead).arg(fileName, m_file.errorString()));
        const QByteArray header = m_file.read(100);
        if (header.size() < 100)
            throw koDBException(text(_STR_RecoveryCannotRead).arg(fileName, QStringLiteral("hlavička")));
        const auto *h = reinterpret_cast<const uchar *>(header.constData());
        m_pageSize = be16(h + 16) == 1 ? 65536 : int(be16(h + 16));
        if (m_pageSize < 512 || (m_pageSize & (m_pageSize - 1)) != 0)
            throw koDBException(text(_STR_RecoveryCannotRead).arg(fileName, QStringLiteral("velikost stránky")));
        m_usable = m_pageSize - h[20];
        // Texts are decoded as UTF-8, the encoding the system's databases are made with.
        if (be32(h + 56) > 1)
            throw koDBException(text(_STR_RecoveryCannotRead).arg(fileName, QStringLiteral("kódování textů")));
        m_pageCount = quint32(m_file.size() / m_pageSize);
    }

    int usable() const { return m_usable; }
    quint32 pageCount() const { return m_pageCount; }
    // The page's bytes, or an empty array for a number outside the file or a page that can't be read.
    QByteArray page(quint32 number)
    {
        if (number < 1 || number > m_pageCount)
            return {};
        if (number < m_first || number >= m_first + m_count)
            readWindow(number);
        if (number >= m_first + m_count)
            return {};
        return QByteArray(m_window.constData() + qsizetype(number - m_first) * m_pageSize, m_pageSize);
    }

private:
    // A table's pages are mostly asked for in the order of the file (its leaves were written one after
    // another): the pages from `number` on are read with one system call instead of one (and a seek) per page.
    // A read that fails part way keeps the pages read before the failure.
    void readWindow(quint32 number)
    {
        static constexpr quint32 WindowPages = 16;
        const quint32 pages = std::min(WindowPages, m_pageCount - number + 1);
        m_window.resize(qsizetype(pages) * m_pageSize);
        const qint64 offset = qint64(number - 1) * m_pageSize;
        qint64 got = 0;
        while (got < m_window.size()) {
            const ssize_t n = ::pread(m_file.handle(), m_window.data() + got, size_t(m_window.size() - got), off_t(offset + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        m_first = number;
        m_count = quint32(got / m_pageSize);
    }

    QFile m_file;
    int m_pageSize = 0;
    int m_usable = 0;
    quint32 m_pageCount = 0;
    QByteArray m_window; // pages m_first .. m_first + m_count - 1
    quint32 m_first = 0;
    quint32 m_count = 0;
};

// Reads the engine's variable-length integer at `pos`; false when it runs past `end`.
bool readVarint(const uchar *data, int end, int &pos, qint64 &value)
{
    quint64 v = 0;
    for (int i = 0; i < 9; ++i) {
        if (pos >= end)
            return false;
        const uchar b = data[pos++];
        if (i == 8) {
            v = (v << 8) | b;
            value = qint64(v);
            return true;
        }
        v = (v << 7) | (b & 0x7f);
        if (!(b & 0x80)) {
            value = qint64(v);
            return true;
        }
    }
    return false;
}

enum PageKind : uchar { IndexInterior = 2, TableInterior = 5, IndexLeaf = 10, TableLeaf = 13 };

// One b-tree page of the file: its header, read with every bound checked.
struct Page {
    QByteArray bytes;
    int header = 0; // where the b-tree header starts (100 on page 1)
    uchar kind = 0;
    int cellCount = 0;
    int contentStart = 0;
    quint32 rightChild = 0;

    const uchar *data() const { return reinterpret_cast<const uchar *>(bytes.constData()); }
    int pointerArray() const { return header + (isInterior() ? 12 : 8); }
    bool isInterior() const { return kind == IndexInterior || kind == TableInterior; }
    int cellPointer(int i) const { return int(be16(data() + pointerArray() + 2 * i)); }
};

std::optional<Page> readPage(PageFile &file, quint32 number, bool table)
{
    Page p;
    p.bytes = file.page(number);
    if (p.bytes.isEmpty())
        return std::nullopt;
    p.header = number == 1 ? 100 : 0;
    const uchar *d = p.data();
    p.kind = d[p.header];
    if (table ? (p.kind != TableInterior && p.kind != TableLeaf) : (p.kind != IndexInterior && p.kind != IndexLeaf))
        return std::nullopt;
    p.cellCount = int(be16(d + p.header + 3));
    p.contentStart = be16(d + p.header + 5) == 0 ? 65536 : int(be16(d + p.header + 5));
    if (p.isInterior())
        p.rightChild = be32(d + p.header + 8);
    if (p.pointerArray() + 2 * p.cellCount > file.usable())
        return std::nullopt;
    return p;
}

// The payload of a cell: its local part and the chain of overflow pages; nullopt when it can't be read whole.
std::optional<QByteArray> readPayload(PageFile &file, const Page &page, int pos, qint64 size, bool table)
{
    const int usable = file.usable();
    if (size < 0 || size > qint64(1) << 31)
        return std::nullopt;
    const qint64 maxLocal = table ? usable - 35 : (qint64(usable - 12) * 64 / 255) - 23;
    const qint64 minLocal = (qint64(usable - 12) * 32 / 255) - 23;
    qint64 local = size;
    if (size > maxLocal) {
        const qint64 k = minLocal + (size - minLocal) % (usable - 4);
        local = k <= maxLocal ? k : minLocal;
    }
    if (pos + local > usable || (local < size && pos + local + 4 > usable))
        return std::nullopt;
    QByteArray payload(page.bytes.constData() + pos, int(local));
    if (local == size)
        return payload;
    quint32 next = be32(page.data() + pos + local);
    QSet<quint32> seen;
    while (payload.size() < size) {
        if (next == 0 || seen.contains(next))
            return std::nullopt;
        seen.insert(next);
        const QByteArray overflow = file.page(next);
        if (overflow.isEmpty())
            return std::nullopt;
        const int take = int(qMin<qint64>(usable - 4, size - payload.size()));
        payload.append(overflow.constData() + 4, take);
        next = be32(reinterpret_cast<const uchar *>(overflow.constData()));
    }
    return payload;
}

// The values of a record, in column order; nullopt when its header or a value does not fit.
std::optional<QVariantList> decodeRecord(const QByteArray &payload)
{
    const auto *d = reinterpret_cast<const uchar *>(payload.constData());
    const int end = int(payload.size());
    int pos = 0;
    qint64 headerSize = 0;
    if (!readVarint(d, end, pos, headerSize) || headerSize < pos || headerSize > end)
        return std::nullopt;
    QList<qint64> types;
    while (pos < headerSize) {
        qint64 type = 0;
        if (!readVarint(d, int(headerSize), pos, type) || type == 10 || type == 11 || type < 0)
            return std::nullopt;
        types << type;
    }
    QVariantList values;
    int body = int(headerSize);
    for (const qint64 type : types) {
        static const int intSizes[] = {0, 1, 2, 3, 4, 6, 8};
        if (type == 0) {
            values << QVariant();
        } else if (type >= 1 && type <= 6) {
            const int n = intSizes[type];
            if (body + n > end)
                return std::nullopt;
            qint64 v = qint8(d[body]);
            for (int i = 1; i < n; ++i)
                v = (v << 8) | d[body + i];
            values << QVariant(v);
            body += n;
        } else if (type == 7) {
            if (body + 8 > end)
                return std::nullopt;
            quint64 bits = 0;
            for (int i = 0; i < 8; ++i)
                bits = (bits << 8) | d[body + i];
            double v;
            std::memcpy(&v, &bits, sizeof v);
            values << QVariant(v);
            body += 8;
        } else if (type == 8 || type == 9) {
            values << QVariant(qint64(type - 8));
        } else {
            const qint64 n = (type - 12) / 2;
            if (body + n > end)
                return std::nullopt;
            const QByteArray bytes(payload.constData() + body, int(n));
            if (type % 2 == 0)
                values << QVariant(bytes);
            else
                values << QVariant(QString::fromUtf8(bytes));
            body += int(n);
        }
    }
    return values;
}

struct Walk {
    // Takes each row read from the table's pages, as it comes.
    std::function<void(qint64 rowid, const QVariantList &values)> onRow;
    QSet<qint64> keys; // the rowids of the rows handed on
    QHash<qint64, QHash<int, QVariant>> indexed; // column values the indexes hold of rows not in `keys`
    QSet<qint64> indexKeys; // the rowids of those rows
    QSet<qint64> damagedKeys; // rowids of cells whose values could not be read
    int pagesUnreadable = 0;
    qint64 cellsDamaged = 0;
    const std::function<void()> *progress = nullptr;
    int pagesRead = 0;

    void pageRead()
    {
        if (++pagesRead % 64 == 0 && progress && *progress)
            (*progress)();
    }
};

// A table leaf cell at `pos`; false when it does not decode. `keyRead` tells whether its rowid was read.
bool readTableCell(PageFile &file, const Page &page, int pos, qint64 &rowid, QVariantList &values, bool &keyRead)
{
    const int usable = file.usable();
    keyRead = false;
    if (pos < page.pointerArray() || pos >= usable)
        return false;
    qint64 size = 0;
    if (!readVarint(page.data(), usable, pos, size) || !readVarint(page.data(), usable, pos, rowid))
        return false;
    keyRead = true;
    const std::optional<QByteArray> payload = readPayload(file, page, pos, size, true);
    if (!payload)
        return false;
    std::optional<QVariantList> record = decodeRecord(*payload);
    if (!record)
        return false;
    values = std::move(*record);
    return true;
}

// Whether `pos` lies in one of the page's free blocks (space of a deleted cell).
bool inFreeBlock(const Page &page, int pos, int usable)
{
    quint32 block = be16(page.data() + page.header + 1);
    for (int guard = 0; block != 0 && guard < 10000; ++guard) {
        if (int(block) + 4 > usable)
            return false;
        const int size = int(be16(page.data() + block + 2));
        if (pos >= int(block) && pos < int(block) + size)
            return true;
        block = be16(page.data() + block);
    }
    return false;
}

void walkTable(PageFile &file, quint32 number, Walk &walk, QSet<quint32> &visited, int depth)
{
    if (depth > 40 || visited.contains(number)) {
        ++walk.pagesUnreadable;
        return;
    }
    visited.insert(number);
    walk.pageRead();
    const std::optional<Page> read = readPage(file, number, true);
    if (!read) {
        ++walk.pagesUnreadable;
        return;
    }
    const Page &page = *read;
    const int usable = file.usable();
    if (page.kind == TableInterior) {
        for (int i = 0; i < page.cellCount; ++i) {
            const int pos = page.cellPointer(i);
            if (pos + 4 > usable)
                ++walk.pagesUnreadable;
            else
                walkTable(file, be32(page.data() + pos), walk, visited, depth + 1);
        }
        walkTable(file, page.rightChild, walk, visited, depth + 1);
        return;
    }
    qint64 last = std::numeric_limits<qint64>::min();
    for (int i = 0; i < page.cellCount; ++i) {
        qint64 rowid = 0;
        QVariantList values;
        bool keyRead = false;
        if (!readTableCell(file, page, page.cellPointer(i), rowid, values, keyRead)) {
            // A row whose key is known is kept with what the indexes tell of it; one without is counted.
            if (keyRead)
                walk.damagedKeys.insert(rowid);
            else
                ++walk.cellsDamaged;
            continue;
        }
        last = qMax(last, rowid);
        if (!walk.keys.contains(rowid)) {
            walk.keys.insert(rowid);
            walk.onRow(rowid, values);
        }
    }
    // A lowered cell count hides cells whose pointers still follow the array: taken while they point into
    // the cell area, decode, and go on in key order as a leaf's cells do.
    for (int i = page.cellCount; page.pointerArray() + 2 * (i + 1) <= qMin(page.contentStart, usable); ++i) {
        const int pos = page.cellPointer(i);
        if (pos < page.contentStart || pos >= usable || inFreeBlock(page, pos, usable))
            break;
        qint64 rowid = 0;
        QVariantList values;
        bool keyRead = false;
        if (!readTableCell(file, page, pos, rowid, values, keyRead) || rowid <= last || walk.keys.contains(rowid))
            break;
        last = rowid;
        walk.keys.insert(rowid);
        walk.onRow(rowid, values);
    }
}

// One index's entries: its columns' values and the rowid that ends each entry. False when a page of it
// could not be read (the index then does not tell every row).
bool walkIndex(PageFile &file, quint32 number, const QList<int> &columns, Walk &walk, QSet<quint32> &visited,
               int depth)
{
    if (depth > 40 || visited.contains(number))
        return false;
    visited.insert(number);
    walk.pageRead();
    const std::optional<Page> read = readPage(file, number, false);
    if (!read)
        return false;
    const Page &page = *read;
    const int usable = file.usable();
    bool whole = true;
    for (int i = 0; i < page.cellCount; ++i) {
        int pos = page.cellPointer(i);
        if (pos < page.pointerArray() || pos + 4 > usable) {
            whole = false;
            continue;
        }
        if (page.kind == IndexInterior) {
            whole = walkIndex(file, be32(page.data() + pos), columns, walk, visited, depth + 1) && whole;
            pos += 4;
        }
        qint64 size = 0;
        std::optional<QVariantList> record;
        if (readVarint(page.data(), usable, pos, size)) {
            if (const std::optional<QByteArray> payload = readPayload(file, page, pos, size, false))
                record = decodeRecord(*payload);
        }
        if (!record || record->size() != columns.size() + 1 || record->last().typeId() != QMetaType::LongLong) {
            whole = false;
            continue;
        }
        // Only what the table's own pages lack is kept: the index tells nothing more of the rows they have.
        const qint64 rowid = record->last().toLongLong();
        if (walk.keys.contains(rowid))
            continue;
        walk.indexKeys.insert(rowid);
        QHash<int, QVariant> &known = walk.indexed[rowid];
        for (int c = 0; c < columns.size(); ++c)
            if (columns[c] >= 0)
                known.insert(columns[c], record->at(c));
    }
    if (page.kind == IndexInterior)
        whole = walkIndex(file, page.rightChild, columns, walk, visited, depth + 1) && whole;
    return whole;
}

struct SchemaObject {
    QString type, name, sql;
    quint32 rootPage = 0;
};

QString quoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// The table's CREATE statement with another name.
QString createSqlNamed(const QString &sql, const QString &name)
{
    static const QRegularExpression head(
        QStringLiteral(R"(^\s*CREATE\s+TABLE\s+(?:"(?:[^"]|"")+"|\[[^\]]+\]|`[^`]+`|[^\s(]+))"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = head.match(sql);
    if (!m.hasMatch())
        throw koDBException(text(_STR_RecoveryNoDefinition));
    return QStringLiteral("CREATE TABLE ") + quoted(name) + sql.mid(m.capturedEnd());
}

// A statement of the engine's own on the connection's handle: the rebuilt table's rows go in by the
// thousand, each bound and stepped without the connection's per-statement work.
class DirectInsert
{
public:
    DirectInsert(SqlConnection &conn, const QString &sql)
    {
        const QSqlDatabase db = conn.database();
        const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
            m_db = *static_cast<sqlite3 *const *>(handle.data());
        if (!m_db || sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &m_statement, nullptr) != SQLITE_OK)
            throw koDBException(text(_STR_StatementFailed).arg(m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString(), sql));
    }
    ~DirectInsert() { sqlite3_finalize(m_statement); }
    DirectInsert(const DirectInsert &) = delete;
    DirectInsert &operator=(const DirectInsert &) = delete;

    // The values stay untouched until the row is written: the engine reads them where they are.
    void run(const QVariantList &values)
    {
        m_texts.resize(values.size());
        for (int i = 0; i < values.size(); ++i) {
            const QVariant &v = values[i];
            switch (v.typeId()) {
            case QMetaType::LongLong: sqlite3_bind_int64(m_statement, i + 1, v.toLongLong()); break;
            case QMetaType::Double: sqlite3_bind_double(m_statement, i + 1, v.toDouble()); break;
            case QMetaType::QByteArray: {
                const QByteArray &b = *static_cast<const QByteArray *>(v.constData());
                sqlite3_bind_blob64(m_statement, i + 1, b.constData(), sqlite3_uint64(b.size()), SQLITE_STATIC);
                break;
            }
            case QMetaType::QString: {
                QByteArray &t = m_texts[i];
                t = static_cast<const QString *>(v.constData())->toUtf8();
                sqlite3_bind_text64(m_statement, i + 1, t.constData(), sqlite3_uint64(t.size()), SQLITE_STATIC, SQLITE_UTF8);
                break;
            }
            default: sqlite3_bind_null(m_statement, i + 1); break;
            }
        }
        const int rc = sqlite3_step(m_statement);
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
        if (rc != SQLITE_DONE)
            throw koDBException(text(_STR_StatementFailed).arg(QString::fromUtf8(sqlite3_errmsg(m_db)), QString::fromUtf8(sqlite3_sql(m_statement))));
    }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    QList<QByteArray> m_texts; // the texts bound to the row being written, in UTF-8
};

// What is known of the table before its pages are read.
struct TableFacts {
    SchemaObject table;
    QList<SchemaObject> indexes, triggers;
    QStringList columns;
    int rowidColumn = -1; // the column that is the rowid (INTEGER PRIMARY KEY), -1 when none
    QHash<QString, QList<int>> indexColumns;
};

TableFacts readFacts(SqlConnection &conn, const QString &table)
{
    TableFacts f;
    {
        QSqlQuery q = conn.select(QStringLiteral("SELECT type, name, rootpage, sql FROM sqlite_master "
                                                 "WHERE lower(tbl_name) = lower(?) ORDER BY rowid"),
                                  {table});
        while (q.next()) {
            SchemaObject o{q.value(0).toString(), q.value(1).toString(), q.value(3).toString(),
                           quint32(q.value(2).toLongLong())};
            if (o.type == QLatin1String("table"))
                f.table = o;
            else if (o.type == QLatin1String("index"))
                f.indexes << o;
            else if (o.type == QLatin1String("trigger"))
                f.triggers << o;
        }
    }
    if (f.table.name.isEmpty() || f.table.rootPage == 0)
        throw koDBException(text(_STR_TableMissing).arg(table));
    {
        QSqlQuery q = conn.select(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(f.table.name)));
        int primaryParts = 0, integerKey = -1;
        while (q.next()) {
            f.columns << q.value(1).toString();
            if (q.value(5).toInt() > 0) {
                ++primaryParts;
                if (q.value(2).toString().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
                    integerKey = int(f.columns.size()) - 1;
            }
        }
        if (primaryParts == 1)
            f.rowidColumn = integerKey;
    }
    for (const SchemaObject &index : std::as_const(f.indexes)) {
        QSqlQuery q = conn.select(QStringLiteral("PRAGMA index_info(%1)").arg(quoted(index.name)));
        QList<int> cids;
        while (q.next())
            cids << q.value(1).toInt();
        f.indexColumns.insert(index.name, cids);
    }
    return f;
}

// Rebuilds the table in one transaction: the rebuilt table is filled while the damaged one's pages are read,
// the rows only the indexes tell of are added or kept apart, and the rebuilt table takes the damaged one's
// place. With `dropByPages`, a table whose pages all read is dropped the ordinary way (which frees its pages
// one by one); otherwise it is taken out of the schema and the next pack drops its pages. `dropFailed` tells
// a drop that failed.
SqlRecoveryResult rebuild(SqlConnection &conn, const TableFacts &f, bool dropByPages, bool &dropFailed,
                          const std::function<void()> &progress)
{
    const QString &name = f.table.name;
    const QString rebuilt = name + QStringLiteral("_Recovered");
    const QString failedTable = name + QStringLiteral("_Failed");
    QStringList quotedColumns, markList;
    for (const QString &c : f.columns) {
        quotedColumns << quoted(c);
        markList << QStringLiteral("?");
    }
    const QString columnList = quotedColumns.join(QLatin1Char(','));
    const QString marks = markList.join(QLatin1Char(','));
    const bool autoInc = f.table.sql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
    SqlRecoveryResult result;

    conn.transactionStart();
    try {
        qint64 counter = 0;
        if (autoInc)
            counter = conn.selectValue(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE lower(name) = lower(?)"), {name})
                          .toLongLong();
        conn.execDirect(QStringLiteral("DROP TABLE IF EXISTS ") + quoted(rebuilt));
        conn.execDirect(createSqlNamed(f.table.sql, rebuilt));
        qint64 highest = 0;
        {
            DirectInsert insert(conn, f.rowidColumn >= 0
                                          ? QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(quoted(rebuilt), columnList, marks)
                                          : QStringLiteral("INSERT INTO %1 (rowid, %2) VALUES (?, %3)").arg(quoted(rebuilt), columnList, marks));
            QVariantList values;
            const auto write = [&](qint64 rowid, const QVariantList &record) {
                // A record written before a column was added has fewer values: the rest are NULL. The key
                // column stands in the record as NULL: it is the rowid.
                values = record.mid(0, f.columns.size());
                while (values.size() < f.columns.size())
                    values << QVariant();
                if (f.rowidColumn >= 0)
                    values[f.rowidColumn] = rowid;
                else
                    values.prepend(rowid);
                insert.run(values);
                highest = qMax(highest, rowid);
                ++result.rowsRecovered;
            };

            // The damaged table's pages are not changed before the end, so they read as they were.
            Walk walk;
            walk.progress = &progress;
            walk.onRow = write;
            PageFile file(conn.databaseName());
            QSet<quint32> visited;
            walkTable(file, f.table.rootPage, walk, visited, 0);
            bool anIndexWhole = false;
            for (const SchemaObject &index : f.indexes) {
                if (index.rootPage == 0)
                    continue;
                QSet<quint32> indexVisited;
                // A partial index leaves rows out: it tells the values of the rows it has, not which rows exist.
                const bool partial = index.sql.contains(QRegularExpression(QStringLiteral("\\bWHERE\\b"),
                                                                           QRegularExpression::CaseInsensitiveOption));
                const bool whole = walkIndex(file, index.rootPage, f.indexColumns.value(index.name), walk, indexVisited, 0);
                anIndexWhole = anIndexWhole || (whole && !partial);
            }
            if (walk.pagesUnreadable > 0 && !anIndexWhole)
                throw koDBException(text(_STR_RecoveryRowsUncounted).arg(name).arg(walk.pagesUnreadable));
            result.pagesUnreadable = walk.pagesUnreadable;
            result.cellsDamaged = walk.cellsDamaged;
            // Pages that can't be read can't be freed one by one either.
            if (walk.pagesUnreadable > 0 || walk.cellsDamaged > 0 || !walk.damagedKeys.isEmpty())
                dropByPages = false;

            // Rows no readable page holds: whole when the indexes hold every column, kept apart otherwise.
            QList<qint64> missing = (walk.indexKeys + walk.damagedKeys).values();
            std::sort(missing.begin(), missing.end());
            std::unique_ptr<DirectInsert> keep;
            for (const qint64 rowid : std::as_const(missing)) {
                const QHash<int, QVariant> known = walk.indexed.value(rowid);
                QVariantList row;
                bool whole = true;
                for (int c = 0; c < f.columns.size(); ++c) {
                    if (c == f.rowidColumn) {
                        row << QVariant(rowid);
                    } else if (known.contains(c)) {
                        row << known.value(c);
                    } else {
                        row << QVariant();
                        whole = false;
                    }
                }
                if (whole) {
                    write(rowid, row);
                    continue;
                }
                if (!keep) {
                    conn.execDirect(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(quoted(failedTable), columnList));
                    keep = std::make_unique<DirectInsert>(
                        conn, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(quoted(failedTable), columnList, marks));
                }
                keep->run(row);
                highest = qMax(highest, rowid);
                ++result.rowsFailed;
            }
        }
        if (result.rowsFailed > 0)
            result.failedTable = failedTable;
        if (dropByPages) {
            try {
                conn.execDirect(QStringLiteral("DROP TABLE ") + quoted(name));
            } catch (const koDBException &) {
                dropFailed = true;
                throw;
            }
        } else {
            const int version = conn.selectValue(QStringLiteral("PRAGMA schema_version")).toInt();
            conn.execDirect(QStringLiteral("PRAGMA writable_schema = ON"));
            conn.exec(QStringLiteral("DELETE FROM sqlite_master WHERE lower(tbl_name) = lower(?)"), {name});
            conn.execDirect(QStringLiteral("PRAGMA schema_version = %1").arg(version + 1));
            conn.execDirect(QStringLiteral("PRAGMA writable_schema = OFF"));
            conn.clearStatementCache();
            if (autoInc)
                conn.exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE lower(name) = lower(?)"), {name});
        }
        conn.execDirect(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoted(rebuilt), quoted(name)));
        for (const QList<SchemaObject> *objects : {&f.indexes, &f.triggers})
            for (const SchemaObject &o : *objects)
                if (!o.sql.isEmpty())
                    conn.execDirect(o.sql);
        if (autoInc
            && conn.exec(QStringLiteral("UPDATE sqlite_sequence SET seq = ? WHERE lower(name) = lower(?)"),
                         {qMax(counter, highest), name})
                   == 0)
            conn.exec(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), {name, qMax(counter, highest)});
        conn.transactionCommit();
    } catch (...) {
        conn.transactionRollback();
        conn.clearStatementCache();
        throw;
    }
    conn.clearStatementCache();
    return result;
}

} // namespace

std::optional<SqlRecoveryResult> SqlSqliteRecovery::recoverTable(SqlConnection &conn, const QString &table,
                                                                 const std::function<void()> &progress)
{
    if (conn.dialect().driverName() != QLatin1String("QSQLITE"))
        return std::nullopt;
    const TableFacts facts = readFacts(conn, table);

    // The pages are read from the file itself: everything the log holds is written into it first.
    QSqlQuery checkpoint = conn.select(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    if (checkpoint.next() && checkpoint.value(0).toInt() != 0)
        throw koDBException(text(_STR_RecoveryDatabaseBusy));
    checkpoint.finish();

    // A drop that fails on damage the reading did not see leaves the transaction unable to change the schema:
    // the rebuild is then done again with the table taken out of the schema.
    bool dropFailed = false;
    try {
        return rebuild(conn, facts, true, dropFailed, progress);
    } catch (const koDBException &e) {
        if (!dropFailed)
            throw;
        qWarning().noquote() << "Recovery:" << facts.table.name << "is taken out of the schema:" << e.Message();
    }
    bool ignored = false;
    return rebuild(conn, facts, false, ignored, progress);
}
