// The slot state machine: random operations against a small model of what each slot shows and
// wants, the indexes checked after every step, and the cases the cache is built for.
#include "BitmapCollectionInternals.h"
#include "TorxProject.h"
#include "TorxProjectBitmapCollection.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace
{
using Key = TvkpbcRequestKey;
// Keys pair source and scaled slots with collection -1, and warped slots with the index of their
// preview collection.
constexpr int kSource = TorxProjectBitmapCollection::Source;
constexpr int kScaled = TorxProjectBitmapCollection::Scaled;
constexpr int kWarped = TorxProjectBitmapCollection::Warped;

// One pixel high: the width is the mark by which a test tells one stamp's bitmap from another's.
TvkMemBitmap BitmapOfWidth(int width)
{
    TvkMemBitmap bitmap;
    bitmap.SetSizeAndFormat(width, 1, pf24bit, false);
    return bitmap;
}

// One call to the observer. The images run from first up to but not including end, so {kSource, 0,
// 2, -1} covers images 0 and 1.
struct Change
{
    int type;
    int first;
    int end;
    int collection;
    bool operator==(const Change&) const = default;
};

// A project of `images` images and a collection on it with no pools, deaf to the project's
// structure events; direct changes are kept.
struct SlotFixture
{
    explicit SlotFixture(int images, int collections = 0) : project(false), bitmaps(TvkpbcPoolMakers())
    {
        for (int i = 0; i < images; ++i)
            project.AppendImage()->fileName.Set(wxString::Format("img%d.jpg", i));
        // The images are appended before this call so that the collection finds them, and the
        // listener removed below exists only once this call has registered it.
        bitmaps.SetProject(&project);
        // The test alone drives the slots: image edits must not start the collection's update.
        project.RemoveStructureListener(&bitmaps, &TorxProjectBitmapCollection::OnProjectStructureEvent);
        bitmaps.SetPanoCollectionCount(collections);
        // Registered after the set-up and followed by a clear, so a test starts with no changes
        // from the construction. The observer keeps this address, so a fixture must stay where it
        // was built.
        bitmaps.AddObserver(this, &SlotFixture::Record, false);
        changes.clear();
    }
    // The body runs before any member is destroyed, so the project and the list of changes still
    // exist while the collection detaches.
    ~SlotFixture() { bitmaps.Detach(); }

    // Static because the observer is a plain function with an object pointer, which is the fixture
    // passed to AddObserver.
    static void Record(void* object, int type, int first, int end, int collection)
    {
        static_cast<SlotFixture*>(object)->changes.push_back({type, first, end, collection});
    }

    // The key must lie within the records, since GetSlot gives null for others and the result is
    // dereferenced unchecked. The copy does not follow later operations.
    TvkpbcSlot Slot(const Key& key) { return *bitmaps.GetSlot(key); }

    // Declared before the collection, so it is built first and destroyed last, and the
    // collection's pointer to it stays valid.
    TorxProject project;
    TorxProjectBitmapCollection bitmaps;
    std::vector<Change> changes;
};

// What each slot shows and wants, and which stamps are cached, as the operations describe it.
class SlotModel
{
public:
    // Keeps the slots inside the new bounds, adds the missing ones and then settles what each
    // shows. Source slots carry collection -1, which is below any count, so they survive even when
    // collections is 0.
    void Resize(int images, int collections)
    {
        std::map<Key, TvkpbcSlot> kept;
        for (const auto& [key, slot] : m_Slots)
            if (key.image < images && key.collection < collections)
                kept[key] = slot;
        for (int i = 0; i < images; ++i)
        {
            // try_emplace leaves a kept slot as it is and adds a default one where the key is new.
            for (int type = kSource; type < kWarped; ++type)
                kept.try_emplace({type, i, -1});
            for (int c = 0; c < collections; ++c)
                kept.try_emplace({kWarped, i, c});
        }
        // Slots moved or cut off find what they want in the cache, or show nothing.
        for (auto& [key, slot] : kept)
        {
            if (slot.wanted && m_Cache.contains(slot.wantedStamp))
                slot = {slot.wantedStamp, slot.wantedStamp, true, true};
            // A slot that wants nothing loses its bitmap here. One that shows 3 and wants an
            // uncached 5 goes on showing 3.
            slot.present = slot.present && slot.wanted;
        }
        // The cache is not purged here: a stamp shown just by a cut slot stays cached until the
        // next Purge.
        m_Slots = kept;
    }

    // Returns whether what the slot shows changed.
    bool Update(const Key& key, std::uint32_t stamp, bool want, bool clear)
    {
        // Keys outside the records are ignored, not added, because the random test draws such keys
        // on purpose.
        const auto found = m_Slots.find(key);
        if (found == m_Slots.end())
            return false;
        TvkpbcSlot& slot = found->second;
        // Wanting the stamp already wanted changes nothing and ends in the branch below, while a
        // clear always gets through.
        if (want && (clear || !slot.wanted || slot.wantedStamp != stamp))
        {
            // A clear takes back the want but leaves the old wantedStamp behind, so that stamp
            // means something just while wanted is set.
            slot.wanted = !clear;
            slot.wantedStamp = clear ? slot.wantedStamp : stamp;
            // Without a cached bitmap the want alone is recorded. A slot showing 1 that now wants
            // 2 still shows 1, so nothing visible changed. A cached stamp goes on below and shows
            // at once.
            if (!clear && !m_Cache.contains(stamp))
                return false;
        }
        else if (want)
            return false;
        if (clear)
        {
            const bool was = slot.present;
            slot.present = false;
            return was;
        }
        // Reached by a cached want or by a stored result. Showing the same stamp again is no
        // change.
        if (slot.present && slot.presentStamp == stamp)
            return false;
        slot.present = true;
        slot.presentStamp = stamp;
        return true;
    }

    // The slot the result was made for shows it even if it wants another stamp, then so do all
    // slots wanting this stamp. Purge comes last, once the replaced stamps are no longer shown.
    void Store(const Key& key, std::uint32_t stamp)
    {
        m_Cache.insert(stamp);
        Update(key, stamp, false, false);
        for (auto& [other, slot] : m_Slots)
            if (slot.wanted && slot.wantedStamp == stamp)
                Update(other, stamp, false, false);
        Purge();
    }

    // Takes the stamp off the slots but leaves their wants and the cache entry, so a slot that
    // comes to want the stamp before the next Purge still finds it.
    void Drop(std::uint32_t stamp)
    {
        for (auto& [key, slot] : m_Slots)
            if (slot.present && slot.presentStamp == stamp)
                slot.present = false;
    }

    void Purge()
    {
        // Showing a stamp keeps it cached; merely wanting it does not.
        std::erase_if(m_Cache, [&](std::uint32_t stamp) {
            for (const auto& [key, slot] : m_Slots)
                if (slot.present && slot.presentStamp == stamp)
                    return false;
            return true;
        });
    }

    const std::map<Key, TvkpbcSlot>& Slots() const { return m_Slots; }
    const std::set<std::uint32_t>& Cache() const { return m_Cache; }

private:
    std::map<Key, TvkpbcSlot> m_Slots;
    // Stamps stand in for the bitmaps, so the model follows sharing and release without any
    // pixels.
    std::set<std::uint32_t> m_Cache;
};

void ExpectSameSlots(const SlotModel& model, TvkpbcCollectionInternals& internals, int step)
{
    const auto slots = internals.Slots();
    // Equal sizes are required first; at() below would throw for a key the model lacks.
    ASSERT_EQ(slots.size(), model.Slots().size()) << "step " << step;
    for (const auto& [key, slot] : slots)
    {
        const TvkpbcSlot& expected = model.Slots().at(key);
        EXPECT_EQ(slot.wanted, expected.wanted) << "step " << step << " " << key;
        EXPECT_EQ(slot.present, expected.present) << "step " << step << " " << key;
        // The stamps are compared just where their flag is set, because a cleared slot may keep a
        // leftover stamp.
        if (slot.wanted)
        {
            EXPECT_EQ(slot.wantedStamp, expected.wantedStamp) << "step " << step << " " << key;
        }
        if (slot.present)
        {
            EXPECT_EQ(slot.presentStamp, expected.presentStamp) << "step " << step << " " << key;
        }
    }
}

TEST(BitmapCollectionSlots, RandomOperationsKeepTheIndexesAndFollowTheModel)
{
    SlotFixture fixture(3, 1);
    TvkpbcCollectionInternals internals(fixture.bitmaps);
    SlotModel model;
    int images = 3;
    int collections = 1;
    model.Resize(images, collections);
    // A fixed seed gives the same operations on each run, so a failing step number can be
    // reproduced.
    std::minstd_rand random(20240611);
    auto draw = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Few stamps, so that slots share content and keys outside the records occur.
    auto randomKey = [&]() {
        const int type = draw(4);
        // The bounds are one too large on purpose: with 3 images, image 3 can be drawn, and
        // likewise one collection past the last.
        return Key{type, draw(images + 1), type == kWarped ? draw(collections + 1) : -1};
    };
    for (int step = 0; step < 3000; ++step)
    {
        // Draws 0 to 10 update a slot, 11 to 15 store a result, and 16 to 19 have one operation
        // each. Without images there are no slots, and 11 to 15 fall through to the last branch,
        // which sets the collection count.
        const int operation = draw(20);
        bool purged = false;
        if (operation < 11)
        {
            const Key key = randomKey();
            const std::uint32_t stamp = 1 + draw(6);
            // Showing without wanting is what a stored result does, below.
            const bool clear = draw(5) == 0;
            // Four in five updates are plain wants; the clears are split between those with want
            // and those without.
            const bool want = !clear || draw(2) == 0;
            fixture.changes.clear();
            const bool changed = model.Update(key, stamp, want, clear);
            fixture.bitmaps.UpdateSlot(key, stamp, want, clear);
            // The collection must report a change exactly when the model says that the slot shows
            // something else.
            EXPECT_EQ(fixture.changes.empty(), !changed) << "step " << step << " " << key;
        }
        else if (operation < 16 && !model.Slots().empty())
        {
            const auto& slots = model.Slots();
            auto slot = slots.begin();
            std::advance(slot, draw(static_cast<int>(slots.size())));
            // Half the results carry the slot's wantedStamp, so that requests get filled; the
            // others are often results the slot did not ask for.
            const std::uint32_t stamp = draw(2) ? slot->second.wantedStamp : 1 + draw(6);
            model.Store(slot->first, stamp);
            // The width is the stamp plus one, so that a stamp of 0 would still give a bitmap one
            // pixel wide.
            fixture.bitmaps.StoreJobResult({slot->first.type, slot->first.image, slot->first.collection, stamp},
                                           BitmapOfWidth(static_cast<int>(stamp) + 1));
            purged = true;
        }
        else if (operation == 16)
        {
            const std::uint32_t stamp = 1 + draw(6);
            model.Drop(stamp);
            fixture.bitmaps.DropBitmapsWithStamp(stamp);
        }
        else if (operation == 17)
        {
            model.Purge();
            fixture.bitmaps.PurgeReleasedBitmaps();
            purged = true;
        }
        else if (operation == 18)
        {
            const int before = images;
            images = draw(5);
            while (static_cast<int>(fixture.project.images.size()) < images)
                fixture.project.AppendImage();
            while (static_cast<int>(fixture.project.images.size()) > images)
                fixture.project.RemoveImage(static_cast<int>(fixture.project.images.size()) - 1);
            // Skipped for an equal count, because the model's Resize would take bitmaps from slots
            // that want nothing. The collection is called regardless and must then leave its slots
            // alone.
            if (images != before)
                model.Resize(images, collections);
            // The collection does not hear the project's structure events here, so it has to be
            // told of the new image count.
            fixture.bitmaps.ResizeImageRecords();
        }
        else
        {
            const int before = collections;
            collections = draw(3);
            if (collections != before)
                model.Resize(images, collections);
            fixture.bitmaps.SetPanoCollectionCount(collections);
        }
        SCOPED_TRACE(testing::Message() << "operation " << operation);
        internals.ExpectInvariants(purged);
        ExpectSameSlots(model, internals, step);
        EXPECT_EQ(internals.CachedStamps(), model.Cache()) << "step " << step;
        // The model and the collection have parted, so later steps would just repeat the failure.
        if (testing::Test::HasFailure())
            break;
    }
}

TEST(BitmapCollectionSlots, TwoSlotsWantingOneStampShareOneLoad)
{
    SlotFixture fixture(2);
    TvkpbcCollectionInternals internals(fixture.bitmaps);
    fixture.bitmaps.UpdateSlot({kSource, 0, -1}, 7, true, false);
    fixture.bitmaps.UpdateSlot({kSource, 1, -1}, 7, true, false);
    // Each slot has its own open request, although one result will close both.
    EXPECT_EQ(internals.Requests(), (std::set<Key>{{kSource, 0, -1}, {kSource, 1, -1}}));
    fixture.changes.clear();
    fixture.bitmaps.StoreJobResult({kSource, 0, -1, 7}, BitmapOfWidth(3));
    EXPECT_TRUE(internals.Requests().empty());
    EXPECT_EQ(internals.CachedStamps(), std::set<std::uint32_t>{7});
    TvkMemBitmap first;
    TvkMemBitmap second;
    ASSERT_TRUE(fixture.bitmaps.GetBitmap(kSource, 0, -1, first));
    ASSERT_TRUE(fixture.bitmaps.GetBitmap(kSource, 1, -1, second));
    // The same record, not two equal copies: the slots share the pixels.
    EXPECT_EQ(&first.GetRecord(), &second.GetRecord());
    EXPECT_EQ(fixture.changes, (std::vector<Change>{{kSource, 0, 2, -1}})) << "one burst, one call";
}

TEST(BitmapCollectionSlots, SwappedStampsFindTheirBitmapsInTheCache)
{
    SlotFixture fixture(2);
    TvkpbcCollectionInternals internals(fixture.bitmaps);
    for (int i = 0; i < 2; ++i)
    {
        fixture.bitmaps.UpdateSlot({kScaled, i, -1}, 10 + i, true, false);
        fixture.bitmaps.StoreJobResult({kScaled, i, -1, 10u + i}, BitmapOfWidth(10 + i));
    }
    fixture.bitmaps.UpdateSlot({kScaled, 0, -1}, 11, true, false);
    // Image 0 has just moved from 10 to 11, so no slot shows 10 any more, yet it is still cached.
    // A purge between these two updates would drop it and leave image 1 with an open request.
    fixture.bitmaps.UpdateSlot({kScaled, 1, -1}, 10, true, false);
    fixture.bitmaps.PurgeReleasedBitmaps();
    EXPECT_TRUE(internals.Requests().empty()) << "no job runs";
    TvkMemBitmap bitmap;
    ASSERT_TRUE(fixture.bitmaps.GetBitmap(kScaled, 0, -1, bitmap));
    EXPECT_EQ(bitmap.GetWidth(), 11);
    ASSERT_TRUE(fixture.bitmaps.GetBitmap(kScaled, 1, -1, bitmap));
    EXPECT_EQ(bitmap.GetWidth(), 10);
    EXPECT_EQ(internals.CachedStamps(), (std::set<std::uint32_t>{10, 11}));
}

TEST(BitmapCollectionSlots, AWaitingSlotShowsItsOldBitmapUntilTheNewOneArrives)
{
    SlotFixture fixture(1);
    TvkpbcCollectionInternals internals(fixture.bitmaps);
    fixture.bitmaps.UpdateSlot({kSource, 0, -1}, 1, true, false);
    fixture.bitmaps.StoreJobResult({kSource, 0, -1, 1}, BitmapOfWidth(1));
    fixture.bitmaps.UpdateSlot({kSource, 0, -1}, 2, true, false);
    TvkMemBitmap bitmap;
    ASSERT_TRUE(fixture.bitmaps.GetBitmap(kSource, 0, -1, bitmap));
    EXPECT_EQ(bitmap.GetWidth(), 1);
    EXPECT_EQ(internals.Requests(), (std::set<Key>{{kSource, 0, -1}}));

    // Storing stamp 2 also purges stamp 1, whose last showing slot has just moved on.
    fixture.bitmaps.StoreJobResult({kSource, 0, -1, 2}, BitmapOfWidth(2));
    ASSERT_TRUE(fixture.bitmaps.GetBitmap(kSource, 0, -1, bitmap));
    EXPECT_EQ(bitmap.GetWidth(), 2);
    EXPECT_EQ(internals.CachedStamps(), std::set<std::uint32_t>{2}) << "nobody shows the old one";
}

TEST(BitmapCollectionSlots, AResultNobodyWantsStillShowsInItsOwnSlot)
{
    SlotFixture fixture(1);
    TvkpbcCollectionInternals internals(fixture.bitmaps);
    fixture.bitmaps.UpdateSlot({kSource, 0, -1}, 2, true, false);
    fixture.bitmaps.StoreJobResult({kSource, 0, -1, 1}, BitmapOfWidth(1));
    const TvkpbcSlot slot = fixture.Slot({kSource, 0, -1});
    EXPECT_TRUE(slot.present);
    EXPECT_EQ(slot.presentStamp, 1u);
    EXPECT_EQ(internals.Requests(), (std::set<Key>{{kSource, 0, -1}})) << "the request stays open";
}

TEST(BitmapCollectionSlots, ClearingAnEmptySlotRecordsNothing)
{
    SlotFixture fixture(1);
    // Want and clear together withdraw a want. The slot showed nothing before, so the observer
    // hears nothing.
    fixture.bitmaps.UpdateSlot({kScaled, 0, -1}, 5, true, true);
    EXPECT_TRUE(fixture.changes.empty());
    EXPECT_FALSE(fixture.Slot({kScaled, 0, -1}).wanted);
}

TEST(BitmapCollectionSlots, TwoPreviewCollectionsStartWithTheDefaultBoxAndCanvas)
{
    SlotFixture fixture(3);
    fixture.bitmaps.SetPanoCollectionCount(2);
    ASSERT_EQ(fixture.bitmaps.GetPanoCollectionCount(), 2);
    for (int c = 0; c < 2; ++c)
    {
        int width = 0;
        int height = 0;
        fixture.bitmaps.GetPanoCollectionCanvasSize(c, width, height);
        EXPECT_EQ(width, 10);
        EXPECT_EQ(height, 10);
        EXPECT_NE(fixture.bitmaps.GetSlot({kWarped, 2, c}), nullptr);
        // Three images end at index 2 and two collections at index 1, so image 3 here and
        // collection 2 below have no slot.
        EXPECT_EQ(fixture.bitmaps.GetSlot({kWarped, 3, c}), nullptr);
    }
    EXPECT_EQ(fixture.bitmaps.GetSlot({kWarped, 0, 2}), nullptr);
    // Both indexes are in range; it is the type that has no slots.
    EXPECT_EQ(fixture.bitmaps.GetSlot({TorxProjectBitmapCollection::Blended, 0, 0}), nullptr);
}
} // namespace
