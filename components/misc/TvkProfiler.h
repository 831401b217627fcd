// Named timing sections: a scope tells the installed profiler when it opens and closes.
#pragma once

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
