// Optimiser variables of the simple mode, the test for advanced settings, the project
// queries and the refresh of an image from its file.
#include "ProjectTestSupport.h"
#include "TorxImageInfo.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// The flags are the state before the call. They may form a mixture that no level produces, which
// is why the level is given separately.
struct LevelCase
{
    const char* name;
    bool a, b, c, d, e;
    int level;
};

class LensLevels : public testing::TestWithParam<LevelCase>
{
};

// Reading a level rounds a mixture down, and writing it back removes the leftovers. For "b_and_d",
// b alone reaches level 1, and setting level 1 then clears d. For "none", b is off, so the level
// is 0 even though the other flags but b are on.
TEST_P(LensLevels, FromTheFlagsAndBackToACleanLevel)
{
    const LevelCase& c = GetParam();
    TorxProject p(false);
    p.optimizeA = c.a, p.optimizeB = c.b, p.optimizeC = c.c, p.optimizeD = c.d, p.optimizeE = c.e;
    EXPECT_EQ(p.GetLensOptimizationLevel(), c.level);
    p.SetLensOptimizationLevel(c.level);
    // The thresholds spell out the steps: b from level 1, a and c from level 2, d and e from level
    // 3.
    EXPECT_EQ(std::make_tuple(p.optimizeA, p.optimizeB, p.optimizeC, p.optimizeD, p.optimizeE),
              std::make_tuple(c.level > 1, c.level > 0, c.level > 1, c.level > 2, c.level > 2));
}

INSTANTIATE_TEST_SUITE_P(Flags, LensLevels,
                         testing::Values(LevelCase{"b_and_d", false, true, false, true, false, 1},
                                         LevelCase{"none", true, false, true, true, true, 0},
                                         LevelCase{"abc", true, true, true, false, true, 2},
                                         LevelCase{"all", true, true, true, true, true, 3},
                                         LevelCase{"b_only", false, true, false, false, false, 1}),
                         CaseName());

void SetOrientationFlags(TorxImage& image, bool y, bool p, bool r)
{
    image.optimizeY = y, image.optimizeP = p, image.optimizeR = r;
}

// An empty project has no anchor and gives -1. When no image has a fixed angle, the first one is
// taken.
TEST(AnchorImage, PrefersAFixedImage)
{
    TorxProject p(false);
    EXPECT_EQ(p.FindAnchorImage(), -1);
    AddImages(p, 3);
    for (auto& image : p.images)
        SetOrientationFlags(*image, true, true, true);
    EXPECT_EQ(p.FindAnchorImage(), 0);
    SetOrientationFlags(*p.images[1], true, true, false);
    EXPECT_EQ(p.FindAnchorImage(), 1);
    // The third image, with all three angles fixed, wins over the second with only one fixed, so
    // the first hit in list order is not enough.
    SetOrientationFlags(*p.images[2], false, false, false);
    EXPECT_EQ(p.FindAnchorImage(), 2);
}

std::tuple<bool, bool, bool> Orientation(const TorxImage& image)
{
    return {image.optimizeY, image.optimizeP, image.optimizeR};
}

TEST(SimpleOptimizer, LinePointsLetTheAnchorTiltAndRoll)
{
    TorxProject p(false);
    AddImages(p, 3);
    // The pass with a line point comes first on purpose: the second pass then shows that pitch and
    // roll of the anchor are switched off again, not merely left at an earlier value.
    for (bool lines : {true, false})
    {
        p.RemoveAllControlPoints();
        if (lines)
        {
            TorxControlPoint vertical = MakePoint(1, 1, 0, 0, 0, 10, 1);
            // Even an inactive line point frees the anchor, and it lies on image 1, not on the
            // anchor itself.
            vertical.active = false;
            AddPoint(p, vertical);
        }
        p.SetupSimpleOptimizerVariables(0);
        EXPECT_EQ(Orientation(*p.images[0]), std::make_tuple(false, lines, lines));
        EXPECT_EQ(Orientation(*p.images[1]), std::make_tuple(true, true, true));
    }
}

