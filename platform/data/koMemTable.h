#pragma once

#include "koDataExport.h"
#include "koDataSet.h"

// A dataset that keeps its rows itself, with field and index definitions made in code. Its rows survive
// Close and Open; AutoInc fields count up from the highest ID ever held and never reuse one.
class KODATA_EXPORT MemTable : public DataSet
{
    Q_OBJECT

public:
    explicit MemTable(QObject *parent = nullptr);

    // Definitions (only while closed).
    void AddFieldDef(const QString &name, FieldType type, int size = 0, bool required = false);
    void AddIndexDef(const QString &name, const QString &fields, bool descending = false,
                     bool caseInsensitive = false);
    void ClearDefs();

    // Makes the fields of the definitions, drops every row and opens the table.
    void CreateDataSet();
    // Drops every row, open or closed, without events.
    void EmptyTable();
    // Copies the visible rows of another dataset, fields matched by name; without definitions of its own the
    // table first takes the source's field definitions. The table is opened when it was closed.
    void LoadFromDataSet(DataSet &source);

private:
    QList<FieldDef> m_defs;
    QList<IndexDef> m_indexes;
};
