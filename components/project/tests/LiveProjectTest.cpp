// The live project's reactions to its own changes and to those of its images.
#include "ProjectTestSupport.h"
#include "RecordTestSupport.h"
#include "TorxProject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Changes one value on a project or image through its setters or notifications and checks what
// else moves as a result. Plain assignments prepare a state without reactions, and the call that
// follows sets off the one under test. Effects run from the project to images that use its values,
// from an image back to the project, and along a group of linked images. Besides the final values,
// several tests record field keys and project events, since a reaction must also end and must not
// report the same change twice.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A live project whose images are linked in one group, links set without reactions.
void AppendLinkedGroup(TorxProject& p, int count)
{
    // The first image stays unlinked and heads the group. An image appended afterwards without a
    // link is outside it.
    for (int i = 0; i < count; ++i)
        p.AppendImage()->linkToPrevious = i > 0;
}

// One row: the projection to switch to, the two fields of view set beforehand and what must be
// left of them.
struct FovLimitCase
{
    const char* name;
    int projection;
    double hfov;
    double vfov;
    double expectedHfov;
    double expectedVfov;
};

// The rows of the warper's limits, reached through the project's projection codes.
const FovLimitCase kFovLimitCases[] = {
    {"RectilinearAboveMaximum", 0, 200, 170, 160, 170},
    {"RectilinearMaximumNotAllowed", 0, 180, 180, 160, 160},
    {"RectilinearBelowMaximum", 0, 179, 179.5, 179, 179.5},
    {"CylindricalVertical", 1, 360, 180, 360, 160},
    {"EquirectangularMaximumAllowed", 2, 360, 180, 360, 180},
    {"EquirectangularAbove", 2, 361, 181, 360, 180},
    {"CircularFisheye", 3, 400, 400, 360, 360},
    {"FullFrameFisheye", 4, 360, 360, 360, 360},
    {"Stereographic", 5, 360, 360, 320, 320},
    {"StereographicDown", 6, 320, 319, 320, 319},
    {"Mercator", 7, 361, 180, 360, 160},
    {"Vedutismo", 8, 180, 180, 180, 160},
    {"TransverseEquirectangular", 9, 180, 360, 180, 360},
    {"TransverseEquirectangularAbove", 9, 200, 361, 180, 360},
    {"TransverseCylindrical", 10, 180, 360, 160, 360},
    {"TransverseMercator", 11, 180, 180, 160, 180},
    {"TransverseVedutismo", 12, 181, 200, 160, 200},
};

class ProjectionLimits : public testing::TestWithParam<FovLimitCase>
{
};

// The two fields of view are limited independently. A maximum that is not allowed itself falls
// back to a lower value: with projection 0, 180 becomes 160 while 179 stays. With projection 2 the
// maximum is allowed, so 360 by 180 stays and 361 by 181 is cut to it.
TEST_P(ProjectionLimits, ProjectionChangeClampsBothFieldsOfView)
{
    const FovLimitCase& c = GetParam();
    TorxProject p(true);
    // Starts from a different projection so that the SetInt() below is a real change. The direct
    // assignments that follow store values beyond the limits without triggering them.
    p.outputSettings.projection = c.projection == 0 ? 2 : 0;
    p.outputSettings.hfov = c.hfov;
    p.outputSettings.vfov = c.vfov;
    p.SetInt(&p.outputSettings.projection, c.projection);
    EXPECT_EQ(p.outputSettings.hfov, c.expectedHfov);
    EXPECT_EQ(p.outputSettings.vfov, c.expectedVfov);
}

INSTANTIATE_TEST_SUITE_P(Rows, ProjectionLimits, testing::ValuesIn(kFovLimitCases), CaseName());

TEST(LiveProject, WorkingCopyDoesNotReact)
{
    TorxProject p(false);
    // In a live project, switching to this projection would cut 300 down to 160. Here neither the
    // limit nor the coupling of width and height may act.
    p.outputSettings.hfov = 300;
    p.SetInt(&p.outputSettings.projection, 0);
    EXPECT_EQ(p.outputSettings.hfov, 300);
    const int height = p.outputHeight;
    p.SetInt(&p.outputWidth, 4000);
    EXPECT_EQ(p.outputHeight, height);
}