// Images 2 and 3 are each linked to the one before, so 1, 2 and 3 form a group headed by 1. Asking
// for anchor 3 therefore fixes image 1, and image 3 keeps its own mixture of flags.
TEST(SimpleOptimizer, TheAnchorIsTheHeadOfItsGroupAndLinkedImagesKeepTheirFlags)
{
    TorxProject p(false);
    AddImages(p, 4);
    p.images[2]->linkToPrevious = true;
    p.images[3]->linkToPrevious = true;
    SetOrientationFlags(*p.images[3], false, true, false);
    p.SetupSimpleOptimizerVariables(3);
    EXPECT_EQ(Orientation(*p.images[0]), std::make_tuple(true, true, true));
    EXPECT_EQ(Orientation(*p.images[1]), std::make_tuple(false, false, false));
    EXPECT_EQ(Orientation(*p.images[2]), std::make_tuple(true, true, true));
    EXPECT_EQ(Orientation(*p.images[3]), std::make_tuple(false, true, false));
}

TEST(SimpleOptimizer, UpdateSetsEveryFlagOfTheMode)
{
    TorxProject p(false);
    AddImages(p, 2);
    p.simpleOptimizer = false;
    p.optimizeG = true;
    p.linkPitch = true;
    p.optimizeD = true;
    TorxImage& second = *p.images[1];
    second.optimizeG = true;
    second.useControlPoints = false;
    second.optimizeA = false;
    // Outside the simple mode the update must leave the user's choices alone, so the flag set
    // above survives this call.
    p.UpdateSimpleOptimizerVariables();
    EXPECT_TRUE(p.optimizeG);
    p.simpleOptimizer = true;
    p.UpdateSimpleOptimizerVariables();
    EXPECT_FALSE(p.optimizeG || p.optimizeT || p.linkPitch || p.linkRoll);
    // A lone D flag does not survive, in line with the clean levels checked in LensLevels.
    EXPECT_FALSE(p.optimizeD);
    // The flags of a single image are all switched on, including A and the use of control points,
    // which were off before.
    EXPECT_TRUE(second.optimizeA && second.optimizeB && second.optimizeC && second.optimizeD && second.optimizeE &&
                second.optimizeV && second.useControlPoints);
    EXPECT_FALSE(second.optimizeG || second.optimizeT);
    // Without line points the anchor, here the first image, is fixed in all three angles.
    EXPECT_EQ(Orientation(*p.images[0]), std::make_tuple(false, false, false));
}

TEST(OptimizableControlPoints, NeedAnActivePointBetweenImagesThatUseThem)
{
    TorxProject p(false);
    AddImages(p, 3);
    EXPECT_FALSE(p.HasOptimizableControlPoint());
    // Each of the two points fails for its own reason: this one is inactive, the next is active
    // but touches an image that ignores control points.
    AddPoint(p, MakePoint(0, 1))->active = false;
    AddPoint(p, MakePoint(1, 2));
    p.images[2]->useControlPoints = false;
    EXPECT_FALSE(p.HasOptimizableControlPoint());
    p.images[2]->useControlPoints = true;
    EXPECT_TRUE(p.HasOptimizableControlPoint());
    // With three images the highest valid index is 2. A point that refers to image 3 raises an
    // exception instead of being skipped.
    p.controlPoints[1]->image2 = 3;
    EXPECT_THROW(p.HasOptimizableControlPoint(), TvkException);
}

// Each case changes a fresh project through a function, so one case can touch the project, an
// image or the defaults without a field for each.
struct AdvancedCase
{
    const char* name;
    std::function<void(TorxProject&)> change;
};

class AdvancedSettings : public testing::TestWithParam<AdvancedCase>
{
};

TEST_P(AdvancedSettings, AnyConditionAloneMakesTheProjectAdvanced)
{
    TorxProject p(false);
    AddImages(p, 2);
    // Checking the unchanged project first proves that the result below comes from the one change
    // alone.
    EXPECT_FALSE(p.UsesAdvancedSettings());
    GetParam().change(p);
    EXPECT_TRUE(p.UsesAdvancedSettings());
}

