// The entry point of every warp: one source image into one or more destinations, strip by strip.
#pragma once

#include "TvkWarpImageParams.h"
#include "TvkWarpJob.h"

#include <cstdint>
#include <vector>

class TvkMultiLevelProgress;
class TvkPanoramaWarper;

// Renders the source into every job's destination. The first destination's size is the area
// to warp; its pixel (c, r) is the panorama pixel centred on (c + 0.5, r + 0.5). The grid
// step is 8, 4 or 1 (0 and below count as 1). Errors and cancellation leave as exceptions,
// with every destination complete down to the last finished strip.
void WarpImages(TvkMultiLevelProgress* progress, const TvkWarpImageParams& panorama,
                const TvkWarpImageParams& source, int step, std::vector<TvkWarpJob>& jobs);
// The single-job form; the result lands in the job's destination pixels.
void WarpImage(TvkMultiLevelProgress* progress, const TvkWarpImageParams& panorama, const TvkWarpImageParams& source,
               int step, const TvkWarpJob& job);

// Warp strips [firstStrip, endStrip) of WarpImages over a panorama area as wide as the first
// destination and height rows, into destinations whose row 0 is the first strip's first row:
// threads rendering the strips of one warp into bands of their own each get every pixel as
// WarpImages renders it. The strips' coordinates fill the warper's planes; a thread that keeps
// its warper for the strips it renders allocates them once.
void WarpImageStrips(TvkMultiLevelProgress* progress, const TvkWarpImageParams& panorama,
                     const TvkWarpImageParams& source, int step, int height, int firstStrip, int endStrip,
                     TvkPanoramaWarper& warper, std::vector<TvkWarpJob>& jobs);

// WarpImages into destinations as freshly made (every row 0), its strips rendered by the
// calling thread and up to helpers of the shared row-band workers, each strip into new band
// bitmaps of its own, pasted in by the calling thread a round of a few bands per thread at a
// time: every pixel as WarpImages renders it, and bands of one round in memory at once. Each
// band samples a pyramid of its own that shares the levels built so far; a level a band lacks
// is built once, into the job's pyramid, by one thread at a time. No helpers or a single
// strip: WarpImages itself. Progress and its cancel are served on the calling thread alone;
// the first failure of a band or paste leaves as an exception, the destinations holding the
// strips pasted before.
void WarpImagesInBands(TvkMultiLevelProgress* progress, const TvkWarpImageParams& panorama,
                       const TvkWarpImageParams& source, int step, int helpers, std::vector<TvkWarpJob>& jobs);

// Rows per strip: about 2 MiB of coordinates, a multiple of the step plus one, so every full
// strip ends on a row of grid nodes.
int WarpStripRows(int width, int step);
// The strips of stripRows rows that cover height rows; at least 1.
int WarpStripCount(int height, int stripRows);
