// One pixel of each kind read into four floats (red, green, blue, alpha) and written back, in plain scalar C++.
#pragma once

#include "TvkPixelKind.h"
#include "TvkRounding.h"

#include <cstdint>
#include <cstring>

// The data type a plain member reads: every value but 16-bit and float counts as 8-bit.
constexpr TvkPixelDataType PlainSampleType(TvkPixelDataType type)
{
    return type == vkpf16BitInt || type == vkpf32BitFloat ? type : vkpf8BitInt;
}

// A kind's layout as the plain members see it: constants for the labelled kinds, from the
// argument for Any. Plain members read and write only a pixel's own bytes.
template <TvkPixelKind Kind>
struct TvkPlainLayout
{
    explicit constexpr TvkPlainLayout(const TvkPixelFormat& anyFormat)
        : channels(MemberFormat<Kind>(anyFormat).NumChannels()),
          type(PlainSampleType(MemberFormat<Kind>(anyFormat).DataType()))
    {
        // A record the system never passes; refused before any pixel is touched.
        if constexpr (Kind == TvkPixelKind::Any)
            TVK_ASSERT(channels >= 1 && channels <= 4);
    }

    constexpr int BytesPerSample() const { return type == vkpf16BitInt ? 2 : type == vkpf32BitFloat ? 4 : 1; }
    constexpr int BytesPerPixel() const { return channels * BytesPerSample(); }
    constexpr bool HasAlpha() const { return channels % 2 == 0; }
    // The record the sample conversions take.
    constexpr TvkPixelFormat Format() const { return {channels, type}; }

    int channels;
    TvkPixelDataType type;
};

// Sample index of a pixel as a float: the integer value, or the float as stored.
inline float ReadSamplePlain(const std::uint8_t* p, int index, TvkPixelDataType type)
{
    switch (type)
    {
    case vkpf16BitInt:
    {
        std::uint16_t value;
        std::memcpy(&value, p + 2 * index, 2);
        return static_cast<float>(value);
    }
    case vkpf32BitFloat:
    {
        float value;
        std::memcpy(&value, p + 4 * index, 4);
        return value;
    }
    default:
        return static_cast<float>(p[index]);
    }
}

// The pixel at p as (red, green, blue, alpha): grey kinds repeat their value, kinds without
// alpha get full alpha; with normalise, integer samples are multiplied by 1/255 or 1/65535.
template <TvkPixelKind Kind>
inline void LoadPixelPlain(const std::uint8_t* p, const TvkPlainLayout<Kind>& kind, bool normalise, float* rgba)
{
    const TvkPixelDataType type = kind.type;
    const float scale = !normalise || type == vkpf32BitFloat ? 1.0f
                        : type == vkpf8BitInt                ? kExpandScale8
                                                             : kExpandScale16;
    const auto sample = [&](int index) { return ReadSamplePlain(p, index, type) * scale; };
    const float fullAlpha = normalise ? 1.0f : FullScaleOf(type);
    if (kind.channels <= 2)
        rgba[0] = rgba[1] = rgba[2] = sample(0);
    else
        for (int c = 0; c < 3; ++c)
            rgba[c] = sample(c);
    rgba[3] = kind.HasAlpha() ? sample(kind.channels - 1) : fullAlpha;
}

// Stores (red, green, blue, alpha) as one pixel of the kind: one channel takes red, two red
// and alpha. Negative values and NaN become 0; integer kinds scale by their full scale when
// normalise is set, saturate at it and round to nearest, ties to even; floats keep values
// above 1.
template <TvkPixelKind Kind>
inline void StorePixelPlain(std::uint8_t* p, const float* rgba, const TvkPlainLayout<Kind>& kind, bool normalise)
{
    const int channels = kind.channels;
    const TvkPixelDataType type = kind.type;
    const float full = FullScaleOf(type);
    for (int c = 0; c < channels; ++c)
    {
        const int from = channels == 2 && c == 1 ? 3 : c;
        float value = rgba[from] > 0.0f ? rgba[from] : 0.0f;
        if (type == vkpf32BitFloat)
        {
            std::memcpy(p + 4 * c, &value, 4);
            continue;
        }
        if (normalise)
            value *= full;
        if (value > full)
            value = full;
        const int rounded = RoundToInt(value);
        if (type == vkpf8BitInt)
            p[c] = static_cast<std::uint8_t>(rounded);
        else
        {
            const std::uint16_t word = static_cast<std::uint16_t>(rounded);
            std::memcpy(p + 2 * c, &word, 2);
        }
    }
}

// The all-zero pixel: outside the source, or with no weight.
template <TvkPixelKind Kind>
inline void StoreZeroPixel(std::uint8_t* p, const TvkPlainLayout<Kind>& kind)
{
    std::memset(p, 0, static_cast<std::size_t>(kind.BytesPerPixel()));
}
