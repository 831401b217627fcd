// The operations on a project's image and control-point lists: indices, links, colour
// reference, structure events and the exact index errors.
#include "ProjectTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using Pairs = std::vector<std::pair<int, int>>;
using Groups = std::vector<std::vector<int>>;

TEST(InsertImage, FirstImageIsTheAnchorAndIsAppended)
{
    TorxProject p(false);
    EventRecorder recorder(p);
    // An empty project has no reference image, which is stored as -1; the first insertion moves it
    // to 0.
    EXPECT_EQ(p.colorReferenceImage, -1);
    TorxImage* first = p.InsertImage(0);
    EXPECT_EQ(p.images[0].get(), first);
    EXPECT_FALSE(first->optimizeY);
    EXPECT_FALSE(first->optimizeP);
    EXPECT_FALSE(first->optimizeR);
    EXPECT_EQ(p.colorReferenceImage, 0);
    // Inserting at an index equal to the list's size counts as an append: event 1 with the new
    // index, not the event 0 that an insertion in front sends.
    EXPECT_EQ(recorder.events, (StructureEvents{{1, 0, 0}}));
}

TEST(InsertImage, InFrontShiftsEveryIndexAndSendsEventZero)
{
    TorxProject p(false);
    AddImages(p, 3);
    AddPoint(p, MakePoint(0, 1));
    AddPoint(p, MakePoint(2, 0));
    p.colorReferenceImage = 1;
    EventRecorder recorder(p);
    TorxImage* fresh = p.InsertImage(0);
    EXPECT_EQ(p.images[0].get(), fresh);
    // Both ends of each point move up by one, because every old image now sits one place later:
    // {0, 1} becomes {1, 2} and {2, 0} becomes {3, 1}. The colour reference moves from 1 to 2 for
    // the same reason.
    EXPECT_EQ(PointImages(p), (Pairs{{1, 2}, {3, 1}}));
    EXPECT_EQ(p.colorReferenceImage, 2);
    // In the simple mode a fresh image that is not the first optimises everything but g and t.
    EXPECT_TRUE(fresh->optimizeY && fresh->optimizeP && fresh->optimizeR && fresh->optimizeE);
    EXPECT_FALSE(fresh->optimizeG || fresh->optimizeT);
    EXPECT_EQ(recorder.events, (StructureEvents{{0, 0, 0}}));
}

TEST(InsertImage, IntoALinkedGroupLeavesTheFreshImageAlone)
{
    TorxProject p(false);
    AddImages(p, 3);
    p.LinkImagesInSetsOf(3);
    TorxImage* old1 = p.images[1].get();
    TorxImage* fresh = p.InsertImage(1);
    EXPECT_EQ(p.images[1].get(), fresh);
    EXPECT_EQ(p.images[2].get(), old1);
    // The links were {false, true, true}. The image formerly at 1 loses its link, since it would
    // otherwise join the fresh image now in front of it. The image after it keeps its link, so
    // those two remain a group led by index 2.
    EXPECT_EQ(LinkFlags(p), (std::vector<bool>{false, false, false, true}));
    std::map<int, int> leaders;
    p.GetLinkGroupLeaders(leaders);
    EXPECT_EQ(leaders, (std::map<int, int>{{0, 0}, {1, 1}, {2, 2}, {3, 2}}));
}

TEST(InsertImage, EachImageReportsItsFieldChangesAsEventFour)
{
    TorxProject p(false);
    AddImages(p, 2);
    EventRecorder recorder(p, true);
    TorxImage& image = *p.images[1];
    image.SetDouble(&image.yaw, 12.5);
    // Event 4 carries the image's index and the id of the changed field.
    EXPECT_EQ(recorder.events, (StructureEvents{{4, 1, image.GetFieldId(&image.yaw)}}));
    recorder.events.clear();
    image.NotifyAll();
    // A field id of -1 stands for the whole image instead of one field.
    EXPECT_EQ(recorder.events, (StructureEvents{{4, 1, -1}}));
    recorder.events.clear();
    p.SuspendStructureNotifications();
    image.SetDouble(&image.yaw, 13.5);
    // Checked before the resume, so the test makes no statement about what resuming itself may
    // send. The resume below balances the suspend.
    EXPECT_TRUE(recorder.events.empty());
    p.ResumeStructureNotifications();
}

