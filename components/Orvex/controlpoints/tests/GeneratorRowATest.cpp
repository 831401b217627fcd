// The control-point generator on the rowA shots with one worker: points, alignment and lens
// against the truth, the project untouched until the one assignment, and every failure
// leaving it as it was.
#include "BitmapTestSupport.h"
#include "FileTestSupport.h"
#include "GeneratorTestSupport.h"
#include "Random15.h"
#include "TacpGenerator.h"
#include "TorxProjectFile.h"

#include <gtest/gtest.h>

namespace
{
using namespace rowa;
using bitmaptest::CountedProgress;

// Runs the generator with one worker on the rowA shots and compares points, alignment and
// fine-tuning with the truth. SmallRowA supplies a cheap quarter-size project and records its
// structure events; the tests clear those events, snapshot the project, run the generator and
// compare. ExpectUntouched is the shared check after a run that ended in an exception. Except in
// the failed-job test, the random start is set before the run, because consensus and thinning draw
// from the thread's random sequence.
class GeneratorRowAStart : public testing::TestWithParam<std::uint32_t>
{
};

TEST_P(GeneratorRowAStart, OneWorkerFindsAlignsAndFineTunes)
{
    GenerateAndExpectAlignedRowA(1, GetParam());
}

INSTANTIATE_TEST_SUITE_P(GeneratorRowA, GeneratorRowAStart, testing::ValuesIn(kRowAStarts));

// Runs the same enlarged pair without and with fine-tuning from one random start, so the medians
// differ through the flag alone. The enlargement makes the generator search reduced images, where
// a point's position is coarser than the source pixels.
TEST(GeneratorRowA, FineTuningBringsSecondEndsOfReducedImagesCloser)
{
    if (!ToolExists("convert"))
        GTEST_SKIP() << "convert missing (ImageMagick; scripts/install-deps.sh installs it)";
    // Two shots keep the enlarged run short.
    std::vector<Shot> shots = ReadTruth();
    shots.resize(2);
    TemporaryFolder folder;
    for (const Shot& shot : shots)
        ASSERT_EQ(RunTool({"convert", kRowA + shot.file, "-resize", "300%", folder.Native(shot.file)}), 0);
    double medians[2] = {0, 0};
    for (const bool fineTune : {false, true})
    {
        SCOPED_TRACE(fineTune);
        TorxProject project(true);
        AddUnalignedShots(project, shots, folder.Native() + "/", 3);
        FakeSources sources = LoadShots(project);
        platform::SetRandomStart(2);
        TacpGenerator generator;
        generator.m_NumThreads = 1;
        generator.GenerateForAllImages(project, sources, true, true, fineTune);
        EXPECT_TRUE(generator.m_IsScaled);
        // A 1200 by 900 shot at 300% has 9,720,000 pixels. Divided by the default budget of
        // 1,562,500 that is 6.22, and its square root is the 2.49 expected per side.
        EXPECT_NEAR(generator.m_ScaleFactor, 2.49, 0.01);
        // The flag is the index: medians[0] is the run without fine-tuning, medians[1] the run
        // with it.
        medians[fineTune] = Median(TruthDistances(project, shots, 3));
        ExpectTrueYawSteps(project);
    }
    EXPECT_LT(medians[1], medians[0]);
    EXPECT_LE(medians[1], 1.5);
}
}

namespace
{
// The shots at a quarter of their size, described so, for runs that must be cheap.
struct SmallRowA
{
    SmallRowA() : project(true)
    {
        shots = ReadTruth();
        AddUnalignedShots(project, shots);
        for (std::size_t i = 0; i < shots.size(); ++i)
        {
            TvkMemBitmap small;
            TvkMemBitmap full = LoadShot(shots[i]);
            small.ScaleFrom(0.25, full, false);
            sources.bitmaps.push_back(small);
            project.images[i]->width = small.GetWidth();
            project.images[i]->height = small.GetHeight();
        }
        // Registered last, so that adding the images and setting their sizes is not recorded.
        project.AddStructureListener(this, &Record);
    }
    // The listener is registered with this object's address. The destructor body runs before the
    // members are destroyed, so project is still there to be told.
    ~SmallRowA() { project.RemoveStructureListener(this, &Record); }

    static void Record(void* self, int event, int, int) { static_cast<SmallRowA*>(self)->events.push_back(event); }

    wxString Text() { return WriteProjectFile(project, kProjectFile, ""); }

