// The collection's update: which bitmap every slot wants after a change of the project, of the
// settings or of a file on disk, named by content stamps; and the preview canvases.
#include "TorxBitmapStamps.h"
#include "TorxBitmapUpdateTriggers.h"
#include "TorxLensFormulas.h"
#include "TorxPreviewCanvas.h"
#include "TorxProject.h"
#include "TorxProjectBitmapCollection.h"

namespace
{
// [first, end) of the records an index selects: -1 all, an index outside them none.
std::pair<int, int> Range(int index, std::size_t count)
{
    // A negative index gives the whole range and an index at or past the end an empty one, so the
    // callers' loops need no bounds check. With three records, -1 gives {0, 3}, 2 gives {2, 3} and
    // 3 gives {0, 0}.
    const int size = static_cast<int>(count);
    if (index < 0)
        return {0, size};
    return index < size ? std::pair{index, index + 1} : std::pair{0, 0};
}
}

void TorxProjectBitmapCollection::Update(int image, bool forceChecksums)
{
    TorxProject* project = GetProject();
    if (!project)
    {
        // Without a project the records are still resized and released bitmaps purged, but no
        // stamp is made, since each of them needs the project's values.
        Lock lock(*this);
        ResizeImageRecords();
        PurgeReleasedBitmaps();
        return;
    }
    // The project's lock is taken before the collection's, the order the other users of both locks
    // keep; the reverse order could deadlock with them.
    TbqReadLocker read(project);
    {
        DepthScope depth(*this);
        // The project was fetched before the collection was held, so it may have been replaced
        // since; stamps must not be made from a project the collection no longer shows.
        if (m_Project != project)
            return;
        // After a resize an index may stand for another image than before, so a request for one
        // image is widened to all, image checksums included.
        if (ResizeImageRecords())
        {
            image = -1;
            forceChecksums = true;
        }
        std::set<int> changed;
        // The order matters: image checksums and warped stamps read the wanted scaled stamps set
        // here, and warped stamps also read the checksums of the collections and images. Moved
        // earlier, UpdateWarpedStamps would name the bitmaps by the values of the last update.
        UpdateSourceStamps(image, changed);
        UpdatePanoCollectionChecksums(-1);
        // Without force the stored image checksums stay as they are, so a changed image parameter
        // reaches the warped stamps only through a forced update.
        if (forceChecksums)
            UpdateImageChecksums(image);
        UpdateWarpedStamps(-1, image);
        // Every stamp of every index was made just now from the image standing there.
        if (image < 0 && forceChecksums)
            for (std::size_t i = 0; i < m_ImageRecords.size(); ++i)
                m_ImageRecords[i].image = project->images[i].get();
        // A changed file is never shown with its old pixels while the new ones load.
        for (int i : changed)
            DropStaleImageBitmaps(i);
    }
    Lock lock(*this);
    PurgeReleasedBitmaps();
}

// A key without a slot gives 0, the same value UpdateSourceStamps passes for a kind that is not
// kept. It takes no lock itself, so the caller must hold the collection while the slot is read.
std::uint32_t TorxProjectBitmapCollection::GetWantedStamp(const TvkpbcRequestKey& key)
{
    const TvkpbcSlot* slot = GetSlot(key);
    return slot ? slot->wantedStamp : 0;
}

void TorxProjectBitmapCollection::UpdateSourceStamps(int image, std::set<int>& changed)
{
    DepthScope depth(*this);
    if (!m_Project)
        return;
    const bool thumbnails = m_KeepThumbnails;
    // Each kind is made from the one before it, so keeping a later kind requires the earlier ones.
    // With only m_KeepThumbnails set, all three are wanted; with only a preview collection
    // present, scaled and source bitmaps are wanted but no thumbnails.
    const bool scaled = m_KeepScaled || m_KeepThumbnails || !m_PanoBitmapCollections.empty();
    const bool sources = m_KeepSource || scaled;
    const auto [first, end] = Range(image, m_ImageRecords.size());
    for (int i = first; i < end; ++i)
    {
        const wxString name = m_Project->images[i]->fileName.Get();
        const std::uint32_t source = SourceStamp(name, GetCachedFileTime(name), GetFileGeneration(name));
        const TvkpbcSlot& sourceSlot = m_ImageRecords[i].slots[Source];
        // This compares against the old wanted stamp and so must come before UpdateSlot replaces
        // it. A slot that wanted nothing yet is no change, so a newly added image is not reported.
        if (sources && sourceSlot.wanted && sourceSlot.wantedStamp != source)
            changed.insert(i);
        UpdateSlot({Source, i, -1}, sources ? source : 0, true, !sources);
        // Stamps are chained: a new file time changes all three, a new scaled size changes the
        // scaled and thumbnail stamps, and a new thumbnail size changes the thumbnail's alone.
        const std::uint32_t scaledStamp = ScaledStamp(source, m_ScaledWidth, m_ScaledHeight);
        UpdateSlot({Scaled, i, -1}, scaled ? scaledStamp : 0, true, !scaled);
        const std::uint32_t thumbnail = ThumbnailStamp(scaledStamp, m_ThumbnailWidth, m_ThumbnailHeight);
        UpdateSlot({Thumbnail, i, -1}, thumbnails ? thumbnail : 0, true, !thumbnails);
    }
}

