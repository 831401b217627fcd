// Which bitmaps changed: the two sets of change ranges, their delivery to the observers and the
// events the collection posts.
#include "TorxProjectBitmapCollection.h"

#include <wx/app.h>

#include <algorithm>

namespace
{
// Ranges are half-open, and an empty stored range is replaced, not widened, so the default {0, 0}
// does not drag image 0 into the result. Starting empty, image 5 gives {5, 6}; adding image 2 then
// gives {2, 6}. Images 3 and 4 are reported too although nothing happened to them: observers get
// one covering range, not an exact list.
void UnionRange(std::pair<int, int>& range, int first, int end)
{
    if (range.first < range.second)
        range = {std::min(range.first, first), std::max(range.second, end)};
    else
        range = {first, end};
}

// A blend belongs to a whole collection, so Blended marks only collections. Warped marks both
// images and collections. For the remaining types the collection range is ignored, which is why
// UpdateSlot may pass {-1, 0} for them.
void RecordInto(TvkpbcChangeRanges& ranges, int type, int firstImage, int endImage, int firstCollection,
                int endCollection)
{
    if (type == TorxProjectBitmapCollection::Blended)
        UnionRange(ranges.blendedCollections, firstCollection, endCollection);
    else
        UnionRange(ranges.images[type], firstImage, endImage);
    if (type == TorxProjectBitmapCollection::Warped)
        UnionRange(ranges.warpedCollections, firstCollection, endCollection);
}

// The result may come out inverted: {4, 6} clipped to a count of 3 is {4, 3}. IsEmpty counts that
// as empty and a loop over it makes no pass.
std::pair<int, int> Clip(std::pair<int, int> range, int count)
{
    return {std::max(range.first, 0), std::min(range.second, count)};
}

bool IsEmpty(std::pair<int, int> range)
{
    return range.first >= range.second;
}

// Events are queued only while an application runs its event system. The instance is asked for
// as the base class: a worker may ask while the application object is being destroyed, when it
// is no longer a wxApp.
bool ApplicationRuns()
{
    return wxAppConsole::GetInstance() != nullptr;
}

// AddPendingEvent queues a copy of the event and returns, so the handler runs later from the event
// loop and callers may hold the collection's lock here. With no application the event is dropped.
void Post(wxEvtHandler& target, wxEventType type, const wxString& text = wxString())
{
    if (!ApplicationRuns())
        return;
    wxThreadEvent event(type);
    event.SetString(text);
    target.AddPendingEvent(event);
}
} // namespace

// The change goes into two separate sets because posted and direct observers empty theirs at
// different times. Emptying one must not lose ranges the other group has not heard of yet.
void TorxProjectBitmapCollection::RecordChange(int type, int firstImage, int endImage, int firstCollection,
                                               int endCollection)
{
    Lock lock(*this);
    // The type indexes the images array in RecordInto, so an unknown one has to stop here.
    if (type < Source || type > Blended)
        return;
    RecordInto(m_PostedChanges, type, firstImage, endImage, firstCollection, endCollection);
    RecordInto(m_DirectChanges, type, firstImage, endImage, firstCollection, endCollection);
    m_PostedChangesPending = true;
    m_DirectChangesPending = true;
    FlushNotifications();
}

// Blended is left out: the warped change recorded here makes FlushNotifications restart the
// blends.
void TorxProjectBitmapCollection::RecordAllChanged(int firstImage, int endImage)
{
    DepthScope depth(*this);
    const int collections = static_cast<int>(m_PanoBitmapCollections.size());
    for (int type = Source; type <= Warped; ++type)
        RecordChange(type, firstImage, endImage, 0, collections);
}

void TorxProjectBitmapCollection::FlushNotifications()
{
    Lock lock(*this);
    // One event at a time is enough. Ten changes before the handler runs widen the same set and
    // share the event already queued. Without a project or application the pending flag stays set,
    // so a later flush can still post.
    if (m_PostedChangesPending && m_Project && !m_ChangeEventPosted && ApplicationRuns())
    {
        m_ChangeEventPosted = true;
        Post(*this, orxEVT_BITMAPCOLLECTION_CHANGED);
    }
    if (!m_DirectChangesPending || m_UpdateDepth != 0)
        return;
    // New warped bitmaps make a new blend of their collection.
    if (!IsEmpty(m_DirectChanges.images[Warped]))
    {
        // The range may have been recorded before collections were removed, so it is cut to the
        // present count.
        const auto [first, end] = Clip(m_DirectChanges.warpedCollections, GetPanoCollectionCount());
        for (int c = first; c < end; ++c)
            RestartBlends(c);
    }
    // The lock taken above is still held during this call, so direct observers run under it, on
    // the thread that made the change.
    DeliverChanges(false);
}