    std::vector<Shot> shots;
    TorxProject project;
    FakeSources sources;
    std::vector<int> events;
};

// The text must have been taken before the run. The lock counts show that unwinding released both
// read and write locks; one left held would block later users of the project.
void ExpectUntouched(SmallRowA& rowA, const wxString& before, const TacpGenerator& generator)
{
    EXPECT_EQ(rowA.Text(), before);
    EXPECT_TRUE(rowA.events.empty());
    EXPECT_TRUE(generator.m_Bitmaps.empty());
    const TbqReadWriteLock::Counts locks = rowA.project.GetLockCounts();
    EXPECT_EQ(locks.activeReaders, 0);
    EXPECT_EQ(locks.writeDepth, 0);
}

// A cancel anywhere before the assignment leaves the project as it was, no listener having
// heard anything, so nothing reaches the project before the assignment.
TEST(GeneratorRowA, ProjectChangesOnlyByTheFinalAssignment)
{
    int steps = 0;
    {
        SmallRowA rowA;
        rowA.events.clear();
        CountedProgress counted;
        counted.progress->Push();
        platform::SetRandomStart(1);
        TacpGenerator generator;
        generator.m_NumThreads = 1;
        generator.m_Progress = counted.progress.get();
        generator.GenerateForAllImages(rowA.project, rowA.sources, true, true, false);
        counted.progress->Pop();
        steps = counted.Steps();
        EXPECT_FALSE(rowA.project.controlPoints.empty());
        EXPECT_FALSE(rowA.events.empty());
    }
    ASSERT_GT(steps, 0);
    // One fixture serves all the cancelled runs, which works only because each of them must leave
    // the project equal to the text taken here.
    SmallRowA rowA;
    rowA.events.clear();
    const wxString before = rowA.Text();
    // A run reports thousands of steps: every stage is reached by 40 spread over them. The
    // optimiser's iteration counts may differ slightly between runs, so the last may come
    // after the run's last step.
    constexpr int kAborts = 40;
    for (int k = 0; k < kAborts; ++k)
    {
        // Spreads the cancels evenly from the first step to the last. With 4001 steps, k = 0 gives
        // 1, k = 1 gives 1 + 4000 / 39 = 103, and k = 39 gives 4001.
        const int abortAt = 1 + k * (steps - 1) / (kAborts - 1);
        SCOPED_TRACE(abortAt);
        CountedProgress counted;
        counted.abortAt = abortAt;
        counted.progress->Push();
        // Taken after the test's own Push, so any level the generator opened and did not close
        // while unwinding shows up as a difference.
        const std::size_t depth = counted.Depth();
        platform::SetRandomStart(1);
        TacpGenerator generator;
        generator.m_NumThreads = 1;
        generator.m_Progress = counted.progress.get();
        bool aborted = false;
        try
        {
            generator.GenerateForAllImages(rowA.project, rowA.sources, true, true, false);
        }
        catch (const TvkAbort&)
        {
            aborted = true;
        }
        if (!aborted)
        {
            // A run may finish uncancelled only in the last tenth: with 4001 steps the cancel must
            // be at 3601 or later. The loop then has to stop, as the finished run has changed the
            // project.
            EXPECT_GT(abortAt, steps * 9 / 10) << "the cancel went unnoticed";
            break;
        }
        EXPECT_EQ(counted.Depth(), depth) << "levels left open";
        counted.progress->Pop();
        ExpectUntouched(rowA, before, generator);
    }
}

// A field of view of 0 on the third image makes the run throw. The exception must reach the caller
// with its message intact, and the project must stay as it was. The image needs ownLens, or the
// project's lens would count instead of the broken one.
TEST(GeneratorRowA, AFailedPoolJobLeavesTheProjectAsItWas)
{
    SmallRowA rowA;
    rowA.project.images[2]->ownLens = true;
    rowA.project.images[2]->lens.hfov = 0;
    rowA.events.clear();
    const wxString before = rowA.Text();
    TacpGenerator generator;
    generator.m_NumThreads = 1;
    try
    {
        generator.GenerateForAllImages(rowA.project, rowA.sources, true, true, true);
        ADD_FAILURE() << "no exception";
    }
    catch (const TvkException& e)
    {
        EXPECT_EQ(e.GetMessage(), wxString::Format(wxString::FromUTF8("无效的视场: %g"), 0.0));
    }
    ExpectUntouched(rowA, before, generator);
}

TEST(GeneratorRowA, WithoutAlignmentPointsCarryNoDistanceAndImagesKeepTheirValues)
{
    SmallRowA rowA;
    rowA.events.clear();
    TorxProject before(false);
    // A full copy taken before the run, as the run changes the project itself.
    before = rowA.project;
    platform::SetRandomStart(1);
    TacpGenerator generator;
    generator.m_NumThreads = 1;
    generator.GenerateForAllImages(rowA.project, rowA.sources, true, false, true);
    ASSERT_FALSE(rowA.project.controlPoints.empty());
    for (const auto& point : rowA.project.controlPoints)
        EXPECT_EQ(point->distance, -1.0);
    // Field by field: only the point list differs.
    rowA.project.RemoveAllControlPoints();
    EXPECT_EQ(WriteProjectFile(rowA.project, kProjectFile, ""), WriteProjectFile(before, kProjectFile, ""));
}
}

namespace
{
TEST(GeneratorRowA, AllowedPairsAreTranslatedIntoTheChosenImages)
{
    struct Case
    {
        const char* name;
        std::vector<int> images;
        TacpImagePairs allowed;
        std::set<std::pair<int, int>> expectedPairs;
    };
    // The pairs are project image numbers, while the search works on positions in the chosen list.
    // In the second case no allowed pair lies within {1, 2}, which counts as no restriction. In
    // the third, {3, 2} and {2, 3} name one pair, so 1-2 is left out.
    const std::vector<Case> cases = {
        {"every pair allowed", {1, 2, 3}, {}, {{1, 2}, {2, 3}}},
        {"only pairs outside the chosen images: every pair", {1, 2}, {{0, 3}, {3, 0}}, {{1, 2}}},
        {"one pair in both orientations", {1, 2, 3}, {{3, 2}, {2, 3}}, {{2, 3}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new project for each case, since points from an earlier run would be counted again.
        SmallRowA rowA;
        platform::SetRandomStart(1);
        TacpGenerator generator;
        generator.m_NumThreads = 1;
        generator.m_ImagePairs = c.allowed;
        generator.GenerateControlPoints(rowA.project, rowA.sources, c.images, true, false, false);
        std::set<std::pair<int, int>> pairs;
        for (const auto& point : rowA.project.controlPoints)
            pairs.insert(std::minmax(point->image1, point->image2));
        EXPECT_EQ(pairs, c.expectedPairs);
    }
}
}
