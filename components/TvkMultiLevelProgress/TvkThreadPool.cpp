// Worker pools: jobs handed to worker threads, their progress folded into the caller's, the first failure rethrown.
#include "TvkThreadPool.h"

#include "TvkException.h"
#include "TvkTranslation.h"

#include <sched.h>

#include <chrono>
#include <thread>

namespace
{
// Counts the processors this process may run on rather than those installed, so a process pinned
// to 2 of 16 processors gets 2. CPU_COUNT counts the set bits of the affinity mask.
int CountAffinityProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // Machines with more processors than a cpu_set_t holds fail the call.
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return static_cast<int>(std::thread::hardware_concurrency());
    return CPU_COUNT(&set);
}

std::atomic<int (*)()> g_ProcessorCounter{&CountAffinityProcessors};

// The longest gap between two progress updates in WaitForWorkers. It doesn't delay the end of a
// run, since a post of m_Done ends the timed wait at once.
constexpr auto kWaitStep = std::chrono::milliseconds(5);
}

int GetNumberOfProcessors()
{
    // hardware_concurrency may return 0 when the count is unknown, and a pool with no workers
    // would never finish, so the result is at least 1.
    return std::max(g_ProcessorCounter.load()(), 1);
}

int ResolveThreadCount(int requested)
{
    return requested > 0 ? requested : GetNumberOfProcessors();
}

void SetProcessorCounter(int (*counter)())
{
    g_ProcessorCounter = counter ? counter : &CountAffinityProcessors;
}

TvkThreadPoolBase::TvkThreadPoolBase() = default;

TvkThreadPoolBase::~TvkThreadPoolBase()
{
    StopThreads();
}

// Runs one batch from start to end on the calling thread: creates the workers, clears the results
// of the last batch, wakes the workers, waits for them and then rethrows what they recorded. The
// workers are ended on both ways out.
void TvkThreadPoolBase::Run(TvkMultiLevelProgress* progress)
{
    CheckNotRunning();
    CheckNoJobIsActive(215);
    SetPauseFlag(progress ? progress->GetPauseFlag() : nullptr);
    try
    {
        CreateThreads();
        ResetJobs();
        {
            std::scoped_lock lock(m_PoolLock);
            m_FinishedJobs = 0;
            m_Aborted = false;
            m_FirstError.clear();
        }
        // Every worker that finds nothing left posts, so an earlier run can leave posts behind.
        DrainDoneSemaphore();
        {
            // The count of 0 only makes the scope's step 100, which goes unused: WaitForWorkers
            // steps the progress by percentages of its own. With a null progress the scope does
            // nothing.
            TvkProgressLevelScope level(progress, 0);
            RunningScope running(*this);
            WakeAllThreads();
            WaitForWorkers(progress);
        }
        ThrowFirstFailure();
    }
    catch (...)
    {
        StopThreads();
        // The flag belongs to the caller and may be gone after Run, so the pool drops it on
        // failure as well as on success.
        SetPauseFlag(nullptr);
        throw;
    }
    StopThreads();
    SetPauseFlag(nullptr);
}

void TvkThreadPoolBase::WaitForWorkers(TvkMultiLevelProgress* progress)
{
    int lastActive = -1;
    int lastFinished = -1;
    try
    {
        while (!m_Done.try_acquire_for(kWaitStep))
        {
            if (!progress)
                continue;
            // A cancel by the user enters here: StepTo checks for an abort when a report is due
            // and throws TvkAbort, which the handler below passes on to the workers.
            progress->StepTo(GetTotalProgress());
            ShowStatusText(progress, lastActive, lastFinished);
        }
    }
    catch (...)
    {
        // No job may run any more when the exception leaves.
        AbortRunningJobs();
        // The loop ends with its first successful acquire, so an exception from its body means
        // that no post has been taken yet. This wait has no time limit.
        m_Done.acquire();
        throw;
    }
}

void TvkThreadPoolBase::ThrowFirstFailure()
{
    wxString error;
    bool aborted;
    {
        std::scoped_lock lock(m_PoolLock);
        error = m_FirstError;
        aborted = m_Aborted;
    }
    // The text is tested before the abort flag because a failing job aborts the others, which may
    // then record an abort each. The caller should see the cause and not its consequence.
    if (!error.empty())
        throw TvkException(error);
    if (aborted)
        throw TvkAbort();
}

