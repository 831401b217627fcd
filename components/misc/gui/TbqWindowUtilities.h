// Window lookup, pixel scrolling and asking for a number (GUI thread only).
#pragma once

#include <wx/event.h>
#include <wx/string.h>

class wxScrolledWindow;
class wxScrollWinEvent;
class wxWindow;

// Depth-first in child order, the given window first: the first window with the id that is
// not top-level. Top-level children (dialogs, frames) are not entered. Null when none.
wxWindow* FindChildWindowById(wxWindowID id, wxWindow* window);

// What a pixel-scrolling control knows on the event's axis.
struct TbqScrollState
{
    int position;      // current scroll position
    int range;         // scroll range
    int thumb;         // thumb size
    int page;          // client size
    int eventPosition; // the position a thumb-track event carries
};

// The new position for a scroll event type: line steps of (range - thumb) / 100, at least 1;
// page steps of the client size; top; bottom; the tracked thumb; other types keep the
// position. Clamped to range - thumb, then to 0.
int ScrollPositionAfter(wxEventType type, const TbqScrollState& state);

// Applies ScrollPositionAfter to the window on the event's axis, 1 pixel per unit, with the
// virtual size and the other axis' view start unchanged.
void ScrollPositionFromEvent(wxScrollWinEvent& event, wxScrolledWindow* window);

// A whole base-10 number by the C library's wcstol rules (leading blanks and a sign allowed)
// with nothing after it, within int32.
bool ParseWholeInteger(const wxString& text, int& value);

// Asks for a whole number in a text-entry dialog captioned with the application's name,
// showing value first and the text last entered on every repeat, until the text is one.
// Cancel throws TvkAbort and leaves value as it was.
void AskInteger(wxWindow* parent, const wxString& message, int& value);