// The image cases alternate between the first and the second image, so a test that looked at one
// image only would fail. The case without images needs two steps, because an empty project counts
// as advanced only when it also ignores the EXIF orientation.
INSTANTIATE_TEST_SUITE_P(
    Conditions, AdvancedSettings,
    testing::Values(
        AdvancedCase{"own_lens", [](TorxProject& p) { p.images[1]->ownLens = true; }},
        AdvancedCase{"own_shift", [](TorxProject& p) { p.images[0]->ownShift = true; }},
        AdvancedCase{"own_shear", [](TorxProject& p) { p.images[1]->ownShear = true; }},
        AdvancedCase{"left_out_of_stitch", [](TorxProject& p) { p.images[1]->includeInStitch = false; }},
        AdvancedCase{"left_out_of_preview", [](TorxProject& p) { p.images[0]->includeInPreview = false; }},
        AdvancedCase{"empty_ignoring_orientation", [](TorxProject& p) { p.SetImageCount(0); p.honorExifOrientation = false; }},
        AdvancedCase{"not_simple", [](TorxProject& p) { p.simpleOptimizer = false; }},
        AdvancedCase{"other_optimizer", [](TorxProject& p) { p.optimizer = 1; }},
        AdvancedCase{"no_v", [](TorxProject& p) { p.optimizeV = false; }},
        AdvancedCase{"other_stitcher", [](TorxProject& p) { p.stitcher = 2; }},
        AdvancedCase{"other_blender", [](TorxProject& p) { p.blender = 1; }},
        AdvancedCase{"slow_transform", [](TorxProject& p) { p.outputSettings.fastTransform = false; }},
        AdvancedCase{"other_interpolator", [](TorxProject& p) { p.outputSettings.interpolator = 0; }},
        AdvancedCase{"no_points", [](TorxProject& p) { p.defaults.generateControlPoints = false; }},
        AdvancedCase{"no_optimize", [](TorxProject& p) { p.defaults.optimize = false; }},
        AdvancedCase{"no_prealign", [](TorxProject& p) { p.defaults.optimizePrealign = false; }},
        AdvancedCase{"no_straighten", [](TorxProject& p) { p.defaults.straighten = false; }},
        AdvancedCase{"no_fit", [](TorxProject& p) { p.defaults.fit = false; }},
        AdvancedCase{"no_projection_choice", [](TorxProject& p) { p.defaults.chooseProjection = false; }},
        AdvancedCase{"no_optimum_size", [](TorxProject& p) { p.defaults.setOptimumSize = false; }},
        AdvancedCase{"other_limit", [](TorxProject& p) { p.defaults.limitSize = 19.5; }},
        AdvancedCase{"exposure", [](TorxProject& p) { p.defaults.optimizeExposure = true; }},
        AdvancedCase{"align_equals_done", [](TorxProject& p) { p.autoControlPointsDone = true; }},
        AdvancedCase{"no_batch_stitch", [](TorxProject& p) { p.defaults.batchStitch = false; }},
        AdvancedCase{"stitch_without_points", [](TorxProject& p) { p.defaults.batchStitchOnlyIfControlPoints = false; }},
        AdvancedCase{"project_name", [](TorxProject& p) { p.defaults.projectFileNameMode = 1; }},
        AdvancedCase{"project_folder", [](TorxProject& p) { p.defaults.projectFolderMode = 1; }},
        AdvancedCase{"panorama_name", [](TorxProject& p) { p.defaults.panoramaFileNameMode = 1; }},
        AdvancedCase{"panorama_folder", [](TorxProject& p) { p.defaults.panoramaFolderMode = 2; }},
        AdvancedCase{"absolute_paths", [](TorxProject& p) { p.defaults.useRelativeSourceImagePaths = false; }}),
    CaseName());

