// One rowA shot loaded, warped into the reference canvas and written as an uncompressed TIFF,
// on both routes with anti-aliasing on and off, beside one-threaded nona doing the same from
// the one-shot script, timed in the same run.
#include "PeerTiming.h"
#include "RowAWarpSupport.h"
#include "TbqSimdSwitch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace
{
// nona's best of three runs, once per process: every variant compares with the same run.
const peer::Timing& NonaTiming(TemporaryFolder& folder)
{
    static const peer::Timing timing = [&] {
        const std::vector<rowa::Shot> shot{rowa::ReadTruth().at(0)};
        const std::string script(rowa::WriteRowAScript(folder, shot, 9).utf8_str());
        return peer::TimeProcess({"nona", "-z", "NONE", "-m", "TIFF_m", "-o", folder.Native("b"), script});
    }();
    return timing;
}

void OneShotWarp(benchmark::State& state, bool sse2, bool antiAlias)
{
    TemporaryFolder folder;
    const rowa::Shot shot = rowa::ReadTruth().at(0);
    const wxString output = folder.Path("ours.tif");
    SetSSE2Disabled(!sse2);
    double best = 1e30;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        TvkMemBitmap source = rowa::LoadRowAImage(shot.file);
        TvkMemBitmap layer = rowa::WarpShot(source, shot, 1.0f, antiAlias);
        layer.SaveToFile(output, nullptr);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    SetSSE2Disabled(false);
    const peer::Timing& nona = NonaTiming(folder);
    if (nona.seconds)
    {
        state.counters["nona s"] = *nona.seconds;
        state.counters["ours/nona"] = best / *nona.seconds;
    }
    peer::PrintRatio(std::string("one rowA shot, ") + (sse2 ? "SSE2" : "plain") + (antiAlias ? ", anti-aliased" : ""),
                     best, nona, "nona");
}

BENCHMARK_CAPTURE(OneShotWarp, plain, false, false)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OneShotWarp, plain_antialiased, false, true)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OneShotWarp, sse2, true, false)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OneShotWarp, sse2_antialiased, true, true)->Iterations(3)->Unit(benchmark::kMillisecond);
}