TEST(LiveProject, LensTypeChangeLimitsTheFieldOfViewAndForgetsTheTheoreticalOne)
{
    const struct
    {
        int lensType;
        double hfov;
        double expected;
    } cases[] = {{0, 200, 160}, {0, 180, 160}, {0, 120, 120}, {1, 400, 360}, {2, 360, 360}, {3, 361, 360},
                 {4, 200, 200}, {7, 500, 360}};
    for (const auto& c : cases)
    {
        TorxProject p(true);
        // Picks another starting type so that the tested one arrives as a change.
        p.lens.lensType = c.lensType == 1 ? 0 : 1;
        p.lens.hfov = c.hfov;
        p.lens.theoreticalHfov = 73;
        p.SetInt(&p.lens.lensType, c.lensType);
        EXPECT_EQ(p.lens.hfov, c.expected) << c.lensType << " " << c.hfov;
        // The theoretical value is dropped even where the hfov is not limited, as with type 0 at
        // 120.
        EXPECT_EQ(p.lens.theoreticalHfov, -1.0);
    }
}

TEST(LiveProject, ProjectLensValuesReachImagesWithoutTheirOwn)
{
    TorxProject p(true);
    TorxImage* shared = p.AppendImage();
    TorxImage* own = p.AppendImage();
    // This image owns its lens and shift but not its crop, so it must keep the first two and still
    // receive the third.
    own->ownLens = true;
    own->ownShift = true;
    p.SetDouble(&p.lens.hfov, 75);
    p.SetDouble(&p.shift.first, 3);
    TorxCropRect crop;
    crop.enabled = true;
    crop.left = 0.1;
    {
        // The inner scope ends the update before the expectations read the images.
        TbqUpdateLocker update(&p);
        p.crop.Assign(crop, &p);
    }
    EXPECT_EQ(shared->lens.hfov, 75);
    EXPECT_EQ(shared->shift.first, 3);
    EXPECT_EQ(shared->crop, crop);
    EXPECT_EQ(own->lens.hfov, 50);
    EXPECT_EQ(own->shift.first, 0);
    EXPECT_EQ(own->crop, crop);
}

TEST(LiveProject, OutputTypeChangeFixesTheExtension)
{
    TorxProject p(true);
    p.outputSettings.outputFile = "/p/out.jpg";
    p.SetInt(&p.outputSettings.outputFileType, 1);
    EXPECT_EQ(p.outputSettings.outputFile, "/p/out.tif");
    // The extension depends on more than the file type. HDR output removes it, and with HDR off
    // again stitcher 2 calls for .jpg although the file type is still 1.
    p.SetBool(&p.hdrSettings.enabled, true);
    EXPECT_EQ(p.outputSettings.outputFile, "/p/out");
    p.SetBool(&p.hdrSettings.enabled, false);
    p.SetInt(&p.stitcher, 2);
    EXPECT_EQ(p.outputSettings.outputFile, "/p/out.jpg");
}

TEST(LiveProject, CurveParametersRebuildTheirTables)
{
    TorxProject p(true);
    // Keeps hold of the old tables, so a rebuild can be recognised by the project no longer
    // sharing them.
    const TorxCurvePtr response = p.responseCurve;
    const TorxCurvePtr vignetting = p.vignettingTable;
    p.cameraCurveParams = {3.0, -0.3, 0.1};
    // The parameters were assigned directly, so the notification with their address is what starts
    // the rebuild.
    p.NotifyChanged(&p.cameraCurveParams);
    EXPECT_FALSE(p.responseCurve.SharesWith(response));
    p.vignettingParams = {1.0, -0.2};
    p.NotifyChanged(&p.vignettingParams);
    EXPECT_FALSE(p.vignettingTable.SharesWith(vignetting));
    EXPECT_GT(p.vignettingTable->GetCount(), 0);
}

// Event 0 compares before it rebuilds: with unchanged parameters the old table is kept. Event 1
// leaves the table alone even though the parameters have changed, and the next event 0 then
// catches up.
TEST(LiveProject, StructureEventZeroRebuildsChangedTables)
{
    TorxProject p(true);
    const TorxCurvePtr response = p.responseCurve;
    p.NotifyStructureChanged(0, 0, 0);
    EXPECT_TRUE(p.responseCurve.SharesWith(response));
    p.cameraCurveParams = {3.0, -0.3, 0.1};
    p.NotifyStructureChanged(1, 0, 0);
    EXPECT_TRUE(p.responseCurve.SharesWith(response));
    p.NotifyStructureChanged(0, 0, 0);
    EXPECT_FALSE(p.responseCurve.SharesWith(response));
}

