// Monotonic clock readings of the POSIX layer.
#pragma once

#include <cstdint>

namespace platform
{
// Milliseconds since an arbitrary fixed point, never going backwards (CLOCK_MONOTONIC).
std::uint64_t MonotonicMilliseconds();

// Nanoseconds since the same kind of fixed point (CLOCK_MONOTONIC); 10^9 per second.
std::int64_t MonotonicNanoseconds();
}
