// The control-point generation command: the image pairs it allows, the real generator on rowA
// through the data unit's collection, the flags it records, and failure and cancel leaving
// the project as it was.
#include "BitmapTestSupport.h"
#include "DataUnitCommandSupport.h"
#include "Random15.h"
#include "TorxImagePairs.h"
#include "TvkException.h"
#include "TvkMultiLevelProgress.h"

namespace
{
TEST(AllowedImagePairs, BracketSetsAndLinkedGroupsLimitThePairs)
{
    TorxProject project(false);
    // Nine images in three bracket sets of exposure values -2, 0, 2.
    const double times[] = {4, 1, 0.25};
    for (int i = 0; i < 9; ++i)
        project.AppendImage()->metadata.exposureTime = times[i % 3];
    ASSERT_EQ(project.DetectBracketSetSize(), 3);
    TacpImagePairs pairs;
    GetAllowedImagePairs(project, pairs, {});
    std::vector<int> partners;
    for (const auto& [a, b] : pairs)
        if (a == 0)
            partners.push_back(b);
    EXPECT_EQ(partners, (std::vector<int>{1, 2, 3, 6}));

    // A chosen list limits the candidates; linked images are never matched.
    project.images[4]->linkToPrevious = true;
    GetAllowedImagePairs(project, pairs, {3, 4, 7});
    // Equal exposures match across bracket sets.
    EXPECT_EQ(pairs, (TacpImagePairs{{4, 7}, {7, 4}}));
    TorxProject linked(false);
    linked.AppendImage();
    linked.AppendImage()->linkToPrevious = true;
    GetAllowedImagePairs(linked, pairs, {});
    EXPECT_TRUE(pairs.empty());
}

// rowA in the data unit, its sources kept in memory by the collection.
class GenerateCommandTest : public DataUnitFixture
{
protected:
    GenerateCommandTest() : unit(MakeDataUnit()), project(unit->GetProject())
    {
        unit->GetConfig().SetValue("NumThreads", 2);
        unit->GetBitmaps().SetPreviewOptions(true, false, false);
        LoadRowA(*unit);
        project.hasBeenOptimized = false;
        project.autoControlPointsDone = false;
        project.defaults.batchAlign = true;
        project.defaults.batchStitch = false;
    }

    void Generate(TvkMultiLevelProgress* progress, const std::vector<int>& images = {})
    {
        bool preAligned = true;
        unit->GenerateControlPointsWithSettings(progress, false, images, preAligned);
        EXPECT_FALSE(preAligned);
    }

    void ExpectFlags(bool generated)
    {
        EXPECT_EQ(project.autoControlPointsDone, generated);
        EXPECT_EQ(project.defaults.batchAlign, !generated);
        EXPECT_EQ(project.defaults.batchStitch, generated);
        EXPECT_FALSE(project.hasBeenOptimized);
    }

    std::unique_ptr<TorxDataUnit> unit;
    TorxProject& project;
};

TEST_F(GenerateCommandTest, FindsPointsOnlyBetweenNeighboursAndRecordsTheRun)
{
    ASSERT_TRUE(project.controlPoints.empty());
    TvkMultiLevelProgress progress;
    Generate(&progress);
    ASSERT_FALSE(project.controlPoints.empty());
    for (const auto& point : project.controlPoints)
        EXPECT_EQ(std::abs(point->image1 - point->image2), 1) << point->image1 << " " << point->image2;
    ExpectFlags(true);
    EXPECT_EQ(progress.GetLevels().size(), 1u);
}

TEST_F(GenerateCommandTest, LinkedImagesAloneNeverReachTheGenerator)
{
    project.images[1]->linkToPrevious = true;
    // The generator refuses cylindrical sources: reaching it would throw.
    project.lens.lensType = 1;
    project.SyncLinkedImageValues();
    Generate(nullptr, {0, 1});
    EXPECT_TRUE(project.controlPoints.empty());
    ExpectFlags(true);
}

// A shot that cannot be read stands in the collection as a placeholder, which counts as
// loaded; each run names the file and says why, the second as the first, and no internal
// check's text reaches the user.
TEST_F(GenerateCommandTest, AnUnreadableShotIsNamedOnEveryRun)
{
    TemporaryFolder folder;
    WriteBytes(folder.Native("broken.jpg"), "no picture");
    const wxString broken = folder.Path("broken.jpg");
    // Set as the commands set it, so that the collection hears of the new name.
    project.images[2]->SetFileName(broken);
    const std::string before = ProjectText(project);
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run);
        const wxString message = ThrownMessage([&] { Generate(nullptr); });
        EXPECT_TRUE(message.StartsWith(broken + U(": 错误读取 JPEG 文件: "))) << message;
        EXPECT_EQ(ProjectText(project), before);
    }
}

TEST_F(GenerateCommandTest, AFailureOrACancelLeavesTheProjectAsItWas)
{
    project.lens.lensType = 1;
    project.SyncLinkedImageValues();
    const std::string before = ProjectText(project);
    EXPECT_THROW(Generate(nullptr), TvkException);
    EXPECT_EQ(ProjectText(project), before);

    project.lens.lensType = 0;
    project.SyncLinkedImageValues();
    const std::string rectilinear = ProjectText(project);
    // Two images keep each run short; with the sources loaded first every run takes the same
    // abort checks, so the first, a middle and the very last one are all reached.
    const std::vector<int> images{1, 2};
    unit->GetBitmaps().LoadAllSourceImages(nullptr);
    const auto run = [&](TorxProject& target, bitmaptest::CountedProgress& counted) {
        platform::SetRandomStart(1);
        bool preAligned = false;
        TorxDataUnit::GenerateControlPoints(counted.progress.get(), target, unit->GetBitmaps(), false, images,
                                            preAligned, 15, 2500, 1);
    };
    int steps = 0;
    {
        TorxProject copy(false);
        copy = project;
        bitmaptest::CountedProgress counted;
        run(copy, counted);
        steps = counted.Steps();
        ASSERT_FALSE(copy.controlPoints.empty());
    }
    ASSERT_GT(steps, 2);
    // The pool's wait checks for an abort while the worker runs, so how many checks a run
    // takes follows the machine's load: the last check of the counted run may not come in a
    // faster one, which then simply completes.
    for (const int abortAt : AbortPoints(steps, 3))
    {
        SCOPED_TRACE(abortAt);
        TorxProject target(false);
        target = project;
        bitmaptest::CountedProgress counted;
        counted.abortAt = abortAt;
        bool aborted = false;
        try
        {
            run(target, counted);
        }
        catch (const TvkAbort&)
        {
            aborted = true;
        }
        EXPECT_EQ(counted.Depth(), 1u);
        if (aborted)
            EXPECT_EQ(ProjectText(target), rectilinear);
        else
        {
            EXPECT_EQ(abortAt, steps) << "only the last check may be missed";
            EXPECT_FALSE(target.controlPoints.empty());
        }
    }
}
}
