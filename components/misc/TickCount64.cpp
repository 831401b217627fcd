// A 64-bit millisecond tick count that survives the wrap of the 32-bit system counter.
#include "TickCount64.h"

#include "PosixClock.h"
#include "TbqSpinLock.h"

#include <atomic>

namespace
{
std::uint32_t SystemTickCount()
{
    return static_cast<std::uint32_t>(platform::MonotonicMilliseconds());
}

// Atomic, so that SetTickSource can swap the function while other threads call TickCount64.
std::atomic<TickSource> g_Source{SystemTickCount};

struct WrapState
{
    wxCriticalSection lock;
    std::uint32_t wraps = 0;
    std::uint32_t lastReading = 0;
};

WrapState& State()
{
    static WrapState state;
    return state;
}
}

std::uint64_t TickCount64()
{
    const std::uint32_t reading = g_Source.load()();
    WrapState& state = State();
    TbqScopedLock lock(&state.lock);
    // A reading below the last one counts as a wrap: 0xFFFFFFF0 followed by 5 gives 0x100000005.
    if (reading < state.lastReading)
        ++state.wraps;
    state.lastReading = reading;
    return (static_cast<std::uint64_t>(state.wraps) << 32) | reading;
}

// The wrap state is kept, so a new source that reads lower than the last reading adds a wrap.
void SetTickSource(TickSource source)
{
    g_Source = source ? source : SystemTickCount;
}
