// MainFrame's gate before the commands that save, close, replace, stitch or hand over the
// project: what is still typed in the focused box or in the open cell editor of a project grid
// is stored first, so that the command works on what the user sees.
#include "MainFrame.h"

#include "TbqodTextCtrlLink.h"
#include "TorxPageGridTables.h"
#include "TorxRecentMenu.h"

#include <algorithm>
#include <array>

namespace
{
// New, open, save, save as, export, save as template; preview, create panorama, the two
// hand-overs to the batch stitcher, each as menu item or tool and as page button.
constexpr std::array kCommandsTakingTypedValues{5002,  5000,  5003,  5004,  10020, 10685, 10038, 10145,
                                                10039, 10177, 10444, 10338, 10062};

bool TakesTypedValues(const wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_CLOSE_WINDOW)
        return true;
    if (type != wxEVT_MENU && type != wxEVT_BUTTON)
        return false;
    const int id = event.GetId();
    const bool recentProject = id >= kFirstRecentProjectItem && id < kFirstRecentProjectItem + kMaxRecentProjectItems;
    return recentProject || std::ranges::find(kCommandsTakingTypedValues, id) != kCommandsTakingTypedValues.end();
}
} // namespace

bool MainFrame::TryBefore(wxEvent& event)
{
    if (TakesTypedValues(event) && !CommitPendingEdits())
    {
        // The box or the cell refused its text and said why: the command does not run. A
        // close that cannot be refused goes on without the text.
        auto* close = dynamic_cast<wxCloseEvent*>(&event);
        if (!close)
            return true;
        if (close->CanVeto())
        {
            close->Veto();
            return true;
        }
    }
    return wxFrame::TryBefore(event);
}

bool MainFrame::CommitPendingEdits()
{
    // Commands from the menu, the keyboard or the tool bar leave the focus where it is, so
    // the box never hears that it was left.
    auto* link = dynamic_cast<TbqodTextCtrlLink*>(FindControlLink(m_Links, wxWindow::FindFocus()));
    if (link && !link->CommitTypedText())
        return false;
    return CommitPageGridEditors(*this);
}
