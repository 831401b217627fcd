// The slot state machine: slots, the present and wanted indexes, the requests and the cache.
#include "TorxProject.h"
#include "TorxProjectBitmapCollection.h"

#include <limits>

namespace
{
// The first index entry of a stamp: keys sort below every real key.
TvkpbcSlotUser FirstUserOf(std::uint32_t stamp)
{
    // The collection field can be -1 in a real key, so 0 or -1 would not sort low enough here.
    const int lowest = std::numeric_limits<int>::min();
    return {stamp, {lowest, lowest, lowest}};
}

bool HasUserOf(const std::set<TvkpbcSlotUser>& users, std::uint32_t stamp)
{
    // The search may land on the next larger stamp: with users of 5 and 9, asking for 7 finds 9.
    // Hence the comparison below.
    const auto found = users.lower_bound(FirstUserOf(stamp));
    return found != users.end() && found->stamp == stamp;
}
} // namespace

// The pointer leads into a vector, so it holds only while the lock is kept and no images or
// collections are added or removed. Blended has no slot and gives null, as does any index out of
// range.
TvkpbcSlot* TorxProjectBitmapCollection::GetSlot(const TvkpbcRequestKey& key)
{
    Lock lock(*this);
    if (key.image < 0 || key.type < Source || key.type > Warped)
        return nullptr;
    if (key.type == Warped)
    {
        if (key.collection < 0 || key.collection >= static_cast<int>(m_PanoBitmapCollections.size()))
            return nullptr;
        std::vector<TvkpbcSlot>& slots = m_PanoBitmapCollections[key.collection].warpedSlots;
        return key.image < static_cast<int>(slots.size()) ? &slots[key.image] : nullptr;
    }
    if (key.image >= static_cast<int>(m_ImageRecords.size()))
        return nullptr;
    return &m_ImageRecords[key.image].slots[key.type];
}

// The slot must be present. When its last user goes, the stamp is only marked as released: the
// bitmap stays cached until PurgeReleasedBitmaps, so a slot that wants it again before then needs
// no new job.
void TorxProjectBitmapCollection::DropPresent(const TvkpbcRequestKey& key, TvkpbcSlot& slot)
{
    m_PresentUsers.erase({slot.presentStamp, key});
    if (!HasUserOf(m_PresentUsers, slot.presentStamp))
        m_ReleasedStamps.insert(slot.presentStamp);
    slot.present = false;
}

void TorxProjectBitmapCollection::AdoptPresent(const TvkpbcRequestKey& key, TvkpbcSlot& slot, std::uint32_t stamp)
{
    if (slot.present)
        DropPresent(key, slot);
    // Has to follow the drop above, which may itself have put a stamp on the released list. A
    // stamp left there while shown would lose its bitmap at the next purge.
    m_ReleasedStamps.erase(stamp);
    slot.presentStamp = stamp;
    slot.present = true;
    m_PresentUsers.insert({stamp, key});
}

// Keeps m_Requests in step with the slot, so it must be called after the slot's fields have
// changed.
void TorxProjectBitmapCollection::SetRequest(const TvkpbcRequestKey& key, const TvkpbcSlot& slot)
{
    if (slot.HasOpenRequest())
    {
        m_Requests.insert(key);
        QueueWakePools();
    }
    else
        m_Requests.erase(key);
}

// The flags choose the step. With want the slot asks for the stamp, and shows it at once if it is
// cached. With neither flag it shows a stamp already stored. With clear it lets its bitmap go, and
// only clear together with want also withdraws the wish.
void TorxProjectBitmapCollection::UpdateSlot(const TvkpbcRequestKey& key, std::uint32_t stamp, bool want, bool clear)
{
    Lock lock(*this);
    TvkpbcSlot* found = GetSlot(key);
    if (!found)
        return;
    TvkpbcSlot& slot = *found;
    if (clear)
    {
        if (want && slot.wanted)
        {
            m_WantedUsers.erase({slot.wantedStamp, key});
            slot.wanted = false;
            m_Requests.erase(key);
        }
        // Nothing was shown, so observers have nothing to hear.
        if (!slot.present)
            return;
        DropPresent(key, slot);
    }
    else
    {
        if (want)
        {
            if (slot.wanted && slot.wantedStamp == stamp)
                return;
            if (slot.wanted)
                m_WantedUsers.erase({slot.wantedStamp, key});
            slot.wantedStamp = stamp;
            slot.wanted = true;
            m_WantedUsers.insert({stamp, key});
            SetRequest(key, slot);
            // Until the new bitmap is stored the slot keeps showing its old one.
            if (!m_Cache.contains(stamp))
            {
                QueueWakePools();
                return;
            }
        }
        if (slot.present && slot.presentStamp == stamp)
            return;
        AdoptPresent(key, slot, stamp);
        if (!slot.HasOpenRequest())
            m_Requests.erase(key);
    }
    SetRequest(key, slot);
    // Last: direct observers hear of it at once and may add or remove preview collections,
    // which moves the slot.
    RecordChange(key.type, key.image, key.image + 1, key.collection, key.collection + 1);
}

