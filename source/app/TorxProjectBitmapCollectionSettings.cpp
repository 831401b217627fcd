// The collection's settings: the boxes, which bitmaps are kept, and the switches of loading and
// of the live preview.
#include "TorxProjectBitmapCollection.h"

// Stores the collection's settings and hands them back, each access under a Lock on the
// collection, so that values set together are also read together. The scaled and thumbnail boxes
// have one pair of fields each, while a warped box belongs to one entry of the preview collection
// list. The setters here only store their values, except SetPreviewEnabled, which also queues a
// wake-up of the pools when the preview goes from off to on.
void TorxProjectBitmapCollection::SetBitmapSize(int type, int collection, int width, int height)
{
    Lock lock(*this);
    if (type == Scaled)
    {
        m_ScaledWidth = width;
        m_ScaledHeight = height;
    }
    else if (type == Thumbnail)
    {
        m_ThumbnailWidth = width;
        m_ThumbnailHeight = height;
    }
    else if (type == Warped && collection >= 0 && collection < static_cast<int>(m_PanoBitmapCollections.size()))
    {
        // The index was checked against the list: with two collections 0 and 1 get here, while -1
        // and 2 are ignored without an error.
        m_PanoBitmapCollections[collection].boxWidth = width;
        m_PanoBitmapCollections[collection].boxHeight = height;
    }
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
    Lock lock(*this);
    m_KeepSource = keepSource;
    m_KeepScaled = keepScaled;
    m_KeepThumbnails = keepThumbnails;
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
}

bool TorxProjectBitmapCollection::GetCheckFileTimestamps() const
{
    Lock lock(*this);
    return m_CheckFileTimestamps;
}

void TorxProjectBitmapCollection::SetPanoCollectionUncropped(int collection, bool uncropped)
{
    Lock lock(*this);
    // An index outside the list changes nothing, and the caller is not told.
    if (collection >= 0 && collection < static_cast<int>(m_PanoBitmapCollections.size()))
        m_PanoBitmapCollections[collection].uncropped = uncropped;
}

void TorxProjectBitmapCollection::SetPreviewEnabled(bool flag)
{
    Lock lock(*this);
    // Setting the present value again ends here, so repeated calls queue no further wake-ups.
    if (flag == m_PreviewEnabled)
        return;
    // Stored before the wake-up is queued, so that woken work finds the new value. Switching off
    // needs no wake-up.
    m_PreviewEnabled = flag;
    if (flag)
        QueueWakePools();
}
