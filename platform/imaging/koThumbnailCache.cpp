/*
 * Keeps decoded thumbnails in a least-recently-used list with the most recent at the front, and a
 * hash from key to list node so that find, insert and remove need no search. Each entry is charged
 * its image bytes plus 256, and insert evicts from the back until the total fits the budget again.
 */
#include "koThumbnailCache.h"

ThumbnailCache::ThumbnailCache(qint64 budgetBytes)
    : m_budget(budgetBytes)
{
}

const ThumbnailCache::Entry *ThumbnailCache::find(qint64 key, qint64 byteSize)
{
    const auto found = m_entries.constFind(key);
    if (found == m_entries.constEnd())
        return nullptr;
    if (found.value()->byteSize != byteSize) {
        remove(key);
        return nullptr;
    }
    m_order.splice(m_order.begin(), m_order, found.value());
    return &m_order.front().entry;
}

void ThumbnailCache::insert(qint64 key, qint64 byteSize, const Entry &entry)
{
    remove(key);
    const qint64 bytes = entry.thumbnail.sizeInBytes() + 256;
    m_order.push_front(Slot{key, byteSize, entry, bytes});
    m_entries.insert(key, m_order.begin());
    m_used += bytes;
    // The newest entry always stays, even when it alone is larger than the whole budget.
    while (m_used > m_budget && m_order.size() > 1) {
        const Slot &oldest = m_order.back();
        m_used -= oldest.bytes;
        m_entries.remove(oldest.key);
        m_order.pop_back();
    }
}

void ThumbnailCache::remove(qint64 key)
{
    const auto found = m_entries.find(key);
    if (found == m_entries.end())
        return;
    m_used -= found.value()->bytes;
    m_order.erase(found.value());
    m_entries.erase(found);
}

void ThumbnailCache::clear()
{
    m_order.clear();
    m_entries.clear();
    m_used = 0;
}
