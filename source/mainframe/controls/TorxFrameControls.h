// The main window's small routines over its controls, each found by id below a window without
// entering top-level children (the tool windows); a missing id does nothing (GUI thread only).
#pragma once

#include <wx/colour.h>
#include <wx/string.h>

class wxWindow;

// Sets the label, or the value of a text entry, only when the text differs: setting the same
// text again would flicker and report a change that did not happen. A text entry's new value
// sends no text event: it is shown, not typed. A control whose new label needs more room grows to
// hold it at once. Whether the text changed.
bool SetControlTextIfChanged(wxWindow& frame, int id, const wxString& text);

// Puts the degree sign in front of the label of the static text id: the labels after the angle fields continue
// the number, " (水平)" becoming "° (水平)".
void AppendDegreeSign(wxWindow& frame, int id);

// Gives the window id its own font in bold weight.
void SetBoldFont(wxWindow& frame, int id);

// When the choice id holds another number of items than imageCount, refills it with "图像 %d"
// for 0 ... imageCount - 1, keeping the old selection while it is below the count, else none.
void FillImageChoice(wxWindow& frame, int id, int imageCount);

// Gives every panel, scrolled window, sash window, tool bar, HTML text, graph and tab bar of the
// tree below root (root included, top-level children not entered) the background colour.
void SetPageBackgrounds(wxWindow& root, const wxColour& colour);
