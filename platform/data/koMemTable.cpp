/*
 * Keeps field and index definitions made in code and hands them to the DataSet base; CreateDataSet
 * applies them and opens the table, while LoadFromDataSet fills it from another dataset, first
 * borrowing that dataset's definitions when none were added.
 */
#include "koMemTable.h"

#include "koDataResStr.h"
#include "koDataValue.h"

MemTable::MemTable(QObject *parent) : DataSet(parent) {}

void MemTable::AddFieldDef(const QString &name, FieldType type, int size, bool required)
{
    if (Active())
        DatabaseError(QString::fromUtf8(_STR_DataSetOpen).arg(Name()));
    FieldDef def;
    def.name = name;
    def.type = type;
    def.size = size;
    def.required = required;
    m_defs << def;
}

void MemTable::AddIndexDef(const QString &name, const QString &fields, bool descending, bool caseInsensitive)
{
    IndexDef def;
    def.name = name;
    // "GroupID; ID" gives GroupID and ID; an empty piece, as in "A;;B", is dropped.
    for (const QString &field : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        def.fields << field.trimmed();
    def.descending = descending;
    def.caseInsensitive = caseInsensitive;
    m_indexes << def;
    SetIndexDefs(m_indexes);
}

void MemTable::ClearDefs()
{
    if (Active())
        DatabaseError(QString::fromUtf8(_STR_DataSetOpen).arg(Name()));
    m_defs.clear();
    m_indexes.clear();
    SetIndexDefs(m_indexes);
}

void MemTable::CreateDataSet()
{
    // Closing first lets the new definitions replace the fields before Open builds them.
    Close();
    SetFieldDefs(m_defs);
    SetIndexDefs(m_indexes);
    Open();
}

void MemTable::EmptyTable()
{
    RemoveAllRows();
    RowsChanged();
}

void MemTable::LoadFromDataSet(DataSet &source)
{
    if (m_defs.isEmpty()) {
        Close();
        for (FieldDef def : source.FieldDefs()) {
            // Lazy is turned off so that every copied value is held in the table's own rows.
            def.lazy = false;
            m_defs << def;
        }
        SetFieldDefs(m_defs);
    }
    if (!Active())
        Open();
    CheckBrowseMode();
    std::vector<int> map;
    // The source's index of each field of this table, -1 when the source has no field of that
    // name; such a value stays NULL.
    for (const FieldDef &def : FieldDefs())
        map.push_back(source.FieldIndex(def.name));
    for (int row = 0; row < source.RecordCount(); ++row) {
        RowValues values(FieldCount());
        for (int i = 0; i < FieldCount(); ++i) {
            if (map[size_t(i)] < 0)
                continue;
            const FieldDef &def = FieldDefs().at(i);
            const int from = map[size_t(i)];
            // With a matching type the canonical value is copied as it is; otherwise the
            // user-facing value goes through ToCanonical, which truncates text to def.size and
            // raises naming the field when the value does not fit.
            if (source.FieldDefs().at(from).type == def.type)
                values[i] = source.RawValueAt(row, from);
            else
                values[i] = DataValue::ToCanonical(def.type, source.ValueAt(row, from), def.size, def.name);
        }
        AppendRowDirect(std::move(values));
    }
    RowsChanged();
}
