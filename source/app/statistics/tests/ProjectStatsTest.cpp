// The project statistics: the results of each computation, which computations each event brings,
// the worker's idling and the coalesced notification of the windows.
#include "ProjectStatsTestSupport.h"

#include <wx/app.h>
#include <wx/init.h>

#include <string>

namespace
{
using statstest::MakePreview;
using statstest::OpaquePreview;
using statstest::StatsFixture;

// One row of the table: setup fills the project and the previews before the worker's first pass,
// and check reads the results after it.
struct Edge
{
    std::string name;
    int images;
    std::function<void(StatsFixture&)> setup;
    std::function<void(StatsFixture&)> check;
};

std::vector<Edge> Edges()
{
    // Image 0 covers 1000 pixels (100 x 10 at 0, 0); image 1 covers 400 in a 50 x 10 preview
    // at (91, 0), of which columns 0 to 8 lie over image 0: 80 of them covered, or 81.
    const auto sharing = [](int shared) {
        // The count is captured by value, because the returned function runs after sharing and
        // Edges have ended. The two counts used lie on either side of the limit: 80 of 400 pixels
        // is exactly one fifth and no overlap, 81 is one.
        return [shared](StatsFixture& f) {
            f.StorePreview(0, OpaquePreview(100, 10), 0, 0);
            f.StorePreview(1, MakePreview(50, 10, [shared](int x, int y) {
                               // Columns 0 to 7 give 8 x 10 = 80 covered pixels over image 0.
                               if (x < 8)
                                   return true;
                               // Column 8 lies at 91 + 8 = 99, the last column of image 0, and its
                               // top pixel is the 81st. Columns 9 to 40 add 320 pixels or 319, so
                               // image 1 covers 400 either way and only the shared part differs.
                               if (x == 8)
                                   return shared == 81 && y == 0;
                               // 320 pixels beyond image 0, one fewer when the 81st is shared.
                               return x >= 9 && x < 41 && !(shared == 81 && x == 40 && y == 0);
                           }),
                           91, 0);
        };
    };
    const auto exposures = [](double first, double second) {
        return [first, second](StatsFixture& f) {
            f.project.images[0]->metadata.exposureTime = first;
            f.project.images[1]->metadata.exposureTime = second;
        };
    };
    return {
        {"no images", 0, [](StatsFixture&) {},
         [](StatsFixture& f) {
             // Image 0 does not exist here, so an index outside the project must give 0.
             EXPECT_EQ(f.stats->GetControlPointCount(0, 0, false), 0);
             EXPECT_EQ(f.stats->GetImageStat(0, false), 0);
             EXPECT_TRUE(f.Pairs().empty());
             EXPECT_EQ(f.Exposure(), TorxExposureInfo()) << "the record stays as new";
             // Filled beforehand to show that the getter empties the list it is given.
             std::vector<std::vector<int>> groups{{7}};
             f.stats->GetImageGroups(groups);
             EXPECT_TRUE(groups.empty());
             // -1 stands for no distance at all, which keeps it apart from a real distance of 0.
             EXPECT_EQ(f.stats->GetMaxControlPointDistance(), -1);
         }},
        {"3 normal points and 1 vertical line", 2,
         [](StatsFixture& f) {
             for (int k = 0; k < 3; ++k)
                 f.AddPoint(0, 1, 0);
             // The vertical line names the images in the other order. It counts for its type but
             // not for the pair, which stays at 3.
             f.AddPoint(1, 0, 1);
         },
         [](StatsFixture& f) {
             EXPECT_EQ(f.stats->GetControlPointCount(0, 1, false), 3);
             EXPECT_EQ(f.stats->GetControlPointCount(1, 0, false), 3);
             EXPECT_EQ(f.stats->GetControlPointCount(0, 2, false), 0) << "outside the images";
             EXPECT_EQ(f.stats->GetImageStat(1, true), 3);
             EXPECT_EQ(f.stats->GetControlPointCountOfType(1), 1);
             EXPECT_FALSE(f.stats->HasSeveralImageGroups());
         }},
        {"image 1 linked to image 0 without points", 3,
         [](StatsFixture& f) { f.project.images[1]->linkToPrevious = true; },
         [](StatsFixture& f) {
             // No point joins the two images, so the 4 comes from the link alone, and it is the
             // same in both directions.
             EXPECT_EQ(f.stats->GetControlPointCount(0, 1, false), 4);
             EXPECT_EQ(f.stats->GetControlPointCount(1, 0, false), 4);
             // In the stacked table image 1 counts as its leader 0, so the link lands on the
             // diagonal and the entry for 0 and 1 stays empty.
             EXPECT_EQ(f.stats->GetControlPointCount(0, 0, true), 4) << "both in stack 0";
             EXPECT_EQ(f.stats->GetControlPointCount(0, 1, true), 0);
             std::vector<std::vector<int>> groups;
             f.stats->GetImageGroups(groups);
             EXPECT_EQ(groups, (std::vector<std::vector<int>>{{0, 1}, {2}}));
             EXPECT_TRUE(f.stats->HasSeveralImageGroups());
         }},
        {"stacked counts go to the leaders", 4,
         [](StatsFixture& f) {
             // The links make the stacks 0, 1 and 2, 3. The points 1-2 and 0-3 therefore both
             // count for the leaders 0 and 2, which gives 2.
             f.project.images[1]->linkToPrevious = true;
             f.project.images[3]->linkToPrevious = true;
             f.AddPoint(1, 2, 0);
             f.AddPoint(0, 3, 0);
             f.AddPoint(2, 2, 0);
         },
         [](StatsFixture& f) {
             EXPECT_EQ(f.stats->GetControlPointCount(0, 2, true), 2);
             EXPECT_EQ(f.stats->GetControlPointCount(2, 0, true), 2);
             EXPECT_EQ(f.stats->GetControlPointCount(2, 2, true), 4) << "the link 2-3; the pair (2, 2) is no pair";
             EXPECT_EQ(f.stats->GetImageStat(2, false), 6) << "the diagonal and the link count";
         }},
        {"types in use 0 and 2", 2,
         [](StatsFixture& f) {
             f.AddPoint(0, 1, 0);
             f.AddPoint(0, 1, 2);
         },
         [](StatsFixture& f) { EXPECT_EQ(f.Types(), (std::vector<int>{0, 1, 2, 3})); }},
        {"types in use 0, 3, 4 and 6", 2,
         [](StatsFixture& f) {
             for (int type : {0, 3, 4, 6, 6})
                 f.AddPoint(0, 1, type);
         },
         [](StatsFixture& f) {
             // Types 0, 1 and 2 are listed whether used or not, then the other types in use in
             // rising order, and last the lowest number still free, here 5. With 0 and 2 in use
             // that free number is 3.
             EXPECT_EQ(f.Types(), (std::vector<int>{0, 1, 2, 3, 4, 6, 5}));
             EXPECT_EQ(f.stats->GetControlPointCountOfType(6), 2);
             EXPECT_EQ(f.stats->GetControlPointCountOfType(5), 0);
         }},
        {"largest distance", 2,
         [](StatsFixture& f) {
             // The largest distance is taken over the points of both types, so the 9.25 of type 3
             // wins over the 2.5 of type 0.
             f.AddPoint(0, 1, 0, 2.5);
             f.AddPoint(0, 1, 3, 9.25);
             f.AddPoint(0, 1, 0);
         },
         [](StatsFixture& f) { EXPECT_EQ(f.stats->GetMaxControlPointDistance(), 9.25); }},
        {"sharing 80 of the smaller 400 pixels is no overlap", 2, sharing(80),
         [](StatsFixture& f) { EXPECT_TRUE(f.Pairs().empty()); }},
        {"sharing 81 is", 2, sharing(81),
         [](StatsFixture& f) { EXPECT_EQ(f.Pairs(), (std::vector<TorxImagePair>{{0, 1}})); }},
        {"pairs by i, then j; previews of other kinds take no part", 5,
         [](StatsFixture& f) {
             // Images 0 and 2 share 10 x 15 = 150 of 400 pixels, and images 1 and 3 share 15 x 20
             // = 300 of the smaller 400. Image 3 ends at column 34, before images 0 and 2 begin.
             f.StorePreview(0, OpaquePreview(20, 20), 40, 0);
             f.StorePreview(1, OpaquePreview(20, 20), 0, 0);
             f.StorePreview(2, OpaquePreview(20, 20), 50, 5);
             f.StorePreview(3, OpaquePreview(30, 30), 5, 0);
             // Image 4 would cover the other four, but its first preview has 24 bits per pixel and
             // its second is stored under index 0, so it appears in no pair.
             TvkMemBitmap rgb;
             rgb.SetSizeAndFormat(100, 100, pf24bit, false);
             f.StorePreview(4, rgb, 0, 0);
             f.StorePreview(4, OpaquePreview(100, 100), 0, 0, 0);
         },
         [](StatsFixture& f) { EXPECT_EQ(f.Pairs(), (std::vector<TorxImagePair>{{0, 2}, {1, 3}})); }},
        {"one image overlaps nothing", 1, [](StatsFixture& f) { f.StorePreview(0, OpaquePreview(20, 20), 0, 0); },
         [](StatsFixture& f) { EXPECT_TRUE(f.Pairs().empty()); }},
        {"exposure times 1/100 and 1/400 s", 2, exposures(0.01, 0.0025),
         [](StatsFixture& f) {
             // 0.01 is four times 0.0025, two steps in powers of two, so the values lie 1 below
             // and 1 above their mean.
             const TorxExposureInfo info = f.Exposure();
             EXPECT_EQ(info.imageValues, (std::vector<double>{-1, 1}));
             EXPECT_EQ(info.distinctCount, 2);
             EXPECT_TRUE(info.allHaveIso);
         }},
        {"one image without ISO", 2,
         [](StatsFixture& f) {
             // An ISO of 0 means that the value is missing. The times then decide, and the longer
             // one gets the lower value.
             f.project.images[1]->metadata.iso = 0;
             f.project.images[1]->metadata.exposureTime = 0.02;
         },
         [](StatsFixture& f) {
             const TorxExposureInfo info = f.Exposure();
             EXPECT_FALSE(info.allHaveIso);
             ASSERT_EQ(info.imageValues.size(), 2u);
             EXPECT_NEAR(info.imageValues[0], 0.5, 1e-12) << "ISO is left out for all";
             EXPECT_NEAR(info.imageValues[1], -0.5, 1e-12);
         }},
    };
}

TEST(ProjectStats, Edges)
{
    for (const Edge& edge : Edges())
    {
        SCOPED_TRACE(edge.name);
        // A new fixture for each row keeps the points and previews of one case out of the next.
        StatsFixture fixture(edge.images);
        // Must come before the start, for the changes made here are to be seen by the first pass.
        edge.setup(fixture);
        fixture.StartAndRunFirstPass();
        edge.check(fixture);
    }
}

// Each statistic made stale behind the statistics' back, and seen fresh or not.
struct Staleness
{
    // True means that the statistic shows the changed project, false that it still shows the
    // result of the first pass.
    bool counts;
    bool distance;
    bool types;
    bool overlap;
    bool exposure;

