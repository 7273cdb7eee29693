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

void DataProvider::FetchValues(const std::vector<qint64> &keys, int field, std::vector<QVariant> &values)
{
    values.clear();
    values.reserve(keys.size());
    for (qint64 key : keys)
        values.push_back(FetchValue(key, field));
}
