// The align command: the check that the source images look alike, the steps the align
// settings leave out, bracket sets, the user's control points and optimiser choice kept, and
// the command's one undo step, or none when it is cancelled or fails.
#include "DataUnitCommandSupport.h"
#include "Random15.h"
#include "RowABracketsSupport.h"
#include "RowATestSupport.h"
#include "TorxAlignProject.h"
#include "TorxWarnings.h"
#include "TvkException.h"
#include "TvkMultiLevelProgress.h"

#include <algorithm>

namespace
{
// Small enough for the sanitizer's run, large enough for every set to find its neighbours.
constexpr int kBracketedShotWidth = 400;

// Answers WarnOkCancelOrAbort through the installed presenter while it lives.
class WarningsThroughPresenter
{
public:
    WarningsThroughPresenter() : m_Previous(SetWarningFunction(&AskWarningOkCancel)) {}
    ~WarningsThroughPresenter() { SetWarningFunction(m_Previous); }
    WarningsThroughPresenter(const WarningsThroughPresenter&) = delete;
    WarningsThroughPresenter& operator=(const WarningsThroughPresenter&) = delete;

private:
    TorxWarningFunction m_Previous;
};

class AlignCommandTest : public DataUnitFixture
{
protected:
    AlignCommandTest() : unit(MakeDataUnit()), project(unit->GetProject()) {}

    // Every step of the align settings off.
    void TurnAllStepsOff()
    {
        TorxProjectDefaults& d = project.defaults;
        d.generateControlPoints = d.optimize = d.optimizePrealign = d.straighten = false;
        d.fit = d.chooseProjection = d.setOptimumSize = d.optimizeExposure = false;
    }

    void Align() { AlignProject(nullptr, project, unit->GetBitmaps(), 20, 0, 1); }

