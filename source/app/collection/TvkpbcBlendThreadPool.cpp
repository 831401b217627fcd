// The one worker of a preview collection that blends its warped bitmaps.
#include "TvkpbcBlendThreadPool.h"

#include "TorxBitmapCollectionThreadPool.h"
#include "TorxPanoramaWrapInfo.h"
#include "TorxPreviewBitmaps.h"
#include "TorxProject.h"
#include "TvkException.h"

#include <algorithm>

namespace
{
using Lock = TorxProjectBitmapCollection::Lock;
}

TvkpbcBlendThreadPool::TvkpbcBlendThreadPool(TorxProjectBitmapCollection& collection, int collectionIndex)
    : m_Collection(collection), m_CollectionIndex(collectionIndex)
{
    SetPoolName(wxString::FromUTF8("混合"));
}

TvkpbcBlendThreadPool::~TvkpbcBlendThreadPool()
{
    // The worker uses this object's flags and overrides, so it must end here, before the members
    // are destroyed and the base destructor runs.
    StopThreads();
}

void TvkpbcBlendThreadPool::Restart()
{
    bool running = false;
    {
        // Both requests are set before the abort, so the worker finds them as soon as the aborted
        // blend ends. A running fast blend is not aborted: it finishes, and the renewed request
        // makes it run once more.
        std::scoped_lock flags(m_FlagLock);
        running = m_HighQualityRunning;
        m_RestartAbortPending = running;
        m_FastRequested = true;
        m_HighQualityRequested = true;
    }
    // Outside the flag lock: the pool lock comes first wherever both are taken.
    if (running)
        AbortForRestart();
    WakeAllThreads();
}

void TvkpbcBlendThreadPool::GetNextJob(int& job, bool* noMoreJobs)
{
    // The project is not read here: a writer restarting the blends may hold it while it waits
    // for this pool's lock. The high-quality blend itself gives way in HDR mode.
    bool highQualityAllowed = false;
    {
        // The collection's lock is let go before the flag lock is taken, so the two are not nested
        // here. The index is checked because the collection may have been removed meanwhile.
        Lock lock(m_Collection);
        highQualityAllowed = m_CollectionIndex < m_Collection.GetPanoCollectionCount() &&
                             m_Collection.m_PanoBitmapCollections[m_CollectionIndex].blendMode == 2;
    }
    std::scoped_lock flags(m_FlagLock);
    *noMoreJobs = true;
    // The fast blend goes first. After a restart in blend mode 2, the first call hands out job 0,
    // the second job 1 and the third reports no more jobs. The request is cleared when handed out,
    // not when done, so a restart during the blend is not lost.
    if (m_FastRequested)
    {
        m_FastRequested = false;
        job = 0;
        *noMoreJobs = false;
    }
    else if (m_HighQualityRequested)
    {
        // The request is dropped even when the mode forbids the blend; a later change of mode asks
        // again through the restart in SetPanoCollectionState.
        m_HighQualityRequested = false;
        if (highQualityAllowed)
        {
            job = 1;
            *noMoreJobs = false;
            // Set under the same flag lock that clears the request, so a restart sees the blend
            // either still requested or already running, and in the second case aborts it.
            m_HighQualityRunning = true;
        }
    }
}

void TvkpbcBlendThreadPool::DoJob(const int& job, TvkMultiLevelProgress* progress)
{
    // Runs on every way out of the job. A flag left set would make later restarts abort when no
    // high-quality blend is running.
    const auto endHighQuality = [&]() {
        if (job != 1)
            return;
        std::scoped_lock flags(m_FlagLock);
        m_HighQualityRunning = false;
    };
    try
    {
        if (job == 0)
            FastBlend(progress);
        else
            HighQualityBlend(progress);
    }
    catch (const TvkAbort&)
    {
        endHighQuality();
        {
            std::scoped_lock flags(m_FlagLock);
            // The fast blend's request was cleared when the job was handed out, so it has to be
            // set again here. An aborted high-quality blend needs nothing: the restart has already
            // set both requests.
            if (job == 0 && m_RestartAbortPending)
                m_FastRequested = true;
            m_RestartAbortPending = false;
        }
        // The restart that aborted this blend asked for new ones: serve them at once.
        WakeAllThreads();
        throw;
    }
    catch (...)
    {
        endHighQuality();
        throw;
    }
    endHighQuality();
}

std::vector<TorxPreviewLayer> TvkpbcBlendThreadPool::PresentLayers(int& canvasWidth, int& canvasHeight,
                                                                    bool& uncropped, int& excludedImage,
                                                                    TorxProject*& project)
{
    Lock lock(m_Collection);
    // A collection or project that has gone ends the job as an abort, not as an error.
    if (m_CollectionIndex >= m_Collection.GetPanoCollectionCount() || !m_Collection.m_Project)
        throw TvkAbort();
    // Only the pointer is handed out. The callers take the project's read lock after this method
    // has let go of the collection, because the project's lock comes first.
    project = m_Collection.m_Project;
    const TvkpbcPanoCollection& record = m_Collection.m_PanoBitmapCollections[m_CollectionIndex];
    canvasWidth = record.canvasWidth;
    canvasHeight = record.canvasHeight;
    uncropped = record.uncropped;
    excludedImage = record.excludedImage;
    std::vector<TorxPreviewLayer> layers;
    for (int i = 0; i < static_cast<int>(record.warpedSlots.size()); ++i)
    {
        TorxPreviewLayer layer;
        layer.image = i;
        double roll = 0;
        // A layer needs both its bitmap and its warp info; an image lacking either is left out of
        // this blend. Its index is kept in the layer, since positions in the list no longer match
        // image numbers.
        if (m_Collection.GetBitmap(TorxProjectBitmapCollection::Warped, i, m_CollectionIndex, layer.bitmap) &&
            m_Collection.GetPanoCollectionInfo(i, m_CollectionIndex, layer.warpedYaw, layer.warpedPitch, roll,
                                               layer.x, layer.y))
            layers.push_back(layer);
    }
    return layers;
}

