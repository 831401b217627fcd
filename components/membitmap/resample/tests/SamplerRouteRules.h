// How far the plain and SSE2 samplers may differ on one destination pixel; shared by the route tests and the fuzz target.
#pragma once

#include "RouteComparison.h"
#include "TvkInterpolator.h"
#include "TvkRounding.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace samplerrules
{
// Members on the plain integer path: 8-bit colour sources at radii below 15 with a windowed kernel.
inline bool OnIntegerPath(const TvkPixelFormat& from, int kind, float radius)
{
    return kind > vkipBilinear && from.DataType() == vkpf8BitInt && from.NumChannels() >= 3 && radius < 15.0f;
}

// Whether every row and column of the kernel window lies inside the image.
inline bool WindowInside(float x, float y, float radius, int width, int height)
{
    return RoundToInt(x - radius) >= 0 && RoundToInt(x + radius) <= width && RoundToInt(y - radius) >= 0 &&
           RoundToInt(y + radius) <= height;
}

// The integer table's weights are the float ones to 1/254 of the largest weight. Where the
// window lies inside the image and reaches at least 12 pixels each way, the weight sum is
// most of the kernel's and the quotient moves by a few steps (measured on noise: 4 steps for
// opaque sources, 10 where random alphas weight the sum). At the border only a part of the
// window remains, and small windows meet the kernel at a few distances only: there the weight
// sum can be a small remainder of positive and negative lobes, which the same weight errors
// move anywhere in the range, or to zero on one route alone (measured up to full scale).
inline constexpr double kIntegerPathBoundOpaque = 8.0 / 255.0;
inline constexpr double kIntegerPathBoundWithAlpha = 16.0 / 255.0;
inline constexpr float kIntegerPathBoundRadius = 12.0f;

struct Sampled
{
    TvkPixelFormat from, to;
    int kind = 0;
    float radius = 0.0f;
    bool windowInside = false;
};

inline double FullScale(const TvkPixelFormat& format)
{
    switch (format.DataType())
    {
    case vkpf8BitInt:
        return 255.0;
    case vkpf16BitInt:
        return 65535.0;
    default:
        return 1.0;
    }
}

inline bool IntegerPathBounded(const Sampled& s)
{
    return s.windowInside && s.radius >= kIntegerPathBoundRadius;
}

// How far one sample may lie from the other route's by the rounding of the conversions alone.
inline double RoundingTolerance(const Sampled& s, double sse2)
{
    // The plain nearest conversion takes a 16-bit sample to float through its 8-bit value.
    if (s.kind == vkipNearest && s.from.DataType() == vkpf16BitInt && s.to.DataType() == vkpf32BitFloat)
        return 129.0 / 65535.0 + 1e-7;
    if (s.to.DataType() == vkpf32BitFloat)
        return 1e-5 * std::fabs(sse2) + 1e-7;
    return 1.0;
}

// How far one sample of the plain result may lie from the SSE2 one.
inline double Tolerance(const Sampled& s, double sse2)
{
    if (OnIntegerPath(s.from, s.kind, s.radius))
    {
        if (!IntegerPathBounded(s))
            return HUGE_VAL;
        return FullScale(s.to) * (s.from.HasAlpha() ? kIntegerPathBoundWithAlpha : kIntegerPathBoundOpaque);
    }
    return RoundingTolerance(s, sse2);
}

// Whether every sample of the pixel lies within rounding of zero: the all-zero pixel of the
// other route is then no missed window, as where a 16-bit 128 becomes 1 through the plain
// nearest conversion's 8-bit step and 0.498 on the SSE2 route.
inline bool RoundsToZero(const Sampled& s, const std::uint8_t* pixel)
{
    for (std::size_t i = 0; i < static_cast<std::size_t>(s.to.NumChannels()); ++i)
        if (!(std::fabs(linecompare::SampleValue(s.to, pixel, i)) <= RoundingTolerance(s, 0.0)))
            return false;
    return true;
}

// "" or what is wrong with the plain pixel against the SSE2 one: a sample beyond its
// tolerance, or one route writing the all-zero pixel where the other does not.
inline std::string ComparePixels(const Sampled& s, const std::uint8_t* plain, const std::uint8_t* sse2)
{
    const std::size_t samples = static_cast<std::size_t>(s.to.NumChannels());
    bool plainZero = true, sse2Zero = true;
    for (std::size_t i = 0; i < samples; ++i)
    {
        plainZero = plainZero && linecompare::SampleValue(s.to, plain, i) == 0.0;
        sse2Zero = sse2Zero && linecompare::SampleValue(s.to, sse2, i) == 0.0;
    }
    // Both rules below leave one route with the all-zero pixel: a transparent nearest pixel
    // converted into a format without alpha is zero on the plain route only; where the integer
    // path is not bounded the two weight sums can fall on either side of zero.
    const bool zeroAllowed =
        (s.kind == vkipNearest && s.from.NumChannels() % 2 == 0 && s.to.NumChannels() % 2 == 1 && plainZero) ||
        (OnIntegerPath(s.from, s.kind, s.radius) && !IntegerPathBounded(s));
    if (zeroAllowed && (plainZero || sse2Zero))
        return {};
    if (plainZero != sse2Zero && !RoundsToZero(s, plainZero ? sse2 : plain))
        return plainZero ? "only the plain pixel is all zero" : "only the SSE2 pixel is all zero";
    for (std::size_t i = 0; i < samples; ++i)
    {
        const double a = linecompare::SampleValue(s.to, plain, i), b = linecompare::SampleValue(s.to, sse2, i);
        if (!(std::fabs(a - b) <= Tolerance(s, b)))
            return "sample " + std::to_string(i) + ": plain " + std::to_string(a) + ", SSE2 " + std::to_string(b);
    }
    return {};
}
}
