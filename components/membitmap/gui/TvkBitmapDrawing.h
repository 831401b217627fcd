// The transparency checkerboard and the soft shadow the bitmap viewer draws around an image.
#pragma once

#include <wx/gdicmn.h>

class wxGraphicsContext;
class wxRegion;

// Fills rect with squares of 8 pixels, grey (180, 180, 180) and white, the grey square at the
// context's origin, through one 256 x 256 pattern built on first use and freed when
// wxWidgets shuts down. callerClip is the region in force on the context (DrawTiledBitmap).
void DrawCheckerboard(wxGraphicsContext& context, const wxRegion& callerClip, const wxRect& rect);

// A black shadow in the band of outer that inner does not cover: maxAlpha where no ramp
// applies, fading in quadratically over rampX pixels at the left and right edges and rampY at
// the top and bottom of outer (a ramp of 0 or less gives no fade). At most four bitmaps.
void DrawShadow(wxGraphicsContext& context, const wxRect& outer, const wxRect& inner, int rampX, int rampY,
                int maxAlpha);
