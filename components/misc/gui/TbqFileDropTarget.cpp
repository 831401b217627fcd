#include "TbqFileDropTarget.h"

#include <wx/app.h>
#include <wx/window.h>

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

bool TbqFileDropTarget::TryBefore(wxEvent& event)
{
    if (event.GetEventType() == bqEVT_FILES_DROPPED && !m_Waiting.empty())
    {
        m_Current = std::move(m_Waiting.front());
        m_Waiting.pop_front();
    }
    return wxEvtHandler::TryBefore(event);
}

TbqFileDropTarget* EnableFileDrop(wxWindow* window, bool enable)
{
    auto* target = dynamic_cast<TbqFileDropTarget*>(window->GetDropTarget());
    if (target)
        target->Enable(enable);
    return target;
}
