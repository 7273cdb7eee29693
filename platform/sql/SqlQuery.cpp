#include "SqlQuery.h"

#include "koException.h"
#include "koSqlStrings.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

bool looksLikeDateTime(const QVariant &v)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d[T ]\\d\\d:\\d\\d:\\d\\d(\\.\\d{1,6})?$"));
    return v.metaType().id() == QMetaType::QString && pattern.match(v.toString()).hasMatch();
}

// The field type of a column that the driver reports as text or does not type: decided by its values.
FieldType typeFromValues(const std::vector<QVariantList> &rows, int column)
{
    bool any = false, allInt = true, allNumber = true, allBytes = true, allDateTime = true;
    for (const QVariantList &row : rows) {
        const QVariant &v = row[column];
        if (v.isNull())
            continue;
        any = true;
        const int id = v.metaType().id();
        allInt = allInt && (id == QMetaType::LongLong || id == QMetaType::Int);
        allNumber = allNumber && (id == QMetaType::LongLong || id == QMetaType::Int || id == QMetaType::Double);
        allBytes = allBytes && id == QMetaType::QByteArray;
        allDateTime = allDateTime && looksLikeDateTime(v);
    }
    if (!any)
        return FieldType::String;
    if (allInt)
        return FieldType::LargeInt;
    if (allNumber)
        return FieldType::Float;
    if (allBytes)
        return FieldType::Blob;
    if (allDateTime)
        return FieldType::DateTime;
    return FieldType::String;
}

FieldType typeOfColumn(int metaTypeId, const std::vector<QVariantList> &rows, int column)
{
    switch (metaTypeId) {
    case QMetaType::Int:
        for (const QVariantList &row : rows)
            if (!row[column].isNull() && row[column].toLongLong() != row[column].toInt())
                return FieldType::LargeInt;
        return FieldType::Integer;
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return FieldType::LargeInt;
    case QMetaType::Double:
        return FieldType::Float;
    case QMetaType::Bool:
        return FieldType::Boolean;
    case QMetaType::QDateTime:
        return FieldType::DateTime;
    case QMetaType::QDate:
        return FieldType::Date;
    case QMetaType::QTime:
        return FieldType::Time;
    case QMetaType::QByteArray:
        return FieldType::Blob;
    default:
        return typeFromValues(rows, column);
    }
}

QVariant canonical(FieldType type, const QVariant &v, const SqlDialect &d)
{
    if (v.isNull())
        return QVariant();
    switch (type) {
    case FieldType::Integer: return v.toInt();
    case FieldType::LargeInt: return v.toLongLong();
    case FieldType::Float: return v.toDouble();
    case FieldType::Boolean: return d.fromDb(SqlFieldType::Boolean, v);
    case FieldType::DateTime: return d.fromDb(SqlFieldType::DateTime, v);
    case FieldType::Date: return v.toDate();
    case FieldType::Time: return v.toTime();
    case FieldType::Blob: return v.toByteArray();
    default: return v.toString();
    }
}

} // namespace

// Runs the statement when the query opens and hands its rows to the DataSet.
class SqlQueryProvider : public DataProvider
{
public:
    explicit SqlQueryProvider(SqlQuery &query) : m_query(query) {}

    QList<FieldDef> FieldDefs() override;
    bool IsReadOnly() const override { return true; }
    void LoadRows(std::vector<RowValues> &rows) override;
    QVariant FetchValue(qint64, int) override { return {}; }
    void InsertRow(RowValues &) override { readOnly(); }
    void UpdateRow(qint64, const RowValues &, RowValues &, const QList<int> &) override { readOnly(); }
    void DeleteRow(qint64) override { readOnly(); }

private:
    [[noreturn]] void readOnly() { DatabaseError(QStringLiteral("Dotaz je jen pro čtení.")); }
    void run();

    SqlQuery &m_query;
    QList<FieldDef> m_defs;
    std::vector<QVariantList> m_rows;
    bool m_fresh = false; // rows read by FieldDefs, not yet handed to LoadRows
};

void SqlQueryProvider::run()
{
    if (!m_query.m_connection)
        sqlRaise(QString::fromUtf8(_STR_NotConnected));
    SqlConnection &c = *m_query.m_connection;
    QSqlQuery q = m_query.m_named.isEmpty() ? c.select(m_query.m_sql, m_query.m_positional)
                                            : c.select(m_query.m_sql, m_query.m_named);
    const QSqlRecord record = q.record();
    m_rows.clear();
    while (q.next()) {
        QVariantList row;
        row.reserve(record.count());
        for (int i = 0; i < record.count(); ++i)
            row << q.value(i);
        m_rows.push_back(std::move(row));
    }
    m_defs.clear();
    for (int i = 0; i < record.count(); ++i) {
        FieldDef def;
        def.name = record.fieldName(i);
        def.type = typeOfColumn(record.field(i).metaType().id(), m_rows, i);
        for (QVariantList &row : m_rows)
            row[i] = canonical(def.type, row[i], c.dialect());
        if (def.type == FieldType::String) {
            int size = qMax(1, record.field(i).length());
            for (const QVariantList &row : m_rows)
                size = qMax(size, int(row[i].toString().size()));
            def.size = size;
        }
        m_defs << def;
    }
    m_fresh = true;
}

QList<FieldDef> SqlQueryProvider::FieldDefs()
{
    run();
    return m_defs;
}

void SqlQueryProvider::LoadRows(std::vector<RowValues> &rows)
{
    if (!m_fresh)
        run();
    m_fresh = false;
    rows.reserve(rows.size() + m_rows.size());
    for (QVariantList &row : m_rows)
        rows.push_back(std::move(row));
    m_rows.clear();
}

// ---------------------------------------------------------------- SqlQuery

SqlQuery::SqlQuery(SqlConnection *connection, QObject *parent)
    : DataSet(parent), m_connection(connection)
{
    SetProvider(std::make_unique<SqlQueryProvider>(*this));
    if (connection)
        connection->registerDataSet(this);
}

SqlQuery::SqlQuery(SqlConnection *connection, const QString &sql, QObject *parent)
    : SqlQuery(connection, parent)
{
    m_sql = sql;
}

SqlQuery::~SqlQuery()
{
    if (m_connection)
        m_connection->unregisterDataSet(this);
}

void SqlQuery::SetSQL(const QString &sql)
{
    if (Active())
        Close();
    m_sql = sql;
}

void SqlQuery::SetParams(const QVariantList &params)
{
    m_positional = params;
    m_named.clear();
}

void SqlQuery::SetParam(const QString &name, const QVariant &value)
{
    m_positional.clear();
    m_named.insert(name, value);
}

void SqlQuery::ClearParams()
{
    m_positional.clear();
    m_named.clear();
}

int SqlQuery::ExecSQL()
{
    if (!m_connection)
        sqlRaise(QString::fromUtf8(_STR_NotConnected));
    return m_named.isEmpty() ? m_connection->exec(m_sql, m_positional) : m_connection->exec(m_sql, m_named);
}

void SqlQuery::detachFromConnection()
{
    try {
        Close();
    } catch (const std::exception &e) {
        qWarning("koSql: closing a query on disconnect: %s", e.what());
    }
    m_connection = nullptr;
}

void SqlQuery::connectionReopened()
{
    sqlRefreshLater(*this);
}
