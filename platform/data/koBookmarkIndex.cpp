/*
 * Maps bookmark keys to row pointers: keys from zero up to the vector's end sit in m_dense, all
 * others in m_sparse, and m_count counts both. insert grows the vector for keys under its limit,
 * and growDense then moves the hash entries that the new range covers.
 */
#include "koBookmarkIndex.h"

#include <algorithm>

bool BookmarkIndex::insert(qint64 key, DataRow *row)
{
    // Example: 100 rows and no reserve give a limit of 2*100+1024 = 1224. Key 500 on an empty
    // vector grows it through index 500, while key 1500 goes to the hash.
    const qint64 limit = 2 * qint64(std::max(m_count, m_expected)) + 1024;
    if (key >= 0 && quint64(key) >= m_dense.size() && key <= limit)
        growDense(std::min(limit, std::max({key, qint64(m_dense.size()) * 2, qint64(m_expected)})));
    if (key >= 0 && quint64(key) < m_dense.size()) {
        DataRow *&slot = m_dense[size_t(key)];
        if (slot)
            return false;
        slot = row;
        ++m_count;
        return true;
    }
    const qsizetype before = m_sparse.size();
    // operator[] adds a key that is absent, so an unchanged size means the key was already taken.
    DataRow *&slot = m_sparse[key];
    if (m_sparse.size() == before)
        return false;
    slot = row;
    ++m_count;
    return true;
}

// Makes the vector reach `last`; the keys of the hash it now covers move into it.
void BookmarkIndex::growDense(qint64 last)
{
    const qint64 from = qint64(m_dense.size());
    m_dense.resize(size_t(last) + 1, nullptr);
    for (auto it = m_sparse.begin(); it != m_sparse.end();) {
        if (it.key() >= from && it.key() <= last) {
            m_dense[size_t(it.key())] = it.value();
            it = m_sparse.erase(it);
        } else {
            ++it;
        }
    }
}

void BookmarkIndex::remove(qint64 key)
{
    if (key >= 0 && quint64(key) < m_dense.size()) {
        if (m_dense[size_t(key)]) {
            m_dense[size_t(key)] = nullptr;
            --m_count;
        }
        return;
    }
    m_count -= m_sparse.remove(key) ? 1 : 0;
}

void BookmarkIndex::clear()
{
    std::vector<DataRow *>().swap(m_dense);
    m_sparse.clear();
    m_count = 0;
    m_expected = 0;
}
