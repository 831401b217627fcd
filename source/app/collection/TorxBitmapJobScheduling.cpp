// Which open request of the bitmap collection a free worker of its pool takes next.
#include "TorxBitmapJobScheduling.h"

#include <algorithm>
#include <tuple>

namespace
{
// The stamp is left out, so a request still matches when it wants another stamp.
bool SameRequest(const TorxBitmapJob& a, const TorxBitmapJob& b)
{
    return a.bitmaptype == b.bitmaptype && a.imageindex == b.imageindex && a.collectionindex == b.collectionindex;
}

// Whether the request for type (image, -1) is open.
bool IsOpen(const std::vector<TorxBitmapJob>& openRequests, int type, int image)
{
    // The stamp 0 is a filler that neither the search nor SameRequest looks at.
    const TorxBitmapJob key{type, image, -1, 0};
    // The binary search needs openRequests sorted by type, image and collection; in another order
    // an open input could be missed and a job started too early.
    const auto found = std::lower_bound(openRequests.begin(), openRequests.end(), key,
                                        [](const TorxBitmapJob& a, const TorxBitmapJob& b) {
                                            return std::tie(a.bitmaptype, a.imageindex, a.collectionindex) <
                                                   std::tie(b.bitmaptype, b.imageindex, b.collectionindex);
                                        });
    return found != openRequests.end() && SameRequest(*found, key);
}

// Takes the request with the oldest warp, so the preview's images are refreshed in turn. An image
// without a present warp has time 0 from the collection and goes first: of times 500, 0 and 300,
// the second is chosen. On equal times the earlier request stays.
std::optional<TorxBitmapJob> ChooseWarpedJob(const std::vector<TorxBitmapJob>& openRequests,
                                             const std::set<TorxBitmapJob>& running,
                                             const std::function<std::int64_t(int, int)>& warpTime)
{
    std::optional<TorxBitmapJob> chosen;
    std::int64_t chosenTime = 0;
    for (const TorxBitmapJob& request : openRequests)
    {
        // While the image's type 1 request is open, the bitmap this warp would read is still to be
        // replaced.
        if (request.bitmaptype != 3 || IsOpen(openRequests, 1, request.imageindex))
            continue;
        const std::int64_t time = warpTime(request.collectionindex, request.imageindex);
        if ((!chosen || time < chosenTime) && !running.contains(request))
        {
            chosen = request;
            chosenTime = time;
        }
    }
    return chosen;
}

// The first request of the type whose input is not requested itself (inputType < 0: none).
std::optional<TorxBitmapJob> ChooseFirstJob(const std::vector<TorxBitmapJob>& openRequests,
                                            const std::set<TorxBitmapJob>& running, int type, int inputType)
{
    for (const TorxBitmapJob& request : openRequests)
        if (request.bitmaptype == type && !(inputType >= 0 && IsOpen(openRequests, inputType, request.imageindex)) &&
            !running.contains(request))
            return request;
    return std::nullopt;
}
}

// Tries types 3, 2, 1 and 0 in that order, so work on bitmaps already made comes before loading
// another source. An image with all four open still starts at 0, as each later type waits for its
// input. With neither flag set, type 3 requests stay open and unchosen.
TorxBitmapJobChoice ChooseBitmapJob(const std::vector<TorxBitmapJob>& openRequests,
                                    const std::set<TorxBitmapJob>& running, bool previewEnabled,
                                    bool refreshRequested,
                                    const std::function<std::int64_t(int collection, int image)>& warpTime)
{
    TorxBitmapJobChoice choice;
    if (previewEnabled || refreshRequested)
    {
        choice.job = ChooseWarpedJob(openRequests, running, warpTime);
        if (choice.job)
            return choice;
    }
    choice.refreshComplete = !previewEnabled && refreshRequested;
    choice.job = ChooseFirstJob(openRequests, running, 2, 1);
    if (!choice.job)
        choice.job = ChooseFirstJob(openRequests, running, 1, 0);
    if (!choice.job)
        choice.job = ChooseFirstJob(openRequests, running, 0, -1);
    return choice;
}
