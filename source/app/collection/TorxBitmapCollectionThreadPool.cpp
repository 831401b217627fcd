// The bitmap collection's permanent workers.
#include "TorxBitmapCollectionThreadPool.h"

#include "PosixClock.h"
#include "TorxBitmapJobScheduling.h"
#include "TorxPreviewBitmaps.h"
#include "TorxProject.h"
#include "TvkException.h"

namespace
{
using Lock = TorxProjectBitmapCollection::Lock;
}

TorxBitmapCollectionThreadPool::TorxBitmapCollectionThreadPool(TorxProjectBitmapCollection& collection)
    : m_Collection(collection)
{
    SetPoolName("Bitmapcollection");
}

TorxBitmapCollectionThreadPool::~TorxBitmapCollectionThreadPool()
{
    StopThreads();
}

void TorxBitmapCollectionThreadPool::GetNextJob(TorxBitmapJob& job, bool* noMoreJobs)
{
    std::vector<TorxBitmapJob> active;
    GetActiveJobs(active);
    const std::set<TorxBitmapJob> running(active.begin(), active.end());
    Lock lock(m_Collection);
    std::vector<TorxBitmapJob> open;
    for (const TvkpbcRequestKey& key : m_Collection.m_Requests)
        if (const TvkpbcSlot* slot = m_Collection.GetSlot(key))
            open.push_back({key.type, key.image, key.collection, slot->wantedStamp});
    const TorxBitmapJobChoice choice =
        ChooseBitmapJob(open, running, m_Collection.m_PreviewEnabled, m_Collection.m_PreviewRefreshRequested,
                        [this](int collection, int image) { return m_Collection.GetWarpTime(collection, image); });
    if (choice.refreshComplete)
    {
        m_Collection.m_PreviewRefreshRequested = false;
        m_Collection.PostPreviewRefresh();
    }
    *noMoreJobs = !choice.job;
    if (choice.job)
        job = *choice.job;
}

void TorxBitmapCollectionThreadPool::DoJob(const TorxBitmapJob& job, TvkMultiLevelProgress* progress)
{
    if (const std::optional<TorxBitmapJobResult> result = MakeJobResult(job, progress))
        FileJobResult(job, *result);
}

std::optional<TorxBitmapJobResult> TorxBitmapCollectionThreadPool::MakeJobResult(const TorxBitmapJob& job,
                                                                                 TvkMultiLevelProgress* progress)
{
    // Monotonic: a step of the wall clock must not reorder the warps.
    TorxBitmapJobResult result;
    result.info.time = static_cast<std::int64_t>(platform::MonotonicMilliseconds());
    bool post = false;
    try
    {
        std::optional<TvkMemBitmap> bitmap;
        if (job.bitmaptype == TorxProjectBitmapCollection::Source)
            bitmap = LoadSourceBitmap(progress, job, result.failure, post);
        else if (job.bitmaptype == TorxProjectBitmapCollection::Warped)
            bitmap = WarpBitmap(job, result.info);
        else
            bitmap = ScaleBitmap(job);
        if (!bitmap)
            return std::nullopt;
        result.bitmap = *bitmap;
    }
    catch (const TvkAbort&)
    {
        throw;
    }
    catch (...)
    {
        result.failure = DescribePreviewFailure(std::current_exception());
        post = true;
        result.bitmap = TvkMemBitmap();
    }
    if (post)
        m_Collection.PostError(result.failure);
    return result;
}

void TorxBitmapCollectionThreadPool::FileJobResult(const TorxBitmapJob& job, const TorxBitmapJobResult& result)
{
    Lock lock(m_Collection);
    // A slot satisfied meanwhile keeps what it has. One that wants another stamp now does not
    // take this result either: its inputs changed while the job ran (a rewritten file, a new
    // box, an edit), and the old pixels would be shown as if current until the new job ends.
    if (!m_Collection.IsJobWanted(job))
        return;
    m_Collection.StoreJobResult(job, result.bitmap, result.failure);
    if (job.bitmaptype == TorxProjectBitmapCollection::Warped)
        m_Collection.m_WarpInfo[job.stamp] = result.info;
}

bool TorxBitmapCollectionThreadPool::IsJobWantedOfProject(const TorxBitmapJob& job, const TorxProject& project)
{
    // An image inserted, removed or swapped is told to the collection only after the project's
    // write lock is let go: until that update the images have moved under unchanged stamps, and
    // the job's index may name another image. The job is chosen again meanwhile, for as long as
    // the notifying thread takes to reach the update.
    Lock lock(m_Collection);
    return m_Collection.m_Project == &project &&
           project.GetImageCount() == static_cast<int>(m_Collection.m_ImageRecords.size()) &&
           m_Collection.IsJobWanted(job) &&
           m_Collection.m_ImageRecords[job.imageindex].image == project.images[job.imageindex].get();
}

