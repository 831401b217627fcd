// The kernels' rounding helper against the SSE2 conversion instructions.
#include "TvkRounding.h"

#include <gtest/gtest.h>

#include <emmintrin.h>

#include <cstring>
#include <limits>
#include <random>

namespace
{
// The conversion follows the rounding mode in MXCSR and returns INT_MIN for NaN and for results
// outside the int range; RoundToInt has to match both.
int SseRound(float value)
{
    return _mm_cvtss_si32(_mm_set_ss(value));
}

int SseRound(double value)
{
    return _mm_cvtsd_si32(_mm_set_sd(value));
}

// The reference conversions in the other tests depend on this mode, so a failure here explains
// failures there.
TEST(Rounding, RunsUnderDefaultMxcsr)
{
    // Round to nearest, all exceptions masked, no flush-to-zero; the low six bits are sticky status flags.
    EXPECT_EQ(_mm_getcsr() & ~0x3Fu, 0x1F80u);
}

TEST(Rounding, TableMatchesSse2)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Ties go to the even neighbour: 2.5 gives 2, and 2147483647.5 becomes 2147483648, which no
    // longer fits and gives INT_MIN. 0.49999999999999994 catches rounding by adding 0.5, since
    // that sum is already 1.0.
    const struct
    {
        double value;
        int expected;
    } cases[] = {
        {0.5, 0},       {-0.5, 0},         {1.5, 2},         {2.5, 2},          {-2.5, -2},
        {NAN, INT_MIN}, {inf, INT_MIN},    {-inf, INT_MIN},  {2147483647.0, 2147483647},
        {2147483648.0, INT_MIN},           {-2147483648.5, -2147483647 - 1},  {2147483647.5, INT_MIN},
        {-2147483648.6, INT_MIN},          {1e300, INT_MIN}, {0.49999999999999994, 0},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(RoundToInt(c.value), c.expected) << c.value;
        EXPECT_EQ(RoundToInt(c.value), SseRound(c.value)) << c.value;
        // Narrowing can change the value, as 2147483647.0 becomes 2147483648 in float, so the
        // expected column holds only for double.
        const float single = static_cast<float>(c.value);
        EXPECT_EQ(RoundToInt(single), SseRound(single)) << single;
    }
}

TEST(Rounding, RandomBitPatternsMatchSse2)
{
    std::mt19937_64 generator(20261212);
    for (int i = 0; i < 200000; ++i)
    {
        // Raw bits also produce NaNs, infinities and denormals, which a uniform range of numbers
        // would miss.
        const std::uint64_t bits = generator();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        ASSERT_EQ(RoundToInt(d), SseRound(d)) << d;
        const auto bits32 = static_cast<std::uint32_t>(bits);
        float f;
        std::memcpy(&f, &bits32, sizeof f);
        ASSERT_EQ(RoundToInt(f), SseRound(f)) << f;
        // Values near the integer range, where the rule matters most.
        const double scaled = std::ldexp(static_cast<double>(bits >> 11) / 9007199254740992.0 - 0.5, 33);
        // The top 53 bits become a fraction in [0, 1), then a value from -2^32 up to 2^32, so
        // about half of the values fall outside int.
        ASSERT_EQ(RoundToInt(scaled), SseRound(scaled)) << scaled;
    }
}
}
