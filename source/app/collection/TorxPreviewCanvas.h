// The canvas of a preview collection: the panorama's shape fitted into the collection's box.
#pragma once

#include "TorxBitmapStamps.h"

struct TorxCanvasSize
{
    int width = 0;
    int height = 0;
    bool operator==(const TorxCanvasSize&) const = default;
};

// panoramaAspect is the full panorama's width / height; unless uncropped, the output crop
// narrows it. At least 1 x 1, also for an empty box or a shape without area, so that the
// warps always have a canvas to draw on.
TorxCanvasSize FitPreviewCanvas(double panoramaAspect, bool uncropped, const TorxCropFractions& crop, int boxWidth,
                                int boxHeight);
