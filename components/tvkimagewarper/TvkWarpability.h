// Whether the warper can render a picture at all: values that describe no projection (a
// field of view of 0, a lens, shift or shear beyond single precision) would leave every
// pixel of its layer empty without a word.
#pragma once

#include "TvkWarpImageParams.h"

// True when the crop is an area, the field of view a positive angle, and pixels across the
// crop have directions that the warper's single-precision transform maps back to within half
// a pixel of where they came from.
bool CanWarpPicture(const TvkWarpImageParams& picture);
