// One rowA shot loaded, warped into the reference canvas and written as an uncompressed TIFF:
// by the own warper, through libpano13 in this process, and by one-threaded nona from the
// one-shot script, all timed in the same run. Then the rowA project stitched with the own
// blender and with enblend, also in one run.
#include "PeerTiming.h"
#include "RowAWarpSupport.h"
#include "StitchTestSupport.h"
#include "TbqPano12Library.h"
#include "TbqPanoToolsWarp.h"
#include "TorxProjectCodes.h"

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

    const peer::Timing library = peer::TimeInProcess(
        3,
        [] {
            return IsPano12Available() ? std::string()
                                       : std::string("libpano13.so.3 is not installed (scripts/install-deps.sh "
                                                     "installs it)");
        },
        [&] {
            TvkMemBitmap source = rowa::LoadRowAImage(shot.file);
            TvkMemBitmap layer;
            layer.SetSizeAndFormat(1, 1, 4, vkpf8BitInt, false);
            WarpImageWithPanoTools(source, layer, rowa::ShotParams(shot), rowa::RowAPanoramaParams(), false, nullptr,
                                   TbqPanoramaToolsWarpOptions{});
            layer.SaveToFile(output, nullptr);
            return std::string();
        });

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

// The rowA project of the tests (600 x 300, one thread) stitched by StitchProject with the own
// blender and with enblend as its outside blender: loading and warping are the same in both,
// so the difference is the blend (enblend's included writing and reading its layer files).
// At 2400 x 1200 enblend took minutes on a loaded machine, too long for a routine run.
void OwnBlenderAgainstEnblend(benchmark::State& state)
{
    TemporaryFolder folder;
    TorxProject project(false);
    stitchtest::MakeRowAProject(project, 600, folder.Native("pano.tif"));
    project.outputSettings.outputFileType = kOwnTypeTiff;
    TbqStitcherSettings settings = stitchtest::MakeSettings(nullptr, 1);
    const std::string enblendPath = oracle::FindOnPath("enblend");
    settings.enblendApp = wxString::FromUTF8(enblendPath);
    const double own = peer::BestOf(state, [&] { settings.StitchProject(project, "", false, nullptr, nullptr); });

    project.blender = 1;
    const peer::Timing enblend = peer::TimeInProcess(
        1,
        [&] {
            return enblendPath.empty() ? std::string("enblend is not installed (scripts/install-deps.sh installs it)")
                                       : std::string();
        },
        [&] {
            try
            {
                settings.StitchProject(project, "", false, nullptr, nullptr);
            }
            catch (const TvkException& e)
            {
                return "the stitch through enblend failed: " + e.GetMessage().utf8_string();
            }
            return std::string();
        });
    if (enblend.seconds)
        state.counters["ours/enblend"] = own / *enblend.seconds;
    peer::PrintRatio("rowA StitchProject, own blender", own, enblend, "StitchProject with enblend");
}

BENCHMARK(OwnBlenderAgainstEnblend)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
