// The photometric optimizer's model: residual counts and weights, the route of linear
// images, the table shortcut during a Jacobian, unpacking and group normalisation.
#include "PhotometricTestSupport.h"
#include "TvkException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace
{
// Puts a parameter vector into the optimizer and returns the residuals it gives there. An index of
// -1 asks for a full evaluation; another value names the one parameter that differs from the base
// point, which lets ComputeResiduals take its shortcut. PrepareFit must have run before, since it
// lays out the parameters that are unpacked here.
std::vector<double> Evaluate(TvkPhotometricOptimizer& optimizer, const TvkMatrix<double>& parameters, int index)
{
    std::vector<double> residuals(static_cast<std::size_t>(optimizer.CountResiduals()) + 1, 12345.0);
    // Unpacking comes first because it writes the optimizer's own curves, falloff and image
    // values, and the residuals are computed from those rather than from the vector.
    optimizer.UnpackParameters(parameters.GetData());
    optimizer.ComputeResiduals(residuals.data(), index);
    // The last entry guards against writing past the counted length.
    EXPECT_EQ(residuals.back(), 12345.0);
    residuals.pop_back();
    return residuals;
}

struct CountCase
{
    const char* name;
    int mode;
    bool singleResponse;
    double regularisation;
    int expectedResiduals;
};

class PhotometricResidualCount : public testing::TestWithParam<CountCase>
{
};

TEST_P(PhotometricResidualCount, IsThreePerNonReferenceObservationPlusRegularisation)
{
    const CountCase& c = GetParam();
    TvkPhotometricOptimizer optimizer(nullptr, nullptr);
    ResetImages(optimizer, 4, false);
    // Two, three and one observations give 1 + 2 + 0 non-reference observations, so 3 * 3 = 9
    // residuals before regularisation. Regularisation adds one per curve coefficient: 3 more for
    // one curve (12), 9 more for three (18).
    optimizer.m_Samples = {MakeSample({{0, 0.5f, 0.5f, 0.5f}, {1, 0.4f, 0.3f, 0.2f}}),
                           MakeSample({{1, 0.2f, 0.7f, 0.1f}, {2, 0.6f, 0.6f, 0.6f}, {3, 0.9f, 0.1f, 0.5f}}),
                           MakeSample({{2, 0.6f, 0.5f, 0.4f}})};
    optimizer.m_ResidualMode = c.mode;
    optimizer.m_SingleResponse = c.singleResponse;
    optimizer.m_ResponseRegularisation = c.regularisation;
    optimizer.m_FreeResponse = true;
    // This free exposure is the + 1 in the parameter count below; the rest is three coefficients
    // for each free curve.
    optimizer.m_Images[2].freeExposure = true;
    TvkMatrix<double> parameters, residuals;
    optimizer.PrepareFit(parameters, residuals);
    EXPECT_EQ(residuals.GetCount(), c.expectedResiduals);
    EXPECT_EQ(parameters.GetCount(), (c.singleResponse ? 1 : 3) * 3 + 1);
    const std::vector<double> again = Evaluate(optimizer, parameters, -1);
    EXPECT_EQ(static_cast<int>(again.size()), c.expectedResiduals);
    // A sample without a partner has no difference to measure, so its error must read -1 and not
    // 0, which would look like a perfect fit.
    EXPECT_DOUBLE_EQ(optimizer.m_Samples[2].error, -1.0) << "a lone observation emits nothing";
    EXPECT_GE(optimizer.m_Samples[0].error, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Modes, PhotometricResidualCount,
                         testing::Values(CountCase{"plain", 0, true, 0.0, 9}, CountCase{"response", 1, true, 0.0, 9},
                                         CountCase{"ratio", 2, true, 0.0, 9},
                                         CountCase{"regularised", 0, true, 0.5, 12},
                                         CountCase{"three_curves_regularised", 1, false, 0.5, 18}),
                         [](const auto& info) { return std::string(info.param.name); });

// The expected weights in mode 0 stay at 1 up to two stops and then drop: 0.5 at three, 0.25 at
// five, which matches 1 / (gap - 1). Mode 1 has the same drop but also weighs small gaps down, by
// the gap itself with a floor of 0.1: 0.5 stops give 0.5, while 0.05 and 0 both give 0.1.
struct ExposureWeightCase
{
    double gap; // stops between the reference and the other image
    int mode;
    double weight;
};

class PhotometricExposureWeight : public testing::TestWithParam<ExposureWeightCase>
{
};

TEST_P(PhotometricExposureWeight, ScalesTheDifference)
{
    const ExposureWeightCase& c = GetParam();
    TvkPhotometricOptimizer optimizer(nullptr, nullptr);
    ResetImages(optimizer, 2, true);
    optimizer.m_ResidualMode = c.mode;
    // The reference gets the larger exposure, so the prediction is the other value times 2^gap. At
    // a gap of 2 the other image stores 0.7 / 4 = 0.175, which is carried back to 0.7 against the
    // reference's 0.6.
    optimizer.m_Images[0].exposure = std::exp2(c.gap);
    // The reference (0.6) sees the other image's value 0.1 too bright.
    const float other = static_cast<float>(0.7 / std::exp2(c.gap));
    optimizer.m_Samples = {MakeSample({{0, 0.6f, 0.6f, 0.6f}, {1, other, other, other}})};
    TvkMatrix<double> parameters, residuals;
    optimizer.PrepareFit(parameters, residuals);
    // The difference is rebuilt from the rounded float inputs, because a plain 0.1 would be off by
    // more than the 1e-12 tolerance.
    const double d = std::exp2(c.gap) * other - static_cast<double>(0.6f);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(residuals.GetData()[k], c.weight * d, 1e-12) << k;
}

INSTANTIATE_TEST_SUITE_P(Gaps, PhotometricExposureWeight,
                         testing::Values(ExposureWeightCase{0.0, 0, 1.0}, ExposureWeightCase{2.0, 0, 1.0},
                                         ExposureWeightCase{3.0, 0, 0.5}, ExposureWeightCase{5.0, 0, 0.25},
                                         ExposureWeightCase{0.05, 1, 0.1}, ExposureWeightCase{0.0, 1, 0.1},
                                         ExposureWeightCase{0.5, 1, 0.5}, ExposureWeightCase{1.5, 1, 1.0},
                                         ExposureWeightCase{3.0, 1, 0.5}));

// The expected weights match a ramp that rises to 1 at 0.2 and falls from 1 at 0.95 to 0 at 1.0:
// 0.1 gives 0.1 / 0.2 = 0.5, and 0.975 gives 0.025 / 0.05 = 0.5.
struct RatioWeightCase
{
    float brightest;
    double weight;
};

class PhotometricColourRatioWeight : public testing::TestWithParam<RatioWeightCase>
{
};

TEST_P(PhotometricColourRatioWeight, FollowsTheBrightestRawValueOfThePair)
{
    const RatioWeightCase& c = GetParam();
    TvkPhotometricOptimizer optimizer(nullptr, nullptr);
    ResetImages(optimizer, 2, true);
    optimizer.m_ResidualMode = 2;
    // The brightest raw value is the red of the reference; the other observation stays at m / 2. A
    // weight taken from the dimmer observation would therefore miss the expected values.
    const float m = c.brightest;
    // Chromaticities (1/2, 1/4, 1/4) and (1/3, 1/3, 1/3): red differs by 1/6.
    optimizer.m_Samples = {MakeSample({{0, m, m / 2, m / 2}, {1, m / 2, m / 2, m / 2}})};
    TvkMatrix<double> parameters, residuals;
    optimizer.PrepareFit(parameters, residuals);
    // The absolute value leaves open which side is subtracted from which; the size alone carries
    // the weight.
    EXPECT_NEAR(std::fabs(residuals.GetData()[0]), c.weight / 6.0, 1e-7);
}

INSTANTIATE_TEST_SUITE_P(Brightness, PhotometricColourRatioWeight,
                         testing::Values(RatioWeightCase{0.1f, 0.5}, RatioWeightCase{0.2f, 1.0},
                                         RatioWeightCase{0.5f, 1.0}, RatioWeightCase{0.95f, 1.0},
                                         RatioWeightCase{0.975f, 0.5}, RatioWeightCase{1.0f, 0.0}));

// The inverse-form curve at v, and the v at which it reaches y, straight from the model.
double Linearise(const TvkEmorResponse& model, double v)
{
    return model.Evaluate(v, true);
}

// Inverts the curve by bisection, independently of the optimizer's response tables. It needs a
// rising curve; a y outside the curve's range ends at 0 or 1.
double Respond(const TvkEmorResponse& model, double y)
{
    double low = 0.0, high = 1.0;
    // When the curve at the midpoint is still below y, the answer lies above, so low moves up;
    // otherwise high moves down. Sixty halvings shrink the interval to 2^-60, finer than the
    // tolerance of the caller needs by far.
    for (int i = 0; i < 60; ++i)
        (Linearise(model, (low + high) / 2) < y ? low : high) = (low + high) / 2;
    return (low + high) / 2;
}

// The prediction linearises the other image's value unless that image is linear, then applies the
// response unless the reference is linear. The four cases switch the two steps independently.
TEST(PhotometricModel, LinearImagesBypassTheirTables)
{
    struct Case
    {
        bool referenceLinear, otherLinear;
    };
    std::vector<double> curve;
    SetDefaultEmorCoefficients(curve, 3);
    TvkEmorResponse model;
    model.SetCoefficients(curve);
    const float vb = 0.45f, va = 0.6f;
    // With both images linear the prediction is 0.45 itself and the residual -0.15. With neither
    // linear the two curves cancel to the same -0.15, so it is the mixed cases that show a step
    // applied to the wrong image.
    for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}, Case{false, false}})
    {
        TvkPhotometricOptimizer optimizer(nullptr, nullptr);
        ResetImages(optimizer, 2, false);
        optimizer.m_Images[0].linear = c.referenceLinear;
        optimizer.m_Images[1].linear = c.otherLinear;
        optimizer.m_ResponseCoefficients.fill(curve);
        optimizer.m_Samples = {MakeSample({{0, va, va, va}, {1, vb, vb, vb}})};
        TvkMatrix<double> parameters, residuals;
        optimizer.PrepareFit(parameters, residuals);
        const double linear = c.otherLinear ? vb : Linearise(model, vb);
        const double predicted = c.referenceLinear ? linear : Respond(model, linear);
        // The tolerance leaves room for the optimizer reading its curves from tables, while the
        // expected value evaluates the model directly. The channels are equal, so checking one is
        // enough.
        EXPECT_NEAR(residuals.GetData()[1], predicted - va, 2e-5) << c.referenceLinear << c.otherLinear;
    }
}

