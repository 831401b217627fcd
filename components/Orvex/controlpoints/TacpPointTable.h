// The presorted rows of the descriptor tree's build: one row of point indexes per dimension.
#pragma once

#include <cstdint>
#include <vector>

struct TacpTreePoint
{
    std::int32_t key;
    const std::int16_t* vector;
};

// Row i lists the indexes of the points in ascending order of coordinate i, equal coordinates
// in index order. A node of the build owns the same range of every row and reorders each row
// only within it, so no node needs rows of its own.
class TacpPointTable
{
public:
    // The rows are sorted on the calling thread and workers - 1 of the shared workers.
    TacpPointTable(const std::vector<TacpTreePoint>& points, int dimension, int workers);

    std::int32_t* Row(int row) { return m_Rows[row].data(); }

private:
    std::vector<std::vector<std::int32_t>> m_Rows;
};
