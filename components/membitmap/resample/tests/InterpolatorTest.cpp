// The interpolation kernel: weights by kind, the weight tables against numpy, and reconfiguration.
#include "BitmapTestSupport.h"
#include "OutsideProgram.h"
#include "TvkInterpolator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

namespace
{
// The kinds that are expected to build weight tables; nearest and bilinear are left out.
constexpr int kKernelKinds[] = {vkipLanczos2, vkipLanczos3,      vkipLanczos4,
                                vkipBicubicSoft, vkipBicubicNormal, vkipBicubicSharp};

// Weight takes the distance as a fraction of the radius, so every kind has to be 1 at the centre
// and 0 from 1.0 on. The loop relies on the kinds being consecutive from vkipNearest to
// vkipBicubicSharp. Bilinear falls off linearly: 1 - 0.25 = 0.75.
TEST(InterpolatorWeights, EndAtTheEdgeOfTheSupportForEveryKind)
{
    TvkInterpolator interpolator;
    for (int kind = vkipNearest; kind <= vkipBicubicSharp; ++kind)
    {
        interpolator.SetKind(kind, false);
        EXPECT_EQ(interpolator.Weight(1.0), 0.0) << kind;
        EXPECT_EQ(interpolator.Weight(1.5), 0.0) << kind;
        EXPECT_EQ(interpolator.Weight(0.0), 1.0) << kind;
    }
    interpolator.SetKind(vkipBilinear, false);
    EXPECT_EQ(interpolator.Weight(0.25), 0.75);
}

// The argument is a fraction of the radius, which is 2 for a cubic, so 0.5 and 1.0 are distances
// of one and two pixels. The Keys cubic is zero at both whatever its parameter. The parameters and
// positions are exact in binary, which allows exact comparison.
TEST(InterpolatorWeights, KeysCubicVanishesAtHalfTheRadiusForEveryParameter)
{
    for (double a : {0.0, -0.25, -0.75, -1.0})
    {
        EXPECT_EQ(KeysCubic(0.5, a), 0.0) << a;
        EXPECT_EQ(KeysCubic(0.0, a), 1.0) << a;
        EXPECT_EQ(KeysCubic(1.0, a), 0.0) << a;
    }
    // At 0 the quotient would be 0 / 0, so the limit 1 is expected exactly. At 1 a tolerance is
    // needed, because the sine of pi rounded to double is not quite 0.
    EXPECT_EQ(Sinc(0.0), 1.0);
    EXPECT_NEAR(Sinc(1.0), 0.0, 1e-16);
}

TEST(InterpolatorTables, StartAtOneAndHaveTheirFixedSize)
{
    TvkInterpolator interpolator;
    for (int kind : kKernelKinds)
    {
        interpolator.SetKind(kind, false);
        ASSERT_EQ(interpolator.GetFloatTable().Count(), 250) << kind;
        ASSERT_EQ(interpolator.GetIntegerTable().Count(), 250) << kind;
        EXPECT_EQ(interpolator.GetFloatTable()[0], 1.0f) << kind;
        EXPECT_EQ(interpolator.GetIntegerTable()[0], 127) << kind;
        // This is the square root of 250: a distance of one radius, scaled by it and squared,
        // gives 250, the entry count. Entry i therefore belongs to the fraction sqrt(i / 250) of
        // the radius.
        EXPECT_EQ(interpolator.GetTableScale(), 15.811388f) << kind;
    }
}

// Half the radius falls at 250 * 0.25 = 62.5. Entry 62 lies just inside, at about 0.498, and is
// still positive; entry 63 lies just outside, at about 0.502, and all from there on are zero.
TEST(InterpolatorTables, SoftBicubicEndsAtHalfItsRadius)
{
    TvkInterpolator interpolator;
    interpolator.SetKind(vkipBicubicSoft, false);
    EXPECT_GT(interpolator.GetFloatTable()[62], 0.0f);
    for (int i = 63; i < 250; ++i)
        EXPECT_EQ(interpolator.GetFloatTable()[i], 0.0f) << i;
}

// Clamped and plain tables are compared entry by entry. The integer entry is judged by the sign of
// the float weight, and the count of negatives makes sure that the chosen kinds have lobes to
// clamp at all.
TEST(InterpolatorTables, ClampingZeroesTheNegativeLobesOnly)
{
    for (int kind : {vkipLanczos3, vkipBicubicSharp})
    {
        TvkInterpolator plain, clamped;
        plain.SetKind(kind, false);
        clamped.SetKind(kind, true);
        EXPECT_TRUE(clamped.ClampsNegativeWeights());
        int negatives = 0;
        for (int i = 0; i < 250; ++i)
        {
            const float weight = plain.GetFloatTable()[i];
            negatives += weight < 0.0f;
            EXPECT_EQ(clamped.GetFloatTable()[i], weight < 0.0f ? 0.0f : weight) << kind << " " << i;
            EXPECT_EQ(clamped.GetIntegerTable()[i], weight < 0.0f ? 0 : plain.GetIntegerTable()[i]) << kind << " " << i;
        }
        EXPECT_GT(negatives, 0) << kind;
    }
}

// Lanczos is set first so that there are tables to drop; a fresh interpolator would not show
// whether SetKind clears them.
TEST(InterpolatorKinds, WithoutTablesTheScaleIsZero)
{
    TvkInterpolator interpolator;
    interpolator.SetKind(vkipLanczos3, false);
    interpolator.SetKind(vkipBilinear, false);
    EXPECT_EQ(interpolator.GetKind(), vkipBilinear);
    EXPECT_EQ(interpolator.GetFloatTable().Count(), 0);
    EXPECT_EQ(interpolator.GetIntegerTable().Count(), 0);
    EXPECT_EQ(interpolator.GetTableScale(), 0.0f);
}

// Unlike SetKind, GetRadius accepts numbers outside the known kinds, here -1 and 8, and answers 1.
TEST(InterpolatorKinds, RadiusIsOneOutsideTheKernelKinds)
{
    const struct
    {
        int kind;
        double radius;
    } cases[] = {{-1, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 2}, {6, 2}, {7, 2}, {8, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(TvkInterpolator::GetRadius(c.kind), c.radius) << c.kind;
}

// The refused calls pass false for clamping while the accepted one passed true, so a call that
// changed part of the state before throwing would show. The weights are copied beforehand to
// compare their values, not just their count.
TEST(InterpolatorKinds, AnUnknownKindIsRefusedAndChangesNothing)
{
    TvkInterpolator interpolator;
    interpolator.SetKind(vkipLanczos3, true);
    const std::vector<float> before(interpolator.GetFloatTable().Data(), interpolator.GetFloatTable().Data() + 250);
    for (int kind : {8, -1, 1000})
    {
        EXPECT_EQ(MessageOf([&] { interpolator.SetKind(kind, false); }), "插补器不被支持") << kind;
        EXPECT_EQ(interpolator.GetKind(), vkipLanczos3);
        EXPECT_TRUE(interpolator.ClampsNegativeWeights());
        EXPECT_EQ(interpolator.GetTableScale(), 15.811388f);
        ASSERT_EQ(interpolator.GetFloatTable().Count(), 250);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), interpolator.GetFloatTable().Data()));
    }
}

