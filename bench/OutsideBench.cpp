// One rowA shot loaded, warped into the reference canvas and written as an uncompressed TIFF:
// by the own warper, through libpano13 in this process, and by one-threaded nona from the
// one-shot script, all timed in the same run.
#include "PeerTiming.h"
#include "RowAWarpSupport.h"
#include "TbqPano12Library.h"
#include "TbqPanoToolsWarp.h"

#include <benchmark/benchmark.h>

namespace
{
void OwnWarperAgainstLibpano13AndNona(benchmark::State& state)
{
    TemporaryFolder folder;
    const rowa::Shot shot = rowa::ReadTruth().at(0);
    const wxString output = folder.Path("ours.tif");
    const double own = peer::BestOf(state, [&] {
        TvkMemBitmap source = rowa::LoadRowAImage(shot.file);
        TvkMemBitmap layer = rowa::WarpShot(source, shot, 1.0f);
        layer.SaveToFile(output, nullptr);
    });

    peer::Timing library;
    if (IsPano12Available())
    {
        double best = 1e30;
        for (int run = 0; run < 3; ++run)
        {
            const auto start = std::chrono::steady_clock::now();
            TvkMemBitmap source = rowa::LoadRowAImage(shot.file);
            TvkMemBitmap layer;
            layer.SetSizeAndFormat(1, 1, 4, vkpf8BitInt, false);
            WarpImageWithPanoTools(source, layer, rowa::ShotParams(shot), rowa::RowAPanoramaParams(), false, nullptr,
                                   TbqPanoramaToolsWarpOptions{});
            layer.SaveToFile(output, nullptr);
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        library.seconds = best;
    }
    else
        library.why = "libpano13.so.3 is not installed (scripts/install-deps.sh installs it)";

    const std::string script(rowa::WriteRowAScript(folder, {shot}, 9).utf8_str());
    const peer::Timing nona =
        peer::TimeProcess({"nona", "-z", "NONE", "-m", "TIFF_m", "-o", folder.Native("n"), script});
    if (library.seconds)
        state.counters["ours/libpano13"] = own / *library.seconds;
    if (nona.seconds)
        state.counters["ours/nona"] = own / *nona.seconds;
    peer::PrintRatio("one rowA shot, own warper", own, library, "libpano13 in process");
    peer::PrintRatio("one rowA shot, own warper", own, nona, "nona");
}

BENCHMARK(OwnWarperAgainstLibpano13AndNona)->Iterations(3)->Unit(benchmark::kMillisecond);
} // namespace
