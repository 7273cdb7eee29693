/*
 * Connects a SqlTable dataset to its database table through SqlTableProvider, which turns the
 * table's schema into field and index definitions, reads rows, writes inserts, updates and
 * deletes, and fetches deferred memo and picture values by key. FieldDefs must run before the
 * other provider calls, since it picks the key field (the AutoInc field, else a field named "ID")
 * that loading order, lazy fetches, updates and deletes depend on. A SqlTable can follow a range
 * master: its signals make followRangeMaster compare the master's current values with those
 * LoadRows last stored in m_rangeLoaded and m_rangeLoadedEmpty, and refresh only when they differ.
 */
#include "SqlTable.h"

#include "koDataField.h"
#include "koDBRecordChanged.h"
#include "koException.h"
#include "koSqlStrings.h"

#include <QDebug>

#include <algorithm>
#include <iterator>

// Real and Double both become Float, so their difference is lost on the dataset side; a value the
// switch does not list gives Unknown.
FieldType dataFieldType(SqlFieldType type)
{
    switch (type) {
    case SqlFieldType::Integer: return FieldType::Integer;
    case SqlFieldType::String: return FieldType::String;
    case SqlFieldType::AutoInc: return FieldType::AutoInc;
    case SqlFieldType::Boolean: return FieldType::Boolean;
    case SqlFieldType::Binary: return FieldType::Blob;
    case SqlFieldType::Memo: return FieldType::Memo;
    case SqlFieldType::Word: return FieldType::Word;
    case SqlFieldType::Char: return FieldType::Char;
    case SqlFieldType::Currency: return FieldType::Currency;
    case SqlFieldType::Real: return FieldType::Float;
    case SqlFieldType::Double: return FieldType::Float;
    case SqlFieldType::DateTime: return FieldType::DateTime;
    case SqlFieldType::Graphics: return FieldType::Graphic;
    }
    return FieldType::Unknown;
}

// Moves rows between a SqlTable and its database table.
class SqlTableProvider : public DataProvider
{
public:
    // Only the AutoInc position is known here; m_keyField stays -1 until FieldDefs runs, so lazy()
    // is false for every field before then.
    SqlTableProvider(SqlTable &table, bool readOnly) : m_table(table), m_readOnly(readOnly)
    {
        const SqlFieldSchema *autoInc = schema().autoIncField();
        m_autoIncField = autoInc ? schema().fieldIndex(autoInc->name) : -1;
    }

    QList<FieldDef> FieldDefs() override;
    QList<IndexDef> IndexDefs() override;
    int KeyField(const QList<FieldDef> &fields) const override;
    bool IsReadOnly() const override { return m_readOnly; }
    void LoadRows(RowBuffer &rows) override;
    QVariant FetchValue(qint64 key, int field) override;
    void FetchValues(const std::vector<qint64> &keys, const std::vector<int> &fields,
                     std::vector<std::vector<QVariant>> &values) override;
    void InsertRow(RowValues &values) override;
    void UpdateRow(qint64 key, const RowValues &oldValues, RowValues &newValues, const QList<int> &changedFields) override;
    void DeleteRow(qint64 key) override;

private:
    SqlConnection &conn() const;
    const TableSchema &schema() const { return m_table.m_schema; }
    // Blob-type fields are deferred only when there is a key to fetch them by later; without a key
    // they are read with the rows.
    bool lazy(int field) const { return m_keyField >= 0 && isBlobType(schema().fields[field].type); }
    QVariant toDb(int field, const QVariant &value) const;
    QString keyColumn() const { return conn().dialect().quote(schema().fields[m_keyField].name); }
    void requireKey() const;
    QString buildInsertSql(const QByteArray &filled) const;
    QString loadSql(QList<int> &loaded, bool &exact) const;
    void loadRange(const QList<int> &orderFields, bool descending, const QVariantList &values, RowBuffer &rows);

