// A numbered-job pool whose jobs and status texts are given by the test, and helpers for pool tests.
#pragma once

#include "PosixThreads.h"
#include "TvkThreadPool.h"
#include "TvkTranslation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <functional>
#include <thread>
#include <vector>

class FunctionPool : public TvkSequentialThreadPool
{
public:
    using Job = std::function<void(int job, TvkMultiLevelProgress* progress)>;
    using Status = std::function<void(wxString& text, const std::vector<int>& jobs)>;

    FunctionPool(const wxString& name, int threadCount, int jobCount, Job job, Status status = {})
        : m_Job(std::move(job)), m_Status(std::move(status))
    {
        SetPoolName(name);
        SetThreadCount(threadCount);
        SetJobCount(jobCount);
    }
    // Jobs may still run: stop them while this object's DoJob can still be called.
    ~FunctionPool() override { StopThreads(); }

    void DoJob(const int& job, TvkMultiLevelProgress* progress) override { m_Job(job, progress); }
    void GetStatusText(wxString& text, const std::vector<int>& jobs) override
    {
        text.clear();
        if (m_Status)
            m_Status(text, jobs);
    }

private:
    Job m_Job;
    Status m_Status;
};

// Keeps checking until the job is aborted (the forced check throws TvkAbort).
[[noreturn]] inline void SpinUntilAborted(TvkMultiLevelProgress* progress)
{
    for (;;)
    {
        progress->CheckAbort(true);
        std::this_thread::yield();
    }
}

// Runs before the tests, on the main thread. wxWidgets (not built with ThreadSanitizer)
// sets up its per-thread translation state lazily, and ThreadSanitizer starts a thread
// of its own with the first thread; both happen here, so that the workers' first use is
// ordered after the set-up and thread counts of the tests see only the pools' threads.
// An environment rather than a static initialiser: a start that runs no test (listing
// them, or a filter that selects none) does no work.
class ThreadTestsWarmUp : public testing::Environment
{
public:
    void SetUp() override
    {
        TranslateText("warm-up");
        std::thread([] {}).join();
    }
};

inline testing::Environment* const kThreadTestsWarmUp = testing::AddGlobalTestEnvironment(new ThreadTestsWarmUp);

// The kernel's names of this process's threads (/proc/self/task/*/comm).
inline std::multiset<std::string> ThreadNamesOfProcess()
{
    std::multiset<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names.insert(name);
    }
    return names;
}

// The threads of this process that run a worker of the pool named poolName, as far as the
// kernel's cut names tell.
inline int CountWorkersOf(const std::string& poolName)
{
    const std::string prefix = platform::CutUtf8(poolName + " (#", platform::kThreadNameBytes);
    int count = 0;
    for (const std::string& name : ThreadNamesOfProcess())
        count += name.rfind(prefix, 0) == 0;
    return count;
}

// Whether the thread has begun to end (PF_EXITING among the flags, the ninth field of its
// /proc stat line). A joined thread is still listed for a moment after its join returns: the
// kernel clears the id that join waits for before it removes the task, but after it sets
// this flag. A task gone meanwhile has ended too.
inline bool IsEnding(const std::filesystem::path& task)
{
    constexpr unsigned long kExiting = 0x4;
    std::ifstream stat(task / "stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const std::size_t nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos)
        return true;
    std::istringstream fields(line.substr(nameEnd + 1));
    std::string skipped; // state, parent, group, session, terminal, its foreground group
    for (int field = 3; field < 9; ++field)
        fields >> skipped;
    unsigned long flags = 0;
    if (!(fields >> flags))
        return true;
    return (flags & kExiting) != 0;
}

// The threads of this process that have not begun to end.
inline int CountThreadsOfProcess()
{
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        if (!IsEnding(task.path()))
            ++count;
    return count;
}
