// The control-point generator on the four rowA shots: strips and corners per shot, the
// descriptor tree's recall and speed against scipy's exact cKDTree, the finding pool, tree
// build and matcher together with the geometry they recover, and the whole generation
// with alignment beside OpenCV's stitcher and over many random starts. No program among those
// the system works with finds control points, so the detection half is timed alone. Last, the
// console job aligning and stitching the unaligned rowA project, inside this process and as
// the whole program, beside OpenCV's align and stitch.
#include "CoveredPsnr.h"
#include "FileTestSupport.h"
#include "GeneratorRowASupport.h"
#include "OpenCvRowA.h"
#include "PeerTiming.h"
#include "PhotometricShotsSupport.h"
#include "Random15.h"
#include "RowACornerSupport.h"
#include "RowAExampleCopy.h"
#include "StageProfile.h"
#include "TacpCornerMatcher.h"
#include "TacpDescriptorTree.h"
#include "TacpGenerator.h"
#include "TorxBatchConsoleJob.h"
#include "TorxControlPointRandomStart.h"
#include "TorxDataUnit.h"
#include "TbqTextEncoding.h"
#include "TorxProjectFile.h"
#include "TvkThreadPool.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace
{
using peer::Timing;

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// User and system time of every thread of the process so far.
double ProcessCpuSeconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

struct RowA
{
    RowA() : shots(rowa::ReadTruth())
    {
        for (const rowa::Shot& shot : shots)
            bitmaps.push_back(rowa::LoadShot(shot));
    }
    std::vector<rowa::Shot> shots;
    std::vector<TvkMemBitmap> bitmaps;
};

void StripsAndCornersPerShot(benchmark::State& state)
{
    const RowA rowA;
    const TacpGenerator generator;
    std::size_t corners = 0;
    for (auto _ : state)
    {
        rowa::CornerRun run(generator, rowA.bitmaps, rowA.shots);
        run.Find(1);
        corners = 0;
        for (const auto& finder : run.finders)
            corners += finder->GetCornerList().size();
    }
    state.counters["shots"] = static_cast<double>(rowA.shots.size());
    state.counters["corners"] = static_cast<double>(corners);
}

// cKDTree's exact 4 nearest of every descriptor (itself excluded): the keys, one line per
// query, then the seconds of the queries alone as the last line.
const char* const kExactNeighbours = R"(
import sys, time
import numpy as np
from scipy.spatial import cKDTree
points = np.frombuffer(sys.stdin.buffer.read(), "<i2").reshape(-1, 80).astype(np.float64)
tree = cKDTree(points)
start = time.perf_counter()
_, keys = tree.query(points, k=5)
seconds = time.perf_counter() - start
for query, row in enumerate(keys):
    print(" ".join(str(k) for k in row if k != query)[:200])
print(seconds)
)";

void FindNearestRecall(benchmark::State& state)
{
    const RowA rowA;
    const TacpGenerator generator;
    rowa::CornerRun run(generator, rowA.bitmaps, rowA.shots);
    run.Find(0);
    run.MakeEntries();
    std::vector<std::vector<std::int32_t>> ours(run.entries.size());
    double best = 1e30;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < run.entries.size(); ++i)
        {
            std::vector<float> distances;
            ours[i].clear();
            run.tree->FindNearest(run.entries[i].corner->descriptor.data(), 25, 4, -1, ours[i], distances,
                                  static_cast<std::int32_t>(i));
        }
        best = std::min(best, SecondsSince(start));
    }
    state.counters["points"] = static_cast<double>(run.entries.size());

    std::string descriptors;
    for (const TacpCornerEntry& entry : run.entries)
        descriptors.append(reinterpret_cast<const char*>(entry.corner->descriptor.data()),
                           kDescriptorLength * sizeof(std::int16_t));
    peer::Timing exact;
    const std::string missing = oracle::PythonModulesMissingReason("numpy, scipy");
    const oracle::Outcome outcome = missing.empty()
                                        ? oracle::Execute({oracle::PythonPath(), "-c", kExactNeighbours}, descriptors)
                                        : oracle::Outcome{};
    std::istringstream lines(outcome.output);
    std::size_t found = 0;
    std::size_t wanted = 0;
    std::string line;
    for (std::size_t i = 0; i < ours.size() && std::getline(lines, line); ++i)
    {
        std::istringstream keys(line);
        for (std::int32_t key = 0; keys >> key;)
        {
            ++wanted;
            found += std::find(ours[i].begin(), ours[i].end(), key) != ours[i].end();
        }
    }
    double seconds = 0;
    if (outcome.exitCode == 0 && std::getline(lines, line) && std::sscanf(line.c_str(), "%lf", &seconds) == 1)
    {
        exact.seconds = seconds;
        std::printf("FindNearest (queue 25, 4 nearest): recall %.4f of cKDTree's exact neighbours over %zu queries\n",
                    wanted ? static_cast<double>(found) / wanted : 0.0, ours.size());
    }
    else
        exact.why = missing.empty() ? "the cKDTree peer failed: " + outcome.errorOutput : missing;
    peer::PrintRatio("FindNearest, every corner of rowA (ours bounded, cKDTree exact)", best, exact, "cKDTree");
}

