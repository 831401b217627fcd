// The preview worker: its thread, the hand-over of the result and the rules for starting runs.
#include "TorxPreviewWorker.h"

#include "CrashHandler.h"
#include "TbqSystemUtilities.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <wx/thread.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace
{
std::atomic<bool> g_FailCreate{false};
std::atomic<bool> g_FailRun{false};
std::atomic<int> g_LiveThreads{0};

// Counts a thread's body as live from its start to its return.
class LiveThread
{
public:
    LiveThread() { ++g_LiveThreads; }
    ~LiveThread() { --g_LiveThreads; }
    LiveThread(const LiveThread&) = delete;
    LiveThread& operator=(const LiveThread&) = delete;
};
}

// Joinable rather than detached: the owner waits for the thread's end after the release, so no
// worker outlives its dialog or runs on while the program shuts down.
class TorxPreviewThread : public wxThread
{
public:
    TorxPreviewThread(TorxPreviewWorker::Work work, const char* name)
        : wxThread(wxTHREAD_JOINABLE), m_Work(std::move(work)), m_Name(name)
    {
        m_Progress.SetPumpMessages(false);
        m_Progress.SetPercentCallback(&StoreThreadPercent, this);
    }

    void StorePercent(int percent)
    {
        std::scoped_lock lock(m_PercentLock);
        m_Percent = percent;
    }

    int GetPercent()
    {
        std::scoped_lock lock(m_PercentLock);
        return std::clamp(m_Percent, 0, 100);
    }

    // Written by the worker before it posts done; read by the GUI thread after that.
    std::optional<TvkMemBitmap> m_Result;
    TvkMultiLevelProgress m_Progress;
    wxSemaphore m_Done{0, 0};
    wxSemaphore m_Release{0, 0};
    // Set before Run when the thread must end without doing its work.
    bool m_Cancelled = false;

protected:
    ExitCode Entry() override
    {
        const LiveThread live;
        if (m_Cancelled)
            return 0;
        const platform::ThreadSignalStack signalStack;
        SetDebuggerThreadName(kCallingThread, m_Name);
        try
        {
            TvkMemBitmap bitmap;
            m_Work(m_Progress, bitmap);
            m_Result = std::move(bitmap);
        }
        catch (...)
        {
            // An aborted or failed run just leaves the previous preview standing.
        }
        // Nothing of the dialog's inputs is touched after done: the dialog may reconfigure them.
        m_Work = nullptr;
        m_Done.Post();
        m_Release.Wait();
        return 0;
    }

private:
    TorxPreviewWorker::Work m_Work;
    const char* m_Name;
    // Re-entrant, as the critical section it stands for.
    std::recursive_mutex m_PercentLock;
    int m_Percent = 0;
};

void StoreThreadPercent(void* userData, TvkMultiLevelProgress*, int percent)
{
    static_cast<TorxPreviewThread*>(userData)->StorePercent(percent);
}

void SetPreviewWorkerFailure(bool create, bool run)
{
    g_FailCreate.store(create);
    g_FailRun.store(run);
}

int GetLivePreviewThreadCount()
{
    return g_LiveThreads.load();
}

TorxPreviewWorker::JobScope::JobScope(TorxPreviewWorker& worker) : m_Worker(worker)
{
    ++m_Worker.m_Jobs;
}

TorxPreviewWorker::JobScope::~JobScope()
{
    --m_Worker.m_Jobs;
}

TorxPreviewWorker::TorxPreviewWorker(const char* threadName) : m_ThreadName(threadName) {}

TorxPreviewWorker::~TorxPreviewWorker()
{
    Stop();
}

bool TorxPreviewWorker::OnSettingsChanged()
{
    m_Dirty = true;
    if (!m_Thread)
        return true;
    if (m_HasResult)
        m_Thread->m_Progress.Abort();
    return false;
}

bool TorxPreviewWorker::MayStart()
{
    if (m_Thread)
        return false;
    if (m_Jobs > 0)
    {
        m_StartDeferred = true;
        return false;
    }
    return true;
}

void TorxPreviewWorker::Start(Work work)
{
    TVK_ASSERT(!m_Thread && m_Jobs == 0);
    auto thread = std::make_unique<TorxPreviewThread>(std::move(work), m_ThreadName);
    if (g_FailCreate.exchange(false) || thread->Create() != wxTHREAD_NO_ERROR)
        throw TvkException(TranslateText(wxString::FromUTF8("未能创建线程")));
    if (g_FailRun.exchange(false))
    {
        // The thread is let go without work, as if it never ran.
        thread->m_Cancelled = true;
        thread->Run();
        thread->Wait();
        throw TvkException(TranslateText(wxString::FromUTF8("未能运行线程")));
    }
    if (thread->Run() != wxTHREAD_NO_ERROR)
    {
        // A created thread that never ran cannot be ended or waited for: its object is let go.
        thread.release();
        throw TvkException(TranslateText(wxString::FromUTF8("未能运行线程")));
    }
    m_Dirty = false;
    ++m_Runs;
    m_Thread = thread.release();
}

TorxPreviewWorker::Tick TorxPreviewWorker::OnTimer()
{
    Tick tick;
    if (!m_Thread)
    {
        if (m_StartDeferred && m_Jobs == 0)
        {
            m_StartDeferred = false;
            tick.startNext = true;
        }
        return tick;
    }
    if (m_Thread->m_Done.TryWait() != wxSEMA_NO_ERROR)
    {
        tick.percent = m_Thread->GetPercent();
        return tick;
    }
    const std::unique_ptr<TorxPreviewThread> thread(m_Thread);
    m_Thread = nullptr;
    tick.collected = true;
    tick.result = std::move(thread->m_Result);
    thread->m_Release.Post();
    thread->Wait();
    if (tick.result)
        m_HasResult = true;
    tick.startNext = m_Dirty || m_StartDeferred;
    m_StartDeferred = false;
    return tick;
}

void TorxPreviewWorker::AbortAndWait()
{
    if (!m_Thread)
        return;
    m_Thread->m_Progress.Abort();
    m_Thread->m_Done.Wait();
    // A run that finished before the abort rendered the inputs the caller is about to replace.
    m_Thread->m_Result.reset();
    // Its settings were never shown: when the caller fails and keeps the inputs, they still are due.
    m_Dirty = true;
    // Done again, so that the next tick finds the run over and collects it.
    m_Thread->m_Done.Post();
}

void TorxPreviewWorker::Stop()
{
    if (!m_Thread)
        return;
    const std::unique_ptr<TorxPreviewThread> thread(m_Thread);
    m_Thread = nullptr;
    thread->m_Progress.Abort();
    thread->m_Done.Wait();
    thread->m_Release.Post();
    thread->Wait();
}
