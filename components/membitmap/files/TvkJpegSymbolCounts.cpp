// The Huffman symbol counts of a sequential JPEG scan, gathered from its quantised blocks as libjpeg's statistics pass does.
#include "TvkJpegSymbolCounts.h"

#include "TvkJpegAcSymbols.h"

void TvkJpegSymbolCounts::CountDc(int table, int difference)
{
    ++dc[table][JpegSizeCategory(difference)];
}

void TvkJpegSymbolCounts::CountAc(int table, const JCOEF* block)
{
    Table& counts = ac[table];
    ForEachAcSymbol(block, [&counts](int symbol, int) { ++counts[symbol]; });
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
