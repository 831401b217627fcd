// The data unit's small project edits: what each changes, the one undo step it records (or
// none), straightening a tilted rowA and the question before images with control points change.
#include "DataUnitCommandSupport.h"
#include "TorxWarnings.h"
#include "TvkException.h"

#include <cmath>

namespace
{
// Each test sets project fields directly, runs one of the unit's commands, then checks the fields,
// the number of undo entries and the newest entry's label. AddImages restarts the history at one
// entry, so a count still at 1 means that nothing was recorded.
class DataUnitEditsTest : public DataUnitFixture
{
protected:
    DataUnitEditsTest() : unit(MakeDataUnit()), project(unit->GetProject()) {}

    void AddImages(int count)
    {
        for (int i = 0; i < count; ++i)
            project.AppendImage()->fileName.Set(wxString::Format("image%d.jpg", i));
        // Makes the new images the baseline, so that only the commands that follow count as steps.
        unit->GetUndoHandler().Clear(true);
    }

    // The baseline entry is included: one recorded command gives 2, not 1.
    int Steps() { return unit->GetUndoHandler().GetEntryCount(); }

    // Must stay declared before project: members are initialised in declaration order, and project
    // is bound through this pointer.
    std::unique_ptr<TorxDataUnit> unit;
    TorxProject& project;
};

TEST_F(DataUnitEditsTest, RotatingStepsTheQuarterTurnCodesAndTurnsThePanorama)
{
    struct Case
    {
        int angle;
        // Expected codes for images that start with codes 0 to 4.
        std::vector<int> codes;
        double roll;
    };
    // A turn by 90 steps codes 0 to 3 back by one, wrapping 0 to 3; a turn by -90 steps them
    // forward, wrapping 3 to 0. Code 4 is outside that cycle and stays.
    const Case cases[] = {{90, {3, 0, 1, 2, 4}, -90}, {-90, {1, 2, 3, 0, 4}, 90}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.angle);
        // Without this the second case would append to the first case's images and compare ten
        // codes with five.
        project.ClearImagesAndControlPoints();
        AddImages(5);
        for (int i = 0; i < 5; ++i)
            project.images[i]->rotation = i;
        unit->RotatePanorama(c.angle);
        std::vector<int> codes;
        for (const auto& image : project.images)
            codes.push_back(image->rotation);
        EXPECT_EQ(codes, c.codes);
        EXPECT_NEAR(project.images[0]->roll, c.roll, 1e-9);
        EXPECT_EQ(Steps(), 2);
        EXPECT_EQ(LastUndoLabel(unit->GetUndoHandler()), "旋转");
    }
    // A zero angle records nothing, so the count stays at the 2 left by the last case.
    unit->RotatePanorama(0);
    EXPECT_EQ(Steps(), 2);
}

