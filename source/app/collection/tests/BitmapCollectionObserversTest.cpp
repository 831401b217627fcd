// Change delivery: direct observers at once, posted ones from the change event, the ranges
// merged in between; the events the collection posts; blend restarts made after the lock.
#include "BitmapCollectionInternals.h"
#include "TorxProject.h"
#include "TorxProjectBitmapCollection.h"
#include "TvkException.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/init.h>

namespace
{
constexpr int kScaled = TorxProjectBitmapCollection::Scaled;
constexpr int kWarped = TorxProjectBitmapCollection::Warped;
constexpr int kBlended = TorxProjectBitmapCollection::Blended;

struct Call
{
    int type;
    int first;
    int end;
    int collection;
    bool operator==(const Call&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Call& call)
{
    return out << "(" << call.type << ", [" << call.first << ", " << call.end << "), " << call.collection << ")";
}

struct Recorder
{
    static void Record(void* object, int type, int first, int end, int collection)
    {
        static_cast<Recorder*>(object)->calls.push_back({type, first, end, collection});
    }
    std::vector<Call> calls;
};

// A blend pool that only counts its restarts.
class CountingPool : public TvkThreadPool<int>
{
public:
    void DoJob(const int&, TvkMultiLevelProgress*) override {}
    void GetNextJob(int&, bool* noMoreJobs) override { *noMoreJobs = true; }
    int restarts = 0;
};

struct ObserverFixture
{
    ObserverFixture(int images, int collections) : project(false), bitmaps(Pools())
    {
        for (int i = 0; i < images; ++i)
            project.AppendImage();
        bitmaps.SetProject(&project);
        bitmaps.SetPanoCollectionCount(collections);
        bitmaps.AddObserver(&direct, &Recorder::Record, false);
        bitmaps.AddObserver(&posted, &Recorder::Record, true);
        wxTheApp->ProcessPendingEvents();
        direct.calls.clear();
        posted.calls.clear();
    }
    ~ObserverFixture()
    {
        // The teardown's own changes would reach them after their scope ended.
        for (const auto& [object, callback] : testObservers)
            bitmaps.RemoveObserver(object, callback);
        bitmaps.Detach();
    }

    // For an observer that a test declares after the fixture.
    void AddTestObserver(void* object, TorxProjectBitmapCollection::ObserverCallback callback, bool posted)
    {
        bitmaps.AddObserver(object, callback, posted);
        testObservers.emplace_back(object, callback);
    }

    TvkpbcPoolMakers Pools()
    {
        TvkpbcPoolMakers makers;
        makers.blendPool = [this](TorxProjectBitmapCollection&, int collection) {
            if (collection == failingCollection)
                throw TvkException("no thread for the blend pool");
            auto pool = std::make_shared<CountingPool>();
            blendPools[collection] = pool.get();
            return pool;
        };
        makers.restartBlendPool = [this](TvkThreadPoolBase& pool) {
            lockHeldAtRestart = lockHeldAtRestart || TvkpbcCollectionInternals(bitmaps).LockHeld();
            ++static_cast<CountingPool&>(pool).restarts;
        };
        return makers;
    }

