// Window lookup, pixel scrolling and asking for a number (GUI thread only).
#include "TbqWindowUtilities.h"

#include "TvkException.h"

#include <wx/app.h>
#include <wx/scrolwin.h>
#include <wx/textdlg.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cwchar>

wxWindow* FindChildWindowById(wxWindowID id, wxWindow* window)
{
    // Also ends the search when the caller starts from a null window.
    if (window == nullptr)
        return nullptr;
    // A top-level start window is not matched itself, yet its children are still searched, so a
    // dialog can be passed as the root.
    if (!window->IsTopLevel() && window->GetId() == id)
        return window;
    for (wxWindow* child : window->GetChildren())
    {
        if (child->IsTopLevel())
            continue;
        if (wxWindow* found = FindChildWindowById(id, child))
            return found;
    }
    return nullptr;
}

int ScrollPositionAfter(wxEventType type, const TbqScrollState& state)
{
    // The furthest position is where the thumb touches the end: range 1000 and thumb 200 give 800,
    // and so a line step of 8.
    const int maximum = state.range - state.thumb;
    // Without the floor of 1, a maximum below 100 would make the step 0 and the line events would
    // do nothing.
    const int step = std::max(maximum / 100, 1);
    int position = state.position;
    if (type == wxEVT_SCROLLWIN_LINEUP)
        position -= step;
    else if (type == wxEVT_SCROLLWIN_LINEDOWN)
        position += step;
    else if (type == wxEVT_SCROLLWIN_TOP)
        position = 0;
    else if (type == wxEVT_SCROLLWIN_BOTTOM)
        position = maximum;
    else if (type == wxEVT_SCROLLWIN_PAGEUP)
        position -= state.page;
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        position += state.page;
    else if (type == wxEVT_SCROLLWIN_THUMBTRACK)
        position = state.eventPosition;
    // The order matters when the content is smaller than the view: range 100 and thumb 300 give a
    // maximum of -200, which the outer max lifts to 0.
    return std::max(std::min(position, maximum), 0);
}

void ScrollPositionFromEvent(wxScrollWinEvent& event, wxScrolledWindow* window)
{
    const int orientation = event.GetOrientation();
    const wxSize client = window->GetClientSize();
    const TbqScrollState state{window->GetScrollPos(orientation), window->GetScrollRange(orientation),
                               window->GetScrollThumb(orientation),
                               orientation == wxHORIZONTAL ? client.GetWidth() : client.GetHeight(),
                               event.GetPosition()};
    const int position = ScrollPositionAfter(event.GetEventType(), state);
    const wxPoint start = window->GetViewStart();
    const wxSize virtualSize = window->GetVirtualSize();
    // With 1 pixel per unit the virtual size in pixels is also the number of units. The call sets
    // both axes at once, so the axis that did not scroll is given its old start.
    window->SetScrollbars(1, 1, virtualSize.GetWidth(), virtualSize.GetHeight(),
                          orientation == wxHORIZONTAL ? position : start.x,
                          orientation == wxVERTICAL ? position : start.y);
}

bool ParseWholeInteger(const wxString& text, int& value)
{
    const std::wstring wide = text.ToStdWstring();
    const wchar_t* begin = wide.c_str();
    wchar_t* end = nullptr;
    // wcstol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    const long parsed = std::wcstol(begin, &end, 10);
    // Comparing end with the full length refuses "12a" and a text with an embedded null. ERANGE
    // catches overflow where long has 32 bits, the comparisons with INT_MIN and INT_MAX where it
    // is wider.
    if (end == begin || end != begin + wide.size() || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

void AskInteger(wxWindow* parent, const wxString& message, int& value)
{
    const wxString caption = wxTheApp ? wxTheApp->GetAppDisplayName() : wxString();
    // One dialog throughout: after OK it keeps the entered text for the next showing.
    wxTextEntryDialog dialog(parent, message, caption, wxString::Format("%d", value), wxOK | wxCANCEL | wxCENTRE);
    while (true)
    {
        if (dialog.ShowModal() != wxID_OK)
            throw TvkAbort();
        int entered = 0;
        // A text such as "12a" fails here and the loop shows the same dialog again.
        if (ParseWholeInteger(dialog.GetValue(), entered))
        {
            value = entered;
            return;
        }
    }
}
