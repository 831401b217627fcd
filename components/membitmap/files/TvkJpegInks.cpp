// The inks of a print JPEG as the RGB a screen shows.
#include "TvkJpegInks.h"

namespace
{
// x * y / 255 rounded, for x and y in [0, 255].
std::uint8_t Times(int x, int y)
{
    return static_cast<std::uint8_t>((x * y + 127) / 255);
}
}

void JpegInksToRgb(const std::uint8_t* cmyk, std::uint8_t* rgb, int pixels, bool adobeInverted)
{
    // What an ink leaves of white: the stored value itself in Adobe's inverted form.
    const auto left = [adobeInverted](std::uint8_t stored) { return adobeInverted ? stored : 255 - stored; };
    for (int i = 0; i < pixels; ++i, cmyk += 4, rgb += 3)
    {
        const int black = left(cmyk[3]);
        for (int c = 0; c < 3; ++c)
            rgb[c] = Times(left(cmyk[c]), black);
    }
}