TEST(LiveProject, FixedAspectWidthChangeSetsTheHeightOnce)
{
    TorxProject p(true);
    SetEquirectangularOutput(p, 360, 180, 2000, 1000);
    KeySpy spy(p);
    p.SetInt(&p.outputWidth, 3000);
    EXPECT_EQ(p.outputWidth, 3000);
    EXPECT_EQ(p.outputHeight, 1500);
    // The ratio of 2 turns width 3000 into height 1500. The height is reported before the width
    // and each of them once, so the height's own change must not start another round.
    EXPECT_EQ(spy.keys, (std::vector<const void*>{&p.outputHeight, &p.outputWidth}));
    EXPECT_EQ(p.sizeUpdateDepth, 0);
}

// With the aspect free the height stays and the angle gives way: half the width at the same scale
// covers 180 degrees instead of 360.
TEST(LiveProject, FreeAspectWidthChangeRecomputesTheFieldOfView)
{
    TorxProject p(true);
    p.fixAspect = false;
    SetEquirectangularOutput(p, 360, 180, 4000, 2000);
    p.SetInt(&p.outputWidth, 2000);
    EXPECT_EQ(p.outputHeight, 2000);
    EXPECT_DOUBLE_EQ(p.outputSettings.hfov, 180);
    // The preview keeps its pixel count at the new aspect ratio of 1.
    EXPECT_EQ(p.previewWidth, p.previewHeight);
}

TEST(LiveProject, PreviewSizeFollowsItsAspect)
{
    TorxProject p(true);
    SetEquirectangularOutput(p, 360, 180, 2000, 1000);
    // The output covers 360 by 180, an aspect of 2. Either side of the preview can lead: width
    // 1000 gives height 500, and height 300 gives width 600.
    p.SetInt(&p.previewWidth, 1000);
    EXPECT_EQ(p.previewHeight, 500);
    p.SetInt(&p.previewHeight, 300);
    EXPECT_EQ(p.previewWidth, 600);
}

TEST(LiveProject, FieldOfViewChangeRefitsTheOutputSize)
{
    TorxProject p(true);
    SetEquirectangularOutput(p, 360, 360, 2000, 2000);
    p.SetDouble(&p.outputSettings.vfov, 180);
    // Same pixel count at aspect 2.
    EXPECT_EQ(p.outputWidth, 2828);
    EXPECT_EQ(p.outputHeight, 1414);
    EXPECT_TRUE(p.fixAspect);
}

TEST(LiveProject, CopiedSizesArriveAsTheyAre)
{
    TorxProject source(false);
    source.outputWidth = 3000;
    source.outputHeight = 1000;
    TorxProject p(true);
    // A width change on its own would recompute the height. A copy brings both sizes, so 3000 by
    // 1000 must arrive without either being derived from the other.
    p.CopySettingsFrom(source, false, false);
    EXPECT_EQ(p.outputWidth, 3000);
    EXPECT_EQ(p.outputHeight, 1000);
}

TEST(LiveProject, SimpleProjectResetsToSimpleSettings)
{
    TorxProject p(true);
    // Assigned directly, so that switching the mode on below is a change and sets off the reset.
    p.simpleProject = false;
    TorxImage* image = p.AppendImage();
    p.AppendImage();
    image->ownLens = true;
    image->lens.hfov = 20;
    image->includeInStitch = false;
    p.stitcher = 1;
    p.SetBool(&p.simpleProject, true);
    EXPECT_TRUE(image->includeInStitch);
    EXPECT_FALSE(image->ownLens);
    // Giving up its own lens, the image takes the project's.
    EXPECT_EQ(image->lens.hfov, p.lens.hfov);
    EXPECT_EQ(p.stitcher, 0);
    // The reset belongs to entering the simple mode. Leaving it must keep the stitcher that was
    // set meanwhile.
    p.stitcher = 1;
    p.SetBool(&p.simpleProject, false);
    EXPECT_EQ(p.stitcher, 1);
}

TEST(LiveProject, SimpleOptimizerFlagsFollowTheMode)
{
    TorxProject p(true);
    for (int i = 0; i < 3; ++i)
        p.AppendImage();
    p.SetBool(&p.simpleOptimizer, false);
    // Set up around the anchor image 0.
    EXPECT_FALSE(p.images[0]->optimizeY);
    EXPECT_TRUE(p.images[1]->optimizeY);
    // Set by hand on the image and on the project, as the detailed mode permits. Going back to the
    // simple mode must clear both.
    p.images[2]->optimizeG = true;
    p.optimizeG = true;
    p.SetBool(&p.simpleOptimizer, true);
    EXPECT_FALSE(p.images[2]->optimizeG);
    EXPECT_FALSE(p.optimizeG);
}

