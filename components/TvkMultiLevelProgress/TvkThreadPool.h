// Worker pools: jobs handed to worker threads, their progress folded into the caller's, the first failure rethrown.
#pragma once

#include "TvkMultiLevelProgress.h"
#include "TvkThreadPoolThread.h"

#include <wx/string.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <semaphore>
#include <vector>

// The system's processors that this process may run on (its affinity set), at least 1.
int GetNumberOfProcessors();
// A worker count as the settings give it: requested when positive, else one per processor.
int ResolveThreadCount(int requested);
// Replaces the count (tests); null restores the affinity count.
void SetProcessorCounter(int (*counter)());

// What the worker threads see of a pool, and every operation that does not depend on
// the job type.
//
// Foreground pools call Run: workers exist only while it runs. Background pools call
// CreateThreads once and WakeAllThreads whenever work is queued. A pool whose workers
// may be busy when it is destroyed must call StopThreads in its own destructor: by the
// time this destructor runs, the subclass's jobs can no longer be called.
class TvkThreadPoolBase
{
public:
    TvkThreadPoolBase();
    TvkThreadPoolBase(const TvkThreadPoolBase&) = delete;
    TvkThreadPoolBase& operator=(const TvkThreadPoolBase&) = delete;
    virtual ~TvkThreadPoolBase();

    // A worker reports the end of its job (none before its first) and asks for the next.
    virtual void JobFinished(TvkThreadPoolThread* worker, bool aborted, const wxString& error, bool* noMoreJobs,
                             bool stopRequested) = 0;
    virtual void RunJob(TvkThreadPoolThread* worker, TvkMultiLevelProgress* progress) = 0;

    // Runs every job on the workers and returns when all are done. Rethrows the first
    // job error, else TvkAbort when a job was aborted or the caller cancelled; the
    // workers have ended by then.
    void Run(TvkMultiLevelProgress* progress);

    void CheckNotRunning() const;
    // Brings the workers to the thread count (0 or less: one per processor).
    void CreateThreads();
    void CreateThreads(int count);
    void NameThreads();
    void WakeAllThreads();
    // Asks every worker to end, aborting its job, without waiting for it; StopThreads then
    // waits. An owner of several pools asks them all first, so that their workers end side
    // by side instead of one pool after the other.
    void RequestStop();
    void StopThreads();
    // Aborts the job of every busy worker at its next check.
    void AbortRunningJobs();
    // 100 per finished job plus the percent of each running one, over the jobs expected.
    double GetTotalProgress();

    // "1, 2 和 3".
    static wxString FormatIntegerList(const std::vector<int>& numbers);

    // Handed to every job's progress object; the flag must outlive its use.
    void SetPauseFlag(const std::atomic<bool>* pauseFlag) { m_PauseFlag = pauseFlag; }
    const std::atomic<bool>* GetPauseFlag() const { return m_PauseFlag; }
    void SetThreadCount(int count) { m_ThreadCount = count; }
    int GetThreadCount() const { return m_ThreadCount; }
    // The jobs expected (0 when unknown in advance).
    void SetJobCount(int count);
    int GetJobCount();
    bool IsRunning() const { return m_Running; }
    int GetNumberOfThreads();
    wxString GetThreadName(int index);
    const wxString& GetPoolName() const { return m_PoolName; }

protected:
    // Stores the name and renames the workers when it differs.
    void SetPoolName(const wxString& name);
    virtual void ResetJobs() {}
    // On the calling thread of Run while it waits: the status text of the running jobs.
    virtual void ShowStatusText(TvkMultiLevelProgress* progress, int& lastActive, int& lastFinished) = 0;

    // Under the pool lock: the worker's index leaves the active list; a failure is
    // recorded. Returns whether the job succeeded, so that another may be handed out.
    bool RecordJobEnd(int index, bool aborted, const wxString& error, bool stopRequested);
    // Under the pool lock: a handed-out job makes the worker active; otherwise, once no
    // job runs any more, the run is done.
    void RecordHandOut(int index, bool handedOut);
    // Under the pool lock: the first error is kept and running jobs are aborted.
    void RecordFailure(const TvkJobOutcome& failure);
    void CheckNoJobIsActive(int line);

    // Sets the running flag for its lifetime.
    class RunningScope
    {
    public:
        explicit RunningScope(TvkThreadPoolBase& pool) : m_Pool(pool) { m_Pool.m_Running = true; }
        ~RunningScope() { m_Pool.m_Running = false; }
        RunningScope(const RunningScope&) = delete;
        RunningScope& operator=(const RunningScope&) = delete;

    private:
        TvkThreadPoolBase& m_Pool;
    };

    // Guards the job slots and the fields marked below. Re-entrant: a failing job's
    // report aborts the others while it holds the lock.
    std::recursive_mutex m_PoolLock;
    std::vector<int> m_ActiveThreadIndexes; // pool lock
    int m_FinishedJobs = 0;                 // pool lock

private:
    void WaitForWorkers(TvkMultiLevelProgress* progress);
    // "<pool name> (#<index>)".
    wxString GetWorkerName(int index) const;
    void ThrowFirstFailure();
    void DrainDoneSemaphore();
    // Asks the workers to stop, waits for them and deletes them.
    static void EndWorkers(std::vector<std::unique_ptr<TvkThreadPoolThread>> workers);

