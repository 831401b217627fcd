// A 64-bit millisecond tick count that survives the wrap of the 32-bit system counter.
#pragma once

#include <cstdint>

using TickSource = std::uint32_t (*)();

// (wrap count << 32) | reading. Must be called at least once per 49.7-day wrap period.
std::uint64_t TickCount64();

// Replaces the 32-bit millisecond counter (tests); null restores the system's.
void SetTickSource(TickSource source);
