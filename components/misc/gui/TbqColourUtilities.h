// Colour helpers that need wxWidgets' GUI library.
#pragma once

#include <wx/colour.h>

// Opaque colour of the HSV value, channels rounded ties to even and clamped to 0..255.
wxColour HSVToColour(float hue, float saturation, float value);
// Grey of the rounded-down mean of red, green and blue; alpha kept.
wxColour AverageGrey(const wxColour& colour);

// The colour as 0x00BBGGRR, the form the options store keeps; -1 for a colour that is not set.
int ColourToInt(const wxColour& colour);
// The opaque colour of a 0x00BBGGRR value; a negative value gives a colour that is not set.
wxColour ColourFromInt(int value);
