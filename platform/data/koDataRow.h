#pragma once

#include "koDataSet.h"

#include <memory>
#include <vector>

class RowBuffer;

// One row held by a DataSet: a header pointing at the row's values (one per field def). Lazy values stay
// invalid until fetched; `fetched` marks those already read.
struct DataRow {
    QVariant *values = nullptr;
    Bookmark bookmark = NoBookmark;
    quint64 fetched = 0;
    int viewPos = -1;     // position among the visible rows, valid while viewGen matches the dataset's
    quint32 viewGen = 0;
};

// Owns the rows of a DataSet. Rows loaded together keep the provider's blocks of values and share one array
// of headers, so loading and dropping 50,000 rows costs a few dozen allocations instead of three per row. Rows
// added one by one take their values from blocks of their own, one after another, so that they too lie in
// memory in the order they were added and a walk over them reads memory in order. A removed row's values are
// cleared at once; its place is taken by the next row added and given back when all rows are dropped.
class RowStore
{
public:
    RowStore() = default;
    RowStore(const RowStore &) = delete;
    RowStore &operator=(const RowStore &) = delete;
    ~RowStore() { Clear(); }

    void Clear();
    // Takes over the rows of `loaded` (emptying it) and appends their headers to `rows`.
    void Adopt(RowBuffer &loaded, std::vector<DataRow *> &rows);
    // A row of `width` NULL values.
    DataRow *New(int width);
    void Release(DataRow *row, int width);

private:
    struct Headers {
        std::unique_ptr<DataRow[]> rows;
        size_t count = 0;
    };
    std::vector<std::unique_ptr<QVariant[]>> m_blocks;
    std::vector<Headers> m_headers;
    std::vector<DataRow *> m_spare; // headers of released rows, taken again by New
    // Values for rows added one by one: the rest of the last block, and the places of released rows.
    QVariant *m_nextValues = nullptr;
    QVariant *m_endValues = nullptr;
    size_t m_width = 0;
    size_t m_added = 0; // rows given values from the blocks so far
    std::vector<QVariant *> m_spareValues;
};
