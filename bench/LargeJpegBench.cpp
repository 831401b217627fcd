// Writing a 25,000 x 12,500 panorama as JPEG at quality 95 (no chroma sampling), sequential with
// optimised Huffman tables and progressive, at the stitch's memory budget and at 1 GiB, which
// the image (0.94 GB) and the progressive write's blocks (1.9 GB) pass: wall time and the
// process's peak resident memory against the budget, beside cjpeg writing the same pixels from
// a PPM file with the same settings.
#include "FileTestSupport.h"
#include "PeerTiming.h"
#include "RowATestSupport.h"
#include "TbqSystemUtilities.h"
#include "TorxSystemInformation.h"
#include "TvkMemBitmap.h"
#include "TvkVirtualMemoryManagerV2.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
constexpr int kWidth = 25000;
constexpr int kHeight = 12500;
constexpr int kQuality = 95;
constexpr double kMiB = 1024.0 * 1024.0;

// Row y of the canvas from the rowA panorama (in a read bracket), which repeats across it:
// photographic content everywhere.
void CanvasRow(TvkMemBitmap& tile, int y, std::uint8_t* row)
{
    const int tileWidth = tile.GetWidth();
    tile.KeepLineMapped(y % tile.GetHeight());
    const std::uint8_t* source = tile.GetLine(y % tile.GetHeight());
    for (int x = 0; x < kWidth; x += tileWidth)
        std::memcpy(row + std::size_t{3} * x, source, std::size_t{3} * std::min(tileWidth, kWidth - x));
}

void FillCanvas(TvkMemBitmap& tile, TvkMemBitmap& canvas)
{
    canvas.SetSizeAndFormat(kWidth, kHeight, pf24bit, false);
    tile.BeginRead();
    canvas.BeginWrite();
    for (int y = 0; y < kHeight; ++y)
    {
        canvas.KeepLineMapped(y);
        CanvasRow(tile, y, canvas.GetLine(y));
    }
    canvas.EndWrite();
    tile.EndRead();
}

// The canvas as a binary PPM file, made row by row without holding it.
void WriteCanvasPpm(TvkMemBitmap& tile, const std::string& path)
{
    std::ofstream file(path, std::ios::binary);
    file << "P6\n" << kWidth << " " << kHeight << "\n255\n";
    std::vector<std::uint8_t> row(std::size_t{3} * kWidth);
    tile.BeginRead();
    for (int y = 0; y < kHeight; ++y)
    {
        CanvasRow(tile, y, row.data());
        file.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
    }
    tile.EndRead();
}

// A figure of /proc/self/status in bytes ("VmRSS", "VmHWM"); 0 when it is not there.
std::int64_t StatusBytes(const std::string& name)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(name + ":", 0) == 0)
            return std::stoll(line.substr(name.size() + 1)) * 1024;
    return 0;
}

// range(0): 1 for progressive; range(1): the budget in MiB, 0 for the stitch's own (the
// automatic share of the physical memory that the application sets).
void WriteLargePanoramaJpeg(benchmark::State& state)
{
    const bool progressive = state.range(0) != 0;
    TvkVirtualMemoryManagerV2& manager = TvkVirtualMemoryManagerV2::Global();
    const double physical = static_cast<double>(GetTotalPhysicalMemory());
    const double formerFraction = static_cast<double>(manager.GetBudget()) / physical;
    manager.SetMemoryFraction(state.range(1) == 0 ? GetDefaultMaxRamPercentage() / 100.0
                                                  : static_cast<double>(state.range(1)) * kMiB / physical);
    const std::string what = std::string("JPEG 25000 x 12500 ") + (progressive ? "progressive" : "sequential") +
                             ", budget " + std::to_string(static_cast<long long>(manager.GetBudget() / kMiB)) + " MiB";
    TemporaryFolder folder;
    TvkMemBitmap tile;
    tile.LoadFromFile(wxString::FromUTF8(std::string(rowa::kRowA) + "reference.jpg"), true);

    // cjpeg first, while this process holds little: the child's peak counts what it holds.
    WriteCanvasPpm(tile, folder.Native("canvas.ppm"));
    const std::int64_t heldAtPeer = StatusBytes("VmRSS");
    std::vector<std::string> cjpeg{"cjpeg", "-quality", std::to_string(kQuality), "-sample", "1x1", "-optimize"};
    if (progressive)
        cjpeg.push_back("-progressive");
    cjpeg.insert(cjpeg.end(), {"-outfile", folder.Native("cjpeg.jpg"), folder.Native("canvas.ppm")});
    const peer::ChildRun theirs = oracle::FindOnPath("cjpeg").empty() ? peer::ChildRun{} : peer::RunChild(cjpeg);
    std::remove(folder.Native("canvas.ppm").c_str());

    TvkMemBitmap canvas;
    FillCanvas(tile, canvas);
    canvas.GetRecord().m_JpegQuality = kQuality;
    canvas.GetRecord().m_JpegProgressive = progressive;
    const std::int64_t before = StatusBytes("VmRSS");
    peer::ResetPeakMemory();
    const double seconds = peer::BestOf(state, [&] { canvas.SaveToFile(folder.Path("ours.jpg"), nullptr); });
    const std::int64_t peak = StatusBytes("VmHWM");

    peer::Timing timing;
    if (theirs.ok)
        timing.seconds = theirs.seconds;
    else
        timing.why = "cjpeg is missing or failed (scripts/install-deps.sh installs libjpeg-turbo-progs)";
    peer::PrintRatio(what, seconds, timing, "cjpeg");
    std::printf("%s: peak resident memory ours %.0f MiB (%.0f MiB before the save), cjpeg %.0f MiB (at least the "
                "%.0f MiB this process held at its start)\n",
                what.c_str(), peak / kMiB, before / kMiB, theirs.peakKib / 1024.0, heldAtPeer / kMiB);
    state.counters["peak_MiB"] = peak / kMiB;
    state.counters["budget_MiB"] = static_cast<double>(manager.GetBudget()) / kMiB;
    manager.SetMemoryFraction(formerFraction);
}

BENCHMARK(WriteLargePanoramaJpeg)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1024})
    ->Args({1, 1024})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
}
