// The batch builder's one-worker pool: runs the folder scan as a background job and hands its
// projects, percent and outcome to the engine on the GUI thread through posted events.
#include "TorxBatchBuilderThreadPool.h"

#include "TorxBatchFolderScan.h"
#include "TvkException.h"
#include "TvkJobFailure.h"

#include <wx/app.h>

#include <algorithm>

wxDEFINE_EVENT(orxEVT_BATCHBUILDER_NOTIFY, wxThreadEvent);

TorxBatchBuilderThreadPool::TorxBatchBuilderThreadPool(wxEvtHandler* owner) : m_Owner(owner)
{
    SetThreadCount(1);
    SetPoolName("BatchBuilder");
}

TorxBatchBuilderThreadPool::~TorxBatchBuilderThreadPool()
{
    StopThreads();
}

void TorxBatchBuilderThreadPool::StartJob(const TorxBatchFinderSettings& settings)
{
    {
        std::scoped_lock poolLock(m_PoolLock);
        std::scoped_lock lock(m_Lock);
        if (m_JobActive)
            ThrowAssertionFailure("!IsRunning()", __FILE__, __LINE__);
        m_JobActive = true;
        m_JobPending = true;
        m_StopRequested = false;
        m_Settings = settings;
        m_Settings.numImagesPerProject = std::max(m_Settings.numImagesPerProject, 1);
    }
    WakeAllThreads();
}

void TorxBatchBuilderThreadPool::RequestStop()
{
    {
        std::scoped_lock lock(m_Lock);
        m_StopRequested = true;
    }
    AbortRunningJobs();
}

void TorxBatchBuilderThreadPool::WaitUntilDone()
{
    m_Done.acquire();
    m_Done.release();
}

void TorxBatchBuilderThreadPool::ForgetDone()
{
    while (m_Done.try_acquire())
    {
    }
}

void TorxBatchBuilderThreadPool::GetNextJob(int& job, bool* noMoreJobs)
{
    *noMoreJobs = !m_JobPending;
    if (m_JobPending)
        job = 0;
    m_JobPending = false;
}

void TorxBatchBuilderThreadPool::DoJob(const int&, TvkMultiLevelProgress* progress)
{
    progress->SetPercentCallback(&OnProgress, this);
    TvkJobOutcome outcome;
    try
    {
        {
            // A stop that came before the worker was busy found no job to abort.
            std::scoped_lock lock(m_Lock);
            if (m_StopRequested)
                throw TvkAbort();
        }
        TorxFolderScanState scan;
        ScanSourceFolder(progress, m_Settings, m_Found, m_Settings.sourceFolder, 0, m_Lock, scan);
        // The other images are proposed; the job ends with the refusals as its failure.
        if (!scan.refusals.empty())
            throw TvkException(scan.refusals);
    }
    catch (...)
    {
        outcome = DescribeJobFailure(std::current_exception());
    }
    // A failed or cancelled job hands over what it found too, before its end is reported.
    PostIfProjectsFound();
    {
        std::scoped_lock lock(m_Lock);
        m_Aborted = outcome.aborted;
        m_Failed = !outcome.aborted && !outcome.error.empty();
        m_Message.Set(outcome.error);
        m_JobActive = false;
    }
    // Released before the end is posted: once the end is handled, the next start forgets
    // this release, so it cannot satisfy a wait for the next job.
    m_Done.release();
    PostNotify(1);
}

void TorxBatchBuilderThreadPool::OnProgress(void* data, TvkMultiLevelProgress*, int percent)
{
    auto* pool = static_cast<TorxBatchBuilderThreadPool*>(data);
    {
        std::scoped_lock lock(pool->m_Lock);
        pool->m_Percent = percent;
    }
    pool->PostIfProjectsFound();
}

void TorxBatchBuilderThreadPool::PostIfProjectsFound()
{
    bool any;
    {
        std::scoped_lock lock(m_Lock);
        any = m_Found.NumElements() > 0;
    }
    if (any)
        PostNotify(0);
}

void TorxBatchBuilderThreadPool::PostNotify(int value)
{
    if (!wxTheApp)
        return;
    if (value == 0)
    {
        std::scoped_lock lock(m_Lock);
        if (m_NotifyPending)
            return;
        m_NotifyPending = true;
    }
    auto* event = new wxThreadEvent(orxEVT_BATCHBUILDER_NOTIFY);
    event->SetInt(value);
    wxQueueEvent(m_Owner, event);
}

void TorxBatchBuilderThreadPool::TakeProjects(TorxBatchBuilderProjects& target)
{
    std::vector<TorxBatchBuilderProjects::Item> taken;
    {
        std::scoped_lock lock(m_Lock);
        m_NotifyPending = false;
        for (int i = 0; i < m_Found.NumElements(); ++i)
            taken.push_back(m_Found.Get(i));
        m_Found.Remove(0, m_Found.NumElements());
    }
    // Outside the lock: the observers of the proposals may ask the pool for its state.
    target.InsertRange(target.NumElements(), taken);
}

void TorxBatchBuilderThreadPool::GetResult(bool& aborted, bool& failed, wxString& message)
{
    std::scoped_lock lock(m_Lock);
    aborted = m_Aborted;
    failed = m_Failed;
    message = m_Message.Get();
}

int TorxBatchBuilderThreadPool::GetPercent()
{
    std::scoped_lock lock(m_Lock);
    return m_Percent;
}