void TvkThreadPoolBase::DrainDoneSemaphore()
{
    while (m_Done.try_acquire())
    {
    }
}

void TvkThreadPoolBase::CheckNotRunning() const
{
    if (m_Running)
        throw TvkException(TranslateText(wxString::FromUTF8("内部错误: 线程已经在运行")));
}

void TvkThreadPoolBase::CheckNoJobIsActive(int line)
{
    std::scoped_lock lock(m_PoolLock);
    if (!(m_ActiveThreadIndexes.size() == 0))
        ThrowAssertionFailure("m_ActiveThreadIndexes.size() == 0", "components\\TvkMultiLevelProgress\\TvkThreadPool",
                              line);
}

void TvkThreadPoolBase::CreateThreads()
{
    CheckNotRunning();
    const int wanted = ResolveThreadCount(m_ThreadCount);
    const int present = GetNumberOfThreads();
    // Only the missing workers are made: with 2 present and 4 wanted, those with index 2 and 3.
    for (int index = present; index < wanted; ++index)
    {
        // A failure leaves the workers made so far in the pool; the destructor ends them.
        auto worker = std::make_unique<TvkThreadPoolThread>(this, index, GetWorkerName(index));
        std::scoped_lock lock(m_PoolLock);
        m_Workers.push_back(std::move(worker));
    }
    {
        // The new workers start side by side; each names itself before it posts its start.
        std::scoped_lock lock(m_PoolLock);
        for (auto i = static_cast<std::size_t>(present); i < m_Workers.size(); ++i)
            m_Workers[i]->WaitUntilStarted();
    }
    std::vector<std::unique_ptr<TvkThreadPoolThread>> surplus;
    {
        std::scoped_lock lock(m_PoolLock);
        // Surplus workers leave from the back, so the remaining ones keep their index as their
        // position in m_Workers, which GetTotalProgress relies on.
        while (static_cast<int>(m_Workers.size()) > wanted)
        {
            surplus.push_back(std::move(m_Workers.back()));
            m_Workers.pop_back();
        }
    }
    EndWorkers(std::move(surplus));
}

void TvkThreadPoolBase::CreateThreads(int count)
{
    SetThreadCount(count);
    CreateThreads();
}

void TvkThreadPoolBase::NameThreads()
{
    std::scoped_lock lock(m_PoolLock);
    for (std::size_t i = 0; i < m_Workers.size(); ++i)
        m_Workers[i]->SetName(GetWorkerName(static_cast<int>(i)));
}

wxString TvkThreadPoolBase::GetWorkerName(int index) const
{
    return wxString::Format("%s (#%d)", m_PoolName, index);
}

void TvkThreadPoolBase::WakeAllThreads()
{
    std::scoped_lock lock(m_PoolLock);
    for (const auto& worker : m_Workers)
        worker->Wake();
}

// Only asks the workers to stop; unlike StopThreads it neither waits for them nor takes them out
// of the pool.
void TvkThreadPoolBase::RequestStop()
{
    // A worker's lock comes after the pool lock, as in AbortRunningJobs.
    std::scoped_lock lock(m_PoolLock);
    for (const auto& worker : m_Workers)
        worker->RequestStop();
}

void TvkThreadPoolBase::StopThreads()
{
    std::vector<std::unique_ptr<TvkThreadPoolThread>> workers;
    {
        std::scoped_lock lock(m_PoolLock);
        // The swap leaves the pool empty, so a second call, such as the destructor's after Run,
        // finds nothing to end.
        workers.swap(m_Workers);
    }
    EndWorkers(std::move(workers));
}

void TvkThreadPoolBase::EndWorkers(std::vector<std::unique_ptr<TvkThreadPoolThread>> workers)
{
    // Outside the pool lock: stopping workers report their last job under it.
    for (const auto& worker : workers)
        worker->RequestStop();
    // A second pass, so that all workers wind down side by side instead of one after the other.
    for (const auto& worker : workers)
        worker->Shutdown();
}

void TvkThreadPoolBase::AbortRunningJobs()
{
    std::scoped_lock lock(m_PoolLock);
    for (const auto& worker : m_Workers)
        worker->AbortJob();
}

