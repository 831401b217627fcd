// Wall time of a whole stitch of the rowA shots (2400 x 1200 equirectangular, own warper and
// blender) at 1, 2 and all threads, printed against nona and enblend rendering and blending
// the same panorama from the project's stitcher script in the same run.
#include "PeerTiming.h"
#include "RowATestSupport.h"
#include "StitchTestSupport.h"
#include "TbqStitcherSettings.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
// nona's layers of the script, then enblend's blend of them; empty when either fails.
peer::Timing TimeNonaAndEnblend(TemporaryFolder& folder)
{
    const std::string script = rowa::WriteRowAScript(folder, rowa::ReadTruth(), 9).utf8_string();
    const peer::Timing nona = peer::TimeProcess({"nona", "-o", folder.Native("layer"), script}, 1);
    if (!nona.seconds)
        return nona;
    std::vector<std::string> enblendCommand{"enblend", "-o", folder.Native("peer.tif")};
    for (int i = 0; i < 4; ++i)
        enblendCommand.push_back(folder.Native("layer000" + std::to_string(i) + ".tif"));
    peer::Timing both = peer::TimeProcess(enblendCommand, 1);
    if (both.seconds)
        *both.seconds += *nona.seconds;
    return both;
}

// range(0): threads, -1 for one per processor.
void StitchProjectRowA(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    TemporaryFolder folder;
    TorxProject project(false);
    stitchtest::MakeRowAProject(project, 2400, folder.Native("pano.tif"));
    project.outputSettings.outputFileType = 1;
    TbqStitcherSettings settings = stitchtest::MakeSettings(nullptr, threads);
    const double ours =
        peer::BestOf(state, [&] { settings.StitchProject(project, "", false, nullptr, nullptr); });
    TemporaryFolder peerFolder;
    peer::PrintRatio("StitchProject rowA, " + (threads < 0 ? std::string("all") : std::to_string(threads)) +
                         " threads",
                     ours, TimeNonaAndEnblend(peerFolder), "nona + enblend");
}

BENCHMARK(StitchProjectRowA)->Arg(1)->Arg(2)->Arg(-1)->Iterations(1)->Unit(benchmark::kMillisecond);
}
