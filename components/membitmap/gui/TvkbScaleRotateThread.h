// The worker that builds a bitmap viewer's reduced or turned display copy off the GUI thread.
#pragma once

#include "TvkMemBitmap.h"
#include "TvkMultiLevelProgress.h"

#include <wx/string.h>
#include <wx/thread.h>

#include <functional>

class TvkBitmapScrollBox;

// Entry returns only after the viewer posted the release semaphore, so the viewer may read its
// members until then. Joinable: the viewer waits for the thread's end and deletes it, so that
// no worker outlives its viewer or runs on while the program shuts down.
class TvkbScaleRotateThread : public wxThread
{
public:
    explicit TvkbScaleRotateThread(TvkBitmapScrollBox* owner);
    ~TvkbScaleRotateThread() override;

    TvkMemBitmap m_Source;
    TvkMemBitmap m_Result;
    wxString m_ErrorText;
    TvkMultiLevelProgress m_Progress;
    wxSemaphore m_Release{0, 0};
    wxSemaphore m_Done{0, 0};
    TvkBitmapScrollBox* m_Owner;
    // Degrees clockwise: 0, 90, 180 or 270.
    int m_Angle = 0;
    int m_Zoom = 1;
    // Written by the worker before it posts its event, read by the viewer afterwards.
    bool m_Success = false;

protected:
    ExitCode Entry() override;

private:
    void Work();

    std::function<void(TvkMultiLevelProgress&)> m_BeforeWork;
};

// One start of a worker, as tests see it.
struct TvkDisplayCopyStart
{
    bool fromCopy = false; // the display copy, else the shown bitmap
    int angle = 0;
    int zoom = 1;
};

// Seams for tests; empty hooks in the program.
struct TvkDisplayCopyHooks
{
    // GUI thread, at every start.
    std::function<void(const TvkDisplayCopyStart&)> started;
    // Run() is taken as failed: no system thread is made.
    bool failRun = false;
    // Worker thread, before the work; may wait (checking the abort) or throw TvkException.
    std::function<void(TvkMultiLevelProgress&)> beforeWork;
};
// Installs hooks for the workers started from now on; returns those installed before.
TvkDisplayCopyHooks SetDisplayCopyHooks(TvkDisplayCopyHooks hooks);
// The hooks in force (a copy).
TvkDisplayCopyHooks GetDisplayCopyHooks();
