/*
 * Creates the detail table of the editor tests in one of three stores, and offers helpers that add
 * a record and read it again. The columns array drives both the MemTable field definitions and the
 * SQL schema, so both stores hold the same fields in the same order, each with ID first. For an
 * SQL store it opens a connection (an SQLite file in the temporary directory, or a new database in
 * the PostgreSQL cluster), creates or updates the table and opens it. When the store cannot be
 * reached, the table stays null and m_problem says why.
 */
#include "koTestTables.h"

#include <PgCluster.h>
#include <SqlStructure.h>
#include <SqlTable.h>
#include <koMemTable.h>

#include <QtGlobal>

namespace {

// Holds the SQL type and the data set type of the same column; the size is used only by the String
// columns (60 and 5), and every other column gives 0.
struct Column
{
    const char *name;
    SqlFieldType sqlType;
    FieldType type;
    int size;
};

const Column columns[] = {
    {"Text", SqlFieldType::String, FieldType::String, 60},
    {"Poznamka", SqlFieldType::Memo, FieldType::Memo, 0},
    {"Cislo", SqlFieldType::Integer, FieldType::Integer, 0},
    {"Realne", SqlFieldType::Double, FieldType::Float, 0},
    {"Castka", SqlFieldType::Currency, FieldType::Currency, 0},
    {"Datum", SqlFieldType::DateTime, FieldType::DateTime, 0},
    {"Aktivni", SqlFieldType::Boolean, FieldType::Boolean, 0},
    {"Obrazek", SqlFieldType::Graphics, FieldType::Graphic, 0},
    {"Kod", SqlFieldType::String, FieldType::String, 5},
};

TableSchema detailSchema()
{
    TableSchema schema;
    schema.name = QStringLiteral("sznDetail");
    // ID is added ahead of the shared columns, and the primary index below lists it alone.
    schema.fields.append(SqlFieldSchema(QStringLiteral("ID"), SqlFieldType::AutoInc, 0, true));
    for (const Column &column : columns)
        schema.fields.append(SqlFieldSchema(QString::fromLatin1(column.name), column.sqlType, column.size));
    SqlIndexSchema primary;
    primary.name = QStringLiteral("FF$PRIMARY");
    primary.fields = QStringList{QStringLiteral("ID")};
    primary.primary = true;
    primary.unique = true;
    schema.indexes.append(primary);
    return schema;
}

// Each PostgreSQL table gets a database of its own, named editors1, editors2 and so on, so
// successive tests within one process do not see each other's records.
int databaseCounter = 0;

} // namespace

std::string TestStoreName(TestStore aStore)
{
    switch (aStore) {
    case TestStore::MemTable:
        return "MemTable";
    case TestStore::SQLite:
        return "SQLite";
    case TestStore::PostgreSQL:
        return "PostgreSQL";
    }
    // Only reached for a value outside the three enumerators.
    return "?";
}

DetailTable::DetailTable(TestStore aStore)
{
    if (aStore == TestStore::MemTable) {
        auto table = std::make_unique<MemTable>();
        table->AddFieldDef(QStringLiteral("ID"), FieldType::AutoInc);
        for (const Column &column : columns)
            table->AddFieldDef(QString::fromLatin1(column.name), column.type, column.size);
        table->CreateDataSet();
        m_table = std::move(table);
        return;
    }
    if (aStore == TestStore::SQLite) {
        m_connection = SqlConnection::openSqlite(m_dir.filePath(QStringLiteral("detail.sqlite")));
    } else {
        // An explicit skip sets m_skipped, so the test can skip instead of failing; a cluster that
        // fails to start sets only m_problem and the test fails.
        if (PgCluster::skipRequested()) {
            m_skipped = true;
            m_problem = QStringLiteral("KOLMAR_SKIP_PG=1: PostgreSQL tests skipped");
            return;
        }
        PgCluster &pg = PgCluster::instance();
        if (!pg.isRunning()) {
            m_problem = QStringLiteral("The private PostgreSQL cluster could not be started (KOLMAR_SKIP_PG=1 skips "
                                       "these tests):\n") + pg.errorText();
            return;
        }
        const QString database = pg.createDatabase(QStringLiteral("editors%1").arg(++databaseCounter));
        // An empty name means the database could not be created; the cluster's error text becomes
        // the reason.
        if (database.isEmpty()) {
            m_problem = pg.errorText();
            return;
        }
        m_connection = SqlConnection::openPostgres(pg.socketDir(), pg.port(), database, pg.userName());
    }
    const TableSchema schema = detailSchema();
    // The table has to exist in the database before the SqlTable is built on the schema and
    // opened.
    SqlStructure::createOrUpdate(*m_connection, schema);
    m_table = std::make_unique<SqlTable>(m_connection.get(), schema);
    m_table->Open();
}

// The table goes before the connection it was opened on, and both go before the temporary
// directory that holds the SQLite file is removed.
DetailTable::~DetailTable()
{
    m_table.reset();
    m_connection.reset();
}

void DetailTable::AddRecord(const QString &aField, const QVariant &aValue)
{
    m_table->Append();
    // An invalid QVariant leaves the field null, so AddRecord(field, QVariant()) stores an
    // all-null record apart from ID.
    if (aValue.isValid())
        m_table->FieldByName(aField)->SetValue(aValue);
    m_table->Post();
}

void DetailTable::Reread()
{
    // Keeps the position by key: e.g. on record ID 3, Refresh re-reads the data and Locate returns
    // to ID 3.
    const int id = m_table->FieldByName(QStringLiteral("ID"))->AsInteger();
    m_table->Refresh();
    m_table->Locate(QStringLiteral("ID"), id);
}
