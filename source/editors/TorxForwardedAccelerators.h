// The main window's keyboard shortcuts inside a tool window, their commands passed on to the main window.
#pragma once

#include <wx/accel.h>

#include <set>
#include <vector>

class wxCommandEvent;
class wxFrame;

// A member of the tool window; attached once the window exists.
class TorxForwardedAccelerators
{
public:
    // Handles the window's menu commands: those of the forwarded accelerators go to its parent.
    // Tool clicks are menu commands too, so the window's own commands are never passed on, even
    // where an accelerator of the main window has the same id.
    void Attach(wxFrame* window, std::set<int> ownCommands);
    // The entries whose keys the window's own menus leave free become its accelerators.
    void Set(const std::vector<wxAcceleratorEntry>& entries);
    const std::set<int>& GetForwardedIds() const { return m_Ids; }

private:
    void OnCommand(wxCommandEvent& event);

    wxFrame* m_Window = nullptr;
    std::set<int> m_OwnCommands;
    std::set<int> m_Ids;
};
