// MainFrame's gate before its commands: what is still typed in the focused box or in the open
// cell editor of a project grid is stored first, so that the command works on what the user sees.
#include "MainFrame.h"

#include "TbqodTextCtrlLink.h"
#include "TorxPageGridTables.h"
#include "TvkwxStaticHtml.h"

#include <algorithm>

namespace
{
// The commands that only look: the four zooms, the tool windows and the Help menu. Every other
// command of the menus, the tool bar, the pages' buttons and the pages' link words reads or
// changes the project.
constexpr int kCommandsThatOnlyLook[] = {wxID_ZOOM_IN, wxID_ZOOM_OUT, wxID_ZOOM_FIT, wxID_ZOOM_100,
                                         10042,        10043,         10044,         10361,
                                         10737,        wxID_HELP_CONTENTS, 10046,    wxID_HELP_CONTEXT,
                                         10047,        10622,         10263,         wxID_ABOUT};

bool TakesTypedValues(const wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_CLOSE_WINDOW || type == vkEVT_STATIC_HTML_LINK_CLICKED)
        return true;
    if (type != wxEVT_MENU && type != wxEVT_BUTTON)
        return false;
    return std::ranges::find(kCommandsThatOnlyLook, event.GetId()) == std::end(kCommandsThatOnlyLook);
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
