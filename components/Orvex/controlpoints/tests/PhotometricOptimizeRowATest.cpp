// The photometric optimizer on the rowA shots: the exposure factors of truth.txt recovered
// with the true and with the found geometry, as linear data and through a fitted response,
// and a known vignetting recovered and then corrected by the vignetting test.
#include "FileTestSupport.h"
#include "GeneratorTestSupport.h"
#include "OutsideProgram.h"
#include "PhotometricShotsSupport.h"
#include "Random15.h"
#include "TacpGenerator.h"
#include "TvkEmorResponse.h"
#include "TvkVignettingTest.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace rowa;

// The optimizer after collecting (800, 10) and optimizing with the switches given.
struct Estimate
{
    // Each switch is one bit, so callers join them with | and the constructor picks them apart
    // with &.
    enum Switch
    {
        kVignetting = 1,
        kResponse = 2,
        kExposure = 4,
    };

    Estimate(TorxProject& project, TorxSourceBitmapQuery& sources, int switches) : optimizer(&project, &sources)
    {
        // Samples are drawn at random; a fixed start makes each estimate repeatable and
        // independent of what ran before it.
        platform::SetRandomStart(1);
        optimizer.CollectPhotometricImages(false);
        // The samples land in the optimizer's own m_Samples because Optimize is not handed any.
        optimizer.CollectSamples(nullptr, optimizer.m_Samples, 800, 10);
        optimizer.Optimize(nullptr, switches & kVignetting, switches & kResponse, switches & kExposure, false, false,
                           false, {}, true);
    }

    double ExposureRatio(int image) const { return phototest::ExposureRatio(optimizer, image); }
    // Goes through the fitted curve, so it stays comparable with the true factors when a response
    // was fitted and the exposures alone are ambiguous.
    double StoredRatio(int image, double v) const { return phototest::StoredRatio(optimizer, image, v); }

    TvkPhotometricOptimizer optimizer;
};

// Must run before an Estimate is built, since that constructor does the whole optimization.
void FlagLinear(TorxProject& project)
{
    for (auto& image : project.images)
        image->metadata.linear = true;
}

// Image 0 is the reference of every ratio, so the check starts at 1 and takes the factor of shot 0
// as 1.
void ExpectLinearExposures(const Estimate& run, const std::vector<Shot>& shots, double tolerance)
{
    for (int i = 1; i < 4; ++i)
        EXPECT_NEAR(run.ExposureRatio(i), shots[i].exposure, tolerance) << i;
}

TEST(PhotometricOptimizeRowA, TrueGeometryRecoversTheExposureFactors)
{
    const std::vector<Shot> shots = ReadTruth();
    for (const bool linear : {true, false})
    {
        SCOPED_TRACE(linear ? "flagged linear" : "as curves");
        TorxProject project(true);
        AddShots(project, shots, kRowA);
        SetTrueOrientations(project, shots);
        FakeSources sources = LoadShots(project);
        if (linear)
            FlagLinear(project);
        const Estimate run(project, sources, linear ? Estimate::kExposure : Estimate::kExposure | Estimate::kResponse);
        if (linear)
            ExpectLinearExposures(run, shots, 0.01);
        else
            for (int i = 1; i < 4; ++i)
                for (const double v : {0.2, 0.4, 0.6})
                    EXPECT_NEAR(run.StoredRatio(i, v), shots[i].exposure, 0.04) << i << " at " << v;
        // Holds in both passes: raising a ratio of 1 to the curve's free exponent still gives 1.
        EXPECT_NEAR(run.ExposureRatio(3), 1, 0.02);
    }
}

TEST(PhotometricOptimizeRowA, FoundGeometryRecoversTheExposureFactors)
{
    const std::vector<Shot> shots = ReadTruth();
    TorxProject project(true);
    AddUnalignedShots(project, shots);
    FakeSources sources = LoadShots(project);
    platform::SetRandomStart(2);
    TacpGenerator generator;
    generator.m_NumThreads = 1;
    generator.GenerateForAllImages(project, sources, true, true, true);
    // Checked before the photometric step, so that wrong geometry shows up as such and not just as
    // a wrong exposure.
    ExpectTrueYawSteps(project);
    FlagLinear(project);
    const Estimate run(project, sources, Estimate::kExposure);
    ExpectLinearExposures(run, shots, 0.02);
}

