// Default coefficient sets of the EMoR camera response.
#include "TvkEmorResponse.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace
{
struct DefaultCase
{
    int count;
    std::vector<double> expected;
};

class EmorDefaults : public testing::TestWithParam<DefaultCase>
{
};

TEST_P(EmorDefaults, ReplaceWhatTheListHeld)
{
    std::vector<double> coefficients{9.0, 8.0, 7.0, 6.0, 5.0, 4.0};
    SetDefaultEmorCoefficients(coefficients, GetParam().count);
    EXPECT_EQ(coefficients, GetParam().expected);
}

const std::vector<double> kThree{3.05038, -0.291482, 0.11809};
const std::vector<double> kFive{3.441228, -0.551975, 0.294423, -0.095632, 0.072139};

INSTANTIATE_TEST_SUITE_P(Counts, EmorDefaults,
                         testing::Values(DefaultCase{INT_MIN, kThree}, DefaultCase{0, kThree}, DefaultCase{3, kThree},
                                         DefaultCase{4, kThree}, DefaultCase{5, kFive}, DefaultCase{6, kFive},
                                         DefaultCase{INT_MAX, kFive}));
}
