// The preview of the rowA project as the bitmap collection's pools make it, one job after the
// other: every shot to its warp and the fast blend, on to the high-quality blend, and from a
// yaw edit to the new fast blend; and our load-and-scale of the shots beside one-threaded
// vipsthumbnail making the same 500 x 500 thumbnails, timed in the same run.
#include "FileTestSupport.h"
#include "PeerTiming.h"
#include "RowAPreviewSupport.h"

#include <benchmark/benchmark.h>

namespace
{
using rowapreview::Pipeline;

// The edit shows at once in the fast blend, moved; then the re-warp arrives.
void YawEdit(Pipeline& preview)
{
    preview.project.images[1]->yaw += 1.5;
    preview.layers[1].yaw = preview.project.images[1]->yaw;
    benchmark::DoNotOptimize(preview.FastBlend());
    preview.layers[1] = preview.Warp(1);
    benchmark::DoNotOptimize(preview.FastBlend());
}

void RowAToFastBlend(benchmark::State& state)
{
    Pipeline preview;
    const double best = peer::BestOf(state, [&] {
        preview.MakeLayers();
        benchmark::DoNotOptimize(preview.FastBlend());
    });
    std::printf("rowA to every warp and the fast blend: %.6f s\n", best);
}

void RowAToHighQualityBlend(benchmark::State& state)
{
    Pipeline preview;
    preview.MakeLayers();
    const double best = peer::BestOf(state, [&] { benchmark::DoNotOptimize(preview.HighQualityBlend()); });
    std::printf("rowA warps to the high-quality blend: %.6f s\n", best);
}

void YawEditToFastBlend(benchmark::State& state)
{
    Pipeline preview;
    preview.MakeLayers();
    const double best = peer::BestOf(state, [&] { YawEdit(preview); });
    std::printf("rowA yaw edit to the new fast blend: %.6f s\n", best);
}

void LoadAndScaleShots(benchmark::State& state)
{
    Pipeline preview;
    const double best = peer::BestOf(state, [&] {
        for (int i = 0; i < preview.project.GetImageCount(); ++i)
            benchmark::DoNotOptimize(preview.LoadAndScale(i));
    });
    TemporaryFolder folder;
    std::vector<std::string> command{"vipsthumbnail", "--size", "500x500", "-o", folder.Native("%s.jpg")};
    for (const char* name : {"IMG_100.jpg", "IMG_101.jpg", "IMG_102.jpg", "IMG_103.jpg"})
        command.push_back(std::string(ORVEX_SOURCE_DIR) + "/examples/rowA/" + name);
    peer::PrintRatio("rowA shots loaded and fitted into 500 x 500", best, peer::TimeProcess(command),
                     "vipsthumbnail");
}

BENCHMARK(RowAToFastBlend)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(RowAToHighQualityBlend)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(YawEditToFastBlend)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadAndScaleShots)->Iterations(3)->Unit(benchmark::kMillisecond);
}
