// The main window's keyboard shortcuts inside a tool window, their commands passed on to the main window.
#include "TorxForwardedAccelerators.h"

#include "TbqMenuUtilities.h"

#include <wx/frame.h>

#include <utility>

// Called once, since every call would bind another handler; the window must outlive this object's
// use of it.
void TorxForwardedAccelerators::Attach(wxFrame* window, std::set<int> ownCommands)
{
    m_Window = window;
    m_OwnCommands = std::move(ownCommands);
    m_Window->Bind(wxEVT_MENU, &TorxForwardedAccelerators::OnCommand, this);
}

void TorxForwardedAccelerators::Set(const std::vector<wxAcceleratorEntry>& entries)
{
    m_Ids.clear();
    SetFrameAccelerators(m_Window, entries, m_Ids);
    // Removed after the list is filled, so that OnCommand skips these ids and the window's own
    // handlers get them.
    for (int own : m_OwnCommands)
        m_Ids.erase(own);
}

void TorxForwardedAccelerators::OnCommand(wxCommandEvent& event)
{
    wxWindow* const owner = m_Window->GetParent();
    if (m_Ids.count(event.GetId()) == 0 || !owner)
    {
        event.Skip();
        return;
    }
    // The parent gets a copy. The original is not skipped, so it counts as handled here.
    wxCommandEvent forwarded(event);
    owner->GetEventHandler()->ProcessEvent(forwarded);
}