// The descriptor tree's build and the matcher over every corner of rowA, workers 1 or
// all (0): the best wall time of each and the process's CPU time of all iterations (user and
// system, every thread), which a busy machine disturbs less than wall time.
void TreeBuildAndMatchRowA(benchmark::State& state)
{
    const int workers = static_cast<int>(state.range(0));
    const RowA rowA;
    const TacpGenerator generator;
    rowa::CornerRun run(generator, rowA.bitmaps, rowA.shots);
    run.Find(0);
    run.MakeEntries();
    double bestBuild = 1e30;
    double bestMatch = 1e30;
    double buildCpu = 0;
    double matchCpu = 0;
    for (auto _ : state)
    {
        TacpDescriptorTree tree(kDescriptorLength);
        for (std::size_t i = 0; i < run.entries.size(); ++i)
            tree.AddPoint(static_cast<std::int32_t>(i), run.entries[i].corner->descriptor.data());
        double cpu = ProcessCpuSeconds();
        auto start = std::chrono::steady_clock::now();
        tree.Build(ResolveThreadCount(workers));
        bestBuild = std::min(bestBuild, SecondsSince(start));
        buildCpu += ProcessCpuSeconds() - cpu;
        std::vector<TacpCornerEntry> entries = run.entries;
        for (TacpCornerEntry& entry : entries)
        {
            entry.neighbourKeys.clear();
            entry.neighbourDistances.clear();
        }
        cpu = ProcessCpuSeconds();
        start = std::chrono::steady_clock::now();
        TacpCornerMatcher matcher(entries, generator.m_MatchDistance, generator.m_AmbiguityDistance,
                                  static_cast<int>(rowA.shots.size()), tree);
        matcher.Run(ResolveThreadCount(workers), nullptr);
        bestMatch = std::min(bestMatch, SecondsSince(start));
        matchCpu += ProcessCpuSeconds() - cpu;
    }
    const auto iterations = static_cast<double>(state.iterations());
    std::printf("rowA tree build and matching, %zu corners, %s workers: build %.4f s (CPU %.4f s), matching %.4f s "
                "(CPU %.4f s)\n",
                run.entries.size(), workers == 1 ? "1" : "all", bestBuild, buildCpu / iterations, bestMatch,
                matchCpu / iterations);
}

void DetectionHalf(benchmark::State& state)
{
    const RowA rowA;
    const TacpGenerator generator;
    double best = 1e30;
    std::vector<double> medians;
    for (auto _ : state)
    {
        rowa::CornerRun run(generator, rowA.bitmaps, rowA.shots);
        const auto start = std::chrono::steady_clock::now();
        run.Find(0);
        run.MakeEntries();
        run.Match(0);
        best = std::min(best, SecondsSince(start));
        medians.clear();
        for (std::size_t pair = 0; pair + 1 < rowA.shots.size(); ++pair)
        {
            std::vector<double> longitudeSteps;
            std::vector<double> latitudeSteps;
            run.NeighbourSteps(rowA.shots, static_cast<int>(pair), static_cast<int>(pair) + 1, longitudeSteps,
                               latitudeSteps);
            medians.push_back(rowa::Median(longitudeSteps));
            medians.push_back(rowa::Median(latitudeSteps));
            state.counters["pairs" + std::to_string(pair)] = static_cast<double>(longitudeSteps.size());
        }
    }
    for (std::size_t pair = 0; pair < medians.size() / 2; ++pair)
        std::printf("rowA shots %zu and %zu: median longitude step %.3f deg (true 20), "
                    "latitude step %.3f deg (true 0)\n",
                    pair, pair + 1, medians[2 * pair], medians[2 * pair + 1]);
    peer::PrintRatio("Detection half on rowA (finding pool, tree, matcher; all workers)", best,
                     {std::nullopt, "skipped: no program the system works with finds control points"}, "peer");
}

