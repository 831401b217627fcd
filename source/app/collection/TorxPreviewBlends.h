// The two blends of a preview canvas, apart from the collection: the fast one stacks the
// warped bitmaps moved by the orientation changes since their warp; the high-quality one
// blends them through the multi-resolution blender.
#pragma once

#include "TvkMemBitmap.h"
#include "TvkWarpImageParams.h"

#include <functional>
#include <vector>

struct TorxOutputSettings;
class TvkMultiLevelProgress;

// One warped bitmap of the canvas and what the blends need of its image.
struct TorxPreviewLayer
{
    int image = 0;
    // pf32bit; its top-left corner lies at (x, y) of the canvas.
    TvkMemBitmap bitmap;
    int x = 0;
    int y = 0;
    // The orientation it was warped with, and the image's orientation now.
    double warpedYaw = 0;
    double warpedPitch = 0;
    double yaw = 0;
    double pitch = 0;
    double blendWeight = 100;
};

// The layers in their order, back to front, each moved by whole pixels by the change of its
// image's yaw and pitch since its warp, and drawn a second time one full turn away when the
// panorama wraps round. Rolls are not made up for. pf32bit, transparent where nothing lies.
// uncropped: the canvas shows the whole panorama, else the output crop fills it (as in
// GetPreviewWarpGeometry), so a degree spans more canvas pixels.
TvkMemBitmap ComposeFastBlend(TvkMultiLevelProgress* progress, std::vector<TorxPreviewLayer>& layers,
                              const TorxOutputSettings& settings, int canvasWidth, int canvasHeight,
                              bool uncropped);

// A layer's weight map and the corner it was warped for.
struct TorxPreviewWeight
{
    TvkMemBitmap map;
    int x = 0;
    int y = 0;
};

// The layers blended through pyramids of levels + extraLevels levels over the canvas that
// canvas describes (its whole size, from GetPreviewWarpGeometry with image -1). weightOf
// gives each layer's weight map; one that does not match its layer's corner or size means
// the layer is stale and ends the blend with TvkAbort. pf32bit.
TvkMemBitmap BlendHighQuality(TvkMultiLevelProgress* progress, int levels, int extraLevels,
                              const TvkWarpImageParams& canvas, std::vector<TorxPreviewLayer>& layers,
                              const std::function<TorxPreviewWeight(const TorxPreviewLayer&)>& weightOf);