TEST(PhotometricModel, ARisingFalloffOrAFallingCurveAddsThePenaltyAwayFromZero)
{
    TvkPhotometricOptimizer optimizer(nullptr, nullptr);
    ResetImages(optimizer, 2, true);
    // Against the reference's 0.6 the three channels differ by about -0.1, 0.1 and 0, which covers
    // both signs and the case of no difference.
    optimizer.m_Samples = {MakeSample({{0, 0.6f, 0.6f, 0.6f}, {1, 0.5f, 0.7f, 0.6f}})};
    TvkMatrix<double> parameters, plain;
    optimizer.PrepareFit(parameters, plain);
    optimizer.m_FreeVignetting = true;
    optimizer.m_VignettingPenalty = true;
    optimizer.m_VignettingCount = 2;
    // This falloff is 1 + 0.2 r2 + 0.05 r2^2, which rises towards the edge and so draws a penalty.
    // Both observations have the same radius, so the falloff itself cancels in the prediction and
    // the penalty is the whole change.
    optimizer.m_VignettingCoefficients = {0.2, 0.05};
    TvkMatrix<double> penalised;
    optimizer.PrepareFit(parameters, penalised);
    const double penalty = 10.0 * GetVignettingPenalty({0.2, 0.05});
    ASSERT_GT(penalty, 0.0);
    for (int k = 0; k < 3; ++k)
    {
        // The penalty takes the sign of the difference. Added with a fixed sign it would shrink
        // residuals of the other sign and reward the bad falloff; a difference of 0 counts as
        // positive.
        const double d = plain.GetData()[k];
        EXPECT_NEAR(penalised.GetData()[k], d >= 0 ? d + penalty : d - penalty, 1e-12) << k;
    }
}

