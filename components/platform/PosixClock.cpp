// Monotonic clock readings of the POSIX layer.
#include "PosixClock.h"

#include <ctime>

namespace platform
{
namespace
{
timespec ReadMonotonicClock()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}
}

std::uint64_t MonotonicMilliseconds()
{
    const timespec now = ReadMonotonicClock();
    // The division drops any part of a millisecond: 2 s and 1,999,999 ns give 2001.
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

std::int64_t MonotonicNanoseconds()
{
    const timespec now = ReadMonotonicClock();
    // The seconds are widened before multiplying, so the product is 64-bit whatever the width of
    // time_t.
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}
}
