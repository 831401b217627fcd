// A square block of one picture as another picture shows it: what a feature looks like from the
// other side, for matching it there.
#pragma once

#include "TvkMemBitmap.h"
#include "TvkWarpImageParams.h"

// The source rendered bilinearly as the view picture shows it: side x side pixels of 8-bit RGBA
// whose pixel (0, 0) is the view picture's pixel (left, top), with the coverage in alpha. Source
// positions are exact at the nodes of a grid of gridStep and interpolated between them.
TvkMemBitmap RenderWarpedBlock(const TvkMemBitmap& source, const TvkWarpImageParams& sourceImage,
                               const TvkWarpImageParams& viewImage, int left, int top, int side, int gridStep);
