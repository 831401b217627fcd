// Whether the warper can render a picture at all: values that describe no projection (a
// field of view of 0, a lens, shift or shear beyond single precision) would leave every
// pixel of its layer empty without a word.
#pragma once

#include "TvkWarpImageParams.h"

// True when the crop is an area, the field of view a positive angle, and pixels across the
// crop have directions that the warper's single-precision transform maps back to within half
// a pixel of where they came from, or to a pixel that shows the same direction. Pixels the
// picture does not show (no direction, or one that belongs to another pixel) are passed
// over; at least one must show.
bool CanWarpPicture(const TvkWarpImageParams& picture);