std::optional<TvkMemBitmap> TorxBitmapCollectionThreadPool::LoadSourceBitmap(TvkMultiLevelProgress* progress,
                                                                            const TorxBitmapJob& job,
                                                                            wxString& failure, bool& post)
{
    bool load16BitAs8Bit = false;
    TorxProject* project = nullptr;
    {
        Lock lock(m_Collection);
        load16BitAs8Bit = m_Collection.m_Load16BitAs8Bit;
        project = m_Collection.m_Project;
    }
    if (!project)
        throw TvkAbort();
    wxString fileName;
    int width = 0, height = 0;
    bool honorExifOrientation = true;
    {
        TbqReadLocker read(project);
        if (!IsJobWantedOfProject(job, *project))
            return std::nullopt;
        const TorxImage& record = *project->images[job.imageindex];
        fileName = record.fileName.Get();
        width = record.width;
        height = record.height;
        honorExifOrientation = project->honorExifOrientation;
    }
    TorxPreviewSource source =
        LoadPreviewSource(progress, fileName, width, height, load16BitAs8Bit, honorExifOrientation);
    failure = source.failure;
    post = source.post;
    return source.bitmap;
}

std::optional<TvkMemBitmap> TorxBitmapCollectionThreadPool::ScaleBitmap(const TorxBitmapJob& job)
{
    TvkMemBitmap input;
    int boxWidth = 0, boxHeight = 0;
    {
        // A box changes in one hold of this lock with the stamps made from it: read while the
        // slot still wants the job's stamp, it is that stamp's box.
        Lock lock(m_Collection);
        if (!m_Collection.IsJobWanted(job))
            return std::nullopt;
        const bool thumbnail = job.bitmaptype == TorxProjectBitmapCollection::Thumbnail;
        const TvkpbcSlot& slot = m_Collection.m_ImageRecords[job.imageindex].slots[thumbnail ? 1 : 0];
        const auto cached = m_Collection.m_Cache.find(slot.presentStamp);
        if (!slot.present || cached == m_Collection.m_Cache.end())
            throw TvkAbort();
        input = cached->second;
        boxWidth = thumbnail ? m_Collection.m_ThumbnailWidth : m_Collection.m_ScaledWidth;
        boxHeight = thumbnail ? m_Collection.m_ThumbnailHeight : m_Collection.m_ScaledHeight;
    }
    return FitIntoBox(input, boxWidth, boxHeight);
}

TorxPreviewWarpInputs TorxBitmapCollectionThreadPool::CopyWarpInputs(TorxProjectBitmapCollection& collection,
                                                                     int collectionIndex, int image)
{
    Lock lock(collection);
    if (image >= static_cast<int>(collection.m_ImageRecords.size()) ||
        collectionIndex >= collection.GetPanoCollectionCount() || !collection.m_Project)
        throw TvkAbort();
    const TvkpbcSlot& slot = collection.m_ImageRecords[image].slots[TorxProjectBitmapCollection::Scaled];
    const auto cached = collection.m_Cache.find(slot.presentStamp);
    if (!slot.present || cached == collection.m_Cache.end())
        throw TvkAbort();
    TorxPreviewWarpInputs inputs;
    inputs.scaled = cached->second;
    const TvkpbcPanoCollection& record = collection.m_PanoBitmapCollections[collectionIndex];
    inputs.uncropped = record.uncropped;
    inputs.canvasWidth = record.canvasWidth;
    inputs.canvasHeight = record.canvasHeight;
    inputs.project = collection.m_Project;
    return inputs;
}

std::optional<TvkMemBitmap> TorxBitmapCollectionThreadPool::WarpBitmap(const TorxBitmapJob& job,
                                                                       TvkpbcWarpInfo& info)
{
    TorxProject* project = m_Collection.GetProject();
    if (!project)
        throw TvkAbort();
    TorxPreviewWarpInputs inputs;
    TvkWarpImageParams imageParams, panorama;
    TvkPhotometricTransform correction;
    {
        // An edit of the project is told to the collection under the project's write lock, so
        // from the check to the last value read the stamp describes the geometry.
        TbqReadLocker read(project);
        {
            Lock lock(m_Collection);
            if (!IsJobWantedOfProject(job, *project))
                return std::nullopt;
            inputs = CopyWarpInputs(m_Collection, job.collectionindex, job.imageindex);
        }
        GetPreviewWarpGeometry(*project, job.imageindex, inputs.uncropped, imageParams, panorama, inputs.canvasWidth,
                               inputs.canvasHeight, info.x, info.y);
        correction = GetPreviewCorrection(*project->images[job.imageindex], inputs.scaled.GetWidth(),
                                          inputs.scaled.GetHeight());
    }
    imageParams.Rescale(inputs.scaled.GetWidth(), inputs.scaled.GetHeight());
    info.yaw = imageParams.yaw;
    info.pitch = imageParams.pitch;
    info.roll = imageParams.roll;
    return WarpPreviewBitmap(inputs.scaled, imageParams, panorama, correction);
}

std::int64_t TorxProjectBitmapCollection::GetWarpTime(int collection, int image)
{
    Lock lock(*this);
    const TvkpbcSlot* slot = GetSlot({Warped, image, collection});
    if (!slot || !slot->present)
        return 0;
    const auto info = m_WarpInfo.find(slot->presentStamp);
    return info == m_WarpInfo.end() ? 0 : info->second.time;
}
