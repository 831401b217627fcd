// Named timing sections: a scope tells the installed profiler when it opens and closes.
#include "TvkProfiler.h"

#include <atomic>

namespace
{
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
