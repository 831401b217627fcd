// The main window's deferred refreshes: the pending set, the posting and the dispatch.
#include "TorxDeferredUpdates.h"

#include <wx/app.h>

wxDEFINE_EVENT(orxEVT_MAINFRAME_UPDATE, wxCommandEvent);

namespace
{
// Guards the index into m_Routines, whose size is UpdateKindCount.
bool IsKnownKind(int kind)
{
    return kind >= 0 && kind < UpdateKindCount;
}
}

TorxDeferredUpdates::TorxDeferredUpdates(wxEvtHandler& target) : m_Target(target)
{
}

// m_PendingLock does not cover m_Routines, so routines must not be set while another thread
// dispatches.
void TorxDeferredUpdates::SetRoutine(int kind, std::function<void()> routine)
{
    if (IsKnownKind(kind))
        m_Routines[static_cast<size_t>(kind)] = std::move(routine);
}

void TorxDeferredUpdates::Request(int kind)
{
    if (wxTheApp == nullptr)
        return;
    {
        const std::scoped_lock lock(m_PendingLock);
        // The insertion fails for a kind already pending, whose queued event will serve this
        // request too.
        if (!m_Pending.insert(kind).second)
            return;
    }
    wxCommandEvent event(orxEVT_MAINFRAME_UPDATE, 0);
    event.SetInt(kind);
    event.SetEventObject(&m_Target);
    // Queues a copy of the event and returns, so the routine never runs inside Request.
    m_Target.AddPendingEvent(event);
}

void TorxDeferredUpdates::Dispatch(const wxCommandEvent& event)
{
    const int kind = event.GetInt();
    {
        const std::scoped_lock lock(m_PendingLock);
        m_Pending.erase(kind);
    }
    if (!IsKnownKind(kind))
        return;
    // A copy: the routine may replace its own slot.
    const std::function<void()> routine = m_Routines[static_cast<size_t>(kind)];
    // Calling an empty std::function would throw std::bad_function_call.
    if (routine)
        routine();
}
