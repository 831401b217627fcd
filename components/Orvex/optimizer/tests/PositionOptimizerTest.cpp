// The position optimiser on projects with known truth (rowA), its schedule of runs, its
// project exchange, plausibility, cancellation, and PToptimizer as an outside reference.
#include "OptimizerTestSupport.h"
#include "ProjectFileTestSupport.h"
#include "TbqProcessRunnerV2.h"
#include "TbqTextEncoding.h"
#include "TbqTextFiles.h"
#include "TvkException.h"
#include "TvkLmDif.h"
#include "TvkMultiLevelProgress.h"
#include "TvkPositionOptimizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
using namespace rowa;

// 20 random points per overlapping pair of shots, mapped with the true orientations and
// moved by Gaussian noise of sigma pixels before they are rounded to pixels.
void AddRandomTruePoints(TorxProject& project, const std::vector<Shot>& shots, double sigma, std::mt19937& random)
{
    // Both ranges include their ends, so the draws cover the pixels of a 1200 by 900 shot.
    std::uniform_int_distribution<int> column(0, 1199), row(0, 899);
    std::normal_distribution<double> noise(0, sigma);
    for (size_t i = 0; i < shots.size(); ++i)
        for (size_t j = i + 1; j < shots.size(); ++j)
        {
            // Shots more than three quarters of a field of view apart in yaw get no points. With
            // the truth's 40 degrees the limit is 30, and a pair exactly 30 apart is still used.
            if (std::fabs(shots[i].yaw - shots[j].yaw) > 0.75 * shots[i].hfov)
                continue;
            // The header does not advance the counter; only an accepted point does, so each pair
            // that gets here ends with exactly 20. A pair without overlap would loop for ever,
            // which is why the yaw test has to come first.
            for (int added = 0; added < 20;)
            {
                const int x = column(random), y = row(random);
                double toX, toY;
                // A pixel index stands for the centre of its pixel, hence the added 0.5. The
                // bounds are tested before the noise is added, so a noisy point may end slightly
                // outside the second shot.
                if (!MapPoint(ShotParams(shots[i]), ShotParams(shots[j]), x + 0.5, y + 0.5, toX, toY) || toX < 0 ||
                    toY < 0 || toX >= 1200 || toY >= 900)
                    continue;
                TorxControlPoint point;
                point.image1 = static_cast<int>(i);
                point.image2 = static_cast<int>(j);
                point.x1 = x;
                point.y1 = y;
                // The floor turns a position back into a pixel index: 617.8 becomes 617, whose
                // centre is 617.5. With sigma 0 the points are therefore still off by up to half a
                // pixel on each axis, and no noise is drawn from the generator.
                point.x2 = static_cast<int>(std::floor(toX + (sigma > 0 ? noise(random) : 0)));
                point.y2 = static_cast<int>(std::floor(toY + (sigma > 0 ? noise(random) : 0)));
                project.AddControlPoint(&point);
                ++added;
            }
        }
}

// rowA with every yaw at 0 but IMG_100's, which is fixed at its true -30.
void MakeRowAProject(TorxProject& project, const std::vector<Shot>& shots, double sigma)
{
    // The fixed seed gives the same points on each call with the same shots and sigma, so the
    // tight tolerances of the tests can hold.
    std::mt19937 random(5);
    AddShots(project, shots, kRowA);
    AddRandomTruePoints(project, shots, sigma, random);
    for (size_t i = 0; i < shots.size(); ++i)
    {
        TorxImage& image = *project.images[i];
        // The points were already mapped from the shots, not from the project's images, so
        // changing the yaws here spoils only the start values and not the truth held in the
        // points.
        image.yaw = i == 0 ? shots[0].yaw : 0.0;
        // The first image stays fixed as the reference. If it were free too, the whole row could
        // turn together without changing how well the points fit, and absolute angles could not be
        // compared.
        image.optimizeY = image.optimizeP = image.optimizeR = i != 0;
    }
    project.optimizeV = project.optimizeB = false;
}

