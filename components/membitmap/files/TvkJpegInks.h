// The inks of a print JPEG (CMYK, or YCCK decoded to CMYK) as the RGB a screen shows.
#pragma once

#include <cstdint>

// Each of red, green and blue is what its ink (cyan, magenta, yellow) leaves of white, times
// what black leaves: the conversion photo editors use for a file without a colour profile.
// Adobe's files (with an APP14 marker) store every ink inverted, 255 meaning none.
void JpegInksToRgb(const std::uint8_t* cmyk, std::uint8_t* rgb, int pixels, bool adobeInverted);
