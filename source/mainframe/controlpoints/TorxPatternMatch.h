// The search for the position in the other image where a block around a clicked feature fits
// best: the block rendered as the other image shows it, then compared at every position of a
// square around the predicted point, coarsely and then finely for wide searches.
#pragma once

#include "TvkMemBitmap.h"
#include "TvkWarpImageParams.h"

#include <functional>

class TvkMultiLevelProgress;

struct TorxMatch
{
    int x = 0;
    int y = 0;
    // -1 when the block overlapped the other image nowhere.
    double score = -1.0;
};

// The block's normalised difference from the other image with its centre at (x, y), and the
// total weight of the block pixels that overlap it.
using TorxBlockDifference = std::function<void(int x, int y, double& difference, double& weight)>;

// 100^(weight / side^2 - 1) x (1 - difference): a block half off the image scores a tenth of one
// that lies wholly on it with the same difference.
double ScoreBlockMatch(double difference, double weight, int side);

// The best of the positions within radius of (x, y): step 1 up to radius 100, else step 3 and a
// second pass of step 1 within 4 pixels of the first pass's best. In each pass the first
// position with a strictly higher score wins (x, then y ascending); a position without overlap
// or with a score that is not a number never wins. Progress runs to 100 %, or 95 % for the
// first of two passes; cancelling throws TvkAbort.
TorxMatch SearchBestMatch(TvkMultiLevelProgress* progress, int x, int y, int radius, int side,
                          const TorxBlockDifference& difference);

// The block of 2 halfSize + 1 pixels around (x, y) of other, rendered from source, and the
// search for it within radius in other's bitmap.
TorxMatch FindMatchingPosition(TvkMultiLevelProgress* progress, const TvkMemBitmap& sourceBitmap,
                               TvkMemBitmap otherBitmap, const TvkWarpImageParams& sourceImage,
                               const TvkWarpImageParams& otherImage, int x, int y, int halfSize, int radius);
