// A bit set laid over a grid of cells: the bad nodes and the pixels to recompute of the warp grid.
#pragma once

#include <cstdint>
#include <vector>

// Bit i is bit i mod 32 (least significant first) of word i / 32; the cell (column c, row r)
// is bit r x width + c. Indices are 64-bit, so a strip of any size is addressable.
class TvkBitGrid
{
public:
    // count bits, all clear; width and height are set by the caller afterwards.
    void SetSize(std::int64_t count);
    std::int64_t GetCount() const { return m_Count; }

    bool Get(std::int64_t i) const { return (m_Words[i >> 5] >> (i & 31)) & 1u; }
    void Set(std::int64_t i) { m_Words[i >> 5] |= 1u << (i & 31); }
    void Clear(std::int64_t i) { m_Words[i >> 5] &= ~(1u << (i & 31)); }
    // Sets bits first .. last - 1; nothing when last <= first.
    void SetRange(std::int64_t first, std::int64_t last);
    // The first bit at or after from (and before the count) whose value is value; the count
    // when there is none.
    std::int64_t FindNext(std::int64_t from, bool value) const;
    std::int64_t CountSet() const;

    std::int64_t Index(int column, int row) const { return std::int64_t{row} * width + column; }

    int width = 0;
    int height = 0;

private:
    std::int64_t m_Count = 0;
    std::vector<std::uint32_t> m_Words;
};
