// Lookup tables of doubles: sizing, lookups at the edges, monotonic clipping, inversion
// against numpy, and the EMoR tables and vignetting penalty built on them.
#include "OutsideProgram.h"
#include "TestPaths.h"
#include "TvkEmorResponse.h"
#include "TvkException.h"
#include "TvkLookupTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
// Builds tables from plain lists of values and checks sizing, lookup, clipping and inversion
// against results worked out by hand. Inversion, the EMoR curves and the vignetting penalty are
// also compared with Python scripts that run as separate processes. Inputs go to the scripts as
// files or arguments, and their results come back as raw doubles in files under the test binary
// folder. Where numpy is missing, those comparisons are skipped.
TvkLookupTable MakeTable(const std::vector<double>& values)
{
    TvkLookupTable table;
    // Sizing has to come before the values are written, because it resets the entries to 0.
    table.SetSize(static_cast<std::int32_t>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        table[static_cast<std::int32_t>(i)] = values[i];
    return table;
}

std::vector<double> ReadDoubles(const std::filesystem::path& path, std::size_t count)
{
    std::vector<double> values(count);
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(values.data()), static_cast<std::streamsize>(count * sizeof(double)));
    // A missing or short file makes the read fail and gives an empty vector, which callers catch
    // with an assertion before they compare anything.
    return in ? values : std::vector<double>{};
}

TEST(LookupTable, SizingZeroesTheEntriesAndKeepsTheExtraOne)
{
    TvkLookupTable table = MakeTable({0.5, 0.7, 0.9});
    // Growing from 3 to 5 entries does not keep the old values: 0.5, 0.7 and 0.9 are gone as well.
    table.SetSize(5);
    ASSERT_EQ(table.GetCount(), 5);
    // The scale is the count less one, 5 - 1 = 4, which maps the range 0 to 1 onto the indexes 0
    // to 4.
    EXPECT_EQ(table.GetScale(), 4.0f);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(table[i], 0.0) << i;
    // Index 5 lies one past the counted entries. It holds 1 after sizing, while the counted ones
    // hold 0.
    EXPECT_EQ(table[5], 1.0);
    // Zero and negative counts both leave an empty table without storage.
    for (int count : {0, -3})
    {
        table.SetSize(count);
        EXPECT_TRUE(table.IsEmpty()) << count;
        EXPECT_EQ(table.GetValues(), nullptr) << count;
    }
}

struct LookupCase
{
    const char* name;
    std::vector<double> table;
    double v;
    double expected;
};

class LookupTableLookUp : public testing::TestWithParam<LookupCase>
{
};

