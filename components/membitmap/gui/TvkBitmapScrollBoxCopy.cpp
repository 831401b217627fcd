// The bitmap viewer's display copy: which worker to start, abandoning one, and taking over
// a finished one's result.
#include "TvkBitmapScrollBox.h"

#include "TvkException.h"
#include "TvkToolkitLanguage.h"
#include "TvkTranslation.h"
#include "TvkbScaleRotateThread.h"

#include <wx/app.h>

#include <memory>

void TvkBitmapScrollBox::StartDisplayCopy()
{
    // A worker already running was started for the shown bitmap (setting one cancels the old
    // worker first, and in fit mode its new zoom starts the copy while it is set); it starts
    // its successor itself when it reports and the view has moved on.
    if (m_Worker)
        return;
    const int zoom = m_Geometry.zoom;
    const int rotation = m_Geometry.rotation;
    if (m_Bitmap.GetWidth() == 0)
        return;
    const bool haveCopy = m_DisplayCopy.GetWidth() != 0;
    if (haveCopy)
    {
        if (m_CopyZoom == zoom && m_CopyRotation == rotation)
            return;
        // A 1:1 copy, turned or not, serves every enlargement: drawing enlarges.
        if (m_CopyRotation == rotation && m_CopyZoom >= 1 && zoom >= 1)
        {
            m_CopyZoom = zoom;
            return;
        }
    }
    if (zoom >= -1 && rotation == 0)
    {
        ClearDisplayCopy();
        return;
    }
    TvkDisplayCopyStart start;
    TvkMemBitmap source;
    if (haveCopy && m_CopyZoom == zoom)
    {
        source = m_DisplayCopy;
        start = {true, ((rotation - m_CopyRotation) % 4 + 4) % 4 * 90, 1};
    }
    else if (haveCopy && m_CopyZoom == 1 && m_CopyRotation == rotation)
    {
        source = m_DisplayCopy;
        start = {true, 0, zoom};
    }
    else
    {
        source = m_Bitmap;
        start = {false, rotation * 90, zoom};
        ClearDisplayCopy();
    }
    const TvkDisplayCopyHooks hooks = GetDisplayCopyHooks();
    if (hooks.started)
        hooks.started(start);
    auto worker = std::make_unique<TvkbScaleRotateThread>(this);
    worker->m_Source = source;
    worker->m_Angle = start.angle;
    worker->m_Zoom = start.zoom;
    // Run() makes the system thread and starts it in one step: when it fails there is no
    // thread, and the object goes with the exception. A thread made by Create() first and
    // then not run could not be ended: it waits to be run, and deleting its object leaves
    // it waiting on freed memory (Delete() has it delete the object itself, never joined).
    if (hooks.failRun || worker->Run() != wxTHREAD_NO_ERROR)
        throw TvkException(TranslateText(wxString::FromUTF8("未能创建线程")));
    // The worker reports by a queued event, handled on this thread after these are set.
    m_PendingZoom = zoom;
    m_PendingRotation = rotation;
    m_Worker = worker.release();
}

void TvkBitmapScrollBox::CancelDisplayCopy()
{
    if (!m_Worker)
        return;
    m_Worker->m_Progress.Abort();
    m_Worker->m_Done.Wait();
    ++m_CancelledWorkers;
    ReleaseWorker();
}

void TvkBitmapScrollBox::ReleaseWorker()
{
    // After the release the thread only returns from Entry.
    const std::unique_ptr<TvkbScaleRotateThread> worker(m_Worker);
    m_Worker = nullptr;
    worker->m_Release.Post();
    worker->Wait();
}

void TvkBitmapScrollBox::ClearDisplayCopy()
{
    m_DisplayCopy = TvkMemBitmap();
}

void TvkBitmapScrollBox::OnDisplayCopyReady(wxThreadEvent&)
{
    if (m_CancelledWorkers > 0)
    {
        --m_CancelledWorkers;
        return;
    }
    if (!m_Worker)
        return;
    const wxString error = m_Worker->m_ErrorText;
    const int finishedZoom = m_PendingZoom;
    const int finishedRotation = m_PendingRotation;
    if (m_Worker->m_Success)
    {
        m_DisplayCopy = m_Worker->m_Result;
        m_CopyZoom = finishedZoom;
        m_CopyRotation = finishedRotation;
    }
    ReleaseWorker();
    if (!error.empty())
        ShowToolkitMessageBox(error, wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(), wxOK | wxICON_ERROR,
                              this);
    UpdateLoupe();
    FullRepaint();
    // The message box runs the event loop: a zoom or rotation changed meanwhile may have started
    // the next worker already, which starts its own successor when it reports.
    if (m_Worker)
        return;
    // A worker that failed is not started again for the same view: it would fail and show
    // its message again, for ever. Another zoom or rotation tries again.
    const bool failedForThisView =
        !error.empty() && finishedZoom == m_Geometry.zoom && finishedRotation == m_Geometry.rotation;
    if (!failedForThisView)
        StartDisplayCopy();
}
