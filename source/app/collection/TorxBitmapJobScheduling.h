// Which open request of the bitmap collection a free worker of its pool takes next.
#pragma once

#include "TorxProjectBitmapCollection.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <vector>

struct TorxBitmapJobChoice
{
    // Empty when no request can be worked on now.
    std::optional<TorxBitmapJob> job;
    // The preview is disabled, a refresh was requested and no warped job could be chosen:
    // the refresh is complete.
    bool refreshComplete = false;
};

// openRequests: one job per open request, in request order (type, image, collection), each
// with its slot's wanted stamp. running: the jobs the pool's workers run now; a candidate
// equal to one of them is skipped. warpTime(collection, image): when the present warped
// bitmap of that slot was warped, 0 when never.
//
// Warped jobs go first (only while the preview is enabled or a refresh is requested), the
// one warped longest ago before the others, ties in request order; then thumbnails, scaled
// bitmaps and sources, each in request order. A job whose input is itself still requested
// waits: a warp or thumbnail for the image's scaled bitmap, a scaled bitmap for its source.
TorxBitmapJobChoice ChooseBitmapJob(const std::vector<TorxBitmapJob>& openRequests,
                                    const std::set<TorxBitmapJob>& running, bool previewEnabled,
                                    bool refreshRequested,
                                    const std::function<std::int64_t(int collection, int image)>& warpTime);