TEST(PhotometricModel, AFalloffAtOrBelowZeroIsRaisedOnlyWhereItDivides)
{
    // V = 1 - 1.5 r2: -0.35 at r2 = 0.9. Two linear images, the reference reads 0.6, the other 0.3.
    struct Case
    {
        const char* name;
        int mode;
        float referenceR2, otherR2;
        double expected; // first residual
    };
    // Floor expected for a falloff used as a divisor. In the second case it turns 0.3 / -0.35 into
    // 0.3 / 1e-5, a residual of about 29999.4.
    const double raised = 1e-5;
    const Case cases[] = {
        // The reference's falloff multiplies the prediction: a negative one stays, so the
        // residual still moves with the falloff.
        {"reference multiplies", 0, 0.9f, 0.0f, -0.35 * 0.3 - 0.6},
        {"other divides", 0, 0.0f, 0.9f, 0.3 / raised - 0.6},
        // Colour ratios divide by both; equal colours give 0 whatever the falloff.
        {"ratio", 2, 0.9f, 0.9f, 0.0},
    };
    for (const Case& c : cases)
    {
        TvkPhotometricOptimizer optimizer(nullptr, nullptr);
        ResetImages(optimizer, 2, true);
        optimizer.m_ResidualMode = c.mode;
        optimizer.m_VignettingCoefficients = {-1.5};
        optimizer.m_Samples = {MakeSample({{0, 0.6f, 0.6f, 0.6f, c.referenceR2}, {1, 0.3f, 0.3f, 0.3f, c.otherR2}})};
        TvkMatrix<double> parameters, residuals;
        optimizer.PrepareFit(parameters, residuals);
        // The falloffs are recomputed from the float radii, since 0.9f is not exactly 0.9 and
        // dividing by the floor magnifies small differences. The last check then ties this value
        // to the one written out in the table, with a wider tolerance.
        const double referenceFalloff = 1.0 - 1.5 * static_cast<double>(c.referenceR2);
        const double otherFalloff = 1.0 - 1.5 * static_cast<double>(c.otherR2);
        const double va = 0.6f, vb = 0.3f;
        const double expected =
            c.mode == 2 ? c.expected : referenceFalloff * (vb / std::max(otherFalloff, raised)) - va;
        // The tolerance grows with the expected value, which runs from 0 to about 30000 over the
        // cases.
        EXPECT_NEAR(residuals.GetData()[0], expected, 1e-9 * std::max(1.0, std::fabs(expected))) << c.name;
        EXPECT_NEAR(expected, c.expected, 1e-6 * std::max(1.0, std::fabs(expected))) << c.name;
    }
}

