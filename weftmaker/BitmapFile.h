// The platform bitmap format the library leaves to the program: 24-bit BMP.
#pragma once

#include "PanoLibrary.h"

#include <string>

namespace weft
{
// Writes an 8-bit alpha-first image (32 bits per pixel, or 24 without alpha) as a bottom-up
// 24-bit BMP; false when the file cannot be written.
bool WriteBitmapFile(const Image& image, const std::string& path);
}
