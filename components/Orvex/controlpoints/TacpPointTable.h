// The presorted rows of the descriptor tree's build: one row of point pointers per dimension.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct TacpTreePoint
{
    std::int32_t key;
    const std::int16_t* vector;
};

// Rows are kept in chunks of consecutive rows of at most about 4 MiB, allocated when first
// touched and released as soon as the build has partitioned their last row, so no single
// allocation grows with the whole table.
class TacpPointTable
{
public:
    TacpPointTable(int rows, int count);

    int GetCount() const { return m_Count; }
    // Row i, allocating its chunk when needed.
    const TacpTreePoint** Row(int row);
    // Frees the chunk of row i when i is its last row.
    void ReleaseAfter(int row);

private:
    int m_Rows;
    int m_Count;
    int m_RowsPerChunk;
    std::vector<std::unique_ptr<const TacpTreePoint*[]>> m_Chunks;
};