// Shot i must be model image i, so this suits only projects without stacked images. The angles are
// compared as plain numbers: 330 would not pass for -30.
void ExpectTrueAngles(const TvkOptimizerModel& model, const std::vector<Shot>& shots, double tolerance)
{
    for (size_t i = 0; i < shots.size(); ++i)
    {
        EXPECT_NEAR(model.m_Images[i].yaw, shots[i].yaw, tolerance) << shots[i].file;
        EXPECT_NEAR(model.m_Images[i].pitch, shots[i].pitch, tolerance) << shots[i].file;
        EXPECT_NEAR(model.m_Images[i].roll, shots[i].roll, tolerance) << shots[i].file;
    }
}

// One start of the optimiser together with the tolerances its result must meet.
struct RowACase
{
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    bool lens;         // hfov and b optimised from hfov 44
    double turnSecond; // a start yaw of the second shot that no point maps from
    // Rounding the points to pixels moves the least-squares optimum off the truth; one row
    // of four shots fixes the field of view only loosely.
    double angleTolerance;
    // Zero where the lens is not optimised: EXPECT_NEAR then passes only on an equal value, which
    // shows that a fixed field of view is left untouched.
    double hfovTolerance;
};

class RowATruth : public testing::TestWithParam<RowACase>
{
};

TEST_P(RowATruth, OptimizeRecoversTheTruth)
{
    const RowACase& c = GetParam();
    const std::vector<Shot> shots = ReadTruth();
    ASSERT_EQ(shots.size(), 4u);
    TorxProject project(false);
    MakeRowAProject(project, shots, 0);
    project.images[1]->yaw = c.turnSecond;
    if (c.lens)
    {
        // MakeRowAProject has switched both flags off, so they are set after it. The start of 44
        // degrees is well off the truth, and all of this must be done before the model is set up
        // from the project.
        project.optimizeV = project.optimizeB = true;
        project.lens.hfov = 44;
        project.SyncLinkedImageValues();
    }
    TvkPositionOptimizer optimizer;
    optimizer.m_Model.SetupFromProject(project, false);
    if (c.turnSecond != 0)
    {
        // Shows first that this start really is a hard one: a single run in one direction fails
        // from it. The model is saved before that run and put back afterwards, so that Optimize
        // has to find its own way out of the same bad start.
        bool failed;
        TvkOptimizerModel start = optimizer.m_Model;
        optimizer.RunPositionOptimizer(rmOneDirection, failed);
        EXPECT_TRUE(failed);
        optimizer.m_Model = start;
    }
    optimizer.Optimize();
    ExpectTrueAngles(optimizer.m_Model, shots, c.angleTolerance);
    EXPECT_NEAR(optimizer.m_Model.m_Shared.hfov, shots[0].hfov, c.hfovTolerance);
    EXPECT_NEAR(optimizer.m_Model.m_Shared.lensB, 0, 0.001);
    EXPECT_TRUE(optimizer.IsResultPlausible());
    EXPECT_LT(optimizer.m_Error, 1);

    // Results reach the project only through this call. They are copied, not recomputed, so exact
    // equality is right, and the distances can be compared by index because each project point
    // here has a model point.
    optimizer.m_Model.ApplyToProject(project, false);
    EXPECT_EQ(project.images[2]->yaw, optimizer.m_Model.m_Images[2].yaw);
    EXPECT_EQ(project.lens.hfov, optimizer.m_Model.m_Shared.hfov);
    for (size_t p = 0; p < project.controlPoints.size(); ++p)
        EXPECT_EQ(project.controlPoints[p]->distance, optimizer.m_Model.m_ControlPoints[p].m_Distance);
}

