// Clears the alpha of a source image outside its selection: a circle for circular fisheye
// images, the rectangle for every other kind.
#pragma once

#include "PanoLibrary.h"

namespace weft
{
// Alpha-first images of 32 or 64 bits per pixel; others are left alone.
void MaskSourceAlpha(Image& image);
}
