// Exposure and colour optimisation: what each photometric mode fits, the refusals, the rowA
// exposure factors recovered through the data unit's collection, and failure and cancel
// leaving the project as it was.
#include "BitmapTestSupport.h"
#include "DataUnitCommandSupport.h"
#include "PhotometricShotsSupport.h"
#include "Random15.h"
#include "TorxPhotometricSwitches.h"
#include "TvkException.h"
#include "TvkMultiLevelProgress.h"

namespace
{
// Checks the exposure and colour optimisation from two sides: the switches worked out from a
// project's modes and camera data, and whole runs on the rowA shots. The first test needs no
// pixels, only images with filled-in metadata. The others share a fixture that loads rowA and
// turns a thrown message into text that can be compared. Where a run must leave no trace, the
// project is written out as text before and after it.
TEST(PhotometricSwitches, ModesAndCameraDataChooseWhatIsFitted)
{
    struct Case
    {
        const char* name;
        int exposure, vignetting, whiteBalance, flare, curve;
        bool missingTime, linear, automaticWhiteBalance;
        // Fitted: vignetting, response, full exposure, exposure, white balance, flare.
        std::array<bool, 6> fitted;
        // Kept: exposure, vignetting, white balance, flare.
        std::array<bool, 4> kept;
    };
    // With every mode 0, a missing time on image 1 (-1) turns on the full exposure and exposure
    // fits, and a white balance of 0 on image 2 turns on the white balance fit. The row named full
    // has that same 0 but white balance mode 1, so white balance is not fitted there.
    const Case cases[] = {
        {"auto, every time known", 0, 0, 0, 0, 0, false, false, false, {0, 1, 0, 0, 0, 0}, {0, 0, 0, 0}},
        {"auto, a time missing", 0, 0, 0, 0, 0, true, false, false, {0, 1, 1, 1, 0, 0}, {0, 0, 0, 0}},
        {"auto, linear data", 0, 0, 0, 0, 0, false, true, false, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0}},
        {"auto white balance shot", 0, 0, 0, 0, 0, false, false, true, {0, 1, 0, 0, 1, 0}, {0, 0, 0, 0}},
        {"enabled and fine-tune", 2, 1, 2, 1, 1, false, false, false, {1, 0, 0, 1, 1, 1}, {0, 0, 0, 0}},
        {"full", 3, 0, 1, 0, 0, false, false, true, {0, 1, 1, 1, 0, 0}, {0, 0, 0, 0}},
        {"keep", 4, 2, 3, 2, 2, true, false, true, {0, 0, 0, 0, 0, 0}, {1, 1, 1, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TorxProject project(false);
        for (int i = 0; i < 3; ++i)
        {
            TorxImage& image = *project.AppendImage();
            // The odd values go to images 1 and 2, because image 0 is taken out of the
            // optimisation below.
            image.metadata.exposureTime = c.missingTime && i == 1 ? -1 : 0.01;
            image.metadata.linear = c.linear;
            image.metadata.whiteBalance = c.automaticWhiteBalance && i == 2 ? 0 : 1;
        }
        project.images[0]->usePhotometric = false;
        project.pmOptExposureMode = c.exposure;
        project.pmOptVignettingMode = c.vignetting;
        project.pmOptWbMode = c.whiteBalance;
        project.pmOptFlareMode = c.flare;
        project.pmOptCameraCurveMode = c.curve;
        const TorxPhotometricSwitches s = GetPhotometricSwitches(project);
        EXPECT_EQ((std::array<bool, 6>{s.fitVignetting, s.fitResponse, s.fitExposureFull, s.fitExposure,
                                       s.fitWhiteBalance, s.fitFlare}),
                  c.fitted);
        EXPECT_EQ((std::array<bool, 4>{s.keepExposure, s.keepVignetting, s.keepWhiteBalance, s.keepFlare}), c.kept);
        EXPECT_EQ(s.defaultResponse, c.curve == 1);
        EXPECT_EQ(s.images, (std::set<int>{1, 2}));
    }
    // With no image nothing counts as linear.
    TorxProject empty(false);
    EXPECT_TRUE(GetPhotometricSwitches(empty).fitResponse);
}

// rowA in the data unit with its sources kept in memory, exposure fine-tuned, no vignetting.
class ExposureCommandTest : public DataUnitFixture
{
protected:
    ExposureCommandTest() : unit(MakeDataUnit()), project(unit->GetProject())
    {
        unit->GetBitmaps().SetPreviewOptions(true, false, false);
        LoadRowA(*unit);
        project.pmOptExposureMode = 2;
        project.pmOptVignettingMode = 0;
    }

    // Each run starts from the same random state, so it can be repeated step for step and a count
    // taken in one run holds for the next.
    void Optimize(TvkMultiLevelProgress* progress, const TorxSampleCollector& collect = {})
    {
        platform::SetRandomStart(1);
        TorxDataUnit::OptimizeExposure(project, unit->GetBitmaps(), progress, collect);
    }

    // Gives the text of the TvkException a run ends with, or an empty string when the run returns
    // normally. An exception of another kind goes on to the test and fails it.
    std::string MessageOf(const TorxSampleCollector& collect = {})
    {
        try
        {
            Optimize(nullptr, collect);
        }
        catch (const TvkException& e)
        {
            return e.GetMessage().utf8_string();
        }
        return {};
    }

    // Must stay declared before project: members are initialised in this order, and project refers
    // into the data unit.
    std::unique_ptr<TorxDataUnit> unit;
    TorxProject& project;
};

TEST_F(ExposureCommandTest, RecoversTheExposureFactorsOfRowA)
{
    // Fine-tuning fits the exposures once against the default curve before the curve itself,
    // which leaves IMG_103 about 3 % off (1.033 measured); the full fit ties it to IMG_100.
    const struct
    {
        int mode;
        double tolerance;
    } cases[] = {{2, 0.04}, {3, 0.02}};
    const std::vector<rowa::Shot> shots = rowa::ReadTruth();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        project.pmOptExposureMode = c.mode;
        // Without this the second mode would start from the values the first one stored.
        for (const auto& image : project.images)
            image->exposureParams = {0, 0, 0, 0};
        TvkMultiLevelProgress progress;
        Optimize(&progress);
        EXPECT_EQ(progress.GetLevels().size(), 1u);
        // The stored values read back as the estimator's start values.
        TvkPhotometricOptimizer stored(&project, nullptr);
        stored.CollectPhotometricImages(false);
        for (int i = 1; i < 3; ++i)
            for (const double v : {0.2, 0.4, 0.6})
                EXPECT_NEAR(phototest::StoredRatio(stored, i, v), shots[i].exposure, 0.04) << i << " at " << v;
        // IMG_103 at 1.033 lies within the 0.04 given to mode 2 but would miss the 0.02 asked of
        // mode 3.
        EXPECT_NEAR(phototest::ExposureRatio(stored, 3), 1, c.tolerance);
    }
}

TEST_F(ExposureCommandTest, RefusesTooFewImagesOrSamples)
{
    const std::string before = ProjectText(project);
    // The real samples cut to a count.
    const auto cutTo = [](std::size_t count) -> TorxSampleCollector {
        // Holds the count by value, since the collector is called after cutTo has returned. The
        // ASSERT_GE keeps resize from padding the list with empty samples; when it fails it leaves
        // only this lambda.
        return [count](TvkPhotometricOptimizer& estimator, TvkMultiLevelProgress* progress,
                       std::vector<TvkPhotometricSample>& samples) {
            estimator.CollectSamples(progress, samples, 800, 10);
            ASSERT_GE(samples.size(), count);
            samples.resize(count);
        };
    };
    // One sample below the limit. The run with 50 comes after the text comparison because it is
    // free to change the project.
    EXPECT_EQ(MessageOf(cutTo(49)), "未能汇集足够的数据去优化。或者选定的图像重叠范围未够。");
    EXPECT_EQ(ProjectText(project), before);
    EXPECT_EQ(MessageOf(cutTo(50)), "");

    for (int i = 1; i < 4; ++i)
        project.images[i]->usePhotometric = false;
    EXPECT_EQ(MessageOf(), "对于曝光和颜色优化至少二个重叠的图像将被选定为优化。按下设置并选定二个或更多图像。");
    // From the highest index down, so that each removal leaves the lower indexes valid; one image
    // remains.
    project.RemoveImage(3);
    project.RemoveImage(2);
    project.RemoveImage(1);
    EXPECT_EQ(MessageOf(), "对于曝光和颜色优化方案至少应包含二个重叠的图像!");
}

TEST_F(ExposureCommandTest, KeepModesKeepTheStartValues)
{
    project.pmOptExposureMode = 4;
    project.pmOptVignettingMode = 2;
    project.pmOptWbMode = 3;
    project.pmOptFlareMode = 2;
    project.pmOptCameraCurveMode = 2;
    // Values other than zero, so that a reset would show in the text.
    project.images[1]->exposureParams = {0.25, -0.25, 0.01, 0.5};
    const std::string before = ProjectText(project);
    Optimize(nullptr);
    EXPECT_EQ(ProjectText(project), before);
}

TEST_F(ExposureCommandTest, AFailureOrACancelLeavesTheProjectAsItWas)
{
    const std::string before = ProjectText(project);
    const TorxSampleCollector failing = [](TvkPhotometricOptimizer&, TvkMultiLevelProgress*,
                                           std::vector<TvkPhotometricSample>&) {
        throw TvkException(wxString::FromUTF8("读取失败"));
    };
    EXPECT_EQ(MessageOf(failing), "读取失败");
    EXPECT_EQ(ProjectText(project), before);

    int steps = 0;
    {
        // The counting run works on a copy, because it runs to the end and would store its results
        // in the project the loop compares against.
        TorxProject copy(false);
        copy = project;
        bitmaptest::CountedProgress counted;
        // The same start as in Optimize, so the steps counted here match those of the aborted
        // runs.
        platform::SetRandomStart(1);
        TorxDataUnit::OptimizeExposure(copy, unit->GetBitmaps(), counted.progress.get());
        steps = counted.Steps();
    }
    ASSERT_GT(steps, 0);
    for (const int abortAt : AbortPoints(steps, 8))
    {
        SCOPED_TRACE(abortAt);
        bitmaptest::CountedProgress counted;
        counted.abortAt = abortAt;
        EXPECT_THROW(Optimize(counted.progress.get()), TvkAbort);
        EXPECT_EQ(counted.Depth(), 1u);
        EXPECT_EQ(ProjectText(project), before);
    }
}
}
