// The collection's lifetime and lock with pool workers running: detaching and destroying while a
// job is in flight, and slot edits while workers store results.
#include "BitmapCollectionFakePool.h"
#include "TorxProject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

namespace
{
// Runs a bitmap collection with real worker threads and a fake maker that stores small bitmaps.
// One test uses latches to hold a job in flight while another thread detaches or destroys the
// collection; the other edits slots and changes the panorama count while three workers store
// results, then checks the collection's invariants.
constexpr int kSource = TorxProjectBitmapCollection::Source;

TvkMemBitmap SmallBitmap()
{
    TvkMemBitmap bitmap;
    bitmap.SetSizeAndFormat(4, 3, pf24bit, false);
    return bitmap;
}

TEST(BitmapCollectionLifetimeThreads, DetachOrDestroyWhileAJobIsInFlight)
{
    for (const bool destroy : {false, true})
    {
        SCOPED_TRACE(destroy ? "destroy" : "detach");
        TorxProject project(false);
        project.AppendImage();
        std::latch started(1);
        std::latch release(1);
        // Created after the latches its maker captures by reference, so they outlive it.
        auto bitmaps = std::make_unique<TorxProjectBitmapCollection>(
            FakeBitmapPool::Makers([&](TorxProjectBitmapCollection& collection, const TorxBitmapJob& job) {
                started.count_down();
                release.wait();
                collection.StoreJobResult(job, SmallBitmap());
            }));
        bitmaps->SetProject(&project);
        bitmaps->SetNumThreads(1);
        bitmaps->UpdateSlot({kSource, 0, -1}, 9, true, false);
        bitmaps->Start();
        started.wait();
        // Ends on a thread of its own because the maker stays blocked until the release below; an
        // end that waits for the worker would otherwise never return.
        std::thread ending([&]() {
            if (destroy)
                bitmaps.reset();
            else
                bitmaps->Detach();
        });
        release.count_down();
        ending.join();
        if (!destroy)
        {
            EXPECT_EQ(bitmaps->GetNumImages(), 0);
            EXPECT_EQ(bitmaps->GetProject(), nullptr);
            EXPECT_TRUE(TvkpbcCollectionInspector(*bitmaps).CachedStamps().empty()) << "the late result is purged";
        }
    }
}

TEST(BitmapCollectionLifetimeThreads, SlotEditsWhileWorkersStoreKeepTheIndexes)
{
    TorxProject project(false);
    for (int i = 0; i < 4; ++i)
        project.AppendImage();
    std::atomic<int> stored{0};
    TorxProjectBitmapCollection bitmaps(
        FakeBitmapPool::Makers([&](TorxProjectBitmapCollection& collection, const TorxBitmapJob& job) {
            collection.StoreJobResult(job, SmallBitmap());
            ++stored;
        }));
    bitmaps.SetProject(&project);
    bitmaps.SetPanoCollectionCount(1);
    bitmaps.SetNumThreads(3);
    bitmaps.Start();
    for (std::uint32_t round = 1; round <= 200; ++round)
    {
        for (int i = 0; i < 4; ++i)
        {
            bitmaps.UpdateSlot({kSource, i, -1}, round % 7, true, false);
            bitmaps.UpdateSlot({TorxProjectBitmapCollection::Warped, i, 0}, 100 + (round + i) % 5, true, false);
        }
        // Rounds 50 and 150 set two panorama collections, rounds 100 and 200 go back to one, so
        // index 0, which the warped slots use, exists throughout.
        if (round % 50 == 0)
            bitmaps.SetPanoCollectionCount(round % 100 == 0 ? 1 : 2);
        bitmaps.PurgeReleasedBitmaps();
    }
    bitmaps.LoadAllSourceImages(nullptr);
    TvkpbcCollectionInspector(bitmaps).ExpectInvariants(false);
    bitmaps.Detach();
    // How many jobs run depends on timing, so only the fact that some stored a result is checked.
    EXPECT_GT(stored.load(), 0);
}
} // namespace
