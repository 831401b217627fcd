// The process timer: its source, its frequency and ticks per millisecond.
#include "PosixClock.h"
#include "TbqProcessTimer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

namespace
{
// Checks the conversion of a timer frequency to whole ticks per millisecond, then the timer that
// uses it. The rounding cases pair a frequency with its expected result and need no timer. The
// other tests share one process-wide source, which they replace by pointer and which the fixture
// resets after each, so a fake can't reach the next test.
struct RoundingCase
{
    std::int64_t frequency;
    int ticksPerMillisecond;
};

// googletest finds this by its name and prints the case with it when a check fails.
void PrintTo(const RoundingCase& c, std::ostream* out)
{
    *out << c.frequency << " Hz";
}

class TicksPerMillisecondRounding : public testing::TestWithParam<RoundingCase>
{
};

TEST_P(TicksPerMillisecondRounding, RoundsHalfUpAndStaysPositive)
{
    EXPECT_EQ(TicksPerMillisecond(GetParam().frequency), GetParam().ticksPerMillisecond);
}

// 3579545 / 1000 is 3579.545 and rounds to 3580; 2000499 and 2000500 lie on either side of a half.
// Results below 1 become 1, and INT64_MAX is held at INT_MAX.
INSTANTIATE_TEST_SUITE_P(Frequencies, TicksPerMillisecondRounding,
                         testing::Values(RoundingCase{3579545, 3580}, RoundingCase{2000499, 2000},
                                         RoundingCase{2000500, 2001}, RoundingCase{1000, 1}, RoundingCase{1, 1},
                                         RoundingCase{0, 1}, RoundingCase{-5000, 1},
                                         RoundingCase{1000000000, 1000000},
                                         RoundingCase{INT64_MAX, INT_MAX}),
                         [](const testing::TestParamInfo<RoundingCase>& info) {
                             const std::int64_t f = info.param.frequency;
                             // A minus sign isn't allowed in a test name, so it is written as a
                             // word.
                             return (f < 0 ? "minus" + std::to_string(-f) : std::to_string(f)) + "Hz";
                         });

std::int64_t g_FakeReading;

class ProcessTimer : public testing::Test
{
protected:
    void TearDown() override { SetProcessTimerSource(nullptr); }
};

TEST_F(ProcessTimer, MonotonicClockInNanoseconds)
{
    EXPECT_EQ(GetProcessTimerFrequency(), 1000000000);
    EXPECT_EQ(GetProcessTimerTicksPerMillisecond(), 1000000);
    const std::int64_t before = platform::MonotonicNanoseconds();
    // Taken between two direct readings of the clock, so it must lie between them.
    const std::int64_t reading = ReadProcessTimer();
    const std::int64_t after = platform::MonotonicNanoseconds();
    EXPECT_LE(before, reading);
    EXPECT_LE(reading, after);
}

TEST_F(ProcessTimer, InjectedSourceReplacesClockUntilRestored)
{
    // Static because the timer is given its address.
    static const TbqProcessTimerSource fake{[] { return g_FakeReading; }, 3579545};
    SetProcessTimerSource(&fake);
    g_FakeReading = 123456789;
    EXPECT_EQ(ReadProcessTimer(), 123456789);
    EXPECT_EQ(GetProcessTimerFrequency(), 3579545);
    EXPECT_EQ(GetProcessTimerTicksPerMillisecond(), 3580);
    SetProcessTimerSource(nullptr);
    EXPECT_EQ(GetProcessTimerFrequency(), 1000000000);
}

TEST_F(ProcessTimer, SourceWithoutPositiveFrequencyCountsAsOne)
{
    static const TbqProcessTimerSource broken{[] { return std::int64_t{0}; }, 0};
    SetProcessTimerSource(&broken);
    EXPECT_EQ(GetProcessTimerFrequency(), 1);
    EXPECT_EQ(GetProcessTimerTicksPerMillisecond(), 1);
}
}
