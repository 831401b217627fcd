// Colour helpers that need wxWidgets' GUI library.
#include "TbqColourUtilities.h"

#include "TbqNumeric.h"
#include "TvkRounding.h"

#include <algorithm>

namespace
{
unsigned char ToChannel(double fraction)
{
    // The product can end in a half: a fraction of 0.5 gives 127.5, a tie that goes to the even
    // 128.
    const int rounded = RoundToInt(static_cast<float>(fraction) * 255.0f);
    // RoundToInt reports NaN as INT_MIN, which the clamp turns into 0.
    return static_cast<unsigned char>(std::clamp(rounded, 0, 255));
}
}

wxColour HSVToColour(float hue, float saturation, float value)
{
    double red, green, blue;
    HSVToRGB(hue, saturation, value, red, green, blue);
    return wxColour(ToChannel(red), ToChannel(green), ToChannel(blue), wxALPHA_OPAQUE);
}

wxColour AverageGrey(const wxColour& colour)
{
    // The channels are added as int, so the sum does not wrap at 255: 10, 20 and 31 give 61 and a
    // grey of 20.
    const auto grey = static_cast<unsigned char>((colour.Red() + colour.Green() + colour.Blue()) / 3);
    return wxColour(grey, grey, grey, colour.Alpha());
}

int ColourToInt(const wxColour& colour)
{
    if (!colour.IsOk())
        return -1;
    // Red takes the lowest byte, so red 1, green 2 and blue 3 give 0x030201. Alpha is lost.
    return colour.Red() | (colour.Green() << 8) | (colour.Blue() << 16);
}

wxColour ColourFromInt(int value)
{
    // Covers the -1 that ColourToInt gives for an unset colour, so that unset survives a round
    // trip.
    if (value < 0)
        return wxColour();
    return wxColour(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff, wxALPHA_OPAQUE);
}