    bool operator==(const Staleness&) const = default;
};

// Lets a failed comparison print the flags by name instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const Staleness& s)
{
    return out << "counts " << s.counts << ", distance " << s.distance << ", types " << s.types << ", overlap "
               << s.overlap << ", exposure " << s.exposure;
}

// Compares each statistic with what the changes in the test below must give, so one flag turns
// true for each recomputed result. The pair count is 1 although two points are added, since the
// one of type 4 does not count for it.
Staleness Recomputed(StatsFixture& f)
{
    return {f.stats->GetControlPointCount(0, 1, false) == 1, f.stats->GetMaxControlPointDistance() == 7.5,
            f.Types() == std::vector<int>{0, 1, 2, 4, 3}, !f.Pairs().empty(), f.Exposure().distinctCount == 2};
}

TEST(ProjectStats, EachEventRecomputesItsStatistics)
{
    const TorxImage probe(nullptr);
    const int link = probe.GetFieldId(&probe.linkToPrevious);
    const int rotation = probe.GetFieldId(&probe.rotation);
    using Send = std::function<void(StatsFixture&)>;
    // The event's numbers are copied into the returned function, which is called long after this
    // one has returned.
    const auto event = [](int kind, int a, int b) -> Send {
        return [=](StatsFixture& f) { f.project.NotifyStructureChanged(kind, a, b); };
    };
    const auto bitmaps = [](int type, int collection) -> Send {
        return [=](StatsFixture& f) { f.bitmaps.RecordChange(type, 0, 2, collection, collection + 1); };
    };
    constexpr Staleness none{};
    // The first three flags are the ones that depend on the control points: counts, distance and
    // types.
    constexpr Staleness points{true, true, true, false, false};
    const struct
    {
        std::string name;
        Send send;
        Staleness expected;
    } cases[] = {
        {"0 project replaced", event(0, -1, -1), {true, true, true, false, true}},
        {"1 image inserted", event(1, 2, 0), {false, false, false, false, true}},
        {"2 image about to be removed", event(2, 2, 0), none},
        {"3 image removed", event(3, 2, 0), {false, false, false, false, true}},
        {"4 rotation of an image", event(4, 1, rotation), {false, false, false, false, true}},
        {"4 link of an image", event(4, 1, link), {true, false, false, false, true}},
        {"4 every field", event(4, -1, TorxImage::kAllFields), {true, false, false, false, true}},
        {"5 points removed", event(5, -1, 0), points},
        {"6 point inserted", event(6, 0, 0), points},
        {"7 point type changed", event(7, 0, 0), points},
        {"8 point moved", event(8, 0, 1), {false, true, false, false, false}},
        {"main preview warped", bitmaps(TorxProjectBitmapCollection::Warped, 1), {false, false, false, true, false}},
        {"editor preview warped", bitmaps(TorxProjectBitmapCollection::Warped, 0), none},
        {"main preview blended", bitmaps(TorxProjectBitmapCollection::Blended, 1), none},
        {"scaled bitmaps", bitmaps(TorxProjectBitmapCollection::Scaled, -1), none},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        StatsFixture f(2);
        f.StartAndRunFirstPass();
        // All flags must start false; otherwise a true flag later would not prove that the event
        // caused it.
        ASSERT_EQ(Recomputed(f), none);
        // These changes send no event themselves. They touch every statistic, so a result that is
        // refreshed without need shows up as well as one that is missed.
        f.AddPoint(0, 1, 0, 7.5);
        f.AddPoint(0, 1, 4);
        f.project.images[1]->metadata.exposureTime = 0.0025;
        // Storing a preview would otherwise be heard as a bitmap change and mark the overlaps
        // before the event under test is sent.
        f.Unheard([&] {
            f.StorePreview(0, OpaquePreview(10, 10), 0, 0);
            f.StorePreview(1, OpaquePreview(10, 10), 0, 0);
        });
        c.send(f);
        const bool any = c.expected != none;
        // An event that marks nothing brings no pass, so there is none to wait for.
        if (any)
            f.AwaitPass();
        EXPECT_FALSE(f.HasJob());
        EXPECT_EQ(Recomputed(f), c.expected);
        // The worker is stopped before its pauses are counted, so the number can no longer change.
        f.stats->Stop();
        EXPECT_EQ(f.clock.GetWaits(), any ? 2 : 1) << "one pass per event that marks anything";
    }
}

TEST(ProjectStats, TheWorkerIdlesUntilTheNextEvent)
{
    StatsFixture f(2);
    // Started without a first pass: the work is marked but waits for an event, which the
    // notification below sends.
    f.Start();
    EXPECT_TRUE(f.HasJob()) << "dirty from the start";
    f.project.NotifyStructureChanged(0, -1, -1);
    f.AwaitPass();
    EXPECT_FALSE(f.HasJob()) << "a pass clears what it computes";
    // From here on the worker is held in the pause after a pass, which gives the test time to mark
    // more work.
    f.clock.HoldWaits();
    f.project.NotifyStructureChanged(8, 0, 0);
    f.AwaitPass();
    EXPECT_FALSE(f.HasJob());
    // A flag set while a pass runs brings one more pass.
    f.project.NotifyStructureChanged(8, 0, 0);
    // The worker still sits in its pause, so the new work is marked but not yet done.
    EXPECT_TRUE(f.HasJob());
    f.Settle();
    // The first pass, the one before the held pause, and one more for the event sent during it.
    EXPECT_EQ(f.passes, 3);
    f.stats->Stop();
    // Three passes began three pauses, and the last was broken off by Stop and is not counted.
    EXPECT_EQ(f.clock.GetWaits(), 2) << "the held third pause was stopped";
}

// Which list was told, in order, and what the project held when the exposure list was.
struct Heard
{
    // Shared by the four listeners, so the order across the different lists can be seen and not
    // just the order within one.
    std::vector<std::string> lists;
    std::vector<double> writtenValues;
    int events = 0;
};

struct Listener
{
    // A plain function with an object pointer, the form in which the callback lists take their
    // listeners.
    static void Told(void* self, int what)
    {
        auto& listener = *static_cast<Listener*>(self);
        listener.heard->lists.push_back(listener.name + " " + std::to_string(what));
        // Recorded at the moment of the call, which shows whether the values were already written
        // to the images by then.
        if (listener.name == "exposure")
            for (const auto& image : listener.project->images)
                listener.heard->writtenValues.push_back(image->statisticsValue);
    }
    std::string name;
    Heard* heard;
    TorxProject* project;
};

TEST(ProjectStats, ChangesBeforeTheHandlerAreToldOnceInOrder)
{
    // Creates wxTheApp, without which the statistics post no event.
    wxInitializer application;
    StatsFixture f(2);
    // The time, the point of a new type and the two covering previews give the first pass
    // something new for several lists.
    f.project.images[1]->metadata.exposureTime = 0.0025;
    f.AddPoint(0, 1, 5);
    f.StorePreview(0, OpaquePreview(10, 10), 0, 0);
    f.StorePreview(1, OpaquePreview(10, 10), 0, 0);
    f.Start();
    Heard heard;
    Listener listeners[] = {{"types", &heard, &f.project},
                            {"counts", &heard, &f.project},
                            {"overlap", &heard, &f.project},
                            {"exposure", &heard, &f.project}};
    // Added in another order than they are told.
    f.stats->exposureCallbacks.Add(&Listener::Told, &listeners[3]);
    f.stats->overlapCallbacks.Add(&Listener::Told, &listeners[2]);
    f.stats->countsCallbacks.Add(&Listener::Told, &listeners[1]);
    f.stats->typesCallbacks.Add(&Listener::Told, &listeners[0]);
    // wxWidgets asks the handler bound last first. Skip passes the event on to the statistics' own
    // handler, which tells the lists; without it they would hear nothing.
    f.stats->Bind(orxEVT_PROJECTSTATS_CHANGED, [&](wxThreadEvent& event) {
        ++heard.events;
        event.Skip();
    });
    f.clock.HoldWaits();
    f.project.NotifyStructureChanged(0, -1, -1);
    f.AwaitPass();
    // Changes the counts while the first event is still unhandled, so the second pass has to join
    // that event instead of posting another.
    f.AddPoint(0, 1, 0, 3);
    f.project.NotifyStructureChanged(6, 1, 0);
    f.Settle();
    // No event loop runs in the test, so the posted events are handled here by hand.
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(heard.events, 1) << "one event for every change before it was handled";
    EXPECT_EQ(heard.lists, (std::vector<std::string>{"types 0", "counts 0", "overlap 0", "exposure 0"}));
    EXPECT_EQ(heard.writtenValues, (std::vector<double>{-1, 1})) << "written before the list is told";
    EXPECT_TRUE(f.project.images[0]->statisticsValueSet);

    // The write-back's event 4 brings a computation that finds nothing new.
    EXPECT_TRUE(f.HasJob());
    f.Settle();
    wxTheApp->ProcessPendingEvents();
    // Equal results must post nothing. Otherwise each write-back would bring a computation, an
    // event and another write-back without end.
    EXPECT_EQ(heard.events, 1);
    EXPECT_EQ(heard.lists.size(), 4u);
}

TEST(ProjectStats, ExposureValuesThatAreNotNumbersAreToldOnce)
{
    wxInitializer application;
    StatsFixture f(2);
    // A project file may hold a subnormal exposure time: its value is infinite, and the
    // relative values are not numbers.
    f.project.images[1]->metadata.exposureTime = 5e-324;
    f.Start();
    int told = 0;
    // A lambda without captures converts to the plain function pointer the list takes, so the
    // counter travels as the object pointer.
    f.stats->exposureCallbacks.Add([](void* count, int) { ++*static_cast<int*>(count); }, &told);
    f.clock.HoldWaits();
    f.project.NotifyStructureChanged(0, -1, -1);
    f.AwaitPass();
    f.Settle();
    // The first round handles the event, whose write-back brings another computation; the second
    // shows that nothing follows from it.
    for (int round = 0; round < 2; ++round)
    {
        wxTheApp->ProcessPendingEvents();
        f.Settle();
    }
    // A value that is not a number differs even from itself, so a plain comparison would see a
    // change after every pass and keep telling the list.
    EXPECT_EQ(told, 1) << "the same values computed again are no change";
    EXPECT_FALSE(f.HasJob());
}

TEST(ProjectStats, NothingIsPostedWithoutAnApplication)
{
    // No wxInitializer here, so wxTheApp is null during the whole test.
    StatsFixture f(2);
    f.project.images[1]->metadata.exposureTime = 0.0025;
    f.StartAndRunFirstPass();
    int told = 0;
    f.stats->exposureCallbacks.Add([](void* count, int) { ++*static_cast<int*>(count); }, &told);
    EXPECT_EQ(f.Exposure().distinctCount, 2) << "the result is stored all the same";
    EXPECT_FALSE(f.project.images[1]->statisticsValueSet) << "nothing is written back";
    EXPECT_EQ(told, 0);
}

TEST(ProjectStats, StopTwiceKeepsTheLastResults)
{
    StatsFixture f(2);
    f.AddPoint(0, 1, 0, 4);
    f.StartAndRunFirstPass();
    f.stats->Stop();
    // The second call finds no worker left and must return without waiting for one.
    f.stats->Stop();
    // Were this point still counted, the results below would be 2 and 6 instead of 1 and 4.
    f.AddPoint(0, 1, 0, 6);
    f.project.NotifyStructureChanged(6, 1, 0);
    EXPECT_FALSE(f.HasJob()) << "no worker to ask";
    EXPECT_EQ(f.stats->GetControlPointCount(0, 1, false), 1);
    EXPECT_EQ(f.stats->GetMaxControlPointDistance(), 4);
}
}
