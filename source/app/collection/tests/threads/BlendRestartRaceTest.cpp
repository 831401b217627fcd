// A restart that finds a high-quality blend running aborts it; when that blend ends first, the
// abort lands on the fast blend the restart asked for. That fast blend must run again, or the
// preview keeps the blend from before the restart. The interleaving is forced with latches.
#include "BitmapCollectionInternals.h"
#include "TorxProject.h"
#include "TorxProjectBitmapCollection.h"
#include "TvkpbcBlendThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

namespace
{
using Collection = TorxProjectBitmapCollection;

// Abort checks of the job's own progress object are due at every step, and an abort sent to the
// worker's progress object is seen at the first of them.
class WorkerAbortProgress : public TvkMultiLevelProgress
{
public:
    explicit WorkerAbortProgress(TvkMultiLevelProgress* worker) : m_Worker(worker) { SetPumpMessages(false); }
    void CheckAbort(bool force = false) override
    {
        m_Worker->CheckAbort(true);
        TvkMultiLevelProgress::CheckAbort(force);
    }

private:
    TvkMultiLevelProgress* m_Worker;
};

// Holds the first high-quality blend, the restart's abort and the fast blend after that
// high-quality blend, each until the test lets it go on.
class LatchedBlendPool : public TvkpbcBlendThreadPool
{
public:
    using TvkpbcBlendThreadPool::TvkpbcBlendThreadPool;
    ~LatchedBlendPool() override { StopThreads(); }

    void DoJob(const int& job, TvkMultiLevelProgress* progress) override
    {
        const bool afterHeld = job == 0 && highQualityHeld.try_wait() && !fastHeld.exchange(true);
        if (job == 1 && !highQualityStarted.try_wait())
        {
            highQualityStarted.count_down();
            highQualityRelease.wait();
        }
        if (afterHeld)
        {
            fastStarted.count_down();
            fastRelease.wait();
            WorkerAbortProgress checked(progress);
            checked.Push();
            TvkpbcBlendThreadPool::DoJob(job, &checked);
            checked.Pop();
        }
        else
        {
            TvkpbcBlendThreadPool::DoJob(job, progress);
        }
        if (job == 1 && !highQualityHeld.try_wait())
            highQualityHeld.count_down();
        else if (job == 0 && highQualityHeld.try_wait())
            ++fastBlendsAfterHeld;
        else if (job == 1)
            laterHighQualityDone.count_down();
    }

    void AbortForRestart() override
    {
        if (abortArmed.exchange(false))
        {
            abortStarted.count_down();
            abortRelease.wait();
        }
        TvkpbcBlendThreadPool::AbortForRestart();
    }

    std::latch highQualityStarted{1};
    std::latch highQualityRelease{1};
    std::latch highQualityHeld{1};
    std::latch fastStarted{1};
    std::latch fastRelease{1};
    std::latch abortStarted{1};
    std::latch abortRelease{1};
    std::latch laterHighQualityDone{1};
    std::atomic<bool> fastHeld{false};
    std::atomic<bool> abortArmed{false};
    std::atomic<int> fastBlendsAfterHeld{0};
};

TEST(BlendRestartRace, AnAbortLandingOnTheRestartsFastBlendRunsItAgain)
{
    // One image whose warped bitmap is present, so the fast blend has a layer to compose; in
    // HDR mode the high-quality blend ends at once.
    TorxProject project(false);
    project.AppendImage();
    project.hdrSettings.enabled = true;
    LatchedBlendPool* pool = nullptr;
    TvkpbcPoolMakers makers;
    makers.blendPool = [&pool](Collection& collection, int index) -> std::shared_ptr<TvkThreadPoolBase> {
        auto made = std::make_shared<LatchedBlendPool>(collection, index);
        made->CreateThreads(1);
        pool = made.get();
        return made;
    };
    makers.restartBlendPool = [](TvkThreadPoolBase& blends) { static_cast<TvkpbcBlendThreadPool&>(blends).Restart(); };
    Collection bitmaps(makers);
    bitmaps.SetProject(&project);
    bitmaps.SetPanoCollectionCount(1);
    TvkpbcCollectionInternals(bitmaps).SetCanvas(0, 40, 20);
    TvkMemBitmap warped;
    warped.SetSizeAndFormat(8, 8, 4, vkpf8BitInt, false);
    warped.Clear();
    bitmaps.UpdateSlot({Collection::Warped, 0, 0}, 77, true, false);
    bitmaps.StoreJobResult({Collection::Warped, 0, 0, 77}, warped);

    // The first fast blend, then the high-quality one, which waits.
    bitmaps.SetPanoCollectionState(0, 2, -1);
    ASSERT_NE(pool, nullptr);
    pool->highQualityStarted.wait();

    // The restart sees it running and is held just before its abort.
    pool->abortArmed = true;
    std::thread restart([pool] { pool->Restart(); });
    pool->abortStarted.wait();
    // The high-quality blend ends first; the worker takes the restart's fast blend.
    pool->highQualityRelease.count_down();
    pool->fastStarted.wait();
    // The abort lands on that fast blend.
    pool->abortRelease.count_down();
    restart.join();
    pool->fastRelease.count_down();

    pool->laterHighQualityDone.wait();
    EXPECT_EQ(pool->fastBlendsAfterHeld.load(), 1) << "the restart's fast blend was lost to its abort";
    bitmaps.Detach();
}
} // namespace
