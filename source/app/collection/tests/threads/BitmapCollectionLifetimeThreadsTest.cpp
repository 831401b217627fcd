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
// Runs the bitmap collection with worker pools whose jobs are test lambdas, so that threads
// overlap without real image work. UpdateSlot requests a bitmap by stamp, a worker passes the job
// to the lambda, and StoreJobResult hands the result back while the test detaches, destroys or
// edits the collection. Latches force the overlap in the first and last tests, while the middle
// one relies on many rounds.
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
        // Both latches are declared before the collection, so they outlive the workers that use
        // them.
        std::latch started(1);
        std::latch release(1);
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
        // Ending the collection can wait for its worker, which is held until the release below.
        // Done on this thread, it would never reach that release.
        std::thread ending([&]() {
            if (destroy)
                bitmaps.reset();
            else
                bitmaps->Detach();
        });
        // Nothing orders this against the ending thread, so the job may store its result before or
        // after the detaching begins.
        release.count_down();
        ending.join();
        if (!destroy)
        {
            EXPECT_EQ(bitmaps->GetNumImages(), 0);
            EXPECT_EQ(bitmaps->GetProject(), nullptr);
            EXPECT_TRUE(TvkpbcCollectionInternals(*bitmaps).CachedStamps().empty()) << "the late result is purged";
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
            // Stamps repeat over the rounds, so a slot can ask again for one requested earlier. In
            // round 1 the four sources all want 1 and the warps want 101 to 104; in round 2 the
            // warps want 102, 103, 104 and 100.
            bitmaps.UpdateSlot({kSource, i, -1}, round % 7, true, false);
            bitmaps.UpdateSlot({TorxProjectBitmapCollection::Warped, i, 0}, 100 + (round + i) % 5, true, false);
        }
        // The count becomes 2 in rounds 50 and 150 and 1 in rounds 100 and 200, so collection 1
        // comes and goes while collection 0 keeps its warps.
        if (round % 50 == 0)
            bitmaps.SetPanoCollectionCount(round % 100 == 0 ? 1 : 2);
        bitmaps.PurgeReleasedBitmaps();
    }
    bitmaps.LoadAllSourceImages(nullptr);
    TvkpbcCollectionInternals(bitmaps).ExpectInvariants(false);
    bitmaps.Detach();
    // Without a stored result the test would pass with no worker ever having competed with the
    // edits.
    EXPECT_GT(stored.load(), 0);
}
// A blend pool that notes whether it is deleted with the collection's lock held: its workers
// take that lock to choose a blend, so deleting it there would wait for them forever.
class LockCheckingBlendPool : public TvkThreadPool<int>
{
public:
    LockCheckingBlendPool(TorxProjectBitmapCollection& collection, std::atomic<int>& deletedUnderLock)
        : m_Collection(collection), m_DeletedUnderLock(deletedUnderLock)
    {
    }
    ~LockCheckingBlendPool() override
    {
        // The destructor runs in the thread that drops the last reference, so asking about this
        // thread shows whether that drop happened under the lock.
        if (TvkpbcCollectionInternals(m_Collection).HeldByThisThread())
            ++m_DeletedUnderLock;
    }
    void DoJob(const int&, TvkMultiLevelProgress*) override {}
    void GetNextJob(int&, bool* noMoreJobs) override { *noMoreJobs = true; }

private:
    TorxProjectBitmapCollection& m_Collection;
    std::atomic<int>& m_DeletedUnderLock;
};

TEST(BitmapCollectionLifetimeThreads, TwoThreadsMakingOneBlendPoolDeleteTheSpareOutsideTheLock)
{
    TorxProject project(false);
    project.AppendImage();
    // Holds each maker until both threads are inside it, which forces two pools to be made. A
    // maker called with the collection's lock held would hang here, as the second thread could not
    // get in.
    std::latch bothMaking(2);
    std::atomic<int> made{0};
    std::atomic<int> deletedUnderLock{0};
    std::atomic<int> restarts{0};
    TvkpbcPoolMakers makers;
    makers.blendPool = [&](TorxProjectBitmapCollection& collection, int) {
        ++made;
        bothMaking.arrive_and_wait();
        return std::make_shared<LockCheckingBlendPool>(collection, deletedUnderLock);
    };
    makers.restartBlendPool = [&](TvkThreadPoolBase&) { ++restarts; };
    auto bitmaps = std::make_unique<TorxProjectBitmapCollection>(makers);
    bitmaps->SetProject(&project);
    bitmaps->SetPanoCollectionCount(2);
    TvkpbcCollectionInternals(*bitmaps).SetBlendMode(1, 1);
    std::thread first([&]() { bitmaps->RestartBlends(1); });
    std::thread second([&]() { bitmaps->RestartBlends(1); });
    first.join();
    second.join();
    EXPECT_EQ(made.load(), 2);
    EXPECT_EQ(restarts.load(), 2) << "both restart the one pool kept";
    // Destroying the collection before the check makes the deletion of the kept pool count as well
    // as that of the spare.
    bitmaps.reset();
    EXPECT_EQ(deletedUnderLock.load(), 0);
}
} // namespace
