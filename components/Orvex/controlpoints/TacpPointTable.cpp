// The presorted rows of the descriptor tree's build: one row of point pointers per dimension.
#include "TacpPointTable.h"

#include <algorithm>

namespace
{
constexpr std::int64_t kChunkBytes = 4194304;
}

TacpPointTable::TacpPointTable(int rows, int count) : m_Rows(rows), m_Count(count)
{
    const std::int64_t bytes = static_cast<std::int64_t>(rows) * count * static_cast<std::int64_t>(sizeof(void*));
    m_RowsPerChunk = std::max(1, static_cast<int>(rows / (bytes / kChunkBytes + 1)));
    m_Chunks.resize((rows + m_RowsPerChunk - 1) / m_RowsPerChunk);
}

const TacpTreePoint** TacpPointTable::Row(int row)
{
    auto& chunk = m_Chunks[row / m_RowsPerChunk];
    if (!chunk)
        chunk = std::make_unique<const TacpTreePoint*[]>(static_cast<std::size_t>(m_RowsPerChunk) * m_Count);
    return chunk.get() + static_cast<std::size_t>(row % m_RowsPerChunk) * m_Count;
}

void TacpPointTable::ReleaseAfter(int row)
{
    if (row % m_RowsPerChunk == m_RowsPerChunk - 1 || row == m_Rows - 1)
        m_Chunks[row / m_RowsPerChunk].reset();
}
