// The EMoR camera response: the compiled-in basis data, evaluation, sampled tables against
// numpy, the default coefficient sets and the vignetting tables.
#include "OutsideProgram.h"
#include "TestPaths.h"
#include "TvkEmorBasis.h"
#include "TvkEmorResponse.h"
#include "TvkException.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Tests the camera response, which adds weighted basis curves to a mean curve, and the vignetting
// tables. The first tests check the basis data and single evaluations, including the ends and NaN.
// The table suite builds lookup tables and compares them with a numpy script that reads the text
// form of the basis. The two lists here serve both as inputs for those tables and as the expected
// default coefficients. The vignetting tests work out their expected values in place.
const std::vector<double> kThree{3.05038, -0.291482, 0.11809};
const std::vector<double> kFive{3.441228, -0.551975, 0.294423, -0.095632, 0.072139};

// Curve 0 is the mean and runs from 0 to 1. The other curves are 0 at both ends, so a weighted sum
// keeps the ends of the mean whatever the coefficients are. The last samples are compared with a
// tiny tolerance because they need not be exactly 0.
TEST(EmorBasis, HoldsThePublishedCheckValuesAndEnds)
{
    EXPECT_NEAR(kEmorForwardBasis[0][511], 0.757445, 5e-7);
    EXPECT_NEAR(kEmorInverseBasis[0][511], 0.248952, 5e-7);
    for (const auto* basis : {kEmorForwardBasis, kEmorInverseBasis})
    {
        EXPECT_EQ(basis[0][0], 0.0f);
        EXPECT_EQ(basis[0][kEmorSampleCount - 1], 1.0f);
        for (int j = 1; j < kEmorCurveCount; ++j)
        {
            EXPECT_EQ(basis[j][0], 0.0f) << j;
            EXPECT_NEAR(basis[j][kEmorSampleCount - 1], 0.0f, 1e-15) << j;
        }
    }
}

// Input at or below 0 gives exactly 0 and input at or above 1 gives exactly 1, infinity included.
// NaN, which fails every ordered comparison, must come out as 0.
TEST(EmorResponse, EvaluatesTheEndsWithoutTheTable)
{
    TvkEmorResponse response;
    // Coefficients that move every inner sample far from the mean.
    response.SetCoefficients(std::vector<double>(25, 100.0));
    for (bool inverse : {false, true})
    {
        EXPECT_EQ(response.Evaluate(0.0, inverse), 0.0);
        EXPECT_EQ(response.Evaluate(-5.0, inverse), 0.0);
        EXPECT_EQ(response.Evaluate(std::numeric_limits<double>::quiet_NaN(), inverse), 0.0);
        EXPECT_EQ(response.Evaluate(1.0, inverse), 1.0);
        EXPECT_EQ(response.Evaluate(HUGE_VAL, inverse), 1.0);
    }
}

// x = 1023.5 / 1024 gives t = 1022.50048828125, so the result mixes samples 1022 and 1023 with
// weight w = 0.50048828125 on the last one. An index clamped one sample too low, or a table end
// replaced by a constant, would show here.
TEST(EmorResponse, ReadsTheLastSampleItselfJustBelowOne)
{
    TvkEmorResponse response;
    response.SetCoefficients(kFive);
    const double x = 1023.5 / 1024.0;
    const double t = x * 1023.0;
    const double w = t - 1022.0;
    EXPECT_DOUBLE_EQ(response.Evaluate(x, true),
                     response.GetTableValue(1023, true) * w + (1 - w) * response.GetTableValue(1022, true));
}

// The comparison is exact: with no coefficients the table must hold the mean samples unchanged,
// not a recomputed approximation.
TEST(EmorResponse, WithoutCoefficientsIsTheMeanCurve)
{
    TvkEmorResponse response;
    for (int i : {0, 1, 511, 1022, 1023})
    {
        EXPECT_EQ(response.GetTableValue(i, false), kEmorForwardBasis[0][i]);
        EXPECT_EQ(response.GetTableValue(i, true), kEmorInverseBasis[0][i]);
    }
    EXPECT_GT(response.GetMinimumSlope(), 0.0);
}

