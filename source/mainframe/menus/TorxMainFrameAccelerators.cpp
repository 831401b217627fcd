// The main window's keyboard shortcuts.
#include "TorxMainFrameAccelerators.h"

#include "TbqMenuUtilities.h"

#include <wx/frame.h>
#include <wx/menu.h>

#include <algorithm>
#include <iterator>

// Serves two sides of the keyboard handling: it gathers the shortcuts found in a menu bar into a
// list, dropping the zoom commands, and it sets a small fixed table of Ctrl zoom keys on the frame
// itself. The asserts pin the wxWidgets key codes and modifier bit which that table is built from.
static_assert(WXK_ADD == 335 && WXK_NUMPAD_ADD == 388 && WXK_SUBTRACT == 337 && WXK_NUMPAD_SUBTRACT == 390);
static_assert(wxACCEL_CTRL == 2);

std::vector<wxAcceleratorEntry> CollectForwardedAccelerators(const wxMenuBar& menuBar)
{
    std::vector<wxAcceleratorEntry> entries;
    for (size_t i = 0; i < menuBar.GetMenuCount(); ++i)
        CollectMenuAccelerators(menuBar.GetMenu(i), entries);
    const int excluded[] = {wxID_ZOOM_IN, wxID_ZOOM_OUT};
    // Entries are dropped by command and not by key, so a zoom label given another shortcut is
    // still left out.
    std::erase_if(entries, [&excluded](const wxAcceleratorEntry& entry) {
        return std::find(std::begin(excluded), std::end(excluded), entry.GetCommand()) != std::end(excluded);
    });
    return entries;
}

void InstallZoomAccelerators(wxFrame& frame)
{
    wxAcceleratorEntry entries[] = {{wxACCEL_CTRL, WXK_ADD, wxID_ZOOM_IN},
                                    {wxACCEL_CTRL, WXK_NUMPAD_ADD, wxID_ZOOM_IN},
                                    {wxACCEL_CTRL, WXK_SUBTRACT, wxID_ZOOM_OUT},
                                    {wxACCEL_CTRL, WXK_NUMPAD_SUBTRACT, wxID_ZOOM_OUT}};
    // This replaces any accelerator table the frame already had; it does not add to it.
    frame.SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(std::size(entries)), entries));
}
