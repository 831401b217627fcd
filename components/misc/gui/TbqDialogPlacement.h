// Sizing a dialog of a fixed size and centring it on its parent so that a window manager keeps
// it there.
#pragma once

#include <wx/gdicmn.h>

class wxTopLevelWindow;

// Gives the window the client size and centres it on its parent (on the screen without one).
// The size goes in as the client size on purpose: the toolkit then shows the window at once at
// that size. A window given only its outer size has its first showing held back until the
// window manager has told the frame's extents, and then it is mapped one pixel large, which a
// manager may place in the screen's corner and leave there.
void SizeAndCentreOnParent(wxTopLevelWindow& window, const wxSize& clientSize);