// Settings may have moved on while the job ran: a job for stamp 7 is no longer wanted once its
// slot asks for 8.
bool TorxProjectBitmapCollection::IsJobWanted(const TorxBitmapJob& job)
{
    Lock lock(*this);
    const TvkpbcSlot* slot = GetSlot({job.bitmaptype, job.imageindex, job.collectionindex});
    return slot && slot->HasOpenRequest() && slot->wantedStamp == job.stamp;
}

// One result serves the job's own slot and the other slots that want the same stamp, so equal
// bitmaps are made once. A failed job stores its bitmap too, as a placeholder, with the reason
// under the same stamp.
void TorxProjectBitmapCollection::StoreJobResult(const TorxBitmapJob& job, const TvkMemBitmap& bitmap,
                                                 const wxString& failure)
{
    {
        DepthScope depth(*this);
        // Stored before the slots switch to the stamp, since whoever is told of the change looks
        // the bitmap up here.
        m_Cache[job.stamp] = bitmap;
        if (failure.empty())
            m_Failures.erase(job.stamp);
        else
            m_Failures[job.stamp] = failure;
        UpdateSlot({job.bitmaptype, job.imageindex, job.collectionindex}, job.stamp, false, false);
        // The keys are gathered first so that no iterator into m_WantedUsers is held while slots
        // are updated.
        std::vector<TvkpbcRequestKey> waiting;
        for (auto user = m_WantedUsers.lower_bound(FirstUserOf(job.stamp));
             user != m_WantedUsers.end() && user->stamp == job.stamp; ++user)
            waiting.push_back(user->key);
        for (const TvkpbcRequestKey& key : waiting)
            UpdateSlot(key, job.stamp, false, false);
        // A job for a slot that no longer exists leaves nothing behind.
        if (!HasUserOf(m_PresentUsers, job.stamp))
            m_ReleasedStamps.insert(job.stamp);
    }
    {
        Lock lock(*this);
        // Frees the old bitmaps that the slots let go of when they switched above.
        PurgeReleasedBitmaps();
    }
    {
        std::lock_guard<std::mutex> stored(m_StoredMutex);
        // Counted last, so a thread woken by it finds the slots already updated.
        ++m_StoredCount;
    }
    m_Stored.notify_all();
}

// Only what is shown goes; the wishes stay, so the slots can be filled again. The search starts
// anew on each pass, and it ends because each pass removes one user of the stamp.
void TorxProjectBitmapCollection::DropBitmapsWithStamp(std::uint32_t stamp)
{
    DepthScope depth(*this);
    for (;;)
    {
        const auto user = m_PresentUsers.lower_bound(FirstUserOf(stamp));
        if (user == m_PresentUsers.end() || user->stamp != stamp)
            break;
        // A copy: letting go erases the index entry the key lives in.
        const TvkpbcRequestKey key = user->key;
        UpdateSlot(key, 0, false, true);
    }
}

// Only slots still waiting for something else are emptied; one that already shows what it wants
// keeps its bitmap. Slots are looked up key by key because an update may reach observers that
// change the collections.
void TorxProjectBitmapCollection::DropStaleImageBitmaps(int image)
{
    Lock lock(*this);
    std::vector<TvkpbcRequestKey> keys{{Source, image, -1}, {Scaled, image, -1}, {Thumbnail, image, -1}};
    for (int c = 0; c < static_cast<int>(m_PanoBitmapCollections.size()); ++c)
        keys.push_back({Warped, image, c});
    for (const TvkpbcRequestKey& key : keys)
    {
        const TvkpbcSlot* slot = GetSlot(key);
        if (slot && slot->HasOpenRequest())
            UpdateSlot(key, 0, false, true);
    }
}

