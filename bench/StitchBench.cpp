// Wall time of a whole stitch of the rowA shots (2400 x 1200 equirectangular, own warper and
// blender) at 1, 2 and all threads, and of the whole program's console stitch of the rowA
// example, printed against nona and enblend rendering and blending the same panorama from
// the project's stitcher script in the same run (on one thread and on their own threads) and
// against OpenCV's stitching module on the same shots, with how close each comes to the
// reference rendering of the scene. The stages of the in-process stitch alone, run after run,
// without the peers, for comparing two builds quickly.
#include "CoveredPsnr.h"
#include "OpenCvRowA.h"
#include "PeerTiming.h"
#include "RowAExampleCopy.h"
#include "RowATestSupport.h"
#include "StageProfile.h"
#include "StitchTestSupport.h"
#include "TbqStitcherSettings.h"
#include "TestPaths.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

namespace
{
// nona's layers of the script, then enblend's blend of them into peer.tif, with the threads
// given to both; empty when either fails.
peer::Timing TimeNonaAndEnblend(TemporaryFolder& folder, peer::Threads threads)
{
    const std::string script = rowa::WriteRowAScript(folder, rowa::ReadTruth(), 9).utf8_string();
    const peer::Timing nona = peer::TimeProcess({"nona", "-o", folder.Native("layer"), script}, 1, {}, threads);
    if (!nona.seconds)
        return nona;
    std::vector<std::string> enblendCommand{"enblend", "-o", folder.Native("peer.tif")};
    for (int i = 0; i < 4; ++i)
        enblendCommand.push_back(folder.Native("layer000" + std::to_string(i) + ".tif"));
    peer::Timing both = peer::TimeProcess(enblendCommand, 1, {}, threads);
    if (both.seconds)
        *both.seconds += *nona.seconds;
    return both;
}

// psnr_covered.py's two values for the panorama: over every covered pixel, and over the
// parts that only the shots of exposure 1.00 cover.
void PrintCoveredPsnr(const std::string& what, const std::string& panorama)
{
    oracle::CoveredPsnr psnr;
    std::string why = oracle::CoveredPsnrMissingReason();
    if (why.empty())
        why = oracle::MeasureCoveredPsnr(panorama, std::string(rowa::kRowA), psnr);
    if (!why.empty())
    {
        std::printf("%s: no PSNR: %s\n", what.c_str(), why.c_str());
        return;
    }
    std::printf("%s: PSNR %.2f dB where the shots cover, %.2f dB where only exposure 1.00 shots cover\n",
                what.c_str(), psnr.covered, psnr.unitExposure);
}

// The peers' times for the rowA panorama, measured once in a run of the benchmarks (enblend
// on its own threads can take half a minute on a shared machine): nona + enblend on one thread
// and on their own threads, the better of both, OpenCV's whole stitch (registration included)
// and its composition alone of the registered shots (each the better of one thread and
// OpenCV's own).
struct RowAPeers
{
    RowAPeers()
        : oneThread(TimeNonaAndEnblend(oneThreadFolder, peer::Threads::One)),
          ownThreads(TimeNonaAndEnblend(ownThreadsFolder, peer::Threads::Own)),
          openCvStitch(peer::OpenCvOnRowA(peer::kOpenCvStitch)),
          openCvCompose(peer::OpenCvOnRowA("assert stitcher.composePanorama(images)[0] == 0",
                                           "assert stitcher.estimateTransform(images) == 0\n")),
          best(peer::Faster(oneThread, ownThreads))
    {
    }

