// The Huffman symbol counts of a sequential JPEG scan, gathered from its quantised blocks as libjpeg's statistics pass does.
#pragma once

#include "TvkJpegGlue.h"

#include <array>

// Per Huffman table number: how often each of the 256 symbols occurs, and the slot that
// libjpeg's table builder reserves for itself.
struct TvkJpegSymbolCounts
{
    using Table = std::array<long, 257>;

    // The size category of a block's DC difference to the previous block of its component.
    void CountDc(int table, int difference);
    // The AC symbols of a block in zigzag order: 0xF0 for each run of 16 zeros before a nonzero
    // coefficient, (run << 4) + size for the coefficient, and an end of block (0) after
    // trailing zeros.
    void CountAc(int table, const JCOEF* block);
    void Add(const TvkJpegSymbolCounts& other);

    std::array<Table, NUM_HUFF_TBLS> dc{};
    std::array<Table, NUM_HUFF_TBLS> ac{};
};
