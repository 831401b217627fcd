// Exposure fusion of a three-exposure bracket of a rowA photograph against enfuse with the
// same well-exposedness weighting, timed in the same run.
#include "FileTestSupport.h"
#include "OutsideProgram.h"
#include "PeerTiming.h"
#include "TvkExposureFuser.h"
#include "TvkMemBitmap.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
void FuseBracket(benchmark::State& state)
{
    if (oracle::FindOnPath("convert").empty())
    {
        state.SkipWithError("ImageMagick's convert is missing (scripts/install-deps.sh installs imagemagick)");
        return;
    }
    TemporaryFolder folder;
    const std::string b1 = folder.Native("b1.tif"), dark = folder.Native("b0.25.tif"), bright = folder.Native("b4.tif");
    oracle::Execute({"convert", std::string(ORVEX_SOURCE_DIR) + "/examples/rowA/IMG_103.jpg", b1});
    for (const auto& [factor, name] : {std::pair{"0.25", dark}, std::pair{"4", bright}})
        oracle::Execute({"convert", b1, "-evaluate", "multiply", factor, "-depth", "8", name});
    std::vector<TvkMemBitmap> exposures(3);
    const std::string names[] = {dark, b1, bright};
    for (int i = 0; i < 3; ++i)
        exposures[i].LoadFromFile(wxString::FromUTF8(names[i]), false);

    double ours = 0;
    for (auto _ : state)
    {
        // A new fuser each time: a kept one would rebuild nothing.
        TvkExposureFuser fuser;
        fuser.m_ThreadCount = 1;
        for (TvkMemBitmap& exposure : exposures)
            fuser.AddImage(&exposure);
        TvkMemBitmap fused;
        const auto start = std::chrono::steady_clock::now();
        fuser.Run(nullptr, fused);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        ours = elapsed.count();
        state.SetIterationTime(ours);
    }
    // enfuse's time includes reading its three files and writing one.
    const peer::Timing enfuse = peer::TimeProcess(
        {"enfuse", "--exposure-weight=1", "--saturation-weight=0", "--contrast-weight=0", "--exposure-optimum=0.5",
         "--exposure-width=0.2", "-o", folder.Native("enfused.tif"), dark, b1, bright});
    peer::PrintRatio("exposure fusion of 3 x 1200x900", ours, enfuse, "enfuse");
    if (enfuse.seconds)
        state.counters["ours/enfuse"] = ours / *enfuse.seconds;
}
BENCHMARK(FuseBracket)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
}
