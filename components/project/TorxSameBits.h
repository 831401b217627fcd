// Equality bit for bit, under which NaN equals NaN: the test of copies that must not
// notify an unchanged value again and again.
#pragma once

#include "TorxCropRect.h"
#include "TorxLensParams.h"
#include "TorxParamPair.h"

#include <bit>
#include <concepts>
#include <cstdint>

// Compares doubles by their 64-bit patterns and builds the record overloads on that, so a NaN
// equals an identical NaN and 0.0 differs from -0.0 inside the records too.
inline bool SameBits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Both arguments must have the same type, as the template deduces a single one from them.
template <std::integral Value>
bool SameBits(Value a, Value b)
{
    return a == b;
}

inline bool SameBits(const TorxParamPair& a, const TorxParamPair& b)
{
    return SameBits(a.first, b.first) && SameBits(a.second, b.second);
}

inline bool SameBits(const TorxCropRect& a, const TorxCropRect& b)
{
    return a.enabled == b.enabled && SameBits(a.left, b.left) && SameBits(a.right, b.right) &&
           SameBits(a.top, b.top) && SameBits(a.bottom, b.bottom) && SameBits(a.centerX, b.centerX) &&
           SameBits(a.centerY, b.centerY) && SameBits(a.radius, b.radius);
}

inline bool SameBits(const TorxLensParams& a, const TorxLensParams& b)
{
    // A field added to TorxLensParams must be added here too, or two records that differ only in
    // it count as equal.
    return SameBits(a.hfov, b.hfov) && SameBits(a.theoreticalHfov, b.theoreticalHfov) && SameBits(a.a, b.a) &&
           SameBits(a.b, b.b) && SameBits(a.c, b.c) && a.lensType == b.lensType &&
           SameBits(a.focalLengthMultiplier, b.focalLengthMultiplier);
}
