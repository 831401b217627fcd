// The size categories and AC symbols of a sequential JPEG's quantised blocks, in the order its Huffman coder codes them.
#pragma once

#include "TvkJpegGlue.h"

#include <jpegint.h>

#include <bit>
#include <cstdint>
#include <cstdlib>

// The bits of the magnitude: 0 for 0, else the position of the highest bit set, plus one.
inline int JpegSizeCategory(int value)
{
    return std::bit_width(static_cast<unsigned>(std::abs(value)));
}

// Calls take(symbol, value) for each AC symbol of the block in zigzag order: 0xF0 (value 0) for
// each run of 16 zeros before a nonzero coefficient, (run << 4) + size with the coefficient's
// value, and an end of block (0, value 0) after trailing zeros.
template <class Take>
void ForEachAcSymbol(const JCOEF* block, Take&& take)
{
    // The nonzero coefficients as bits in zigzag order, so that the walk branches per symbol
    // rather than per coefficient.
    std::uint64_t nonzero = 0;
    for (int k = 1; k < DCTSIZE2; ++k)
        nonzero |= static_cast<std::uint64_t>(block[jpeg_natural_order[k]] != 0) << k;
    int previous = 0;
    for (; nonzero != 0; nonzero &= nonzero - 1)
    {
        const int k = std::countr_zero(nonzero);
        int run = k - previous - 1;
        for (; run > 15; run -= 16)
            take(0xF0, 0);
        const int value = block[jpeg_natural_order[k]];
        take((run << 4) + JpegSizeCategory(value), value);
        previous = k;
    }
    if (previous != DCTSIZE2 - 1)
        take(0, 0);
}
