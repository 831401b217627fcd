// The two blends of a preview canvas, apart from the collection.
#include "TorxPreviewBlends.h"

#include "TbqStitchLayer.h"
#include "TorxOutputSettings.h"
#include "TorxPanoramaCoordinates.h"
#include "TorxPanoramaWrapInfo.h"
#include "TvkException.h"
#include "TvkIncrementalBlender.h"
#include "TvkProgressLoan.h"
#include "TvkRounding.h"

#include <cmath>

// Builds one preview canvas from bitmaps already warped, in one of two ways. The fast blend shifts
// each bitmap from the angles it was warped for to the layer's present ones and composes them all
// in one call, so it can follow a moved image without a new warp. The high-quality blend leaves
// the bitmaps where they were warped and feeds them one by one, each with a weight map, to an
// incremental blender. It gives up with TvkAbort when a map does not fit its bitmap.
TvkMemBitmap ComposeFastBlend(TvkMultiLevelProgress* progress, std::vector<TorxPreviewLayer>& layers,
                              const TorxOutputSettings& settings, int canvasWidth, int canvasHeight,
                              bool uncropped)
{
    // Shifts are measured over the whole panorama at the canvas's scale: with the crop filling
    // the canvas the whole panorama is wider and taller than the canvas, and one full turn is
    // that wider width.
    double panoramaWidth = canvasWidth;
    double panoramaHeight = canvasHeight;
    // An empty or inverted crop keeps the canvas size, which avoids a division by zero. A canvas
    // 800 wide with a crop from 0.25 to 0.75 gives a panorama 1600 wide.
    if (!uncropped && settings.cropRight > settings.cropLeft && settings.cropBottom > settings.cropTop)
    {
        panoramaWidth = canvasWidth / (settings.cropRight - settings.cropLeft);
        panoramaHeight = canvasHeight / (settings.cropBottom - settings.cropTop);
    }
    std::vector<TvkMemBitmap*> bitmaps;
    std::vector<int> xs, wrappedXs, ys;
    for (TorxPreviewLayer& layer : layers)
    {
        double dx = 0, dxWrapped = 0, dy = 0;
        GetPanoramaPixelOffset(dx, dxWrapped, dy, layer.warpedYaw, layer.warpedPitch, layer.yaw, layer.pitch,
                               settings, panoramaWidth, panoramaHeight);
        // ComposeLayers gets these pointers, so the layers vector must not be resized before it
        // returns.
        bitmaps.push_back(&layer.bitmap);
        xs.push_back(layer.x + RoundToInt(dx));
        wrappedXs.push_back(layer.x + RoundToInt(dxWrapped));
        ys.push_back(layer.y + RoundToInt(dy));
    }
    TvkMemBitmap canvas;
    canvas.SetSizeAndFormat(canvasWidth, canvasHeight, 4, vkpf8BitInt, false);
    // Pixels that no layer covers keep what this leaves in them.
    canvas.Clear();
    TvkProgressLoan loan(canvas, progress);
    // The y positions come before both x lists; all are int pointers, so the compiler would not
    // notice a swap.
    canvas.ComposeLayers(static_cast<int>(bitmaps.size()), bitmaps.data(), ys.data(), xs.data(), wrappedXs.data());
    return canvas;
}

TvkMemBitmap BlendHighQuality(TvkMultiLevelProgress* progress, int levels, int extraLevels,
                              const TvkWarpImageParams& canvas, std::vector<TorxPreviewLayer>& layers,
                              const std::function<TorxPreviewWeight(const TorxPreviewLayer&)>& weightOf)
{
    // Rounded up so that a partial last column or row still has room: 799.2 becomes 800. The wrap
    // information below takes the unrounded size.
    const int width = static_cast<int>(std::ceil(canvas.width));
    const int height = static_cast<int>(std::ceil(canvas.height));
    TvkPyramidProjectionParams wrap;
    GetPanoramaWrapInfo(wrap, canvas, canvas.width, canvas.height);
    TvkIncrementalBlender blender;
    blender.Setup(levels, extraLevels, vkpf8BitInt, width, height, false, false, wrap, 0, false, false);
    for (TorxPreviewLayer& layer : layers)
    {
        TorxPreviewWeight weight = weightOf(layer);
        // The warped bitmap was made for other parameters; the next restart blends its successor.
        if (weight.x != layer.x || weight.y != layer.y || weight.map.GetWidth() != layer.bitmap.GetWidth() ||
            weight.map.GetHeight() != layer.bitmap.GetHeight())
            throw TvkAbort();
        // Tested after the comparison, so an empty bitmap is skipped only when its weight map is
        // empty at the same position too.
        if (layer.bitmap.GetWidth() <= 0 || layer.bitmap.GetHeight() <= 0)
            continue;
        const TvkRect rect{layer.x, layer.y, layer.bitmap.GetWidth(), layer.bitmap.GetHeight()};
        blender.AddBitmap(progress, layer.bitmap, weight.map, false, layer.x, layer.y, layer.blendWeight,
                          GetLayerWrapInfo(canvas, rect));
    }
    TvkMemBitmap result;
    result.SetSizeAndFormat(width, height, 4, vkpf8BitInt, false);
    blender.GetResult(progress, result, true);
    return result;
}
