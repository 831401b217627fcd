#include "EventPump.h"

#include "GuiTestMain.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/window.h>

#include <gtest/gtest.h>

#include <chrono>

namespace
{
// Long enough for a loaded machine under the sanitizers; a pump that needs it is broken.
constexpr auto kBound = std::chrono::seconds(10);

// One round of what the program's loop does between waits.
void DispatchOnce(wxEventLoopBase& loop)
{
    while (loop.Pending())
        loop.Dispatch();
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
}

template <typename Body>
void WithActiveLoop(Body body)
{
    if (wxEventLoopBase* active = wxEventLoopBase::GetActive())
    {
        body(*active);
        return;
    }
    wxGUIEventLoop loop;
    wxEventLoopActivator activator(&loop);
    body(loop);
}
}

bool PumpUntil(const std::function<bool()>& condition, const char* what)
{
    bool met = false;
    WithActiveLoop([&](wxEventLoopBase& loop) {
        const auto deadline = std::chrono::steady_clock::now() + kBound;
        while (!(met = condition()))
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                ADD_FAILURE() << "gave up waiting for " << what;
                return;
            }
            DispatchOnce(loop);
            // Nothing to do yet: wait for the next event rather than spin.
            if (!condition() && !loop.Pending() && !wxTheApp->HasPendingEvents())
                loop.DispatchTimeout(20);
        }
    });
    return met;
}

void PumpPending()
{
    // A test skipped for want of a display tears down without a toolkit to pump.
    if (!GuiStarted())
        return;
    WithActiveLoop([](wxEventLoopBase& loop) {
        const auto deadline = std::chrono::steady_clock::now() + kBound;
        do
        {
            DispatchOnce(loop);
            if (std::chrono::steady_clock::now() > deadline)
            {
                ADD_FAILURE() << "events kept coming";
                return;
            }
        } while (loop.Pending() || wxTheApp->HasPendingEvents());
    });
}

namespace
{
// Gives the window the focus and waits for its focus event.
bool AwaitFocus(wxWindow* window)
{
    bool focused = false;
    auto onFocus = [&focused](wxFocusEvent& event) {
        focused = true;
        event.Skip();
    };
    window->Bind(wxEVT_SET_FOCUS, onFocus);
    window->SetFocus();
    const bool reached = PumpUntil([&focused] { return focused; }, "the keyboard focus");
    window->Unbind(wxEVT_SET_FOCUS, onFocus);
    return reached;
}
}

bool FocusOn(wxWindow* window)
{
    // The toolkit reports a focus asked for at once, before the display has moved it; only
    // the focus event says the window really has it. Without a window manager the display
    // gives the top-level window the input focus when it is presented, once it is mapped.
    wxWindow* top = wxGetTopLevelParent(window);
    if (!PumpUntil([top] { return top->IsShownOnScreen(); }, "the window on screen"))
        return false;
    top->Raise();
    if (wxWindow::FindFocus() != window)
        return AwaitFocus(window) && wxWindow::FindFocus() == window;
    // Asked for again, the focus would not move and no event come; the top-level window hands
    // it straight back to the window. A window of our own takes it for a moment instead, so
    // that it really arrives.
    auto* aside = new wxWindow(top, wxID_ANY, wxPoint(0, 0), wxSize(1, 1));
    const bool reached = AwaitFocus(aside) && AwaitFocus(window);
    aside->Destroy();
    return reached && wxWindow::FindFocus() == window;
}
