#pragma once

#include "koDataProvider.h"
#include "koDataError.h"

#include <QString>

#include <map>
#include <stdexcept>

// A record source in memory that stands for a database table: it keeps its own rows by ID, hands out AutoInc
// IDs, counts what the dataset asks of it and can be told to fail, like a server refusing a write.
class TestProvider : public DataProvider
{
public:
    explicit TestProvider(QList<FieldDef> defs) : defs(std::move(defs)) {}

    QList<FieldDef> FieldDefs() override { return defs; }
    QList<IndexDef> IndexDefs() override { return indexes; }

    void LoadRows(RowBuffer &rows) override
    {
        ++loads;
        for (const auto &[id, values] : table) {
            RowValues copy = values;
            for (int i = 0; i < defs.size(); ++i) {
                if (defs.at(i).lazy)
                    copy[i] = QVariant();
            }
            rows.Append(copy);
        }
    }

    QVariant FetchValue(qint64 key, int field) override
    {
        ++fetches;
        return table.at(key).at(field);
    }

    void FetchValues(const std::vector<qint64> &keys, const std::vector<int> &fields,
                     std::vector<std::vector<QVariant>> &values) override
    {
        ++batches;
        largestBatch = qMax(largestBatch, int(keys.size()));
        DataProvider::FetchValues(keys, fields, values);
    }

    void InsertRow(RowValues &values) override
    {
        if (failWrites)
            throw std::runtime_error("server refused the row");
        const int id = ++lastId;
        values[0] = id;
        table[id] = values;
        ++inserts;
    }

    void UpdateRow(qint64 key, const RowValues &, RowValues &newValues, const QList<int> &changed) override
    {
        if (failWrites)
            throw std::runtime_error("server refused the row");
        auto it = table.find(key);
        if (it == table.end())
            throw EDatabaseError(QStringLiteral("Záznam byl mezitím odstraněn."));
        for (int field : changed)
            it->second[field] = newValues.at(field);
        lastChanged = changed;
        ++updates;
    }

    void DeleteRow(qint64 key) override
    {
        if (failWrites)
            throw std::runtime_error("server refused the delete");
        if (table.erase(key) == 0)
            throw EDatabaseError(QStringLiteral("Záznam byl mezitím odstraněn."));
    }

    // Adds a row as another user would, behind the dataset's back.
    int AddExternal(RowValues values)
    {
        const int id = ++lastId;
        values[0] = id;
        table[id] = values;
        return id;
    }

    QList<FieldDef> defs;
    QList<IndexDef> indexes;
    std::map<qint64, RowValues> table;
    int lastId = 0;
    int loads = 0;
    int fetches = 0;     // values fetched
    int batches = 0;     // requests for them
    int largestBatch = 0;
    int inserts = 0;
    int updates = 0;
    bool failWrites = false;
    QList<int> lastChanged;
};

inline FieldDef Def(const QString &name, FieldType type, int size = 0, bool lazy = false)
{
    FieldDef def;
    def.name = name;
    def.type = type;
    def.size = size;
    def.lazy = lazy;
    def.readOnly = type == FieldType::AutoInc;
    return def;
}
