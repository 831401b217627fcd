// The code of each symbol of a JPEG Huffman table, as a coder writes it.
#pragma once

#include "TvkJpegGlue.h"

#include <array>
#include <cstdint>

struct TvkJpegHuffmanCodes
{
    std::array<std::uint16_t, 256> code{};
    // 0 for a symbol the table lacks.
    std::array<std::uint8_t, 256> length{};
};

// The codes of a scan's tables by table number, as its components name them.
struct TvkJpegScanCodes
{
    std::array<TvkJpegHuffmanCodes, NUM_HUFF_TBLS> dc;
    std::array<TvkJpegHuffmanCodes, NUM_HUFF_TBLS> ac;
};

// The codes that the table's counts of codes by length and its symbols stand for (ITU T.81,
// annex C): consecutive codes in the symbols' order, one bit longer after each length.
TvkJpegHuffmanCodes MakeJpegHuffmanCodes(const JHUFF_TBL& table);
