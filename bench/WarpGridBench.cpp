// Speed of the warper's source-coordinate grid on a 2400-wide strip at steps 8 and 1, and of
// the anti-aliasing level map. No peer computes the grid alone; whole warps are compared
// with nona where the row kernels are measured.
#include "TvkPanoramaWarper.h"
#include "TvkWarpDriver.h"
#include "TvkWarpLevelMap.h"
#include "WarpTestPictures.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int kStripWidth = 2400;

// A rectilinear shot in the middle of a 360-degree equirectangular panorama, and the strip
// that the driver would give it at the step.
struct Strip
{
    explicit Strip(int step)
        : rows(WarpStripRows(kStripWidth, step)), y0(1200 / 2 - rows / 2)
    {
        TvkWarpImageParams source = Picture(vkwpRectilinear, 70, 3000, 2000);
        source.yaw = 10;
        source.pitch = 5;
        toSphere.Init(Picture(vkwpEquirectangular, 360, kStripWidth, 1200));
        toSource.Init(source);
        warper.SetSize(kStripWidth, rows);
    }

    int rows;
    int y0;
    TvkPixelToSphere<float> toSphere;
    TvkSphereToPixel<float> toSource;
    TvkPanoramaWarper warper;
};

void ComputeSourceCoordinates(benchmark::State& state)
{
    const int step = static_cast<int>(state.range(0));
    Strip strip(step);
    for (auto _ : state)
    {
        strip.warper.ComputeSourceCoordinates(nullptr, strip.toSphere, strip.toSource, step, 0, strip.y0);
        benchmark::DoNotOptimize(strip.warper.RowX(0));
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t{kStripWidth} * strip.rows);
}
BENCHMARK(ComputeSourceCoordinates)->Arg(8)->Arg(1)->Unit(benchmark::kMillisecond);

void LevelMapBuild(benchmark::State& state)
{
    Strip strip(8);
    strip.warper.ComputeSourceCoordinates(nullptr, strip.toSphere, strip.toSource, 8, 0, strip.y0);
    TvkWarpLevelMap map;
    for (auto _ : state)
    {
        map.Build(nullptr, strip.warper, 4, 2.0f * strip.warper.GetQuality(), -1.0f);
        benchmark::DoNotOptimize(map.GetHighestLevel());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t{kStripWidth} * strip.rows);
}
BENCHMARK(LevelMapBuild)->Unit(benchmark::kMicrosecond);
}
