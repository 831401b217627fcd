// The one worker of a preview collection that turns its warped bitmaps into its blended
// canvas: a fast blend after every restart, then, when the collection asks for it, the
// high-quality blend, which the next restart cuts short.
#pragma once

#include "TorxPreviewBlends.h"
#include "TorxProjectBitmapCollection.h"

#include <mutex>

class TvkpbcBlendThreadPool : public TvkThreadPool<int>
{
public:
    // Named "混合". Its maker gives it its one worker (CreateThreads(1)) once it is whole: a
    // worker may call into it at once.
    TvkpbcBlendThreadPool(TorxProjectBitmapCollection& collection, int collectionIndex);
    ~TvkpbcBlendThreadPool() override;

    // Aborts a running high-quality blend, asks for both blends and wakes the worker.
    void Restart();

    // Job 0 is the fast blend, job 1 the high-quality blend.
    void GetNextJob(int& job, bool* noMoreJobs) override;
    void DoJob(const int& job, TvkMultiLevelProgress* progress) override;

    void FastBlend(TvkMultiLevelProgress* progress);
    void HighQualityBlend(TvkMultiLevelProgress* progress);
    // The weight map of image's warped bitmap, warped again from its scaled bitmap; TvkAbort when
    // the image, its scaled bitmap or the collection has gone.
    TorxPreviewWeight WarpWeightMap(TvkMultiLevelProgress* progress, int collection, int image);

protected:
    // The restart's abort of the running high-quality blend; a test holds a restart here to
    // let that blend end first.
    virtual void AbortForRestart() { AbortRunningJobs(); }

private:
    // The warped bitmaps present with their warp info, by image; the project's own values of
    // each image are filled in by the caller.
    std::vector<TorxPreviewLayer> PresentLayers(int& canvasWidth, int& canvasHeight, bool& uncropped,
                                                int& excludedImage, TorxProject*& project);
    void StoreBlend(const TvkMemBitmap& blend);

    TorxProjectBitmapCollection& m_Collection;
    const int m_CollectionIndex;
    // Guards the flags below; taken under the pool lock, never around it.
    std::mutex m_FlagLock;
    bool m_FastRequested = false;
    bool m_HighQualityRequested = false;
    bool m_HighQualityRunning = false;
    // A restart's abort is meant for a high-quality blend; when that blend ended first, the abort
    // lands on the fast blend the restart asked for, which must then run again.
    bool m_RestartAbortPending = false;
};
