// What windows and commands read from the collection: bitmaps, placement and the preview switches.
#include "TorxProjectBitmapCollection.h"

#include "TvkException.h"
#include "TvkMultiLevelProgress.h"
#include "TvkTranslation.h"

#include <algorithm>
#include <chrono>

namespace
{
// Assertions name the source file and line the program always reported for them.
const char* const kSourceFile = "source\\app\\TorxProjectBitmapCollection";
} // namespace

// Hands out what the slot shows now, which may be older than what it wants. On false the caller's
// bitmap is left untouched. For Blended, true says only that the collection exists; its bitmap may
// still be empty.
bool TorxProjectBitmapCollection::GetBitmap(int type, int image, int collection, TvkMemBitmap& bitmap)
{
    Lock lock(*this);
    if (type == Blended)
    {
        if (collection < 0 || collection >= static_cast<int>(m_PanoBitmapCollections.size()))
            return false;
        bitmap = m_PanoBitmapCollections[collection].blended;
        return true;
    }
    // Slots that belong to an image alone are keyed with collection -1, whatever collection the
    // caller passed.
    const TvkpbcSlot* slot = GetSlot({type, image, type == Warped ? collection : -1});
    if (slot && slot->present)
    {
        const auto cached = m_Cache.find(slot->presentStamp);
        if (cached != m_Cache.end())
        {
            bitmap = cached->second;
            return true;
        }
    }
    return false;
}

TvkMemBitmap TorxProjectBitmapCollection::GetSourceBitmap(int imageIndex)
{
    Lock lock(*this);
    TvkMemBitmap bitmap;
    const TvkpbcSlot* slot = GetSlot({Source, imageIndex, -1});
    // A placeholder stands in for a file that could not be read: the caller reads the file
    // itself and fails with the reader's message. A stale source holds another file's or an
    // older version's pixels: the caller reads the file as it is now.
    if (slot && slot->present && (m_Failures.contains(slot->presentStamp) || !IsCurrent(*slot)))
        return bitmap;
    // The result needs no check: on failure the bitmap stays empty, the same answer as for a
    // placeholder or a stale source.
    GetBitmap(Source, imageIndex, -1, bitmap);
    return bitmap;
}

// The outputs are zeroed first. False means there is no warped bitmap, also for an image index out
// of range. True with zeros is possible when a warped bitmap has no placement stored under its
// stamp.
bool TorxProjectBitmapCollection::GetPanoCollectionInfo(int image, int collection, double& yaw, double& pitch,
                                                        double& roll, int& x, int& y)
{
    Lock lock(*this);
    yaw = pitch = roll = 0;
    x = y = 0;
    if (collection < 0 || collection >= static_cast<int>(m_PanoBitmapCollections.size()))
        ThrowAssertionFailure("(collectionindex >= 0) && (collectionindex < int(m_PanoBitmapCollections.size()))",
                              kSourceFile, 1143);
    const TvkpbcSlot* slot = GetSlot({Warped, image, collection});
    if (!slot || !slot->present)
        return false;
    const auto info = m_WarpInfo.find(slot->presentStamp);
    if (info != m_WarpInfo.end())
    {
        yaw = info->second.yaw;
        pitch = info->second.pitch;
        roll = info->second.roll;
        x = info->second.x;
        y = info->second.y;
    }
    return true;
}

// The result of the query is dropped, so an image without a warped bitmap gives 0, 0, just like
// one really placed there. Callers that must tell them apart need GetPanoCollectionInfo.
void TorxProjectBitmapCollection::GetWarpedImageOffset(int collection, int image, int& x, int& y)
{
    double yaw = 0;
    double pitch = 0;
    double roll = 0;
    GetPanoCollectionInfo(image, collection, yaw, pitch, roll, x, y);
}

void TorxProjectBitmapCollection::GetPanoCollectionCanvasSize(int collection, int& width, int& height)
{
    Lock lock(*this);
    // A bad index makes at() throw std::out_of_range, unlike the queries that answer false.
    const TvkpbcPanoCollection& record = m_PanoBitmapCollections.at(collection);
    width = record.canvasWidth;
    height = record.canvasHeight;
}

// The list has one entry per image, in image order, and {0, 0} marks an image with no bitmap in
// the cache. Warped lies outside the accepted types, so it yields only zeros.
void TorxProjectBitmapCollection::GetBitmapSizes(int type, std::vector<std::pair<int, int>>& sizes)
{
    Lock lock(*this);
    if (type == Blended)
        ThrowAssertionFailure("bitmaptype != bmcBlended", kSourceFile, 1169);
    sizes.assign(m_ImageRecords.size(), {0, 0});
    if (type < Source || type > Thumbnail)
        return;
    for (std::size_t i = 0; i < sizes.size(); ++i)
    {
        const TvkpbcSlot& slot = m_ImageRecords[i].slots[type];
        const auto cached = slot.present ? m_Cache.find(slot.presentStamp) : m_Cache.end();
        if (cached != m_Cache.end())
            sizes[i] = {cached->second.GetWidth(), cached->second.GetHeight()};
    }
}

int TorxProjectBitmapCollection::GetNumImages() const
{
    Lock lock(*this);
    return static_cast<int>(m_ImageRecords.size());
}

