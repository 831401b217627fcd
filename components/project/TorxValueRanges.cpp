// The ranges within which a number of a project file can make a panorama, and
// their refusal.
#include "TorxValueRanges.h"

#include "TbqNumberText.h"
#include "TorxProjectionTable.h"
#include "TvkBitmapSize.h"
#include "TvkException.h"
#include "TvkFieldOfView.h"
#include "TvkPixelFormat.h"
#include "TvkTranslation.h"

#include <limits>

namespace {
constexpr double kNoLimit = std::numeric_limits<double>::max();

// The widest bitmap the stitch can make of four float channels, the format of
// its levels.
double LargestSide() {
  return MaxBitmapWidth(TvkPixelFormat(4, vkpf32BitFloat).BytesPerPixel());
}

// The projection's horizontal fields of view: above 0, up to its limit (the
// limit itself where the projection allows it).
TorxValueRange HfovRange(TvkWarpProjection code) {
  double maximum = 0, softLimit = 0, resetValue = 0;
  bool maximumAllowed = false;
  GetFovLimits(code, false, maximum, maximumAllowed, softLimit, resetValue);
  return {0, false, maximum, maximumAllowed};
}

wxString LimitText(const char *format, double limit) {
  wxString text = TranslateText(wxString::FromUTF8(format));
  text.Replace("%.9g", FormatGeneral(limit, 9));
  return text;
}
} // namespace

bool TorxValueRange::AboveMinimum(double value) const {
  return minimumIncluded ? value >= minimum : value > minimum;
}

bool TorxValueRange::BelowMaximum(double value) const {
  return maximumIncluded ? value <= maximum : value < maximum;
}

void TorxValueRange::Check(double value, const wxString &text) const {
  if (!AboveMinimum(value))
    throw TvkException(
        text + ": " +
        LimitText(minimumIncluded ? "值应该不少于 %.9g" : "值应该大于 %.9g",
                  minimum));
  if (!BelowMaximum(value))
    throw TvkException(
        text + ": " +
        LimitText(maximumIncluded ? "值应该不大于 %.9g" : "值应该少于 %.9g",
                  maximum));
}

TorxValueRange RangeOf(TorxRangedField field) {
  const double side = LargestSide();
  switch (field) {
  case TorxRangedField::CanvasSide:
  case TorxRangedField::ImageSide:
    return {1, true, side, true};
  case TorxRangedField::LensCoefficient:
  case TorxRangedField::LensShear:
    return {-kLargestLensCoefficient, true, kLargestLensCoefficient, true};
  case TorxRangedField::LensShift:
    return {-side, true, side, true};
  case TorxRangedField::CropEdge:
    return {0, true, 1, true};
  case TorxRangedField::BlendWeight:
    return {0, true, kNoLimit, true};
  case TorxRangedField::PanoramaVfov:
    return {0, false, kNoLimit, true};
  }
  return {-kNoLimit, true, kNoLimit, true};
}

TorxValueRange PanoramaHfovRange(int projection) {
  TorxValueRange range = HfovRange(ToWarperProjection(projection));
  // Where the limit itself is allowed, a wider panorama only repeats the
  // sphere: a canvas made wider with its height kept takes one, and a saved
  // project must open again.
  if (range.maximumIncluded)
    range.maximum = kNoLimit;
  return range;
}

TorxValueRange LensFovRange(int lensType) {
  const TvkWarpProjection lens = ToWarperLensType(lensType);
  TorxValueRange range = HfovRange(lens);
  // The optimiser's range reaches beyond the lens type's limit for all but
  // rectilinear lenses.
  const double optimized = LargestOptimizedFieldOfView(lens);
  if (optimized >= range.maximum)
    range.maximum = optimized, range.maximumIncluded = true;
  return range;
}
