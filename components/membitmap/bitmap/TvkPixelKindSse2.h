// One pixel of each kind into an SSE2 register of four floats (red, green, blue, alpha) and back.
#pragma once

#include "TvkPixelKind.h"
#include "TvkRounding.h"

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

// Loads read a whole 4-, 8- or 16-byte word at the pixel, so they may reach into the next
// pixel or the row's slack of at least 16 bytes. LoadPixelSse2 replaces the lanes from beyond
// the pixel; LoadColourSse2 leaves one in the alpha lane of kinds without alpha, which its
// callers replace before a result leaves them, so results never depend on those bytes. Stores
// write the pixel's bytes only.

inline __m128i LoadWord32(const std::uint8_t* p)
{
    std::int32_t word;
    std::memcpy(&word, p, sizeof word);
    return _mm_cvtsi32_si128(word);
}

// The first four samples at p as floats, by sample type.
inline __m128 LoadFourSamples(const std::uint8_t* p, TvkPixelDataType type)
{
    const __m128i zero = _mm_setzero_si128();
    switch (type)
    {
    case vkpf8BitInt:
        return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(LoadWord32(p), zero), zero));
    case vkpf16BitInt:
        return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero));
    default:
        return _mm_loadu_ps(reinterpret_cast<const float*>(p));
    }
}

// The alpha of a full sample in the units of a load: 1 when normalised or float, else the
// integer full scale.
inline float FullAlpha(TvkPixelDataType type, bool normalise)
{
    return normalise ? 1.0f : FullScaleOf(type);
}

inline __m128 WithAlpha(__m128 colour, float alpha)
{
    const __m128 colourMask = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    return _mm_or_ps(_mm_and_ps(colour, colourMask), _mm_andnot_ps(colourMask, _mm_set1_ps(alpha)));
}

// The pixel at p as (red, green, blue, alpha), except that for kinds without alpha the alpha
// lane holds whatever the load brought: sums whose alpha lane is replaced at the end need
// spend nothing on it per pixel. Grey kinds repeat their value in red, green and blue. With
// normalise, integer samples become 0..1.
template <TvkPixelKind Kind>
inline __m128 LoadColourSse2(const std::uint8_t* p, const TvkPixelKindTraits<Kind>& kind, bool normalise)
{
    const TvkPixelDataType type = kind.DataType();
    __m128 samples = kind.Channels() == 1 && type == vkpf32BitFloat
                         ? _mm_load_ss(reinterpret_cast<const float*>(p))
                         : LoadFourSamples(p, type);
    if (normalise && type != vkpf32BitFloat)
        samples = _mm_mul_ps(samples, _mm_set1_ps(type == vkpf8BitInt ? kExpandScale8 : kExpandScale16));
    switch (kind.Channels())
    {
    case 1:
        return _mm_shuffle_ps(samples, samples, _MM_SHUFFLE(0, 0, 0, 0));
    case 2:
        return _mm_shuffle_ps(samples, samples, _MM_SHUFFLE(1, 0, 0, 0));
    default:
        return samples;
    }
}

// The pixel at p as (red, green, blue, alpha): as LoadColourSse2, with full alpha for kinds
// without alpha.
template <TvkPixelKind Kind>
inline __m128 LoadPixelSse2(const std::uint8_t* p, const TvkPixelKindTraits<Kind>& kind, bool normalise)
{
    const __m128 colour = LoadColourSse2(p, kind, normalise);
    return kind.HasAlpha() ? colour : WithAlpha(colour, FullAlpha(kind.DataType(), normalise));
}

// Stores a sample of non-negative lanes (NaN already removed) as one pixel of the kind:
// integer kinds scale by their full scale when normalise is set, saturate at it and round to
// nearest, ties to even; floats go unchanged. One channel takes red, two red and alpha.
template <TvkPixelKind Kind>
inline void StorePixelSse2(std::uint8_t* p, __m128 sample, const TvkPixelKindTraits<Kind>& kind, bool normalise)
{
    if (kind.Channels() == 2)
        sample = _mm_shuffle_ps(sample, sample, _MM_SHUFFLE(3, 3, 3, 0));
    alignas(16) std::uint8_t bytes[16];
    const TvkPixelDataType type = kind.DataType();
    if (type == vkpf32BitFloat)
        _mm_store_ps(reinterpret_cast<float*>(bytes), sample);
    else
    {
        const __m128 full = _mm_set1_ps(FullScaleOf(type));
        if (normalise)
            sample = _mm_mul_ps(sample, full);
        const __m128i rounded = _mm_cvtps_epi32(_mm_min_ps(sample, full));
        __m128i packed;
        if (type == vkpf8BitInt)
            packed = _mm_packus_epi16(_mm_packs_epi32(rounded, rounded), _mm_setzero_si128());
        else
        {
            // SSE2 packs only with signed saturation: shift 0..65535 into the signed range and back.
            const __m128i bias = _mm_set1_epi32(32768);
            const __m128i signedWords = _mm_packs_epi32(_mm_sub_epi32(rounded, bias), _mm_setzero_si128());
            packed = _mm_xor_si128(signedWords, _mm_set1_epi16(static_cast<short>(0x8000)));
        }
        _mm_store_si128(reinterpret_cast<__m128i*>(bytes), packed);
    }
    std::memcpy(p, bytes, static_cast<std::size_t>(kind.BytesPerPixel()));
}