// The two additional values are so large that using either of them would change the inner samples
// visibly.
TEST(EmorResponse, UsesOnlyTheFirstTwentyFiveCoefficients)
{
    std::vector<double> coefficients;
    for (int j = 0; j < 25; ++j)
        coefficients.push_back(std::sin(j + 1.0));
    TvkEmorResponse first;
    first.SetCoefficients(coefficients);
    coefficients.push_back(1e6);
    coefficients.push_back(-1e6);
    TvkEmorResponse longer;
    longer.SetCoefficients(coefficients);
    for (int i = 0; i < kEmorSampleCount; i += 31)
        EXPECT_EQ(first.GetTableValue(i, true), longer.GetTableValue(i, true)) << i;
}

// A weight of -40 on the first basis curve outweighs the rise of the mean, so the response falls
// somewhere. The sign of the minimum slope is what tells such a curve from a rising one like the
// mean above.
TEST(EmorResponse, MinimumSlopeIsNegativeForAFallingCurve)
{
    TvkEmorResponse response;
    response.SetCoefficients({-40.0});
    EXPECT_LT(response.GetMinimumSlope(), 0.0);
}

TEST(EmorResponse, RefusesATableOfFewerThanTwoSamples)
{
    TvkEmorResponse response;
    EXPECT_THROW(response.BuildLut(1, true), TvkException);
    EXPECT_THROW(response.BuildLut(0, true), TvkException);
}

struct LutCase
{
    const char* name;
    // Has to match the inverse flag: the script takes its basis from this file, while the class
    // picks its own from the flag.
    const char* data;
    bool inverse;
    int count;
    std::vector<double> coefficients;
};

class EmorLut : public testing::TestWithParam<LutCase>
{
};

// Builds the table in the class and in the script from the same coefficients and compares them
// sample by sample. Without numpy the case is skipped, not failed.
TEST_P(EmorLut, MatchesNumpy)
{
    const std::string missing = oracle::NumpyMissingReason();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    const LutCase& c = GetParam();
    TvkEmorResponse response;
    response.SetCoefficients(c.coefficients);
    response.BuildLut(c.count, c.inverse);
    const TorxCurve& table = response.GetTable();
    ASSERT_EQ(table.GetCount(), c.count);
    EXPECT_EQ(table.GetValues()[c.count], 1.0f);

    // The case name is part of the file name, so cases that run at the same time do not overwrite
    // each other's output.
    const auto output = std::filesystem::path(ORVEX_TEST_BINARY_DIR) / (std::string("emor_lut_") + c.name);
    std::vector<std::string> arguments{oracle::SourcePath("components/misc/tests/oracles/emor_lut.py"),
                                       std::string(ORVEX_SOURCE_DIR) + "/components/misc/data/emor/" + c.data,
                                       output.string(), std::to_string(c.count)};
    // std::to_string writes six decimals. The coefficients in use have no more than that, such as
    // 3.441228; one with more digits would give the script a slightly different curve from the one
    // tested.
    for (double coefficient : c.coefficients)
        arguments.push_back(std::to_string(coefficient));
    ASSERT_EQ(oracle::RunPython(arguments), 0);
    std::vector<double> expected(c.count);
    std::ifstream in(output, std::ios::binary);
    in.read(reinterpret_cast<char*>(expected.data()), expected.size() * sizeof(double));
    // Reading too few bytes sets the fail state, so a truncated output stops the test before any
    // comparison.
    ASSERT_TRUE(in);
    for (int i = 0; i < c.count; ++i)
        ASSERT_NEAR(table.GetValues()[i], expected[i], 2e-6) << i;
    std::filesystem::remove(output);
}

