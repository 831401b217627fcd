// Warping one source image into the panorama with the Panorama Tools library instead of the own
// warper, when the project asks for it.
#pragma once

#include "TbqStitcherSettings.h"

class TvkMemBitmap;
class TvkMultiLevelProgress;
class TvkWarpImageParams;

// The destination receives the source warped at the panorama description's size. Fast transform
// asks the library for its quicker, coarser remapping. Failures are TvkException texts naming the
// library; cancellation stays TvkAbort.
void WarpImageWithPanoTools(const TvkMemBitmap& source, TvkMemBitmap& destination,
                            const TvkWarpImageParams& sourceParams, const TvkWarpImageParams& panoramaParams,
                            bool fastTransform, TvkMultiLevelProgress* progress,
                            const TbqPanoramaToolsWarpOptions& options);

// The radius where the lens polynomial a r^4 + b r^3 + c r^2 + (1 - a - b - c) r stops growing: the
// first root of its derivative between 0 and 1000, else 1000.
double FindCorrectionRadius(double a, double b, double c);