    int m_ThreadCount = -1;
    int m_JobCount = 0;                 // pool lock
    bool m_Aborted = false;             // pool lock
    wxString m_FirstError;              // pool lock
    std::atomic<bool> m_Running{false}; // read by workers
    std::counting_semaphore<> m_Done{0};
    std::vector<std::unique_ptr<TvkThreadPoolThread>> m_Workers; // changed under the pool lock
    wxString m_PoolName;
    std::atomic<const std::atomic<bool>*> m_PauseFlag{nullptr};
};

// A pool over jobs of type T. Subclasses hand out jobs with GetNextJob (called under
// the pool lock) and do them in DoJob (called outside it, on a worker).
template <class T>
class TvkThreadPool : public TvkThreadPoolBase
{
public:
    ~TvkThreadPool() override { StopThreads(); }

    void JobFinished(TvkThreadPoolThread* worker, bool aborted, const wxString& error, bool* noMoreJobs,
                     bool stopRequested) override;
    void RunJob(TvkThreadPoolThread* worker, TvkMultiLevelProgress* progress) override;
    virtual void DoJob(const T& job, TvkMultiLevelProgress* progress) = 0;
    virtual void GetStatusText(wxString& text, const std::vector<T>& runningJobs)
    {
        (void)runningJobs;
        text.clear();
    }
    // Sets *noMoreJobs in every case; job is stored only when one is handed out.
    virtual void GetNextJob(T& job, bool* noMoreJobs) = 0;

    // The jobs of the running workers, in hand-out order.
    void GetActiveJobs(std::vector<T>& jobs);
    // Every job one after the other on the calling thread, for callers that must not
    // start threads. Job failures pass unchanged.
    void RunInCallingThread(TvkMultiLevelProgress* progress);

protected:
    void ShowStatusText(TvkMultiLevelProgress* progress, int& lastActive, int& lastFinished) override;

private:
    std::vector<T> m_JobSlots; // pool lock; indexed by worker index
};

// Hands out the job numbers 0 to job count - 1 in order.
class TvkSequentialThreadPool : public TvkThreadPool<int>
{
public:
    void GetNextJob(int& job, bool* noMoreJobs) override;
    void ResetJobs() override
    {
        std::scoped_lock lock(m_PoolLock);
        m_NextJob = 0;
    }

private:
    int m_NextJob = 0; // pool lock
};

template <class T>
void TvkThreadPool<T>::JobFinished(TvkThreadPoolThread* worker, bool aborted, const wxString& error,
                                   bool* noMoreJobs, bool stopRequested)
{
    std::scoped_lock lock(m_PoolLock);
    const int index = worker->GetIndex();
    *noMoreJobs = true;
    T job{};
    if (RecordJobEnd(index, aborted, error, stopRequested))
    {
        try
        {
            GetNextJob(job, noMoreJobs);
        }
        catch (...)
        {
            // Escaping here would end the worker thread, and with it the process.
            *noMoreJobs = true;
            RecordFailure(DescribeJobFailure(std::current_exception()));
        }
    }
    if (!*noMoreJobs)
    {
        if (m_JobSlots.size() <= static_cast<std::size_t>(index))
            m_JobSlots.resize(index + 1);
        m_JobSlots[index] = job;
    }
    RecordHandOut(index, !*noMoreJobs);
}

template <class T>
void TvkThreadPool<T>::RunJob(TvkThreadPoolThread* worker, TvkMultiLevelProgress* progress)
{
    T job;
    {
        std::scoped_lock lock(m_PoolLock);
        job = m_JobSlots[worker->GetIndex()];
    }
    DoJob(job, progress);
}

template <class T>
void TvkThreadPool<T>::GetActiveJobs(std::vector<T>& jobs)
{
    std::scoped_lock lock(m_PoolLock);
    jobs.clear();
    for (int index : m_ActiveThreadIndexes)
        jobs.push_back(m_JobSlots[index]);
}

template <class T>
void TvkThreadPool<T>::ShowStatusText(TvkMultiLevelProgress* progress, int& lastActive, int& lastFinished)
{
    std::vector<T> running;
    {
        std::scoped_lock lock(m_PoolLock);
        const int active = static_cast<int>(m_ActiveThreadIndexes.size());
        if (active == lastActive && m_FinishedJobs == lastFinished)
            return;
        lastActive = active;
        lastFinished = m_FinishedJobs;
        for (int index : m_ActiveThreadIndexes)
            running.push_back(m_JobSlots[index]);
    }
    wxString text;
    GetStatusText(text, running);
    if (!text.empty())
        progress->SetText(text);
}

template <class T>
void TvkThreadPool<T>::RunInCallingThread(TvkMultiLevelProgress* progress)
{
    CheckNotRunning();
    SetPauseFlag(progress ? progress->GetPauseFlag() : nullptr);
    try
    {
        ResetJobs();
        CheckNoJobIsActive(304);
        TvkProgressLevelScope level(progress, 0);
        RunningScope running(*this);
        for (int i = 1;; ++i)
        {
            if (progress)
                progress->StepTo(i * 100.0 / std::max(GetJobCount(), i));
            T job{};
            bool noMoreJobs = false;
            {
                std::scoped_lock lock(m_PoolLock);
                GetNextJob(job, &noMoreJobs);
            }
            if (noMoreJobs)
                break;
            wxString text;
            GetStatusText(text, std::vector<T>{job});
            if (progress && !text.empty())
                progress->SetText(text);
            DoJob(job, progress);
        }
    }
    catch (...)
    {
        SetPauseFlag(nullptr);
        throw;
    }
    SetPauseFlag(nullptr);
}
