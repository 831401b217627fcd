// The statistics while the project changes on the test's thread and the collection's workers
// store previews, and the worker stopped while it runs a pass.
#include "BitmapCollectionFakePool.h"
#include "ProjectStatsTestSupport.h"

#include <condition_variable>
#include <mutex>

namespace
{
using statstest::OpaquePreview;
using statstest::StatsFixture;

constexpr int kImages = 4;

// Warps image i of the main preview into a 40 x 20 preview at (30 i, 0): neighbours share a
// quarter of their pixels. Other bitmaps are a pixel each.
void MakeBitmap(TorxProjectBitmapCollection& collection, const TorxBitmapJob& job)
{
    if (job.bitmaptype == statstest::kWarped && job.collectionindex == 1)
    {
        TvkpbcCollectionInternals(collection).SetWarpInfo(job.stamp, {30 * job.imageindex, 0, 0, 0, 0, 1});
        collection.StoreJobResult(job, OpaquePreview(40, 20));
        return;
    }
    TvkMemBitmap pixel;
    pixel.SetSizeAndFormat(1, 1, pf24bit, false);
    collection.StoreJobResult(job, pixel);
}

TEST(ProjectStatsThreads, EventsFromBothSidesEndInTheirResults)
{
    StatsFixture f(kImages, FakeBitmapPool::Makers(MakeBitmap));
    // Images alike share one warped bitmap, and with it one place.
    for (int i = 0; i < kImages; ++i)
        f.previewProject.images[i]->yaw = 10 * i;
    f.bitmaps.Update(-1, true);
    f.Start();
    f.bitmaps.SetBitmapSize(TorxProjectBitmapCollection::Warped, 1, 200, 100);
    f.bitmaps.Start();
    int points = 0;
    for (int round = 0; round < 20; ++round)
    {
        TorxControlPoint point;
        point.image1 = round % kImages;
        point.image2 = (round + 1) % kImages;
        point.distance = round;
        f.project.AddControlPoint(&point);
        ++points;
        // Whatever the worker got to so far, never more than there is.
        EXPECT_LE(f.stats->GetControlPointCount(0, 1, false), points);
        EXPECT_LE(f.Pairs().size(), std::size_t(kImages - 1));
        std::vector<std::vector<int>> groups;
        f.stats->GetImageGroups(groups);
        EXPECT_LE(groups.size(), std::size_t(kImages));
    }
    const std::vector<TorxImagePair> neighbours = {{0, 1}, {1, 2}, {2, 3}};
    const auto final = [&] {
        return f.Pairs() == neighbours && f.stats->GetControlPointCount(0, 1, false) == 5 &&
               f.stats->GetMaxControlPointDistance() == 19;
    };
    // Each unfinished result still has a pass to come.
    while (!final())
        f.AwaitPass();
    f.stats->Stop();
    f.stats->Stop();
    f.project.NotifyStructureChanged(5, -1, 0);
    EXPECT_TRUE(final()) << "stopped statistics keep their last results";
}

TEST(ProjectStatsThreads, StopEndsAPassInItsPause)
{
    StatsFixture f(2);
    f.clock.HoldWaits();
    f.AddPoint(0, 1, 0, 2);
    f.StartAndRunFirstPass();
    f.project.NotifyStructureChanged(8, 0, 0);
    f.stats->Stop();
    f.stats->Stop();
    EXPECT_EQ(f.clock.GetWaits(), 0) << "the held pause ended by the stop";
    EXPECT_EQ(f.stats->GetMaxControlPointDistance(), 2);
}
}
