#pragma once

#include <SqlConnection.h>

#include <QTemporaryDir>

#include <memory>

class DataSet;

// Where a test keeps its records: a MemTable, or a declared table in SQLite or in a database of the private
// PostgreSQL cluster (skipped with KOLMAR_SKIP_PG=1).
enum class TestStore { MemTable, SQLite, PostgreSQL };

std::string TestStoreName(TestStore aStore);

// The detail record of the editor tests, one field of every kind an editor binds to: ID (AutoInc), Text
// (String 60), Poznamka (Memo), Cislo (Integer), Realne (Float), Castka (Currency), Datum (DateTime), Aktivni
// (Boolean), Obrazek (Graphic), Kod (String 5). Empty and open; the SQL tables are created first.
class DetailTable
{
public:
    explicit DetailTable(TestStore aStore);
    ~DetailTable();

    // Null with a reason (for GTEST_SKIP or a failure) when the store is not available.
    DataSet *Table() const { return m_table.get(); }
    QString Problem() const { return m_problem; }
    bool Skipped() const { return m_skipped; }

    // Appends a record holding aValue in aField (all other fields null), posts it and stays on it.
    void AddRecord(const QString &aField, const QVariant &aValue);
    // Reads the current record again from its store (a SQL table is re-read from the database).
    void Reread();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<SqlConnection> m_connection;
    std::unique_ptr<DataSet> m_table;
    QString m_problem;
    bool m_skipped = false;
};