TEST(RemoveImage, DropsItsPointsAndRenumbersTheRest)
{
    TorxProject p(false);
    AddImages(p, 4);
    AddPoint(p, MakePoint(1, 2));
    AddPoint(p, MakePoint(2, 3));
    AddPoint(p, MakePoint(1, 3, 7, 8, 9, 10));
    EventRecorder recorder(p);
    p.RemoveImage(2);
    // The first two points touch image 2 and go with it. The point between 1 and 3 stays, and its
    // second end becomes 2; the x1 of 7 shows that the right point survived.
    ASSERT_EQ(PointImages(p), (Pairs{{1, 2}}));
    EXPECT_EQ(p.controlPoints[0]->x1, 7);
    // Events 2 and 3 both carry the index the image had before removal, and event 0 closes the
    // operation. The points that go with the image send no event 5 of their own.
    EXPECT_EQ(recorder.events, (StructureEvents{{2, 2, 0}, {3, 2, 0}, {0, 0, 0}}));
}

struct LinkRemovalCase
{
    const char* name;
    int removed;
    // Link flags by image index; the list's length also sets how many images the project gets, and
    // the list after removal is one shorter.
    std::vector<bool> before;
    std::vector<bool> after;
};

class RemoveLinkedImage : public testing::TestWithParam<LinkRemovalCase>
{
};

TEST_P(RemoveLinkedImage, KeepsTheRestOfTheGroupJoinedOnlyWhenItStillHasItsHead)
{
    const LinkRemovalCase& c = GetParam();
    TorxProject p(false);
    AddImages(p, static_cast<int>(c.before.size()));
    for (size_t i = 0; i < c.before.size(); ++i)
        p.images[i]->linkToPrevious = c.before[i];
    p.RemoveImage(c.removed);
    EXPECT_EQ(LinkFlags(p), c.after);
}

// Removing a head must clear the link of the image behind it. In head_inside, {false, false, true,
// true} without index 1 would leave {false, true, true} and attach the rest to image 0, so {false,
// false, true} is expected. When a middle image goes, the next one keeps its flag and follows the
// same head as before.
INSTANTIATE_TEST_SUITE_P(
    Groups, RemoveLinkedImage,
    testing::Values(LinkRemovalCase{"head_of_first", 0, {false, true, true}, {false, true}},
                    LinkRemovalCase{"head_inside", 1, {false, false, true, true}, {false, false, true}},
                    LinkRemovalCase{"middle", 2, {false, false, true, true}, {false, false, true}},
                    LinkRemovalCase{"last", 3, {false, false, true, true}, {false, false, true}},
                    LinkRemovalCase{"unlinked_next", 1, {false, false, false}, {false, false}}),
    CaseName());

TEST(RemoveImage, ColourReferenceFollowsItsImageAndStaysInside)
{
    TorxProject p(false);
    AddImages(p, 4);
    p.colorReferenceImage = 3;
    // Removing an image before the reference moves the index down from 3 to 2, so it still means
    // the same image.
    p.RemoveImage(1);
    EXPECT_EQ(p.colorReferenceImage, 2);
    // This removes the reference itself, the last of three images. Index 2 no longer exists, so
    // the reference falls back to the new last image, 1.
    p.RemoveImage(2);
    EXPECT_EQ(p.colorReferenceImage, 1);
    // Two removals empty the list and the reference returns to -1; the next appended image takes
    // it over at 0.
    p.RemoveImage(0);
    p.RemoveImage(0);
    EXPECT_EQ(p.colorReferenceImage, -1);
    p.AppendImage();
    EXPECT_EQ(p.colorReferenceImage, 0);
}

TEST(SwapImages, OfOneIndexDoesNothingAndSendsNothing)
{
    TorxProject p(false);
    AddImages(p, 3);
    // The links are set so that an unwanted unlink would show: a real swap clears the flags around
    // both places, as the next test expects.
    p.LinkImagesInSetsOf(3);
    EventRecorder recorder(p, true);
    const ListState before(p);
    p.SwapImages(1, 1);
    EXPECT_TRUE(ListState(p) == before);
    EXPECT_TRUE(recorder.events.empty());
}

