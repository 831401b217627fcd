// The SSE2 operations on a working pixel: one vector of four floats.
#pragma once

#include "Sse2PixelIo.h"
#include "TvkPixelKind.h"
#include "TvkWorkingPixel.h"

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace workingpixel
{
inline __m128 ColourMask()
{
    return _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
}

// Colour from the first vector, alpha from the second.
inline __m128 KeepAlpha(__m128 colour, __m128 alphaSource)
{
    const __m128 mask = ColourMask();
    return _mm_or_ps(_mm_and_ps(mask, colour), _mm_andnot_ps(mask, alphaSource));
}

inline __m128 BroadcastAlpha(__m128 v)
{
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3));
}

// The pixel's samples in their layout order, normalised by scale; integers through unpack and convert.
// Like Read and StoreFinished it is forced inline: a kernel's loop over one pixel kind then has
// the channel count and data type as constants instead of deciding them again for every pixel.
[[gnu::always_inline]]
inline __m128 LoadSamples(const std::uint8_t* pixel, int channels, TvkPixelDataType type, float scale)
{
    if (type == vkpf32BitFloat)
        return channels == 4 ? _mm_loadu_ps(reinterpret_cast<const float*>(pixel))
                             : _mm_castsi128_ps(sse2pixels::LoadBytes(pixel, 4 * channels));
    const __m128i zero = _mm_setzero_si128();
    __m128i samples;
    if (type == vkpf8BitInt)
        samples = _mm_unpacklo_epi16(_mm_unpacklo_epi8(sse2pixels::LoadBytes(pixel, channels), zero), zero);
    else
        samples = _mm_unpacklo_epi16(sse2pixels::LoadBytes(pixel, 2 * channels), zero);
    return _mm_mul_ps(_mm_cvtepi32_ps(samples), _mm_set1_ps(scale));
}

struct Sse2PixelOps
{
    using Pixel = __m128;

    static Pixel Load(const float* p) { return _mm_loadu_ps(p); }
    static void Store(float* p, Pixel pixel) { _mm_storeu_ps(p, pixel); }
    static Pixel Zero() { return _mm_setzero_ps(); }
    static Pixel Add(Pixel a, Pixel b) { return _mm_add_ps(a, b); }
    static Pixel Sub(Pixel a, Pixel b) { return _mm_sub_ps(a, b); }
    static Pixel Scale(Pixel pixel, float factor) { return _mm_mul_ps(pixel, _mm_set1_ps(factor)); }

    static Pixel Premultiply(Pixel pixel) { return KeepAlpha(_mm_mul_ps(pixel, BroadcastAlpha(pixel)), pixel); }
    // Divides by alpha.
    static Pixel Unpremultiply(Pixel pixel)
    {
        const __m128 alpha = BroadcastAlpha(pixel);
        if (!(_mm_cvtss_f32(alpha) > 0.0f))
            return _mm_setzero_ps();
        return KeepAlpha(_mm_div_ps(pixel, alpha), pixel);
    }

    static Pixel MinColour(Pixel pixel, Pixel lowest) { return KeepAlpha(_mm_min_ps(pixel, lowest), lowest); }
    static Pixel MaxColour(Pixel pixel, Pixel highest) { return KeepAlpha(_mm_max_ps(pixel, highest), highest); }
    static Pixel Clamp(Pixel pixel, Pixel lowest, Pixel highest)
    {
        return _mm_max_ps(lowest, _mm_min_ps(highest, pixel));
    }

    [[gnu::always_inline]]
    static Pixel Read(const std::uint8_t* pixel, const TvkPixelFormat& format, const SampleRule& rule)
    {
        const int channels = format.NumChannels();
        const __m128 samples = LoadSamples(pixel, channels, format.DataType(), rule.scale);
        const __m128 defaultAlpha = _mm_set1_ps(rule.defaultAlpha);
        switch (channels)
        {
        case 1:
            return KeepAlpha(_mm_shuffle_ps(samples, samples, 0), defaultAlpha);
        case 2:
            return _mm_shuffle_ps(samples, samples, _MM_SHUFFLE(1, 0, 0, 0));
        case 3:
            return KeepAlpha(samples, defaultAlpha);
        default:
            return samples;
        }
    }
    static Pixel Splat(float value) { return _mm_set1_ps(value); }
    static Pixel Min(Pixel a, Pixel b) { return _mm_min_ps(a, b); }
    static Pixel Max(Pixel a, Pixel b) { return _mm_max_ps(a, b); }
    static Pixel WithAlphaOf(Pixel colour, Pixel alphaSource) { return KeepAlpha(colour, alphaSource); }
    static Pixel ScaleAlpha(Pixel pixel, float factor)
    {
        return _mm_mul_ps(pixel, _mm_setr_ps(1.0f, 1.0f, 1.0f, factor));
    }
    static float Alpha(Pixel pixel) { return _mm_cvtss_f32(BroadcastAlpha(pixel)); }
    // StoreFinishedPixel in one register: the same product, comparisons and rounding (maxps
    // keeps its second operand for NaN, which so becomes 0), and no call per sample.
    [[gnu::always_inline]]
    static void StoreFinished(std::uint8_t* destination, const TvkPixelFormat& format, Pixel pixel, float scale)
    {
        const int channels = format.NumChannels();
        const TvkPixelDataType type = format.DataType();
        if (channels == 2)
            pixel = _mm_shuffle_ps(pixel, pixel, _MM_SHUFFLE(3, 3, 3, 0));
        if (type != vkpf32BitFloat)
        {
            const __m128 fullScale = _mm_set1_ps(FullScaleOf(type));
            pixel = _mm_min_ps(_mm_max_ps(_mm_mul_ps(pixel, _mm_set1_ps(scale)), _mm_setzero_ps()), fullScale);
        }
        // The two stores of almost every pass written here: the general store is a call per
        // pixel that asks channels and type again. Both store what it stores.
        if (channels == 4 && type == vkpf32BitFloat)
        {
            _mm_storeu_ps(reinterpret_cast<float*>(destination), pixel);
            return;
        }
        if (channels == 4 && type == vkpf8BitInt)
        {
            const __m128i integers = _mm_cvtps_epi32(pixel);
            const __m128i words = _mm_packs_epi32(integers, integers);
            const std::uint32_t bytes = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
            std::memcpy(destination, &bytes, sizeof bytes);
            return;
        }
        sse2pixels::StoreSamples<false>(destination, pixel, channels, type, _mm_set1_ps(1.0f));
    }
};
}
