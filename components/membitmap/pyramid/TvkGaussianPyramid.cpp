// The Laplacian pyramid object: building the bands of a bitmap and collapsing them again.
#include "TvkGaussianPyramid.h"

#include "TvkPyramidLevelSupport.h"

#include <cmath>

using namespace pyramidlevel;

namespace
{
// How often the smaller side m can be halved, (m - 1) / 2 + 1, while it is 8 or more.
int AutomaticLevelCount(int width, int height)
{
    // Halves round up: 100 goes to 50, 25, 13 and 7, which makes 4 levels, the last of them below
    // 8.
    int m = std::min(width, height);
    int n = 0;
    while (m >= 8)
    {
        m = (m - 1) / 2 + 1;
        ++n;
    }
    return std::max(n, 1);
}
}

void TvkGaussianPyramid::Clear()
{
    Laplacians.clear();
    Gaussians.clear();
    Origins.clear();
}

void TvkGaussianPyramid::Build(const TvkPyramidBuildArguments& arguments)
{
    Clear();
    TvkMemBitmap current = arguments.bitmap;
    const TvkPixelFormat levelFormat(CheckedChannels(current.GetPixelFormat()), arguments.dataType);
    levelFormat.DataType(); // an unknown data type fails here, before any level is made
    const int n = arguments.numLevels > 0 ? arguments.numLevels
                                          : AutomaticLevelCount(current.GetWidth(), current.GetHeight());
    TvkMultiLevelProgress* progress = arguments.progress;
    const double total = LevelWeightSum(n);
    double done = 0;
    TvkPyramidOrigin origin{arguments.originX, arguments.originY};
    TvkPyramidProjectionParams record = arguments.params;
    Origins.push_back(origin);
    TvkProgressLevelScope level(progress, 0);
    for (int l = 0; l < n; ++l)
    {
        const int steps = l == 0 && LevelOffset > 0 ? LevelOffset + 1 : 1;
        // Halving both sides leaves about a quarter of the pixels, hence the weight. It is added
        // before the work, so the reported percentage already counts the level about to be made.
        done += std::pow(0.25, l);
        StepTo(progress, 100 * done / total);
        TvkMemBitmap reduced;
        // keepFormat is passed as true below, so the format set on these empty bitmaps decides the
        // type of the level and its band.
        reduced.SetSizeAndFormat(0, 0, levelFormat, false);
        TvkMemBitmap band;
        band.SetSizeAndFormat(0, 0, levelFormat, false);
        TvkPyramidOrigin next;
        ReduceBitmapMultipleLevels(steps, current, reduced, arguments.makeBands ? &band : nullptr, true, progress,
                                   origin, next, record);
        // The reduce takes the record of its source level, so the halving has to come after it,
        // once for each level the step spans: with LevelOffset 2 the first pass halves three
        // times.
        for (int s = 0; s < steps; ++s)
            HalveProjectionParams(record);
        Origins.push_back(next);
        origin = next;
        if (arguments.makeBands)
        {
            Laplacians.push_back(band);
            if (l + 1 == n)
                Laplacians.push_back(reduced);
        }
        if (arguments.keepGaussians)
            Gaussians.push_back(reduced);
        current = reduced;
    }
}

void TvkGaussianPyramid::Collapse(TvkMultiLevelProgress* progress, TvkMemBitmap& destination,
                                  const TvkPyramidProjectionParams* params, bool release, int threads)
{
    // Counts the residual too, so a pyramid built with 3 levels gives 4 here. A build without
    // bands leaves the list empty and ends in the throw.
    const int n = static_cast<int>(Laplacians.size());
    if (n < 2)
        ThrowTranslated("Pyramid 未构造");
    // The record of every level, finest first.
    std::vector<TvkPyramidProjectionParams> records{params ? *params : TvkPyramidProjectionParams()};
    for (int i = 1; i < n; ++i)
    {
        TvkPyramidProjectionParams next = records.back();
        // LevelOffset has to be what it was at Build, or the records and expand steps no longer
        // match the stored bands.
        const int steps = i == 1 && LevelOffset > 0 ? LevelOffset + 1 : 1;
        for (int s = 0; s < steps; ++s)
            HalveProjectionParams(next);
        records.push_back(next);
    }
    try
    {
        TvkMemBitmap current = Laplacians[static_cast<std::size_t>(n) - 1];
        const double total = LevelWeightSum(n - 1);
        double done = 0;
        TvkProgressLevelScope level(progress, 0);
        for (int i = n - 2; i >= 0; --i)
        {
            const auto index = static_cast<std::size_t>(i);
            const int steps = i == 0 && LevelOffset > 0 ? LevelOffset + 1 : 1;
            done += std::pow(0.25, i);
            StepTo(progress, 100 * done / total);
            TvkMemBitmap band = Laplacians[index];
            TvkMemBitmap target;
            // Levels in between are held as 32-bit floats with the destination's channel count, so
            // conversion to the destination's data type waits until the finest level.
            if (i > 0)
                target.SetSizeAndFormat(0, 0, destination.GetPixelFormat().NumChannels(), vkpf32BitFloat, false);
            else
            {
                target.SetSwapChunkSize(destination.GetSwapChunkSize());
                target.SetSizeAndFormat(0, 0, destination.GetPixelFormat(), false);
            }
            ExpandBitmapMultipleLevels(steps, current, target, &band, true, Origins[index + 1], Origins[index],
                                       band.GetWidth(), band.GetHeight(), records[index], progress, threads);
            if (release)
            {
                Laplacians[index] = TvkMemBitmap();
                // The residual is the source of the first pass and has no pass of its own, so its
                // entry is dropped together with the coarsest band.
                if (i == n - 2)
                    Laplacians[static_cast<std::size_t>(n) - 1] = TvkMemBitmap();
            }
            current = target;
        }
        // Assigned only after the last expand, so a throw from the loop leaves the destination as
        // it was.
        destination = current;
    }
    catch (...)
    {
        // Some bands may already be emptied here, so the rest can no longer be collapsed; without
        // release the lists stay intact for another call.
        if (release)
            Clear();
        throw;
    }
    if (release)
        Clear();
}