void TorxProjectBitmapCollection::UpdatePanoCollectionChecksums(int collection)
{
    Lock lock(*this);
    if (!m_Project)
        return;
    // The panorama's part is the same for all collections and is computed once; the canvas size
    // and the uncropped flag are what differ between records.
    const std::uint32_t panorama = PanoramaChecksum(ReadPanoramaStampValues(*m_Project));
    const TorxCropFractions crop = ReadOutputCrop(*m_Project);
    const auto [first, end] = Range(collection, m_PanoBitmapCollections.size());
    for (int c = first; c < end; ++c)
    {
        TvkpbcPanoCollection& record = m_PanoBitmapCollections[c];
        record.checksum = CollectionChecksum(panorama, record.canvasWidth, record.canvasHeight, record.uncropped, crop);
    }
}

void TorxProjectBitmapCollection::UpdateImageChecksums(int image)
{
    Lock lock(*this);
    if (!m_Project)
        return;
    const auto [first, end] = Range(image, m_ImageChecksums.size());
    for (int i = first; i < end; ++i)
    {
        // Exposure correction and the HDR switch belong to the project but enter every image's
        // checksum, so a change of either needs a forced update of all images, not of one.
        const std::uint32_t checksum = ComputeImageChecksum(ReadImageStampValues(*m_Project->images[i]),
                                                            m_Project->exposureCorrection, m_Project->hdrSettings.enabled);
        m_ImageChecksums[i] = StoredImageChecksum(checksum, GetWantedStamp({Scaled, i, -1}));
    }
}

void TorxProjectBitmapCollection::UpdateWarpedStamps(int collection, int image)
{
    DepthScope depth(*this);
    const auto [firstCollection, endCollection] = Range(collection, m_PanoBitmapCollections.size());
    const auto [first, end] = Range(image, m_ImageChecksums.size());
    for (int c = firstCollection; c < endCollection; ++c)
        for (int i = first; i < end; ++i)
            UpdateSlot({Warped, i, c},
                       WarpedStamp(m_PanoBitmapCollections[c].checksum, GetWantedStamp({Scaled, i, -1}),
                                   m_ImageChecksums[i]),
                       true, false);
}

void TorxProjectBitmapCollection::UpdateCanvasSizes(int collection)
{
    TorxProject* project = GetProject();
    if (!project)
        return;
    TbqReadLocker read(project);
    Lock lock(*this);
    if (m_Project != project)
        return;
    const TorxOutputSettings& o = project->outputSettings;
    const double aspect = PanoramaAspectRatio(o.projection, o.hfov, o.vfov, o.GetCompressionX(), o.GetCompressionY());
    const TorxCropFractions crop = ReadOutputCrop(*project);
    const auto [first, end] = Range(collection, m_PanoBitmapCollections.size());
    for (int c = first; c < end; ++c)
    {
        TvkpbcPanoCollection& record = m_PanoBitmapCollections[c];
        const TorxCanvasSize size = FitPreviewCanvas(aspect, record.uncropped, crop, record.boxWidth, record.boxHeight);
        // An unchanged size leaves the stamps alone, so resizing the box in a way that yields the
        // same canvas causes no new warps.
        if (size == TorxCanvasSize{record.canvasWidth, record.canvasHeight})
            continue;
        record.canvasWidth = size.width;
        record.canvasHeight = size.height;
        // The checksum reads the canvas size from the record, so the size is stored first. Every
        // image is then restamped, since all warped bitmaps of this collection depend on its
        // canvas. The lock already held is re-entrant, so these calls may take it again.
        UpdatePanoCollectionChecksums(c);
        UpdateWarpedStamps(c, -1);
    }
}

void TorxProjectBitmapCollection::OnProjectStructureEvent(void* object, int event, int a, int /*b*/)
{
    auto& collection = *static_cast<TorxProjectBitmapCollection*>(object);
    const TorxUpdateTrigger trigger = TriggerOfStructureEvent(event, a);
    if (trigger.update)
        collection.Update(trigger.image, trigger.forced);
    if (trigger.restartBlends)
        collection.RestartBlends(-1);
}

void TorxProjectBitmapCollection::OnProjectFieldChanged(void* object, const void* key)
{
    auto& collection = *static_cast<TorxProjectBitmapCollection*>(object);
    TorxProject* project = collection.GetProject();
    if (!project)
        return;
    // Only the field's address is compared: nothing of the project is read here.
    const TorxUpdateTrigger trigger = TriggerOfFieldChange(*project, key);
    // The stamps come first, then the canvas sizes, and the blends restart last, so that a
    // restarted blend reads the new canvas size from the record.
    if (trigger.update)
        collection.Update(trigger.image, trigger.forced);
    if (trigger.canvasSizes)
        collection.UpdateCanvasSizes(-1);
    if (trigger.restartBlends)
        collection.RestartBlends(-1);
}
