// The display copy worker: reduces by the zoom and turns by the angle, then waits for the
// viewer to take the result.
#include "TvkbScaleRotateThread.h"

#include "CrashHandler.h"
#include "TbqSystemUtilities.h"
#include "TvkBitmapScrollBox.h"
#include "TvkException.h"
#include "TvkJobFailure.h"

#include <wx/app.h>

#include <mutex>

namespace
{
std::mutex g_HooksLock;
TvkDisplayCopyHooks g_Hooks;
}

TvkDisplayCopyHooks SetDisplayCopyHooks(TvkDisplayCopyHooks hooks)
{
    std::scoped_lock lock(g_HooksLock);
    std::swap(g_Hooks, hooks);
    return hooks;
}

TvkDisplayCopyHooks GetDisplayCopyHooks()
{
    std::scoped_lock lock(g_HooksLock);
    return g_Hooks;
}

TvkbScaleRotateThread::TvkbScaleRotateThread(TvkBitmapScrollBox* owner)
    : wxThread(wxTHREAD_JOINABLE), m_Owner(owner), m_BeforeWork(GetDisplayCopyHooks().beforeWork)
{
    m_Progress.SetPumpMessages(false);
}

TvkbScaleRotateThread::~TvkbScaleRotateThread() = default;

wxThread::ExitCode TvkbScaleRotateThread::Entry()
{
    // Every thread of ours has an alternate signal stack, so that a crash here still dumps.
    const platform::ThreadSignalStack signalStack;
    SetDebuggerThreadName(kCallingThread, "ScaleRotate");
    try
    {
        Work();
        m_Success = true;
    }
    catch (...)
    {
        // An abort leaves the text empty: no message, no result.
        m_ErrorText = DescribeJobFailure(std::current_exception()).error;
    }
    if (wxTheApp)
        wxQueueEvent(m_Owner, new wxThreadEvent(vkEVT_SCROLLBOX_COPY_READY, 0));
    // The event is on its way before done is posted: a viewer that cancels and waits for
    // done discards the event that will come.
    m_Done.Post();
    m_Release.Wait();
    return 0;
}

void TvkbScaleRotateThread::Work()
{
    if (m_BeforeWork)
        m_BeforeWork(m_Progress);
    TvkMemBitmap b = m_Source;
    const bool hasPixels = b.GetWidth() != 0;
    if (hasPixels && m_Zoom <= -2)
    {
        TvkMemBitmap reduced;
        reduced.m_Progress = &m_Progress;
        b.m_Progress = &m_Progress;
        reduced.ScaleFrom(-1.0f / static_cast<float>(m_Zoom), b, false);
        b = reduced;
    }
    if (hasPixels && m_Angle != 0)
    {
        TvkMemBitmap turned;
        turned.m_Progress = &m_Progress;
        turned.RotateFrom(b, m_Angle);
        b = turned;
    }
    b.m_Progress = nullptr;
    if (hasPixels)
        m_Result = b;
    m_Progress.CheckAbort(true);
}
