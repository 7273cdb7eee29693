#pragma once

#include "koDataExport.h"

#include <QVariant>

#include <cstddef>
#include <memory>
#include <vector>

// Rows of values as a provider loads them: Width() values a row, kept in blocks of many rows, so that a row
// costs no allocation of its own and a DataSet takes the blocks over as they are, without moving a value.
// A new row's values are invalid (NULL) until the provider fills them in place.
class KODATA_EXPORT RowBuffer
{
public:
    explicit RowBuffer(int width = 0);
    RowBuffer(RowBuffer &&other) noexcept;
    RowBuffer &operator=(RowBuffer &&other) noexcept;
    ~RowBuffer();

    int Width() const { return m_width; }
    // Sets the number of values a row; allowed only while the buffer holds no row.
    void SetWidth(int width);
    size_t Count() const { return m_count; }

    // Appends a row and returns its Width() values.
    QVariant *Add()
    {
        if (m_next == m_end)
            NextBlock();
        QVariant *row = m_next;
        m_next += m_stride;
        ++m_count;
        return row;
    }
    // Appends a row holding a copy of `values` (the first Width() of them; missing ones stay NULL).
    void Append(const QVariantList &values);
    QVariant *Row(size_t index) { return m_blocks[index / m_blockRows].get() + (index % m_blockRows) * m_stride; }
    const QVariant *Row(size_t index) const
    {
        return m_blocks[index / m_blockRows].get() + (index % m_blockRows) * m_stride;
    }
    // Drops the rows from `count` on (a reader that failed half-way takes back what it added).
    void Truncate(size_t count);
    void Clear();

    // Hands the blocks of values over, emptying the buffer: row i is at RowStride() * (i % RowsPerBlock())
    // in block i / RowsPerBlock().
    std::vector<std::unique_ptr<QVariant[]>> TakeBlocks();
    size_t RowsPerBlock() const { return m_blockRows; }
    size_t RowStride() const { return m_stride; } // Width(), or 1 for rows of no values

private:
    void NextBlock();

    std::vector<std::unique_ptr<QVariant[]>> m_blocks;
    QVariant *m_next = nullptr; // where the next row goes, m_end when a block has to be allocated first
    QVariant *m_end = nullptr;
    int m_width = 0;
    size_t m_stride = 1;
    size_t m_blockRows = 1;
    size_t m_count = 0;
};