// Every entry of every kind, clamped and not, recomputed by numpy (oracles/kernel_weights.py).
TEST(InterpolatorTables, NumpyRecomputesEveryEntry)
{
    const std::string missing = oracle::NumpyMissingReason();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    const auto expected = oracle::Run(
        oracle::PythonPath(), {oracle::SourcePath("components/membitmap/resample/tests/oracles/kernel_weights.py")}, "");
    ASSERT_TRUE(expected.has_value());
    std::istringstream lines(*expected);
    int rows = 0;
    // The float weight travels as the integer value of its 32 bits, 1.0f as 1065353216, so no
    // decimal rounding gets in the way of exact comparison.
    for (int kind, clamp, i, integer; lines >> kind >> clamp >> i;)
    {
        std::uint32_t bits;
        lines >> bits >> integer;
        TvkInterpolator interpolator;
        interpolator.SetKind(kind, clamp != 0);
        float expectedWeight;
        std::memcpy(&expectedWeight, &bits, sizeof bits);
        EXPECT_EQ(interpolator.GetFloatTable()[i], expectedWeight) << kind << " " << clamp << " " << i;
        EXPECT_EQ(interpolator.GetIntegerTable()[i], integer) << kind << " " << clamp << " " << i;
        ++rows;
    }
    // 6 kinds, clamped and not, 250 entries each make 3000 rows. Without this count, output that
    // is empty or cut short would end the loop early and pass.
    EXPECT_EQ(rows, 6 * 2 * 250);
}
}
