// The bitmap cache of the open project: its project, observers and settings.
#include "TorxProjectBitmapCollection.h"

#include <algorithm>

namespace
{
using Guard = std::lock_guard<std::recursive_mutex>;
}

TorxProjectBitmapCollection::~TorxProjectBitmapCollection()
{
    // Repeats harmlessly when the owner has already detached, as the batch job context does in its
    // own destructor.
    Detach();
}

void TorxProjectBitmapCollection::SetProject(TorxProject* project)
{
    Guard guard(m_Lock);
    m_Project = project;
}

TorxProject* TorxProjectBitmapCollection::GetProject() const
{
    Guard guard(m_Lock);
    // The lock covers reading the pointer, not its later use; the caller must see to it that the
    // project lives long enough.
    return m_Project;
}

void TorxProjectBitmapCollection::Start()
{
    Guard guard(m_Lock);
    m_Started = true;
}

bool TorxProjectBitmapCollection::IsStarted() const
{
    Guard guard(m_Lock);
    return m_Started;
}

void TorxProjectBitmapCollection::Detach()
{
    Guard guard(m_Lock);
    // Flag and pointer change under one lock, so no other holder of it finds the collection
    // started with its project already gone.
    m_Started = false;
    m_Project = nullptr;
}

void TorxProjectBitmapCollection::AddObserver(void* object, ObserverCallback callback, bool posted)
{
    Guard guard(m_Lock);
    // Duplicates are not looked for: adding the same entry twice stores it twice, and one
    // RemoveObserver call takes both out.
    m_Observers.push_back({callback, object, posted});
}

void TorxProjectBitmapCollection::RemoveObserver(void* object, ObserverCallback callback)
{
    Guard guard(m_Lock);
    // The delivery kind is not compared, so a direct and a posted entry of the same object and
    // callback go together.
    std::erase_if(m_Observers, [&](const Observer& entry) { return entry.object == object && entry.callback == callback; });
}

bool TorxProjectBitmapCollection::HasObserver(void* object, ObserverCallback callback, bool posted) const
{
    Guard guard(m_Lock);
    return std::any_of(m_Observers.begin(), m_Observers.end(), [&](const Observer& entry) {
        // Here the delivery kind counts, unlike in RemoveObserver: a posted entry does not answer
        // a question about a direct one.
        return entry.object == object && entry.callback == callback && entry.posted == posted;
    });
}

void TorxProjectBitmapCollection::SetBitmapSize(int type, int /*collection*/, int width, int height)
{
    Guard guard(m_Lock);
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
    // Type Warped names a preview collection, and none exists before the windows make them.
}

void TorxProjectBitmapCollection::GetScaledBox(int& width, int& height) const
{
    Guard guard(m_Lock);
    // Both sides are read under one lock, so they come from the same SetBitmapSize call; before
    // the first one the box is 0 by 0.
    width = m_ScaledWidth;
    height = m_ScaledHeight;
}

void TorxProjectBitmapCollection::GetThumbnailBox(int& width, int& height) const
{
    Guard guard(m_Lock);
    width = m_ThumbnailWidth;
    height = m_ThumbnailHeight;
}

void TorxProjectBitmapCollection::SetPreviewOptions(bool keepSource, bool keepScaled, bool keepThumbnails)
{
    Guard guard(m_Lock);
    // The three flags change together; a batch job sets them all to false when it ends.
    m_KeepSource = keepSource;
    m_KeepScaled = keepScaled;
    m_KeepThumbnails = keepThumbnails;
}

void TorxProjectBitmapCollection::GetPreviewOptions(bool& keepSource, bool& keepScaled, bool& keepThumbnails) const
{
    Guard guard(m_Lock);
    keepSource = m_KeepSource;
    keepScaled = m_KeepScaled;
    keepThumbnails = m_KeepThumbnails;
}

bool TorxProjectBitmapCollection::GetBitmap(int /*type*/, int /*image*/, int /*collection*/, TvkMemBitmap& /*bitmap*/)
{
    // With no bitmap held, every request misses, whatever the slot, and the caller's bitmap is
    // left as it was.
    return false;
}

TvkMemBitmap TorxProjectBitmapCollection::GetSourceBitmap(int imageIndex)
{
    TvkMemBitmap bitmap;
    // The result can be ignored: on a miss the bitmap keeps its default state, and SyncImageSizes
    // passes over empty ones. The -1 says that a source belongs to no preview collection.
    GetBitmap(Source, imageIndex, -1, bitmap);
    return bitmap;
}

void TorxProjectBitmapCollection::SetLoad16BitAs8Bit(bool flag)
{
    Guard guard(m_Lock);
    m_Load16BitAs8Bit = flag;
}

bool TorxProjectBitmapCollection::GetLoad16BitAs8Bit() const
{
    Guard guard(m_Lock);
    return m_Load16BitAs8Bit;
}

void TorxProjectBitmapCollection::SetNumThreads(int count)
{
    Guard guard(m_Lock);
    // Stored as given, without a range check; 0 and negative counts are kept for the reader to
    // interpret.
    m_NumThreads = count;
}

int TorxProjectBitmapCollection::GetNumThreads() const
{
    Guard guard(m_Lock);
    return m_NumThreads;
}

void TorxProjectBitmapCollection::SetCheckFileTimestamps(bool flag)
{
    Guard guard(m_Lock);
    m_CheckFileTimestamps = flag;
}

bool TorxProjectBitmapCollection::GetCheckFileTimestamps() const
{
    Guard guard(m_Lock);
    return m_CheckFileTimestamps;
}
