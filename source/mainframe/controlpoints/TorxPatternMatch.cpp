/*
 * Slides a block over a square of positions and keeps the best score. The block is rendered once,
 * as it looks at the predicted point, and only moved after that. FindMatchingPosition supplies the
 * comparison as a callback, so SearchBestMatch and SearchPass know nothing of bitmaps.
 */
#include "TorxPatternMatch.h"

#include "TvkMultiLevelProgress.h"
#include "TvkWarpedBlock.h"

#include <cmath>

namespace
{
// The block's source positions are exact every fourth pixel.
constexpr int kBlockGridStep = 4;
constexpr int kFineRadius = 100;
constexpr int kCoarseStep = 3;
constexpr int kRefineRadius = 4;

// Each column of positions is announced as the work up to its share of [startPercent, endPercent].
TorxMatch SearchPass(TvkProgressLevelScope& level, double startPercent, double endPercent, int x0, int y0, int radius,
                     int step, int side, const TorxBlockDifference& difference)
{
    // Without any overlap this comes back unchanged: the centre with score -1.
    TorxMatch best{x0, y0, -1.0};
    // Radius 200 with step 3 gives 400 / 3 + 1 = 134 columns, the last at x0 + 199.
    const int columns = 2 * radius / step + 1;
    for (int column = 0; column < columns; ++column)
    {
        level.StepTo(startPercent + (endPercent - startPercent) * (column + 1) / columns);
        const int x = x0 - radius + column * step;
        for (int y = y0 - radius; y <= y0 + radius; y += step)
        {
            double d = 1.0;
            double w = 0.0;
            difference(x, y, d, w);
            const double score = ScoreBlockMatch(d, w, side);
            // The weight test is needed: a position without overlap and with difference 1 scores
            // 0, which would beat the initial -1.
            if (w > 0.0 && score > best.score)
                best = TorxMatch{x, y, score};
        }
    }
    return best;
}
} // namespace

double ScoreBlockMatch(double difference, double weight, int side)
{
    // Full overlap makes the exponent 0 and the factor 1; as the overlap shrinks to nothing the
    // factor falls towards 0.01.
    return std::pow(100.0, weight / (double(side) * side) - 1.0) * (1.0 - difference);
}

TorxMatch SearchBestMatch(TvkMultiLevelProgress* progress, int x, int y, int radius, int side,
                          const TorxBlockDifference& difference)
{
    TvkProgressLevelScope level(progress, 1);
    if (radius <= kFineRadius)
        return SearchPass(level, 0.0, 100.0, x, y, radius, 1, side, difference);
    // For radius 200 this compares 134 x 134 = 17956 positions instead of 401 x 401 = 160801. If
    // none overlaps, the second pass searches around (x, y) itself.
    const TorxMatch coarse = SearchPass(level, 0.0, 95.0, x, y, radius, kCoarseStep, side, difference);
    // Radius 4 reaches past the neighbouring coarse positions, 3 pixels away, so no gap between
    // them is left out. The result can therefore lie up to 4 pixels outside the asked radius.
    return SearchPass(level, 95.0, 100.0, coarse.x, coarse.y, kRefineRadius, 1, side, difference);
}

TorxMatch FindMatchingPosition(TvkMultiLevelProgress* progress, const TvkMemBitmap& sourceBitmap,
                               TvkMemBitmap otherBitmap, const TvkWarpImageParams& sourceImage,
                               const TvkWarpImageParams& otherImage, int x, int y, int halfSize, int radius)
{
    // Odd, so that the block has a centre pixel: halfSize 10 gives 21.
    const int side = 2 * halfSize + 1;
    // The block's top-left pixel is where the comparison puts it when centred at (x, y).
    TvkMemBitmap block =
        RenderWarpedBlock(sourceBitmap, sourceImage, otherImage, x - halfSize, y - halfSize, side, kBlockGridStep);
    return SearchBestMatch(progress, x, y, radius, side, [&](int atX, int atY, double& d, double& w) {
        block.GetDifferenceAt(otherBitmap, atX, atY, 1, d, w);
    });
}
