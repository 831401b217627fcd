// What GTK itself made of a label's text: the size of its lines as laid out in the label.
#pragma once

#include <wx/gdicmn.h>

class wxStaticText;

// The size of the label's text as GTK lays it out in the label's width (wrapped where the
// label wraps), which is what the screen shows.
wxSize LaidOutLabelTextSize(const wxStaticText& label);
