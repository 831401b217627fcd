// Thinning of corner lists: corners alike to another of the same image.
#include "TacpCornerLists.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
// Components taken for the partial sum: spread over the pattern, whose neighbouring samples
// tend to agree.
constexpr std::size_t kLeadComponents = 16;
constexpr std::size_t kLeadStride = kDescriptorLength / kLeadComponents;
constexpr std::size_t kBlock = 256;

// sums[b] = the sum of floor(d² / 1024) over the lead components of corners i and start + b.
// The difference of two int16 taken modulo 2^32 squares to the exact d², which stays below 2^32;
// 16 of its 1024ths stay far below it too.
void SumLeadComponents(const std::int16_t* lead, std::size_t count, std::size_t i, std::size_t start,
                       std::size_t length, std::uint32_t* sums)
{
    std::fill(sums, sums + length, 0u);
    for (std::size_t k = 0; k < kLeadComponents; ++k)
    {
        const std::int16_t* component = lead + k * count;
        const auto own = static_cast<std::uint32_t>(component[i]);
        for (std::size_t b = 0; b < length; ++b)
        {
            const std::uint32_t d = own - static_cast<std::uint32_t>(component[start + b]);
            sums[b] += d * d >> 10;
        }
    }
}

// Whether the sum over the components of floor(d² / 1024) stays below limit; stops early.
bool AreAlike(const TacpCorner& a, const TacpCorner& b, std::int64_t limit)
{
    std::int64_t sum = 0;
    for (int i = 0; i < kDescriptorLength; ++i)
    {
        const std::int64_t d = static_cast<std::int64_t>(a.descriptor[i]) - b.descriptor[i];
        sum += d * d / 1024;
        if (sum >= limit)
            return false;
    }
    return true;
}
}

void RemoveSelfAmbiguousCorners(TacpCornerList& corners, float distance)
{
    const double squared = static_cast<double>(distance) * distance * 1073676289.0 / 1024;
    const double rounded = std::trunc(static_cast<double>(static_cast<float>(squared)) + 0.5);
    // Above 80 x 2^32 / 1024 every pair is alike already; NaN makes none alike.
    const std::int64_t limit = rounded > 0 ? static_cast<std::int64_t>(std::min(rounded, 1e12)) : 0;
    const std::size_t count = corners.size();
    // The sum of AreAlike only grows, so a pair whose sum over some of the components already
    // reaches the limit is not alike. Those components, copied side by side, let most pairs be
    // refused in a few vector instructions without touching the corners.
    std::vector<std::int16_t> lead(kLeadComponents * count);
    for (std::size_t j = 0; j < count; ++j)
        for (std::size_t k = 0; k < kLeadComponents; ++k)
            lead[k * count + j] = corners[j]->descriptor[k * kLeadStride];
    const std::uint32_t leadLimit = static_cast<std::uint32_t>(std::min<std::int64_t>(limit, UINT32_MAX));
    std::vector<char> flagged(count, 0);
    std::uint32_t leadSums[kBlock];
    for (std::size_t i = 0; i < count; ++i)
    {
        if (flagged[i])
            continue;
        for (std::size_t start = i + 1; start < count && !flagged[i]; start += kBlock)
        {
            const std::size_t length = std::min(kBlock, count - start);
            SumLeadComponents(lead.data(), count, i, start, length, leadSums);
            for (std::size_t b = 0; b < length; ++b)
            {
                const std::size_t j = start + b;
                if (flagged[j] || leadSums[b] >= leadLimit || !AreAlike(*corners[i], *corners[j], limit))
                    continue;
                flagged[i] = 1;
                flagged[j] = 1;
                break;
            }
        }
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (!flagged[i])
            corners[kept++] = std::move(corners[i]);
    corners.resize(kept);
}
