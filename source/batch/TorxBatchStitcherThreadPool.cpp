// The batch stitcher's pool: one worker that runs one batch job at a time away from the GUI
// thread and reports its messages and its end to the owner through posted events.
#include "TorxBatchStitcherThreadPool.h"

#include "TvkException.h"
#include "TvkJobFailure.h"

#include <wx/app.h>

wxDEFINE_EVENT(orxEVT_BATCHSTITCHER_MESSAGE, wxThreadEvent);
wxDEFINE_EVENT(orxEVT_BATCHSTITCHER_JOBDONE, wxThreadEvent);

TorxBatchStitcherThreadPool::TorxBatchStitcherThreadPool(wxEvtHandler* owner, TorxDataUnit& dataUnit)
    : m_Owner(owner)
{
    SetPoolName("BatchStitcher");
    m_Context.Init(dataUnit);
    m_Context.SetMessageCallback(&PostJobMessage, this);
    m_JobBody = [this](TvkMultiLevelProgress& progress, const wxString& projectFile) {
        m_Context.StitchBatchJob(progress, projectFile, wxString());
    };
    CreateThreads(1);
    NameThreads();
}

TorxBatchStitcherThreadPool::~TorxBatchStitcherThreadPool()
{
    // The worker may be inside a job that uses the context and the members below.
    StopThreads();
}

void TorxBatchStitcherThreadPool::StartJob(const wxString& projectFile)
{
    {
        std::scoped_lock lock(m_Lock);
        if (m_Running)
            ThrowAssertionFailure("!m_Running", __FILE__, __LINE__);
        if (projectFile.IsEmpty())
            ThrowAssertionFailure("!projectfile.IsEmpty()", __FILE__, __LINE__);
        m_PendingProjectFile.Set(projectFile);
        m_AbortRequested = false;
        m_Aborted = false;
        m_Failed = false;
        m_ErrorText.Set(wxString());
        m_ProgressText.Set(wxString());
    }
    {
        std::scoped_lock lock(m_PoolLock);
        m_FinishedJobs = 0;
    }
    WakeAllThreads();
}

void TorxBatchStitcherThreadPool::AbortJob()
{
    {
        std::scoped_lock lock(m_Lock);
        m_AbortRequested = true;
    }
    // Reaches only a worker that is busy already; the flag above stops a job not yet begun.
    AbortRunningJobs();
}

void TorxBatchStitcherThreadPool::GetResult(bool& failed, bool& aborted, wxString& message)
{
    std::scoped_lock lock(m_Lock);
    if (m_Running)
        ThrowAssertionFailure("!m_Running", __FILE__, __LINE__);
    failed = m_Failed;
    aborted = m_Aborted;
    message = m_ErrorText.Get();
}

wxString TorxBatchStitcherThreadPool::GetProgressText()
{
    std::scoped_lock lock(m_Lock);
    return m_ProgressText.Get();
}

void TorxBatchStitcherThreadPool::SetJobBody(JobBody body)
{
    std::scoped_lock lock(m_Lock);
    m_JobBody = std::move(body);
}

void TorxBatchStitcherThreadPool::JobFinished(TvkThreadPoolThread* worker, bool aborted, const wxString& error,
                                              bool* noMoreJobs, bool stopRequested)
{
    {
        // A job whose first abort check threw (a cancellation left over from the job before,
        // or one that came between hand-out and start) never reached DoJob: its end is
        // reported here, or the owner would wait for it for ever. The worker asks for no
        // job after an aborted one, so this cannot wait for the next hand-out.
        std::scoped_lock lock(m_Lock);
        if (m_Running)
            FinishJob(true, wxString());
    }
    TvkThreadPool<wxString>::JobFinished(worker, aborted, error, noMoreJobs, stopRequested);
}

void TorxBatchStitcherThreadPool::GetNextJob(wxString& job, bool* noMoreJobs)
{
    std::scoped_lock lock(m_Lock);
    *noMoreJobs = m_PendingProjectFile.Equals(wxString());
    if (*noMoreJobs)
        return;
    job = m_PendingProjectFile.Get();
    m_PendingProjectFile.Set(wxString());
    m_Running = true;
    // The job before was counted as finished after its end reached the owner, maybe after
    // StartJob: only this job's own progress counts.
    m_FinishedJobs = 0;
}

void TorxBatchStitcherThreadPool::DoJob(const wxString& job, TvkMultiLevelProgress* progress)
{
    JobBody body;
    bool abortRequested;
    {
        std::scoped_lock lock(m_Lock);
        body = m_JobBody;
        abortRequested = m_AbortRequested;
    }
    progress->SetTextCallback(&OnProgressText, this);
    TvkJobOutcome outcome;
    try
    {
        if (abortRequested)
            throw TvkAbort();
        body(*progress, job);
    }
    catch (...)
    {
        outcome = DescribeJobFailure(std::current_exception());
    }
    progress->SetTextCallback(nullptr, nullptr);
    std::scoped_lock lock(m_Lock);
    FinishJob(outcome.aborted, outcome.error);
}

void TorxBatchStitcherThreadPool::FinishJob(bool aborted, const wxString& error)
{
    m_Aborted = aborted;
    m_Failed = !error.empty();
    m_Running = false;
    m_ErrorText.Set(error);
    wxThreadEvent event(orxEVT_BATCHSTITCHER_JOBDONE);
    Post(event);
}

void TorxBatchStitcherThreadPool::PostJobMessage(void* pool, const wxString& text, bool isWarning)
{
    wxThreadEvent event(orxEVT_BATCHSTITCHER_MESSAGE);
    event.SetString(text);
    event.SetInt(isWarning ? 1 : 0);
    static_cast<TorxBatchStitcherThreadPool*>(pool)->Post(event);
}

void TorxBatchStitcherThreadPool::OnProgressText(void* pool, TvkMultiLevelProgress*, const wxString* text, int)
{
    auto* self = static_cast<TorxBatchStitcherThreadPool*>(pool);
    std::scoped_lock lock(self->m_Lock);
    self->m_ProgressText.Set(*text);
}

// Events are queued only while an application runs its event system.
void TorxBatchStitcherThreadPool::Post(wxThreadEvent& event)
{
    if (wxTheApp)
        wxQueueEvent(m_Owner, event.Clone());
}