    std::unique_ptr<TorxDataUnit> unit;
    TorxProject& project;
};

TEST_F(AlignCommandTest, SourceImagesThatDoNotLookAlikeAskToGoOn)
{
    const std::string circle = "源图像被裁切为不同尺寸的圆，这通常是不正确的。如果图像拍摄于相同的镜头和相机，他们必须有相同的裁切尺寸。"
                               "\n\n要继续吗?\n\n建议你点击\"取消\"按钮，转到裁切标签并确定全部图像被裁切到同样尺寸的圆。";
    const std::string cropped = "源图像被裁切为不同的尺寸，这通常是不正确的。如果图像拍摄于相同的镜头和相机，他们必须有相同的裁切尺寸。"
                                "\n\n要继续吗?\n\n建议你点击\"取消\"按钮，转到裁切标签并确信全部图像被裁切到相同的尺寸。";
    const std::string sizes = "源图像尺寸不同，通常是不正确的。在拼接前不要裁切图像，因为这会引起图像有不同的视角。\n\n你是否要继续?";
    const std::string orientation = "一些图像的方向为纵向，而其他图像的方向为横向。方案助手需要全部图像具有相同的方向。\n\n要继续吗?\n\n"
                                    "建议你点击\"取消\"，在图形编辑软件里旋转图像并再次尝试。";
    struct Shape
    {
        int width;
        int height;
        // 2: circular fisheye.
        int lensType = 0;
        TvkRect crop{};
    };
    struct Case
    {
        const char* name;
        std::vector<Shape> images;
        std::string message;
    };
    const TvkRect circle950{525, 525, 950, 950};
    const Case cases[] = {
        {"no images", {}, ""},
        {"alike", {{4000, 3000}, {4000, 3000}}, ""},
        {"landscape and portrait", {{4000, 3000}, {3000, 4000}}, orientation},
        {"different sizes", {{4000, 3000}, {4000, 2500}}, sizes},
        {"different sizes, one cropped", {{4000, 3000, 0, {10, 10, 3980, 2980}}, {4000, 2500}}, cropped},
        {"circles exactly 5 % off the mean", {{2000, 2000, 2, circle950}, {2000, 2000, 2, {475, 475, 1050, 1050}}}, ""},
        {"circles further apart", {{2000, 2000, 2, {550, 550, 900, 900}}, {2000, 2000, 2, {450, 450, 1100, 1100}}},
         circle},
        // A mixed project: each kind is averaged over its own images, the last image's kind decides.
        {"mixed, a circle last", {{4000, 3000}, {3000, 4000}, {2000, 2000, 2, circle950}}, ""},
        {"mixed, a rectangle last", {{2000, 2000, 2, circle950}, {4000, 3000}, {4000, 2500}}, sizes},
    };
    WarningsThroughPresenter warnings;
    for (const Case& c : cases)
        for (const int answer : {wxID_CANCEL, wxID_OK})
        {
            SCOPED_TRACE(std::string(c.name) + (answer == wxID_OK ? ", OK" : ", Cancel"));
            project.ClearImagesAndControlPoints();
            for (const Shape& shape : c.images)
            {
                TorxImage& image = *project.AppendImage();
                image.width = shape.width;
                image.height = shape.height;
                image.ownLens = true;
                image.lens.lensType = shape.lensType;
                image.ownCrop = !shape.crop.IsEmpty();
                if (image.ownCrop)
                    image.SetCropPixelRect(shape.crop);
            }
            CommandPresenter presenter(std::deque<CommandPresenter::Answer>{{answer}});
            if (answer == wxID_CANCEL && !c.message.empty())
                EXPECT_THROW(unit->CheckSourceImageSizes(), TvkAbort);
            else
                EXPECT_NO_THROW(unit->CheckSourceImageSizes());
            EXPECT_EQ(presenter.asked, c.message.empty() ? std::vector<std::string>{} : std::vector{c.message});
        }
}

TEST_F(AlignCommandTest, WithoutGenerationNothingIsOptimisedOrPruned)
{
    // A point that fits no alignment: optimising or pruning would change the project.
    MakeTwoImagesWithOnePoint(project);
    project.optimizer = 1;
    TurnAllStepsOff();
    project.defaults.optimize = true;
    const std::string before = ProjectText(project);
    Align();
    EXPECT_EQ(ProjectText(project), before);
}

TEST_F(AlignCommandTest, BracketSetsAreLinkedOrUnlinkedAsTheLinkModeSays)
{
    struct Case
    {
        int linkMode;
        std::vector<bool> links;
        bool hdr;
    };
    const Case cases[] = {
        {0, {false, true, true, false, true, true}, true},
        {1, std::vector<bool>(6, false), true},
        {2, std::vector<bool>(6, false), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.linkMode);
        project.ClearImagesAndControlPoints();
        // Two sets of exposure values -2, 0, 2; every image linked to start with.
        const double times[] = {4, 1, 0.25};
        for (int i = 0; i < 6; ++i)
        {
            TorxImage& image = *project.AppendImage();
            image.metadata.exposureTime = times[i % 3];
            image.linkToPrevious = i > 0;
        }
        TurnAllStepsOff();
        project.defaults.hdrDefaultLinkMode = c.linkMode;
        project.hdrSettings.enabled = !c.hdr;
        project.hdrSettings.method = 1;
        project.hdrSettings.outputToneMapped = false;
        Align();
        std::vector<bool> links;
        for (const auto& image : project.images)
            links.push_back(image->linkToPrevious);
        EXPECT_EQ(links, c.links);
        EXPECT_EQ(project.hdrSettings.enabled, c.hdr);
        // Exposure fusion writes the fused panorama whenever HDR is on.
        EXPECT_EQ(project.hdrSettings.outputToneMapped, c.hdr);
    }
}

TEST_F(AlignCommandTest, TheUsersPointsAreNeverPrunedAndTheOptimiserChoiceStays)
{
    // rowA with the true points and one that matches nothing, every shot at yaw 0; the Panorama
    // Tools optimiser chosen, which this data unit has no library for.
    const std::vector<rowa::Shot> shots = rowa::ReadTruth();
    unit->GetBitmaps().SetPreviewOptions(true, false, false);
    rowa::AddShots(project, shots, rowa::kRowA);
    rowa::AddTruePoints(project, shots);
    TorxControlPoint wrong;
    wrong.image1 = 1;
    wrong.image2 = 2;
    wrong.x1 = 1100;
    wrong.y1 = 100;
    wrong.x2 = 100;
    wrong.y2 = 800;
    project.AddControlPoint(&wrong);
    project.optimizer = 1;
    TurnAllStepsOff();
    project.defaults.generateControlPoints = project.defaults.optimize = true;
    std::vector<TorxControlPoint> before;
    for (const auto& point : project.controlPoints)
        before.push_back(*point);
    Align();
    EXPECT_EQ(project.optimizer, 1);
    EXPECT_TRUE(project.hasBeenOptimized);
    EXPECT_TRUE(project.autoControlPointsDone);
    for (const TorxControlPoint& point : before)
        EXPECT_TRUE(std::any_of(project.controlPoints.begin(), project.controlPoints.end(), [&](const auto& p) {
            return p->image1 == point.image1 && p->image2 == point.image2 && p->x1 == point.x1 &&
                   p->y1 == point.y1 && p->x2 == point.x2 && p->y2 == point.y2;
        })) << point.image1 << " " << point.image2 << " " << point.x1;
    EXPECT_GT(project.controlPoints.size(), before.size());
}

// The program starts the thread's random sequence from the clock; the points
// found and the alignment they give must not follow it. The first two shots of the unaligned
// rowA keep the runs short.
TEST_F(AlignCommandTest, TheSameShotsAlignTheSameWhateverTheThreadsRandomState)
{
    const wxString path = wxString::FromUTF8(std::string(ORVEX_SOURCE_DIR) + "/examples/rowA/rowA-unaligned.orp");
    unit->GetBitmaps().SetPreviewOptions(true, false, false);
    std::string aligned[2];
    const std::uint32_t starts[2] = {1, 8};
    for (int run = 0; run < 2; ++run)
    {
        TorxProject unaligned(false);
        ReadProjectFile(ReadTextFileLines(path), kProjectFile, unaligned, true, false, path);
        unaligned.SetImageCount(2);
        project = unaligned;
        platform::SetRandomStart(starts[run]);
        Align();
        aligned[run] = ProjectText(project);
    }
    EXPECT_EQ(aligned[0], aligned[1]);
}

// The bracketed rowA, each set linked: every shot of a set keeps its set's orientation through
// every step (the straightening turns the whole panorama, linked shots included), and the sets
// land where the unbracketed row does.
TEST_F(AlignCommandTest, LinkedBracketsKeepTheirGroupsOrientationAndAlignAsTheUnbracketedRow)
{
    const rowa::BracketedRowA& example = rowa::BracketedShots(kBracketedShotWidth);
    unit->GetBitmaps().SetPreviewOptions(true, false, false);
    const auto alignedYaws = [&](const std::vector<rowa::Shot>& shots) {
        project.ClearImagesAndControlPoints();
        rowa::AddBracketedShots(project, example, shots);
        TorxProjectDefaults& d = project.defaults;
        d.fit = d.chooseProjection = d.setOptimumSize = d.optimizeExposure = false;
        d.hdrDefaultLinkMode = 0;
        Align();
        std::vector<double> yaws;
        for (const auto& image : project.images)
            yaws.push_back(image->yaw);
        return yaws;
    };
    const std::vector<double> row = alignedYaws(rowa::MiddleExposureShots(example));
    const std::vector<double> bracketed = alignedYaws(example.shots);
    const size_t setSize = rowa::Brackets().size();
    ASSERT_EQ(bracketed.size(), row.size() * setSize);
    rowa::ExpectSetsShareOrientation(project, setSize);
    for (size_t i = 0; i < bracketed.size(); ++i)
        EXPECT_NEAR(bracketed[i], row[i / setSize], 0.05) << example.shots[i].file;
}

// rowA at its true orientations with the output steps on: the command changes the project.
class AlignImagesCommandTest : public AlignCommandTest
{
protected:
    AlignImagesCommandTest()
    {
        unit->GetBitmaps().SetPreviewOptions(true, false, false);
        LoadRowA(*unit);
        TurnAllStepsOff();
        TorxProjectDefaults& d = project.defaults;
        d.fit = d.chooseProjection = d.setOptimumSize = true;
        d.limitSize = 1;
        unit->GetUndoHandler().Clear(true);
    }
};

TEST_F(AlignImagesCommandTest, SuccessAddsOneUndoStep)
{
    const std::string before = ProjectText(project);
    CommandPresenter presenter;
    unit->AlignImages(nullptr);
    EXPECT_NE(ProjectText(project), before);
    EXPECT_EQ(project.outputSettings.projection, 0);
    EXPECT_LE(static_cast<double>(project.outputWidth) * project.outputHeight, 1e6);
    EXPECT_EQ(unit->GetUndoHandler().GetEntryCount(), 2);
    EXPECT_EQ(LastUndoLabel(unit->GetUndoHandler()), "对准图像");
}

TEST_F(AlignImagesCommandTest, CancelOrAFailingStepChangesNeitherProjectNorHistory)
{
    struct Case
    {
        const char* name;
        bool cancel;
    };
    const Case cases[] = {{"cancelled", true}, {"a failing step", false}};
    // The exposure step comes last: every other step has changed the working copy by then.
    project.defaults.optimizeExposure = true;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // No image chosen for the exposure fit: the step throws.
        if (!c.cancel)
            for (const auto& image : project.images)
                image->usePhotometric = false;
        const std::string before = ProjectText(project);
        CommandPresenter presenter;
        TvkMultiLevelProgress progress;
        presenter.jobProgress = &progress;
        if (c.cancel)
        {
            progress.Abort();
            EXPECT_THROW(unit->AlignImages(nullptr), TvkAbort);
        }
        else
            EXPECT_THROW(unit->AlignImages(nullptr), TvkException);
        EXPECT_EQ(ProjectText(project), before);
        EXPECT_EQ(unit->GetUndoHandler().GetEntryCount(), 1);
    }
}
}
