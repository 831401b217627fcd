// The collection's settings: the boxes, which bitmaps are kept, and the switches of loading and
// of the live preview.
#include "TorxProject.h"
#include "TorxProjectBitmapCollection.h"

#include <optional>

namespace
{
// Stores the box; true when it changed.
bool SetBox(int& width, int& height, int newWidth, int newHeight)
{
    if (width == newWidth && height == newHeight)
        return false;
    width = newWidth;
    height = newHeight;
    return true;
}
}

void TorxProjectBitmapCollection::SetBitmapSize(int type, int collection, int width, int height)
{
    if (type == Warped)
    {
        SetCanvasBox(collection, width, height);
        return;
    }
    if (type != Scaled && type != Thumbnail)
        return;
    bool changed = false;
    bool updated = false;
    {
        // The box and the stamps made from it change in one hold of the lock: a job that reads
        // the box while its slot still wants the job's stamp reads that stamp's box. The
        // update takes the project's read lock, which comes before ours.
        TorxProject* project = GetProject();
        std::optional<TbqReadLocker> read;
        if (project)
            read.emplace(project);
        Lock lock(*this);
        changed = type == Scaled ? SetBox(m_ScaledWidth, m_ScaledHeight, width, height)
                                 : SetBox(m_ThumbnailWidth, m_ThumbnailHeight, width, height);
        updated = changed && m_Project == project;
        if (updated)
            Update(-1, false);
    }
    // Another project set meanwhile: its read lock is taken anew.
    if (changed && !updated)
        Update(-1, false);
}

void TorxProjectBitmapCollection::SetCanvasBox(int collection, int width, int height)
{
    bool changed = false;
    {
        Lock lock(*this);
        if (collection < 0 || collection >= static_cast<int>(m_PanoBitmapCollections.size()))
            return;
        TvkpbcPanoCollection& record = m_PanoBitmapCollections[collection];
        changed = SetBox(record.boxWidth, record.boxHeight, width, height);
    }
    // The updates take the project's read lock before the collection's: none is held here. The
    // warps read the canvas, which changes in one hold with their stamps, never the box.
    if (!changed)
        return;
    UpdateCanvasSizes(collection);
    RestartBlends(collection);
    Update(-1, false);
}

void TorxProjectBitmapCollection::GetScaledBox(int& width, int& height) const
{
    Lock lock(*this);
    width = m_ScaledWidth;
    height = m_ScaledHeight;
}

void TorxProjectBitmapCollection::GetThumbnailBox(int& width, int& height) const
{
    Lock lock(*this);
    width = m_ThumbnailWidth;
    height = m_ThumbnailHeight;
}

void TorxProjectBitmapCollection::SetPreviewOptions(bool keepSource, bool keepScaled, bool keepThumbnails)
{
    {
        Lock lock(*this);
        if (m_KeepSource == keepSource && m_KeepScaled == keepScaled && m_KeepThumbnails == keepThumbnails)
            return;
        m_KeepSource = keepSource;
        m_KeepScaled = keepScaled;
        m_KeepThumbnails = keepThumbnails;
    }
    Update(-1, false);
}

void TorxProjectBitmapCollection::GetPreviewOptions(bool& keepSource, bool& keepScaled, bool& keepThumbnails) const
{
    Lock lock(*this);
    keepSource = m_KeepSource;
    keepScaled = m_KeepScaled;
    keepThumbnails = m_KeepThumbnails;
}

void TorxProjectBitmapCollection::SetLoad16BitAs8Bit(bool flag)
{
    Lock lock(*this);
    m_Load16BitAs8Bit = flag;
}

bool TorxProjectBitmapCollection::GetLoad16BitAs8Bit() const
{
    Lock lock(*this);
    return m_Load16BitAs8Bit;
}

void TorxProjectBitmapCollection::SetNumThreads(int count)
{
    Lock lock(*this);
    m_NumThreads = count;
}

int TorxProjectBitmapCollection::GetNumThreads() const
{
    Lock lock(*this);
    return m_NumThreads;
}

void TorxProjectBitmapCollection::SetCheckFileTimestamps(bool flag)
{
    Lock lock(*this);
    m_CheckFileTimestamps = flag;
    if (flag)
        QueueWakePools();
}

bool TorxProjectBitmapCollection::GetCheckFileTimestamps() const
{
    Lock lock(*this);
    return m_CheckFileTimestamps;
}

void TorxProjectBitmapCollection::SetPanoCollectionUncropped(int collection, bool uncropped)
{
    TorxProject* project = GetProject();
    // The checksum reads the panorama: the project's read lock comes before the collection's.
    std::optional<TbqReadLocker> read;
    if (project)
        read.emplace(project);
    DepthScope depth(*this);
    if (m_Project != project || collection < 0 || collection >= static_cast<int>(m_PanoBitmapCollections.size()))
        return;
    bool& stored = m_PanoBitmapCollections[collection].uncropped;
    if (stored == uncropped)
        return;
    stored = uncropped;
    UpdatePanoCollectionChecksums(collection);
    UpdateWarpedStamps(collection, -1);
}

void TorxProjectBitmapCollection::SetPreviewEnabled(bool flag)
{
    Lock lock(*this);
    if (flag == m_PreviewEnabled)
        return;
    m_PreviewEnabled = flag;
    if (flag)
        QueueWakePools();
}