TEST(LiveImage, AlignmentValuesClearHasBeenOptimized)
{
    TorxProject p(true);
    TorxImage* image = p.AppendImage();
    // Sets the flag before the change and reports whether the change cleared it, so one check
    // cannot influence the next.
    const auto changes = [&](auto change) {
        p.hasBeenOptimized = true;
        change();
        return !p.hasBeenOptimized;
    };
    EXPECT_TRUE(changes([&] { image->SetDouble(&image->yaw, 5); }));
    EXPECT_TRUE(changes([&] { image->SetInt(&image->width, 5); }));
    EXPECT_TRUE(changes([&] { image->SetDouble(&image->viewpoint[4], 1); }));
    EXPECT_TRUE(changes([&] { image->SetBool(&image->optimizeViewpoint, true); }));
    EXPECT_TRUE(changes([&] { image->SetBool(&image->useControlPoints, false); }));
    // A notification for the whole image counts as an alignment change, since it does not say
    // which field is meant.
    EXPECT_TRUE(changes([&] { image->NotifyAll(); }));
    // These values affect the output but not the alignment, so the result of an earlier
    // optimization stays valid.
    EXPECT_FALSE(changes([&] { image->SetBool(&image->includeInStitch, false); }));
    EXPECT_FALSE(changes([&] { image->SetDouble(&image->blendWeight, 5); }));
    EXPECT_FALSE(changes([&] { image->SetBool(&image->ownCrop, true); }));
}

TEST(LiveImage, LensTypeChangeRenotifiesTheCrop)
{
    TorxProject p(true);
    TorxImage* image = p.AppendImage();
    image->ownLens = true;
    EventRecorder recorder(p, true);
    KeySpy spy(*image);
    image->SetInt(&image->lens.lensType, 2);
    // The crop is reported although the test does not assign it. The image's listeners get its
    // address as key, and the project's listeners get event 4 with the field identifier in b.
    EXPECT_NE(std::find(spy.keys.begin(), spy.keys.end(), &image->crop), spy.keys.end());
    const int cropId = image->GetFieldId(&image->crop);
    EXPECT_TRUE(std::any_of(recorder.events.begin(), recorder.events.end(),
                            [&](const auto& e) { return e.event == 4 && e.b == cropId; }));
}

TEST(LiveImage, ClearingAnOwnFlagTakesTheProjectValues)
{
    TorxProject p(true);
    p.crop.enabled = true;
    p.crop.top = 0.2;
    p.lens.hfov = 66;
    p.lens.theoreticalHfov = 70;
    p.shift = {1, 2};
    p.shear = {3, 4};
    TorxImage* image = p.AppendImage();
    // Direct assignments give the image its own groups, with defaults that differ from the
    // project's values. Each SetBool() below then has to fetch its group from the project.
    image->ownCrop = image->ownLens = image->ownShift = image->ownShear = true;
    image->crop = TorxCropRect();
    image->lens = TorxLensParams();
    image->shift = {};
    image->shear = {};
    image->SetBool(&image->ownCrop, false);
    EXPECT_EQ(image->crop, p.crop);
    image->SetBool(&image->ownLens, false);
    EXPECT_TRUE(image->lens.EqualsLens(p.lens));
    image->SetBool(&image->ownShift, false);
    EXPECT_EQ(image->shift, p.shift);
    image->SetBool(&image->ownShear, false);
    EXPECT_EQ(image->shear, p.shear);
}

// An image without its own crop shows the project's, so an edit there is passed up to the project
// and from it to the other images that share it. The image with its own crop keeps the default
// one.
TEST(LiveImage, EditingASharedCropMovesTheProjectAndEveryImageWithoutItsOwn)
{
    TorxProject p(true);
    TorxImage* edited = p.AppendImage();
    TorxImage* follower = p.AppendImage();
    TorxImage* owner = p.AppendImage();
    owner->ownCrop = true;
    TorxCropRect crop;
    crop.enabled = true;
    crop.right = 0.9;
    crop.bottom = 0.6;
    {
        TbqUpdateLocker update(edited);
        edited->crop.Assign(crop, edited);
    }
    EXPECT_EQ(p.crop, crop);
    EXPECT_EQ(follower->crop, crop);
    EXPECT_EQ(owner->crop, TorxCropRect());
}

