// The staged fits recover a camera model that numpy used to make the samples: exposures of
// -2 to +2 stops, white balance, flare, a radial falloff and the response curve.
#include "OutsideProgram.h"
#include "PhotometricTestSupport.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <unistd.h>

namespace
{
// The true values of the model, with one entry per image in the arrays below. They are not passed
// to the script, which gets the curve data, the output path and the sample count, so a change here
// needs the same change there.
const std::vector<double> kTrueCurve{3.441228, -0.551975, 0.294423, -0.095632, 0.072139};
const double kExposure[] = {0.25, 0.5, 1.0, 2.0, 4.0};
const double kRed[] = {1.1, 0.9, 1.05, 0.95, 1.0};
const double kBlue[] = {0.92, 1.08, 1.0, 0.97, 1.03};
const double kFlare[] = {0.0, 0.01, 0.02, 0.005, 0.015};

std::vector<TvkPhotometricSample> ModelSamples(int count)
{
    // ctest runs the tests of this fixture side by side: each needs a file of its own, or one
    // truncates or removes the file while another reads it.
    const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
    const auto path = std::filesystem::path(ORVEX_TEST_BINARY_DIR) /
                      ("photometric_model_samples_" + test + "_" + std::to_string(getpid()) + ".txt");
    const int status = oracle::RunPython({oracle::SourcePath("components/Orvex/optimizer/tests/oracles/photometric_samples.py"),
                                          std::string(ORVEX_SOURCE_DIR) + "/components/misc/data/emor/invemor.txt",
                                          path.string(), std::to_string(count)});
    // A fatal assertion cannot be used in a function that returns a value. After a failure the run
    // goes on, and the sample count checked in SetUp stops the test.
    EXPECT_EQ(status, 0);
    std::vector<TvkPhotometricSample> samples = ReadSampleFile(path.string());
    std::filesystem::remove(path);
    return samples;
}

// Needs at least one residual: an empty matrix gives 0 / 0, and the resulting NaN fails the
// caller's comparison.
double RootMeanSquare(const TvkMatrix<double>& residuals)
{
    double sum = 0.0;
    for (int k = 0; k < residuals.GetCount(); ++k)
        sum += residuals.GetData()[k] * residuals.GetData()[k];
    return std::sqrt(sum / residuals.GetCount());
}

class PhotometricRecovery : public testing::Test
{
protected:
    void SetUp() override
    {
        const std::string missing = oracle::NumpyMissingReason();
        if (!missing.empty())
            GTEST_SKIP() << missing;
        ResetImages(optimizer, 5, false);
        optimizer.m_Samples = ModelSamples(500);
        ASSERT_EQ(optimizer.m_Samples.size(), 500u);
    }

    TvkPhotometricOptimizer optimizer{nullptr, nullptr};
};

TEST_F(PhotometricRecovery, WithTheTrueCurveFindsExposureBalanceFlareAndFalloff)
{
    optimizer.m_ResponseCoefficients.fill(kTrueCurve);
    // The switches are, in order, falloff, response, exposure, fine tuning, white balance and
    // flare. The response stays off, so the true curve set above is held fixed.
    optimizer.Optimize(nullptr, true, false, true, false, true, true, {}, true);
    const auto& images = optimizer.m_Images;
    // Image 0 is the divisor, so the loop starts at 1. For image 4 the true exposure ratio is 4 /
    // 0.25 = 16.
    for (int i = 1; i < 5; ++i)
    {
        // Only ratios are fixed by the data: a common factor moves into the scene.
        EXPECT_NEAR(images[i].exposure / images[0].exposure / (kExposure[i] / kExposure[0]), 1.0, 0.01) << i;
        EXPECT_NEAR(images[i].red / images[0].red / (kRed[i] / kRed[0]), 1.0, 0.01) << i;
        EXPECT_NEAR(images[i].blue / images[0].blue / (kBlue[i] / kBlue[0]), 1.0, 0.01) << i;
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(images[i].flare, kFlare[i], 0.005) << i;
    // Compares the falloff by its values and not its coefficients, since different coefficients
    // can describe nearly the same curve. The polynomial takes the squared radius; the true
    // falloff drops to 0.6 at radius 1.
    for (double rho = 0.0; rho <= 1.0; rho += 0.05)
        EXPECT_NEAR(EvaluateVignettingPolynomial(optimizer.m_VignettingCoefficients, rho * rho),
                    1.0 - 0.3 * rho * rho - 0.1 * std::pow(rho, 4), 0.01)
            << rho;
}

TEST_F(PhotometricRecovery, WithAFreeCurveTheResidualsBecomeSmall)
{
    // Only the first channel gets a start curve, of three terms. The fit must end with five terms
    // and copy them to the other two channels.
    SetDefaultEmorCoefficients(optimizer.m_ResponseCoefficients[0], 3);
    optimizer.Optimize(nullptr, true, true, true, false, true, true, {}, true);
    EXPECT_EQ(optimizer.m_ResponseCoefficients[0].size(), 5u);
    EXPECT_EQ(optimizer.m_ResponseCoefficients[1], optimizer.m_ResponseCoefficients[0]);
    EXPECT_EQ(optimizer.m_ResponseCoefficients[2], optimizer.m_ResponseCoefficients[0]);
    TvkMatrix<double> residuals;
    // Evaluates the residuals again at the fitted values, so the check does not depend on what the
    // last stage left behind.
    optimizer.ComputeErrors(residuals);
    EXPECT_LT(RootMeanSquare(residuals), 0.005);
}
} // namespace

namespace
{
TEST_F(PhotometricRecovery, AnImageOutsideTheSetKeepsItsValuesExactly)
{
    optimizer.m_ResponseCoefficients.fill(kTrueCurve);
    // A reference into the optimizer's list, so it shows the values after the fit, while the copy
    // below keeps those from before. Exposure 1.25 and blue 0.97 differ from the true 1.0, so
    // fitting this image would move them.
    TvkPhotometricImageParams& kept = optimizer.m_Images[2];
    kept.exposure = 1.25;
    kept.red = 1.05;
    kept.blue = 0.97;
    kept.flare = 0.02;
    const TvkPhotometricImageParams before = kept;
    optimizer.Optimize(nullptr, true, false, true, true, true, true, {0, 1, 3, 4}, false);
    // Exact equality also rules out a round trip through logarithms or a group normalisation,
    // either of which could change the last digits.
    EXPECT_EQ(kept.exposure, before.exposure);
    EXPECT_EQ(kept.red, before.red);
    EXPECT_EQ(kept.blue, before.blue);
    EXPECT_EQ(kept.flare, before.flare);
    // The images of the set were fitted.
    EXPECT_NE(optimizer.m_Images[4].exposure, 1.0);
}
} // namespace
