// The high-resolution process timer that progress objects measure report intervals with.
#include "TbqProcessTimer.h"

#include "PosixClock.h"

#include <algorithm>
#include <atomic>
#include <climits>

namespace
{
constexpr TbqProcessTimerSource kMonotonicSource{platform::MonotonicNanoseconds, 1000000000};

std::atomic<const TbqProcessTimerSource*> g_Source{&kMonotonicSource};
}

std::int64_t ReadProcessTimer()
{
    return g_Source.load()->read();
}

std::int64_t GetProcessTimerFrequency()
{
    // A source that reports zero or a negative frequency counts as 1, so dividing by the result is
    // possible.
    return std::max<std::int64_t>(g_Source.load()->frequency, 1);
}

int GetProcessTimerTicksPerMillisecond()
{
    return TicksPerMillisecond(GetProcessTimerFrequency());
}

int TicksPerMillisecond(std::int64_t frequency)
{
    // Past this bound the rounded quotient would no longer fit an int.
    if (frequency > static_cast<std::int64_t>(INT_MAX) * 1000)
        return INT_MAX;
    // Adding 500 rounds to nearest: 1499 gives 1, 1500 gives 2; 400 gives 0, raised to 1.
    return std::max(static_cast<int>((frequency + 500) / 1000), 1);
}

void SetProcessTimerSource(const TbqProcessTimerSource* source)
{
    // Ticks read before a switch don't compare with ticks read after it.
    g_Source = source ? source : &kMonotonicSource;
}
