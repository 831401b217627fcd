// How deep the blend pyramids of a panorama go, and how their levels wrap round a full circle.
#pragma once

#include "TvkPyramidProjectionParams.h"
#include "TvkWarpImageParams.h"

class TorxProject;

// From the mean width the images (included or not) take in an output width wide panorama:
// x = max(1, min(width / 8, mean / 16)), n = log2(x) rounded; extra = n / 2 but at most 4 and
// n - 2, at least 0; levels = n - extra, at least 1. Under the project's read lock.
void ComputeBlendLevels(TorxProject& project, int outputWidth, int& levels, int& extraLevels);

// The wrap information of the panorama described by panorama at width x height: only a
// panorama of at least 359.99 degrees wraps, with the latitude stretch of its projection, the
// width of its crop as the full circle and both poles for an uncropped full sphere.
void GetPanoramaWrapInfo(TvkPyramidProjectionParams& params, TvkWarpImageParams panorama, double width,
                         double height);
// The same for the project's panorama at its output size carried to width x height.
void GetProjectWrapInfo(TvkPyramidProjectionParams& params, TorxProject& project, double width, double height);
