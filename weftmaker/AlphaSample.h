// The alpha sample at the start of an alpha-first pixel, 8 or 16 bits.
#pragma once

#include <cstdint>
#include <cstring>

namespace weft
{
inline int AlphaOf(const std::uint8_t* pixel, int bitsPerSample)
{
    if (bitsPerSample == 8)
        return pixel[0];
    std::uint16_t value;
    std::memcpy(&value, pixel, 2);
    return value;
}

inline void SetAlphaOf(std::uint8_t* pixel, int bitsPerSample, int value)
{
    if (bitsPerSample == 8)
        pixel[0] = static_cast<std::uint8_t>(value);
    else
    {
        const std::uint16_t word = static_cast<std::uint16_t>(value);
        std::memcpy(pixel, &word, 2);
    }
}
}