TEST(SwapImages, ExchangesPointIndicesColourReferenceAndUnlinksBothNeighbourhoods)
{
    TorxProject p(false);
    AddImages(p, 5);
    p.LinkImagesInSetsOf(5);
    AddPoint(p, MakePoint(1, 3));
    AddPoint(p, MakePoint(3, 4));
    p.colorReferenceImage = 3;
    TorxImage* one = p.images[1].get();
    EventRecorder recorder(p);
    p.SwapImages(1, 3);
    EXPECT_EQ(p.images[3].get(), one);
    // Only ends on the two swapped images change: 1 becomes 3 and 3 becomes 1, while the end on
    // image 4 stays.
    EXPECT_EQ(PointImages(p), (Pairs{{3, 1}, {1, 4}}));
    EXPECT_EQ(p.colorReferenceImage, 1);
    // Each swapped place and the one after it lose their links. For 1 and 3 that covers 1, 2, 3
    // and 4, and index 0 had no link, so none remain.
    EXPECT_EQ(LinkFlags(p), (std::vector<bool>{false, false, false, false, false}));
    EXPECT_EQ(recorder.events, (StructureEvents{{0, 0, 0}}));
}

TEST(ReverseImageOrder, TurnsTheListAndItsPoints)
{
    TorxProject p(false);
    AddImages(p, 4);
    AddPoint(p, MakePoint(0, 1));
    std::vector<TorxImage*> records;
    // Each pointer is put in front of the earlier ones, which builds the expected reversed order.
    // Comparing pointers also shows that the image objects are moved, not replaced by copies.
    for (auto& image : p.images)
        records.insert(records.begin(), image.get());
    p.ReverseImageOrder();
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(p.images[i].get(), records[i]);
    EXPECT_EQ(PointImages(p), (Pairs{{3, 2}}));
}

TEST(SortImagesByFileName, ComparesCodeUnitsNotNumbersAndUnlinksWhenAnythingMoved)
{
    TorxProject p(false);
    AddImages(p, 3);
    // The folders would sort in the order a, b, c, so the expected result shows that they do not
    // count. In the names, '.' comes before '0', which puts photo1 before photo10, and '1' comes
    // before '9', which puts photo10 before photo9 although 9 is the smaller number.
    const char* names[] = {"/b/photo9.jpg", "/a/photo10.jpg", "/c/photo1.jpg"};
    for (int i = 0; i < 3; ++i)
        p.images[i]->fileName.Set(names[i]);
    p.LinkImagesInSetsOf(3);
    p.SortImagesByFileName();
    EXPECT_EQ(p.images[0]->fileName.Get(), "/c/photo1.jpg");
    EXPECT_EQ(p.images[1]->fileName.Get(), "/a/photo10.jpg");
    EXPECT_EQ(p.images[2]->fileName.Get(), "/b/photo9.jpg");
    EXPECT_EQ(LinkFlags(p), (std::vector<bool>{false, false, false}));

    // Already in order: the links stay.
    p.LinkImagesInSetsOf(3);
    p.SortImagesByFileName();
    EXPECT_EQ(LinkFlags(p), (std::vector<bool>{false, true, true}));
}

TEST(ResizeImage, RescalesPointsOfBothEnds)
{
    TorxProject p(false);
    AddImages(p, 2);
    // Halving 3999 gives 1999.5, and the expected 1999 is the last column of the new width;
    // rounding up to 2000 would put the point outside. The same holds for 2999 and 1499.
    AddPoint(p, MakePoint(0, 1, 3999, 2999, 0, 0));
    // Here the resized image is the second end, so (5, 6) belongs to image 1 and must stay. The
    // end at (0, 1) scales to (0, 0.5) and is expected as (0, 0).
    AddPoint(p, MakePoint(1, 0, 5, 6, 0, 1));
    KeySpy spy(*p.images[0]);
    EventRecorder recorder(p);
    p.ResizeImage(0, 2000, 1500, true);
    const TorxControlPoint& a = *p.controlPoints[0];
    EXPECT_EQ(std::tie(a.x1, a.y1, a.x2, a.y2), std::make_tuple(1999, 1499, 0, 0));
    const TorxControlPoint& b = *p.controlPoints[1];
    EXPECT_EQ(std::tie(b.x1, b.y1, b.x2, b.y2), std::make_tuple(5, 6, 0, 0));
    EXPECT_EQ(p.images[0]->width, 2000);
    EXPECT_EQ(p.images[0]->height, 1500);
    // The crop's listeners hear the new meaning of its pixels.
    EXPECT_EQ(spy.keys.back(), &p.images[0]->crop);
    // The moved points are covered by the single event 0.
    EXPECT_EQ(recorder.events, (StructureEvents{{0, 0, 0}}));
}

