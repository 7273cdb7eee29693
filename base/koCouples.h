#pragma once

#include "KolmarBaseExport.h"

#include <QHash>

#include <cstdint>

// Maps old record IDs to new ones while records are copied or imported.
class KOLMARBASE_EXPORT TCouples
{
public:
    // Raises koException "aOldValue je uz v seznamu." when the old ID is already mapped; nothing is added then.
    void Add(int32_t aOldValue, int32_t aNewValue);
    void Clear() { m_pairs.clear(); }
    int Count() const { return int(m_pairs.size()); }
    // The new ID of an old one, or -1 when the old ID was never added.
    int32_t FindNewValue(int32_t aOldValue) const { return m_pairs.value(aOldValue, -1); }
    bool HasNewValue(int32_t aOldValue) const { return m_pairs.contains(aOldValue); }

private:
    QHash<int32_t, int32_t> m_pairs;
};