    SqlTable &m_table;
    bool m_readOnly;
    // Set by FieldDefs to the AutoInc field's position, else the "ID" field's, else -1; requireKey
    // raises while it is negative.
    int m_keyField = -1;
    // InsertRow writes the generated key back into this position of the inserted row; -1 means the
    // insert returns no key.
    int m_autoIncField = -1;
    QString fetchSql(const std::vector<int> &fields, int keys);
    // SELECT statements of lazy fields, by the fields and the number of keys (0: a range of keys).
    QHash<QString, QString> m_fetchSql;
    // INSERT statements by the columns they fill ('1' per filled field).
    QHash<QByteArray, QString> m_insertSql;
};

SqlConnection &SqlTableProvider::conn() const
{
    if (!m_table.m_connection)
        sqlRaise(QString::fromUtf8(_STR_NotConnected));
    return *m_table.m_connection;
}

QList<FieldDef> SqlTableProvider::FieldDefs()
{
    if (!m_table.MayOpen())
        Abort();
    // Called only for its check, so that an unconnected table raises before any definitions are
    // built.
    conn();
    const SqlFieldSchema *key = schema().autoIncField();
    m_keyField = key ? schema().fieldIndex(key->name) : schema().fieldIndex(QStringLiteral("ID"));
    QList<FieldDef> defs;
    for (int i = 0; i < schema().fields.size(); ++i) {
        const SqlFieldSchema &f = schema().fields[i];
        FieldDef def;
        def.name = f.name;
        def.type = dataFieldType(f.type);
        // Only text fields carry a size, at least 1; other types report 0.
        def.size = (f.type == SqlFieldType::String || f.type == SqlFieldType::Char) ? qMax(f.size, 1) : 0;
        // The engine fills AutoInc itself, so the user never has to supply it and cannot edit it.
        def.required = f.required && f.type != SqlFieldType::AutoInc;
        def.readOnly = f.type == SqlFieldType::AutoInc;
        def.lazy = lazy(i);
        defs << def;
    }
    return defs;
}

QList<IndexDef> SqlTableProvider::IndexDefs()
{
    QList<IndexDef> defs;
    for (const SqlIndexSchema &idx : schema().indexes) {
        IndexDef def;
        def.name = idx.name;
        def.fields = idx.fields;
        def.descending = !idx.ascending;
        def.caseInsensitive = !idx.caseSensitive;
        def.unique = idx.unique;
        def.primary = idx.primary;
        defs << def;
    }
    return defs;
}

int SqlTableProvider::KeyField(const QList<FieldDef> &fields) const
{
    // With no key field chosen, the base class decides.
    return m_keyField >= 0 ? m_keyField : DataProvider::KeyField(fields);
}

// The SELECT of every loaded (not lazy) column, the fields it fills and whether it reads exact numbers.
QString SqlTableProvider::loadSql(QList<int> &loaded, bool &exact) const
{
    const SqlDialect &d = conn().dialect();
    const int n = schema().fields.size();
    QStringList columns;
    exact = false;
    for (int i = 0; i < n; ++i) {
        if (lazy(i))
            continue;
        // The dialect may wrap each column with a per-type expression, which fromDb undoes when
        // the rows are read.
        columns << d.readColumnSql(d.quote(schema().fields[i].name), schema().fields[i].type);
        loaded << i;
        // Any Currency column makes the whole select ask for exact numbers.
        exact = exact || schema().fields[i].type == SqlFieldType::Currency;
    }
    return QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QLatin1String(", ")), d.quote(schema().name));
}

