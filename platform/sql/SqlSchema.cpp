/*
 * Answers lookups on a table's declared fields and indexes, and checks that the declaration is
 * usable. Every lookup scans its list in declaration order, compares names ignoring case and
 * returns the first match. validate stops at the first fault and returns its message, or an empty
 * string.
 */
#include "SqlSchema.h"

#include "koSqlStrings.h"

#include <QSet>

bool isBlobType(SqlFieldType type)
{
    return type == SqlFieldType::Binary || type == SqlFieldType::Memo || type == SqlFieldType::Graphics;
}

// The first match wins, so with two fields named alike the earlier one is found; validate refuses
// such a table.
int TableSchema::fieldIndex(const QString &fieldName) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const SqlFieldSchema *TableSchema::field(const QString &fieldName) const
{
    const int i = fieldIndex(fieldName);
    // A pointer into `fields`, valid only while that list is left unchanged.
    return i < 0 ? nullptr : &fields[i];
}

const SqlIndexSchema *TableSchema::index(const QString &indexName) const
{
    for (const SqlIndexSchema &idx : indexes)
        if (idx.name.compare(indexName, Qt::CaseInsensitive) == 0)
            return &idx;
    return nullptr;
}

const SqlIndexSchema *TableSchema::primaryIndex() const
{
    for (const SqlIndexSchema &idx : indexes)
        if (idx.primary)
            return &idx;
    return nullptr;
}

const SqlFieldSchema *TableSchema::autoIncField() const
{
    for (const SqlFieldSchema &f : fields)
        if (f.type == SqlFieldType::AutoInc)
            return &f;
    return nullptr;
}

QString TableSchema::validate() const
{
    if (name.isEmpty())
        return QString::fromUtf8(_STR_SchemaNoName);
    if (fields.isEmpty())
        return QString::fromUtf8(_STR_SchemaNoFields).arg(name);
    // Holds lowercased names, so "Id" and "ID" count as a duplicate, as fieldIndex would not tell
    // them apart.
    QSet<QString> seen;
    int autoIncs = 0;
    for (const SqlFieldSchema &f : fields) {
        if (f.name.isEmpty() || seen.contains(f.name.toLower()))
            return QString::fromUtf8(_STR_SchemaBadFieldName).arg(name, f.name);
        seen.insert(f.name.toLower());
        autoIncs += f.type == SqlFieldType::AutoInc ? 1 : 0;
    }
    if (autoIncs > 1)
        return QString::fromUtf8(_STR_SchemaTwoAutoIncs).arg(name);
    int primaries = 0;
    // Each index needs at least one field, and each field it names must be found by fieldIndex;
    // field faults are reported before any index fault.
    for (const SqlIndexSchema &idx : indexes) {
        primaries += idx.primary ? 1 : 0;
        if (idx.fields.isEmpty())
            return QString::fromUtf8(_STR_SchemaIndexNoFields).arg(name, idx.name);
        for (const QString &f : idx.fields)
            if (fieldIndex(f) < 0)
                return QString::fromUtf8(_STR_SchemaIndexMissingField).arg(name, idx.name, f);
    }
    // primaryIndex returns only the first, so a second primary is refused here.
    if (primaries > 1)
        return QString::fromUtf8(_STR_SchemaTwoPrimaries).arg(name);
    return {};
}
