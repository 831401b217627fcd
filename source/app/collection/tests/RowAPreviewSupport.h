// The rowA project's preview made as the collection's pools make it, one job after the other:
// sources fitted into the 500 x 500 scaled box, warped into a 600 x 300 canvas, and blended.
#pragma once

#include "TbqTextEncoding.h"
#include "TestPaths.h"
#include "TorxPanoramaWrapInfo.h"
#include "TorxPreviewBitmaps.h"
#include "TorxPreviewBlends.h"
#include "TorxProject.h"
#include "TorxProjectCodes.h"
#include "TorxProjectFile.h"

#include <string>
#include <vector>

namespace rowapreview
{
constexpr int kCanvasWidth = 600;
constexpr int kCanvasHeight = 300;

inline std::string RowAFile(const std::string& name)
{
    return std::string(ORVEX_SOURCE_DIR) + "/examples/rowA/" + name;
}

class Pipeline
{
public:
    Pipeline() : project(false)
    {
        const wxString path = wxString::FromUTF8(RowAFile("rowA.orp"));
        ReadProjectFile(ReadTextFileLines(path), kProjectFile, project, true, false, path);
    }

    // The scaled bitmap of image i; failure tells why it is a placeholder.
    TvkMemBitmap LoadAndScale(int i, wxString* failure = nullptr)
    {
        TorxImage& image = *project.images[i];
        TorxPreviewSource source =
            LoadPreviewSource(nullptr, image.fileName.Get(), image.width, image.height, true, true);
        if (failure)
            *failure = source.failure;
        return FitIntoBox(source.bitmap, 500, 500);
    }

    // The warp job of image i from its scaled bitmap, which must be there.
    TorxPreviewLayer Warp(int i)
    {
        TvkWarpImageParams image, panorama;
        TorxPreviewLayer layer;
        GetPreviewWarpGeometry(project, i, false, image, panorama, kCanvasWidth, kCanvasHeight, layer.x, layer.y);
        TvkPhotometricTransform correction;
        {
            TbqReadLocker read(&project);
            correction = GetPreviewCorrection(*project.images[i], scaled[i].GetWidth(), scaled[i].GetHeight());
            layer.blendWeight = project.images[i]->blendWeight;
        }
        image.Rescale(scaled[i].GetWidth(), scaled[i].GetHeight());
        layer.image = i;
        layer.bitmap = WarpPreviewBitmap(scaled[i], image, panorama, correction);
        layer.warpedYaw = layer.yaw = image.yaw;
        layer.warpedPitch = layer.pitch = image.pitch;
        return layer;
    }

    // Every image loaded, scaled and warped.
    void MakeLayers()
    {
        scaled.clear();
        layers.clear();
        for (int i = 0; i < project.GetImageCount(); ++i)
            scaled.push_back(LoadAndScale(i));
        for (int i = 0; i < project.GetImageCount(); ++i)
            layers.push_back(Warp(i));
    }

    TvkMemBitmap FastBlend()
    {
        return ComposeFastBlend(nullptr, layers, project.outputSettings, kCanvasWidth, kCanvasHeight, false);
    }

    // Each weight map claims to be warped weightShiftX pixels right of where it was.
    TvkMemBitmap HighQualityBlend(int weightShiftX = 0)
    {
        int levels = 0, extraLevels = 0;
        ComputeBlendLevels(project, kCanvasWidth, levels, extraLevels);
        TvkWarpImageParams ignored, canvas;
        int x = 0, y = 0;
        GetPreviewWarpGeometry(project, -1, false, ignored, canvas, kCanvasWidth, kCanvasHeight, x, y);
        return BlendHighQuality(nullptr, levels, extraLevels, canvas, layers, [&](const TorxPreviewLayer& layer) {
            TorxPreviewWeight weight;
            TvkWarpImageParams image, panorama;
            GetPreviewWarpGeometry(project, layer.image, false, image, panorama, kCanvasWidth, kCanvasHeight,
                                   weight.x, weight.y);
            weight.x += weightShiftX;
            image.Rescale(scaled[layer.image].GetWidth(), scaled[layer.image].GetHeight());
            weight.map = WarpPreviewWeightMap(nullptr, scaled[layer.image], image, panorama);
            return weight;
        });
    }

    TorxProject project;
    std::vector<TvkMemBitmap> scaled;
    std::vector<TorxPreviewLayer> layers;
};
}
