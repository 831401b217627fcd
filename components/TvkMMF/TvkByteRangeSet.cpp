// Disjoint half-open byte ranges of one chunk buffer, merged as they are added.
#include "TvkByteRangeSet.h"

#include <iterator>

void TvkByteRangeSet::Add(std::int32_t start, std::int32_t end)
{
    if (start >= end)
        return;
    // A range reaching past end either covers the new one or extends it.
    auto next = m_Ranges.upper_bound(end);
    if (next != m_Ranges.begin())
    {
        const auto before = std::prev(next);
        if (before->second > end)
        {
            if (before->first <= start)
                return;
            end = before->second;
        }
    }
    // A range reaching start extends the new one to the left.
    auto first = m_Ranges.upper_bound(start);
    if (first != m_Ranges.begin())
    {
        const auto atOrBefore = std::prev(first);
        if (atOrBefore->second >= start)
        {
            start = atOrBefore->first;
            first = atOrBefore;
        }
    }
    while (first != m_Ranges.end() && first->first <= end)
    {
        m_Length -= first->second - first->first;
        first = m_Ranges.erase(first);
    }
    m_Ranges.emplace(start, end);
    m_Length += end - start;
}
