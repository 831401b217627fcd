// A bitmap made from samples given in its format's own scale (0..255, 0..65535 or float).
#pragma once

#include "BitmapTestSupport.h"
#include "LineConversionSupport.h"

namespace bitmaptest
{
inline TvkMemBitmap BitmapFromSamples(const TvkPixelFormat& format, int width, int height,
                                      const std::vector<double>& samples)
{
    TvkMemBitmap bitmap;
    bitmap.SetSizeAndFormat(width, height, format, false);
    WritePixels(bitmap, linetest::Pack(format, samples));
    return bitmap;
}
}
