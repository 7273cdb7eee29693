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
    bool single = false;  // the values were allocated for this row alone (not in a loaded block)
};

// Owns the rows of a DataSet. Rows loaded together keep the provider's blocks of values and share one array
// of headers, so loading and dropping 50,000 rows costs a few dozen allocations instead of three per row; a
// row added on its own gets its values to itself. A removed row's values are cleared at once; its place in a
// shared block is given back when all rows are dropped.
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
    // A row of `width` NULL values of its own.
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
    size_t m_singles = 0;
};
