// Reads a bitmap collection's slots, indexes and cache for tests that check its invariants.
#pragma once

#include "TorxProjectBitmapCollection.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

struct TvkpbcCollectionInternals
{
    explicit TvkpbcCollectionInternals(TorxProjectBitmapCollection& collection) : bitmaps(collection) {}

    // Every slot with its key, in the order the collection registers them.
    std::vector<std::pair<TvkpbcRequestKey, TvkpbcSlot>> Slots() const
    {
        TorxProjectBitmapCollection::Lock lock(bitmaps);
        std::vector<std::pair<TvkpbcRequestKey, TvkpbcSlot>> slots;
        bitmaps.ForEachSlot([&](const TvkpbcRequestKey& key, TvkpbcSlot& slot) { slots.push_back({key, slot}); });
        return slots;
    }

    std::set<std::uint32_t> CachedStamps() const
    {
        TorxProjectBitmapCollection::Lock lock(bitmaps);
        std::set<std::uint32_t> stamps;
        for (const auto& [stamp, bitmap] : bitmaps.m_Cache)
            stamps.insert(stamp);
        return stamps;
    }

    std::set<TvkpbcRequestKey> Requests() const
    {
        TorxProjectBitmapCollection::Lock lock(bitmaps);
        return bitmaps.m_Requests;
    }

    // Why the bitmap the slot shows is a placeholder or empty; empty for a good one or none.
    wxString FailureShownBy(const TvkpbcRequestKey& key) const
    {
        TorxProjectBitmapCollection::Lock lock(bitmaps);
        const TvkpbcSlot* slot = bitmaps.GetSlot(key);
        if (!slot || !slot->present)
            return wxString();
        const auto failure = bitmaps.m_Failures.find(slot->presentStamp);
        return failure == bitmaps.m_Failures.end() ? wxString() : failure->second;
    }

    void SetWarpInfo(std::uint32_t stamp, const TvkpbcWarpInfo& info)
    {
        TorxProjectBitmapCollection::Lock lock(bitmaps);
        bitmaps.m_WarpInfo[stamp] = info;
    }

    // Read by the thread that may hold it.
    bool LockHeld() const { return bitmaps.m_LockDepth > 0; }

    // Whether the calling thread holds the lock, while other threads may take and let go of it.
    bool HeldByThisThread() const
    {
        // The lock is re-entrant: taken by another thread it refuses; free or held here it
        // accepts, and the depth tells the two apart.
        if (!bitmaps.m_Mutex.try_lock())
            return false;
        const bool held = bitmaps.m_LockDepth > 0;
        bitmaps.m_Mutex.unlock();
        return held;
    }

    void SetBlendMode(int collection, int mode)
    {
        TorxProjectBitmapCollection::Lock lock(bitmaps);
        bitmaps.m_PanoBitmapCollections.at(collection).blendMode = mode;
    }

    // The indexes hold exactly the present and wanted slots, the requests exactly the open
    // ones, and every shown stamp is cached; with afterPurge, every cached stamp is shown by some slot.
    void ExpectInvariants(bool afterPurge) const
    {
        TorxProjectBitmapCollection::Lock lock(bitmaps);
        std::set<TvkpbcSlotUser> present;
        std::set<TvkpbcSlotUser> wanted;
        std::set<TvkpbcRequestKey> open;
        for (const auto& [key, slot] : Slots())
        {
            if (slot.present)
                present.insert({slot.presentStamp, key});
            if (slot.wanted)
                wanted.insert({slot.wantedStamp, key});
            if (slot.HasOpenRequest())
                open.insert(key);
        }
        EXPECT_EQ(present, bitmaps.m_PresentUsers);
        EXPECT_EQ(wanted, bitmaps.m_WantedUsers);
        EXPECT_EQ(open, bitmaps.m_Requests);
        for (const TvkpbcSlotUser& user : present)
            EXPECT_TRUE(bitmaps.m_Cache.contains(user.stamp)) << user << " shows a stamp the cache lost";
        if (!afterPurge)
            return;
        for (const auto& [stamp, bitmap] : bitmaps.m_Cache)
        {
            bool shown = false;
            for (const TvkpbcSlotUser& user : present)
                shown = shown || user.stamp == stamp;
            EXPECT_TRUE(shown) << "cached stamp " << stamp << " has no present slot";
        }
    }

    TorxProjectBitmapCollection& bitmaps;

    // A window's test: the blend of a collection as its pool would store it.
    void SetBlend(int collection, const TvkMemBitmap& blend)
    {
        TorxProjectBitmapCollection::Lock lock(bitmaps);
        bitmaps.m_PanoBitmapCollections.at(collection).blended = blend;
    }

    // The pools' tests: a canvas as the update would fit it into its box.
    void SetCanvas(int collection, int width, int height)
    {
        TorxProjectBitmapCollection::Lock lock(bitmaps);
        bitmaps.m_PanoBitmapCollections.at(collection).canvasWidth = width;
        bitmaps.m_PanoBitmapCollections.at(collection).canvasHeight = height;
    }
};

inline std::ostream& operator<<(std::ostream& out, const TvkpbcRequestKey& key)
{
    return out << "{" << key.type << ", " << key.image << ", " << key.collection << "}";
}

inline std::ostream& operator<<(std::ostream& out, const TvkpbcSlotUser& user)
{
    return out << user.stamp << ":" << user.key;
}
