// How many source pixels one output pixel spans where the image lands in the panorama.
#pragma once

class TvkWarpImageParams;

// The panorama's projection scale over the image's (radians or tangent units per pixel of
// the crop widths). A rectilinear panorama takes the mean of its horizontal and vertical
// scale in the direction of the image centre; 0 when that direction does not exist.
double GetSourcePixelsPerOutputPixel(const TvkWarpImageParams& image, const TvkWarpImageParams& panorama);
