// The canvas of a preview collection.
#include "TorxPreviewCanvas.h"

#include <algorithm>
#include <cmath>

namespace
{
int RoundedAtLeastOne(double value)
{
    return std::max(1, static_cast<int>(std::floor(value + 0.5)));
}
}

TorxCanvasSize FitPreviewCanvas(double panoramaAspect, bool uncropped, const TorxCropFractions& crop, int boxWidth,
                                int boxHeight)
{
    double aspect = panoramaAspect;
    if (!uncropped)
        aspect *= (crop.right - crop.left) / std::max(crop.bottom - crop.top, 1e-10);
    // A field of view or crop that gives no finite shape draws nothing, like an empty one.
    if (!(aspect > 0) || !std::isfinite(aspect) || boxWidth <= 0 || boxHeight <= 0)
        return {1, 1};
    double width = boxHeight * aspect;
    double height = boxHeight;
    if (aspect >= static_cast<double>(boxWidth) / boxHeight)
    {
        width = boxWidth;
        height = boxWidth / aspect;
    }
    return {RoundedAtLeastOne(width), RoundedAtLeastOne(height)};
}