// GenerateForAllImages with consensus, alignment and fine-tuning on the shots of folder
// (enlarged by scale), workers 1 or all (0), from decoded sources; the decoding is timed
// apart. Prints the geometry found beside the goal: hfov error below 1 %, yaw steps within
// 0.1 degree.
// The photometric estimate on the aligned shots, as the data unit runs it: samples (800, 10)
// and the exposure fit, timed, with the stored-value factors it finds beside truth.txt's.
// No outside program estimates exposures from samples, so the alignment's time is the yardstick.
void EstimateExposuresAfterAlignment(TorxProject& project, TorxSourceBitmapQuery& sources,
                                     const std::vector<rowa::Shot>& shots, double alignSeconds)
{
    TvkPhotometricOptimizer optimizer(&project, &sources);
    optimizer.CollectPhotometricImages(false);
    platform::SetRandomStart(1);
    auto start = std::chrono::steady_clock::now();
    optimizer.CollectSamples(nullptr, optimizer.m_Samples, 800, 10);
    const double collect = SecondsSince(start);
    const std::size_t samples = optimizer.m_Samples.size();
    start = std::chrono::steady_clock::now();
    optimizer.Optimize(nullptr, false, false, true, false, false, false, {}, true);
    const double optimize = SecondsSince(start);
    std::printf("rowA exposures after alignment: samples %.3f s (%zu), exposure fit %.3f s, total %.3f s, "
                "ratio to the alignment's %.3f s: %.3f\n",
                collect, samples, optimize, collect + optimize, alignSeconds, (collect + optimize) / alignSeconds);
    for (std::size_t i = 1; i < shots.size(); ++i)
        std::printf("  %s: r(0.2) %.3f, r(0.4) %.3f, r(0.6) %.3f; truth %.2f\n", shots[i].file.c_str(),
                    phototest::StoredRatio(optimizer, static_cast<int>(i), 0.2),
                    phototest::StoredRatio(optimizer, static_cast<int>(i), 0.4),
                    phototest::StoredRatio(optimizer, static_cast<int>(i), 0.6), shots[i].exposure);
}

void GenerateAndAlign(benchmark::State& state, const std::string& folder, int scale)
{
    const int workers = static_cast<int>(state.range(0));
    const std::vector<rowa::Shot> shots = rowa::ReadTruth();
    TorxProject unaligned(false);
    rowa::AddUnalignedShots(unaligned, shots, folder, scale);
    const auto loadStart = std::chrono::steady_clock::now();
    FakeSources sources = rowa::LoadShots(unaligned);
    const double loadSeconds = SecondsSince(loadStart);
    double best = 1e30;
    TorxProject project(false);
    peer::StageProfile profile;
    for (auto _ : state)
    {
        profile.Clear();
        project = unaligned;
        platform::SetRandomStart(2);
        TacpGenerator generator;
        generator.m_NumThreads = workers;
        const auto start = std::chrono::steady_clock::now();
        generator.GenerateForAllImages(project, sources, true, true, true);
        best = std::min(best, SecondsSince(start));
    }
    double worstStep = 0;
    for (std::size_t i = 1; i < project.images.size(); ++i)
        worstStep = std::max(worstStep, std::fabs(project.images[i]->yaw - project.images[i - 1]->yaw - 20));
    std::map<std::pair<int, int>, int> perPair;
    for (const auto& point : project.controlPoints)
        ++perPair[std::minmax(point->image1, point->image2)];
    std::string pairs;
    for (const auto& [pair, count] : perPair)
        pairs += " " + std::to_string(pair.first) + "-" + std::to_string(pair.second) + ":" + std::to_string(count);
    profile.Print("rowA x" + std::to_string(scale) + ", " + (workers == 1 ? "1" : "all") + " workers (last run)",
                  {{"control points", {"FindControlPoints"}},
                   {"corner finding", {"CornerFindThreadPool"}},
                   {"self-alike corners", {"RemoveSelfAmbiguousCorners"}},
                   {"descriptors", {"GetFeatureVectors..."}},
                   {"tree build", {"trBuild"}},
                   {"matching", {"CornerMatch"}},
                   {"fine-tuning", {"FineTuneControlPoints"}},
                   {"optimise", {"Optimize positions"}}});
    const std::vector<double> distances = rowa::TruthDistances(project, shots, scale);
    std::printf("rowA x%d, %s workers: hfov error %.3f %% (goal < 1), largest |yaw step - 20| %.3f deg (goal < 0.1), "
                "median distance from truth %.3f px, points per pair%s; JPEG decoding %.3f s apart\n",
                scale, workers == 1 ? "1" : "all", std::fabs(project.images[0]->lens.hfov - 40) / 40 * 100, worstStep,
                rowa::Median(distances), pairs.c_str(), loadSeconds);
    if (scale != 1)
        return;
    const std::string what = std::string("Generation and alignment of rowA (") + (workers == 1 ? "1" : "all") +
                             " workers; goal: faster than OpenCV aligns and stitches, 0.78 s when set)";
    peer::PrintRatio(what, best, peer::OpenCvOnRowA(peer::kOpenCvStitch), "OpenCV stitch");
    peer::PrintRatio(what, best, peer::OpenCvOnRowA(peer::kOpenCvEstimateTransform), "OpenCV estimateTransform");
    EstimateExposuresAfterAlignment(project, sources, shots, best);
}

