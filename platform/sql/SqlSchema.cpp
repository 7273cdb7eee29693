#include "SqlSchema.h"

#include <QSet>

bool isBlobType(SqlFieldType type)
{
    return type == SqlFieldType::Binary || type == SqlFieldType::Memo || type == SqlFieldType::Graphics;
}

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
        return QStringLiteral("table without a name");
    if (fields.isEmpty())
        return QStringLiteral("table %1 has no fields").arg(name);
    QSet<QString> seen;
    int autoIncs = 0;
    for (const SqlFieldSchema &f : fields) {
        if (f.name.isEmpty() || seen.contains(f.name.toLower()))
            return QStringLiteral("table %1: empty or duplicate field name \"%2\"").arg(name, f.name);
        seen.insert(f.name.toLower());
        autoIncs += f.type == SqlFieldType::AutoInc ? 1 : 0;
    }
    if (autoIncs > 1)
        return QStringLiteral("table %1 has more than one AutoInc field").arg(name);
    int primaries = 0;
    for (const SqlIndexSchema &idx : indexes) {
        primaries += idx.primary ? 1 : 0;
        if (idx.fields.isEmpty())
            return QStringLiteral("table %1: index %2 has no fields").arg(name, idx.name);
        for (const QString &f : idx.fields)
            if (fieldIndex(f) < 0)
                return QStringLiteral("table %1: index %2 names the missing field %3").arg(name, idx.name, f);
    }
    if (primaries > 1)
        return QStringLiteral("table %1 has more than one primary index").arg(name);
    return {};
}