// Non-linear images with free curves, falloff, white balance, exposure and flare.
void PrepareShortcutCase(TvkPhotometricOptimizer& optimizer, bool singleResponse)
{
    ResetImages(optimizer, 3, false);
    optimizer.m_SingleResponse = singleResponse;
    optimizer.m_FreeResponse = optimizer.m_FreeVignetting = true;
    optimizer.m_SlopePenalty = true;
    for (std::vector<double>& curve : optimizer.m_ResponseCoefficients)
        SetDefaultEmorCoefficients(curve, 3);
    // The curves of the three channels are made different, so that reading another channel's table
    // changes the result. With a single response, unpacking copies the first curve over these
    // changes.
    optimizer.m_ResponseCoefficients[1][0] = 2.9;
    optimizer.m_ResponseCoefficients[2][1] = -0.2;
    optimizer.m_VignettingCoefficients = {-0.2, -0.05, 0.01};
    // No two images share an exposure, balance or flare, so a value taken from the wrong image
    // shows up. Image 2, for example, gets exposure 1.6, red 1.0, blue 0.98 and flare 0.02.
    for (int i = 0; i < 3; ++i)
    {
        TvkPhotometricImageParams& image = optimizer.m_Images[static_cast<std::size_t>(i)];
        image.freeWhiteBalance = image.freeExposure = image.freeFlare = true;
        image.exposure = 1.0 + 0.3 * i;
        image.red = 1.1 - 0.05 * i;
        image.blue = 0.9 + 0.04 * i;
        image.flare = 0.01 * i;
    }
    optimizer.m_Samples = {MakeSample({{0, 0.3f, 0.4f, 0.5f, 0.1f}, {1, 0.35f, 0.45f, 0.6f, 0.4f}}),
                           MakeSample({{1, 0.7f, 0.6f, 0.5f, 0.2f}, {2, 0.8f, 0.66f, 0.52f, 0.7f}}),
                           MakeSample({{0, 0.1f, 0.2f, 0.15f, 0.9f}, {2, 0.12f, 0.25f, 0.2f, 0.3f}})};
}

