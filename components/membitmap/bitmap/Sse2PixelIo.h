// Private to the SSE2 kernels: moves of whole pixels that never touch a byte beyond them, and
// the conversion of a pixel's samples to and from one 128-bit register of floats.
#pragma once

#include "TvkPixelFormat.h"

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace sse2pixels
{
// Moves of whole pixels of 1 to 16 bytes, assembled from words of 8, 4, 2 and 1 bytes, so no
// access reaches past the pixel (the last pixel of a run may end at an unmapped page) and
// none assumes alignment. With a constant size the words stay in registers; the moves are
// forced inline, since a call would take the size as a variable and branch on it per pixel.
template <class T>
T LoadWord(const std::uint8_t* p)
{
    T word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

template <class T>
void StoreWord(std::uint8_t* p, T word)
{
    std::memcpy(p, &word, sizeof word);
}

[[gnu::always_inline]]
inline std::uint64_t LoadUpTo8(const std::uint8_t* p, int bytes)
{
    if (bytes == 8)
        return LoadWord<std::uint64_t>(p);
    std::uint64_t value = 0;
    int offset = 0;
    if (bytes & 4)
    {
        value = LoadWord<std::uint32_t>(p);
        offset = 4;
    }
    if (bytes & 2)
    {
        value |= std::uint64_t{LoadWord<std::uint16_t>(p + offset)} << (8 * offset);
        offset += 2;
    }
    if (bytes & 1)
        value |= std::uint64_t{p[offset]} << (8 * offset);
    return value;
}

[[gnu::always_inline]]
inline void StoreUpTo8(std::uint8_t* p, std::uint64_t value, int bytes)
{
    if (bytes == 8)
    {
        StoreWord(p, value);
        return;
    }
    int offset = 0;
    if (bytes & 4)
    {
        StoreWord(p, static_cast<std::uint32_t>(value));
        offset = 4;
    }
    if (bytes & 2)
    {
        StoreWord(p + offset, static_cast<std::uint16_t>(value >> (8 * offset)));
        offset += 2;
    }
    if (bytes & 1)
        p[offset] = static_cast<std::uint8_t>(value >> (8 * offset));
}

[[gnu::always_inline]]
inline __m128i LoadBytes(const std::uint8_t* p, int bytes)
{
    if (bytes == 16)
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const std::uint64_t low = LoadUpTo8(p, bytes < 8 ? bytes : 8);
    const std::uint64_t high = bytes > 8 ? LoadUpTo8(p + 8, bytes - 8) : 0;
    return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
}

[[gnu::always_inline]]
inline void StoreBytes(std::uint8_t* p, __m128i v, int bytes)
{
    if (bytes == 16)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
        return;
    }
    StoreUpTo8(p, static_cast<std::uint64_t>(_mm_cvtsi128_si64(v)), bytes < 8 ? bytes : 8);
    if (bytes > 8)
        StoreUpTo8(p + 8, static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v))), bytes - 8);
}

template <bool Aligned>
__m128 LoadVector(const std::uint8_t* p)
{
    if constexpr (Aligned)
        return _mm_load_ps(reinterpret_cast<const float*>(p));
    else
        return _mm_loadu_ps(reinterpret_cast<const float*>(p));
}

template <bool Aligned>
void StoreVector(std::uint8_t* p, __m128 v)
{
    if constexpr (Aligned)
        _mm_store_ps(reinterpret_cast<float*>(p), v);
    else
        _mm_storeu_ps(reinterpret_cast<float*>(p), v);
}

// Integer samples in the low bytes of raw widened to floats and multiplied by scale; float
// samples are taken as they are.
inline __m128 ToFloatSamples(__m128i raw, TvkPixelDataType type, __m128 scale)
{
    if (type == vkpf32BitFloat)
        return _mm_castsi128_ps(raw);
    const __m128i zero = _mm_setzero_si128();
    const __m128i samples = type == vkpf8BitInt ? _mm_unpacklo_epi16(_mm_unpacklo_epi8(raw, zero), zero)
                                                : _mm_unpacklo_epi16(raw, zero);
    return _mm_mul_ps(_mm_cvtepi32_ps(samples), scale);
}

// The pixel's samples in elements 0 to channels - 1, normalised; the other elements are 0.
template <bool Aligned>
__m128 LoadSamples(const std::uint8_t* p, int channels, TvkPixelDataType type, __m128 scale)
{
    if (type == vkpf32BitFloat && channels == 4)
        return LoadVector<Aligned>(p);
    const int sampleBytes = type == vkpf8BitInt ? 1 : type == vkpf16BitInt ? 2 : 4;
    return ToFloatSamples(LoadBytes(p, sampleBytes * channels), type, scale);
}

// Stores the samples in elements 0 to channels - 1 as channels samples of the given type.
template <bool Aligned>
[[gnu::always_inline]]
inline void StoreSamples(std::uint8_t* p, __m128 v, int channels, TvkPixelDataType type, __m128 scale)
{
    if (type == vkpf32BitFloat)
    {
        if (channels == 4)
            StoreVector<Aligned>(p, v);
        else
            StoreBytes(p, _mm_castps_si128(v), 4 * channels);
        return;
    }
    // Rounds to nearest, ties to even, under the default MXCSR.
    const __m128i integers = _mm_cvtps_epi32(_mm_mul_ps(v, scale));
    if (type == vkpf8BitInt)
    {
        const __m128i words = _mm_packs_epi32(integers, integers);
        StoreBytes(p, _mm_packus_epi16(words, words), channels);
        return;
    }
    // Keeps the low 16 bits of each value: sign-extending them first lets the signed
    // saturating pack pass every bit pattern through unchanged.
    const __m128i lowWords = _mm_srai_epi32(_mm_slli_epi32(integers, 16), 16);
    StoreBytes(p, _mm_packs_epi32(lowWords, lowWords), 2 * channels);
}
}
