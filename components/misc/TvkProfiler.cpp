// Named timing sections: a scope tells the installed profiler when it opens and closes; the
// profiler's counter and a stopwatch that adds up the time of a section over many runs.
#include "TvkProfiler.h"

#include "TvkException.h"

#include <atomic>
#include <ctime>

namespace
{
// Assertion failures name the header and lines the program has always reported.
constexpr const char* kStopwatchSource = "components\\misc\\TvkProfiler";

std::atomic<TvkProfilerHook*>& InstalledHook()
{
    static std::atomic<TvkProfilerHook*> hook{nullptr};
    return hook;
}
}

void SetProfilerHook(TvkProfilerHook* hook)
{
    InstalledHook().store(hook, std::memory_order_release);
}

TvkProfilerScope::TvkProfilerScope(const char* name, const char* file, int line)
    : m_Name(name), m_Hook(InstalledHook().load(std::memory_order_acquire))
{
    if (m_Hook)
        m_Hook->Enter(name, file, line);
}

TvkProfilerScope::~TvkProfilerScope()
{
    if (m_Hook)
        m_Hook->Leave(m_Name);
}

std::int64_t ReadProfilerCounter()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void TvkStopwatch::Start()
{
    if (m_Running)
        ThrowAssertionFailure("!m_Running", kStopwatchSource, 57);
    m_Start = ReadProfilerCounter();
    m_Running = true;
}

void TvkStopwatch::Stop()
{
    if (!m_Running)
        ThrowAssertionFailure("m_Running", kStopwatchSource, 66);
    m_Accumulated += ReadProfilerCounter() - m_Start;
    m_Running = false;
}