void GenerateAndAlignRowA(benchmark::State& state)
{
    GenerateAndAlign(state, rowa::kRowA, 1);
}

// The generator's result depends on its random draws: the rowA shots aligned from 16 random
// starts, each start's field of view error and largest yaw step error, then their median and
// worst field of view error.
void GenerateAndAlignRowAStarts(benchmark::State& state)
{
    constexpr int kStarts = 16;
    TorxProject unaligned(false);
    rowa::AddUnalignedShots(unaligned, rowa::ReadTruth(), rowa::kRowA, 1);
    FakeSources sources = rowa::LoadShots(unaligned);
    std::vector<double> errors;
    for (auto _ : state)
    {
        errors.clear();
        for (int start = 1; start <= kStarts; ++start)
        {
            TorxProject project(false);
            project = unaligned;
            platform::SetRandomStart(start);
            TacpGenerator generator;
            generator.GenerateForAllImages(project, sources, true, true, true);
            double worstStep = 0;
            for (std::size_t i = 1; i < project.images.size(); ++i)
                worstStep = std::max(worstStep, std::fabs(project.images[i]->yaw - project.images[i - 1]->yaw - 20));
            const TorxLensParams& lens = project.images[0]->lens;
            errors.push_back(std::fabs(lens.hfov - 40) / 40 * 100);
            std::printf("rowA from random start %2d: field of view error %+.3f %%, largest |yaw step - 20| %.3f deg, "
                        "b %.4f\n",
                        start, (lens.hfov - 40) / 40 * 100, worstStep, lens.b);
        }
    }
    std::sort(errors.begin(), errors.end());
    std::printf("rowA over %d random starts: median field of view error %.3f %%, worst %.3f %% (goal < 1)\n", kStarts,
                rowa::Median(errors), errors.back());
}

// The shots enlarged three times by ImageMagick, so that corner detection works on reduced
// images and the fine-tuning runs.
void GenerateAndAlignRowAx3(benchmark::State& state)
{
    if (!ToolExists("convert"))
    {
        state.SkipWithError("convert missing (ImageMagick; scripts/install-deps.sh installs it)");
        return;
    }
    TemporaryFolder folder;
    for (const rowa::Shot& shot : rowa::ReadTruth())
        RunTool({"convert", rowa::kRowA + shot.file, "-resize", "300%", folder.Native(shot.file)});
    GenerateAndAlign(state, folder.Native() + "/", 3);
}

// The orientations and lens of the aligned project against the truth, for the runs of the
// console job.
void PrintAlignedGeometry(const std::string& what, const std::string& project)
{
    TorxProject aligned(false);
    const wxString name = wxString::FromUTF8(project);
    ReadProjectFile(ReadTextFileLines(name), kProjectFile, aligned, true, false, name);
    for (std::size_t i = 1; i < aligned.images.size(); ++i)
        std::printf("%s: shots %zu and %zu, yaw step error %.3f deg (goal < 0.3)\n", what.c_str(), i - 1, i,
                    aligned.images[i]->yaw - aligned.images[i - 1]->yaw - 20);
    const TorxLensParams& lens = aligned.images[0]->lens;
    std::printf("%s: field of view %.2f deg (true 40), a %.4f b %.4f c %.4f (true 0)\n", what.c_str(), lens.hfov,
                lens.a, lens.b, lens.c);
}