// Compares bit patterns, which is stricter than ==: 0.0 and -0.0 count as different. The shortcut
// has to repeat the full computation exactly, not just closely.
bool SameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// The extra last entry is read only with weight 0, so a marker there shows whether a
// channel's tables were rebuilt without changing any result.
void MarkTables(TvkPhotometricOptimizer& optimizer)
{
    for (TvkLookupTable& table : optimizer.m_LinearisationTables)
        if (!table.IsEmpty())
            table[table.GetCount()] = 7.0;
}

// Lists the channels whose marker from MarkTables is gone. Call it before the next full
// evaluation, which may rebuild tables too. An empty table counts as not rebuilt.
std::vector<int> RebuiltChannels(const TvkPhotometricOptimizer& optimizer)
{
    std::vector<int> rebuilt;
    for (int j = 0; j < 3; ++j)
    {
        const TvkLookupTable& table = optimizer.m_LinearisationTables[static_cast<std::size_t>(j)];
        if (!table.IsEmpty() && table[table.GetCount()] != 7.0)
            rebuilt.push_back(j);
    }
    return rebuilt;
}

TEST(PhotometricModel, ChangingOneParameterEvaluatesLikeAFullEvaluation)
{
    for (bool singleResponse : {true, false})
    {
        SCOPED_TRACE(singleResponse ? "one curve" : "three curves");
        TvkPhotometricOptimizer optimizer(nullptr, nullptr);
        PrepareShortcutCase(optimizer, singleResponse);
        TvkMatrix<double> base, residuals;
        optimizer.PrepareFit(base, residuals);
        const int curves = singleResponse ? 1 : 3;
        // Three coefficients per curve, three for the falloff, and exposure, red, blue and flare
        // for each of three images: 18 parameters with one curve, 24 with three.
        ASSERT_EQ(base.GetCount(), curves * 3 + 3 + 3 * 4);
        for (int p = 0; p < base.GetCount(); ++p)
        {
            // Brings the tables back to the base point before they are marked; otherwise they
            // would still hold the curve of the previous trial.
            Evaluate(optimizer, base, -1);
            TvkMatrix<double> trial(base);
            trial.GetData()[p] += 0.01;
            MarkTables(optimizer);
            const std::vector<double> shortcut = Evaluate(optimizer, trial, p);
            // Curve coefficients come first, three per channel, so with three curves parameter 4
            // may rebuild channel 1 alone. A parameter after the curves must leave the tables as
            // they are, which is the saving the shortcut exists for.
            const std::vector<int> expectedRebuilt = p < curves * 3 ? std::vector<int>{p / 3} : std::vector<int>{};
            EXPECT_EQ(RebuiltChannels(optimizer), expectedRebuilt) << "parameter " << p;
            EXPECT_TRUE(SameBits(shortcut, Evaluate(optimizer, trial, -1))) << "parameter " << p;
        }
    }
}

