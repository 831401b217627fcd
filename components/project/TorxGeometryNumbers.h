// The number conversions of the project's geometry: pixel values rounded from single
// precision and kept inside int, so that no NaN, infinity or huge value reaches an int
// conversion.
#pragma once

#include "TvkRounding.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

// NaN and infinities count as 0 wherever a fraction of an image is turned into pixels.
inline double FiniteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

inline int ClampToInt(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

// The value in single precision, rounded to the nearest integer (ties to even); NaN gives
// 0, values beyond int give its nearest end.
inline int RoundSingleToInt(double value)
{
    if (std::isnan(value))
        return 0;
    // The largest float below 2^31; 2^31 itself would leave int.
    constexpr float kHighest = 2147483520.0f;
    const float single = static_cast<float>(std::clamp(value, -2147483648.0, 2147483520.0));
    return RoundToInt(std::min(single, kHighest));
}

// The same in double precision.
inline int RoundDoubleToInt(double value)
{
    if (std::isnan(value))
        return 0;
    return RoundToInt(std::clamp(value, -2147483648.0, 2147483647.0));
}
