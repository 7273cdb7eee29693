/*
 * Feeds an SqlQuery's statement and parameters into its read-only DataSet as rows.
 * SqlQueryProvider::run rewrites named parameters to positional ones with positionalSql, runs the
 * statement on the query's connection and builds field defs from the result's columns. FieldDefs
 * runs the statement and keeps the rows, so a LoadRows that follows hands those rows over without
 * a second run. SqlQuery holds the statement and either positional or named parameters, and
 * registers with its connection so it can be closed and detached, or refreshed, when that
 * connection changes.
 */
#include "SqlQuery.h"

#include "koException.h"
#include "koSqlStrings.h"

#include <QHash>

namespace {

// The statement with each named parameter (`:name`, outside quotes and comments; `::` is a cast) replaced by
// `?`, and the values in that order (a name not given binds NULL).
QString positionalSql(const QString &sql, const QVariantMap &named, QVariantList &params)
{
    // Keys lose a leading colon and are lower-cased, so `:Id` and `id` both match `:ID` in the
    // statement; when two keys normalise alike, the later in map order replaces the earlier.
    QHash<QString, QVariant> byName;
    for (auto it = named.constBegin(); it != named.constEnd(); ++it)
        byName.insert((it.key().startsWith(QLatin1Char(':')) ? it.key().mid(1) : it.key()).toLower(), it.value());
    QString out;
    out.reserve(sql.size());
    auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // An unclosed quote runs to the end of the statement: stop becomes the last index and
            // the rest is copied unchanged.
            const qsizetype end = sql.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? sql.size() - 1 : end;
            out += QStringView(sql).mid(i, stop - i + 1);
            i = stop;
        } else if (c == QLatin1Char('-') && QStringView(sql).mid(i, 2) == QLatin1String("--")) {
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            const qsizetype stop = end < 0 ? sql.size() - 1 : end;
            out += QStringView(sql).mid(i, stop - i + 1);
            i = stop;
        } else if (c == QLatin1Char(':') && i + 1 < sql.size() && sql[i + 1] == QLatin1Char(':')) {
            out += QLatin1String("::");
            ++i;
        } else if (c == QLatin1Char(':') && i + 1 < sql.size() && (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_'))) {
            qsizetype end = i + 1;
            while (end < sql.size() && isNameChar(sql[end]))
                ++end;
            params << byName.value(sql.mid(i + 1, end - i - 1).toLower());
            out += QLatin1Char('?');
            // Ends on the name's last character, because the loop's ++i moves to the first
            // character after it.
            i = end - 1;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

// Runs the statement when the query opens and hands its rows to the DataSet.
class SqlQueryProvider : public DataProvider
{
public:
    explicit SqlQueryProvider(SqlQuery &query) : m_query(query) {}

    QList<FieldDef> FieldDefs() override;
    bool IsReadOnly() const override { return true; }
    void LoadRows(RowBuffer &rows) override;
    QVariant FetchValue(qint64, int) override { return {}; }
    void InsertRow(RowValues &) override { readOnly(); }
    void UpdateRow(qint64, const RowValues &, RowValues &, const QList<int> &) override { readOnly(); }
    void DeleteRow(qint64) override { readOnly(); }

private:
    [[noreturn]] void readOnly() { DatabaseError(QStringLiteral("Dotaz je jen pro čtení.")); }
    void run();

    SqlQuery &m_query;
    QList<FieldDef> m_defs;
    RowBuffer m_rows;
    bool m_fresh = false; // rows read by FieldDefs, not yet handed to LoadRows
};

void SqlQueryProvider::run()
{
    if (!m_query.m_connection)
        sqlRaise(QString::fromUtf8(_STR_NotConnected));
    SqlConnection &c = *m_query.m_connection;
    QList<SqlResultColumn> columns;
    m_rows.Clear();
    if (m_query.m_named.isEmpty()) {
        c.query(m_query.m_sql, m_query.m_positional, columns, m_rows);
    } else {
        QVariantList params;
        const QString sql = positionalSql(m_query.m_sql, m_query.m_named, params);
        c.query(sql, params, columns, m_rows);
    }
    m_defs.clear();
    for (int i = 0; i < columns.size(); ++i) {
        FieldDef def;
        def.name = columns[i].name;
        def.type = columns[i].type;
        if (def.type == FieldType::String) {
            // A text column without a declared length (an expression, TEXT) is as long as its longest value.
            int size = qMax(1, columns[i].size);
            // Example: no declared length and a longest value of "abcde" give size 5; a column
            // whose values are all empty still gets size 1.
            if (columns[i].size <= 0)
                for (size_t r = 0; r < m_rows.Count(); ++r)
                    size = qMax(size, int(m_rows.Row(r)[i].toString().size()));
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

void SqlQueryProvider::LoadRows(RowBuffer &rows)
{
    // Without a FieldDefs just before, LoadRows runs the statement itself; with one, the statement
    // runs only once per open.
    if (!m_fresh)
        run();
    m_fresh = false;
    // The rows read with the columns are handed over whole: one value per column, one column per field def.
    rows = std::move(m_rows);
    m_rows.Clear();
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
    // Closing first keeps open rows from belonging to the old statement.
    if (Active())
        Close();
    m_sql = sql;
}

void SqlQuery::SetParams(const QVariantList &params)
{
    // Only one kind of parameter is ever kept; run and ExecSQL use the named ones whenever any are
    // set.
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
    // A failing Close is only logged, so detaching still forgets the connection.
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
