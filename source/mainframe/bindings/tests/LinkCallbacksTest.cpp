// The routines behind the main window's callback links, on a project without windows: crop
// edges, fields of view with their refusals, and the exposure text in any locale.
#include "TorxCropLinkCallbacks.h"
#include "TorxLensLinkCallbacks.h"
#include "TorxOutputLinkCallbacks.h"
#include "TorxProject.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace
{
// The expected rectangle is given as left, top, width and height, while value is the position of
// an edge: a right edge of 110 with left 10 is a width of 100.
struct CropCase
{
    const char* name;
    int id;
    int value;
    TvkRect expected;
};

class CropFieldTest : public testing::TestWithParam<CropCase>
{
};

// A 400 x 300 image cropped to left 10, top 20, right 110, bottom 120.
TEST_P(CropFieldTest, MovesOneEdgeKeepingTheRectangleValid)
{
    // The index in shown is passed as the user data and picks the image, here the only one.
    const CropCase& c = GetParam();
    TorxProject project(true);
    TorxImage* image = project.AppendImage();
    image->width = 400;
    image->height = 300;
    image->SetCropPixelRect(TvkRect{10, 20, 100, 100});
    // Makes sure the starting crop was taken unchanged, so that a mismatch further down can only
    // come from SetCropField.
    ASSERT_EQ(image->GetCropPixelRect(), (TvkRect{10, 20, 100, 100}));
    int shown = 0;
    wxString error;
    EXPECT_TRUE(SetCropField(&shown, c.id, &project, c.value, error));
    EXPECT_EQ(image->GetCropPixelRect(), c.expected);
    // No case expects -1, so a getter that writes nothing fails the check.
    int value = -1;
    GetCropField(&shown, c.id, &project, value);
    EXPECT_EQ(value, c.value);
}

// The opposite edge stays where it is as long as at least one pixel remains: left 50 against right
// 110 leaves a width of 60. Past it, the edge being moved wins and the other is pushed along: left
// 200 gives width 1, and right 5 gives left 4 with width 1, so the typed edge still reads back as
// 5.
INSTANTIATE_TEST_SUITE_P(
    Edges, CropFieldTest,
    testing::Values(CropCase{"LeftInside", kCropLeftTextId, 50, {50, 20, 60, 100}},
                    CropCase{"LeftPastRight", kCropLeftTextId, 200, {200, 20, 1, 100}},
                    CropCase{"RightPastLeft", kCropRightTextId, 5, {4, 20, 1, 100}},
                    CropCase{"TopPastBottom", kCropTopTextId, 150, {10, 150, 100, 1}},
                    CropCase{"BottomInside", kCropBottomTextId, 30, {10, 20, 100, 10}}),
    [](const testing::TestParamInfo<CropCase>& info) { return std::string(info.param.name); });

// Index 1 is just past the single image. The setter still answers true, since there is nothing to
// refuse; the same call with index 0 then takes effect, which shows that the index alone made the
// difference.
TEST(CropFieldTest, WithoutAShownImageReadsZeroAndChangesNothing)
{
    TorxProject project(true);
    TorxImage* image = project.AppendImage();
    image->width = 400;
    image->height = 300;
    int shown = 1;
    int value = -1;
    GetCropField(&shown, kCropLeftTextId, &project, value);
    EXPECT_EQ(value, 0);
    wxString error;
    EXPECT_TRUE(SetCropField(&shown, kOwnCropCheckId, &project, 1, error));
    EXPECT_FALSE(image->ownCrop);
    shown = 0;
    EXPECT_TRUE(SetCropField(&shown, kOwnCropCheckId, &project, 1, error));
    EXPECT_TRUE(image->ownCrop);
}

// The error text also carries the expected outcome: empty means the value must be accepted and
// stored.
struct FovCase
{
    const char* name;
    int id;
    double value;
    const char* error; // empty: accepted
};

class PanoramaFovTest : public testing::TestWithParam<FovCase>
{
};

// The rectilinear projection shows less than 180 degrees either way.
TEST_P(PanoramaFovTest, RefusesWhatTheProjectionCannotShow)
{
    const FovCase& c = GetParam();
    TorxProject project(true);
    // The two starting angles differ, so a value read from the wrong direction would show.
    project.outputSettings.projection = 0;
    project.outputSettings.hfov = 90;
    project.outputSettings.vfov = 60;
    wxString error;
    const bool accepted = SetPanoramaFieldOfView(nullptr, c.id, &project, c.value, error);
    EXPECT_EQ(error.utf8_string(), c.error);
    EXPECT_EQ(accepted, *c.error == 0);
    double shown = 0;
    GetPanoramaFovValue(nullptr, c.id, &project, shown);
    // After a refusal the old angle of that direction must still be there, 60 for vertical and 90
    // for horizontal.
    EXPECT_EQ(shown, accepted ? c.value : (c.id == kPanoramaVfovTextId ? 60 : 90));
}

// The limit itself is refused: 180 fails while 120 and 100 pass. The message names the direction,
// so each direction has its own case at the limit.
INSTANTIATE_TEST_SUITE_P(
    Limits, PanoramaFovTest,
    testing::Values(FovCase{"Horizontal", 10125, 120, ""}, FovCase{"Vertical", kPanoramaVfovTextId, 100, ""},
                    FovCase{"Zero", 10125, 0, "视角应该大过零。"},
                    FovCase{"HorizontalAtLimit", 10125, 180, "对于该投影 horizontal 视角必须少于 180 °。"},
                    FovCase{"VerticalAtLimit", kPanoramaVfovTextId, 180, "对于该投影 vertical 视角必须少于 180 °。"}),
    [](const testing::TestParamInfo<FovCase>& info) { return std::string(info.param.name); });

// Both refusals must leave the stored 50 alone; the accepted 75.5 then shows that the setter does
// store.
TEST(LensFovTest, RefusesNothingAndBeyondTheLensTypesLimit)
{
    TorxProject project(true);
    project.lens.lensType = 0;
    project.lens.hfov = 50;
    wxString error;
    EXPECT_FALSE(SetLensFieldOfView(nullptr, 10058, &project, -1, error));
    EXPECT_EQ(error.utf8_string(), "视角应该大过零。");
    // Emptied so that the next check can only see the message of the second refusal.
    error.clear();
    EXPECT_FALSE(SetLensFieldOfView(nullptr, 10058, &project, 180, error));
    EXPECT_EQ(error.utf8_string(), "对于选择镜头类型，视角应该小于 180°。");
    EXPECT_EQ(project.lens.hfov, 50);
    EXPECT_TRUE(SetLensFieldOfView(nullptr, 10058, &project, 75.5, error));
    double value = 0;
    GetLensHfovValue(nullptr, 0, &project, value);
    EXPECT_EQ(value, 75.5);
}

// The text is the same whatever decimal separator the user's locale has.
TEST(PreviewExposureTextTest, IsSignedWithOneDecimalInAnyLocale)
{
    // Copied into a string because a later setlocale call may overwrite the buffer behind the
    // returned pointer.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    // Null means the locale is not installed; the numeric locale is then unchanged and the checks
    // run in that one.
    const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    // -0.25 lies exactly between two tenths and goes to the even one, -0.2. 0.04 rounds to 0.0 but
    // is not exactly 0, so it keeps its sign instead of becoming "EV 0".
    for (auto [value, text] : {std::pair{0.0, "EV 0"}, std::pair{1.5, "EV +1.5"}, std::pair{-0.25, "EV -0.2"},
                               std::pair{0.04, "EV +0.0"}, std::pair{-3.0, "EV -3.0"}})
    {
        EXPECT_EQ(FormatPreviewExposure(value).utf8_string(), text) << value;
    }
    TorxProject project(true);
    project.hdrSettings.displayExposure = 2;
    wxString shown;
    GetPreviewExposureText(nullptr, 0, &project, shown);
    EXPECT_EQ(shown.utf8_string(), "EV +2.0");
    // The locale belongs to the whole process, so it is put back before GTEST_SKIP, which returns
    // from the test at once.
    std::setlocale(LC_NUMERIC, before.c_str());
    if (!german)
        GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed; checked in the C locale only";
}
} // namespace
