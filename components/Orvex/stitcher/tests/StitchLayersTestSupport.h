// Small projects for the warp-stage tests: flat grey sources written to a private folder,
// seen by rectilinear lenses in an equirectangular panorama, with every argument of
// StitchLayers prepared from the project.
#pragma once

#include "FileTestSupport.h"
#include "ProjectTestSupport.h"
#include "TbqStitchLayers.h"
#include "TorxImage.h"
#include "TorxPanoramaWrapInfo.h"
#include "TorxSourceBitmapQuery.h"
#include "TvkICCProfile.h"
#include "TvkIncrementalBlender.h"
#include "TvkMemBitmap.h"

#include <atomic>
#include <map>
#include <string>
#include <vector>

namespace stitchtest
{
constexpr int kSourceWidth = 40;
constexpr int kSourceHeight = 30;

// A flat source of one grey value (on the 8-bit scale) in the format.
inline TvkMemBitmap FlatBitmap(int grey, const TvkPixelFormat& format)
{
    TvkMemBitmap bitmap;
    bitmap.SetSizeAndFormat(kSourceWidth, kSourceHeight, format, false);
    const int colour = grey | grey << 8 | grey << 16;
    bitmap.FillRectRGB(colour, 255, 0, 0, kSourceWidth, kSourceHeight, true, true);
    return bitmap;
}

inline TvkICCProfile Profile(const char* bytes)
{
    TvkICCProfile profile;
    profile.SetData(bytes, static_cast<std::int32_t>(std::char_traits<char>::length(bytes)));
    return profile;
}

// Hands out the bitmaps it was given, counting the questions; safe for concurrent readers
// once filled.
class FakeSourceCache : public TorxSourceBitmapQuery
{
public:
    TvkMemBitmap GetSourceBitmap(int imageIndex) override
    {
        ++questions;
        const auto found = bitmaps.find(imageIndex);
        return found == bitmaps.end() ? TvkMemBitmap() : found->second;
    }

    std::map<int, TvkMemBitmap> bitmaps;
    std::atomic<int> questions{0};
};

// A 72 x 36 full-sphere equirectangular panorama (5 degrees per pixel) of 60-degree
// rectilinear images, written as TIFF files.
class LayerProject
{
public:
    LayerProject()
    {
        project.outputSettings.projection = 2;
        project.outputSettings.hfov = 360;
        project.outputSettings.vfov = 180;
        project.outputWidth = 72;
        project.outputHeight = 36;
    }

    // Returns the image index.
    int AddSource(const TvkMemBitmap& pixels, double yaw, double pitch = 0)
    {
        const int index = project.GetImageCount();
        const std::string path = folder.Native("source" + std::to_string(index) + ".tif");
        TvkMemBitmap copy = pixels;
        copy.SaveToFile(wxString::FromUTF8(path), nullptr);
        TorxImage& image = *project.AppendImage();
        image.fileName.Set(wxString::FromUTF8(path));
        image.width = kSourceWidth;
        image.height = kSourceHeight;
        image.ownLens = true;
        image.lens.lensType = 0;
        image.lens.hfov = 60;
        image.crop.right = kSourceWidth;
        image.crop.bottom = kSourceHeight;
        image.yaw = yaw;
        image.pitch = pitch;
        image.metadata.pixelFormat = pixels.GetPixelFormat();
        return index;
    }

    TemporaryFolder folder;
    TorxProject project{false};
};

// The arguments of one StitchLayers call, every image of the project stitched in the
// working type, each with a blender of its own group when asked.
struct LayerStitch
{
    LayerStitch(TorxProject& project, TvkPixelDataType workingType, int blenderGroups) : project(project)
    {
        for (int i = 0; i < project.GetImageCount(); ++i)
        {
            stitched.push_back(i);
            floatFlags.push_back(workingType == vkpf32BitFloat);
            workingTypes.push_back(workingType);
            weights.push_back(1.0);
            factors.push_back(1.0f);
            project.images[i]->GetPhotometricCorrection(transforms.emplace_back(), false);
        }
        project.GetImageBounds(stitched, rects);
        int levels = 0;
        int extraLevels = 0;
        ComputeBlendLevels(project, project.outputWidth, levels, extraLevels);
        TvkPyramidProjectionParams wrap;
        GetProjectWrapInfo(wrap, project, project.outputWidth, project.outputHeight);
        for (int group = 0; group < blenderGroups; ++group)
        {
            TbqSmartPointer<TvkIncrementalBlender> blender(new TvkIncrementalBlender);
            blender->Setup(levels, extraLevels, workingType, project.outputWidth, project.outputHeight, true, false,
                           wrap, 0, false, false);
            groupBlenders.push_back(blender);
        }
        for (int i = 0; i < project.GetImageCount(); ++i)
            blenders.push_back(blenderGroups > 0 ? groupBlenders[i % blenderGroups]
                                                 : TbqSmartPointer<TvkIncrementalBlender>());
    }

    void Run(TvkMultiLevelProgress* progress = nullptr)
    {
        StitchLayers(progress, project, stitched, keepLayers, makeHdrLayers, panoTools, fastTransform, rects,
                     floatFlags, workingTypes, blenders, weights, cache, panoToolsOptions, threads, factors,
                     transforms, true, ldrLayers, hdrLayers, profile);
    }

    // The blend of group g, as 4 channels of the working type.
    TvkMemBitmap Blended(int group)
    {
        TvkMemBitmap result;
        result.SetSizeAndFormat(1, 1, 4, workingTypes.at(0), false);
        groupBlenders.at(group)->GetResult(nullptr, result, false);
        return result;
    }

    TorxProject& project;
    std::vector<int> stitched;
    bool keepLayers = true;
    bool makeHdrLayers = false;
    bool panoTools = false;
    bool fastTransform = false;
    std::vector<TvkRect> rects;
    std::vector<bool> floatFlags;
    std::vector<TvkPixelDataType> workingTypes;
    std::vector<TbqSmartPointer<TvkIncrementalBlender>> groupBlenders;
    std::vector<TbqSmartPointer<TvkIncrementalBlender>> blenders;
    std::vector<double> weights;
    TorxSourceBitmapQuery* cache = nullptr;
    TbqPanoramaToolsWarpOptions panoToolsOptions;
    int threads = 1;
    std::vector<float> factors;
    std::vector<TvkPhotometricTransform> transforms;
    std::vector<TvkMemBitmap> ldrLayers;
    std::vector<TvkMemBitmap> hdrLayers;
    TvkICCProfile profile;
};
}
