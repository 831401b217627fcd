// The incremental blender on the four rowA layers, written as full-canvas RGBA TIFFs, beside
// one-threaded enblend blending the same files, timed in the same run; the PSNR between the
// two results as a counter. Both sides read the layer files and write the blended one.
#include "PeerTiming.h"
#include "RowABlendSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace
{
void IncrementalBlendRowALayers(benchmark::State& state)
{
    TemporaryFolder folder;
    std::vector<std::string> layerFiles;
    for (const rowa::Shot& shot : rowa::ReadTruth())
    {
        TvkMemBitmap source = rowa::LoadRowAImage(shot.file);
        TvkMemBitmap layer = rowa::WarpShot(source, shot, 1.0f);
        layerFiles.push_back(folder.Native("l" + std::to_string(layerFiles.size()) + ".tif"));
        layer.SaveToFile(wxString::FromUTF8(layerFiles.back()), nullptr);
    }
    const wxString ours = folder.Path("ours.tif");
    // What the stitcher asks for with the rowA shots in this canvas.
    const rowa::LevelSettings settings{3, 3};
    double best = 1e30;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        std::vector<rowa::BlendLayer> layers;
        for (const std::string& file : layerFiles)
        {
            TvkMemBitmap layer;
            layer.LoadFromFile(wxString::FromUTF8(file), false);
            layers.push_back(rowa::CoveredPart(layer));
        }
        TvkMemBitmap result = rowa::BlendLayers(layers, settings);
        result.SaveToFile(ours, nullptr);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::vector<std::string> enblend{"enblend", "-o", folder.Native("theirs.tif")};
    enblend.insert(enblend.end(), layerFiles.begin(), layerFiles.end());
    const peer::Timing theirs = peer::TimeProcess(enblend, 1);
    if (theirs.seconds)
    {
        state.counters["enblend s"] = *theirs.seconds;
        state.counters["ours/enblend"] = best / *theirs.seconds;
        const std::vector<std::uint8_t> a = rowa::PlacedLayer(std::string(ours.utf8_str()));
        const std::vector<std::uint8_t> b = rowa::PlacedLayer(folder.Native("theirs.tif"));
        state.counters["PSNR dB"] =
            rowa::ColourPsnr(a, b, [&](std::size_t p) { return a[p * 4 + 3] == 255 && b[p * 4 + 3] == 255; });
    }
    peer::PrintRatio("incremental blend of the rowA layers", best, theirs, "enblend");
}
BENCHMARK(IncrementalBlendRowALayers)->Iterations(3)->Unit(benchmark::kMillisecond);
}
