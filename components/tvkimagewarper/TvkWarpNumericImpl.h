// Conversions of the warper's real values to pixel integers that stay defined for every input.
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

// Truncates toward zero after clamping into int; NaN gives 0.
inline int ClampTruncToInt(double value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::clamp(value, double{INT_MIN}, double{INT_MAX}));
}

inline int SaturatingDifference(int a, int b)
{
    return static_cast<int>(std::clamp<std::int64_t>(std::int64_t{a} - b, INT_MIN, INT_MAX));
}
