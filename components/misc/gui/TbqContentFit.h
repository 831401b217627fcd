// A top-level window sized to what it holds, within the display it stands on.
#pragma once

#include <wx/gdicmn.h>

class wxTopLevelWindow;

// The client size the window's content asks for: its sizer's minimum size, or else the best
// size of its one child (a frame's bars left aside), or nothing when it holds neither.
wxSize GetContentClientSize(const wxTopLevelWindow& window);

// Makes the content's size the window's smallest client size and raises the window to it when
// it is smaller: both kept within the work area of the display the window stands on, so that
// the window can always be placed whole on that display. A larger window keeps its size.
void FitWindowToContent(wxTopLevelWindow& window);

// Lets the window be made as small as smallest (its whole size, frame included) where its
// minimum is larger: its content must then scroll where it does not fit. A smaller minimum stays.
void LetWindowShrinkTo(wxTopLevelWindow& window, const wxSize& smallest);
