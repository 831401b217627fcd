// The high-resolution process timer that progress objects measure report intervals with.
#pragma once

#include <cstdint>

// Where the timer's ticks come from: a reading function and its ticks per second.
struct TbqProcessTimerSource
{
    std::int64_t (*read)();
    std::int64_t frequency;
};

// The current reading in ticks of the active source (CLOCK_MONOTONIC nanoseconds unless replaced).
std::int64_t ReadProcessTimer();

// Ticks per second of the active source, at least 1 (10^9 for the monotonic clock).
std::int64_t GetProcessTimerFrequency();

// TicksPerMillisecond of the active source's frequency.
int GetProcessTimerTicksPerMillisecond();

// (frequency + 500) / 1000 in integer arithmetic, at least 1 (and at most INT_MAX).
int TicksPerMillisecond(std::int64_t frequency);

// Replaces the source (tests fake the clock with it); null restores the monotonic clock.
// The source must outlive its use; the switch is atomic, so readers see one whole source.
void SetProcessTimerSource(const TbqProcessTimerSource* source);
