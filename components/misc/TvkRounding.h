// The one float-to-integer rounding of every kernel route: the SSE2 conversion's
// rules (cvtss2si / cvtsd2si) in plain C++, so both routes round alike.
#pragma once

#include <climits>

// Nearest integer, ties to even; INT_MIN for NaN, infinities and results outside int.
inline int RoundToInt(double value)
{
    // NaN fails both comparisons. The bounds hold every value whose rounded result may fit.
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return INT_MIN;
    // Adding and subtracting 1.5 * 2^52 rounds to an integer, ties to even, under the
    // default rounding mode; exact for |value| < 2^51.
    constexpr double magic = 6755399441055744.0;
    const double rounded = (value + magic) - magic;
    if (rounded < -2147483648.0 || rounded > 2147483647.0)
        return INT_MIN;
    return static_cast<int>(rounded);
}

// A float converts to double exactly, so this rounds as cvtss2si does.
inline int RoundToInt(float value)
{
    return RoundToInt(static_cast<double>(value));
}