TEST(ResizeImage, KeepsCoordinatesOfAnAxisWithoutAnOldSize)
{
    TorxProject p(false);
    AddImages(p, 2);
    // An old width of 0 gives no ratio to scale by, so x stays 123. The height is still known, and
    // y goes from 2999 to 1499 as usual.
    p.images[0]->width = 0;
    AddPoint(p, MakePoint(0, 1, 123, 2999, 0, 0));
    p.ResizeImage(0, 2000, 1500, true);
    EXPECT_EQ(p.controlPoints[0]->x1, 123);
    EXPECT_EQ(p.controlPoints[0]->y1, 1499);
}

TEST(ResizeImage, RescaledCoordinatesStayInsideInt)
{
    TorxProject p(false);
    AddImages(p, 2);
    p.images[0]->width = 1;
    p.images[0]->height = 1;
    // Growing from 1 to 2000000000 pixels multiplies these coordinates to about 4e18 in size, far
    // outside int, so the result has to be held at the limits of the type.
    AddPoint(p, MakePoint(0, 1, 2000000000, -2000000000, 0, 0));
    p.ResizeImage(0, 2000000000, 2000000000, true);
    EXPECT_EQ(p.controlPoints[0]->x1, INT_MAX);
    EXPECT_EQ(p.controlPoints[0]->y1, INT_MIN);
}

TEST(ResizeImage, WithoutRescaleRemovesPointsOutsideWithTheirOwnEvent)
{
    TorxProject p(false);
    AddImages(p, 2);
    // The end on image 1 is the second one here, and its x of 2500 lies outside the new width of
    // 2000. The next point's 1999 is the last column still inside, and the third point is outside
    // through its first end.
    AddPoint(p, MakePoint(0, 1, 100, 100, 2500, 100));
    AddPoint(p, MakePoint(1, 0, 1999, 100, 0, 0));
    AddPoint(p, MakePoint(1, 0, 2500, 100, 0, 0));
    EventRecorder recorder(p);
    p.ResizeImage(1, 2000, 3000, false);
    EXPECT_EQ(PointImages(p), (Pairs{{1, 0}}));
    EXPECT_EQ(p.controlPoints[0]->x1, 1999);
    // The points go from the back of the list to the front, 2 before 0, so each index is valid
    // when its event is sent. Event 0 for the resize comes last.
    EXPECT_EQ(recorder.events, (StructureEvents{{5, 2, 0}, {5, 0, 0}, {0, 0, 0}}));
}

// A linked image keeps its group's orientation whether listeners spread it (a live project)
// or nothing does (a working copy, such as the align command's).
TEST(RotateAllImages, KeepsItAlignedWithOneEventAndLinkedImagesWithTheirGroup)
{
    for (const bool live : {true, false})
    {
        SCOPED_TRACE(live ? "live project" : "working copy");
        TorxProject p(live);
        AddImages(p, 3);
        p.images[2]->linkToPrevious = true;
        // In the working copy this 30 is not passed on to image 2. The equal angles checked below
        // must therefore come from RotateAllImages itself.
        p.images[1]->yaw = 30;
        p.hasBeenOptimized = true;
        EventRecorder recorder(p, true);
        p.RotateAllImages(10, 0, 0);
        EXPECT_TRUE(p.hasBeenOptimized);
        EXPECT_EQ(recorder.events, (StructureEvents{{0, 0, 0}}));
        // Turning the panorama by a yaw of 10 moves every image's yaw back by 10.
        EXPECT_NEAR(p.images[0]->yaw, -10, 1e-9);
        EXPECT_NEAR(p.images[1]->yaw, 20, 1e-9);
        // Exact equality, unlike the tolerance above: a linked image has to hold the same value as
        // its group, not a separately computed one that differs in the last bits.
        EXPECT_EQ(p.images[2]->yaw, p.images[1]->yaw);
        EXPECT_EQ(p.images[2]->pitch, p.images[1]->pitch);
        EXPECT_EQ(p.images[2]->roll, p.images[1]->roll);
        // Any suspension used to reduce the rotation to one event must be balanced again, or later
        // changes would stay silent.
        EXPECT_EQ(p.structureSuspendCount, 0);
    }
}