INSTANTIATE_TEST_SUITE_P(Starts, RowATruth,
                         testing::Values(RowACase{"FromYawsZero", false, 0, 0.015, 0},
                                         RowACase{"WithHfovAndB", true, 0, 0.25, 0.2},
                                         RowACase{"SecondShotTurnedRound", false, 180, 0.015, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The incremental way picks its own anchor and puts it at yaw 0, ignoring the project's fixed -30.
// Only yaws relative to that anchor can therefore be compared with the truth.
TEST(PositionOptimizer, IncrementalFindsTheRelativeYaws)
{
    const std::vector<Shot> shots = ReadTruth();
    TorxProject project(false);
    MakeRowAProject(project, shots, 0);
    TvkPositionOptimizer optimizer;
    optimizer.m_Model.SetupFromProject(project, false);
    optimizer.OptimizeIncrementally();
    std::set<int> anchors;
    // The points join all four shots into one group, and a group has one anchor.
    optimizer.m_Model.AnchorImages(anchors);
    ASSERT_EQ(anchors.size(), 1u);
    const int anchor = *anchors.begin();
    EXPECT_EQ(optimizer.m_Model.m_Images[anchor].yaw, 0);
    // The last runs free the field of view: the least-squares minimum of the points, which
    // their rounding to pixels moves off the truth's 40 degrees, and the yaws scale with it.
    const double hfov = optimizer.m_Model.m_Shared.hfov;
    // A yaw difference of 30 degrees grows with this field of view to 30 * 40.146 / 40, about
    // 30.11. That is far more than the tolerance of 0.02 below, so the expected yaws have to be
    // scaled.
    EXPECT_NEAR(hfov, 40.146, 0.01);
    for (size_t i = 0; i < shots.size(); ++i)
        EXPECT_NEAR(optimizer.m_Model.m_Images[i].yaw - optimizer.m_Model.m_Images[anchor].yaw,
                    (shots[i].yaw - shots[anchor].yaw) * hfov / shots[i].hfov, 0.02)
            << shots[i].file;
}

// Records the flags and active points at the first evaluation of every run (the only one
// made while the run's own progress level, with its text, is on top), and cancels on demand.
struct SpiedOptimizer : TvkPositionOptimizer
{
    struct Run
    {
        std::vector<bool> free; // yaw optimised, per image
        bool sharedHfov;
        int activePoints;
    };

    SpiedOptimizer()
    {
        m_Progress = &progress;
        // Prepare takes the place of the solver's prepare function, so besides spying it must
        // itself pass the variables on to the model.
        m_LmDif->prepareFunction = Prepare;
    }

    // The solver calls this before it evaluates the residuals. A negative index means a full
    // evaluation; 0 and up is the variable being varied for the Jacobian, so index 0 marks the
    // start of a Jacobian.
    static void Prepare(void* userData, TvkLmDif*, const double* parameters, int index)
    {
        auto& self = *static_cast<SpiedOptimizer*>(userData);
        // A cancel as the progress object reports it, inside the run's first Jacobian.
        if (index == 0 && self.runCount == self.abortAtRun)
            throw TvkAbort();
        // The literal must equal the text the optimiser gives the run's progress level. If that
        // text changes, no run is recorded and the tests that count runs fail.
        if (index < 0 && self.progress.GetLevels().back().text == wxString::FromUTF8("对准控制点..."))
        {
            // The same, in the full evaluation that starts a run.
            if (self.runCount == self.abortAtStartOfRun)
                throw TvkAbort();
            Run run{{}, self.m_Model.m_SharedFlags[ovHfov], 0};
            for (size_t i = 0; i < self.m_Model.m_Images.size(); ++i)
                run.free.push_back(self.m_Model.m_ImageFlags[i].Combine(self.m_Model.m_OwnFlags[i])[ovYaw]);
            for (const auto& point : self.m_Model.m_ControlPoints)
                run.activePoints += point.m_Active ? 1 : 0;
            self.runs.push_back(run);
            ++self.runCount;
        }
        // Without these lines the model would keep its old values and every evaluation would give
        // the same residuals. A cancel thrown above leaves before them, so the model keeps the
        // variables of the evaluation before.
        self.m_VariedImage = self.m_Model.ImageOfVariable(index);
        int position = 0;
        self.m_Model.SetVariables(parameters, position);
    }

    TvkMultiLevelProgress progress;
    std::vector<Run> runs;
    int runCount = 0;
    // Counts from 1, because runCount has already gone up when a run reaches its first Jacobian: 1
    // cancels inside the first run. The default -1 never matches.
    int abortAtRun = -1;
    // Counts from 0, because it is compared before runCount goes up: 0 cancels the first run
    // before it is recorded, 1 the second.
    int abortAtStartOfRun = -1;
};

// A closed ring of equirectangular images, which show every direction, so no run fails.
TvkOptimizerModel RingOf(int count)
{
    std::mt19937 random(3);
    TvkOptimizerModel model;
    for (int i = 0; i < count; ++i)
    {
        TvkWarpImageParams image = RingImage(360.0 * i / count, 0, 0, 45);
        image.projection = vkwpEquirectangular;
        model.m_Images.push_back(image);
        // The flag vectors run parallel to m_Images and are indexed alike, so each image needs an
        // entry in both.
        model.m_ImageFlags.emplace_back();
        model.m_OwnFlags.emplace_back();
    }
    // The modulo closes the ring: of 25 images, 24 is paired with 0. With a count of 2 the same
    // two images are paired twice, once in each order.
    for (int i = 0; i < count; ++i)
        AddPairPoints(model, i, (i + 1) % count, 4, 0, random);
    model.m_Shared = model.m_Images[0];
    return model;
}

TEST(PositionOptimizer, IncrementalScheduleOfTwentyFiveImages)
{
    SpiedOptimizer optimizer;
    optimizer.m_Model = RingOf(25);
    std::vector<std::vector<int>> groups;
    optimizer.m_Model.ConnectedGroups(groups);
    ASSERT_EQ(groups.size(), 1u);
    const std::vector<int>& group = groups[0];
    // The group's order is the order in which images are added, so the expectations below are
    // built from group positions and not from image numbers.
    optimizer.OptimizeIncrementally();

    // Per added image one run, two (lens pre-phase and main) at the 10th and 20th; two at the end.
    ASSERT_EQ(optimizer.runs.size(), 22u + 2 * 2 + 2);
    // Moves through the recorded runs in step with the images added. The 24 additions give 22
    // single runs and two pairs, and the two closing runs make 28.
    size_t run = 0;
    std::set<int> added = {group[0]};
    for (int o = 1; o < 25; ++o)
    {
        added.insert(group[o]);
        // o counts from 0, so o + 1 is the number of images added so far; the double runs come at
        // o = 9 and o = 19.
        const bool full = o + 1 == 10 || o + 1 == 20;
        std::set<int> free;
        // Up to the 11th image, at the 20th and at the last, all added images but the anchor
        // group[0] are free. Otherwise only the new one is: at o = 11 just group[11], while the
        // earlier images hold still.
        if (full || o <= 10 || o == 24)
            free = std::set<int>(group.begin() + 1, group.begin() + o + 1);
        else
            free = {group[o]};
        // A point counts once both its images are added and the run can move at least one of them;
        // a point between two fixed images would add only a constant residual.
        int active = 0;
        for (const auto& point : optimizer.m_Model.m_ControlPoints)
            active += added.contains(point.m_Image1) && added.contains(point.m_Image2) &&
                      (full || free.contains(point.m_Image1) || free.contains(point.m_Image2));
        // In a double run the first phase keeps the shared field of view fixed and the second
        // frees it.
        for (int phase = 0; phase < (full ? 2 : 1); ++phase, ++run)
        {
            const SpiedOptimizer::Run& r = optimizer.runs[run];
            for (int image = 0; image < 25; ++image)
                EXPECT_EQ(r.free[image], free.contains(image)) << "image " << o + 1 << " of the group, run " << run;
            EXPECT_EQ(r.activePoints, active) << "image " << o + 1;
            EXPECT_EQ(r.sharedHfov, full && phase == 1) << "image " << o + 1;
        }
    }
    for (; run < optimizer.runs.size(); ++run)
    {
        EXPECT_EQ(optimizer.runs[run].activePoints, static_cast<int>(optimizer.m_Model.m_ControlPoints.size()));
        EXPECT_TRUE(optimizer.runs[run].sharedHfov);
    }
    EXPECT_EQ(optimizer.progress.GetLevels().size(), 1u);
}

TEST(PositionOptimizer, WithoutLensFlagsOneRunAndIsolatedImagesStayAnchors)
{
    SpiedOptimizer optimizer;
    optimizer.m_Model = RingOf(4);
    // This image has no control points. Its angles are not zero, so that the reset to 0 checked
    // below can be seen.
    optimizer.m_Model.m_Images.push_back(RingImage(77, 5, 5, 45));
    optimizer.m_Model.m_ImageFlags.emplace_back();
    optimizer.m_Model.m_OwnFlags.emplace_back();
    optimizer.m_Model.SetPositionFlags();
    optimizer.Optimize();
    EXPECT_EQ(optimizer.runs.size(), 1u);

    // An image without points forms a group of its own and is that group's anchor, so it is set to
    // 0 instead of being optimised.
    optimizer.OptimizeIncrementally();
    const TvkWarpImageParams& isolated = optimizer.m_Model.m_Images[4];
    EXPECT_EQ(isolated.yaw, 0);
    EXPECT_EQ(isolated.pitch, 0);
    EXPECT_EQ(isolated.roll, 0);
}

TEST(PositionOptimizer, CancelStopsOrPassesAndLeavesTheProject)
{
    const std::vector<Shot> shots = ReadTruth();
    for (bool stopOnCancel : {true, false})
    {
        TorxProject project(false);
        MakeRowAProject(project, shots, 0);
        // Freeing the field of view makes Optimize do more than one run, so that a cancel in the
        // first leaves something to skip.
        project.optimizeV = true;
        SpiedOptimizer optimizer;
        optimizer.m_StopOnCancel = stopOnCancel;
        optimizer.m_Model.SetupFromProject(project, false);
        optimizer.abortAtRun = 1;
        const double yawBefore = project.images[2]->yaw;
        if (stopOnCancel)
        {
            EXPECT_EQ(optimizer.Optimize(), LmCancelled);
            // The remaining runs were skipped.
            EXPECT_EQ(optimizer.runs.size(), 1u);
            EXPECT_TRUE(std::isfinite(optimizer.m_Error));
        }
        else
            EXPECT_THROW(optimizer.Optimize(), TvkAbort);
        // The run's own progress level must be taken off again on both ways out, the normal return
        // and the exception.
        EXPECT_EQ(optimizer.progress.GetLevels().size(), 1u);
        EXPECT_EQ(project.images[2]->yaw, yawBefore);
    }
}

// The residual callback's first abort test comes before the first point of a run's first
// evaluation; a cancel found there is a cancel of the run like any other.
TEST(PositionOptimizer, CancelAtTheStartOfARunStopsWithStopOnCancel)
{
    const std::vector<Shot> shots = ReadTruth();
    // Run 0 is cancelled before anything is recorded, run 1 after one whole run, so the number of
    // recorded runs equals run.
    for (int run : {0, 1})
    {
        TorxProject project(false);
        MakeRowAProject(project, shots, 0);
        project.optimizeV = true;
        SpiedOptimizer optimizer;
        optimizer.m_StopOnCancel = true;
        optimizer.m_Model.SetupFromProject(project, false);
        optimizer.abortAtStartOfRun = run;
        int status = -1;
        EXPECT_NO_THROW(status = optimizer.Optimize()) << "run " << run;
        EXPECT_EQ(status, LmCancelled) << "run " << run;
        EXPECT_EQ(optimizer.runs.size(), static_cast<size_t>(run)) << "run " << run;
        EXPECT_TRUE(std::isfinite(optimizer.m_Error));
        EXPECT_EQ(optimizer.progress.GetLevels().size(), 1u);
    }
}

TEST(PositionOptimizer, ProjectSetUpEdgeCases)
{
    const std::vector<Shot> shots = ReadTruth();
    TorxProject project(false);
    AddShots(project, shots, kRowA);
    TorxControlPoint line;
    // With false as the second argument of SetupFromProject neither type 1 nor type 3 enters the
    // model; with true exactly one of these two points does.
    line.type = 1;
    line.image1 = 0;
    line.image2 = 1;
    project.AddControlPoint(&line);
    line.type = 3;
    project.AddControlPoint(&line);
    TvkPositionOptimizer optimizer;
    optimizer.m_Model.SetupFromProject(project, false);
    EXPECT_TRUE(optimizer.m_Model.m_ControlPoints.empty());
    bool failed;
    EXPECT_EQ(optimizer.RunPositionOptimizer(rmOneDirection, failed), LmTooFewResiduals);
    optimizer.m_Model.SetupFromProject(project, true);
    EXPECT_EQ(optimizer.m_Model.m_ControlPoints.size(), 1u);

    // A stack: images 1 and 2 share one model image; the point between them is left out.
    project.RemoveAllControlPoints();
    TorxControlPoint normal;
    normal.image1 = 1;
    normal.image2 = 2;
    project.AddControlPoint(&normal);
    normal.image1 = 0;
    project.AddControlPoint(&normal);
    // Project images 0, 1, 2, 3 now become model images 0, 1, 1, 2. The point from 1 to 2 would
    // join model image 1 to itself and is dropped; the point from 0 to 2 becomes 0 to 1.
    project.images[2]->linkToPrevious = true;
    // Pitch linked and optimised in images 0 and 3: one shared pitch from the last of them.
    project.linkPitch = true;
    project.images[0]->pitch = 2;
    project.images[3]->pitch = 5;
    for (int i : {0, 1, 2, 3})
        project.images[i]->optimizeP = i == 0 || i == 3;
    optimizer.m_Model.SetupFromProject(project, false);
    const TvkOptimizerModel& model = optimizer.m_Model;
    ASSERT_EQ(model.m_Images.size(), 3u);
    ASSERT_EQ(model.m_ControlPoints.size(), 1u);
    EXPECT_EQ(model.m_ControlPoints[0].m_Image1, 0);
    EXPECT_EQ(model.m_ControlPoints[0].m_Image2, 1);
    // The shared pitch is 5 from image 3, not 2 from image 0. Model image 0 follows it, while
    // model image 1, whose pitch is not optimised, keeps its own.
    EXPECT_TRUE(model.m_SharedFlags[ovPitch]);
    EXPECT_EQ(model.m_Shared.pitch, 5);
    EXPECT_FALSE(model.m_OwnFlags[0][ovPitch]);
    EXPECT_TRUE(model.m_OwnFlags[1][ovPitch]);
    EXPECT_FALSE(model.m_ImageFlags[2][ovPitch]);

    optimizer.m_Model.m_Images[1].yaw = 12.5;
    optimizer.m_Model.m_ControlPoints[0].m_Distance = 3;
    // Both images of the stack receive the yaw of their one model image. The dropped point gets
    // the distance -1, and the model's only point goes back to project point 1, not 0.
    optimizer.m_Model.ApplyToProject(project, false);
    EXPECT_EQ(project.images[1]->yaw, 12.5);
    EXPECT_EQ(project.images[2]->yaw, 12.5);
    EXPECT_EQ(project.controlPoints[0]->distance, -1);
    EXPECT_EQ(project.controlPoints[1]->distance, 3);
}

TEST(PositionOptimizer, Plausibility)
{
    struct Case
    {
        double error;
        double coefficient;
        bool optimised;
        bool plausible;
    };
    // Both limits are inclusive: an error of 100 and a coefficient of 5 in size still pass. A
    // coefficient counts only if it was optimised, so 7 passes when fixed. NaN needs its own rows
    // because each ordered comparison with it is false, so a plain "greater than the limit" test
    // would let it through.
    const Case cases[] = {{100, 5, true, true},          {100.001, 0, true, false},
                          {50, -5.001, true, false},     {50, 7, false, true},
                          {std::nan(""), 0, true, false}, {50, std::nan(""), true, false},
                          {INFINITY, 0, false, false}};
    for (const Case& c : cases)
    {
        TvkPositionOptimizer optimizer;
        optimizer.m_Model = RingOf(2);
        optimizer.m_Error = c.error;
        // The coefficient goes into the shared b and into the second image's own a, with the flags
        // of both set alike.
        optimizer.m_Model.m_Shared.lensB = c.coefficient;
        optimizer.m_Model.m_SharedFlags[ovLensB] = c.optimised;
        optimizer.m_Model.m_Images[1].lensA = c.coefficient;
        optimizer.m_Model.m_ImageFlags[1][ovLensA] = optimizer.m_Model.m_OwnFlags[1][ovLensA] = c.optimised;
        EXPECT_EQ(optimizer.IsResultPlausible(), c.plausible) << c.error << " " << c.coefficient;
    }
}

wxString RunPToptimizer(TorxProject& project, const TemporaryFolder& folder)
{
    const wxString path = folder.Path("script.txt");
    WriteTextFile(WriteProjectFile(project, kOptimizerScript, path), path, wxConvUTF8);
    TbqProcessRunnerV2 runner;
    wxString output, errors;
    runner.Start({"PToptimizer", path});
    const int code = runner.CollectOutput(nullptr, &output, &errors, 1 << 20, wxConvUTF8);
    runner.CloseNoThrow();
    // A failure here does not stop the test; the path is still returned, and the tool's own output
    // is shown with the failure. A fatal ASSERT could not be used in a function that returns a
    // value.
    EXPECT_EQ(code, 0) << Utf8(output + errors);
    // PToptimizer writes its result into the script it was given, so the caller reads the same
    // path again.
    return path;
}

class AgainstPToptimizer : public testing::TestWithParam<double>
{
};

TEST_P(AgainstPToptimizer, SameAnglesAndFieldOfView)
{
    if (!ToolExists("PToptimizer"))
        GTEST_SKIP() << "PToptimizer is missing (scripts/install-deps.sh installs libpano13-bin)";
    const double sigma = GetParam();
    const std::vector<Shot> shots = ReadTruth();
    TorxProject project(false);
    MakeRowAProject(project, shots, sigma);
    TvkPositionOptimizer optimizer;
    optimizer.m_Model.SetupFromProject(project, false);
    optimizer.Optimize();

    TemporaryFolder folder;
    // The model's result is never applied to the project, so PToptimizer starts from the same
    // values and points. Reading its script then overwrites the project's angles, which is why the
    // model had to be set up before.
    const wxString path = RunPToptimizer(project, folder);
    ReadProjectFile(ReadTextFileLines(path), kStitcherScript, project, true, false, path);
    const double tolerance = sigma > 0 ? 0.05 : 0.01;
    for (size_t i = 0; i < shots.size(); ++i)
    {
        EXPECT_NEAR(optimizer.m_Model.m_Images[i].yaw, project.images[i]->yaw, tolerance) << shots[i].file;
        EXPECT_NEAR(optimizer.m_Model.m_Images[i].pitch, project.images[i]->pitch, tolerance) << shots[i].file;
        EXPECT_NEAR(optimizer.m_Model.m_Images[i].roll, project.images[i]->roll, tolerance) << shots[i].file;
    }
}

// Even with sigma 0 the points are rounded to pixels; "exact" means only that no noise was added.
INSTANTIATE_TEST_SUITE_P(Noise, AgainstPToptimizer, testing::Values(0.0, 0.5),
                         [](const auto& info) { return info.param > 0 ? "HalfPixelNoise" : "ExactPoints"; });
} // namespace
