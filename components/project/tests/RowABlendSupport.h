// The rowA layers as the blender takes them: cut to their coverage, with the distance to the
// coverage edge as blend weight, and blended into the reference canvas.
#pragma once

#include "RowAWarpSupport.h"
#include "TvkIncrementalBlender.h"

#include <algorithm>

namespace rowa
{
constexpr std::size_t kPixels = std::size_t(kCanvasWidth) * kCanvasHeight;

// A warped layer cut to its coverage, with its blend weight: the distance to the coverage edge.
struct BlendLayer
{
    TvkMemBitmap bitmap;
    TvkMemBitmap mask;
    int x = 0;
    int y = 0;
    std::vector<std::uint8_t> canvas; // the whole layer, packed
    std::vector<float> weight;        // the mask placed into the canvas, 0 outside
};

inline BlendLayer CoveredPart(TvkMemBitmap& layer)
{
    BlendLayer part;
    part.canvas = PackedPixels(layer);
    int left = kCanvasWidth, top = kCanvasHeight, right = -1, bottom = -1;
    for (int r = 0; r < kCanvasHeight; ++r)
        for (int c = 0; c < kCanvasWidth; ++c)
            if (part.canvas[(std::size_t(r) * kCanvasWidth + c) * 4 + 3] != 0)
            {
                left = std::min(left, c);
                right = std::max(right, c);
                top = std::min(top, r);
                bottom = std::max(bottom, r);
            }
    if (right < 0)
        return part;
    part.x = left;
    part.y = top;
    part.bitmap.CopyRectFrom(layer, left, top, right - left + 1, bottom - top + 1);
    part.bitmap.CreateDistanceMap(part.mask, false, 0, 0, -1);
    part.weight.assign(kPixels, 0.0f);
    const std::vector<std::uint8_t> mask = PackedPixels(part.mask);
    for (int r = 0; r < part.mask.GetHeight(); ++r)
        std::memcpy(part.weight.data() + std::size_t(r + top) * kCanvasWidth + left,
                    mask.data() + std::size_t(r) * part.mask.GetWidth() * 4, std::size_t(part.mask.GetWidth()) * 4);
    return part;
}

// The blender's level count and level offset.
struct LevelSettings
{
    int levels;
    int offset;
};

// The layers blended into an RGBA8 canvas.
inline TvkMemBitmap BlendLayers(std::vector<BlendLayer>& layers, const LevelSettings& settings)
{
    TvkIncrementalBlender blender;
    blender.Setup(settings.levels, settings.offset, vkpf8BitInt, kCanvasWidth, kCanvasHeight, false, false, {}, 0,
                  false, false);
    for (BlendLayer& layer : layers)
        blender.AddBitmap(nullptr, layer.bitmap, layer.mask, false, layer.x, layer.y, 1.0, {});
    TvkMemBitmap result;
    result.SetSizeAndFormat(0, 0, {4, vkpf8BitInt}, false);
    blender.GetResult(nullptr, result, true);
    return result;
}
}