TEST_F(DataUnitEditsTest, ModeSettingsAndResetsRecordTheirStepsOrNone)
{
    AddImages(3);
    // Asking for the mode the project already has records nothing.
    project.simpleProject = false;
    unit->SetAdvancedMode(true);
    EXPECT_EQ(Steps(), 1);
    unit->SetAdvancedMode(false);
    EXPECT_TRUE(project.simpleProject);
    EXPECT_EQ(LastUndoLabel(unit->GetUndoHandler()), "简单");

    // Every value here differs from the one expected after the reset, so a field the command
    // missed would show up.
    project.stitcher = 2;
    project.outputSettings.jpegParams.quality = 50;
    project.outputSettings.gamma = 2.2;
    project.outputSettings.interpolator = 0;
    project.outputSettings.fastTransform = false;
    project.images[1]->includeInStitch = false;
    project.images[2]->includeInPreview = false;
    // The mode change above has already added a step, so the count is compared with itself rather
    // than with 1.
    const int before = Steps();
    unit->RestoreDefaultStitchSettings();
    EXPECT_EQ(Steps(), before);
    EXPECT_EQ(project.stitcher, 0);
    EXPECT_EQ(project.outputSettings.jpegParams.quality, 100);
    EXPECT_EQ(project.outputSettings.gamma, 1.0);
    EXPECT_EQ(project.outputSettings.interpolator, 3);
    EXPECT_TRUE(project.outputSettings.fastTransform);
    EXPECT_TRUE(project.images[1]->includeInStitch);
    EXPECT_TRUE(project.images[2]->includeInPreview);

    // One coefficient is set in an image's own lens and another in the project's lens, because the
    // reset has to reach both.
    project.images[0]->ownLens = true;
    project.images[0]->lens.a = 0.3;
    project.lens.b = 0.1;
    unit->RestoreDefaultLensSettings();
    EXPECT_FALSE(project.images[0]->ownLens);
    EXPECT_EQ(project.images[0]->lens.a, 0);
    EXPECT_EQ(project.lens.b, 0);
    EXPECT_EQ(LastUndoLabel(unit->GetUndoHandler()), "还原默认值");

    project.images[1]->exposureParams = {1, 2, 3, 4};
    project.vignettingParams = {0.1, 0.2};
    // The two lists reset differently: vignetting becomes empty, while the camera curve goes from
    // this single entry to five.
    project.cameraCurveParams = {1};
    project.pmOptCameraCurveMode = 2;
    unit->ResetExposure();
    EXPECT_EQ(project.images[1]->exposureParams, (std::array<double, 4>{}));
    EXPECT_TRUE(project.vignettingParams.empty());
    EXPECT_EQ(project.cameraCurveParams.size(), 5u);
    EXPECT_EQ(project.pmOptCameraCurveMode, 0);
    EXPECT_EQ(LastUndoLabel(unit->GetUndoHandler()), "重置曝光和色彩校正");

    unit->SetOptimumSize(-1);
    int width = 0, height = 0;
    project.GetOptimumSize(width, height);
    EXPECT_EQ(project.outputWidth, width);
    EXPECT_EQ(LastUndoLabel(unit->GetUndoHandler()), "设置最佳尺寸");
}

TEST_F(DataUnitEditsTest, CoefficientListsNotifyOnlyAChange)
{
    int heard = 0;
    // The listener is registered under the list's address and gets &heard back as its first
    // argument.
    project.AddListener(&project.vignettingParams, [](void* count, const void*) { ++*static_cast<int*>(count); },
                        &heard);
    EXPECT_TRUE(project.SetCoefficients(&project.vignettingParams, {0.5, 0.25}));
    // The same values again return false and leave heard at 1.
    EXPECT_FALSE(project.SetCoefficients(&project.vignettingParams, {0.5, 0.25}));
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(project.vignettingParams, (std::vector<double>{0.5, 0.25}));
}

TEST_F(DataUnitEditsTest, DeletingControlPointsEmptiesTheSelectionAndRecordsAStep)
{
    AddImages(2);
    for (int i = 0; i < 3; ++i)
    {
        TorxControlPoint point;
        point.image2 = 1;
        // x1 doubles as the point's identity: once index 1 is deleted, the point with x1 = 2 has
        // moved down to index 1.
        point.x1 = i;
        project.AddControlPoint(&point);
    }
    unit->GetUndoHandler().Clear(true);
    // An empty selection still counts as a command.
    unit->DeleteSelectedControlPoints();
    EXPECT_EQ(project.controlPoints.size(), 3u);
    EXPECT_EQ(Steps(), 2);
    EXPECT_EQ(LastUndoLabel(unit->GetUndoHandler()), "删除控制点");

    unit->GetControlPointSelection().selectedControlPoints = {1};
    unit->DeleteSelectedControlPoints();
    ASSERT_EQ(project.controlPoints.size(), 2u);
    EXPECT_EQ(project.controlPoints[1]->x1, 2);
    EXPECT_TRUE(unit->GetControlPointSelection().selectedControlPoints.empty());

    // The selection holds indices, so it must be emptied along with the points or index 0 would
    // refer to nothing.
    unit->GetControlPointSelection().selectedControlPoints = {0};
    unit->DeleteAllControlPoints();
    EXPECT_TRUE(project.controlPoints.empty());
    EXPECT_TRUE(unit->GetControlPointSelection().selectedControlPoints.empty());
    EXPECT_EQ(LastUndoLabel(unit->GetUndoHandler()), "删除全部控制点");
    EXPECT_FALSE(project.AreStructureNotificationsSuspended());
}

