// Thinning of corner lists: corners alike to another of the same image.
#include "TacpCornerLists.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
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
    std::vector<bool> flagged(count, false);
    for (std::size_t i = 0; i < count; ++i)
    {
        if (flagged[i])
            continue;
        for (std::size_t j = i + 1; j < count; ++j)
        {
            if (flagged[j] || !AreAlike(*corners[i], *corners[j], limit))
                continue;
            flagged[i] = true;
            flagged[j] = true;
            break;
        }
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (!flagged[i])
            corners[kept++] = std::move(corners[i]);
    corners.resize(kept);
}
