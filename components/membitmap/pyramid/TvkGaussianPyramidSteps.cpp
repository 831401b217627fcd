// The multi-level reduce and expand: several single steps in float, the final format only in
// the last one, and one band spanning all of them.
#include "TvkGaussianPyramid.h"

#include "TvkPyramidLevelSupport.h"

#include <cmath>

using namespace pyramidlevel;

namespace
{
void RequireLevels(int numlevels)
{
    TVK_ASSERT(numlevels >= 1);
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
    const TvkPixelFormat intermediateFormat(CheckedChannels(finalFormat), vkpf32BitFloat);
    RequireSeparate(destination, source, "destination != source");
    if (band)
    {
        RequireSeparate(*band, source, "band != source");
        RequireSeparate(*band, destination, "band != destination");
    }
    TvkProgressLevelScope outer(progress, 0);
    StepTo(progress, band ? 45 : 100);
    TvkMemBitmap current = source;
    TvkPyramidOrigin origin = sourceOrigin;
    {
        TvkProgressLevelScope steps(progress, 0);
        const double total = LevelWeightSum(numlevels);
        double done = 0;
        TvkPyramidProjectionParams record = params;
        for (int j = 0; j < numlevels; ++j)
        {
            done += std::pow(0.25, j);
            StepTo(progress, 100 * done / total);
            TvkMemBitmap next;
            next.SetSizeAndFormat(0, 0, j + 1 == numlevels ? finalFormat : intermediateFormat, false);
            TvkPyramidOrigin nextOrigin;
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
    TvkProgressLevelScope bandLevel(progress, 0);
    TvkMemBitmap expanded;
    expanded.SetSizeAndFormat(0, 0, source.GetPixelFormat(), false);
    StepTo(progress, 80);
    ExpandBitmapMultipleLevels(numlevels, current, expanded, nullptr, true, origin, sourceOrigin, source.GetWidth(),
                               source.GetHeight(), params, progress, threads);
    StepTo(progress, 100);
    AddOrSubtractBitmap(source, expanded, *band, true, false, progress, threads);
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
    struct Level
    {
        int x, y, width, height;
        TvkPyramidProjectionParams params;
    };
    std::vector<Level> chain{{destinationOrigin.x, destinationOrigin.y, width, height, params}};
    for (int k = 0; k < numlevels; ++k)
    {
        Level next = chain.back();
        ReducePyramidRect(next.x, next.y, next.width, next.height, next.params);
        HalveProjectionParams(next.params);
        chain.push_back(next);
    }
    const TvkPixelFormat finalFormat = keepFormat ? destination.GetPixelFormat() : source.GetPixelFormat();
    const TvkPixelFormat intermediateFormat(CheckedChannels(finalFormat), vkpf32BitFloat);
    RequireSeparate(destination, source, "destination != source");
    if (band)
        RequireSeparate(destination, *band, "destination != band");
    TvkProgressLevelScope steps(progress, 0);
    const double total = LevelWeightSum(numlevels);
    double done = 0;
    TvkMemBitmap current = source;
    for (int k = numlevels - 1; k >= 0; --k)
    {
        done += std::pow(0.25, k);
        StepTo(progress, 100 * done / total);
        const Level& coarse = chain[static_cast<std::size_t>(k) + 1];
        const Level& fine = chain[static_cast<std::size_t>(k)];
        if (k == 0 && band)
        {
            // The finest step adds the band as it expands, straight into the destination: a
            // full-resolution float level between them would be the largest bitmap of the whole
            // collapse, written and read once for nothing.
            ExpandBitmap(current, destination, band, true, {coarse.x, coarse.y}, {fine.x, fine.y}, fine.width,
                         fine.height, fine.params, progress, threads);
            return;
        }
        TvkMemBitmap next;
        next.SetSizeAndFormat(0, 0, k == 0 ? finalFormat : intermediateFormat, false);
        ExpandBitmap(current, next, nullptr, true, {coarse.x, coarse.y}, {fine.x, fine.y}, fine.width, fine.height,
                     fine.params, progress, threads);
        current = next;
    }
    destination = current;
}
