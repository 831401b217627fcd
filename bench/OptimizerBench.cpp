// Speed of the position optimiser on a synthetic project of two rows of 30 images, phased and
// incremental, with PToptimizer on the same project's optimiser script in the same run.
#include "PeerTiming.h"
#include "TbqTextFiles.h"
#include "TorxProject.h"
#include "TorxProjectFile.h"
#include "TvkPointMapping.h"
#include "TvkPositionOptimizer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <unistd.h>

namespace
{
// Builds a project whose true orientations are known, disturbs them, and times the optimiser in
// each of its two modes. Shot gives the true pose of an image; SyntheticProject derives the
// control points from it and stores shifted starting yaws. OptimizerSpeed keeps the best run of
// ours and then times PToptimizer on a script written from the same project.
constexpr int kPerRow = 30;

TvkWarpImageParams Shot(int index)
{
    TvkWarpImageParams image;
    image.width = 1200;
    image.height = 900;
    image.ResetCrop();
    image.hfov = 40;
    // Neighbours in a row stand 12 degrees apart: index 0 is at -180 and index 29 at 168, and
    // index 30 starts the second row at -180 again. With a 40 degree field of view, adjacent
    // images overlap widely.
    image.yaw = 360.0 * (index % kPerRow) / kPerRow - 180;
    image.pitch = index < kPerRow ? 10 : -10;
    return image;
}

// 20 points per overlapping pair mapped from the true orientations; every image but the
// first starts 2 degrees off in yaw.
std::unique_ptr<TorxProject> SyntheticProject()
{
    auto project = std::make_unique<TorxProject>(false);
    const int count = 2 * kPerRow;
    for (int i = 0; i < count; ++i)
    {
        TorxImage& image = *project->AppendImage();
        image.fileName.Set(wxString::Format("/bench/%d.jpg", i));
        image.width = 1200;
        image.height = 900;
    }
    project->lens.hfov = 40;
    project->optimizeV = project->optimizeB = false;
    project->SyncLinkedImageValues();
    // The fixed seed makes both benchmarks work on the same points.
    std::mt19937 random(1);
    std::uniform_int_distribution<int> column(0, 1199), row(0, 899);
    for (int i = 0; i < count; ++i)
    {
        TorxImage& image = *project->images[i];
        image.yaw = Shot(i).yaw + (i == 0 ? 0 : 2);
        image.pitch = Shot(i).pitch;
        // Image 0 stays fixed as the anchor; with all images free, the whole panorama could turn
        // without changing how the points fit.
        image.optimizeY = image.optimizeP = image.optimizeR = i != 0;
        for (int j = i + 1; j < count; ++j)
        {
            double x, y;
            // Maps the centre of image j into image i and drops pairs whose centres lie too far
            // apart, which spares them the random search below.
            if (!MapPoint(Shot(j), Shot(i), 600, 450, x, y) || std::fabs(x - 600) > 900 || std::fabs(y - 450) > 700)
                continue;
            // The limit on tries ends the search for a pair with little overlap, which may get
            // fewer than 20 points or none.
            for (int added = 0, tries = 0; added < 20 && tries < 20000; ++tries)
            {
                const int x1 = column(random), y1 = row(random);
                // Adding 0.5 aims at the pixel's centre, and floor turns the result back into a
                // pixel index, 700.7 into 700. The bounds test keeps that index within the image.
                if (!MapPoint(Shot(i), Shot(j), x1 + 0.5, y1 + 0.5, x, y) || x < 0 || y < 0 || x >= 1200 || y >= 900)
                    continue;
                TorxControlPoint point;
                point.image1 = i;
                point.image2 = j;
                point.x1 = x1;
                point.y1 = y1;
                point.x2 = static_cast<int>(std::floor(x));
                point.y2 = static_cast<int>(std::floor(y));
                project->AddControlPoint(&point);
                ++added;
            }
        }
    }
    return project;
}

template <typename Run>
double SecondsOf(TorxProject& project, Run run)
{
    TvkPositionOptimizer optimizer;
    optimizer.m_MaxIterations = 100;
    // Each run gets a new optimizer and a model filled from the project, before the clock starts.
    optimizer.m_Model.SetupFromProject(project, false);
    const auto start = std::chrono::steady_clock::now();
    run(optimizer);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// PToptimizer on the project's optimiser script, process start included.
peer::Timing TimePToptimizer(TorxProject& project)
{
    // mkdtemp replaces the X characters in place, so this must be a writable array; afterwards it
    // holds the real folder name.
    char folder[] = "/tmp/orvex-bench-XXXXXX";
    if (!mkdtemp(folder))
        return {std::nullopt, "no temporary folder"};
    const wxString path = wxString(folder) + "/script.txt";
    const wxString script = WriteProjectFile(project, kOptimizerScript, path);
    peer::Timing timing;
    for (int run = 0; run < 3; ++run)
    {
        // PToptimizer writes its results into the script, so every run starts from a fresh copy.
        WriteTextFile(script, path, wxConvUTF8);
        const peer::Timing one = peer::TimeProcess({"PToptimizer", std::string(path.utf8_str())}, 1);
        // A failed run replaces any earlier time with its reason and ends the loop.
        if (!one.seconds)
        {
            timing = one;
            break;
        }
        if (!timing.seconds || *one.seconds < *timing.seconds)
            timing.seconds = one.seconds;
    }
    // rmdir removes empty directories alone, so the script must go first.
    unlink(path.utf8_str());
    rmdir(folder);
    return timing;
}

template <typename Run>
void OptimizerSpeed(benchmark::State& state, const char* what, Run run)
{
    const std::unique_ptr<TorxProject> project = SyntheticProject();
    // Larger than any real run, so the first measurement replaces it.
    double best = 1e30;
    for (auto _ : state)
        best = std::min(best, SecondsOf(*project, run));
    state.counters["points"] = static_cast<double>(project->controlPoints.size());
    peer::PrintRatio(what, best, TimePToptimizer(*project), "PToptimizer");
}

void Optimize(benchmark::State& state)
{
    OptimizerSpeed(state, "Optimize, 60 images", [](TvkPositionOptimizer& optimizer) { optimizer.Optimize(); });
}

void OptimizeIncrementally(benchmark::State& state)
{
    OptimizerSpeed(state, "OptimizeIncrementally, 60 images",
                   [](TvkPositionOptimizer& optimizer) { optimizer.OptimizeIncrementally(); });
}

BENCHMARK(Optimize)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OptimizeIncrementally)->Unit(benchmark::kMillisecond)->Iterations(1);
}