    TemporaryFolder oneThreadFolder;
    TemporaryFolder ownThreadsFolder;
    peer::Timing oneThread;
    peer::Timing ownThreads;
    peer::Timing openCvStitch;
    peer::Timing openCvCompose;
    peer::Timing best;
};

const RowAPeers& Peers()
{
    static const RowAPeers peers;
    return peers;
}

// The peers' times against ours, then our result and nona + enblend's against the reference.
void PrintAgainstPeers(const std::string& what, double ours, const std::string& ourPanorama)
{
    const RowAPeers& peers = Peers();
    peer::PrintRatio(what, ours, peers.oneThread, "nona + enblend (one thread)");
    peer::PrintRatio(what, ours, peers.ownThreads, "nona + enblend (own threads)");
    peer::PrintRatio(what, ours, peers.best, "nona + enblend (best)");
    peer::PrintRatio(what, ours, peers.openCvStitch, "OpenCV stitch (registration included)");
    peer::PrintRatio(what, ours, peers.openCvCompose, "OpenCV composePanorama");
    PrintCoveredPsnr(what, ourPanorama);
    PrintCoveredPsnr("nona + enblend", peers.oneThreadFolder.Native("peer.tif"));
}

// The rowA shots as a project stitching into pano.tif of its own folder on threads workers
// (-1: one per processor), with the stages of its stitches recorded.
struct RowAStitch
{
    explicit RowAStitch(int threads)
        : settings(stitchtest::MakeSettings(nullptr, threads)),
          what("StitchProject rowA, " + (threads < 0 ? std::string("all") : std::to_string(threads)) + " threads")
    {
        stitchtest::MakeRowAProject(project, 2400, folder.Native("pano.tif"));
        project.outputSettings.outputFileType = 1;
    }

    void Stitch()
    {
        profile.Clear();
        settings.StitchProject(project, "", false, nullptr, nullptr);
    }

    TemporaryFolder folder;
    TorxProject project{false};
    TbqStitcherSettings settings;
    peer::StageProfile profile;
    const std::string what;
};

// range(0): threads, -1 for one per processor.
void StitchProjectRowA(benchmark::State& state)
{
    RowAStitch stitch(static_cast<int>(state.range(0)));
    const double ours = peer::BestOf(state, [&] { stitch.Stitch(); });
    stitch.profile.Print(stitch.what + " (last run)", peer::StitchStages());
    PrintAgainstPeers(stitch.what, ours, stitch.folder.Native("pano.tif"));
}

// The process's CPU time so far, of all its threads.
double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// range(0): threads, -1 for one per processor. Every run's stages and CPU time on a line of
// its own: on a shared machine single runs scatter, and two builds compare best run by run.
void StitchStagesRowA(benchmark::State& state)
{
    RowAStitch stitch(static_cast<int>(state.range(0)));
    int run = 0;
    for (auto _ : state)
    {
        const double cpuBefore = ProcessCpuSeconds();
        stitch.Stitch();
        const double cpu = ProcessCpuSeconds() - cpuBefore;
        stitch.profile.Print(stitch.what + ", run " + std::to_string(++run) + ", CPU " + std::to_string(cpu) + " s,",
                             peer::StitchStages());
    }
}

// The orvex program of the build whose benchmarks these are.
std::string OrvexProgram()
{
    return testpaths::InProgramFolder("../source/orvex");
}

// The whole program as ./run.sh runs it (start-up, project file, stitch and JPEG file) on a
// copy of the example, with the threads its options give it.
void ConsoleStitchRowA(benchmark::State& state)
{
    TemporaryFolder folder;
    TemporaryFolder configuration;
    oracle::CopyRowAExample(folder.Native());
    ScopedEnvironment environment;
    environment.Set("XDG_CONFIG_HOME", configuration.Native().c_str());
    std::string failure;
    const double ours = peer::BestOf(state, [&] {
        const oracle::Outcome run = oracle::Execute({OrvexProgram(), "-stitchnogui", folder.Native("rowA.orp")});
        if (run.exitCode != 0)
            failure = run.errorOutput;
    });
    if (!failure.empty())
    {
        state.SkipWithError(failure.c_str());
        return;
    }
    PrintAgainstPeers("orvex -stitchnogui rowA", ours, folder.Native("rowA-panorama.jpg"));
}

BENCHMARK(StitchProjectRowA)->Arg(1)->Arg(2)->Arg(-1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(StitchStagesRowA)->Arg(1)->Arg(-1)->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK(ConsoleStitchRowA)->Iterations(1)->Unit(benchmark::kMillisecond);
}
