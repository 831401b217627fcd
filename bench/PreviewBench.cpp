// The preview of the rowA project as the bitmap collection's pools make it, one job after the
// other: every shot to its warp and the fast blend, on to the high-quality blend, and from a
// yaw edit to the new fast blend; and our load-and-scale of the shots beside one-threaded
// vipsthumbnail making the same 500 x 500 thumbnails, timed in the same run.
#include "FileTestSupport.h"
#include "PeerTiming.h"
#include "TbqTextEncoding.h"
#include "TestPaths.h"
#include "TorxPanoramaWrapInfo.h"
#include "TorxPreviewBitmaps.h"
#include "TorxPreviewBlends.h"
#include "TorxProject.h"
#include "TorxProjectCodes.h"
#include "TorxProjectFile.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int kCanvasWidth = 600;
constexpr int kCanvasHeight = 300;

struct RowAPreview
{
    RowAPreview() : project(false)
    {
        const wxString path = wxString::FromUTF8(std::string(ORVEX_SOURCE_DIR) + "/examples/rowA/rowA.orp");
        ReadProjectFile(ReadTextFileLines(path), kProjectFile, project, true, false, path);
    }

    TvkMemBitmap LoadAndScale(int i)
    {
        TorxImage& image = *project.images[i];
        TorxPreviewSource source =
            LoadPreviewSource(nullptr, image.fileName.Get(), image.width, image.height, true, true);
        return FitIntoBox(source.bitmap, 500, 500);
    }

    // The warp job of image i from its scaled bitmap.
    TorxPreviewLayer Warp(int i)
    {
        TvkWarpImageParams image, panorama;
        TorxPreviewLayer layer;
        GetPreviewWarpGeometry(project, i, false, image, panorama, kCanvasWidth, kCanvasHeight, layer.x, layer.y);
        TvkPhotometricTransform correction;
        {
            TbqReadLocker read(&project);
            correction = GetPreviewCorrection(*project.images[i], scaled[i].GetWidth(), scaled[i].GetHeight());
        }
        image.Rescale(scaled[i].GetWidth(), scaled[i].GetHeight());
        layer.image = i;
        layer.bitmap = WarpPreviewBitmap(scaled[i], image, panorama, correction);
        layer.warpedYaw = layer.yaw = image.yaw;
        layer.warpedPitch = layer.pitch = image.pitch;
        return layer;
    }

    void AllWarpsAndFastBlend()
    {
        scaled.clear();
        layers.clear();
        for (int i = 0; i < project.GetImageCount(); ++i)
            scaled.push_back(LoadAndScale(i));
        for (int i = 0; i < project.GetImageCount(); ++i)
            layers.push_back(Warp(i));
        FastBlend();
    }

    void FastBlend()
    {
        blend = ComposeFastBlend(nullptr, layers, project.outputSettings, kCanvasWidth, kCanvasHeight);
    }

    void HighQualityBlend()
    {
        int levels = 0, extraLevels = 0;
        ComputeBlendLevels(project, kCanvasWidth, levels, extraLevels);
        TvkWarpImageParams ignored, canvas;
        int x = 0, y = 0;
        GetPreviewWarpGeometry(project, -1, false, ignored, canvas, kCanvasWidth, kCanvasHeight, x, y);
        blend = BlendHighQuality(nullptr, levels, extraLevels, canvas, layers, [&](const TorxPreviewLayer& layer) {
            TorxPreviewWeight weight;
            TvkWarpImageParams image, panorama;
            GetPreviewWarpGeometry(project, layer.image, false, image, panorama, kCanvasWidth, kCanvasHeight,
                                   weight.x, weight.y);
            image.Rescale(scaled[layer.image].GetWidth(), scaled[layer.image].GetHeight());
            weight.map = WarpPreviewWeightMap(nullptr, scaled[layer.image], image, panorama);
            return weight;
        });
    }

    // The edit shows at once in the fast blend, moved; then the re-warp arrives.
    void YawEdit()
    {
        project.images[1]->yaw += 1.5;
        layers[1].yaw = project.images[1]->yaw;
        FastBlend();
        layers[1] = Warp(1);
        FastBlend();
    }

    TorxProject project;
    std::vector<TvkMemBitmap> scaled;
    std::vector<TorxPreviewLayer> layers;
    TvkMemBitmap blend;
};

void RowAToFastBlend(benchmark::State& state)
{
    RowAPreview preview;
    const double best = peer::BestOf(state, [&] { preview.AllWarpsAndFastBlend(); });
    std::printf("rowA to every warp and the fast blend: %.6f s\n", best);
}

void RowAToHighQualityBlend(benchmark::State& state)
{
    RowAPreview preview;
    preview.AllWarpsAndFastBlend();
    const double best = peer::BestOf(state, [&] { preview.HighQualityBlend(); });
    std::printf("rowA warps to the high-quality blend: %.6f s\n", best);
}

void YawEditToFastBlend(benchmark::State& state)
{
    RowAPreview preview;
    preview.AllWarpsAndFastBlend();
    const double best = peer::BestOf(state, [&] { preview.YawEdit(); });
    std::printf("rowA yaw edit to the new fast blend: %.6f s\n", best);
}

void LoadAndScaleShots(benchmark::State& state)
{
    RowAPreview preview;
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
