// A process timer moved by hand and hooks that count message pumps, for progress tests.
#pragma once

#include "TbqProcessTimer.h"
#include "TvkMultiLevelProgress.h"

#include <atomic>
#include <cstdint>

// While alive, the process timer reads a counter that only Advance moves, at the given
// ticks per second (1000 gives a report interval of 50 ticks), the message pump counts
// its calls and the pause wait runs the test's own function. Create it before the
// progress objects: they take their interval at construction.
class FakeProgressClock
{
public:
    explicit FakeProgressClock(std::int64_t frequency = 1000)
    {
        s_Now = 1000;
        s_Pumps = 0;
        m_Source = {&Read, frequency};
        SetProcessTimerSource(&m_Source);
        SetProgressMessagePump(&CountPump);
    }
    ~FakeProgressClock()
    {
        SetProcessTimerSource(nullptr);
        SetProgressMessagePump(nullptr);
        SetProgressPauseWait(nullptr);
    }
    FakeProgressClock(const FakeProgressClock&) = delete;
    FakeProgressClock& operator=(const FakeProgressClock&) = delete;

    static void Advance(std::int64_t ticks) { s_Now += ticks; }
    static int Pumps() { return s_Pumps; }
    static void SetPauseWait(TvkProgressHook wait) { SetProgressPauseWait(wait); }

private:
    static std::int64_t Read() { return s_Now; }
    static void CountPump() { ++s_Pumps; }

    static inline std::atomic<std::int64_t> s_Now{0};
    static inline std::atomic<int> s_Pumps{0};
    TbqProcessTimerSource m_Source{};
};
