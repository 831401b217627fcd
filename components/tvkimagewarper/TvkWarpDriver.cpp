// The warp driver: strips of source coordinates shared by every job, then coverage, crop mask
// and rows of each job.
#include "TvkWarpDriver.h"

#include "TvkPanoramaWarper.h"
#include "TvkPixelSphereTransforms.h"
#include "TvkWarpProgress.h"

#include <algorithm>
#include <climits>

namespace
{
// Warps one source image into several destinations by cutting the panorama area into horizontal
// strips. For each strip the warper's planes are filled with source coordinates once, and every
// job then reuses them for its coverage and pixels. WarpImages runs all strips into full-size
// destinations, while WarpImageStrips runs a range into a band; both rely on WarpStripRows giving
// the same strip height for the same width and step.
constexpr std::int64_t kStripCoordinateBytes = 2097152;
}

int WarpStripRows(int width, int step)
{
    step = std::max(1, step);
    // Counts 8 bytes of coordinates per pixel, then rounds the rows that fit to the nearest
    // multiple of step. Width 4000 and step 8: 2097152 / 32000 = 65, (65 + 4) / 8 = 8, so 8 * 8 +
    // 1 = 65 rows. Very wide areas still get step + 1 rows and exceed the budget.
    const std::int64_t fitting = kStripCoordinateBytes / (8 * std::int64_t{std::max(1, width)});
    // A step near INT_MAX would wrap the count negative and drop every strip.
    const std::int64_t rows = step * std::max<std::int64_t>(1, (fitting + step / 2) / step) + 1;
    return static_cast<int>(std::min<std::int64_t>(rows, INT_MAX));
}

int WarpStripCount(int height, int stripRows)
{
    // With 65 rows per strip, height 130 gives 129 / 65 + 1 = 2 strips and 131 gives 3.
    return std::max(1, (height - 1) / std::max(1, stripRows) + 1);
}

namespace
{
// Warp strips [firstStrip, endStrip) of a width x height panorama area into every job's
// destination, whose row 0 shows panorama row destinationRow0.
void WarpStrips(TvkMultiLevelProgress* progress, const TvkWarpImageParams& panorama,
                const TvkWarpImageParams& source, int step, int width, int height, int firstStrip, int endStrip,
                int destinationRow0, TvkPanoramaWarper& warper, std::vector<TvkWarpJob>& jobs)
{
    step = std::max(1, step);
    TvkPixelToSphere<float> toSphere;
    toSphere.Init(panorama);
    TvkSphereToPixel<float> toSource;
    toSource.Init(source);
    const int stripRows = WarpStripRows(width, step);
    const int jobCount = static_cast<int>(jobs.size());

    TvkWarpProgressLevel call(progress);
    for (int l = firstStrip; l < endStrip; ++l)
    {
        call.StepToItem(l - firstStrip, endStrip - firstStrip);
        const int first = l * stripRows;
        const int rows = std::min(height, first + stripRows) - first;
        if (rows <= 0)
            continue;
        // Coordinates are computed for panorama row first, but pixels land relative to the
        // destination's own top: a band starting at row 130 takes the strip of row 195 at its row
        // 65.
        const int destinationY = first - destinationRow0;
        TvkWarpProgressLevel strip(progress);
        warper.SetSize(width, rows);
        strip.StepTo(21);
        warper.ComputeSourceCoordinates(progress, toSphere, toSource, step, 0, first);
        strip.StepTo(101);
        TvkWarpProgressLevel all(progress);
        for (int j = 0; j < jobCount; ++j)
        {
            all.StepToItem(j, jobCount);
            TvkWarpJob& job = jobs[j];
            TvkWarpProgressLevel one(progress);
            one.StepTo(19);
            warper.WriteCoverage(progress, source, job.destination, TvkRect{0, 0, width, rows}, 0, destinationY);
            one.StepTo(21);
            TvkPanoramaWarper::MaskCircularCrop(progress, panorama, job.destination, 0, destinationY, width, rows,
                                                destinationRow0);
            one.StepTo(101);
            warper.RenderRows(progress, 0, 0, width, rows, 0, destinationY, true, job);
        }
    }
}
}

void WarpImages(TvkMultiLevelProgress* progress, const TvkWarpImageParams& panorama,
                const TvkWarpImageParams& source, int step, std::vector<TvkWarpJob>& jobs)
{
    if (jobs.empty())
        return;
    const int width = jobs.front().destination.GetWidth();
    const int height = jobs.front().destination.GetHeight();
    if (width <= 0 || height <= 0)
        return;
    const int strips = WarpStripCount(height, WarpStripRows(width, step));
    TvkPanoramaWarper warper;
    WarpStrips(progress, panorama, source, step, width, height, 0, strips, 0, warper, jobs);
}

void WarpImageStrips(TvkMultiLevelProgress* progress, const TvkWarpImageParams& panorama,
                     const TvkWarpImageParams& source, int step, int height, int firstStrip, int endStrip,
                     TvkPanoramaWarper& warper, std::vector<TvkWarpJob>& jobs)
{
    // The height is that of the whole panorama area, not of the band, because strips are numbered
    // from its top and the last one is cut off there. The band must have the area's full width, or
    // WarpStripRows would place the strips elsewhere.
    if (jobs.empty())
        return;
    const int width = jobs.front().destination.GetWidth();
    if (width <= 0 || height <= 0 || firstStrip >= endStrip)
        return;
    WarpStrips(progress, panorama, source, step, width, height, firstStrip, endStrip,
               firstStrip * WarpStripRows(width, step), warper, jobs);
}

void WarpImage(TvkMultiLevelProgress* progress, const TvkWarpImageParams& panorama, const TvkWarpImageParams& source,
               int step, const TvkWarpJob& job)
{
    // The vector holds a copy of the job; the caller finds the result in the destination's pixels,
    // not in the job object.
    std::vector<TvkWarpJob> jobs{job};
    WarpImages(progress, panorama, source, step, jobs);
}