// One statement with the range as bound values, ordered as the index is: the engine reads the range through
// its index, and only the rows of it travel.
void SqlTableProvider::loadRange(const QList<int> &orderFields, bool descending, const QVariantList &values,
                                 RowBuffer &rows)
{
    SqlConnection &c = conn();
    const SqlDialect &d = c.dialect();
    QList<int> loaded;
    bool exact = false;
    QString sql = loadSql(loaded, exact);
    QStringList conditions;
    // Equality is set only on the first values.size() order fields, a prefix of the index; the
    // rest only sort. For index (A, B, C) and one master value: WHERE A = ? ORDER BY A, B, C, key.
    for (qsizetype i = 0; i < values.size(); ++i)
        conditions << d.quote(schema().fields[orderFields[i]].name) + QStringLiteral(" = ?");
    const QString direction = descending ? QStringLiteral(" DESC") : QString();
    QStringList order;
    for (int field : orderFields)
        order << d.quote(schema().fields[field].name) + direction;
    // The key is appended as the last sort column so rows with equal index values keep a fixed
    // order, in the same direction as the index.
    if (m_keyField >= 0 && !orderFields.contains(m_keyField))
        order << keyColumn() + direction;
    sql += QStringLiteral(" WHERE ") + conditions.join(QLatin1String(" AND ")) + QStringLiteral(" ORDER BY ")
           + order.join(QLatin1String(", "));
    std::vector<SqlFieldType> types;
    for (int i : loaded)
        types.push_back(schema().fields[i].type);
    QSqlQuery query = c.select(sql, values, exact);
    const int columns = int(types.size());
    while (query.next()) {
        QVariant *row = rows.Add();
        // Slots of lazy fields are left untouched; FetchValues fills them on demand.
        for (int j = 0; j < columns; ++j)
            row[loaded[j]] = d.fromDb(types[size_t(j)], query.value(j));
    }
}

void SqlTableProvider::LoadRows(RowBuffer &rows)
{
    SqlConnection &c = conn();
    // Cleared before every load, so followRangeMaster compares the master against what this load
    // used.
    m_table.m_rangeLoaded.clear();
    m_table.m_rangeLoadedEmpty = false;
    if (m_table.m_rangeMaster) {
        const QList<int> fields = m_table.rangeFields();
        if (!fields.isEmpty()) {
            QVariantList values;
            if (!m_table.rangeValues(values)) {
                // A master without usable values loads no rows at all, and that is remembered so
                // the next identical state does not reload.
                m_table.m_rangeLoadedEmpty = true;
                return;
            }
            // The range is read in the direction of the dataset's current index, matched by name
            // without case.
            const bool descending = std::any_of(schema().indexes.cbegin(), schema().indexes.cend(), [&](const SqlIndexSchema &i) {
                return i.name.compare(m_table.IndexName(), Qt::CaseInsensitive) == 0 && !i.ascending;
            });
            QList<int> order;
            // Index fields the schema does not know are skipped, which shortens the order list
            // relative to the index.
            for (const SqlIndexSchema &i : schema().indexes)
                if (i.name.compare(m_table.IndexName(), Qt::CaseInsensitive) == 0)
                    for (const QString &name : i.fields)
                        if (schema().fieldIndex(name) >= 0)
                            order << schema().fieldIndex(name);
            loadRange(order, descending, values, rows);
            m_table.m_rangeLoaded = values;
            return;
        }
    }
    QList<int> loaded;
    bool exact = false;
    QString sql = loadSql(loaded, exact);
    // A full load comes in key order when there is a key, otherwise in whatever order the engine
    // returns.
    if (m_keyField >= 0)
        sql += QStringLiteral(" ORDER BY ") + keyColumn();
    std::vector<SqlFieldType> types;
    for (int i : loaded)
        types.push_back(schema().fields[i].type);
    c.readRows(sql, types, loaded, exact, rows);
}

QVariant SqlTableProvider::FetchValue(qint64 key, int field)
{
    std::vector<std::vector<QVariant>> values;
    // A single value goes through the batch path with one key and one field.
    FetchValues({key}, {field}, values);
    return values.front().front();
}

