// The presorted rows of the descriptor tree's build: one row of point indexes per dimension.
#include "TacpPointTable.h"

#include "TvkRowBandWorkers.h"

#include <algorithm>
#include <array>

namespace
{
// A stable radix sort of the indexes on the coordinate shifted to unsigned, low byte first:
// equal coordinates stay in index order.
void SortRow(const std::vector<TacpTreePoint>& points, int dimension, std::vector<std::int32_t>& buffer,
             std::vector<std::int32_t>& row)
{
    const auto key = [&](std::int32_t j, int shift) {
        return (static_cast<std::uint16_t>(points[j].vector[dimension] + 32768) >> shift) & 0xff;
    };
    const auto count = static_cast<std::int32_t>(points.size());
    buffer.resize(points.size());
    row.resize(points.size());
    for (std::int32_t j = 0; j < count; ++j)
        buffer[j] = j;
    for (const int shift : {0, 8})
    {
        std::array<std::int32_t, 257> starts{};
        for (const std::int32_t j : buffer)
            ++starts[key(j, shift) + 1];
        for (std::size_t b = 1; b < starts.size(); ++b)
            starts[b] += starts[b - 1];
        for (const std::int32_t j : buffer)
            row[starts[key(j, shift)]++] = j;
        if (shift == 0)
            buffer.swap(row);
    }
}
}

TacpPointTable::TacpPointTable(const std::vector<TacpTreePoint>& points, int dimension, int workers)
    : m_Rows(static_cast<std::size_t>(std::max(dimension, 0)))
{
    // Every row is sorted on its own; a running sort needs a buffer no other one uses.
    std::vector<std::vector<std::int32_t>> buffers(static_cast<std::size_t>(std::max(workers, 1)));
    TvkRowBandWorkers::Shared().RunInSlots(dimension, workers - 1, [&](int row, int slot) {
        SortRow(points, row, buffers[static_cast<std::size_t>(slot)], m_Rows[static_cast<std::size_t>(row)]);
    });
}
