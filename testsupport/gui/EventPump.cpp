#include "EventPump.h"

#include "GuiTestMain.h"

#include <wx/app.h>
#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <gtest/gtest.h>

#include <chrono>
#include <set>

namespace
{
constexpr auto kBound = std::chrono::milliseconds(kHangMilliseconds);

// One round of what the program's loop does between waits.
void DispatchOnce(wxEventLoopBase& loop)
{
    while (loop.Pending())
        loop.Dispatch();
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
}

// Whether a round of dispatching brought anything but timers ticking again. A periodic timer (a
// list's auto-scroll, a viewer's poll) is due again whenever a round takes longer than its period,
// as rounds do on a busy machine: its repeated ticks alone are no events still coming.
class RoundWatcher : public wxEventFilter
{
public:
    RoundWatcher() { wxEvtHandler::AddFilter(this); }
    ~RoundWatcher() override { wxEvtHandler::RemoveFilter(this); }
    RoundWatcher(const RoundWatcher&) = delete;
    RoundWatcher& operator=(const RoundWatcher&) = delete;

    int FilterEvent(wxEvent& event) override
    {
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_TIMER)
        {
            const bool first = m_Ticked.insert(&static_cast<wxTimerEvent&>(event).GetTimer()).second;
            (first ? m_Other : m_TickedAgain) = true;
        }
        // Idle and update-UI events come with every round's idle processing.
        else if (type != wxEVT_IDLE && type != wxEVT_UPDATE_UI)
            m_Other = true;
        return Event_Skip;
    }

    void StartRound() { m_TickedAgain = m_Other = false; }
    bool OnlyTickedAgain() const { return m_TickedAgain && !m_Other; }

private:
    std::set<const wxTimer*> m_Ticked;
    bool m_TickedAgain = false;
    bool m_Other = false;
};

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
        RoundWatcher round;
        const auto deadline = std::chrono::steady_clock::now() + kBound;
        do
        {
            round.StartRound();
            DispatchOnce(loop);
            if (std::chrono::steady_clock::now() > deadline)
            {
                ADD_FAILURE() << "gave up waiting for the pending events to end: they kept coming";
                return;
            }
        } while (wxTheApp->HasPendingEvents() || (loop.Pending() && !round.OnlyTickedAgain()));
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