// The key and the fields of the rows whose keys are in an IN list of `keys` places, or (`keys` 0) between
// two keys.
QString SqlTableProvider::fetchSql(const std::vector<int> &fields, int keys)
{
    // The cache name joins the key count and field positions: 4 keys of fields 2 and 5 give
    // "4,2,5".
    QString name = QString::number(keys);
    for (int field : fields)
        name += QLatin1Char(',') + QString::number(field);
    // A missing name inserts an empty entry, which the assignment below fills through this
    // reference.
    QString &sql = m_fetchSql[name];
    if (!sql.isEmpty())
        return sql;
    const SqlDialect &d = conn().dialect();
    QStringList columns{keyColumn()};
    for (int field : fields)
        columns << d.quote(schema().fields[field].name);
    QString condition;
    if (keys == 0) {
        condition = QStringLiteral("%1 BETWEEN ? AND ?").arg(keyColumn());
    } else {
        QStringList marks;
        for (int i = 0; i < keys; ++i)
            marks << QStringLiteral("?");
        condition = QStringLiteral("%1 IN (%2)").arg(keyColumn(), marks.join(QLatin1Char(',')));
    }
    sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(columns.join(QLatin1String(", ")), d.quote(schema().name), condition);
    return sql;
}

// One statement per batch: keys close together (a walk or a grid page in key order) as a range, which the
// engine reads in one pass; others in an IN list whose length is rounded up to one of a few sizes (the last
// key repeated), so that a handful of prepared statements serve every batch.
void SqlTableProvider::FetchValues(const std::vector<qint64> &keys, const std::vector<int> &fields,
                                   std::vector<std::vector<QVariant>> &values)
{
    SqlConnection &c = conn();
    const SqlDialect &d = c.dialect();
    requireKey();
    // Every slot starts invalid; a key with no row in the table keeps an invalid value.
    values.assign(fields.size(), std::vector<QVariant>(keys.size()));
    if (keys.empty())
        return;
    // A key listed twice keeps only its last position, so the earlier slot stays invalid.
    QHash<qint64, qsizetype> position;
    position.reserve(qsizetype(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i)
        position.insert(keys[i], qsizetype(i));
    auto take = [&](RowBuffer &rows) {
        for (size_t r = 0; r < rows.Count(); ++r) {
            QVariant *row = rows.Row(r);
            // A range read can return keys between the asked ones that were not asked for; those
            // rows are skipped.
            const auto at = position.constFind(row[0].toLongLong());
            if (at == position.constEnd())
                continue;
            for (size_t f = 0; f < fields.size(); ++f) {
                // Bytes come as bytes: handed over without a copy.
                QVariant &value = row[f + 1];
                const SqlFieldType type = schema().fields[fields[f]].type;
                const bool bytes = type == SqlFieldType::Memo || type == SqlFieldType::Binary || type == SqlFieldType::Graphics;
                // Moving out is harmless because the row buffer is discarded after take.
                values[f][size_t(*at)] = bytes && value.typeId() == QMetaType::QByteArray ? std::move(value) : d.fromDb(type, value);
            }
        }
    };
    const auto [low, high] = std::minmax_element(keys.begin(), keys.end());
    QList<SqlResultColumn> columns;
    RowBuffer rows;
    // Keys 10, 12 and 15 span 5, less than 2 × 3, so one BETWEEN 10 AND 15 is read; keys 10 and
    // 100 span 90 and go through IN lists.
    if (keys.size() > 1 && *high - *low < 2 * qint64(keys.size())) {
        c.query(fetchSql(fields, 0), {*low, *high}, columns, rows);
        take(rows);
        return;
    }
    constexpr int Sizes[] = {1, 4, 16, 64, 200};
    for (size_t from = 0; from < keys.size();) {
        const int left = int(keys.size() - from);
        // The smallest size that holds the remaining keys is used, else 200. For 250 keys: 200,
        // then 64 with the last key repeated 14 times.
        int size = Sizes[std::size(Sizes) - 1];
        for (int candidate : Sizes) {
            if (candidate >= left) {
                size = candidate;
                break;
            }
        }
        QVariantList params;
        params.reserve(size);
        for (int i = 0; i < size; ++i)
            params << keys[from + size_t(qMin(i, left - 1))];
        // The buffer is emptied before each statement so take only sees that statement's rows.
        rows.Clear();
        c.query(fetchSql(fields, size), params, columns, rows);
        take(rows);
        from += size_t(qMin(size, left));
    }
}

QVariant SqlTableProvider::toDb(int field, const QVariant &value) const
{
    const SqlFieldSchema &f = schema().fields[field];
    // Texts are cut to the declared size (at least 1) before the dialect converts them; invalid or
    // null values pass through unchanged.
    if ((f.type == SqlFieldType::String || f.type == SqlFieldType::Char) && value.isValid() && !value.isNull())
        return conn().dialect().toDb(f.type, value.toString().left(qMax(f.size, 1)));
    return conn().dialect().toDb(f.type, value);
}

void SqlTableProvider::requireKey() const
{
    if (m_keyField < 0)
        sqlRaise(QString::fromUtf8(_STR_StatementFailed).arg(QStringLiteral("table has no key field"), schema().name));
}

QString SqlTableProvider::buildInsertSql(const QByteArray &filled) const
{
    const SqlDialect &d = conn().dialect();
    QStringList columns, marks;
    for (int i = 0; i < filled.size(); ++i) {
        if (filled[i] != '1')
            continue;
        columns << d.quote(schema().fields[i].name);
        marks << QStringLiteral("?");
    }
    // With no filled column the row takes every default.
    QString sql = columns.isEmpty()
                      ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(d.quote(schema().name))
                      : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(d.quote(schema().name), columns.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
    // When the table has an AutoInc field, the dialect's returning clause is appended so the
    // insert yields the new key.
    if (const SqlFieldSchema *autoInc = schema().autoIncField())
        sql += d.insertReturning(autoInc->name);
    return sql;
}

void SqlTableProvider::InsertRow(RowValues &values)
{
    SqlConnection &c = conn();
    const int n = int(schema().fields.size());
    // NULL values are left out, so that the columns keep their defaults; the statement for each set of
    // filled columns is built once and then reused (a table sees only a few different sets).
    QByteArray filled(n, '0');
    QVariantList params;
    params.reserve(n);
    for (int i = 0; i < n; ++i) {
        // AutoInc is never sent, and fields past the end of `values` are treated as unfilled.
        if (schema().fields[i].type == SqlFieldType::AutoInc || i >= values.size())
            continue;
        QVariant v = toDb(i, values[i]);
        if (v.isNull() || !v.isValid())
            continue;
        filled[i] = '1';
        params << std::move(v);
    }
    auto it = m_insertSql.constFind(filled);
    if (it == m_insertSql.constEnd())
        it = m_insertSql.insert(filled, buildInsertSql(filled));
    if (m_autoIncField < 0) {
        c.exec(*it, params);
        return;
    }
    // The key returned by the insert is written back into the caller's row.
    values[m_autoIncField] = c.insertReturningKey(*it, params).toInt();
}

void SqlTableProvider::UpdateRow(qint64 key, const RowValues &oldValues, RowValues &newValues, const QList<int> &changedFields)
{
    SqlConnection &c = conn();
    const SqlDialect &d = c.dialect();
    requireKey();
    if (changedFields.isEmpty())
        return;
    QStringList sets, checks;
    QVariantList params, checkParams;
    for (int i : changedFields) {
        const SqlFieldSchema &f = schema().fields[i];
        // AutoInc is neither set nor checked.
        if (f.type == SqlFieldType::AutoInc)
            continue;
        sets << d.quote(f.name) + QStringLiteral(" = ?");
        params << toDb(i, newValues[i]);
        // Each changed column must still hold its old value for the update to match, so a row
        // changed by someone else in between updates zero rows.
        const QVariant old = toDb(i, oldValues.value(i));
        if (isBlobType(f.type)) {
            // Memos and blobs compare by their bytes as read (one never read has nothing to compare: nobody
            // saw it); no bytes and NULL are the same empty value.
            if (lazy(i) && !oldValues.value(i).isValid())
                continue;
            // An old blob that is null, invalid or empty matches both NULL and zero-length bytes
            // in the table.
            if (old.isNull() || !old.isValid() || old.toByteArray().isEmpty()) {
                checks << QStringLiteral("(%1 IS NULL OR LENGTH(%1) = 0)").arg(d.quote(f.name));
            } else {
                checks << d.sameBytesSql(d.quote(f.name));
                checkParams << old;
            }
        } else if (old.isNull() || !old.isValid()) {
            checks << d.quote(f.name) + QStringLiteral(" IS NULL");
        } else {
            checks << d.quote(f.name) + QStringLiteral(" = ?");
            checkParams << old;
        }
    }
    // Only AutoInc fields changed: nothing to write.
    if (sets.isEmpty())
        return;
    // Parameters follow the placeholders: new values, then the key, then the old values of the
    // checks.
    QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(d.quote(schema().name), sets.join(QLatin1String(", ")), keyColumn());
    params << key;
    for (const QString &check : checks)
        sql += QStringLiteral(" AND ") + check;
    params << checkParams;
    // No row matched: either the key is gone or a checked column differs.
    if (c.exec(sql, params) == 0)
        throw koDBRecordChanged(QString::fromUtf8(_STR_RecordChanged));
}

void SqlTableProvider::DeleteRow(qint64 key)
{
    SqlConnection &c = conn();
    requireKey();
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(c.dialect().quote(schema().name), keyColumn());
    // A row already gone raises the same exception as a changed one.
    if (c.exec(sql, {key}) == 0)
        throw koDBRecordChanged(QString::fromUtf8(_STR_RecordChanged));
}

// ---------------------------------------------------------------- SqlTable

SqlTable::SqlTable(SqlConnection *connection, const TableSchema &schema, bool readOnly, QObject *parent)
    : DataSet(parent), m_connection(connection), m_schema(schema)
{
    SetName(schema.name);
    // The provider keeps a reference to this table, and the connection registration is undone in
    // the destructor.
    SetProvider(std::make_unique<SqlTableProvider>(*this, readOnly));
    if (connection)
        connection->registerDataSet(this);
}

SqlTable::~SqlTable()
{
    if (m_connection)
        m_connection->unregisterDataSet(this);
}

void SqlTable::SetMasterRangeOnly(DataSource *master, const QString &masterFields)
{
    // The links to a previous master are cut first; four signals are linked, one per slot.
    for (QMetaObject::Connection &c : m_rangeConnections)
        disconnect(c);
    m_rangeMaster = master;
    m_rangeMasterFields = masterFields;
    if (!master)
        return;
    // Connected before the dataset's own link to the master, so the rows are there when its range moves.
    m_rangeConnections[0] = connect(master, &DataSource::DataSetChanged, this, &SqlTable::followRangeMaster);
    m_rangeConnections[1] = connect(master, &DataSource::Scrolled, this, &SqlTable::followRangeMaster);
    m_rangeConnections[2] = connect(master, &DataSource::StateChanged, this, &SqlTable::followRangeMaster);
    m_rangeConnections[3] = connect(master, &DataSource::RecordChanged, this, &SqlTable::followRangeMaster);
}

QList<int> SqlTable::rangeFields() const
{
    // Master field names are separated by ';', with empty parts dropped.
    const QStringList masterNames = m_rangeMasterFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const SqlIndexSchema &index : m_schema.indexes) {
        if (index.name.compare(IndexName(), Qt::CaseInsensitive) != 0)
            continue;
        // No master fields, or more than the current index has, gives no range and so a full load.
        if (masterNames.isEmpty() || masterNames.size() > index.fields.size())
            return {};
        QList<int> fields;
        // Master fields pair with the leading fields of the current index, in order.
        for (qsizetype i = 0; i < masterNames.size(); ++i) {
            const int field = m_schema.fieldIndex(index.fields.at(i));
            // Text compared without case is left to the dataset: each engine compares it in its own way.
            const SqlFieldType type = field >= 0 ? m_schema.fields[field].type : SqlFieldType::String;
            // A field missing from the schema turns the whole range off.
            if (field < 0 || (!index.caseSensitive && (type == SqlFieldType::String || type == SqlFieldType::Char)))
                return {};
            fields << field;
        }
        return fields;
    }
    return {};
}

bool SqlTable::rangeValues(QVariantList &values) const
{
    DataSet *master = m_rangeMaster ? m_rangeMaster->GetDataSet() : nullptr;
    // A master that is closed, inserting or empty gives no values, and LoadRows then loads no
    // rows.
    if (!master || !master->Active() || master->State() == DataSetState::Insert || master->IsEmpty())
        return false;
    const QStringList masterNames = m_rangeMasterFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const QList<int> fields = rangeFields();
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const Field *field = master->FindField(masterNames.at(i).trimmed());
        if (!field)
            return false;
        const QVariant value = field->Value();
        // A null master value counts as no range values, not as a search for NULL.
        if (!value.isValid() || value.isNull())
            return false;
        // Values are converted as the dialect binds them, so they can be bound directly and
        // compared with m_rangeLoaded.
        values << m_connection->dialect().toDb(m_schema.fields[fields[i]].type, value);
    }
    return true;
}

