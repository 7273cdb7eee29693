#include "koRowBuffer.h"

#include <algorithm>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

#ifdef __GLIBC__
// glibc gives the top of its heap back to the system as soon as 128 KiB of it are free, so closing a dataset
// returned its rows' memory and the next open faulted every page in again: on a virtual machine that cost as
// much as reading the rows from the engine. Freed memory up to 64 MiB stays for the next dataset, and blocks up
// to 32 MiB come from the heap: the limits glibc itself moves to once large blocks have been freed.
const bool heapKept = [] {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    return mallopt(M_TRIM_THRESHOLD, 64 << 20) == 1;
}();
#endif

// About 64 KiB of values a block: few allocations, and a block still fits the allocator's ordinary heap.
constexpr size_t BlockValues = 2048;

} // namespace

RowBuffer::RowBuffer(int width)
{
    SetWidth(width);
}

RowBuffer::RowBuffer(RowBuffer &&other) noexcept
{
    *this = std::move(other);
}

RowBuffer &RowBuffer::operator=(RowBuffer &&other) noexcept
{
    if (this != &other) {
        m_blocks = std::exchange(other.m_blocks, {});
        m_next = std::exchange(other.m_next, nullptr);
        m_end = std::exchange(other.m_end, nullptr);
        m_width = other.m_width;
        m_stride = other.m_stride;
        m_blockRows = other.m_blockRows;
        m_count = std::exchange(other.m_count, 0);
    }
    return *this;
}

RowBuffer::~RowBuffer() = default;

void RowBuffer::SetWidth(int width)
{
    Q_ASSERT(m_count == 0);
    Clear();
    m_width = std::max(0, width);
    m_stride = size_t(std::max(1, m_width));
    m_blockRows = std::max<size_t>(1, BlockValues / m_stride);
}

void RowBuffer::NextBlock()
{
    m_blocks.push_back(std::make_unique<QVariant[]>(m_blockRows * m_stride));
    m_next = m_blocks.back().get();
    m_end = m_next + m_blockRows * m_stride;
}

void RowBuffer::Append(const QVariantList &values)
{
    QVariant *row = Add();
    std::copy_n(values.cbegin(), std::min<qsizetype>(values.size(), m_width), row);
}

void RowBuffer::Truncate(size_t count)
{
    if (count >= m_count)
        return;
    for (size_t i = count; i < m_count; ++i)
        std::fill_n(Row(i), m_width, QVariant());
    m_count = count;
    m_blocks.resize((m_count + m_blockRows - 1) / m_blockRows);
    // The next row goes after the last one kept, or into a new block when that one is full.
    m_next = m_end = nullptr;
    if (m_count % m_blockRows != 0) {
        m_next = Row(m_count - 1) + m_stride;
        m_end = m_blocks.back().get() + m_blockRows * m_stride;
    }
}

void RowBuffer::Clear()
{
    m_blocks.clear();
    m_count = 0;
    m_next = m_end = nullptr;
}

std::vector<std::unique_ptr<QVariant[]>> RowBuffer::TakeBlocks()
{
    m_count = 0;
    m_next = m_end = nullptr;
    return std::exchange(m_blocks, {});
}
