// Named timing sections: a scope tells the installed profiler when it opens and closes; the
// profiler's counter and a stopwatch that adds up the time of a section over many runs.
#pragma once

#include <cstdint>

// The profiler's counter: CLOCK_MONOTONIC in nanoseconds.
constexpr double kProfilerCounterFrequency = 1e9;
std::int64_t ReadProfilerCounter();

// The receiver of section openings and closings, installed by the profiler window while
// the user has it switched on. Called from any thread that opens a section.
class TvkProfilerHook
{
public:
    virtual ~TvkProfilerHook() = default;
    virtual void Enter(const char* name, const char* file, int line) = 0;
    virtual void Leave(const char* name) = 0;
};

// Installs the hook (null switches profiling off). The hook must outlive every section
// opened while it was installed.
void SetProfilerHook(TvkProfilerHook* hook);

// One section, from construction to destruction. With no hook installed it costs one
// atomic load. The section closes at the hook it opened at, even if another hook has been
// installed meanwhile, so a hook never sees a closing without its opening.
class TvkProfilerScope
{
public:
    TvkProfilerScope(const char* name, const char* file, int line);
    ~TvkProfilerScope();
    TvkProfilerScope(const TvkProfilerScope&) = delete;
    TvkProfilerScope& operator=(const TvkProfilerScope&) = delete;

private:
    const char* m_Name;
    TvkProfilerHook* m_Hook;
};

// Adds up the counter ticks between each Start and the following Stop.
class TvkStopwatch
{
public:
    // Both throw an assertion failure when called out of turn.
    void Start();
    void Stop();

    bool IsRunning() const { return m_Running; }
    std::int64_t GetAccumulatedTicks() const { return m_Accumulated; }
    double GetAccumulatedSeconds() const { return static_cast<double>(m_Accumulated) / kProfilerCounterFrequency; }

private:
    bool m_Running = false;
    std::int64_t m_Start = 0;
    std::int64_t m_Accumulated = 0;
};
