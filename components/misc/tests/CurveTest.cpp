// Sampled curves: sizes, inversion against numpy.interp, guards and sharing.
#include "OutsideProgram.h"
#include "TorxCurve.h"
#include "TvkException.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

namespace
{
// Tests the sampled curve and its inversion. The helpers here turn plain float lists into curves
// and back, leaving out the extra sample that a curve holds past its count. The parameterized
// suites pin Resize, hand-computed inverses and the sample counts that inversion refuses. A seeded
// random test then compares inverses with numpy through files that a Python script reads and
// answers. The last test covers the pointer whose copies see one curve.
TorxCurve MakeCurve(const std::vector<float>& samples)
{
    TorxCurve curve;
    curve.Resize(static_cast<std::int32_t>(samples.size()));
    for (size_t i = 0; i < samples.size(); ++i)
        curve.GetValues()[i] = samples[i];
    return curve;
}

std::vector<float> Samples(const TorxCurve& curve)
{
    return std::vector<float>(curve.GetValues(), curve.GetValues() + curve.GetCount());
}

struct ResizeCase
{
    std::int32_t requested;
    std::int32_t count;
    // Equals count - 1, the index of the last sample, and is 0 for curves of one sample or none.
    float scale;
};

class CurveResize : public testing::TestWithParam<ResizeCase>
{
};

// The curve first gets 7 samples with one of them non-zero, so the case that asks for 7 again
// shows that Resize clears the samples even when the count stays the same.
TEST_P(CurveResize, GivesZeroSamplesAndTheExtraOne)
{
    const ResizeCase c = GetParam();
    TorxCurve curve;
    curve.Resize(7);
    curve.GetValues()[3] = 0.25f;
    curve.Resize(c.requested);
    EXPECT_EQ(curve.GetCount(), c.count);
    EXPECT_EQ(curve.GetScale(), c.scale);
    if (c.count == 0)
    {
        // An empty curve has no extra sample either, so nothing may be read from it.
        EXPECT_EQ(curve.GetValues(), nullptr);
        return;
    }
    for (std::int32_t i = 0; i < c.count; ++i)
        EXPECT_EQ(curve.GetValues()[i], 0.0f) << i;
    // The slot at index count lies past the counted samples and holds 1, not 0.
    EXPECT_EQ(curve.GetValues()[c.count], 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Counts, CurveResize,
                         testing::Values(ResizeCase{-3, 0, 0.0f}, ResizeCase{0, 0, 0.0f}, ResizeCase{1, 1, 0.0f},
                                         ResizeCase{2, 2, 1.0f}, ResizeCase{7, 7, 6.0f},
                                         ResizeCase{1024, 1024, 1023.0f}));

// Position i of n samples stands for i / (n - 1), hence the divisors 199 and 1023. The sizes
// differ, so nearly all target samples fall between two source samples and have to be
// interpolated.
TEST(CurveInverse, IdentityGivesIdentity)
{
    TorxCurve identity;
    identity.Resize(200);
    for (int i = 0; i < 200; ++i)
        identity.GetValues()[i] = static_cast<float>(i / 199.0);
    TorxCurve inverse;
    inverse.Resize(1024);
    inverse.SetInverseOf(identity);
    for (int j = 0; j < 1024; ++j)
        EXPECT_NEAR(inverse.GetValues()[j], j / 1023.0, 1e-6) << j;
    // Inversion must leave the extra sample of the target at 1.
    EXPECT_EQ(inverse.GetValues()[1024], 1.0f);
}

// On the rising half y = (x - 0.5) / 0.5, so x = 0.5 + 0.5y. With 11 target samples y = j / 10: j
// = 5 gives y = 0.5 and x = 0.75. Only j = 0 breaks the pattern, because y = 0 is not above the
// first sample and maps to 0 rather than to 0.5.
TEST(CurveInverse, FlatFirstHalfMapsZeroToZeroAndTheRestToTheSecondHalf)
{
    // 0 for x <= 0.5, then rising linearly to 1 at x = 1.
    std::vector<float> samples(101);
    for (int i = 0; i <= 100; ++i)
        samples[i] = i <= 50 ? 0.0f : static_cast<float>((i - 50) / 50.0);
    TorxCurve inverse;
    inverse.Resize(11);
    inverse.SetInverseOf(MakeCurve(samples));
    EXPECT_EQ(inverse.GetValues()[0], 0.0f);
    for (int j = 1; j < 11; ++j)
        EXPECT_NEAR(inverse.GetValues()[j], 0.5 + 0.05 * j, 1e-6) << j;
}

struct InverseCase
{
    const char* name;
    std::vector<float> source;
    // Its length sets the target's sample count, so an empty list asks for an empty target.
    std::vector<float> expected;
};

class CurveInverseCases : public testing::TestWithParam<InverseCase>
{
};

TEST_P(CurveInverseCases, MatchesTheWalk)
{
    const InverseCase& c = GetParam();
    TorxCurve inverse;
    inverse.Resize(static_cast<std::int32_t>(c.expected.size()));
    inverse.SetInverseOf(MakeCurve(c.source));
    const std::vector<float> result = Samples(inverse);
    ASSERT_EQ(result.size(), c.expected.size());
    for (size_t j = 0; j < result.size(); ++j)
        EXPECT_NEAR(result[j], c.expected[j], 1e-6) << j;
}

// Target sample j stands for y = j / (count - 1). In StartsAboveZero the third value has y = 2/3,
// which lies (2/3 - 0.5) / 0.5 = 1/3 of the way along the only segment. In EndsBelowOne y = 1 is
// twice the height of the segment, which gives position 2, so results are not clamped to 1.
INSTANTIATE_TEST_SUITE_P(
    Shapes, CurveInverseCases,
    testing::Values(
        // Values at or below the first sample give 0.
        InverseCase{"StartsAboveZero", {0.5f, 1.0f}, {0.0f, 0.0f, 1.0f / 3.0f, 1.0f}},
        // Beyond the last sample the last segment is extended.
        InverseCase{"EndsBelowOne", {0.0f, 0.5f}, {0.0f, 1.0f, 2.0f}},
        // A flat end after the last reachable value stays at the last position.
        InverseCase{"FlatTop", {0.0f, 1.0f, 1.0f}, {0.0f, 0.25f, 0.5f}},
        // A curve that starts below 0 is walked into before y = 0 is placed.
        InverseCase{"StartsBelowZero", {-1.0f, 1.0f}, {0.5f, 0.75f, 1.0f}},
        // A zero-sample target is left as it is.
        InverseCase{"EmptyTarget", {0.0f, 1.0f}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct GuardCase
{
    const char* name;
    std::int32_t sourceCount;
    std::int32_t targetCount;
};

class CurveInverseGuards : public testing::TestWithParam<GuardCase>
{
};

// The target is filled with a ramp before the call, so a write made ahead of the failing check
// would show up in the comparison with the saved samples.
TEST_P(CurveInverseGuards, FailAnAssertionAndWriteNothing)
{
    const GuardCase c = GetParam();
    TorxCurve source;
    source.Resize(c.sourceCount);
    TorxCurve target;
    target.Resize(c.targetCount);
    for (std::int32_t j = 0; j < c.targetCount; ++j)
        target.GetValues()[j] = 0.125f * j;
    const std::vector<float> before = target.GetCount() ? Samples(target) : std::vector<float>{};
    EXPECT_THROW(target.SetInverseOf(source), TvkException);
    EXPECT_EQ(target.GetCount(), c.targetCount);
    if (c.targetCount)
    {
        EXPECT_EQ(Samples(target), before);
    }
}

// Source and target both need at least two samples here. A target with no samples is different:
// the EmptyTarget case above expects it to pass without an exception.
INSTANTIATE_TEST_SUITE_P(Counts, CurveInverseGuards,
                         testing::Values(GuardCase{"EmptySource", 0, 5}, GuardCase{"OneSampleSource", 1, 5},
                                         GuardCase{"OneSampleTarget", 5, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Strictly increasing random curves of several sizes; the oracle computes the same
// accumulated y values and interpolates them with numpy.interp.
TEST(CurveInverse, EqualsNumpyInterpOnRandomIncreasingCurves)
{
    const std::string missing = oracle::NumpyMissingReason();
    if (!missing.empty())
        GTEST_SKIP() << missing;

    // The process id in the name keeps test processes that run at the same time out of each
    // other's files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("orvex_curve_inverse_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);

    const std::vector<std::pair<std::int32_t, std::int32_t>> sizes{
        {2, 17}, {5, 300}, {37, 200}, {200, 37}, {1024, 1024}, {1024, 2}, {3, 1024}};
    // The fixed seed repeats the same curves on each run, so a failing case number can be
    // reproduced.
    std::mt19937 generator(1234);
    std::uniform_real_distribution<float> increment(0.001f, 1.0f);
    std::vector<TorxCurve> inverses;
    for (size_t k = 0; k < sizes.size(); ++k)
    {
        const auto [sourceCount, targetCount] = sizes[k];
        // Random positive steps, scaled so the curve runs from a small start to about 1;
        // some curves end below 1 so that the extrapolation is covered too.
        std::vector<float> samples(sourceCount);
        double sum = 0.0;
        std::vector<double> steps(sourceCount);
        // The assignment runs first: each step receives its draw, and that value is then added to
        // the sum.
        for (auto& step : steps)
            sum += step = increment(generator);
        // Odd cases end at 0.9, so their targets above y = 0.9 lie beyond the last source sample.
        const double end = k % 2 ? 0.9 : 1.0;
        double accumulated = 0.0;
        for (std::int32_t i = 0; i < sourceCount; ++i)
        {
            accumulated += steps[i];
            samples[i] = static_cast<float>(accumulated / sum * end);
        }
        // numpy.interp needs increasing x values, and the source samples take that role when a
        // curve is inverted. The check runs after the conversion to float, where two close values
        // could have become equal.
        for (std::int32_t i = 1; i < sourceCount; ++i)
            ASSERT_LT(samples[i - 1], samples[i]);

        TorxCurve inverse;
        inverse.Resize(targetCount);
        inverse.SetInverseOf(MakeCurve(samples));
        inverses.push_back(inverse);

        // The layout is a 32-bit target count followed by the source samples as floats. The source
        // count is not stored and follows from the file length. The stream closes at the end of
        // each pass, so the data is on disk before the script starts.
        std::ofstream in(folder / ("case" + std::to_string(k) + ".in"), std::ios::binary);
        in.write(reinterpret_cast<const char*>(&targetCount), sizeof targetCount);
        in.write(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(float));
    }

    // One run of the script handles the whole folder, which is why the inverses are kept in a list
    // until their answers can be read.
    ASSERT_EQ(oracle::RunPython({oracle::SourcePath("components/misc/tests/oracles/curve_inverse.py"), folder.string()}), 0);

    for (size_t k = 0; k < sizes.size(); ++k)
    {
        std::vector<double> expected(sizes[k].second);
        std::ifstream out(folder / ("case" + std::to_string(k) + ".out"), std::ios::binary);
        out.read(reinterpret_cast<char*>(expected.data()), expected.size() * sizeof(double));
        // A missing or short file puts the stream in a failed state, so zeros left in the buffer
        // are not taken for answers.
        ASSERT_TRUE(out) << "oracle output of case " << k;
        for (size_t j = 0; j < expected.size(); ++j)
            ASSERT_NEAR(inverses[k].GetValues()[j], expected[j], 1e-6) << "case " << k << " sample " << j;
    }
    // A failed ASSERT returns before this line and leaves the folder with its files in place.
    std::filesystem::remove_all(folder);
}

// A resize through one pointer must be visible through its copy, while a second call of
// NewSharedCurve must give a separate curve.
TEST(SharedCurve, StartsEmptyAndIsSharedByCopies)
{
    TorxCurvePtr curve = NewSharedCurve();
    ASSERT_TRUE(curve);
    EXPECT_EQ(curve->GetCount(), 0);
    EXPECT_EQ(curve->GetValues(), nullptr);
    TorxCurvePtr copy = curve;
    curve->Resize(3);
    EXPECT_EQ(copy->GetCount(), 3);
    EXPECT_TRUE(copy.SharesWith(curve));
    EXPECT_FALSE(NewSharedCurve().SharesWith(curve));
}
}