// The covered PSNR of the console job's panorama.
void PrintPanoramaPsnr(const std::string& what, const std::string& panorama)
{
    oracle::CoveredPsnr psnr;
    std::string why = oracle::CoveredPsnrMissingReason();
    if (why.empty())
        why = oracle::MeasureCoveredPsnr(panorama, std::string(rowa::kRowA), psnr);
    if (why.empty())
        std::printf("%s: PSNR %.2f dB where the shots cover\n", what.c_str(), psnr.covered);
    else
        std::printf("%s: no PSNR: %s\n", what.c_str(), why.c_str());
}

// A run of the console job in folder: its failure, or the aligned geometry, our time beside
// OpenCV's align + stitch and the panorama's PSNR.
void ReportConsoleJob(benchmark::State& state, const std::string& failure, const std::string& what, double seconds,
                      const std::string& folder)
{
    if (!failure.empty())
    {
        state.SkipWithError(failure.c_str());
        return;
    }
    PrintAlignedGeometry(what, folder + "/rowA-unaligned.orp");
    peer::PrintRatio(what, seconds, peer::OpenCvOnRowA(peer::kOpenCvStitch), "OpenCV align + stitch");
    PrintPanoramaPsnr(what, folder + "/rowA-unaligned-panorama.jpg");
}

// The console job of orvex -stitchnogui (project file read, shots decoded, control points,
// alignment, aligned project written, stitch and JPEG file) inside this process, on a data
// unit made once as the program makes it at start: the work OpenCV's figure covers, timed as
// it is timed (best of three in a started process), though OpenCV's also leaves out decoding
// the shots and writing the panorama. Each run starts from the unaligned project.
void ConsoleJobRowA(benchmark::State& state)
{
    TemporaryFolder folder;
    TemporaryFolder configuration;
    oracle::CopyRowAExample(folder.Native());
    const std::string project = folder.Native("rowA-unaligned.orp");
    ScopedEnvironment environment;
    environment.Set("XDG_CONFIG_HOME", configuration.Native().c_str());
    TorxDataUnit dataUnit(true);
    std::ostringstream out;
    double best = 1e30;
    std::string failure;
    peer::StageProfile profile;
    std::vector<peer::Stage> stages{{"control points", {"FindControlPoints"}}, {"optimise", {"Optimize positions"}}};
    for (const peer::Stage& stage : peer::StitchStages())
        stages.push_back(stage);
    int run = 0;
    for (auto _ : state)
    {
        std::filesystem::copy_file(rowa::kRowA + "rowA-unaligned.orp", project,
                                   std::filesystem::copy_options::overwrite_existing);
        TorxBatchConsoleJob job(dataUnit, out, out, false);
        profile.Clear();
        const auto start = std::chrono::steady_clock::now();
        const TvkConsoleRunResult result = job.RunWithConsoleProgress(wxString::FromUTF8(project), wxString());
        const double seconds = SecondsSince(start);
        best = std::min(best, seconds);
        if (result.outcome.aborted || !result.outcome.error.empty())
            failure = out.str();
        profile.Print("Console job on rowA-unaligned, run " + std::to_string(++run) + ", " + std::to_string(seconds) +
                          " s,",
                      stages);
    }
    ReportConsoleJob(state, failure, "Console job on rowA-unaligned in process (alignment and stitch, best of three)",
                     best, folder.Native());
}