TEST(AssignImagePair, TakesThePointsBetweenTheTwoLinkedGroups)
{
    TorxProject source(false);
    AddImages(source, 5);
    source.images[1]->linkToPrevious = true; // group {0, 1}
    source.images[4]->linkToPrevious = true; // group {3, 4}
    source.images[3]->yaw = 77;
    source.images[3]->width = 1234;
    // Neither end lies on images 0 or 3 themselves, but 1 is linked to 0 and 4 to 3, so the point
    // counts as joining the two groups.
    AddPoint(source, MakePoint(1, 4, 1, 2, 3, 4));
    // This point runs from the second group to the first, so its ends must be exchanged in the
    // pair: (7, 8) comes first and (5, 6) second.
    AddPoint(source, MakePoint(3, 0, 5, 6, 7, 8));
    // Image 2 belongs to neither group, so this point is left out.
    AddPoint(source, MakePoint(0, 2, 0, 0, 0, 0));
    // A point of type 1, which is left out when the last argument is true and taken when it is
    // false.
    AddPoint(source, MakePoint(0, 3, 9, 9, 9, 9, 1));
    // The distance and the inactive flag must not reach the copy, which is expected with a
    // distance of -1 and active.
    source.controlPoints[0]->distance = 5;
    source.controlPoints[0]->active = false;

    TorxProject pair(false);
    // The pair starts with three images and a point of its own, all of which the assignment has to
    // replace.
    AddImages(pair, 3);
    AddPoint(pair, MakePoint(0, 2));
    pair.AssignImagePair(source, 0, 3, true);
    ASSERT_EQ(pair.images.size(), 2u);
    EXPECT_EQ(pair.images[0]->fileName.Get(), source.images[0]->fileName.Get());
    EXPECT_EQ(pair.images[1]->fileName.Get(), source.images[3]->fileName.Get());
    EXPECT_EQ(pair.images[1]->width, 1234);
    EXPECT_EQ(pair.images[1]->yaw, 77);
    EXPECT_EQ(LinkFlags(pair), (std::vector<bool>{false, false}));
    ASSERT_EQ(PointImages(pair), (Pairs{{0, 1}, {0, 1}}));
    const TorxControlPoint& a = *pair.controlPoints[0];
    EXPECT_EQ(std::tie(a.x1, a.y1, a.x2, a.y2), std::make_tuple(1, 2, 3, 4));
    EXPECT_EQ(a.distance, -1);
    EXPECT_TRUE(a.active);
    const TorxControlPoint& b = *pair.controlPoints[1];
    EXPECT_EQ(std::tie(b.x1, b.y1, b.x2, b.y2), std::make_tuple(7, 8, 5, 6));

    pair.AssignImagePair(source, 0, 3, false);
    // Three points means that the type 1 point has joined the other two. It also shows that the
    // second call replaces the earlier result, since adding to it would give five.
    EXPECT_EQ(pair.controlPoints.size(), 3u);
}

TEST(ControlPoints, InsertCopiesTheSourceAndSendsEventSix)
{
    TorxProject p(false);
    AddImages(p, 2);
    // A null source adds a point with default values, as the comparison with TorxControlPoint()
    // below confirms.
    p.AddControlPoint(nullptr);
    EventRecorder recorder(p);
    TorxControlPoint source = MakePoint(1, 0, 1, 2, 3, 4, 2);
    source.distance = 2.5;
    source.morph = true;
    TorxControlPoint* point = p.InsertControlPoint(0, &source);
    EXPECT_EQ(*point, source);
    EXPECT_EQ(p.controlPoints[0].get(), point);
    EXPECT_EQ(*p.controlPoints[1], TorxControlPoint());
    EXPECT_EQ(recorder.events, (StructureEvents{{6, 0, 0}}));
}

