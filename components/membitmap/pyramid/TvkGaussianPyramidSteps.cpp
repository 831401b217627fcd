// The multi-level reduce and expand: several single steps in float, the final format only in
// the last one, and one band spanning all of them.
#include "TvkGaussianPyramid.h"

#include "TvkPyramidLevelSupport.h"

#include <cmath>

using namespace pyramidlevel;

namespace
{
// Both multi-level entry points call this before touching a bitmap. One level or more guarantees
// that the loop of ExpandThroughLevels reaches k == 0, where the finest step runs.
void RequireLevels(int numlevels)
{
    TVK_ASSERT(numlevels >= 1);
}

// Expands source through numlevels steps towards the width x height rectangle at
// destinationOrigin (record params), every level above the finest in float; the finest step is
// finest(coarse, coarseOrigin, fineOrigin, fineParams), which stores it as its caller wants. The
// chain of rectangles from the destination gives the coarse one.
template <typename Finest>
void ExpandThroughLevels(int numlevels, TvkMemBitmap& source, TvkPyramidOrigin destinationOrigin, int width,
                         int height, const TvkPyramidProjectionParams& params, const TvkPixelFormat& intermediateFormat,
                         TvkMultiLevelProgress* progress, int threads, const Finest& finest)
{
    // A rectangle in the coordinates of its own level, with the projection record that belongs to
    // that level.
    struct Level
    {
        int x, y, width, height;
        TvkPyramidProjectionParams params;
    };
    // Entry 0 is the destination and entry k lies k reductions above it, so the chain ends with
    // numlevels + 1 entries, the last describing the source.
    std::vector<Level> chain{{destinationOrigin.x, destinationOrigin.y, width, height, params}};
    for (int k = 0; k < numlevels; ++k)
    {
        // A copy rather than a reference, because push_back may move the entries.
        Level next = chain.back();
        // The rectangle must be reduced while next still holds the finer level's record; halving
        // the record first would reduce it with the wrong one.
        ReducePyramidRect(next.x, next.y, next.width, next.height, next.params);
        HalveProjectionParams(next.params);
        chain.push_back(next);
    }
    TvkProgressLevelScope steps(progress, 0);
    const double total = LevelWeightSum(numlevels);
    double done = 0;
    TvkMemBitmap current = source;
    // Walks from coarse to fine, k being the index of the level produced: with two levels, k = 1
    // expands entry 2 into entry 1 and k = 0 expands entry 1 into the destination.
    for (int k = numlevels - 1; k >= 0; --k)
    {
        // A level k steps above the finest has about a quarter of the pixels for each step, hence
        // the weight. With three levels done runs 0.0625, 0.3125, 1.3125, the last step taking
        // most of the bar.
        done += std::pow(0.25, k);
        StepTo(progress, 100 * done / total);
        // Only the origin of the coarse entry is used, the size coming from the bitmap itself, so
        // the source must lie where reducing the destination rectangle puts it.
        const Level& coarse = chain[static_cast<std::size_t>(k) + 1];
        const Level& fine = chain[static_cast<std::size_t>(k)];
        if (k == 0)
        {
            finest(current, TvkPyramidOrigin{coarse.x, coarse.y}, TvkPyramidOrigin{fine.x, fine.y}, fine.params);
            return;
        }
        TvkMemBitmap next;
        // The empty bitmap only carries the format: ExpandBitmap is told to keep it and sets the
        // size itself.
        next.SetSizeAndFormat(0, 0, intermediateFormat, false);
        // An expand takes the record of the level it writes and derives the coarse full turn from
        // it by halving.
        TvkGaussianPyramid::ExpandBitmap(current, next, nullptr, true, {coarse.x, coarse.y}, {fine.x, fine.y},
                                         fine.width, fine.height, fine.params, progress, threads);
        current = next;
    }
}
}

