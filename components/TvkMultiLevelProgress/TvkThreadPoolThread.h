// One worker thread of a pool: its wake and stop handshake, its own progress object and job loop.
#pragma once

#include "TvkJobFailure.h"
#include "TvkMultiLevelProgress.h"
#include "TvkParkedThreads.h"

#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <semaphore>

class TvkThreadPoolBase;


class TvkThreadPoolThread
{
public:
    // Starts the worker on a parked system thread (a new one when none is parked), which takes
    // the name when it runs and then waits until it is woken. Returns without waiting for it,
    // so that a pool starts its workers side by side.
    TvkThreadPoolThread(TvkThreadPoolBase* pool, int index, const wxString& name);
    // Stops and waits for a worker that is still running.
    ~TvkThreadPoolThread();
    TvkThreadPoolThread(const TvkThreadPoolThread&) = delete;
    TvkThreadPoolThread& operator=(const TvkThreadPoolThread&) = delete;

    // Lets the worker ask the pool for jobs until none is left.
    void Wake();
    // Sets the abort flag of the running job's progress object, if a job runs.
    void AbortJob();
    // Aborts the running job and lets the worker end once it is woken.
    void RequestStop();
    // Waits for the stopped worker to end (RequestStop first); its system thread parks.
    void Shutdown();
    // Returns once the system thread runs under its name; called at most once.
    void WaitUntilStarted();

    double GetPercent();
    int GetIndex();
    // Also names the system thread, cut to what the system keeps.
    void SetName(const wxString& name);
    wxString GetName();

private:
    void Entry();
    // One pass from the first job request until no job is left.
    void RunJobsUntilNoneIsLeft();
    TvkJobOutcome RunOneJob();
    static void OnProgress(void* self, TvkMultiLevelProgress* progress, int percent);

    const int m_Index;
    TvkThreadPoolBase* m_Pool;
    // Posted once the system thread has named itself.
    std::binary_semaphore m_Started{0};
    // The kernel's id while the system thread runs its loop, 0 before and after: a name given
    // later reaches the thread by it, and an ended thread's id may already be another's.
    std::int64_t m_SystemThreadId = 0;
    std::counting_semaphore<> m_Run{0};
    // Re-entrant: the progress callback takes it on the worker's own thread.
    std::recursive_mutex m_Lock;
    bool m_StopRequested = false;
    std::unique_ptr<TvkMultiLevelProgress> m_Progress;
    double m_Percent = 0;
    wxString m_Name;
    bool m_Busy = false;
    TvkParkedThreads::Run m_Body;
};