// Averages over all jobs, a finished one counting 100. With 4 jobs, 1 finished and two running at
// 50 and 30 percent, the result is (100 + 80) / 4 = 45.
double TvkThreadPoolBase::GetTotalProgress()
{
    std::scoped_lock lock(m_PoolLock);
    double running = 0;
    for (int index : m_ActiveThreadIndexes)
        if (index >= 0 && index < static_cast<int>(m_Workers.size()))
            running += m_Workers[index]->GetPercent();
    const double total = m_FinishedJobs * 100.0 + running;
    // When more jobs have been seen than m_JobCount states, the seen ones are the divisor, which
    // keeps finished jobs from pushing the average above 100.
    const int jobs = std::max(m_JobCount, static_cast<int>(m_ActiveThreadIndexes.size()) + m_FinishedJobs);
    return jobs > 0 ? total / jobs : total;
}

// Joins the numbers with commas and puts the word for "and" before the last: 1, 2, 3 becomes "1, 2
// 和 3" before translation. An empty list gives an empty text.
wxString TvkThreadPoolBase::FormatIntegerList(const std::vector<int>& numbers)
{
    wxString text;
    for (std::size_t i = 0; i < numbers.size(); ++i)
    {
        if (i > 0)
            text += i + 1 == numbers.size() ? TranslateText(wxString::FromUTF8(" 和 ")) : TranslateText(", ");
        text += wxString::Format("%d", numbers[i]);
    }
    return text;
}

void TvkThreadPoolBase::SetJobCount(int count)
{
    std::scoped_lock lock(m_PoolLock);
    m_JobCount = count;
}

int TvkThreadPoolBase::GetJobCount()
{
    std::scoped_lock lock(m_PoolLock);
    return m_JobCount;
}

int TvkThreadPoolBase::GetNumberOfThreads()
{
    std::scoped_lock lock(m_PoolLock);
    return static_cast<int>(m_Workers.size());
}

wxString TvkThreadPoolBase::GetThreadName(int index)
{
    std::scoped_lock lock(m_PoolLock);
    // at throws std::out_of_range for an index without a worker.
    return m_Workers.at(index)->GetName();
}

void TvkThreadPoolBase::SetPoolName(const wxString& name)
{
    if (name == m_PoolName)
        return;
    m_PoolName = name;
    NameThreads();
}

// Takes the worker off the active list and returns true only when its job ended normally. A job
// cut short by a stop request goes down as a failure, even without an error text, and isn't
// counted as finished. Takes no lock itself, though other methods guard these fields with
// m_PoolLock.
bool TvkThreadPoolBase::RecordJobEnd(int index, bool aborted, const wxString& error, bool stopRequested)
{
    const auto active = std::find(m_ActiveThreadIndexes.begin(), m_ActiveThreadIndexes.end(), index);
    const bool wasActive = active != m_ActiveThreadIndexes.end();
    if (wasActive)
        m_ActiveThreadIndexes.erase(active);
    if (aborted || !error.empty() || stopRequested)
    {
        RecordFailure(TvkJobOutcome{aborted, error});
        return false;
    }
    if (wasActive)
        ++m_FinishedJobs;
    return true;
}

void TvkThreadPoolBase::RecordFailure(const TvkJobOutcome& failure)
{
    if (failure.aborted)
        m_Aborted = true;
    // The first text stays; those of later failures are dropped.
    if (m_FirstError.empty())
        m_FirstError = failure.error;
    // A background pool lets its other jobs go on.
    if (m_Running)
        AbortRunningJobs();
}

// Posts m_Done only when a worker gets no job and none is active. If worker 0 finds nothing left
// while worker 1 still works, it stays silent, and worker 1 posts when it asks in turn after its
// job.
void TvkThreadPoolBase::RecordHandOut(int index, bool handedOut)
{
    if (handedOut)
        m_ActiveThreadIndexes.push_back(index);
    else if (m_ActiveThreadIndexes.empty())
        m_Done.release();
}

void TvkSequentialThreadPool::GetNextJob(int& job, bool* noMoreJobs)
{
    *noMoreJobs = m_NextJob >= GetJobCount();
    // Jobs go out in ascending order from m_NextJob: starting at 0 with a count of 3, callers get
    // 0, 1 and 2, and the fourth call leaves job untouched.
    if (!*noMoreJobs)
        job = m_NextJob++;
}
