// The Huffman symbol counts of a sequential JPEG scan, gathered from its quantised blocks as libjpeg's statistics pass does.
#include "TvkJpegSymbolCounts.h"

#include <jpegint.h>

#include <cstdlib>

namespace
{
// The bits of the magnitude: 0 for 0, else the position of the highest bit set, plus one.
int SizeCategory(int value)
{
    unsigned magnitude = static_cast<unsigned>(std::abs(value));
    int bits = 0;
    for (; magnitude != 0; magnitude >>= 1)
        ++bits;
    return bits;
}
}

void TvkJpegSymbolCounts::CountDc(int table, int difference)
{
    ++dc[table][SizeCategory(difference)];
}

void TvkJpegSymbolCounts::CountAc(int table, const JCOEF* block)
{
    Table& counts = ac[table];
    int run = 0;
    for (int k = 1; k < DCTSIZE2; ++k)
    {
        const int value = block[jpeg_natural_order[k]];
        if (value == 0)
        {
            ++run;
            continue;
        }
        for (; run > 15; run -= 16)
            ++counts[0xF0];
        ++counts[(run << 4) + SizeCategory(value)];
        run = 0;
    }
    if (run > 0)
        ++counts[0];
}

void TvkJpegSymbolCounts::Add(const TvkJpegSymbolCounts& other)
{
    for (int t = 0; t < NUM_HUFF_TBLS; ++t)
        for (std::size_t s = 0; s < other.dc[t].size(); ++s)
        {
            dc[t][s] += other.dc[t][s];
            ac[t][s] += other.ac[t][s];
        }
}