void SqlTable::followRangeMaster()
{
    if (!Active() || !m_connection || rangeFields().isEmpty())
        return;
    QVariantList values;
    const bool empty = !rangeValues(values);
    // Refreshes only on a change: an empty state after an empty load, or values equal to the
    // loaded ones, change nothing.
    if (empty ? m_rangeLoadedEmpty : (!m_rangeLoadedEmpty && values == m_rangeLoaded))
        return;
    // A notice of the master: an error (a pending record of this table that could not be posted) must not
    // travel back into the master's operation; the rows stay and the error is logged, as the dataset does.
    try {
        Refresh();
    } catch (const std::exception &e) {
        qWarning().noquote() << Name() << QString::fromUtf8(e.what());
    }
}

void SqlTable::detachFromConnection()
{
    try {
        // A failing Close is logged; the connection is dropped anyway, so later provider calls
        // raise not-connected.
        Close();
    } catch (const std::exception &e) {
        qWarning("koSql: closing %s on disconnect: %s", qPrintable(m_schema.name), e.what());
    }
    m_connection = nullptr;
}

void SqlTable::connectionReopened()
{
    // Deferred to the event loop rather than refreshed at once.
    sqlRefreshLater(*this);
}

void sqlRefreshLater(DataSet &dataSet)
{
    QMetaObject::invokeMethod(
        &dataSet,
        [target = QPointer<DataSet>(&dataSet)] {
            // Only a dataset still alive and in Browse state is refreshed, so a record being
            // edited is not disturbed.
            if (!target || target->State() != DataSetState::Browse)
                return;
            // Runs from the event loop, which no exception may reach; the rows held stay as they were.
            try {
                target->Refresh();
            } catch (const std::exception &e) {
                qWarning("koSql: %s not refreshed after the connection was opened again: %s",
                         qPrintable(target->Name()), e.what());
            }
        },
        Qt::QueuedConnection);
}

void TkonxTable::SetActive(bool active)
{
    // OpenAllowed blocks only opening; closing an open table always passes through.
    if (active && !Active() && !OpenAllowed)
        return;
    SqlTable::SetActive(active);
}
