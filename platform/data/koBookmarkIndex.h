#pragma once

#include <QHash>

#include <vector>

struct DataRow;

// The rows of a dataset by bookmark. The keys of a table are mostly small positive numbers close together (an
// AutoInc ID), so those sit in a vector indexed by the key: loading many rows costs no hashing and no scattered
// memory access. Other bookmarks (the serial numbers below zero, keys far above the number of rows) go into a
// hash. The vector is kept at most about twice as long as the rows are many.
class BookmarkIndex
{
public:
    DataRow *value(qint64 key) const
    {
        if (key >= 0 && quint64(key) < m_dense.size())
            return m_dense[size_t(key)];
        return m_sparse.value(key, nullptr);
    }
    // Registers `row` under `key` unless the key is taken already; true when registered.
    bool insert(qint64 key, DataRow *row);
    void remove(qint64 key);
    void clear();
    qsizetype size() const { return m_count; }
    // The number of rows about to be registered, so that their keys can go into the vector at once.
    void reserve(qsizetype rows) { m_expected = rows; }

private:
    void growDense(qint64 key);

    std::vector<DataRow *> m_dense;
    QHash<qint64, DataRow *> m_sparse;
    qsizetype m_count = 0;
    qsizetype m_expected = 0;
};
