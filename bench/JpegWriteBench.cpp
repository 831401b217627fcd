// Saving the 2400 x 1200 rowA panorama as the stitcher saves it (JPEG quality 100, no chroma
// sampling, optimised Huffman tables) with 1, 2 and 4 workers and one per processor, into a file
// and into memory.
#include "FileTestSupport.h"
#include "RowATestSupport.h"
#include "Tvk64BitMemoryStream.h"
#include "TvkImageFileType.h"
#include "TvkMemBitmap.h"

#include <benchmark/benchmark.h>

namespace
{
// The panorama with the stitcher's settings; range(0): workers, -1 for one per processor.
void LoadPanorama(TvkMemBitmap& panorama, const benchmark::State& state)
{
    panorama.LoadFromFile(wxString::FromUTF8(std::string(rowa::kRowA) + "reference.jpg"), true);
    TvkMemBitmapData& record = panorama.GetRecord();
    record.m_JpegQuality = 100;
    record.m_WriteThreadCount = static_cast<int>(state.range(0));
}

void SaveRowAPanoramaJpeg(benchmark::State& state)
{
    TemporaryFolder folder;
    TvkMemBitmap panorama;
    LoadPanorama(panorama, state);
    for (auto _ : state)
        panorama.SaveToFile(folder.Path("panorama.jpg"), nullptr);
}

// Without the file system's share, whose flush to the disk varies by tens of milliseconds: the
// stream keeps its blocks from one save to the next.
void SaveRowAPanoramaJpegToMemory(benchmark::State& state)
{
    TvkMemBitmap panorama;
    LoadPanorama(panorama, state);
    Tvk64BitMemoryStream stream;
    for (auto _ : state)
    {
        stream.Seek(0, 0);
        panorama.SaveToStream(stream, vkifJPEG, nullptr);
    }
}

BENCHMARK(SaveRowAPanoramaJpeg)->Arg(1)->Arg(2)->Arg(4)->Arg(-1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SaveRowAPanoramaJpegToMemory)->Arg(1)->Arg(2)->Arg(4)->Arg(-1)->Unit(benchmark::kMillisecond)->UseRealTime();
}
