// The bitmap collection's permanent workers: they load sources, fit them into the scaled and
// thumbnail boxes and warp the scaled bitmaps into the preview canvases, one open request at
// a time, and file each result with the collection.
#pragma once

#include "TorxProjectBitmapCollection.h"

// What a warp of image's scaled bitmap into a preview collection's canvas reads of the collection.
struct TorxPreviewWarpInputs
{
    TvkMemBitmap scaled;
    bool uncropped = false;
    int canvasWidth = 0;
    int canvasHeight = 0;
    TorxProject* project = nullptr;
};

class TorxBitmapCollectionThreadPool : public TvkThreadPool<TorxBitmapJob>
{
public:
    // Named "Bitmapcollection"; its workers come from TvkThreadPoolBase::CreateThreads.
    explicit TorxBitmapCollectionThreadPool(TorxProjectBitmapCollection& collection);
    ~TorxBitmapCollectionThreadPool() override;

    void GetNextJob(TorxBitmapJob& job, bool* noMoreJobs) override;
    void DoJob(const TorxBitmapJob& job, TvkMultiLevelProgress* progress) override;

    // The job bodies. An input that vanished since the job was chosen ends it with TvkAbort.
    TvkMemBitmap LoadSourceBitmap(TvkMultiLevelProgress* progress, int image, wxString& failure, bool& post);
    TvkMemBitmap ScaleBitmap(int type, int image);
    TvkMemBitmap WarpBitmap(int collection, int image, TvkpbcWarpInfo& info);

    // Under the collection's lock; TvkAbort when the image, its scaled bitmap, the collection
    // or the project has gone.
    static TorxPreviewWarpInputs CopyWarpInputs(TorxProjectBitmapCollection& collection, int collectionIndex,
                                                int image);

private:
    TorxProjectBitmapCollection& m_Collection;
};
