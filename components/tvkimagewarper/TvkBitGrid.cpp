// A bit set laid over a grid of cells: range setting, search and counting by whole words.
#include "TvkBitGrid.h"

#include <algorithm>
#include <bit>

void TvkBitGrid::SetSize(std::int64_t count)
{
    m_Count = count > 0 ? count : 0;
    // Rounds up to whole words, so 33 bits take two, and clears whatever was set before.
    m_Words.assign(static_cast<std::size_t>((m_Count + 31) / 32), 0u);
}

void TvkBitGrid::SetRange(std::int64_t first, std::int64_t last)
{
    // Goes word by word: 30 to 70 sets two bits of word 0, all of word 1 and six of word 2. The
    // range is not checked against the count.
    for (std::int64_t i = first; i < last;)
    {
        const std::int64_t bit = i & 31;
        const std::int64_t take = std::min<std::int64_t>(32 - bit, last - i);
        // A shift by 32 would be undefined, so a full word gets its own mask.
        const std::uint32_t mask = take == 32 ? ~0u : ((1u << take) - 1u) << bit;
        m_Words[i >> 5] |= mask;
        i += take;
    }
}

std::int64_t TvkBitGrid::FindNext(std::int64_t from, bool value) const
{
    if (from < 0)
        from = 0;
    for (std::int64_t i = from; i < m_Count;)
    {
        std::uint32_t word = m_Words[i >> 5];
        if (!value)
            word = ~word;
        word &= ~0u << (i & 31);
        // Inverted padding bits past the count look like matches, hence the minimum.
        if (word)
            return std::min(m_Count, (i & ~std::int64_t{31}) + std::countr_zero(word));
        i = (i & ~std::int64_t{31}) + 32;
    }
    return m_Count;
}

std::int64_t TvkBitGrid::CountSet() const
{
    std::int64_t count = 0;
    for (std::uint32_t word : m_Words)
        count += std::popcount(word);
    return count;
}