    wxInitializer application;
    TorxProject project;
    TorxProjectBitmapCollection bitmaps;
    Recorder direct;
    Recorder posted;
    std::map<int, CountingPool*> blendPools;
    bool lockHeldAtRestart = false;
    // Its blend pool cannot be made.
    int failingCollection = -1;
    std::vector<std::pair<void*, TorxProjectBitmapCollection::ObserverCallback>> testObservers;
};

TEST(BitmapCollectionObservers, ChangesBeforeTheEventReachPostedObserversAsOneRange)
{
    ObserverFixture fixture(10, 0);
    fixture.bitmaps.RecordChange(kScaled, 2, 3, -1, 0);
    fixture.bitmaps.RecordChange(kScaled, 7, 8, -1, 0);
    EXPECT_EQ(fixture.direct.calls, (std::vector<Call>{{kScaled, 2, 3, -1}, {kScaled, 7, 8, -1}}));
    EXPECT_TRUE(fixture.posted.calls.empty()) << "posted observers wait for the event";
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(fixture.posted.calls, (std::vector<Call>{{kScaled, 2, 8, -1}}));
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(fixture.posted.calls.size(), 1u) << "one event for the burst";
}

TEST(BitmapCollectionObservers, WhoHearsOfAChangeByTypeImagesAndCollections)
{
    struct Case
    {
        const char* what;
        int images;
        int collections;
        Call change;
        std::vector<Call> heard;
    };
    const std::vector<Case> cases = {
        {"no images: each per-image type once, empty", 0, 0, {0, 0, 1, -1}, {{0, 0, 0, -1}, {1, 0, 0, -1}, {2, 0, 0, -1}}},
        {"no collections: warped reaches nobody", 3, 0, {kWarped, 1, 2, 0}, {}},
        {"no collections: blended reaches nobody", 3, 0, {kBlended, 0, 0, 0}, {}},
        {"a blend of collection 1", 3, 2, {kBlended, 0, 0, 1}, {{kBlended, -1, 0, 1}}},
        {"warped of both collections", 3, 2, {kWarped, 1, 3, 0}, {{kWarped, 1, 3, 0}, {kWarped, 1, 3, 1}}},
        {"images past the end are clipped", 3, 0, {kScaled, 2, 9, -1}, {{kScaled, 2, 3, -1}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ObserverFixture fixture(c.images, c.collections);
        const int endCollection = c.change.type == kWarped && c.collections > 0 ? c.collections : c.change.collection + 1;
        fixture.bitmaps.RecordChange(c.change.type, c.change.first, c.change.end, c.change.collection,
                                     endCollection);
        EXPECT_EQ(fixture.direct.calls, c.heard);
        wxTheApp->ProcessPendingEvents();
        EXPECT_EQ(fixture.posted.calls, c.heard);
    }
}

TEST(BitmapCollectionObservers, NewWarpedBitmapsRestartTheirCollectionsBlendAfterTheLock)
{
    ObserverFixture fixture(2, 2);
    TvkpbcCollectionInternals(fixture.bitmaps).SetBlendMode(1, 1);
    fixture.bitmaps.UpdateSlot({kWarped, 0, 1}, 5, true, false);
    fixture.bitmaps.StoreJobResult({kWarped, 0, 1, 5}, TvkMemBitmap());
    ASSERT_EQ(fixture.blendPools.count(1), 1u);
    EXPECT_EQ(fixture.blendPools.count(0), 0u) << "blend mode 0 gets no pool";
    EXPECT_EQ(fixture.blendPools[1]->restarts, 1);
    EXPECT_FALSE(fixture.lockHeldAtRestart);
    fixture.bitmaps.UpdateSlot({kWarped, 1, 1}, 6, true, false);
    fixture.bitmaps.StoreJobResult({kWarped, 1, 1, 6}, TvkMemBitmap());
    EXPECT_EQ(fixture.blendPools[1]->restarts, 2) << "the pool is made once";
}

TEST(BitmapCollectionObservers, AnObserverRemovedByAnotherDuringADeliveryHearsNothingMore)
{
    // A window closed by another window's handler is deleted with it: calling it afterwards
    // would touch freed memory.
    for (const bool posted : {false, true})
    {
        SCOPED_TRACE(posted ? "posted" : "direct");
        ObserverFixture fixture(3, 0);
        struct Remover
        {
            static void Remove(void* object, int, int, int, int)
            {
                Remover& self = *static_cast<Remover*>(object);
                self.bitmaps->RemoveObserver(self.victim, &Recorder::Record);
            }
            TorxProjectBitmapCollection* bitmaps;
            Recorder* victim;
        };
        Recorder victim;
        Remover remover{&fixture.bitmaps, &victim};
        fixture.AddTestObserver(&remover, &Remover::Remove, posted);
        fixture.AddTestObserver(&victim, &Recorder::Record, posted);
        fixture.bitmaps.RecordChange(kScaled, 1, 2, -1, 0);
        wxTheApp->ProcessPendingEvents();
        EXPECT_TRUE(victim.calls.empty()) << "removed before its turn came";
        EXPECT_EQ((posted ? fixture.posted : fixture.direct).calls, (std::vector<Call>{{kScaled, 1, 2, -1}}));
    }
}

TEST(BitmapCollectionObservers, ADirectObserverThatResizesTheCollectionsLeavesTheIndexesWhole)
{
    // The change of a slot reaches direct observers while the slot is being let go; one that
    // removes or adds preview collections moves every warped slot.
    for (const int collections : {0, 5})
    {
        SCOPED_TRACE(collections);
        ObserverFixture fixture(2, 1);
        fixture.bitmaps.UpdateSlot({kWarped, 1, 0}, 5, true, false);
        fixture.bitmaps.StoreJobResult({kWarped, 1, 0, 5}, TvkMemBitmap());
        struct Resizer
        {
            static void Resize(void* object, int type, int, int, int)
            {
                Resizer& self = *static_cast<Resizer*>(object);
                if (type == kWarped && !std::exchange(self.done, true))
                    self.bitmaps->SetPanoCollectionCount(self.count);
            }
            TorxProjectBitmapCollection* bitmaps;
            int count;
            bool done = false;
        };
        Resizer resizer{&fixture.bitmaps, collections};
        fixture.AddTestObserver(&resizer, &Resizer::Resize, false);
        fixture.bitmaps.UpdateSlot({kWarped, 1, 0}, 0, false, true);
        EXPECT_TRUE(resizer.done);
        EXPECT_EQ(fixture.bitmaps.GetPanoCollectionCount(), collections);
        TvkpbcCollectionInternals(fixture.bitmaps).ExpectInvariants(false);
    }
}

TEST(BitmapCollectionObservers, ABlendPoolThatCannotBeMadeLeavesTheOtherCollectionsRestarted)
{
    ObserverFixture fixture(1, 2);
    fixture.failingCollection = 0;
    for (int c = 0; c < 2; ++c)
    {
        TvkpbcCollectionInternals(fixture.bitmaps).SetBlendMode(c, 1);
        fixture.bitmaps.UpdateSlot({kWarped, 0, c}, 5, true, false);
    }
    fixture.bitmaps.StoreJobResult({kWarped, 0, 0, 5}, TvkMemBitmap());
    EXPECT_EQ(fixture.blendPools.count(0), 0u);
    ASSERT_EQ(fixture.blendPools.count(1), 1u) << "the failure of the first made no pool for the second";
    EXPECT_EQ(fixture.blendPools[1]->restarts, 1);
}

TEST(BitmapCollectionObservers, BlendedBitmapsByCollectionIndex)
{
    ObserverFixture fixture(1, 2);
    TvkMemBitmap bitmap;
    EXPECT_TRUE(fixture.bitmaps.GetBitmap(kBlended, 0, 1, bitmap));
    EXPECT_FALSE(fixture.bitmaps.GetBitmap(kBlended, 0, 7, bitmap));
    EXPECT_FALSE(fixture.bitmaps.GetBitmap(kBlended, 0, -1, bitmap));
}

TEST(BitmapCollectionObservers, PostedEventsCarryTheirTextOnlyWhileAnApplicationRuns)
{
    TorxProjectBitmapCollection bitmaps{TvkpbcPoolMakers()};
    bitmaps.PostError("ignored");
    wxInitializer application;
    std::vector<wxString> errors;
    int refreshes = 0;
    bitmaps.Bind(orxEVT_BITMAPCOLLECTION_ERROR, [&](wxThreadEvent& event) { errors.push_back(event.GetString()); });
    bitmaps.Bind(orxEVT_BITMAPCOLLECTION_PREVIEW_REFRESH, [&](wxThreadEvent&) { ++refreshes; });
    bitmaps.PostError(wxString::FromUTF8("读取失败"));
    bitmaps.RequestPreviewRefresh();
    bitmaps.RequestPreviewRefresh();
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(errors, std::vector<wxString>{wxString::FromUTF8("读取失败")});
    EXPECT_EQ(refreshes, 1) << "a refresh already asked for is not posted again";
    EXPECT_TRUE(bitmaps.IsPreviewRefreshRequested());
}
} // namespace
