// Writing a wxColour as one pixel of any pixel format.
#include "TvkColourToPixel.h"

#include "TvkMemBitmap.h"

void ColourToPixel(const wxColour& colour, void* pixel, const TvkPixelFormat& format)
{
    ColourToPixel(colour.Red(), colour.Green(), colour.Blue(), colour.Alpha(), pixel, format);
}
