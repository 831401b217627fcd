// A top-level window sized to its content within its display, and let shrink below it.
#include "TbqContentFit.h"

#include <wx/display.h>
#include <wx/frame.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

#include <algorithm>

namespace
{
// A frame's tool and status bars are among its children but lie outside its client area, so they
// are not content.
bool IsFrameBar(const wxTopLevelWindow& window, const wxWindow* child)
{
    auto* frame = dynamic_cast<const wxFrame*>(&window);
    return frame && (child == static_cast<const wxWindow*>(frame->GetToolBar()) ||
                     child == static_cast<const wxWindow*>(frame->GetStatusBar()));
}
}

wxSize GetContentClientSize(const wxTopLevelWindow& window)
{
    if (wxSizer* sizer = window.GetSizer())
        return sizer->GetMinSize();
    const wxWindow* content = nullptr;
    for (const wxWindow* child : window.GetChildren())
    {
        // Dialogs owned by the window are listed as children too, yet take no room inside it.
        if (child->IsTopLevel() || IsFrameBar(window, child))
            continue;
        // Without a sizer nothing tells how several children share the room, so no size is asked
        // for.
        if (content)
            return wxSize();
        content = child;
    }
    return content ? content->GetBestSize() : wxSize();
}

void FitWindowToContent(wxTopLevelWindow& window)
{
    const wxRect area = wxDisplay(&window).GetClientArea();
    const wxSize decorations = window.GetSize() - window.GetClientSize();
    // With an area 1000 wide and decorations of 10, the client may be 990 wide. The floor of 1
    // keeps the size positive on a tiny area.
    const wxSize largest(std::max(area.width - decorations.x, 1), std::max(area.height - decorations.y, 1));
    const wxSize content = GetContentClientSize(window);
    const wxSize smallest(std::min(content.x, largest.x), std::min(content.y, largest.y));
    window.SetMinClientSize(smallest);
    const wxSize client = window.GetClientSize();
    // Each axis is raised separately; one that is already larger stays.
    window.SetClientSize(std::max(client.x, smallest.x), std::max(client.y, smallest.y));
}

void LetWindowShrinkTo(wxTopLevelWindow& window, const wxSize& smallest)
{
    const wxSize minimum = window.GetMinSize();
    // An axis without a minimum holds -1, which is the smaller value and so stays unset.
    window.SetMinSize(wxSize(std::min(minimum.x, smallest.x), std::min(minimum.y, smallest.y)));
}
