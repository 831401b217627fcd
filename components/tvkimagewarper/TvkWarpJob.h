// One destination of a warp: source pyramid, destination bitmap and how to sample.
#pragma once

#include "TvkMemBitmap.h"
#include "TvkPhotometricTransform.h"

class TvkInterpolator;
class TvkRectPyramid;
class TvkSharedLevels;

// Copied by value into the warp driver's list; a copy writes into the same destination pixels
// (bitmap handles share their data) and grows the same source pyramid.
struct TvkWarpJob
{
    // Not owned; holds at least level 0. Rendering may add levels, which later strips and
    // jobs reuse.
    TvkRectPyramid* sourcePyramid = nullptr;
    // Its size is the area to warp; its alpha, when it has one, receives the coverage.
    TvkMemBitmap destination;
    // Not owned.
    const TvkInterpolator* interpolator = nullptr;
    // The kernel radius in full-resolution source pixels.
    float samplingRadius = 1.0f;
    TvkPhotometricTransform photometric;
    bool antiAlias = false;
    // Caps the spacing from which the level map picks pyramid levels; no cap when 0 or less.
    float antiAliasLimit = -1.0f;
    // Not owned; when set, the levels the source pyramid lacks are built there and shared.
    TvkSharedLevels* sharedLevels = nullptr;
};