// The console job on the unaligned rowA project (alignment and stitch, inside this process)
// from 16 random starts of the control-point generation, exposure optimisation off (0) or on
// (1): each start's field of view error, yaw span, largest yaw step error and covered PSNR,
// then the median and worst of the field of view error and the PSNR. One start says little:
// the points, and with them the orientations, differ from start to start.
void ConsoleJobRowAStarts(benchmark::State& state)
{
    constexpr int kStarts = 16;
    const bool exposures = state.range(0) != 0;
    const std::string missing = oracle::CoveredPsnrMissingReason();
    if (!missing.empty())
    {
        state.SkipWithError(missing.c_str());
        return;
    }
    TemporaryFolder configuration;
    ScopedEnvironment environment;
    environment.Set("XDG_CONFIG_HOME", configuration.Native().c_str());
    TorxDataUnit dataUnit(true);
    std::string text = ReadBytes(rowa::kRowA + "rowA-unaligned.orp");
    const std::string setting = "#-alignsettings_optimizeexposure 0";
    const std::size_t at = text.find(setting);
    if (at == std::string::npos)
    {
        state.SkipWithError("rowA-unaligned.orp holds no exposure optimisation setting");
        return;
    }
    text.replace(at, setting.size(), exposures ? "#-alignsettings_optimizeexposure 1" : setting);
    const char* const what = exposures ? "exposures optimised" : "exposures not optimised";
    std::vector<double> fovErrors, psnrs;
    for (auto _ : state)
    {
        fovErrors.clear();
        psnrs.clear();
        for (int start = 1; start <= kStarts; ++start)
        {
            TemporaryFolder folder;
            oracle::CopyRowAExample(folder.Native());
            const std::string project = folder.Native("rowA-unaligned.orp");
            WriteBytes(project, text);
            SetControlPointRandomStart(static_cast<std::uint32_t>(start));
            std::ostringstream out;
            TorxBatchConsoleJob job(dataUnit, out, out, false);
            const TvkConsoleRunResult result = job.RunWithConsoleProgress(wxString::FromUTF8(project), wxString());
            oracle::CoveredPsnr psnr;
            const std::string why =
                result.outcome.aborted || !result.outcome.error.empty()
                    ? "the job failed: " + out.str()
                    : oracle::MeasureCoveredPsnr(folder.Native("rowA-unaligned-panorama.jpg"), rowa::kRowA, psnr);
            if (!why.empty())
            {
                SetControlPointRandomStart(2);
                state.SkipWithError(why.c_str());
                return;
            }
            TorxProject aligned(false);
            const wxString name = wxString::FromUTF8(project);
            ReadProjectFile(ReadTextFileLines(name), kProjectFile, aligned, true, false, name);
            double worstStep = 0;
            for (std::size_t i = 1; i < aligned.images.size(); ++i)
                worstStep = std::max(worstStep, std::fabs(aligned.images[i]->yaw - aligned.images[i - 1]->yaw - 20));
            const double fovError = aligned.images[0]->lens.hfov - 40;
            fovErrors.push_back(std::fabs(fovError));
            psnrs.push_back(psnr.covered);
            std::printf("rowA-unaligned, %s, random start %2d: field of view error %+.4f deg, yaw span %.4f deg, "
                        "largest |yaw step - 20| %.4f deg, PSNR %.2f dB where the shots cover\n",
                        what, start, fovError, aligned.images.back()->yaw - aligned.images[0]->yaw, worstStep,
                        psnr.covered);
        }
    }
    SetControlPointRandomStart(2);
    std::printf("rowA-unaligned, %s, over %d random starts: field of view error median %.4f deg, worst %.4f deg; "
                "covered PSNR median %.2f dB, worst %.2f dB\n",
                what, kStarts, rowa::Median(fovErrors), *std::max_element(fovErrors.begin(), fovErrors.end()),
                rowa::Median(psnrs), *std::min_element(psnrs.begin(), psnrs.end()));
}

// orvex -stitchnogui on a copy of rowA-unaligned.orp, process start included: alignment,
// stitch and JPEG file. Once: the run writes the aligned project over its file.
void ConsoleAlignRowA(benchmark::State& state)
{
    TemporaryFolder folder;
    TemporaryFolder configuration;
    oracle::CopyRowAExample(folder.Native());
    const std::string project = folder.Native("rowA-unaligned.orp");
    std::filesystem::copy_file(rowa::kRowA + "rowA-unaligned.orp", project);
    ScopedEnvironment environment;
    environment.Set("XDG_CONFIG_HOME", configuration.Native().c_str());
    environment.Set("DISPLAY", nullptr);
    std::string failure;
    const double ours = peer::BestOf(state, [&] {
        const oracle::Outcome run =
            oracle::Execute({testpaths::InProgramFolder("../source/orvex"), "-stitchnogui", project});
        if (run.exitCode != 0)
            failure = run.errorOutput;
    });
    ReportConsoleJob(state, failure, "orvex -stitchnogui rowA-unaligned (alignment and stitch, process start included)",
                     ours, folder.Native());
}

BENCHMARK(StripsAndCornersPerShot)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(FindNearestRecall)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(TreeBuildAndMatchRowA)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(DetectionHalf)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(GenerateAndAlignRowA)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(GenerateAndAlignRowAStarts)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(GenerateAndAlignRowAx3)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ConsoleJobRowA)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ConsoleJobRowAStarts)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(ConsoleAlignRowA)->Unit(benchmark::kMillisecond)->Iterations(1);
}