// The counts 1000 and 257 differ from the usual 1024, so these tables have to be resampled from
// the basis and cannot be plain copies.
INSTANTIATE_TEST_SUITE_P(Curves, EmorLut,
                         testing::Values(LutCase{"project_inverse", "invemor.txt", true, 1024, kFive},
                                         LutCase{"three_inverse", "invemor.txt", true, 1000, kThree},
                                         LutCase{"mean_forward", "emor.txt", false, 257, {}},
                                         LutCase{"forward", "emor.txt", false, 1024, {0.5, -0.25, 0.125, 2.0}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DefaultCase
{
    int count;
    std::vector<double> expected;
};

class EmorDefaults : public testing::TestWithParam<DefaultCase>
{
};

// The list starts with six unrelated values, more than either default set has, so appending or
// overwriting only the front would leave some behind.
TEST_P(EmorDefaults, ReplaceWhatTheListHeld)
{
    std::vector<double> coefficients{9.0, 8.0, 7.0, 6.0, 5.0, 4.0};
    SetDefaultEmorCoefficients(coefficients, GetParam().count);
    EXPECT_EQ(coefficients, GetParam().expected);
}

// Counts below 5 give the set of three and counts from 5 up give the set of five. 4 and 6 show
// that the count selects a set and is not the resulting length.
INSTANTIATE_TEST_SUITE_P(Counts, EmorDefaults,
                         testing::Values(DefaultCase{INT_MIN, kThree}, DefaultCase{0, kThree}, DefaultCase{3, kThree},
                                         DefaultCase{4, kThree}, DefaultCase{5, kFive}, DefaultCase{6, kFive},
                                         DefaultCase{INT_MAX, kFive}));

TEST(VignettingLut, WithoutCoefficientsIsOne)
{
    TorxCurve table;
    BuildVignettingLut({}, table, 200);
    // The loops below run to index 200 inclusive and so cover the extra sample as well.
    ASSERT_EQ(table.GetCount(), 200);
    for (int i = 0; i <= 200; ++i)
        EXPECT_EQ(table.GetValues()[i], 1.0f) << i;
}

// The position x = i / 199 is already the squared radius, so the coefficients apply to its first,
// second and third power. At i = 199 the falloff is 1 - 0.3 + 0.1 - 0.05 = 0.75 and the table
// holds 1 / 0.75, about 1.333.
TEST(VignettingLut, HoldsTheInverseFalloffOverTheSquaredRadius)
{
    const std::vector<double> c{-0.3, 0.1, -0.05};
    TorxCurve table;
    BuildVignettingLut(c, table, 200);
    for (int i : {0, 1, 57, 198, 199})
    {
        const double x = i / 199.0;
        const double falloff = 1 + c[0] * x + c[1] * x * x + c[2] * x * x * x;
        EXPECT_EQ(table.GetValues()[i], static_cast<float>(1.0 / falloff)) << i;
    }
}

TEST(VignettingLut, GivesOneWhereTheFalloffVanishes)
{
    // 1 - 2x reaches 0.00001 just below x = 0.5 and turns negative after it.
    TorxCurve table;
    // With 201 samples x = i / 200. Sample 50 has falloff 1 - 2 * 0.25 = 0.5 and gives 2; sample
    // 100 has falloff 0 and sample 200 has -1, and both fall back to 1.
    BuildVignettingLut({-2.0}, table, 201);
    EXPECT_EQ(table.GetValues()[0], 1.0f);
    EXPECT_FLOAT_EQ(table.GetValues()[50], 2.0f);
    EXPECT_EQ(table.GetValues()[100], 1.0f);
    EXPECT_EQ(table.GetValues()[200], 1.0f);
    // A NaN coefficient makes the falloff NaN even at x = 0, since NaN * 0 is NaN, so the first
    // sample must fall back to 1 too.
    BuildVignettingLut({std::numeric_limits<double>::quiet_NaN()}, table, 3);
    EXPECT_EQ(table.GetValues()[0], 1.0f);
    EXPECT_EQ(table.GetValues()[2], 1.0f);
}

// The constant term is fixed at 1 and the first coefficient belongs to the first power, so an
// empty list gives 1 and the second case gives 2.375.
TEST(VignettingPolynomial, SumsThePowers)
{
    EXPECT_EQ(EvaluateVignettingPolynomial({}, 0.7), 1.0);
    EXPECT_DOUBLE_EQ(EvaluateVignettingPolynomial({1.0, 2.0, 3.0}, 0.5), 1 + 0.5 + 2 * 0.25 + 3 * 0.125);
}
}
