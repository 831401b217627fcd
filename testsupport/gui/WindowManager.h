// A window manager on the test's display for a part of a test: windows then get frames, and
// their sizes pass through the manager, as on a user's desktop. Header-only.
#pragma once

#include "EventPump.h"
#include "OutsideProgram.h"

#include <wx/frame.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char** environ;

// Whether some window manager runs on the display: one that follows the desktop conventions
// names its check window on the root window. Asks xprop.
inline bool WindowManagerRuns()
{
    const std::string xprop = oracle::FindOnPath("xprop");
    if (xprop.empty())
        return false;
    const oracle::Outcome answer = oracle::Execute({xprop, "-root", "-notype", "_NET_SUPPORTING_WM_CHECK"});
    return answer.exitCode == 0 && answer.output.find("window id") != std::string::npos;
}

// While it lives, openbox manages the display, unless another manager already did. Without
// openbox or xprop, MissingReason says so and nothing is started.
class ScopedWindowManager
{
public:
    ScopedWindowManager()
    {
        const std::string openbox = oracle::FindOnPath("openbox");
        if (openbox.empty() || oracle::FindOnPath("xprop").empty())
        {
            m_MissingReason = "openbox or xprop is missing (Debian packages openbox, x11-utils)";
            return;
        }
        if (WindowManagerRuns())
            return;
        char* arguments[] = {const_cast<char*>(openbox.c_str()), const_cast<char*>("--sm-disable"), nullptr};
        if (posix_spawn(&m_Process, openbox.c_str(), nullptr, nullptr, arguments, environ) != 0)
        {
            m_Process = -1;
            m_MissingReason = "openbox could not be started";
            return;
        }
        PumpUntil([] { return WindowManagerRuns(); }, "openbox on the display");
        AwaitManagedProbe();
    }
    ~ScopedWindowManager()
    {
        if (m_Process <= 0)
            return;
        kill(m_Process, SIGTERM);
        int status = 0;
        waitpid(m_Process, &status, 0);
        PumpPending();
    }
    ScopedWindowManager(const ScopedWindowManager&) = delete;
    ScopedWindowManager& operator=(const ScopedWindowManager&) = delete;

    // Empty when a window manager runs.
    const std::string& MissingReason() const { return m_MissingReason; }

private:
    // The manager names itself before it manages windows: only a window it framed (it gives
    // the window its frame's extents) shows that windows shown from now on are managed.
    static void AwaitManagedProbe()
    {
        const std::string title = "window manager probe " + std::to_string(getpid());
        auto* probe = new wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(60, 40));
        probe->Show();
        const std::string xprop = oracle::FindOnPath("xprop");
        PumpUntil(
            [&] {
                const oracle::Outcome extents = oracle::Execute({xprop, "-name", title, "-notype", "_NET_FRAME_EXTENTS"});
                return extents.exitCode == 0 && extents.output.find(" = ") != std::string::npos;
            },
            "openbox framing a window");
        probe->Destroy();
        PumpPending();
    }

    pid_t m_Process = -1;
    std::string m_MissingReason;
};