// The counterpart of "empty_ignoring_orientation": having no images is not an advanced setting in
// itself.
TEST(AdvancedSettings, AnEmptyProjectHonouringOrientationIsSimple)
{
    TorxProject p(false);
    EXPECT_FALSE(p.UsesAdvancedSettings());
}

TEST(ProjectQueries, CountsAndLookups)
{
    TorxProject p(false);
    AddImages(p, 3);
    p.images[1]->includeInStitch = false;
    EXPECT_EQ(p.CountStitchedImages(), 2);
    EXPECT_FALSE(p.AnyImageHasOwnLens());
    EXPECT_TRUE(p.AnyImageUsesGlobalLens());
    // The two lens queries are not opposites, since a mixed project satisfies both. The global
    // lens is out of use only once every image has its own.
    for (auto& image : p.images)
        image->ownLens = true;
    EXPECT_TRUE(p.AnyImageHasOwnLens());
    EXPECT_FALSE(p.AnyImageUsesGlobalLens());

    // The last argument is the kind of the point. The five points cover kinds 0 to 3 and one
    // inactive point of kind 0.
    AddPoint(p, MakePoint(0, 1, 5, 6, 7, 8, 0));
    AddPoint(p, MakePoint(1, 2, 9, 9, 5, 6, 1));
    AddPoint(p, MakePoint(2, 0, 1, 1, 1, 1, 2));
    AddPoint(p, MakePoint(2, 0, 1, 1, 1, 1, 3));
    AddPoint(p, MakePoint(2, 0, 1, 1, 1, 1, 0))->active = false;
    int lines = -1, normal = -1;
    p.CountControlPointsByKind(lines, normal);
    // Five points yield only three counted ones: kinds 1 and 2 are lines and the active kind 0 is
    // normal, while kind 3 and the inactive point fall in neither count.
    EXPECT_EQ(std::tie(lines, normal), std::make_tuple(2, 1));
    EXPECT_EQ(p.CountLineControlPoints(), 2);
    EXPECT_EQ(p.FindControlPointAt(0, 5, 6), p.controlPoints[0].get());
    // Either end of a point can match. Here (5, 6) is the second end of the point between images 1
    // and 2. Image 1 has ends only at (7, 8) and (9, 9), so the same position there finds nothing.
    EXPECT_EQ(p.FindControlPointAt(2, 5, 6), p.controlPoints[1].get());
    EXPECT_EQ(p.FindControlPointAt(1, 5, 6), nullptr);

    EXPECT_FALSE(p.AreStructureNotificationsSuspended());
    p.SuspendStructureNotifications();
    EXPECT_TRUE(p.AreStructureNotificationsSuspended());
    p.ResumeStructureNotifications();
}

TEST(ProjectQueries, ControlPointTypeNames)
{
    EXPECT_EQ(GetControlPointTypeName(0), U("普通"));
    EXPECT_EQ(GetControlPointTypeName(1), U("垂直线"));
    EXPECT_EQ(GetControlPointTypeName(2), U("水平线"));
    // Kinds without a name of their own, negative ones included, get a generic text with the
    // number.
    EXPECT_EQ(GetControlPointTypeName(5), U("线 5"));
    EXPECT_EQ(GetControlPointTypeName(-1), U("线 -1"));
}

// The probe of a test: reports a fixed size and camera data, or nothing.
struct FakeProbe
{
    // The hook is a plain function pointer and cannot carry an object, so the settings are static.
    // They outlast a test, which is why the fixture resets them.
    static inline int width = 0;
    static inline int height = 0;
    static inline bool succeeds = true;
    static inline std::vector<std::string> paths;

    static bool Probe(const wxString& path, int* w, int* h, int*, bool, TorxImageMetadata* metadata)
    {
        // The path is recorded before the outcome is decided, so failed probes are logged as well.
        // A failure leaves the outputs untouched.
        paths.push_back(path.utf8_string());
        if (!succeeds)
            return false;
        *w = width;
        *h = height;
        // Distinctive camera data, looked up later in the image to show that the metadata was
        // taken over along with the size.
        metadata->aperture = 5.6;
        metadata->linear = true;
        return true;
    }
};

