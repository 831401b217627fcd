// How the exposure fuser's pyramids wrap round a panorama: across its left and right edges and
// over its poles.
#pragma once

#include "TvkPyramidProjectionParams.h"

struct TorxOutputSettings;

// No wrap below a horizontal field of view of 359.99 degrees. From there the projection's wrap
// mode, with one turn of floor(width x 360 / hfov + 0.5) pixels of a panorama width pixels wide,
// and both poles wrapped for an equirectangular panorama of at least 179.99 degrees vertically.
TvkPyramidProjectionParams FusionProjectionParams(const TorxOutputSettings& output, int width);