TEST_F(DataUnitEditsTest, FillYawKeepsTheFirstImageOfEachLinkedChain)
{
    AddImages(8);
    project.images[3]->linkToPrevious = true;
    project.images[4]->linkToPrevious = true;
    // Images 3 and 4 link back to 2, so 2, 3 and 4 form one chain and only 2 stays; 6 is unlinked
    // and stays too. The list is edited in place.
    std::vector<int> indices{2, 3, 4, 6};
    unit->FillYaw(indices);
    EXPECT_EQ(indices, (std::vector<int>{2, 6}));
}

TEST_F(DataUnitEditsTest, StraighteningLevelsATiltedRow)
{
    // A row wider than rowA: the leveller finds no plausible level for centres only 60
    // degrees apart.
    AddImages(5);
    for (int i = 0; i < 5; ++i)
    {
        project.images[i]->width = 1200;
        project.images[i]->height = 900;
        // Yaws run from -40 to 40 in steps of 20, so the centres span 80 degrees.
        project.images[i]->yaw = -40 + 20 * i;
    }
    project.lens.hfov = 40;
    project.SyncLinkedImageValues();
    project.RotateAllImages(0, 10, 0);
    // Makes sure the row really is tilted; otherwise the level check below could pass without any
    // straightening.
    ASSERT_GT(std::fabs(project.images[0]->pitch), 5);
    ASSERT_TRUE(unit->StraightenPanorama(true));
    for (const auto& image : project.images)
        EXPECT_NEAR(image->pitch, 0, 0.5);
    EXPECT_EQ(LastUndoLabel(unit->GetUndoHandler()), "拉直全景图");
}

TEST_F(DataUnitEditsTest, StraighteningWithoutAPlausibleLevelFailsAsAsked)
{
    // Two images at the same yaw, one looking straight up: no level fits them.
    AddImages(2);
    project.images[1]->pitch = 90;
    const std::string before = ProjectText(project);
    // The argument picks how failure is reported: false gives a false return, true throws an
    // exception with the message for the user.
    EXPECT_FALSE(unit->StraightenPanorama(false));
    try
    {
        unit->StraightenPanorama(true);
        ADD_FAILURE() << "no message";
    }
    catch (const TvkException& e)
    {
        EXPECT_EQ(e.GetMessage().utf8_string(), "未能拉直全景图。请在全景图编辑器里手动对准全景图。");
    }
    // Checked after both attempts: neither may change the project or add to the baseline entry.
    EXPECT_EQ(ProjectText(project), before);
    EXPECT_EQ(Steps(), 1);
}

// The warning callback takes only the message, so its answer and call count live in globals, which
// the test sets before use.
bool g_WarningAnswer = false;
int g_WarningsAsked = 0;

bool AnswerWarning(const wxString&)
{
    ++g_WarningsAsked;
    return g_WarningAnswer;
}

TEST_F(DataUnitEditsTest, ChangingImagesWithControlPointsAsksFirst)
{
    AddImages(3);
    TorxControlPoint point;
    point.image1 = 0;
    point.image2 = 1;
    project.AddControlPoint(&point);
    const TorxWarningFunction previous = SetWarningFunction(&AnswerWarning);
    g_WarningsAsked = 0;
    g_WarningAnswer = false;
    unit->WarnImagesHaveControlPoints({});
    // Image 2 has no control point, so neither this list nor the empty one asks.
    unit->WarnImagesHaveControlPoints({2});
    EXPECT_EQ(g_WarningsAsked, 0);
    // One image with a point is enough to ask, here image 1; the answer false becomes a TvkAbort.
    EXPECT_THROW(unit->WarnImagesHaveControlPoints({2, 1}), TvkAbort);
    g_WarningAnswer = true;
    // With the answer true the call returns normally, which brings the questions to two.
    unit->WarnImagesHaveControlPoints({0});
    EXPECT_EQ(g_WarningsAsked, 2);
    // The handler is not part of the fixture, so the previous one is put back for whatever runs
    // next.
    SetWarningFunction(previous);
}
}
