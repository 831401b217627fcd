// The plain operations on a working pixel: four floats, one after the other, in the order
// and with the comparisons of the SSE2 instructions, so both routes round alike.
#pragma once

#include "TvkPixelKind.h"
#include "TvkWorkingPixel.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace workingpixel
{
// Integers times the rule's scale; floats as they are.
inline float ReadSample(const std::uint8_t* pixel, TvkPixelDataType type, int channel, float scale)
{
    const float sample = SampleAsFloat(pixel, type, channel);
    return type == vkpf32BitFloat ? sample : sample * scale;
}

// Samples as floats in the order the pixel is laid out; grey fills red, green and blue.
inline void PlaceSamples(const float* samples, int channels, float defaultAlpha, float (&rgba)[4])
{
    switch (channels)
    {
    case 1:
        rgba[0] = rgba[1] = rgba[2] = samples[0];
        rgba[3] = defaultAlpha;
        break;
    case 2:
        rgba[0] = rgba[1] = rgba[2] = samples[0];
        rgba[3] = samples[1];
        break;
    default:
        std::copy(samples, samples + 3, rgba);
        rgba[3] = channels == 4 ? samples[3] : defaultAlpha;
        break;
    }
}

// Comparisons are those of the SSE2 minimum and maximum instructions (the second operand
// wins unless the first is strictly smaller or larger), so NaN goes the same way in both routes.
inline float Lesser(float a, float b)
{
    return a < b ? a : b;
}

inline float Greater(float a, float b)
{
    return a > b ? a : b;
}

struct PlainPixelOps
{
    struct Pixel
    {
        float v[4];
    };

    static Pixel Load(const float* p)
    {
        Pixel pixel;
        std::memcpy(pixel.v, p, sizeof pixel.v);
        return pixel;
    }
    static void Store(float* p, const Pixel& pixel) { std::memcpy(p, pixel.v, sizeof pixel.v); }
    static Pixel Zero() { return {}; }

    template <class Operation>
    static Pixel Each(const Pixel& a, const Pixel& b, Operation operation)
    {
        Pixel result;
        for (int c = 0; c < 4; ++c)
            result.v[c] = operation(a.v[c], b.v[c]);
        return result;
    }
    static Pixel Add(const Pixel& a, const Pixel& b)
    {
        return Each(a, b, [](float x, float y) { return x + y; });
    }
    static Pixel Sub(const Pixel& a, const Pixel& b)
    {
        return Each(a, b, [](float x, float y) { return x - y; });
    }
    static Pixel Scale(Pixel pixel, float factor)
    {
        for (float& value : pixel.v)
            value *= factor;
        return pixel;
    }

    static Pixel Premultiply(Pixel pixel)
    {
        for (int c = 0; c < 3; ++c)
            pixel.v[c] *= pixel.v[3];
        return pixel;
    }
    // Multiplies by the single-precision reciprocal of alpha.
    static Pixel Unpremultiply(Pixel pixel)
    {
        if (!(pixel.v[3] > 0.0f))
            return {};
        const float reciprocal = 1.0f / pixel.v[3];
        for (int c = 0; c < 3; ++c)
            pixel.v[c] *= reciprocal;
        return pixel;
    }

    static Pixel MinColour(const Pixel& pixel, Pixel lowest)
    {
        for (int c = 0; c < 3; ++c)
            lowest.v[c] = Lesser(pixel.v[c], lowest.v[c]);
        return lowest;
    }
    static Pixel MaxColour(const Pixel& pixel, Pixel highest)
    {
        for (int c = 0; c < 3; ++c)
            highest.v[c] = Greater(pixel.v[c], highest.v[c]);
        return highest;
    }
    // Above the maximum becomes the maximum, then below the minimum the minimum.
    static Pixel Clamp(const Pixel& pixel, const Pixel& lowest, const Pixel& highest)
    {
        return Each(lowest, Each(highest, pixel, Lesser), Greater);
    }

    // Read and StoreFinished are forced inline, as on the SSE2 route, so a kernel's loop over one
    // pixel kind has its format as constants.
    [[gnu::always_inline]]
    static Pixel Read(const std::uint8_t* pixel, const TvkPixelFormat& format, const SampleRule& rule)
    {
        const int channels = format.NumChannels();
        float samples[4];
        for (int c = 0; c < channels; ++c)
            samples[c] = ReadSample(pixel, format.DataType(), c, rule.scale);
        Pixel result;
        PlaceSamples(samples, channels, rule.defaultAlpha, result.v);
        return result;
    }
    static Pixel Splat(float value) { return {{value, value, value, value}}; }
    static Pixel Min(const Pixel& a, const Pixel& b) { return Each(a, b, Lesser); }
    static Pixel Max(const Pixel& a, const Pixel& b) { return Each(a, b, Greater); }
    // The colour of the first pixel with the alpha of the second.
    static Pixel WithAlphaOf(Pixel colour, const Pixel& alphaSource)
    {
        colour.v[3] = alphaSource.v[3];
        return colour;
    }
    static Pixel ScaleAlpha(Pixel pixel, float factor)
    {
        pixel.v[3] *= factor;
        return pixel;
    }
    static float Alpha(const Pixel& pixel) { return pixel.v[3]; }
    [[gnu::always_inline]]
    static void StoreFinished(std::uint8_t* destination, const TvkPixelFormat& format, const Pixel& pixel,
                              float scale)
    {
        StoreFinishedPixel(destination, format, pixel.v, scale);
    }
};
}
