/*
 * Shared helpers of the provider contract: the blob type test, the key field lookup and the
 * per-value fallback for batch fetching.
 */
#include "koDataProvider.h"

bool IsBlobType(FieldType type)
{
    return type == FieldType::Memo || type == FieldType::Blob || type == FieldType::Graphic;
}

DataProvider::~DataProvider() = default;

int FindKeyField(const QList<FieldDef> &fields)
{
    for (int i = 0; i < fields.size(); ++i) {
        const FieldDef &def = fields.at(i);
        if (def.name.compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0)
            continue;
        // Only the first field named ID counts: one of another type gives -1 without checking
        // later fields.
        switch (def.type) {
        case FieldType::Integer:
        case FieldType::AutoInc:
        case FieldType::Word:
        case FieldType::LargeInt:
            return i;
        default:
            return -1;
        }
    }
    return -1;
}

void DataProvider::FetchValues(const std::vector<qint64> &keys, const std::vector<int> &fields,
                               std::vector<std::vector<QVariant>> &values)
{
    values.assign(fields.size(), {});
    for (size_t f = 0; f < fields.size(); ++f) {
        values[f].reserve(keys.size());
        // One FetchValue per field and key, with keys kept in order: 2 fields and 3 keys make 6
        // calls.
        for (qint64 key : keys)
            values[f].push_back(FetchValue(key, fields[f]));
    }
}