TEST_P(LookupTableLookUp, InterpolatesClampsAndPassesShortTablesThrough)
{
    const LookupCase& c = GetParam();
    // The empty case uses a default-constructed table, so a lookup also has to work when SetSize
    // was never called.
    TvkLookupTable table = c.table.empty() ? TvkLookupTable{} : MakeTable(c.table);
    EXPECT_DOUBLE_EQ(table.LookUp(c.v), c.expected);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// With three entries the position is v * 2. For v = 0.75 that is 1.5, halfway between 0.25 and
// 1.0, which gives 0.625. With fewer than two entries there is nothing to interpolate and v comes
// back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, LookupTableLookUp,
    testing::Values(LookupCase{"bottom", {0.0, 0.25, 1.0}, 0.0, 0.0},
                    LookupCase{"middle_entry", {0.0, 0.25, 1.0}, 0.5, 0.25},
                    LookupCase{"between", {0.0, 0.25, 1.0}, 0.75, 0.625},
                    LookupCase{"top", {0.0, 0.25, 0.5}, 1.0, 0.5},
                    LookupCase{"above_one_clamps", {0.0, 0.25, 0.5}, 7.0, 0.5},
                    LookupCase{"negative_clamps", {0.2, 0.25, 0.5}, -3.0, 0.2},
                    LookupCase{"nan_counts_as_zero", {0.2, 0.25, 0.5}, kNaN, 0.2},
                    // The top half-step reads the extra entry 1 with weight 0.
                    LookupCase{"two_entries_top", {0.1, 0.3}, 1.0, 0.3},
                    LookupCase{"one_entry_passes", {0.9}, 0.4, 0.4},
                    LookupCase{"empty_passes", {}, 0.4, 0.4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LookupTable, MonotonicIsARunningMaximumLimitedToOne)
{
    TvkLookupTable table = MakeTable({-0.5, 0.3, 0.2, 0.6, 1.4, 0.9});
    table[6] = 5.0; // the extra entry is not part of the walk
    MakeTableMonotonic(table);
    // -0.5 is raised to 0, 0.2 is lifted to the 0.3 before it, 1.4 is cut to 1, and 0.9 then takes
    // over that 1.
    const std::vector<double> expected{0.0, 0.3, 0.3, 0.6, 1.0, 1.0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(table[i], expected[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(table[6], 5.0);
}

TEST(LookupTable, InversionNeedsTwoEntriesOnEitherSideAndWritesNothingOtherwise)
{
    const TvkLookupTable rising = MakeTable({0.0, 0.5, 1.0});
    // In each pair one side has fewer than two entries, first the source and then the target.
    for (const auto& [sourceCount, targetCount] : std::vector<std::pair<int, int>>{{1, 4}, {0, 4}, {3, 1}, {3, 0}})
    {
        TvkLookupTable source = sourceCount == 3 ? rising : MakeTable(std::vector<double>(sourceCount, 0.5));
        TvkLookupTable target = MakeTable(std::vector<double>(targetCount, 0.25));
        EXPECT_THROW(target.SetInverseOf(source), TvkException) << sourceCount << " " << targetCount;
        // The target was filled with 0.25, so finding that value again shows that the exception
        // came before any entry was written.
        for (int j = 0; j < targetCount; ++j)
            EXPECT_EQ(target[j], 0.25);
    }
}

TEST(LookupTable, InversionOfAFlatStretchTakesItsFarEnd)
{
    TvkLookupTable target = MakeTable(std::vector<double>(3, 0.0));
    target.SetInverseOf(MakeTable({0.0, 0.5, 0.5, 0.5, 1.0}));
    EXPECT_DOUBLE_EQ(target[0], 0.0);
    // Entry 1 of 3 asks for level 0.5, which the source holds at entries 1 to 3 of 5, that is at
    // positions 0.25 to 0.75. The result is the lowest of them, 0.25.
    EXPECT_DOUBLE_EQ(target[1], 0.25);
    EXPECT_DOUBLE_EQ(target[2], 1.0);
}

TEST(LookupTable, InversionMatchesNumpyOnRisingTables)
{
    const std::string missing = oracle::NumpyMissingReason();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    const auto folder = std::filesystem::path(ORVEX_TEST_BINARY_DIR) / "lookup_inverse";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // The fixed seed gives the same sequence of generator values in each run, so a failing case
    // can be repeated.
    std::mt19937 generator(20260);
    std::uniform_int_distribution<int> counts(2, 1024);
    // The lower bound above 0 keeps the samples strictly rising, so no flat stretch makes the
    // inverse ambiguous.
    std::uniform_real_distribution<double> increment(0.001, 1.0);
    std::vector<TvkLookupTable> inverses;
    for (int k = 0; k < 24; ++k)
    {
        // The first cases pin the extremes: a source of 2 entries, a source of 1024 and a target
        // of 2. The other sizes are random.
        const std::int32_t sourceCount = k == 0 ? 2 : (k == 1 ? 1024 : counts(generator));
        const std::int32_t targetCount = k == 2 ? 2 : counts(generator);
        // Rising from a small start to 1, or to 0.9 so that the extrapolation is covered.
        std::vector<double> steps(static_cast<std::size_t>(sourceCount));
        // The total is needed first, so that the running sum divided by it ends at 1. Steps 1 and
        // 3 give 0.25 and 1.0, or 0.225 and 0.9 in odd cases.
        double sum = 0.0;
        for (double& step : steps)
            sum += step = increment(generator);
        std::vector<double> samples;
        double accumulated = 0.0;
        for (double step : steps)
            samples.push_back((accumulated += step) / sum * (k % 2 ? 0.9 : 1.0));
        TvkLookupTable inverse;
        inverse.SetSize(targetCount);
        inverse.SetInverseOf(MakeTable(samples));
        inverses.push_back(inverse);
        // The file holds the 32-bit target count and then the samples up to its end. The stream
        // closes at the end of each pass, so the data is on disk before the script starts.
        std::ofstream in(folder / ("case" + std::to_string(k) + ".in"), std::ios::binary);
        in.write(reinterpret_cast<const char*>(&targetCount), sizeof targetCount);
        in.write(reinterpret_cast<const char*>(samples.data()),
                 static_cast<std::streamsize>(samples.size() * sizeof(double)));
    }
    // One run of the script handles the whole folder, which avoids starting Python again for each
    // case.
    ASSERT_EQ(oracle::RunPython({oracle::SourcePath("components/misc/tests/oracles/lookup_table.py"), "inverse",
                                 folder.string()}),
              0);
    for (std::size_t k = 0; k < inverses.size(); ++k)
    {
        const std::vector<double> expected =
            ReadDoubles(folder / ("case" + std::to_string(k) + ".out"), static_cast<std::size_t>(inverses[k].GetCount()));
        ASSERT_FALSE(expected.empty()) << "oracle output of case " << k;
        for (std::size_t j = 0; j < expected.size(); ++j)
            ASSERT_NEAR(inverses[k][static_cast<std::int32_t>(j)], expected[j], 1e-9) << "case " << k << " entry " << j;
    }
    // A failed assertion returns before this line, so the files of a failing run stay for a look.
    // The next run clears them at its start.
    std::filesystem::remove_all(folder);
}

TEST(LookupTable, InverseOfTheMeanInverseCurveReachesEachLevelWhereTheSourceDoes)
{
    TvkEmorResponse mean;
    TvkLookupTable source, inverse;
    mean.FillTable(source, true);
    inverse.SetSize(1024);
    inverse.SetInverseOf(source);
    // The first and last entries are left out, and steps of 37 sample the range in between.
    for (int j = 1; j < 1023; j += 37)
    {
        // An entry j of 1024 stands for the level j / 1023.
        const double level = j / 1023.0;
        // The source at the found position is the level again.
        EXPECT_NEAR(source.LookUp(inverse[j]), level, 1e-6) << j;
    }
}

struct FillCase
{
    const char* name;
    const char* data;
    bool inverse;
    std::vector<double> coefficients;
};

class EmorFillTable : public testing::TestWithParam<FillCase>
{
};

TEST_P(EmorFillTable, MatchesNumpyAtEverySample)
{
    const std::string missing = oracle::NumpyMissingReason();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    const FillCase& c = GetParam();
    TvkEmorResponse response;
    response.SetCoefficients(c.coefficients);
    // Starts with two entries of 0.5, so the checks also show that FillTable resizes the table and
    // replaces what it held.
    TvkLookupTable table = MakeTable({0.5, 0.5});
    response.FillTable(table, c.inverse);
    ASSERT_EQ(table.GetCount(), 1024);
    EXPECT_EQ(table[1024], 1.0);

    const auto output = std::filesystem::path(ORVEX_TEST_BINARY_DIR) / (std::string("emor_fill_") + c.name);
    std::vector<std::string> arguments{oracle::SourcePath("components/misc/tests/oracles/emor_lut.py"),
                                       std::string(ORVEX_SOURCE_DIR) + "/components/misc/data/emor/" + c.data,
                                       output.string(), "1024"};
    // std::to_string writes six decimals, which is enough for the coefficients in these cases. One
    // with more decimals would reach the script rounded.
    for (double coefficient : c.coefficients)
        arguments.push_back(std::to_string(coefficient));
    ASSERT_EQ(oracle::RunPython(arguments), 0);
    const std::vector<double> expected = ReadDoubles(output, 1024);
    ASSERT_FALSE(expected.empty());
    for (int i = 0; i < 1024; ++i)
    {
        ASSERT_NEAR(table[i], expected[static_cast<std::size_t>(i)], 1e-6) << i;
        // The filled table must agree exactly with the value computed for a single entry. A
        // tolerance is allowed just against the script.
        ASSERT_EQ(table[i], response.GetTableValue(i, c.inverse)) << i;
    }
    std::filesystem::remove(output);
}

std::vector<double> TwentySixCoefficients()
{
    std::vector<double> c(26, 0.01);
    c[25] = 1000.0; // beyond the 25 basis curves: must be ignored
    return c;
}

INSTANTIATE_TEST_SUITE_P(Curves, EmorFillTable,
                         testing::Values(FillCase{"inverse_five", "invemor.txt", true,
                                                  {3.441228, -0.551975, 0.294423, -0.095632, 0.072139}},
                                         FillCase{"forward_mean", "emor.txt", false, {}},
                                         FillCase{"inverse_twentysix", "invemor.txt", true, TwentySixCoefficients()}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PenaltyCase
{
    const char* name;
    std::vector<double> coefficients;
    int sign; // of the result
};

class VignettingPenalty : public testing::TestWithParam<PenaltyCase>
{
};

TEST_P(VignettingPenalty, MatchesNumpyAndIsPositiveOnlyForARisingFalloff)
{
    const PenaltyCase& c = GetParam();
    const double penalty = GetVignettingPenalty(c.coefficients);
    // The difference of the two comparisons gives 1, 0 or -1. It is checked ahead of the numpy
    // test, so the sign is covered even where the rest is skipped.
    EXPECT_EQ((penalty > 0) - (penalty < 0), c.sign) << penalty;
    const std::string missing = oracle::NumpyMissingReason();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    const auto output = std::filesystem::path(ORVEX_TEST_BINARY_DIR) / (std::string("vignetting_penalty_") + c.name);
    std::vector<std::string> arguments{oracle::SourcePath("components/misc/tests/oracles/lookup_table.py"), "penalty",
                                       output.string()};
    for (double coefficient : c.coefficients)
    {
        char text[32];
        // Seventeen significant digits restore a double exactly. The tolerance of 1e-15 below
        // would not bear the rounding of std::to_string.
        std::snprintf(text, sizeof text, "%.17g", coefficient);
        arguments.push_back(text);
    }
    ASSERT_EQ(oracle::RunPython(arguments), 0);
    const std::vector<double> expected = ReadDoubles(output, 1);
    ASSERT_FALSE(expected.empty());
    EXPECT_NEAR(penalty, expected[0], 1e-15);
    std::filesystem::remove(output);
}

INSTANTIATE_TEST_SUITE_P(Falloffs, VignettingPenalty,
                         testing::Values(PenaltyCase{"none", {}, 0}, PenaltyCase{"falling", {-0.3, -0.1}, -1},
                                         PenaltyCase{"rising_at_the_corner", {-0.5, 0.8}, 1},
                                         PenaltyCase{"rising", {0.2, 0.05, 0.01}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
