// The order in which the bitmap pool's workers take the collection's open requests.
#include "TorxBitmapJobScheduling.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

namespace
{
using Job = TorxBitmapJob;

// Runs ChooseBitmapJob over a table of open and running jobs and checks both parts of its answer:
// the chosen job and whether a requested refresh is complete. Each row brings its own warp times,
// which reach the chooser through a callback, so no collection or worker thread is needed. Jobs
// are compared as the text Describe makes of them, so a mismatch prints all four fields, and an
// empty choice reads as "none". A second test pins down the order of the jobs themselves, on which
// the std::set of running jobs depends.
std::string Describe(const std::optional<Job>& job)
{
    if (!job)
        return "none";
    return "{" + std::to_string(job->bitmaptype) + ", " + std::to_string(job->imageindex) + ", " +
           std::to_string(job->collectionindex) + ", " + std::to_string(job->stamp) + "}";
}

// The rows fill this by position. The two neighbouring flags have the same type, so swapping them
// would still compile and test something else.
struct SchedulingCase
{
    const char* what;
    // Every row lists its open jobs in ascending job order, so the tie cases say nothing about an
    // unsorted list.
    std::vector<Job> open;
    // A running job blocks an open one only if all four fields match: with stamp 4 running, the
    // open job with stamp 5 is still chosen.
    std::set<Job> running;
    bool previewEnabled;
    bool refreshRequested;
    // (collection, image) -> warp time; missing slots were never warped.
    std::map<std::pair<int, int>, std::int64_t> warpTimes;
    std::optional<Job> expected;
    bool refreshComplete;
};

std::vector<SchedulingCase> SchedulingCases()
{
    // Warp times compete as plain numbers: with 300, 100 and 200 for images 0 to 2, image 1 wins.
    // A job that cannot start drops out before that, so an image whose scaled bitmap is still open
    // loses to one warped at 90, although it was never warped itself.
    return {
        {"disabled preview leaves warped requests open", {{3, 0, 1, 9}}, {}, false, false, {}, std::nullopt, false},
        {"disabled preview still makes thumbnails", {{2, 0, -1, 4}, {3, 0, 1, 9}}, {}, false, false, {},
         Job{2, 0, -1, 4}, false},
        {"a refresh warps although the preview is disabled", {{2, 0, -1, 4}, {3, 0, 1, 9}}, {}, false, true, {},
         Job{3, 0, 1, 9}, false},
        {"a refresh is complete once no warp can be chosen", {{2, 0, -1, 4}, {3, 0, 1, 9}}, {{3, 0, 1, 9}}, false,
         true, {}, Job{2, 0, -1, 4}, true},
        {"a refresh with nothing left to do is complete", {}, {}, false, true, {}, std::nullopt, true},
        {"an enabled preview never completes a refresh", {{2, 0, -1, 4}}, {}, true, true, {}, Job{2, 0, -1, 4},
         false},
        {"never warped goes before warped earlier", {{3, 0, 1, 5}, {3, 1, 1, 6}}, {}, true, false,
         {{{1, 0}, 500}}, Job{3, 1, 1, 6}, false},
        {"warped longest ago goes first", {{3, 0, 0, 5}, {3, 1, 0, 6}, {3, 2, 0, 7}}, {}, true, false,
         {{{0, 0}, 300}, {{0, 1}, 100}, {{0, 2}, 200}}, Job{3, 1, 0, 6}, false},
        {"equal times keep the lowest image", {{3, 0, 1, 5}, {3, 1, 0, 6}}, {}, true, false,
         {{{1, 0}, 7}, {{0, 1}, 7}}, Job{3, 0, 1, 5}, false},
        {"equal times keep the lowest collection", {{3, 2, 0, 5}, {3, 2, 1, 6}}, {}, true, false,
         {{{0, 2}, 7}, {{1, 2}, 7}}, Job{3, 2, 0, 5}, false},
        {"times compare as signed numbers", {{3, 0, 0, 5}, {3, 1, 0, 6}}, {}, true, false,
         {{{0, 0}, 1}, {{0, 1}, -1}}, Job{3, 1, 0, 6}, false},
        {"a running warp is skipped", {{3, 0, 1, 5}, {3, 1, 1, 6}}, {{3, 0, 1, 5}}, true, false, {{{1, 1}, 50}},
         Job{3, 1, 1, 6}, false},
        {"a running warp never replaces the chosen one", {{3, 0, 0, 5}, {3, 1, 0, 6}}, {{3, 1, 0, 6}}, true, false,
         {{{0, 0}, 10}, {{0, 1}, 1}}, Job{3, 0, 0, 5}, false},
        {"a job running for another stamp is no reason to wait", {{3, 0, 0, 5}}, {{3, 0, 0, 4}}, true, false, {},
         Job{3, 0, 0, 5}, false},
        {"a warp waits for the image's scaled bitmap", {{1, 0, -1, 2}, {3, 0, 0, 5}, {3, 1, 0, 6}}, {}, true, false,
         {{{0, 1}, 90}}, Job{3, 1, 0, 6}, false},
        {"a thumbnail waits for the image's scaled bitmap", {{1, 0, -1, 2}, {2, 0, -1, 3}}, {}, true, false, {},
         Job{1, 0, -1, 2}, false},
        {"another image's thumbnail does not wait", {{1, 1, -1, 2}, {2, 0, -1, 3}, {2, 1, -1, 4}}, {}, true, false,
         {}, Job{2, 0, -1, 3}, false},
        {"a scaled bitmap waits for its source", {{0, 0, -1, 1}, {1, 0, -1, 2}}, {}, true, false, {},
         Job{0, 0, -1, 1}, false},
        {"thumbnails before scaled bitmaps before sources", {{0, 2, -1, 1}, {1, 1, -1, 2}, {2, 0, -1, 3}}, {}, true,
         false, {}, Job{2, 0, -1, 3}, false},
        {"scaled bitmaps before sources", {{0, 2, -1, 1}, {1, 1, -1, 2}}, {}, true, false, {}, Job{1, 1, -1, 2},
         false},
        {"the first source in image order", {{0, 1, -1, 1}, {0, 3, -1, 2}}, {}, true, false, {}, Job{0, 1, -1, 1},
         false},
        {"a running source is skipped", {{0, 1, -1, 1}, {0, 3, -1, 2}}, {{0, 1, -1, 1}}, true, false, {},
         Job{0, 3, -1, 2}, false},
        {"everything running: nothing to do", {{0, 1, -1, 1}}, {{0, 1, -1, 1}}, true, false, {}, std::nullopt,
         false},
    };
}

TEST(BitmapJobScheduling, ChoosesByTypeTimeAndRequestOrder)
{
    for (const SchedulingCase& c : SchedulingCases())
    {
        SCOPED_TRACE(c.what);
        int calls = 0;
        // Counts its calls, so the test can also tell when the chooser asks for no time at all.
        const auto warpTime = [&](int collection, int image) -> std::int64_t {
            ++calls;
            const auto found = c.warpTimes.find({collection, image});
            // A slot without an entry reads as 0, which puts it before one warped at 500.
            return found == c.warpTimes.end() ? 0 : found->second;
        };
        const TorxBitmapJobChoice choice =
            ChooseBitmapJob(c.open, c.running, c.previewEnabled, c.refreshRequested, warpTime);
        EXPECT_EQ(Describe(choice.job), Describe(c.expected));
        EXPECT_EQ(choice.refreshComplete, c.refreshComplete);
        if (!c.previewEnabled && !c.refreshRequested)
        {
            EXPECT_EQ(calls, 0) << "no warp time is read while warps are off";
        }
    }
}

TEST(BitmapJobScheduling, JobsOrderSignedFieldsThenUnsignedStamp)
{
    // A default job has image and collection -1, not 0, so it cannot be mistaken for a job of the
    // first image.
    const Job none;
    EXPECT_EQ(Describe(none), "{0, -1, -1, 0}");
    // The -1 entries would sort last if the indices were compared unsigned, and 0x80000000 would
    // sort before 0 if the stamp were compared signed.
    const std::vector<Job> ascending{{0, -1, -1, 0}, {0, 0, -1, 0},          {0, 0, 0, 0},
                                     {0, 0, 0, 1},   {0, 0, 0, 0x80000000u}, {1, -1, -1, 0},
                                     {3, 0, 1, 0}};
    for (std::size_t i = 0; i + 1 < ascending.size(); ++i)
    {
        EXPECT_LT(ascending[i], ascending[i + 1]) << Describe(ascending[i]) << " < " << Describe(ascending[i + 1]);
        // The reverse comparison must fail too, since std::set needs a strict order.
        EXPECT_FALSE(ascending[i + 1] < ascending[i]);
    }
    EXPECT_EQ((Job{3, 0, 1, 7}), (Job{3, 0, 1, 7}));
    EXPECT_NE((Job{3, 0, 1, 7}), (Job{3, 0, 1, 8}));
}
}