class RefreshFromFile : public testing::Test
{
protected:
    // Installing the fake returns the hook that was in place, and the destructor puts it back, so
    // later tests do not run with the fake.
    RefreshFromFile() : m_Previous(SetImageInfoFunction(&FakeProbe::Probe))
    {
        FakeProbe::succeeds = true;
        FakeProbe::paths.clear();
        AddImages(project, 2);
        // The first end sits on the last pixel of a 4000 by 3000 image, where a scaling error of
        // one pixel would push it outside.
        AddPoint(project, MakePoint(0, 1, 3999, 2999, 1, 1));
    }
    ~RefreshFromFile() override { SetImageInfoFunction(m_Previous); }

    TorxProject project{false};

private:
    TorxImageInfoFunction m_Previous;
};

struct RefreshCase
{
    const char* name;
    int width, height;
    bool sizeChanged, aspectChanged;
};

// Adding the parameter interface to the plain fixture lets TEST_P and TEST_F share the same setup.
class RefreshSizes : public RefreshFromFile, public testing::WithParamInterface<RefreshCase>
{
};

TEST_P(RefreshSizes, ReportsSizeAndAspectChanges)
{
    const RefreshCase& c = GetParam();
    FakeProbe::width = c.width;
    FakeProbe::height = c.height;
    // Both start as true, so the cases without a change prove that false is written.
    bool aspect = true, size = true;
    KeySpy spy(*project.images[0]);
    project.RefreshImageFromFile(0, "/new/file.tif", aspect, size);
    EXPECT_EQ(std::tie(size, aspect), std::tie(c.sizeChanged, c.aspectChanged));
    TorxImage& image = *project.images[0];
    EXPECT_EQ(std::tie(image.width, image.height), std::tie(c.width, c.height));
    EXPECT_EQ(image.fileName.Get(), "/new/file.tif");
    EXPECT_EQ(image.metadata.aperture, 5.6);
    EXPECT_TRUE(image.metadata.linear);
    // The file name has to be the last change announced.
    EXPECT_EQ(spy.keys.back(), &image.fileName);
    // The pixel centre is scaled, x' = (2x + 1) * new / (2 * old), and the fraction dropped. For a
    // width of 2000 that is 7999 * 2000 / 8000 = 1999, so the last column stays the last column.
    EXPECT_EQ(project.controlPoints[0]->x1, (2 * 3999 + 1) * c.width / 8000);
    // The file is probed exactly once per refresh.
    EXPECT_EQ(FakeProbe::paths, (std::vector<std::string>{"/new/file.tif"}));
}

// The aspect ratio has a tolerance: 4016 by 3000 is 1.3387 against 1.3333, about 0.4 percent off,
// and counts as a new size only. Turning the image changes both, halving it only the size.
INSTANTIATE_TEST_SUITE_P(Files, RefreshSizes,
                         testing::Values(RefreshCase{"turned", 3000, 4000, true, true},
                                         RefreshCase{"within_two_percent", 4016, 3000, true, false},
                                         RefreshCase{"same", 4000, 3000, false, false},
                                         RefreshCase{"half", 2000, 1500, true, false}),
                         CaseName());

TEST_F(RefreshFromFile, AFileThatCannotBeProbedChangesNothing)
{
    FakeProbe::succeeds = false;
    // The snapshot is taken before the call, so a partial update ahead of the exception would show
    // up as a difference.
    const ListState before(project);
    bool aspect = true, size = true;
    KeySpy spy(*project.images[0]);
    EXPECT_EQ(ThrownMessage([&] { project.RefreshImageFromFile(0, "/gone.jpg", aspect, size); }),
              U("未能打开文件 /gone.jpg 对于读取"));
    EXPECT_TRUE(ListState(project) == before);
    EXPECT_TRUE(spy.keys.empty());
    // The two outputs are cleared even though the call throws, so a caller that catches the
    // exception does not act on stale values.
    EXPECT_FALSE(size);
    EXPECT_FALSE(aspect);
}
}
