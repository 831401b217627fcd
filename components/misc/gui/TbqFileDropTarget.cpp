#include "TbqFileDropTarget.h"

#include <wx/app.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <utility>

wxDEFINE_EVENT(bqEVT_FILES_DROPPED, wxCommandEvent);

TbqFileDropTarget::TbqFileDropTarget(wxWindow* owner) : m_Owner(owner) {}

void TbqFileDropTarget::GetDrop(wxPoint& point, wxArrayString& files) const
{
    point = m_Current.point;
    files = m_Current.files;
}

bool TbqFileDropTarget::Accepting() const
{
    return m_Enabled && m_Owner->IsEnabled();
}

bool TbqFileDropTarget::OwnerGoing() const
{
    // A closed frame is only destroyed at idle time, after the queued events.
    wxWindow* frame = wxGetTopLevelParent(m_Owner);
    return m_Owner->IsBeingDeleted() || (frame && wxTheApp->IsScheduledForDestruction(frame));
}

wxDragResult TbqFileDropTarget::OnDragOver(wxCoord, wxCoord, wxDragResult suggested)
{
    return Accepting() ? suggested : wxDragNone;
}

bool TbqFileDropTarget::OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files)
{
    // The toolkit may still drop after a refused drag-over.
    if (!Accepting())
        return false;
    if (wxTheApp)
    {
        m_Waiting.push_back({wxPoint(x, y), files});
        wxCommandEvent event(bqEVT_FILES_DROPPED, wxID_ANY);
        event.SetEventObject(static_cast<wxEvtHandler*>(this));
        AddPendingEvent(event);
    }
    return true;
}

bool TbqFileDropTarget::ProcessEvent(wxEvent& event)
{
    if (event.GetEventType() != bqEVT_FILES_DROPPED || m_Waiting.empty())
        return wxEvtHandler::ProcessEvent(event);
    Drop drop = std::move(m_Waiting.front());
    m_Waiting.pop_front();
    if (OwnerGoing())
        return true;
    Drop outer = std::exchange(m_Current, std::move(drop));
    ++m_Handling;
    // The handler may destroy the owner, and this target with it.
    const wxWeakRef<TbqFileDropTarget> alive(this);
    const bool handled = wxEvtHandler::ProcessEvent(event);
    if (!alive)
        return handled;
    // A handler that ran inside another's loop gives the outer one its drop back.
    if (--m_Handling > 0)
        m_Current = std::move(outer);
    return handled;
}

TbqFileDropTarget* EnableFileDrop(wxWindow* window, bool enable)
{
    auto* target = dynamic_cast<TbqFileDropTarget*>(window->GetDropTarget());
    if (target)
        target->Enable(enable);
    return target;
}
