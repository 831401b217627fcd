// RandomInt's scaling of two draws and the start from the tick count.
#include "Random15.h"
#include "TbqRandom.h"
#include "TickCount64.h"
#include "TvkException.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Checks how two draws are scaled to a number below n, and that a fixed start gives a fixed
// sequence. The table feeds draws in directly; the later tests set the start first, because the
// generator keeps its state between calls.
struct DrawCase
{
    int first;
    int second;
    int n;
    int result;
};

void PrintTo(const DrawCase& c, std::ostream* out)
{
    *out << "(" << c.first << ", " << c.second << ") of " << c.n;
}

class RandomDraws : public testing::TestWithParam<DrawCase>
{
};

TEST_P(RandomDraws, ScaleIntoRangeAndNeverReachN)
{
    EXPECT_EQ(RandomIntFromDraws(GetParam().first, GetParam().second, GetParam().n), GetParam().result);
}

// The second draw refines the first: for n = 2, (16383, 16383) gives 0 and (16383, 16384) gives 1.
// The largest draws still stay one below n.
INSTANTIATE_TEST_SUITE_P(Pairs, RandomDraws,
                         testing::Values(DrawCase{32767, 32767, 360, 359}, DrawCase{0, 0, 360, 0},
                                         DrawCase{32767, 32767, 1, 0}, DrawCase{12345, 678, 1, 0},
                                         DrawCase{16383, 16383, 2, 0}, DrawCase{16383, 16384, 2, 1},
                                         DrawCase{32767, 0, 1000000, 999999}, DrawCase{100, 200, 1000000, 3052},
                                         DrawCase{32767, 32767, 2147483647, 2147483646}));

TEST(Random, RandomIntFromStartOne)
{
    // Pairs of the sequence 41, 18467, 6334, 26500, ... scaled by n.
    platform::SetRandomStart(1);
    std::vector<int> drawn;
    for (int i = 0; i < 5; ++i)
        drawn.push_back(RandomInt(360));
    EXPECT_EQ(drawn, (std::vector<int>{0, 69, 210, 126, 296}));
    platform::SetRandomStart(1);
    // The result can only be 0, yet a pair is used up: the 19 comes from the second pair, 6334 and
    // 26500.
    EXPECT_EQ(RandomInt(1), 0);
    EXPECT_EQ(RandomInt(100), 19);
}

TEST(Random, RandomIntOfNothingIsAnAssertion)
{
    EXPECT_THROW(RandomInt(0), TvkException);
    EXPECT_THROW(RandomInt(-3), TvkException);
}

std::uint32_t FakeTicks()
{
    return 12345;
}

TEST(Random, RandomizeSeedStartsFromTheTickCount)
{
    SetTickSource(FakeTicks);
    RandomizeSeed();
    // The draws below come after this, so only the seeding depends on the ticks.
    SetTickSource(nullptr);
    EXPECT_EQ(platform::NextRandom15(), 7584);
    EXPECT_EQ(platform::NextRandom15(), 19164);
}
}