// Takes one set of ranges together with the matching observers and counts under the lock, then
// calls the observers from these copies. The callbacks may therefore record changes or alter the
// observer list without disturbing the loop.
void TorxProjectBitmapCollection::DeliverChanges(bool posted)
{
    TvkpbcChangeRanges changes;
    std::vector<Observer> observers;
    int imageCount = 0;
    int collectionCount = 0;
    {
        Lock lock(*this);
        TvkpbcChangeRanges& pending = posted ? m_PostedChanges : m_DirectChanges;
        // Emptied before any callback runs: a callback that causes another flush would otherwise
        // deliver the same ranges again.
        changes = std::exchange(pending, TvkpbcChangeRanges());
        if (posted)
        {
            m_PostedChangesPending = false;
            // From here on a new change posts a new event, also one recorded while the callbacks
            // below are running.
            m_ChangeEventPosted = false;
        }
        else
            m_DirectChangesPending = false;
        imageCount = static_cast<int>(m_ImageRecords.size());
        collectionCount = static_cast<int>(m_PanoBitmapCollections.size());
        for (const Observer& entry : m_Observers)
            if (entry.posted == posted)
                observers.push_back(entry);
    }
    for (int type = Source; type <= Blended; ++type)
    {
        const std::pair<int, int> collections =
            type == Warped ? changes.warpedCollections : changes.blendedCollections;
        NotifyObservers(observers, type, type == Blended ? std::pair<int, int>() : changes.images[type],
                        collections, imageCount, collectionCount);
    }
}

// Source, Scaled and Thumbnail give one call with collection -1. Warped gives one call per changed
// collection: images {2, 4} and collections {0, 2} become (2, 4, 0) and (2, 4, 1). Blended does
// the same with the image range {-1, 0}.
void TorxProjectBitmapCollection::NotifyObservers(const std::vector<Observer>& observers, int type,
                                                  std::pair<int, int> images, std::pair<int, int> collections,
                                                  int imageCount, int collectionCount) const
{
    images = Clip(images, imageCount);
    collections = Clip(collections, collectionCount);
    std::vector<int> loop;
    if (type == Blended)
    {
        if (collectionCount > 0 && IsEmpty(collections))
            return;
        images = {-1, 0};
    }
    else if (imageCount > 0 && IsEmpty(images))
        return;
    if (type == Warped && collectionCount > 0 && IsEmpty(collections))
        return;
    if (type < Warped)
        loop.push_back(-1);
    else
        for (int c = collections.first; c < collections.second; ++c)
            loop.push_back(c);
    for (const Observer& entry : observers)
        for (int c : loop)
            if (HasObserver(entry.object, entry.callback, entry.posted))
                entry.callback(entry.object, type, images.first, images.second, c);
}

// Delivering also clears m_ChangeEventPosted; until that happens FlushNotifications posts no
// further event.
void TorxProjectBitmapCollection::OnChangeEvent(wxThreadEvent&)
{
    DeliverChanges(true);
}

void TorxProjectBitmapCollection::PostError(const wxString& message)
{
    Post(*this, orxEVT_BITMAPCOLLECTION_ERROR, message);
}

void TorxProjectBitmapCollection::PostPreviewRefresh()
{
    Post(*this, orxEVT_BITMAPCOLLECTION_PREVIEW_REFRESH);
}

void TorxProjectBitmapCollection::RestartBlends(int collection)
{
    Lock lock(*this);
    const int count = static_cast<int>(m_PanoBitmapCollections.size());
    const int first = collection < 0 ? 0 : collection;
    // With three collections, 1 gives [1, 2), -1 gives [0, 3), and 7 gives [7, 3), which restarts
    // nothing.
    const int end = collection < 0 ? count : std::min(collection + 1, count);
    for (int c = first; c < end; ++c)
    {
        if (m_PanoBitmapCollections[c].blendMode == 0)
            continue;
        // The pool is made and restarted outside the lock: its worker takes the lock to choose.
        QueuePoolCall([this, c]() {
            std::shared_ptr<TvkThreadPoolBase> pool;
            {
                Lock lock(*this);
                // The call runs later than it was queued, so the collection may have been removed
                // since and the index is checked again.
                if (c >= static_cast<int>(m_PanoBitmapCollections.size()) || !m_PoolMakers.blendPool)
                    return;
                pool = m_PanoBitmapCollections[c].blendPool;
            }
            if (!pool)
            {
                // Another thread may have made one meanwhile: the spare is deleted after the
                // lock, as deleting a pool waits for its workers, which take the lock.
                const std::shared_ptr<TvkThreadPoolBase> made = m_PoolMakers.blendPool(*this, c);
                // Locals are destroyed in reverse order, so declaring this after made lets the
                // lock go before the spare pool is deleted. Swapping the two would delete it under
                // the lock.
                Lock lock(*this);
                if (c >= static_cast<int>(m_PanoBitmapCollections.size()))
                    return;
                std::shared_ptr<TvkThreadPoolBase>& held = m_PanoBitmapCollections[c].blendPool;
                if (!held)
                    held = made;
                pool = held;
            }
            // The local pointer keeps the pool alive here even if SetPanoCollectionCount takes it
            // from the collection meanwhile.
            m_PoolMakers.restartBlendPool(*pool);
        });
    }
}
