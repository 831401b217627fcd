// The fixed order of every pixel-kernel family and what each kind's pixels look like.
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

// The layout of one kind's pixels as a kernel member sees it. For the labelled kinds every
// answer is a compile-time constant; Any answers from the format given at run time. The
// channel of a pixel that holds its alpha is the last one, present with 2 or 4 channels.
template <TvkPixelKind Kind>
struct TvkPixelKindTraits
{
    static constexpr bool kFixed = Kind != TvkPixelKind::Any;

    explicit constexpr TvkPixelKindTraits(TvkPixelFormat anyFormat) : format(MemberFormat<Kind>(anyFormat)) {}

    constexpr int Channels() const { return format.NumChannels(); }
    constexpr TvkPixelDataType DataType() const { return format.DataType(); }
    constexpr int BytesPerSample() const { return format.BytesPerSample(); }
    constexpr int BytesPerPixel() const { return format.BytesPerPixel(); }
    constexpr bool HasAlpha() const { return format.HasAlpha(); }
    // 1 and 2 channels hold one grey value that stands for red, green and blue.
    constexpr bool IsGrey() const { return format.NumChannels() <= 2; }

    TvkPixelFormat format;
};

// Integer samples are normalised by multiplying with the single-precision reciprocals;
// 255 and 65535 times them give exactly 1.0f.
inline constexpr float kExpandScale8 = 1.0f / 255.0f;
inline constexpr float kExpandScale16 = 1.0f / 65535.0f;
inline constexpr float kReduceScale8 = 255.0f;
inline constexpr float kReduceScale16 = 65535.0f;
static_assert(255.0f * kExpandScale8 == 1.0f && 65535.0f * kExpandScale16 == 1.0f);

// The integer value of a full sample: 255, 65535, or 1 for floats.
constexpr float FullScaleOf(TvkPixelDataType type)
{
    return type == vkpf8BitInt ? 255.0f : type == vkpf16BitInt ? 65535.0f : 1.0f;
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
