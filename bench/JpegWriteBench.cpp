// Saving the 2400 x 1200 rowA panorama as the stitcher saves it (JPEG quality 100, no chroma
// sampling, optimised Huffman tables) with 1, 2 and 4 workers and one per processor.
#include "FileTestSupport.h"
#include "RowATestSupport.h"
#include "TvkMemBitmap.h"

#include <benchmark/benchmark.h>

namespace
{
// range(0): workers, -1 for one per processor.
void SaveRowAPanoramaJpeg(benchmark::State& state)
{
    TemporaryFolder folder;
    TvkMemBitmap panorama;
    panorama.LoadFromFile(wxString::FromUTF8(std::string(rowa::kRowA) + "reference.jpg"), true);
    TvkMemBitmapData& record = panorama.GetRecord();
    record.m_JpegQuality = 100;
    record.m_WriteThreadCount = static_cast<int>(state.range(0));
    for (auto _ : state)
        panorama.SaveToFile(folder.Path("panorama.jpg"), nullptr);
}

BENCHMARK(SaveRowAPanoramaJpeg)->Arg(1)->Arg(2)->Arg(4)->Arg(-1)->Unit(benchmark::kMillisecond)->UseRealTime();
}
