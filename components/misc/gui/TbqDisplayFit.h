// Bringing a window rectangle onto one of the displays, and the displays' usable areas.
#pragma once

#include <wx/gdicmn.h>

#include <vector>

// The part of a display that a taskbar standing at one of its edges leaves free: a taskbar
// spanning the whole height cuts the left or right edge, then one spanning the whole width
// cuts the top or bottom. A taskbar elsewhere (or empty) changes nothing.
wxRect SubtractTaskbarFromDisplay(const wxRect& area, const wxRect& taskbar);

// Moves rect onto the display that needs the smallest move (the first of equal moves), each
// display's area taken without the taskbar: the top edge ends inside the area (unless the
// area is lower than 40 pixels) and at least 40 pixels of the window stay inside it
// horizontally. The size never changes. Arithmetic is 64-bit, so any input is safe; a
// position that leaves the int range saturates. Without displays rect comes back unchanged.
wxRect FitRectToAreas(const wxRect& rect, const std::vector<wxRect>& displays, const wxRect& taskbar);

// The taskbar to keep windows off. This desktop's panels are already outside the displays'
// client areas, so it is always empty.
wxRect GetTaskbarRect();

// FitRectToAreas over the client areas of the displays connected now.
wxRect FitRectToDisplays(int x, int y, int width, int height);
