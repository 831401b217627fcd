// The fixed order of the pixel-kernel families: seven labelled formats and the any-format fallback.
#pragma once

#include "TvkPixelFormat.h"

#include <cstdint>
#include <cstring>
#include <iterator>

// The fixed order of every pixel-kernel family; Any is the fallback of every dispatch and
// receives its format as an argument.
enum class TvkPixelKind : int
{
    RGB8,
    RGBA8,
    RGB16,
    RGBA16,
    RGB32F,
    RGBA32F,
    Mono32F,
    Any,
};
inline constexpr int kPixelKindCount = 8;

inline constexpr TvkPixelFormat kLabelledFormats[] = {
    {3, vkpf8BitInt},  {4, vkpf8BitInt},    {3, vkpf16BitInt},  {4, vkpf16BitInt},
    {3, vkpf32BitFloat}, {4, vkpf32BitFloat}, {1, vkpf32BitFloat},
};
static_assert(std::size(kLabelledFormats) + 1 == kPixelKindCount,
              "every kind but Any has its labelled format");

constexpr TvkPixelKind KindOf(const TvkPixelFormat& format)
{
    for (int kind = 0; kind < kPixelKindCount - 1; ++kind)
        if (kLabelledFormats[kind] == format)
            return static_cast<TvkPixelKind>(kind);
    return TvkPixelKind::Any;
}

// The format a member works on: fixed for the labelled kinds, so the compiler folds every
// layout decision away; the argument for Any.
template <TvkPixelKind Kind>
constexpr TvkPixelFormat MemberFormat(TvkPixelFormat anyFormat)
{
    if constexpr (Kind == TvkPixelKind::Any)
        return anyFormat;
    else
        return kLabelledFormats[static_cast<int>(Kind)];
}

// Sample channel of a packed pixel as a float, integers unscaled (0..255, 0..65535).
inline float SampleAsFloat(const std::uint8_t* pixel, TvkPixelDataType type, int channel)
{
    switch (type)
    {
    case vkpf8BitInt:
        return static_cast<float>(pixel[channel]);
    case vkpf16BitInt:
    {
        std::uint16_t sample;
        std::memcpy(&sample, pixel + 2 * channel, sizeof sample);
        return static_cast<float>(sample);
    }
    default:
    {
        float sample;
        std::memcpy(&sample, pixel + 4 * channel, sizeof sample);
        return sample;
    }
    }
}