TEST(ControlPoints, RemovalEvents)
{
    TorxProject p(false);
    AddImages(p, 2);
    for (int i = 0; i < 6; ++i)
        AddPoint(p, MakePoint(0, 1, i));
    EventRecorder recorder(p);
    // An empty set sends no event, a set of one sends event 5 with its index, and a larger set
    // sends event 5 with -1. That is why four removal calls leave three events.
    p.RemoveControlPoints({});
    p.RemoveControlPoints({4});
    // After index 4 is gone, the x1 values are 0, 1, 2, 3 and 5. Both indices refer to this list
    // as it stands before the call, so 0 and 2 go and 1, 3 and 5 remain; removing 0 first and then
    // index 2 of the shortened list would wrongly take 3.
    p.RemoveControlPoints({0, 2});
    std::vector<int> left;
    for (const auto& point : p.controlPoints)
        left.push_back(point->x1);
    EXPECT_EQ(left, (std::vector<int>{1, 3, 5}));
    p.RemoveAllControlPoints();
    EXPECT_TRUE(p.controlPoints.empty());
    EXPECT_EQ(recorder.events, (StructureEvents{{5, 4, 0}, {5, -1, 0}, {5, -1, 0}}));
}

struct MorphCase
{
    int type;
    int morphMode;
    bool morph;
    bool expected;
};

class MorphPoints : public testing::TestWithParam<MorphCase>
{
};

TEST_P(MorphPoints, FollowTheModeForNormalPointsOnly)
{
    const MorphCase& c = GetParam();
    TorxProject p(false);
    AddImages(p, 2);
    TorxControlPoint point = MakePoint(0, 1, 0, 0, 0, 0, c.type);
    point.morph = c.morph;
    p.AddControlPoint(&point);
    p.morphMode = c.morphMode;
    // With a single point in the project, asking about that point and asking whether there are any
    // must give the same answer.
    EXPECT_EQ(p.IsMorphControlPoint(0), c.expected);
    EXPECT_EQ(p.HasMorphControlPoints(), c.expected);
}

// For type 0, mode 1 counts the point whatever its flag, mode 2 rejects it even when flagged, and
// modes 0 and 7 follow the flag. Types 1 and 3 do not count, even when flagged or in mode 1.
INSTANTIATE_TEST_SUITE_P(Modes, MorphPoints,
                         testing::Values(MorphCase{0, 1, false, true}, MorphCase{0, 2, true, false},
                                         MorphCase{0, 0, true, true}, MorphCase{0, 0, false, false},
                                         MorphCase{0, 7, true, true}, MorphCase{1, 1, true, false},
                                         MorphCase{3, 0, true, false}));

struct IndexErrorCase
{
    const char* name;
    std::function<void(TorxProject&)> operation;
    const char* message;
};

class IndexErrors : public testing::TestWithParam<IndexErrorCase>
{
};

TEST_P(IndexErrors, ThrowTheirTextAndChangeNothing)
{
    TorxProject p(false);
    AddImages(p, 5);
    // Links, points and a reference other than 0 give the snapshot something to lose, so that a
    // partial change before the throw would show in the comparison.
    p.LinkImagesInSetsOf(2);
    AddPoint(p, MakePoint(0, 1));
    AddPoint(p, MakePoint(3, 4));
    p.colorReferenceImage = 2;
    const ListState before(p);
    EventRecorder recorder(p, true);
    EXPECT_EQ(ThrownMessage([&] { GetParam().operation(p); }), U(GetParam().message));
    EXPECT_TRUE(ListState(p) == before);
    // RemoveImage may send event 2 before it finds the index invalid, so listeners must not take
    // that event as proof that an image goes away.
    for (const StructureEvent& event : recorder.events)
        EXPECT_EQ(event.event, 2) << "only the removal announces itself first";
}