void TvkGaussianPyramid::ReduceBitmapMultipleLevels(int numlevels, TvkMemBitmap& source, TvkMemBitmap& destination,
                                                    TvkMemBitmap* band, bool keepFormat,
                                                    TvkMultiLevelProgress* progress, TvkPyramidOrigin sourceOrigin,
                                                    TvkPyramidOrigin& destinationOrigin,
                                                    const TvkPyramidProjectionParams& params, int threads)
{
    RequireLevels(numlevels);
    if (numlevels == 1)
    {
        ReduceBitmap(source, destination, band, keepFormat, progress, sourceOrigin, destinationOrigin, params);
        return;
    }
    const TvkPixelFormat finalFormat = keepFormat ? destination.GetPixelFormat() : source.GetPixelFormat();
    // The channel count is that of the final format, so any change of channels happens in the
    // first reduction.
    const TvkPixelFormat intermediateFormat(CheckedChannels(finalFormat), vkpf32BitFloat);
    // Checked on the caller's bitmaps here, since the single reductions below see temporaries and
    // could not notice an overlap between these.
    RequireSeparate(destination, source, "destination != source");
    if (band)
    {
        RequireSeparate(*band, source, "band != source");
        RequireSeparate(*band, destination, "band != destination");
    }
    TvkProgressLevelScope outer(progress, 0);
    // With a band the reductions get the first 45 percent and the expansion back the rest.
    StepTo(progress, band ? 45 : 100);
    TvkMemBitmap current = source;
    TvkPyramidOrigin origin = sourceOrigin;
    {
        // The block ends this progress scope before the outer one is stepped again.
        TvkProgressLevelScope steps(progress, 0);
        const double total = LevelWeightSum(numlevels);
        double done = 0;
        TvkPyramidProjectionParams record = params;
        for (int j = 0; j < numlevels; ++j)
        {
            // The first reduction reads the largest level, so the weights fall here: with three
            // levels done runs 1, 1.25, 1.3125.
            done += std::pow(0.25, j);
            StepTo(progress, 100 * done / total);
            TvkMemBitmap next;
            next.SetSizeAndFormat(0, 0, j + 1 == numlevels ? finalFormat : intermediateFormat, false);
            TvkPyramidOrigin nextOrigin;
            // The record describes the level being read, so it is halved only after this call;
            // nextOrigin receives where the reduced level lies.
            ReduceBitmap(current, next, nullptr, true, progress, origin, nextOrigin, record, threads);
            HalveProjectionParams(record);
            current = next;
            origin = nextOrigin;
        }
    }
    destination = current;
    destinationOrigin = origin;
    if (!band)
        return;
    StepTo(progress, 100);
    // The finest expand is taken from the source as it is stored: a full-resolution expanded
    // level would be written and read once for nothing.
    const TvkPixelFormat expandFormat(CheckedChannels(source.GetPixelFormat()), vkpf32BitFloat);
    // Starts from the reduced level as stored in its final format, so the band also takes up what
    // that format rounded away. The original params go in, because the chain is rebuilt from the
    // finest level.
    ExpandThroughLevels(numlevels, current, sourceOrigin, source.GetWidth(), source.GetHeight(), params, expandFormat,
                        progress, threads,
                        [&](TvkMemBitmap& coarse, TvkPyramidOrigin coarseOrigin, TvkPyramidOrigin fineOrigin,
                            const TvkPyramidProjectionParams& fineParams) {
                            SubtractExpandedBitmap(coarse, source, *band, coarseOrigin, fineOrigin, fineParams,
                                                   progress, threads);
                        });
}

void TvkGaussianPyramid::ExpandBitmapMultipleLevels(int numlevels, TvkMemBitmap& source, TvkMemBitmap& destination,
                                                    TvkMemBitmap* band, bool keepFormat,
                                                    TvkPyramidOrigin sourceOrigin,
                                                    TvkPyramidOrigin destinationOrigin, int width, int height,
                                                    const TvkPyramidProjectionParams& params,
                                                    TvkMultiLevelProgress* progress, int threads)
{
    RequireLevels(numlevels);
    if (numlevels == 1)
    {
        ExpandBitmap(source, destination, band, keepFormat, sourceOrigin, destinationOrigin, width, height, params,
                     progress, threads);
        return;
    }
    // Read before the finest step, which may replace the destination.
    const TvkPixelFormat finalFormat = keepFormat ? destination.GetPixelFormat() : source.GetPixelFormat();
    const TvkPixelFormat intermediateFormat(CheckedChannels(finalFormat), vkpf32BitFloat);
    RequireSeparate(destination, source, "destination != source");
    if (band)
        RequireSeparate(destination, *band, "destination != band");
    ExpandThroughLevels(numlevels, source, destinationOrigin, width, height, params, intermediateFormat, progress,
                        threads,
                        [&](TvkMemBitmap& coarse, TvkPyramidOrigin coarseOrigin, TvkPyramidOrigin fineOrigin,
                            const TvkPyramidProjectionParams& fineParams) {
                            // With a band the finest step adds it as it expands, straight into the
                            // destination: a full-resolution float level between them would be the
                            // largest bitmap of the whole collapse, written and read once for nothing.
                            if (band)
                            {
                                ExpandBitmap(coarse, destination, band, true, coarseOrigin, fineOrigin, width, height,
                                             fineParams, progress, threads);
                                return;
                            }
                            // The destination is assigned only after the expand has finished, so
                            // it stays as it was if a step throws.
                            TvkMemBitmap finest;
                            finest.SetSizeAndFormat(0, 0, finalFormat, false);
                            ExpandBitmap(coarse, finest, nullptr, true, coarseOrigin, fineOrigin, width, height,
                                         fineParams, progress, threads);
                            destination = finest;
                        });
}