void TvkpbcBlendThreadPool::StoreBlend(const TvkMemBitmap& blend)
{
    Lock lock(m_Collection);
    // The collection may have been removed during the blend, which runs without its lock; the
    // result is then dropped.
    if (m_CollectionIndex >= m_Collection.GetPanoCollectionCount())
        return;
    m_Collection.m_PanoBitmapCollections[m_CollectionIndex].blended = blend;
    m_Collection.RecordChange(TorxProjectBitmapCollection::Blended, 0, 0, m_CollectionIndex, m_CollectionIndex + 1);
}

void TvkpbcBlendThreadPool::FastBlend(TvkMultiLevelProgress* progress)
{
    int canvasWidth = 0, canvasHeight = 0, excludedImage = -1;
    bool uncropped = false;
    TorxProject* project = nullptr;
    std::vector<TorxPreviewLayer> layers = PresentLayers(canvasWidth, canvasHeight, uncropped, excludedImage, project);
    TorxOutputSettings settings;
    {
        TbqReadLocker read(project);
        // The settings are copied so that composing the canvas does not hold the project's lock
        // and keep writers waiting.
        settings = project->outputSettings;
        std::erase_if(layers, [&](TorxPreviewLayer& layer) {
            // The layers were collected before this lock was taken, so the project may have fewer
            // images by now; the count is checked before the index is used. An excludedImage of -1
            // matches no layer.
            if (layer.image >= project->GetImageCount() || layer.image == excludedImage ||
                !project->images[layer.image]->includeInPreview)
                return true;
            // The layer now carries the angles it was warped at and the image's present ones, so
            // the fast blend can use a bitmap warped before the image was moved.
            layer.yaw = project->images[layer.image]->yaw;
            layer.pitch = project->images[layer.image]->pitch;
            return false;
        });
    }
    StoreBlend(ComposeFastBlend(progress, layers, settings, canvasWidth, canvasHeight, uncropped));
}

void TvkpbcBlendThreadPool::HighQualityBlend(TvkMultiLevelProgress* progress)
{
    int canvasWidth = 0, canvasHeight = 0, excludedImage = -1;
    bool uncropped = false;
    TorxProject* project = nullptr;
    std::vector<TorxPreviewLayer> layers = PresentLayers(canvasWidth, canvasHeight, uncropped, excludedImage, project);
    {
        TbqReadLocker read(project);
        // Returning without a StoreBlend leaves the canvas of the fast blend in place.
        if (project->hdrSettings.enabled)
            return;
        // The excluded image is left out of the fast blend only.
        std::erase_if(layers, [&](TorxPreviewLayer& layer) {
            if (layer.image >= project->GetImageCount() || !project->images[layer.image]->includeInPreview)
                return true;
            layer.blendWeight = project->images[layer.image]->blendWeight;
            return false;
        });
    }
    int levels = 0, extraLevels = 0;
    ComputeBlendLevels(*project, canvasWidth, levels, extraLevels);
    TvkWarpImageParams ignored, canvas;
    int x = 0, y = 0;
    // Image -1 stands for no image: only the canvas parameters are used from this call, and the
    // image parameters and position are discarded.
    GetPreviewWarpGeometry(*project, -1, uncropped, ignored, canvas, canvasWidth, canvasHeight, x, y);
    // The weight maps are made through the callback when the blend asks for a layer's map. Each
    // one takes its inputs from the collection again, so an image that has gone meanwhile aborts
    // the blend.
    StoreBlend(BlendHighQuality(progress, levels, extraLevels, canvas, layers, [&](const TorxPreviewLayer& layer) {
        return WarpWeightMap(progress, m_CollectionIndex, layer.image);
    }));
}

TorxPreviewWeight TvkpbcBlendThreadPool::WarpWeightMap(TvkMultiLevelProgress* progress, int collection, int image)
{
    TorxPreviewWarpInputs inputs = TorxBitmapCollectionThreadPool::CopyWarpInputs(m_Collection, collection, image);
    TorxPreviewWeight weight;
    TvkWarpImageParams imageParams, panorama;
    GetPreviewWarpGeometry(*inputs.project, image, inputs.uncropped, imageParams, panorama, inputs.canvasWidth,
                           inputs.canvasHeight, weight.x, weight.y);
    // The same rectangle as the warped bitmap's, which was made from this scaled bitmap.
    imageParams.Rescale(inputs.scaled.GetWidth(), inputs.scaled.GetHeight());
    weight.map = WarpPreviewWeightMap(progress, inputs.scaled, imageParams, panorama);
    return weight;
}

void TorxProjectBitmapCollection::SetPanoCollectionState(int collection, int blendMode, int excludedImage)
{
    Lock lock(*this);
    if (collection < 0 || collection >= GetPanoCollectionCount())
        ThrowAssertionFailure("(collectionindex >= 0) && (collectionindex < int(m_PanoBitmapCollections.size()))",
                              __FILE__, __LINE__);
    TvkpbcPanoCollection& record = m_PanoBitmapCollections[collection];
    // Compared before the record is overwritten. Setting the same state again restarts nothing and
    // so does not cut short a running high-quality blend.
    const bool changed = record.excludedImage != excludedImage || record.blendMode != blendMode;
    record.blendMode = blendMode;
    record.excludedImage = excludedImage;
    if (changed)
        RestartBlends(collection);
}
