// Monotonic clock readings against the clock they stand for.
#include "PosixClock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace
{
// Takes the platform's nanosecond and millisecond readings between two direct readings of
// CLOCK_MONOTONIC and expects the values in that order.
std::int64_t ClockNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

TEST(PosixClock, ReadingsLieBetweenSurroundingClockReadings)
{
    const std::int64_t before = ClockNanoseconds();
    const std::int64_t nanoseconds = platform::MonotonicNanoseconds();
    const std::uint64_t milliseconds = platform::MonotonicMilliseconds();
    const std::int64_t after = ClockNanoseconds();
    EXPECT_LE(before, nanoseconds);
    EXPECT_LE(nanoseconds, after);
    // The bounds are cut to whole milliseconds, so 1999999 ns counts as 1; equality must pass,
    // since the readings can share one millisecond.
    EXPECT_LE(static_cast<std::uint64_t>(before / 1000000), milliseconds);
    EXPECT_LE(milliseconds, static_cast<std::uint64_t>(after / 1000000));
}
}
