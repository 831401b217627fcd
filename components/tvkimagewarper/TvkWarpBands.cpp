// The strips of one warp shared out to the row-band workers, each into bands of its own that
// the calling thread pastes into the destinations.
#include "TvkWarpDriver.h"

#include "TvkMultiLevelProgress.h"
#include "TvkPanoramaWarper.h"
#include "TvkRectPyramid.h"
#include "TvkRowBandWorkers.h"
#include "TvkSharedLevels.h"

#include <algorithm>
#include <deque>
#include <functional>

namespace
{
// Bands rendered before the calling thread pastes them, per thread rendering them: enough to
// even out bands of unequal work, few beside the destinations.
constexpr int kBandsPerThreadAndRound = 4;

// One strip of every job. Made and dropped by the calling thread; the thread that renders the
// strip alone uses its handles meanwhile: a bitmap takes one writer at a time, and the
// handles of a pyramid keep the bracket state of one thread.
struct TvkWarpBand
{
    // Of the jobs' destinations: the calling thread alone touches their records meanwhile.
    std::vector<int> widths;
    std::vector<TvkPixelFormat> formats;
    // Share the levels of the jobs' pyramids; a level the strip needs beyond them is built
    // once into the job's pyramid and shared.
    std::vector<TvkRectPyramid> pyramids;
    std::vector<TvkWarpJob> jobs;
};

void PrepareBand(const std::vector<TvkWarpJob>& jobs, const std::vector<TvkSharedLevels*>& shared,
                 TvkWarpBand& band)
{
    const std::size_t count = jobs.size();
    band.pyramids.assign(count, TvkRectPyramid());
    band.jobs = jobs;
    for (std::size_t j = 0; j < count; ++j)
    {
        band.widths.push_back(jobs[j].destination.GetWidth());
        band.formats.push_back(jobs[j].destination.GetPixelFormat());
        band.pyramids[j] = *jobs[j].sourcePyramid;
        band.jobs[j].sourcePyramid = &band.pyramids[j];
        band.jobs[j].sharedLevels = shared[j];
        band.jobs[j].destination = TvkMemBitmap();
    }
}
}

void WarpImagesInBands(TvkMultiLevelProgress* progress, const TvkWarpImageParams& panorama,
                       const TvkWarpImageParams& source, int step, int helpers, std::vector<TvkWarpJob>& jobs)
{
    if (jobs.empty())
        return;
    const int width = jobs.front().destination.GetWidth();
    const int height = jobs.front().destination.GetHeight();
    const int stripRows = WarpStripRows(width, step);
    const int strips = WarpStripCount(height, stripRows);
    if (helpers <= 0 || strips < 2 || width <= 0)
    {
        WarpImages(progress, panorama, source, step, jobs);
        return;
    }
    const int round = std::min(strips, kBandsPerThreadAndRound * (helpers + 1));
    // One a slot: a thread's strips reuse its coordinate planes.
    std::vector<TvkPanoramaWarper> warpers(static_cast<std::size_t>(helpers) + 1);
    // One a pyramid: jobs may sample the same one.
    std::deque<TvkSharedLevels> levels;
    std::vector<TvkSharedLevels*> shared;
    for (std::size_t j = 0; j < jobs.size(); ++j)
    {
        const auto same = [&](const TvkWarpJob& other) { return other.sourcePyramid == jobs[j].sourcePyramid; };
        const auto first = static_cast<std::size_t>(std::find_if(jobs.begin(), jobs.end(), same) - jobs.begin());
        if (first == j)
            levels.emplace_back(*jobs[j].sourcePyramid);
        shared.push_back(first == j ? &levels.back() : shared[first]);
    }
    TvkProgressLevelScope level(progress, strips);
    for (int start = 0; start < strips; start += round)
    {
        const int count = std::min(round, strips - start);
        std::vector<TvkWarpBand> bands(static_cast<std::size_t>(count));
        for (TvkWarpBand& band : bands)
            PrepareBand(jobs, shared, band);
        const std::function<void(int inRound, int slot)> renderBand = [&](int inRound, int slot) {
            const int strip = start + inRound;
            if (slot == 0)
                level.StepToItem(strip);
            TvkWarpBand& band = bands[static_cast<std::size_t>(inRound)];
            const int first = strip * stripRows;
            const int rows = std::min(height, first + stripRows) - first;
            for (std::size_t j = 0; j < jobs.size(); ++j)
                band.jobs[j].destination.SetSizeAndFormat(band.widths[j], rows, band.formats[j], false);
            WarpImageStrips(nullptr, panorama, source, step, height, strip, strip + 1,
                            warpers[static_cast<std::size_t>(slot)], band.jobs);
        };
        TvkRowBandWorkers::Shared().RunInSlots(count, helpers, renderBand);
        for (int inRound = 0; inRound < count; ++inRound)
        {
            TvkWarpBand& band = bands[static_cast<std::size_t>(inRound)];
            for (std::size_t j = 0; j < jobs.size(); ++j)
            {
                TvkMemBitmap& rendered = band.jobs[j].destination;
                jobs[j].destination.PasteRect(rendered, TvkRect{0, 0, rendered.GetWidth(), rendered.GetHeight()}, 0,
                                              (start + inRound) * stripRows, false);
                // Frees the band before the next round.
                rendered = TvkMemBitmap();
            }
        }
    }
}