// The project has five images and two points. Inserting at 5 or at point index 2 would still be an
// append, so 6 and 3 are the first invalid positions there, while removing already fails at 5 and
// 2. The set {0, 1, 2} mixes valid and invalid indices and must remove nothing, not even points 0
// and 1.
INSTANTIATE_TEST_SUITE_P(
    Operations, IndexErrors,
    testing::Values(
        IndexErrorCase{"insert_below", [](TorxProject& p) { p.InsertImage(-1); }, "企图插入图像在非法位置"},
        IndexErrorCase{"insert_beyond", [](TorxProject& p) { p.InsertImage(6); }, "企图插入图像在非法位置"},
        IndexErrorCase{"remove_below", [](TorxProject& p) { p.RemoveImage(-1); }, "企图移除图像在非法位置"},
        IndexErrorCase{"remove_beyond", [](TorxProject& p) { p.RemoveImage(5); }, "企图移除图像在非法位置"},
        IndexErrorCase{"swap_beyond", [](TorxProject& p) { p.SwapImages(0, 5); }, "企图交换不存在的图像"},
        IndexErrorCase{"swap_below", [](TorxProject& p) { p.SwapImages(-1, 2); }, "企图交换不存在的图像"},
        IndexErrorCase{"resize", [](TorxProject& p) { p.ResizeImage(5, 10, 10, true); }, "企图调整不存在的图像的尺寸"},
        IndexErrorCase{"insert_point_below", [](TorxProject& p) { p.InsertControlPoint(-1, nullptr); },
                       "企图插入控制点在非法位置"},
        IndexErrorCase{"insert_point_beyond", [](TorxProject& p) { p.InsertControlPoint(3, nullptr); },
                       "企图插入控制点在非法位置"},
        IndexErrorCase{"remove_point", [](TorxProject& p) { p.RemoveControlPoint(2); }, "企图移除控制点在非法位置"},
        IndexErrorCase{"remove_one_of_set", [](TorxProject& p) { p.RemoveControlPoints({2}); },
                       "企图移除控制点在非法位置"},
        IndexErrorCase{"remove_set", [](TorxProject& p) { p.RemoveControlPoints({0, 1, 2}); },
                       "企图移除控制点在非法位置"},
        IndexErrorCase{"remove_negative_in_set", [](TorxProject& p) { p.RemoveControlPoints({-1, 0}); },
                       "企图移除控制点在非法位置"}),
    CaseName());

TEST(SetImageCount, AppendsAndRemovesAtTheEnd)
{
    TorxProject p(false);
    AddImages(p, 2);
    TorxImage* first = p.images[0].get();
    EventRecorder recorder(p);
    p.SetImageCount(4);
    EXPECT_EQ(p.images.size(), 4u);
    EXPECT_EQ(p.images[0].get(), first);
    p.SetImageCount(1);
    EXPECT_EQ(p.images.size(), 1u);
    EXPECT_EQ(p.images[0].get(), first);
    // Shrinking works from the end: images 3, 2 and 1 go in turn, and each sends the full sequence
    // 2, 3, 0 of a single removal. Growing sends one event 1 for each new image.
    EXPECT_EQ(recorder.events, (StructureEvents{{1, 2, 0}, {1, 3, 0}, {2, 3, 0}, {3, 3, 0}, {0, 0, 0},
                                                {2, 2, 0}, {3, 2, 0}, {0, 0, 0}, {2, 1, 0}, {3, 1, 0},
                                                {0, 0, 0}}));
}

TEST(ImageIndex, FindsEveryImageAfterReorderingAndNotOthers)
{
    TorxProject p(false);
    AddImages(p, 4);
    TorxImage* third = p.images[2].get();
    EXPECT_EQ(p.GetImageIndex(third), 2);
    p.SwapImages(0, 2);
    EXPECT_EQ(p.GetImageIndex(third), 0);
    // An image that belongs to another project is not found, even though that project has it at a
    // valid index; null gives -1 as well.
    TorxProject other(false);
    AddImages(other, 1);
    EXPECT_EQ(p.GetImageIndex(other.images[0].get()), -1);
    EXPECT_EQ(p.GetImageIndex(nullptr), -1);
}

TEST(LinkedGroups, BoundsLeadersAndSets)
{
    TorxProject p(false);
    AddImages(p, 7);
    // Seven images in sets of three leave the last one as a group of its own, which is why its
    // bounds below are 6 and 6.
    p.LinkImagesInSetsOf(3);
    EXPECT_EQ(LinkFlags(p), (std::vector<bool>{false, true, true, false, true, true, false}));
    int first, last;
    // The bounds are inclusive and are the same for any member: asking from the middle image 4
    // gives 3 to 5.
    p.GetLinkedGroup(4, first, last);
    EXPECT_EQ(std::tie(first, last), std::make_tuple(3, 5));
    p.GetLinkedGroup(6, first, last);
    EXPECT_EQ(std::tie(first, last), std::make_tuple(6, 6));
    EXPECT_TRUE(p.IsInSameLinkedGroup(3, 5));
    EXPECT_FALSE(p.IsInSameLinkedGroup(3, 6));
    std::map<int, int> leaders;
    p.GetLinkGroupLeaders(leaders);
    EXPECT_EQ(leaders, (std::map<int, int>{{0, 0}, {1, 0}, {2, 0}, {3, 3}, {4, 3}, {5, 3}, {6, 6}}));
    // A set of one has nobody to link, and zero or negative sizes are treated the same way. The
    // links left from the sets of three must be cleared too, not just left unextended.
    for (int n : {1, 0, -4})
    {
        p.LinkImagesInSetsOf(n);
        EXPECT_EQ(LinkFlags(p), std::vector<bool>(7, false)) << n;
    }
    // Links are set again so that UnlinkAllImages has something to clear.
    p.LinkImagesInSetsOf(2);
    p.UnlinkAllImages();
    EXPECT_EQ(LinkFlags(p), std::vector<bool>(7, false));
}

