// The bitmap collection's permanent workers: they load sources, fit them into the scaled and
// thumbnail boxes and warp the scaled bitmaps into the preview canvases, one open request at
// a time, and file each result with the collection.
#pragma once

#include "TorxProjectBitmapCollection.h"

#include <optional>

// What a warp of image's scaled bitmap into a preview collection's canvas reads of the collection.
struct TorxPreviewWarpInputs
{
    TvkMemBitmap scaled;
    bool uncropped = false;
    int canvasWidth = 0;
    int canvasHeight = 0;
    TorxProject* project = nullptr;
};

// What a job made, for the collection to file.
struct TorxBitmapJobResult
{
    TvkMemBitmap bitmap;
    // Why the bitmap is a placeholder or empty; empty for a good result.
    wxString failure;
    TvkpbcWarpInfo info;
};

class TorxBitmapCollectionThreadPool : public TvkThreadPool<TorxBitmapJob>
{
public:
    // Named "Bitmapcollection"; its workers come from TvkThreadPoolBase::CreateThreads.
    explicit TorxBitmapCollectionThreadPool(TorxProjectBitmapCollection& collection);
    ~TorxBitmapCollectionThreadPool() override;

    void GetNextJob(TorxBitmapJob& job, bool* noMoreJobs) override;
    // Makes the job's bitmap, then files it.
    void DoJob(const TorxBitmapJob& job, TvkMultiLevelProgress* progress) override;

    // The two halves of DoJob, which tests run apart to change the collection in between.
    // Nothing when the job's slot wanted another stamp by the time the inputs were read: a
    // later job makes that one. A failure other than TvkAbort is posted and made an empty
    // result.
    std::optional<TorxBitmapJobResult> MakeJobResult(const TorxBitmapJob& job, TvkMultiLevelProgress* progress);
    // Stored only while the job's slot still wants the job's stamp.
    void FileJobResult(const TorxBitmapJob& job, const TorxBitmapJobResult& result);

    // The job bodies. Each reads its inputs in one hold of the locks that guard them, together
    // with the check that the slot still wants the job's stamp, so that the bitmap made is
    // that stamp's even when the stamp is wanted again after an edit and its undo; nothing
    // when it is no longer wanted. An input that vanished since the job was chosen ends it
    // with TvkAbort.
    std::optional<TvkMemBitmap> LoadSourceBitmap(TvkMultiLevelProgress* progress, const TorxBitmapJob& job,
                                                 wxString& failure, bool& post);
    std::optional<TvkMemBitmap> ScaleBitmap(const TorxBitmapJob& job);
    std::optional<TvkMemBitmap> WarpBitmap(const TorxBitmapJob& job, TvkpbcWarpInfo& info);

    // Under the collection's lock; TvkAbort when the image, its scaled bitmap, the collection
    // or the project has gone.
    static TorxPreviewWarpInputs CopyWarpInputs(TorxProjectBitmapCollection& collection, int collectionIndex,
                                                int image);

private:
    // Under the project's read lock: the job is still wanted and the collection's records are
    // those of the project's images.
    bool IsJobWantedOfProject(const TorxBitmapJob& job, const TorxProject& project);

    TorxProjectBitmapCollection& m_Collection;
};
