// SSE2 moves of whole pixels of 1 to 16 bytes that touch no byte beyond the pixel.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace sse2bytes
{
// Moves of whole pixels of 1 to 16 bytes, assembled from words of 8, 4, 2 and 1 bytes, so no
// access reaches past the pixel (the last pixel of a run may end at an unmapped page) and
// none assumes alignment. With a constant size the words stay in registers.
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

inline __m128i LoadBytes(const std::uint8_t* p, int bytes)
{
    if (bytes == 16)
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const std::uint64_t low = LoadUpTo8(p, bytes < 8 ? bytes : 8);
    const std::uint64_t high = bytes > 8 ? LoadUpTo8(p + 8, bytes - 8) : 0;
    return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
}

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
}
