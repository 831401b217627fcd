// Drawing through a graphics context for the owner-drawn controls, and region tests.
//
// A graphics context cannot report its clipping, so a helper that clips for a while takes the
// region the caller has in force on the context and puts it back afterwards (ResetClip, then
// Clip with that region). GUI thread only.
#pragma once

#include <wx/gdicmn.h>

class wxBitmap;
class wxGraphicsContext;
class wxRegion;
class wxString;

// Draws the text with the context's font inside rect. Only wxALIGN_CENTER (0x900) centres
// and wxALIGN_RIGHT or wxALIGN_BOTTOM move to the far edge; any other value, even
// wxALIGN_CENTER_HORIZONTAL alone, keeps the left or top edge. A text larger than rect is
// clipped to it; one exactly as large is not.
void DrawAlignedText(wxGraphicsContext& context, const wxRegion& callerClip, const wxRect& rect,
                     const wxString& text, int horizontalAlignment, int verticalAlignment);

void DrawRect(wxGraphicsContext& context, double x, double y, double width, double height);
void DrawRoundedRect(wxGraphicsContext& context, double x, double y, double width, double height, double radius);
void StrokeLine(wxGraphicsContext& context, double x1, double y1, double x2, double y2);

// Whether any part of rect lies in the region; false for a region that was never set.
bool RectTouchesRegion(const wxRegion& region, const wxRect& rect);
// Makes destination a shared copy of source.
void CopyRegion(const wxRegion& source, wxRegion& destination);

// Covers rect with copies of bitmap on a grid anchored at the context's origin, so that a
// partial repaint lines up with earlier ones; only the tiles meeting the caller's region are
// drawn. An invalid or empty bitmap draws nothing.
void DrawTiledBitmap(wxGraphicsContext& context, const wxRegion& callerClip, const wxRect& rect,
                     const wxBitmap& bitmap);
