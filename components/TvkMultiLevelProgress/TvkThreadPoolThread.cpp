// One worker thread of a pool: its wake and stop handshake, its own progress object and job loop.
#include "TvkThreadPoolThread.h"

#include "PosixThreads.h"
#include "TbqSystemUtilities.h"
#include "TvkException.h"
#include "TvkThreadPool.h"
#include "TvkTranslation.h"
#include "TvkWorkerLogTarget.h"

#include <wx/log.h>

#include <system_error>

TvkThreadPoolThread::TvkThreadPoolThread(TvkThreadPoolBase* pool, int index, const wxString& name)
    : m_Index(index), m_Pool(pool), m_Progress(std::make_unique<TvkMultiLevelProgress>()), m_Name(name)
{
    m_Progress->SetPumpMessages(false);
    m_Progress->SetPercentCallback(&OnProgress, this);
    try
    {
        m_Body = TvkParkedThreads::Shared().Start([this] { Entry(); });
    }
    catch (const std::system_error&)
    {
        throw TvkException(TranslateText(wxString::FromUTF8("未能创建线程")));
    }
}

TvkThreadPoolThread::~TvkThreadPoolThread()
{
    if (m_Body.IsPending())
    {
        RequestStop();
        Shutdown();
    }
}

void TvkThreadPoolThread::Wake()
{
    m_Run.release();
}

void TvkThreadPoolThread::AbortJob()
{
    std::scoped_lock lock(m_Lock);
    if (m_Busy)
        m_Progress->Abort();
}

void TvkThreadPoolThread::RequestStop()
{
    {
        std::scoped_lock lock(m_Lock);
        m_StopRequested = true;
    }
    AbortJob();
    Wake();
}

void TvkThreadPoolThread::Shutdown()
{
    m_Body.Wait();
}

void TvkThreadPoolThread::WaitUntilStarted()
{
    m_Started.acquire();
}

double TvkThreadPoolThread::GetPercent()
{
    std::scoped_lock lock(m_Lock);
    return m_Percent;
}

int TvkThreadPoolThread::GetIndex()
{
    return m_Index;
}

void TvkThreadPoolThread::SetName(const wxString& name)
{
    std::scoped_lock lock(m_Lock);
    if (name == m_Name)
        return;
    m_Name = name;
    // A thread that has not started names itself when it does.
    if (m_SystemThreadId != 0)
        SetDebuggerThreadName(m_SystemThreadId, m_Name);
}

wxString TvkThreadPoolThread::GetName()
{
    std::scoped_lock lock(m_Lock);
    return m_Name;
}

void TvkThreadPoolThread::OnProgress(void* self, TvkMultiLevelProgress*, int percent)
{
    auto* worker = static_cast<TvkThreadPoolThread*>(self);
    std::scoped_lock lock(worker->m_Lock);
    // A stopping worker's progress no longer counts.
    if (!worker->m_StopRequested)
        worker->m_Percent = percent;
}

void TvkThreadPoolThread::Entry()
{
    {
        std::scoped_lock lock(m_Lock);
        m_SystemThreadId = platform::CurrentThreadId();
        if (!m_Name.empty())
            SetDebuggerThreadName(kCallingThread, m_Name);
    }
    m_Started.release();
    wxLog* const logTarget = GetWorkerLogTarget();
    if (logTarget)
        wxLog::SetThreadActiveTarget(logTarget);
    for (;;)
    {
        m_Run.acquire();
        std::unique_lock lock(m_Lock);
        if (m_StopRequested)
        {
            m_Progress.reset();
            break;
        }
        lock.unlock();
        RunJobsUntilNoneIsLeft();
    }
    if (logTarget)
        wxLog::SetThreadActiveTarget(nullptr);
    std::scoped_lock lock(m_Lock);
    m_SystemThreadId = 0;
}

void TvkThreadPoolThread::RunJobsUntilNoneIsLeft()
{
    bool noMoreJobs = false;
    m_Pool->JobFinished(this, false, wxString(), &noMoreJobs, false);
    while (!noMoreJobs)
    {
        bool stopRequested;
        {
            std::scoped_lock lock(m_Lock);
            m_Progress->SetPauseFlag(m_Pool->GetPauseFlag());
            m_Percent = 0;
            stopRequested = m_StopRequested;
            m_Busy = true;
            // A stop asked for while no job ran found nothing to abort: this job ends at its
            // first check instead of running to its end.
            if (stopRequested)
                m_Progress->Abort();
        }
        const TvkJobOutcome outcome = RunOneJob();
        {
            std::scoped_lock lock(m_Lock);
            m_Busy = false;
            m_Progress->SetPauseFlag(nullptr);
            // An abort that arrived after the job's last check is consumed here when its
            // check is due, so that it does not cancel the next job.
            try
            {
                m_Progress->CheckAbort();
            }
            catch (const TvkAbort&)
            {
            }
        }
        m_Pool->JobFinished(this, outcome.aborted, outcome.error, &noMoreJobs, stopRequested);
    }
}

TvkJobOutcome TvkThreadPoolThread::RunOneJob()
{
    try
    {
        m_Progress->CheckAbort();
        m_Pool->RunJob(this, m_Progress.get());
        m_Progress->CheckAbort();
        return TvkJobOutcome();
    }
    catch (...)
    {
        return DescribeJobFailure(std::current_exception());
    }
}
