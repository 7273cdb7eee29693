#include "koSqlRecordSink.h"

#include <SqlConnection.h>
#include <koException.h>

#include <QStringList>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Bound values of one multi-row INSERT at most: below the limits of both engines (SQLite 32,766, PostgreSQL
// 65,535).
constexpr qsizetype MaxParamsPerInsert = 30000;

bool sameFields(const TkoFieldValues &aA, const TkoFieldValues &aB)
{
    if (aA.size() != aB.size())
        return false;
    for (qsizetype i = 0; i < aA.size(); ++i) {
        const QString &a = aA[i].Name;
        const QString &b = aB[i].Name;
        // Rows made from one pattern share their names' text.
        if (a.constData() == b.constData() && a.size() == b.size())
            continue;
        if (a.compare(b, Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

// The text of a value, as the distinct field's values are compared.
bool sameText(const QVariant &aA, const QVariant &aB)
{
    if (aA.data_ptr().typeId() == QMetaType::QString && aB.data_ptr().typeId() == QMetaType::QString)
        return *static_cast<const QString *>(aA.constData()) == *static_cast<const QString *>(aB.constData());
    return aA.toString() == aB.toString();
}

// Whether returned value r is the distinct field's value of row r, for every row.
bool inOrder(const std::vector<std::pair<int32_t, QVariant>> &aReturned, const TkoFieldValues *aRows, qsizetype aDistinct)
{
    for (size_t r = 0; r < aReturned.size(); ++r)
        if (!sameText(aReturned[r].second, aRows[r][aDistinct].Value))
            return false;
    return true;
}

// Whether the returned values differ from each other as texts.
bool textsDiffer(const std::vector<std::pair<int32_t, QVariant>> &aReturned)
{
    std::vector<QString> texts;
    texts.reserve(aReturned.size());
    for (const auto &[id, value] : aReturned)
        texts.push_back(value.toString());
    std::sort(texts.begin(), texts.end());
    return std::adjacent_find(texts.begin(), texts.end()) == texts.end();
}

} // namespace

TkoSqlRecordSink::TkoSqlRecordSink(SqlConnection &aConn) : m_conn(aConn)
{
    // The column types are read here, once: reading the catalogue inside a generation would put a read
    // before its first write, and an SQLite transaction that has read cannot wait for another's write lock.
    for (const QString &table : m_conn.tableNames()) {
        QHash<QString, SqlFieldType> &types = m_types[table.toLower()];
        for (const auto &[name, type] : m_conn.columns(table)) {
            int size = 0;
            types.insert(name.toLower(), SqlDialect::fieldTypeOf(type, &size));
        }
    }
}

QVariant TkoSqlRecordSink::Stored(const QString &aTable, const TkoFieldValue &aValue) const
{
    return Stored(TableTypes(aTable), aValue);
}

const QHash<QString, SqlFieldType> *TkoSqlRecordSink::TableTypes(const QString &aTable) const
{
    const auto table = m_types.constFind(aTable.toLower());
    return table == m_types.constEnd() ? nullptr : &*table;
}

QVariant TkoSqlRecordSink::Stored(const QHash<QString, SqlFieldType> *aTypes, const TkoFieldValue &aValue) const
{
    if (!aTypes)
        return aValue.Value;
    const auto type = aTypes->constFind(aValue.Name.toLower());
    return type == aTypes->constEnd() ? aValue.Value : m_conn.dialect().toDb(*type, aValue.Value);
}

int32_t TkoSqlRecordSink::Append(const QString &aTable, const TkoFieldValues &aValues)
{
    const TkoInsert &insert = Insert(aTable, aValues, 1, QString());
    const SqlDialect &dialect = m_conn.dialect();
    QVariantList params;
    params.reserve(aValues.size());
    for (qsizetype i = 0; i < aValues.size(); ++i) {
        const SqlFieldType *type = insert.Types[size_t(i)];
        params << (type ? dialect.toDb(*type, aValues[i].Value) : aValues[i].Value);
    }
    return m_conn.insertReturningKey(insert.Sql + dialect.insertReturning(QStringLiteral("ID")), params).toInt();
}

QList<int32_t> TkoSqlRecordSink::AppendRows(const QString &aTable, const QList<TkoFieldValues> &aRows,
                                            const QString &aDistinctField)
{
    // Outside a transaction every row is a statement of its own, as Append writes it: a failure then reports
    // exactly which rows were written.
    if (!m_conn.transactionInProgress() || aRows.size() < 2)
        return TkoRecordSink::AppendRows(aTable, aRows, aDistinctField);
    QList<int32_t> ids;
    ids.reserve(aDistinctField.isEmpty() ? 0 : aRows.size());
    qsizetype start = 0;
    while (start < aRows.size()) {
        const qsizetype width = std::max<qsizetype>(1, aRows[start].size());
        const qsizetype most = std::max<qsizetype>(1, MaxParamsPerInsert / width);
        qsizetype end = start + 1;
        while (end < aRows.size() && end - start < most && sameFields(aRows[start], aRows[end]))
            ++end;
        AppendRun(aTable, aRows.constData() + start, end - start, aDistinctField, ids);
        start = end;
    }
    return ids;
}

// One INSERT of aCount rows naming the same fields; with aDistinctField it returns each new key with that
// field's value, which gives every row its key whatever order the engine returns them in.
void TkoSqlRecordSink::AppendRun(const QString &aTable, const TkoFieldValues *aRows, qsizetype aCount,
                                 const QString &aDistinctField, QList<int32_t> &aIDs)
{
    const TkoFieldValues &first = aRows[0];
    const TkoInsert &insert = Insert(aTable, first, aCount, aDistinctField);
    const SqlDialect &stored = m_conn.dialect();
    // A value already in its column's stored form, or no value at all (NULL whatever the column), is bound
    // where it is, in the row; the others are converted into m_converted, which may move while it grows: their
    // parameters are pointed at them at the end.
    const size_t width = size_t(first.size());
    const size_t count = size_t(aCount) * width;
    if (m_params.size() < count)
        m_params.resize(count);
    m_converted.clear();
    m_convertedAt.clear();
    const QVariant **param = m_params.data();
    for (qsizetype r = 0; r < aCount; ++r) {
        const TkoFieldValue *values = aRows[r].constData();
        for (size_t i = 0; i < width; ++i, ++param) {
            const QVariant &value = values[i].Value;
            const SqlFieldType *type = insert.Types[i];
            const int typeId = value.data_ptr().typeId();
            if (!type || typeId == QMetaType::UnknownType
                || (typeId == insert.StoredTypeIds[i] && !value.data_ptr().is_null)) {
                *param = &value;
            } else {
                m_convertedAt.push_back(size_t(param - m_params.data()));
                m_converted.push_back(stored.toDb(*type, value));
            }
        }
    }
    for (size_t k = 0; k < m_convertedAt.size(); ++k)
        m_params[m_convertedAt[k]] = &m_converted[k];
    if (insert.Distinct < 0) {
        m_conn.execInPlace(insert.Sql, SqlParamRefs(m_params.data(), count));
        return;
    }
    QList<SqlResultColumn> columns;
    std::vector<std::pair<int32_t, QVariant>> returned;
    returned.reserve(size_t(aCount));
    m_conn.queryInPlace(insert.Sql, SqlParamRefs(m_params.data(), count), columns, [&returned](const QVariant *aValues) {
        returned.emplace_back(aValues[0].toInt(), aValues[1]);
    });
    const auto apart = [&] {
        return koException(QStringLiteral("AppendRows: the values of %1.%2 do not tell the rows apart").arg(aTable, aDistinctField));
    };
    // The engine promises no order of the returned rows: each row's key goes by the distinct field's value (as
    // text), which must tell the rows apart. Where every returned value stands where its row's does, the keys
    // are taken by position once the texts are seen to differ; otherwise they are looked up by value.
    if (qsizetype(returned.size()) == aCount && inOrder(returned, aRows, insert.Distinct)) {
        if (!textsDiffer(returned))
            throw apart();
        for (const auto &[id, value] : returned)
            aIDs << id;
        return;
    }
    QHash<QString, int32_t> byValue;
    byValue.reserve(qsizetype(returned.size()));
    for (const auto &[id, value] : returned)
        byValue.insert(value.toString(), id);
    for (qsizetype r = 0; r < aCount; ++r) {
        const auto id = byValue.constFind(aRows[r][insert.Distinct].Value.toString());
        if (byValue.size() != aCount || id == byValue.constEnd())
            throw apart();
        aIDs << *id;
    }
}

// The INSERT of aCount rows naming the fields of aFirst, made once and kept: a producer writes the same shape
// of rows again and again.
const TkoSqlRecordSink::TkoInsert &TkoSqlRecordSink::Insert(const QString &aTable, const TkoFieldValues &aFirst,
                                                            qsizetype aCount, const QString &aDistinctField)
{
    const auto sameNames = [&aFirst](const QStringList &aNames) {
        if (aNames.size() != aFirst.size())
            return false;
        for (qsizetype i = 0; i < aNames.size(); ++i)
            if (aNames[i] != aFirst[i].Name)
                return false;
        return true;
    };
    for (const TkoInsert &known : m_inserts)
        if (known.Count == aCount && known.Table == aTable && known.DistinctField == aDistinctField && sameNames(known.Names))
            return known;
    const SqlDialect &dialect = m_conn.dialect();
    TkoInsert insert;
    insert.Table = aTable;
    insert.DistinctField = aDistinctField;
    insert.Count = aCount;
    QStringList names;
    for (qsizetype i = 0; i < aFirst.size(); ++i) {
        insert.Names << aFirst[i].Name;
        names << dialect.quote(aFirst[i].Name);
        if (!aDistinctField.isEmpty() && aFirst[i].Name.compare(aDistinctField, Qt::CaseInsensitive) == 0)
            insert.Distinct = i;
    }
    if (!aDistinctField.isEmpty() && insert.Distinct < 0)
        throw koException(QStringLiteral("AppendRows: the rows of %1 do not name the field %2").arg(aTable, aDistinctField));
    QString row = QStringLiteral("(");
    for (qsizetype i = 0; i < aFirst.size(); ++i)
        row += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
    row += QLatin1Char(')');
    insert.Sql = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(dialect.quote(aTable), names.join(QStringLiteral(", ")));
    insert.Sql.reserve(insert.Sql.size() + aCount * (row.size() + 2) + 64);
    for (qsizetype r = 0; r < aCount; ++r) {
        if (r > 0)
            insert.Sql += QStringLiteral(", ");
        insert.Sql += row;
    }
    if (insert.Distinct >= 0)
        insert.Sql += QStringLiteral(" RETURNING %1, %2").arg(dialect.quote(QStringLiteral("ID")), dialect.quote(aFirst[insert.Distinct].Name));
    // Each column's stored type looked up once (the catalogue does not change while the sink lives).
    const QHash<QString, SqlFieldType> *types = TableTypes(aTable);
    insert.Types.assign(size_t(aFirst.size()), nullptr);
    insert.StoredTypeIds.assign(size_t(aFirst.size()), 0);
    if (types)
        for (qsizetype i = 0; i < aFirst.size(); ++i) {
            const auto type = types->constFind(aFirst[i].Name.toLower());
            if (type != types->constEnd()) {
                insert.Types[size_t(i)] = &*type;
                insert.StoredTypeIds[size_t(i)] = dialect.storedTypeId(*type);
            }
        }
    if (m_inserts.size() >= size_t(MaxInserts))
        m_inserts.clear();
    m_inserts.push_back(std::move(insert));
    return m_inserts.back();
}

void TkoSqlRecordSink::Update(const QString &aTable, int32_t aID, const TkoFieldValues &aValues)
{
    const SqlDialect &dialect = m_conn.dialect();
    QStringList sets;
    QVariantList params;
    for (const TkoFieldValue &value : aValues) {
        sets << dialect.quote(value.Name) + QStringLiteral(" = ?");
        params << Stored(aTable, value);
    }
    params << aID;
    m_conn.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                    .arg(dialect.quote(aTable), sets.join(QStringLiteral(", ")), dialect.quote(QStringLiteral("ID"))),
                params);
}

void TkoSqlRecordSink::LockForTransaction(const QString &aTable, int32_t aID)
{
    m_conn.exec(m_conn.dialect().lockRowSql(aTable, QStringLiteral("ID")), {aID});
}

void TkoSqlRecordSink::DeleteRows(const QString &aTable, const QString &aField, const QList<int32_t> &aValues)
{
    const SqlDialect &dialect = m_conn.dialect();
    for (qsizetype start = 0; start < aValues.size(); start += MaxParamsPerInsert) {
        const qsizetype count = std::min<qsizetype>(MaxParamsPerInsert, aValues.size() - start);
        QString marks = QStringLiteral("?");
        QVariantList params{aValues[start]};
        for (qsizetype i = 1; i < count; ++i) {
            marks += QStringLiteral(", ?");
            params << aValues[start + i];
        }
        m_conn.exec(QStringLiteral("DELETE FROM %1 WHERE %2 IN (%3)").arg(dialect.quote(aTable), dialect.quote(aField), marks),
                    params);
    }
}
