// Monotonic clock readings of the POSIX layer.
#pragma once

#include <cstdint>

namespace platform
{
// Milliseconds since an arbitrary fixed point, never going backwards (CLOCK_MONOTONIC).
std::uint64_t MonotonicMilliseconds();
}