// Green of corrected over green of original, in the disc rho < 0.3 and the ring rho > 0.8,
// where the original is well exposed.
std::pair<double, double> DiscAndRingRatios(TvkMemBitmap corrected, TvkMemBitmap original)
{
    std::vector<double> disc, ring;
    const int width = original.GetWidth(), height = original.GetHeight();
    // Half the diagonal puts rho = 1 at the corners: 80 by 60 would give hypot(80, 60) / 2 = 50.
    const double half = std::hypot(width, height) / 2;
    float a[4], b[4];
    for (int y = 0; y < height; y += 8)
        for (int x = 0; x < width; x += 8)
        {
            const double rho = std::hypot(x + 0.5 - width / 2.0, y + 0.5 - height / 2.0) / half;
            corrected.GetPixelBilinear(x, y, a);
            original.GetPixelBilinear(x, y, b);
            // The window looks at the original alone: near black the quotient is mostly noise,
            // near white clipping hides the falloff.
            if (b[1] < 0.1f || b[1] > 0.9f)
                continue;
            if (rho < 0.3)
                disc.push_back(a[1] / b[1]);
            else if (rho > 0.8)
                ring.push_back(a[1] / b[1]);
        }
    return {Median(disc), Median(ring)};
}

// The rowA shots times a known falloff, written as PNG files by the oracle.
class VignettedRowA : public testing::Test
{
protected:
    // Writes the vignetted shots to the folder, then builds the project from them with the true
    // orientations. A skip or a failed assertion here keeps the test body from running, so the
    // tests may rely on loaded sources.
    void SetUp() override
    {
        if (const std::string reason = oracle::PythonModulesMissingReason("numpy, PIL"); !reason.empty())
            GTEST_SKIP() << reason;
        std::vector<std::string> arguments{oracle::SourcePath("components/Orvex/controlpoints/tests/oracles/vignetted_shots.py"),
                                           std::string(kRowA), folder.Native()};
        for (const Shot& shot : shots)
            arguments.push_back(shot.file);
        ASSERT_EQ(oracle::RunPython(arguments), 0);
        // The copy keeps exposures and orientations and changes just the file names; shots still
        // names the unchanged originals for the comparison.
        vignetted = shots;
        for (Shot& shot : vignetted)
            shot.file = Stem(shot) + ".png";
        AddShots(project, vignetted, folder.Native() + "/");
        SetTrueOrientations(project, vignetted);
        sources = LoadShots(project);
    }

    // Cuts at the last dot: "a.b.jpg" gives "a.b", and a name without a dot comes back whole.
    static std::string Stem(const Shot& shot) { return shot.file.substr(0, shot.file.rfind('.')); }

    // Declared first and so destroyed last: the files outlive the project and the sources made
    // from them.
    TemporaryFolder folder;
    const std::vector<Shot> shots = ReadTruth();
    std::vector<Shot> vignetted;
    TorxProject project{true};
    FakeSources sources;
};

TEST_F(VignettedRowA, FalloffIsRecoveredFromLinearData)
{
    FlagLinear(project);
    const Estimate run(project, sources, Estimate::kVignetting | Estimate::kExposure);
    // The bound lies a little above 0.9 because repeated additions of 0.1 need not land exactly on
    // it. There the expected falloff is 1 - 0.243 - 0.0656 = 0.691.
    for (double rho = 0; rho <= 0.9001; rho += 0.1)
        EXPECT_NEAR(EvaluateVignettingPolynomial(run.optimizer.m_VignettingCoefficients, rho * rho),
                    1 - 0.3 * rho * rho - 0.1 * std::pow(rho, 4), 0.02)
            << rho;
}

// With a fitted response, corrected over original is the same in the centre and at the rim,
// where the input differs by about 0.3.
TEST_F(VignettedRowA, VignettingTestFlattensTheFalloff)
{
    Estimate run(project, sources, Estimate::kVignetting | Estimate::kExposure | Estimate::kResponse);
    // The test writes TIFF files named after the sources.
    for (std::size_t i = 0; i < shots.size(); ++i)
        project.images[i]->fileName.Set(folder.Path(Stem(shots[i]) + ".tif"));
    const wxString output = folder.Path("vignettingtest");
    RunVignettingTest(nullptr, run.optimizer, false, output);
    for (std::size_t i = 0; i < shots.size(); ++i)
    {
        SCOPED_TRACE(shots[i].file);
        TvkMemBitmap corrected, original;
        corrected.LoadFromFile(output + "/" + wxString::FromUTF8(Stem(shots[i])) + ".tif", true);
        original.LoadFromFile(wxString::FromUTF8(kRowA + shots[i].file), true);
        const auto [disc, ring] = DiscAndRingRatios(corrected, original);
        EXPECT_LT(std::fabs(ring - disc), 0.05) << disc << " " << ring;
        // The uncorrected input must fail the same comparison, or the check above would also pass
        // on shots without any falloff.
        const auto [inputDisc, inputRing] = DiscAndRingRatios(sources.bitmaps[i], original);
        EXPECT_GT(std::fabs(inputRing - inputDisc), 0.2) << inputDisc << " " << inputRing;
    }
}
}
