// How one tab of a tab bar looks: faces, tops with their corner images, sides and the label.
#pragma once

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

class wxDC;

// A horizontal or vertical line of one pixel that leaves out its end point, as the bar's
// geometry counts on. A zero-length line still paints its first pixel.
void DrawTabLine(wxDC& dc, const wxColour& colour, const wxPoint& from, const wxPoint& to);

// Fills rows y .. y + height - 1 from one colour towards the other, one line per row; the
// last row stops a step short of to.
void DrawTabGradient(wxDC& dc, const wxRect& rect, const wxColour& from, const wxColour& to);

struct TvkTabLook
{
    bool selected = false;
    bool hot = false;
    bool enabled = true;
    bool highlight = false; // the label in bold
    wxString label;
    wxRect textRect;
};

// Draws the tab into rect (the enlarged rectangle for the selected tab) with the bar's fonts.
void DrawTab(wxDC& dc, const wxRect& rect, const TvkTabLook& look, const wxFont& normalFont, const wxFont& boldFont);

// The colour of the bar's baseline and of the selected tab's sides.
wxColour TabBaselineColour();
