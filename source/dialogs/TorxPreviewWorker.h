// The worker of the preview dialogs: one background run at a time that renders a preview bitmap,
// its hand-over through the done and release semaphores, its percent, and when a new run may start.
#pragma once

#include "TvkMemBitmap.h"
#include "TvkMultiLevelProgress.h"

#include <wx/string.h>

#include <functional>
#include <optional>

class TorxPreviewThread;

// The percent callback of a worker's progress: stores the percent under the worker's lock.
void StoreThreadPercent(void* userData, TvkMultiLevelProgress* progress, int percent);

// Owned by a preview dialog and driven from its GUI thread only. The work runs on a thread of
// its own with a progress object of its own and never touches a window; everything it reads
// belongs to it until the dialog has collected the run (Tick) or stopped it (AbortAndWait, Stop).
//
// A dialog's jobs in the modal progress window hold a JobScope: while one lives no run starts,
// neither from a settings change nor from the timer, because the job is using what the worker
// would use. A start refused for that reason is made by the first tick after the job.
class TorxPreviewWorker
{
public:
    // Fills the result from the inputs the dialog prepared; any exception ends the run without
    // result and without message.
    using Work = std::function<void(TvkMultiLevelProgress& progress, TvkMemBitmap& result)>;

    // What a timer tick found.
    struct Tick
    {
        // A finished run was taken; the dialog updates its controls.
        bool collected = false;
        // The bitmap of a successful run, which the dialog shows.
        std::optional<TvkMemBitmap> result;
        // The dialog starts its next run: settings changed meanwhile, or a start was refused
        // during a job.
        bool startNext = false;
        // While a run goes on: its percent, 0 to 100; otherwise -1.
        int percent = -1;
    };

    // Keeps runs from starting while it lives; jobs may nest.
    class JobScope
    {
    public:
        explicit JobScope(TorxPreviewWorker& worker);
        ~JobScope();
        JobScope(const JobScope&) = delete;
        JobScope& operator=(const JobScope&) = delete;

    private:
        TorxPreviewWorker& m_Worker;
    };

    // threadName names the threads for debuggers.
    explicit TorxPreviewWorker(const char* threadName);
    // Stops a run and waits for its thread.
    ~TorxPreviewWorker();
    TorxPreviewWorker(const TorxPreviewWorker&) = delete;
    TorxPreviewWorker& operator=(const TorxPreviewWorker&) = delete;

    bool IsRunning() const { return m_Thread != nullptr; }
    bool IsJobRunning() const { return m_Jobs > 0; }
    // The settings changed since the last run was started (initially true).
    bool IsDirty() const { return m_Dirty; }
    // A preview has been shown.
    bool HasResult() const { return m_HasResult; }
    // After the dialog showed a preview of its own making.
    void SetHasResult() { m_HasResult = true; }

    // A setting changed: dirty; a run is aborted once a preview is visible (the tick that
    // collects it starts the next), while before the first preview it is left to finish.
    // Returns true when no run goes on, so that the dialog may start one.
    bool OnSettingsChanged();
    // Whether the dialog may start a run now: none goes on and no job runs. A start refused
    // because of a job is remembered for the first tick after it.
    bool MayStart();
    // Clears dirty and starts work on a new thread. Only after MayStart. Throws TvkException
    // "未能创建线程" or "未能运行线程" when the system thread cannot be had; nothing runs then.
    void Start(Work work);
    // One timer tick: collects a finished run or reads the percent of the running one.
    Tick OnTimer();
    // Ends a running run early and waits until it stopped; the next tick still collects it,
    // without result even when it had finished, and the settings are dirty again. For jobs that
    // replace the worker's inputs.
    void AbortAndWait();
    // Ends a running run and waits for its thread; nothing is left to collect.
    void Stop();

    // Runs started so far.
    int GetRunCount() const { return m_Runs; }

private:
    TorxPreviewThread* m_Thread = nullptr;
    const char* m_ThreadName;
    int m_Jobs = 0;
    int m_Runs = 0;
    bool m_Dirty = true;
    bool m_HasResult = false;
    bool m_StartDeferred = false;
};

// Makes the next thread creation (create) or thread start (run) fail, for tests of the
// failure messages; both false in the program.
void SetPreviewWorkerFailure(bool create, bool run);
// Preview threads of every worker whose body has begun and not yet returned; for tests of what
// closing a dialog waits for.
int GetLivePreviewThreadCount();
