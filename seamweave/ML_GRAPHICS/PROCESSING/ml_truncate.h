// Float-to-integer truncation toward zero that is defined for every input.
#pragma once

#include <cmath>

namespace seamweave
{
// v truncated toward zero and saturated to lo..hi; NaN gives 0. A plain cast is undefined
// for NaN and out-of-range values, which pixel arithmetic meets with outside data.
template <typename Integer>
Integer truncate_saturating(double v, Integer lo, Integer hi)
{
    if (std::isnan(v))
        return 0;
    if (v <= static_cast<double>(lo))
        return lo;
    if (v >= static_cast<double>(hi))
        return hi;
    return static_cast<Integer>(v);
}
}