TEST(CountMatrix, CountsNormalPointsBothWaysAndLinksFourfold)
{
    TorxProject p(false);
    AddImages(p, 3);
    p.images[2]->linkToPrevious = true;
    AddPoint(p, MakePoint(0, 1));
    AddPoint(p, MakePoint(1, 0));
    AddPoint(p, MakePoint(2, 2));
    AddPoint(p, MakePoint(0, 2, 0, 0, 0, 0, 1));
    std::vector<int> matrix;
    p.GetControlPointCountMatrix(matrix);
    // The matrix is stored row by row. The points {0, 1} and {1, 0} count for the same pair,
    // giving 2 in both mirrored cells. The link between 1 and 2 adds 4 in each direction, the
    // point with both ends on image 2 counts once on the diagonal, and the type 1 point leaves the
    // cells for 0 and 2 at zero.
    EXPECT_EQ(matrix, (std::vector<int>{0, 2, 0, 2, 0, 4, 0, 4, 1}));
}

TEST(CountMatrix, RefusesPointsOnImagesThatDoNotExist)
{
    TorxProject p(false);
    AddImages(p, 2);
    // Image 5 would fall outside the 2 by 2 matrix, so the count must throw instead of writing
    // there. The connection check is expected to refuse such a point as well.
    AddPoint(p, MakePoint(0, 5));
    std::vector<int> matrix;
    EXPECT_THROW(p.GetControlPointCountMatrix(matrix), TvkException);
    EXPECT_THROW(p.HasDisconnectedImages(), TvkException);
}

struct ConnectionCase
{
    const char* name;
    int images;
    std::vector<std::pair<int, int>> points;
    // Indices of the images that are linked to the one before them, so 0 makes no sense here.
    std::vector<int> linked;
    Groups groups;
};

class ConnectedGroups : public testing::TestWithParam<ConnectionCase>
{
};

TEST_P(ConnectedGroups, StartWithTheirLowestImageInTheOrderReached)
{
    const ConnectionCase& c = GetParam();
    TorxProject p(false);
    AddImages(p, c.images);
    for (const auto& [a, b] : c.points)
        AddPoint(p, MakePoint(a, b));
    for (int index : c.linked)
        p.images[index]->linkToPrevious = true;
    // The placeholder group shows what happens to old content: an empty project leaves the output
    // as it was, and any other project replaces it.
    Groups groups{{99}};
    p.GetConnectedImageGroups(groups);
    EXPECT_EQ(groups, c.images == 0 ? Groups{{99}} : c.groups);
    // An empty project has no groups and a joined one has a single group; neither counts as
    // disconnected.
    EXPECT_EQ(p.HasDisconnectedImages(), c.groups.size() > 1);
}

// In the chain, image 0 leads to 3, 3 to 1 and 1 to 4, so the group is {0, 3, 1, 4} in the order
// reached and is not sorted; image 2 has no point and stands alone. In second_group the point
// between 2 and 4 comes first in the list, yet the group of image 0 is reported first, because
// each search starts at the lowest image not yet placed.
INSTANTIATE_TEST_SUITE_P(
    Projects, ConnectedGroups,
    testing::Values(ConnectionCase{"empty", 0, {}, {}, {}},
                    ConnectionCase{"single", 1, {}, {}, {{0}}},
                    ConnectionCase{"two_apart", 2, {}, {}, {{0}, {1}}},
                    ConnectionCase{"two_linked", 2, {}, {1}, {{0, 1}}},
                    ConnectionCase{"chain_reached_lowest_first", 5, {{0, 3}, {3, 1}, {1, 4}}, {}, {{0, 3, 1, 4}, {2}}},
                    ConnectionCase{"second_group", 5, {{2, 4}, {0, 1}}, {}, {{0, 1}, {2, 4}, {3}}}),
    CaseName());
}
