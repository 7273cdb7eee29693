#include "koDataRow.h"

#include "koRowBuffer.h"

#include <algorithm>

namespace {

constexpr size_t SpareHeaders = 32;

} // namespace

void RowStore::Clear()
{
    if (m_singles > 0) {
        for (const Headers &headers : m_headers)
            for (size_t i = 0; i < headers.count; ++i)
                if (headers.rows[i].single)
                    delete[] headers.rows[i].values;
    }
    m_singles = 0;
    m_spare.clear();
    m_headers.clear();
    m_blocks.clear();
}

void RowStore::Adopt(RowBuffer &loaded, std::vector<DataRow *> &rows)
{
    const size_t count = loaded.Count();
    if (count == 0)
        return;
    const size_t stride = loaded.RowStride();
    const size_t perBlock = loaded.RowsPerBlock();
    std::vector<std::unique_ptr<QVariant[]>> blocks = loaded.TakeBlocks();
    Headers headers{std::make_unique<DataRow[]>(count), count};
    rows.reserve(rows.size() + count);
    for (size_t i = 0; i < count; ++i) {
        DataRow &row = headers.rows[i];
        row.values = blocks[i / perBlock].get() + (i % perBlock) * stride;
        rows.push_back(&row);
    }
    m_headers.push_back(std::move(headers));
    m_blocks.reserve(m_blocks.size() + blocks.size());
    std::move(blocks.begin(), blocks.end(), std::back_inserter(m_blocks));
}

DataRow *RowStore::New(int width)
{
    if (m_spare.empty()) {
        Headers headers{std::make_unique<DataRow[]>(SpareHeaders), SpareHeaders};
        for (size_t i = SpareHeaders; i-- > 0;)
            m_spare.push_back(&headers.rows[i]);
        m_headers.push_back(std::move(headers));
    }
    DataRow *row = m_spare.back();
    row->values = new QVariant[size_t(std::max(1, width))];
    row->single = true;
    m_spare.pop_back();
    ++m_singles;
    return row;
}

void RowStore::Release(DataRow *row, int width)
{
    if (row->single) {
        delete[] row->values;
        --m_singles;
    } else {
        std::fill_n(row->values, width, QVariant());
    }
    *row = DataRow();
    m_spare.push_back(row);
}