// Without a project the count is 0 and the records are emptied. Growing or shrinking happens at
// the end of the lists, and the caller learns whether any size differed.
bool TorxProjectBitmapCollection::ResizeImageRecords()
{
    Lock lock(*this);
    const std::size_t count = m_Project ? m_Project->images.size() : 0;
    bool changed = m_ImageRecords.size() != count || m_ImageChecksums.size() != count;
    m_ImageRecords.resize(count);
    m_ImageChecksums.resize(count);
    for (TvkpbcPanoCollection& collection : m_PanoBitmapCollections)
    {
        changed = changed || collection.warpedSlots.size() != count;
        collection.warpedSlots.resize(count);
    }
    if (changed)
        RebuildIndexes();
    return changed;
}

// Expects the indexes to be cleared already. A wanted stamp found in the cache is shown at once;
// if it is not cached, the old bitmap stays on show. A slot that wants nothing stops showing
// anything.
void TorxProjectBitmapCollection::RegisterSlot(const TvkpbcRequestKey& key, TvkpbcSlot& slot)
{
    if (slot.wanted)
    {
        if (m_Cache.contains(slot.wantedStamp))
        {
            slot.presentStamp = slot.wantedStamp;
            slot.present = true;
        }
        m_WantedUsers.insert({slot.wantedStamp, key});
    }
    else
        slot.present = false;
    if (slot.present)
        m_PresentUsers.insert({slot.presentStamp, key});
    if (slot.HasOpenRequest())
        m_Requests.insert(key);
}

void TorxProjectBitmapCollection::RebuildIndexes()
{
    Lock lock(*this);
    m_PresentUsers.clear();
    m_WantedUsers.clear();
    m_Requests.clear();
    ForEachSlot([this](const TvkpbcRequestKey& key, TvkpbcSlot& slot) { RegisterSlot(key, slot); });
    // Recomputed whole: a stamp released earlier may be shown again by a slot that found it.
    m_ReleasedStamps.clear();
    for (const auto& [stamp, bitmap] : m_Cache)
        if (!HasUserOf(m_PresentUsers, stamp))
            m_ReleasedStamps.insert(stamp);
    // Comes after the indexes are whole again, because recording can call direct observers, which
    // may query the slots.
    RecordAllChanged(0, static_cast<int>(m_ImageRecords.size()));
    QueueWakePools();
}

// The three tables share the stamp as key and are emptied together. This relies on
// m_ReleasedStamps holding no stamp that is still shown, which AdoptPresent and RebuildIndexes see
// to.
void TorxProjectBitmapCollection::PurgeReleasedBitmaps()
{
    Lock lock(*this);
    for (std::uint32_t stamp : m_ReleasedStamps)
    {
        m_Cache.erase(stamp);
        m_WarpInfo.erase(stamp);
        m_Failures.erase(stamp);
    }
    m_ReleasedStamps.clear();
}

void TorxProjectBitmapCollection::SetPanoCollectionCount(int count)
{
    Lock lock(*this);
    count = std::max(count, 0);
    for (int c = count; c < static_cast<int>(m_PanoBitmapCollections.size()); ++c)
    {
        // Stopped and deleted after the lock is let go: its worker may be waiting for it.
        std::shared_ptr<TvkThreadPoolBase> pool = std::move(m_PanoBitmapCollections[c].blendPool);
        // The queued call owns its own copy of the pointer, and the local one ends with this pass,
        // still under the lock. The lambda is mutable so that reset can act on that copy.
        if (pool)
            QueuePoolCall([pool]() mutable { pool.reset(); });
    }
    if (count == static_cast<int>(m_PanoBitmapCollections.size()))
        return;
    m_PanoBitmapCollections.resize(count);
    // New collections start without warped slots, and GetSlot would return null for their images
    // until the lists match the image count.
    for (TvkpbcPanoCollection& collection : m_PanoBitmapCollections)
        collection.warpedSlots.resize(m_ImageRecords.size());
    RebuildIndexes();
}

int TorxProjectBitmapCollection::GetPanoCollectionCount() const
{
    Lock lock(*this);
    return static_cast<int>(m_PanoBitmapCollections.size());
}
