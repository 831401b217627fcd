// The ranges within which a number of a project file can make a panorama, field
// by field, and the refusal of a number outside its field's range.
#pragma once

#include <wx/string.h>

// The numbers between a lower and an upper limit, each limit itself included or
// not.
struct TorxValueRange {
  double minimum;
  bool minimumIncluded;
  double maximum;
  bool maximumIncluded;

  // Throws TvkException "<text>: <the limit broken>" when the value lies
  // outside, naming the lower limit first ("值应该不少于 1", "值应该大于 0.9",
  // "值应该不大于 360", "值应该少于 180").
  void Check(double value, const wxString &text) const;

private:
  bool AboveMinimum(double value) const;
  bool BelowMaximum(double value) const;
};

// The fields whose range depends on no other value.
enum class TorxRangedField {
  // Width and height of the panorama and of its preview: at least 1 pixel, at
  // most the widest bitmap of four float channels.
  CanvasSide,
  // Width and height of a source image: the same.
  ImageSide,
  // Lens distortion a, b, c: the optimiser's own range.
  LensCoefficient,
  // Lens shifts d, e in pixels: no more than the widest bitmap.
  LensShift,
  // Shears g, t: the magnitude of the lens coefficients; a shear of 100 already
  // tilts the image's sides to within 0.6 degrees of its other axis.
  LensShear,
  // Output crop edges, fractions of the panorama.
  CropEdge,
  // Blend weights: not negative.
  BlendWeight,
  // The panorama's vertical field of view: above 0, without an upper limit, as
  // it follows the horizontal one and the canvas (older files are converted so,
  // and a canvas taller than the projection can fill takes more than it
  // allows).
  PanoramaVfov,
};

TorxValueRange RangeOf(TorxRangedField field);
// The panorama's horizontal field of view for the project's projection code:
// above 0, and below the projection's maximum where the projection cannot reach
// it; no upper limit where it can.
TorxValueRange PanoramaHfovRange(int projection);
// An image's field of view for its lens type: above 0, up to the larger of what
// the lens type allows and what the optimiser may give it.
TorxValueRange LensFovRange(int lensType);
