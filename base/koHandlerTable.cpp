/*
 * Keeps handler entries in the order they were added.
 */
#include "koHandlerTable.h"

TkoHandlerTable &TkoHandlerTable::AddEntry(const QString &aName, const std::type_info &aEventType,
                                           std::function<std::any(TkoCustomModule *)> aBind)
{
    m_entries.push_back(Entry{aName, &aEventType, std::move(aBind)});
    return *this;
}

const TkoHandlerTable::Entry *TkoHandlerTable::Find(const QString &aName) const
{
    for (const Entry &entry : m_entries) {
        // A linear scan with exact name match: the first entry added under a name wins, and the
        // result is null when no entry has that name.
        if (entry.Name == aName)
            return &entry;
    }
    return nullptr;
}
