#include "koDataRow.h"

#include "koRowBuffer.h"

#include <algorithm>

namespace {

// Rows added one by one get their headers and values in blocks that grow with the rows added so far: a small
// table stays small, a large one makes a block per thousand rows or so.
constexpr size_t FirstBlockRows = 16;
constexpr size_t LargestBlockRows = 1024;

} // namespace

void RowStore::Clear()
{
    m_nextValues = m_endValues = nullptr;
    m_width = 0;
    m_added = 0;
    m_spareValues.clear();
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
    const size_t blockRows = std::clamp(m_added, FirstBlockRows, LargestBlockRows);
    if (m_spare.empty()) {
        Headers headers{std::make_unique<DataRow[]>(blockRows), blockRows};
        for (size_t i = blockRows; i-- > 0;)
            m_spare.push_back(&headers.rows[i]);
        m_headers.push_back(std::move(headers));
    }
    DataRow *row = m_spare.back();
    m_spare.pop_back();
    const size_t w = size_t(std::max(1, width));
    if (w != m_width) { // the rows' width changed (the table was made anew): blocks of the new width
        m_width = w;
        m_nextValues = m_endValues = nullptr;
        m_spareValues.clear();
    }
    if (!m_spareValues.empty()) {
        row->values = m_spareValues.back();
        m_spareValues.pop_back();
    } else {
        if (m_nextValues == m_endValues) {
            m_blocks.push_back(std::make_unique<QVariant[]>(blockRows * w));
            m_nextValues = m_blocks.back().get();
            m_endValues = m_nextValues + blockRows * w;
        }
        row->values = m_nextValues;
        m_nextValues += w;
        ++m_added;
    }
    return row;
}

void RowStore::Release(DataRow *row, int width)
{
    std::fill_n(row->values, width, QVariant());
    if (size_t(std::max(1, width)) == m_width)
        m_spareValues.push_back(row->values);
    *row = DataRow();
    m_spare.push_back(row);
}