TEST(PhotometricModel, AJacobianColumnAfterACurveColumnReadsTheUnchangedCurve)
{
    // In column order the previous trial changed a curve coefficient; the next column's
    // parameter must still see the curve of the current point.
    for (bool singleResponse : {true, false})
    {
        TvkPhotometricOptimizer optimizer(nullptr, nullptr);
        PrepareShortcutCase(optimizer, singleResponse);
        TvkMatrix<double> base, residuals;
        optimizer.PrepareFit(base, residuals);
        std::vector<std::vector<double>> columns;
        // No evaluation at the base point comes between columns here, unlike in the test above.
        // With one curve, column 2 changes a coefficient and column 3 does not, so the optimizer
        // itself must undo column 2's change to the table.
        for (int p = 0; p < base.GetCount(); ++p)
        {
            TvkMatrix<double> trial(base);
            trial.GetData()[p] += 0.01;
            const std::vector<double> inOrder = Evaluate(optimizer, trial, p);
            // A new optimizer has seen no earlier trial, so its full evaluation cannot carry
            // anything over from a previous column.
            TvkPhotometricOptimizer fresh(nullptr, nullptr);
            PrepareShortcutCase(fresh, singleResponse);
            TvkMatrix<double> freshBase, freshResiduals;
            fresh.PrepareFit(freshBase, freshResiduals);
            EXPECT_TRUE(SameBits(inOrder, Evaluate(fresh, trial, -1))) << "parameter " << p;
        }
    }
}

TEST(PhotometricModel, UnpackingCopiesTheSingleCurveAndNormalisesEachGroup)
{
    TvkPhotometricOptimizer optimizer(nullptr, nullptr);
    ResetImages(optimizer, 5, false);
    optimizer.m_FreeResponse = true;
    // The other two channels start with different lengths, so the copy has to replace their size
    // as well as their values.
    optimizer.m_ResponseCoefficients = {std::vector<double>{1, 2, 3}, std::vector<double>{9}, std::vector<double>{}};
    // Groups {0, 1, 2} and {3, 4}; image 4 alone has free white balance in its group.
    optimizer.m_Samples = {MakeSample({{0, 0.5f, 0.5f, 0.5f}, {1, 0.5f, 0.5f, 0.5f}}),
                           MakeSample({{2, 0.5f, 0.5f, 0.5f}, {1, 0.5f, 0.5f, 0.5f}}),
                           MakeSample({{4, 0.5f, 0.5f, 0.5f}, {3, 0.5f, 0.5f, 0.5f}})};
    // Exposures 1, 2 and 3 have a product of 6, so normalising divides them by the cube root of 6,
    // to about 0.55, 1.10 and 1.65. Flares 0.1, 0.2 and 0.3 lose their smallest value and become
    // 0, 0.1 and 0.2.
    for (int i : {0, 1, 2})
    {
        TvkPhotometricImageParams& image = optimizer.m_Images[static_cast<std::size_t>(i)];
        image.freeExposure = image.freeFlare = true;
        image.exposure = 1.0 + i;
        image.flare = 0.1 * (i + 1);
    }
    optimizer.m_Images[4].freeWhiteBalance = true;
    optimizer.m_Images[4].red = 1.7;
    optimizer.m_Images[4].blue = 0.6;
    optimizer.m_Images[3].exposure = 3.0; // fixed: left alone
    TvkMatrix<double> parameters, residuals;
    optimizer.PrepareFit(parameters, residuals);
    optimizer.UnpackParameters(parameters.GetData());

    EXPECT_EQ(optimizer.m_ResponseCoefficients[1], optimizer.m_ResponseCoefficients[0]);
    EXPECT_EQ(optimizer.m_ResponseCoefficients[2], optimizer.m_ResponseCoefficients[0]);
    const double product = optimizer.m_Images[0].exposure * optimizer.m_Images[1].exposure *
                           optimizer.m_Images[2].exposure;
    EXPECT_NEAR(product, 1.0, 1e-12);
    // Normalising may change the common scale of a group but not the ratios within it.
    EXPECT_NEAR(optimizer.m_Images[1].exposure / optimizer.m_Images[0].exposure, 2.0, 1e-12);
    EXPECT_DOUBLE_EQ(optimizer.m_Images[0].flare, 0.0);
    EXPECT_NEAR(optimizer.m_Images[2].flare, 0.2, 1e-12);
    // The mean over a single free image is that image's own value, so 1.7 and 0.6 both become 1.
    EXPECT_DOUBLE_EQ(optimizer.m_Images[4].red, 1.0);
    EXPECT_DOUBLE_EQ(optimizer.m_Images[4].blue, 1.0);
    EXPECT_EQ(optimizer.m_Images[3].exposure, 3.0);
}

