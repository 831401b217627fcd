// Writing a wxColour as one pixel of any pixel format.
#pragma once

#include "TvkPixelFormat.h"

#include <wx/colour.h>

// The colour's red, green, blue and alpha into channels 0 to 3, as many as the format has:
// 8-bit as is, 16-bit times 257, float times 1/255.
void ColourToPixel(const wxColour& colour, void* pixel, const TvkPixelFormat& format);