bool TorxProjectBitmapCollection::IsPreviewEnabled() const
{
    Lock lock(*this);
    return m_PreviewEnabled;
}

// Requests collapse into one: until ClearPreviewRefresh resets the flag, further calls neither
// post an event nor wake the pools.
void TorxProjectBitmapCollection::RequestPreviewRefresh()
{
    Lock lock(*this);
    if (m_PreviewRefreshRequested)
        return;
    m_PreviewRefreshRequested = true;
    PostPreviewRefresh();
    QueueWakePools();
}

bool TorxProjectBitmapCollection::IsPreviewRefreshRequested() const
{
    Lock lock(*this);
    return m_PreviewRefreshRequested;
}

void TorxProjectBitmapCollection::ClearPreviewRefresh()
{
    Lock lock(*this);
    m_PreviewRefreshRequested = false;
}

// A stale source or a placeholder counts as loaded here, as long as its bitmap is cached.
// CountSourcesNotCurrent is stricter about stale ones.
int TorxProjectBitmapCollection::CountImagesNotLoaded()
{
    Lock lock(*this);
    int missing = 0;
    for (int i = 0; i < static_cast<int>(m_ImageRecords.size()); ++i)
    {
        const TvkpbcSlot& slot = m_ImageRecords[i].slots[Source];
        missing += slot.present && m_Cache.contains(slot.presentStamp) ? 0 : 1;
    }
    return missing;
}

// Takes no lock, so the caller must hold it. A slot showing stamp 7 while it wants 9 is not
// current; one showing 7 and wanting nothing is. A placeholder is stored under the wanted stamp
// and so counts as current, which lets LoadAllSourceImages stop waiting for an unreadable file.
bool TorxProjectBitmapCollection::IsCurrent(const TvkpbcSlot& slot) const
{
    return slot.present && m_Cache.contains(slot.presentStamp) && (!slot.wanted || slot.presentStamp == slot.wantedStamp);
}

int TorxProjectBitmapCollection::CountSourcesNotCurrent()
{
    Lock lock(*this);
    return static_cast<int>(std::count_if(m_ImageRecords.begin(), m_ImageRecords.end(), [this](const TvkpbcImageRecord& record) {
        return !IsCurrent(record.slots[Source]);
    }));
}

// The counter has its own mutex, so waiting for a result does not keep the collection's lock from
// the workers that store one.
std::uint64_t TorxProjectBitmapCollection::StoredResults()
{
    std::lock_guard<std::mutex> stored(m_StoredMutex);
    return m_StoredCount;
}

// Returns at once when the count has already moved on from seen. Otherwise it gives up after 100
// ms, so the caller regularly gets to check for an abort and for changed settings.
void TorxProjectBitmapCollection::WaitForStoredResult(std::uint64_t seen)
{
    std::unique_lock<std::mutex> stored(m_StoredMutex);
    m_Stored.wait_for(stored, std::chrono::milliseconds(100), [&]() { return m_StoredCount != seen; });
}

// The lowest image index with a failure decides which message is thrown.
void TorxProjectBitmapCollection::ThrowFirstSourceFailure()
{
    Lock lock(*this);
    for (const TvkpbcImageRecord& record : m_ImageRecords)
    {
        const TvkpbcSlot& slot = record.slots[Source];
        const auto failure = slot.present ? m_Failures.find(slot.presentStamp) : m_Failures.end();
        if (failure != m_Failures.end())
            throw TvkException(failure->second);
    }
}

void TorxProjectBitmapCollection::LoadAllSourceImages(TvkMultiLevelProgress* progress)
{
    // Only a wanted source is ever loaded: waiting for another would never end. Settings
    // changed while waiting may take a source out of the wanted ones, so each round checks.
    const auto checkWanted = [this]() {
        Lock lock(*this);
        for (const TvkpbcImageRecord& record : m_ImageRecords)
            TVK_ASSERT(record.slots[Source].present || record.slots[Source].wanted);
    };
    checkWanted();
    // Read before the sources are counted. A result stored between the count and the wait then
    // makes the numbers differ, and the wait returns immediately instead of sleeping through it.
    std::uint64_t seen = StoredResults();
    const int n = CountSourcesNotCurrent();
    if (n >= 1)
    {
        TvkProgressLevelScope level(progress, n);
        if (progress)
            progress->SetText(TranslateText(wxString::FromUTF8("加载图像...")));
        // Progress names the image being worked on, not those finished. With n = 4 it starts at
        // 25; when three remain, (4 - 3 + 1) * 100 / 4 gives 50, and it reaches 100 while the last
        // one loads.
        level.StepTo(100.0 / n);
        if (progress)
            progress->CheckAbort();
        for (int last = n;;)
        {
            const int m = CountSourcesNotCurrent();
            if (m == 0)
                break;
            if (m != last)
                level.StepTo((n - m + 1) * 100.0 / n);
            last = m;
            checkWanted();
            WaitForStoredResult(seen);
            // Taken before the next round's count, which keeps the same order as before the loop.
            seen = StoredResults();
            if (progress)
                progress->CheckAbort();
        }
    }
    // Matching or sampling a placeholder would give nonsense: its reason ends the wait.
    ThrowFirstSourceFailure();
}
