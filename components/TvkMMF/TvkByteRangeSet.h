// Disjoint half-open byte ranges of one chunk buffer, merged as they are added.
#pragma once

#include <cstdint>
#include <map>

// The parts of a chunk that a write-back must transfer: touching or overlapping ranges
// merge, so the set holds as few contiguous writes as possible.
class TvkByteRangeSet
{
public:
    // Adds [start, end); an empty or reversed range is ignored.
    void Add(std::int32_t start, std::int32_t end);

    // Range starts mapped to their ends, ascending.
    const std::map<std::int32_t, std::int32_t>& GetRanges() const { return m_Ranges; }
    std::int64_t GetLength() const { return m_Length; }

private:
    std::map<std::int32_t, std::int32_t> m_Ranges;
    std::int64_t m_Length = 0;
};
