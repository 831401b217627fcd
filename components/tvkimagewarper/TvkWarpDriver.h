// The entry point of every warp: one source image into one or more destinations, strip by strip.
#pragma once

#include "TvkWarpImageParams.h"
#include "TvkWarpJob.h"

#include <cstdint>
#include <vector>

class TvkMultiLevelProgress;

// Renders the source into every job's destination. The first destination's size is the area
// to warp; its pixel (c, r) is the panorama pixel centred on (c + 0.5, r + 0.5). The grid
// step is 8, 4 or 1 (0 and below count as 1). Errors and cancellation leave as exceptions,
// with every destination complete down to the last finished strip.
void WarpImages(TvkMultiLevelProgress* progress, const TvkWarpImageParams& panorama,
                const TvkWarpImageParams& source, int step, std::vector<TvkWarpJob>& jobs);
// The single-job form; the result lands in the job's destination pixels.
void WarpImage(TvkMultiLevelProgress* progress, const TvkWarpImageParams& panorama, const TvkWarpImageParams& source,
               int step, const TvkWarpJob& job);

// Warp strips [firstStrip, endStrip) of the single-job WarpImages over a panorama area of
// the destination's width and height rows, into a destination whose row 0 is the first
// strip's first row: threads rendering the strips of one warp into bands of their own each get
// every pixel as WarpImages renders it.
void WarpImageStrips(TvkMultiLevelProgress* progress, const TvkWarpImageParams& panorama,
                     const TvkWarpImageParams& source, int step, int height, int firstStrip, int endStrip,
                     const TvkWarpJob& job);

// Rows per strip: about 2 MiB of coordinates, a multiple of the step plus one, so every full
// strip ends on a row of grid nodes.
int WarpStripRows(int width, int step);
// The strips of stripRows rows that cover height rows; at least 1.
int WarpStripCount(int height, int stripRows);