TEST(LinkedGroup, YawSpreadsWithOneEventPerChangedImage)
{
    TorxProject p(true);
    AppendLinkedGroup(p, 3);
    p.AppendImage();
    EventRecorder recorder(p, true);
    // Starts in the middle of the group, so the value has to travel to the image before as well as
    // to the one after.
    p.images[1]->SetDouble(&p.images[1]->yaw, 25);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(p.images[i]->yaw, 25) << i;
    EXPECT_EQ(p.images[3]->yaw, 0);
    EXPECT_FALSE(p.hasBeenOptimized);
    // Image 3 is missing from the map because it is not linked. A count above 1 would mean that
    // the value had been sent back along the group.
    EXPECT_EQ(FieldEventsPerImage(recorder.events), (std::map<int, int>{{0, 1}, {1, 1}, {2, 1}}));
}

TEST(LinkedGroup, NaNYawEnds)
{
    TorxProject p(true);
    AppendLinkedGroup(p, 3);
    EventRecorder recorder(p, true);
    // NaN compares unequal to itself, so a spread that stops when values are equal by a plain
    // comparison would not end. Here it must stop after one event per image.
    p.images[2]->SetDouble(&p.images[2]->yaw, kNaN);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(std::isnan(p.images[i]->yaw)) << i;
    EXPECT_EQ(FieldEventsPerImage(recorder.events), (std::map<int, int>{{0, 1}, {1, 1}, {2, 1}}));
    // NaN again counts as a change of the image set, but the others already hold it.
    recorder.events.clear();
    p.images[0]->SetDouble(&p.images[0]->yaw, kNaN);
    EXPECT_EQ(FieldEventsPerImage(recorder.events), (std::map<int, int>{{0, 1}}));
}

TEST(LinkedGroup, TenThousandImagesEnd)
{
    constexpr int kCount = 10000;
    TorxProject p(true);
    AppendLinkedGroup(p, kCount);
    EventRecorder recorder(p, true);
    // The change starts halfway, with about 5000 images on either side. Both ends must be reached,
    // again with exactly one event per image.
    p.images[kCount / 2]->SetDouble(&p.images[kCount / 2]->pitch, 12);
    EXPECT_EQ(p.images.front()->pitch, 12);
    EXPECT_EQ(p.images.back()->pitch, 12);
    const std::map<int, int> counts = FieldEventsPerImage(recorder.events);
    EXPECT_EQ(counts.size(), static_cast<size_t>(kCount));
    EXPECT_TRUE(std::all_of(counts.begin(), counts.end(), [](const auto& entry) { return entry.second == 1; }));
}

TEST(LinkedGroup, NewLinkTakesThePreviousImagesValues)
{
    TorxProject p(true);
    TorxImage* first = p.AppendImage();
    TorxImage* second = p.AppendImage();
    TorxImage* third = p.AppendImage();
    // Linked by plain assignment, so the third image does not take over any values yet and still
    // has its default yaw.
    third->linkToPrevious = true;
    first->yaw = 40;
    first->optimizeViewpoint = true;
    second->blendWeight = 7;
    // Joining takes over the shared values of the image before, while the blend weight of 7 stays
    // because it belongs to the single image.
    second->SetBool(&second->linkToPrevious, true);
    EXPECT_EQ(second->yaw, 40);
    EXPECT_TRUE(second->optimizeViewpoint);
    EXPECT_EQ(second->blendWeight, 7);
    // The group the image headed joins as well.
    EXPECT_EQ(third->yaw, 40);
}

// Links carry the shared values alone: excluding one image from stitching or changing its exposure
// must leave its neighbour as it was.
TEST(LinkedGroup, PerImageValuesStayWithTheImage)
{
    TorxProject p(true);
    AppendLinkedGroup(p, 2);
    p.images[0]->SetBool(&p.images[0]->includeInStitch, false);
    p.images[0]->SetDouble(&p.images[0]->exposureParams[3], 1.5);
    EXPECT_TRUE(p.images[1]->includeInStitch);
    EXPECT_EQ(p.images[1]->exposureParams[3], 0);
}

TEST(LinkedGroup, SuspendedProjectSendsNoImageEvents)
{
    TorxProject p(true);
    AppendLinkedGroup(p, 2);
    EventRecorder recorder(p, true);
    p.SuspendStructureNotifications();
    p.images[0]->SetDouble(&p.images[0]->roll, 3);
    EXPECT_TRUE(recorder.events.empty());
    // Suspending holds back the events, not the work: the linked image already has the new roll.
    EXPECT_EQ(p.images[1]->roll, 3);
    p.ResumeStructureNotifications();
    // On resuming, a single event 0 takes the place of the separate image events that were held
    // back.
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0].event, 0);
}
}