TEST(PhotometricModel, WithoutSamplesUnpackedValuesAreMultipliersNotLogarithms)
{
    TvkPhotometricOptimizer optimizer(nullptr, nullptr);
    ResetImages(optimizer, 2, false);
    optimizer.m_Images[1].freeExposure = optimizer.m_Images[1].freeWhiteBalance = true;
    optimizer.m_Images[1].exposure = 2.0;
    optimizer.m_Images[1].red = 1.5;
    // Without samples there are no image groups, so nothing is normalised and the start values
    // must survive packing and unpacking. A missing conversion back would leave the logarithm of 2
    // in place of 2.
    optimizer.FitParameters(nullptr);
    EXPECT_NEAR(optimizer.m_Images[1].exposure, 2.0, 1e-12);
    EXPECT_NEAR(optimizer.m_Images[1].red, 1.5, 1e-12);
}

TEST(PhotometricModel, ASampleNamingAnImageOutsideTheListIsRefused)
{
    TvkPhotometricOptimizer optimizer(nullptr, nullptr);
    ResetImages(optimizer, 2, false);
    // With two images the valid indexes are 0 and 1, so 2 is the first one out of range.
    optimizer.m_Samples = {MakeSample({{0, 0.5f, 0.5f, 0.5f}, {2, 0.5f, 0.5f, 0.5f}})};
    TvkMatrix<double> parameters, residuals;
    EXPECT_THROW(optimizer.PrepareFit(parameters, residuals), TvkException);
}

TEST(PhotometricGroups, AreOrderedByTheirSmallestImageAndMergedThroughSamples)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<int>> samples; // images of each sample
        std::vector<std::vector<std::int32_t>> groups;
    };
    // In the fourth case {5, 6} and {0, 1} start as separate groups until {1, 6} touches both and
    // joins them into {0, 1, 5, 6}. The expected lists are sorted inside each group as well as
    // between groups.
    const Case cases[] = {
        {"none", {}, {}},
        {"two apart", {{3, 4}, {0, 1}}, {{0, 1}, {3, 4}}},
        {"merged by a later sample", {{0, 1}, {2, 3}, {1, 2}}, {{0, 1, 2, 3}}},
        {"merged into the first id met", {{5, 6}, {0, 1}, {1, 6}, {7}}, {{0, 1, 5, 6}, {7}}},
        {"a lone observation still forms a group", {{2}}, {{2}}},
    };
    for (const Case& c : cases)
    {
        std::vector<TvkPhotometricSample> samples;
        for (const std::vector<int>& images : c.samples)
        {
            TvkPhotometricSample sample;
            for (int image : images)
                sample.observations.push_back(TvkPhotometricObservation{image});
            samples.push_back(sample);
        }
        // The output starts with a leftover group, so BuildImageGroups has to replace the old
        // content; the case without samples would otherwise still return {99}.
        std::vector<std::vector<std::int32_t>> groups{{99}};
        BuildImageGroups(samples, groups);
        EXPECT_EQ(groups, c.groups) << c.name;
    }
}
} // namespace
