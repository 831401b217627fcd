// The row bands of a level pass on the parked workers.
#include "TvkPyramidRowBands.h"

#include "TvkRowBandWorkers.h"

#include <algorithm>

void RunRowBands(int count, int bandSteps, std::int64_t stepBytes, int threads,
                 const std::function<void(int first, int end)>& prepare,
                 const std::function<void(int first, int end)>& band)
{
    bandSteps = std::max(bandSteps, 1);
    const int workers = std::max(threads, 1);
    // Whole bands, as many as the bytes allow; one slab for a level of ordinary size, so the
    // workers wake once per pass and share its bands as they finish them.
    const std::int64_t fitting = kRowBandWorkerBytes * workers / std::max<std::int64_t>(stepBytes, 1);
    const int slabSteps = fitting >= count
                              ? std::max(count, 1)
                              : static_cast<int>(std::max<std::int64_t>(fitting / bandSteps, 1)) * bandSteps;
    int slabFirst = 0;
    const std::function<void(int job)> job = [&](int index) {
        const int first = slabFirst + index * bandSteps;
        band(first, std::min({first + bandSteps, slabFirst + slabSteps, count}));
    };
    for (; slabFirst < count; slabFirst += slabSteps)
    {
        const int slabEnd = std::min(slabFirst + slabSteps, count);
        prepare(slabFirst, slabEnd);
        const int bands = (slabEnd - slabFirst + bandSteps - 1) / bandSteps;
        if (workers == 1 || bands == 1)
        {
            band(slabFirst, slabEnd);
            continue;
        }
        // The calling thread takes bands too.
        TvkRowBandWorkers::Shared().Run(bands, std::min(workers, bands) - 1, job);
    }
}
