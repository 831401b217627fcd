// The geometry of a project's panorama: sensor width and focal length of the project lens,
// the aspect ratio and pixel sizes with the optimum size, and the fields of view that
// follow the output size.
#include "TorxProject.h"

#include "TbqNumeric.h"
#include "TorxGeometryNumbers.h"
#include "TorxLensFormulas.h"
#include "TorxProjectionTable.h"
#include "TvkFieldOfView.h"

#include <cmath>

namespace
{
// The diagonal of a 36 by 24 frame: 36 * 36 + 24 * 24 = 1872, about 43.27.
const double kFullFrameDiagonal = std::sqrt(1872.0);
constexpr double kFullFrameWidth = 36.0;
// The frame assumed for an image without a usable size.
constexpr int kReferenceWidth = 360;
constexpr int kReferenceHeight = 240;
constexpr int kCircularFisheye = 2;
constexpr double kPi = 3.14159265358979323846;

// Lens types whose focal length the formulas know: rectilinear and the two fisheyes.
bool HasFocalLength(int lensType)
{
    return lensType == 0 || lensType == 2 || lensType == 3;
}

// Keeps computed sizes from reaching 0, which later divisions and aspect ratios could not use.
int AtLeastOne(int value)
{
    return value < 1 ? 1 : value;
}

// An aspect ratio that sizes can follow; any other leaves the sizes as they are.
bool IsUsableAspect(double aspect)
{
    return std::isfinite(aspect) && aspect > 0;
}
}

// Spreads the sensor diagonal over the first image's proportions and takes the cropped share of
// the width. A multiplier of 1.5 gives a diagonal of 28.84; a 3000 by 2000 image then has width
// 24, or 12 when the crop keeps half of it.
double TorxProject::GetSensorWidth(double multiplier)
{
    TbqReadLocker read(this);
    if (images.empty())
        return kFullFrameWidth;
    double diagonal = kFullFrameDiagonal;
    // A multiplier of zero or less counts as 1.
    if (multiplier > 0)
        diagonal /= multiplier;
    int w = images[0]->width;
    int h = images[0]->height;
    if (w <= 0 || h <= 0)
    {
        w = kReferenceWidth;
        h = kReferenceHeight;
    }
    const double cropWidth = crop.GetPixelRect(lens.lensType == kCircularFisheye, w, h).width;
    const double width = w, height = h;
    return diagonal * width / std::sqrt(width * width + height * height) * cropWidth / width;
}

// Returns -1 for lens types without a known formula. The result is in millimetres because the
// sensor width is.
double TorxProject::GetFocalLength()
{
    TbqReadLocker read(this);
    if (!HasFocalLength(lens.lensType))
        return -1;
    return FocalLengthPixelsFromHfov(lens.lensType != 0, lens.hfov, GetSensorWidth(lens.focalLengthMultiplier));
}

void TorxProject::SetFocalLength(double millimetres)
{
    TbqUpdateLocker update(this);
    if (!HasFocalLength(lens.lensType))
        return;
    const double hfov =
        HfovFromFocalLength(lens.lensType != 0, millimetres, GetSensorWidth(lens.focalLengthMultiplier));
    // A result that is not positive, NaN included, leaves the field of view as it was.
    if (hfov > 0)
        SetDouble(&lens.hfov, hfov);
}

void TorxProject::SetFocalLengthMultiplier(double multiplier)
{
    TbqUpdateLocker update(this);
    if (!HasFocalLength(lens.lensType))
        return;
    // The focal length stays; the field of view follows the new sensor.
    const double focalLength = GetFocalLength();
    double hfov = HfovFromFocalLength(lens.lensType != 0, focalLength, GetSensorWidth(multiplier));
    // Without a usable new field of view the present one is kept, but the multiplier is still
    // stored.
    if (!(hfov > 0))
        hfov = lens.hfov;
    SetDoublePair(&lens.hfov, hfov, &lens.focalLengthMultiplier, multiplier);
}

// The crop edges are fractions of the full panorama. A full aspect of 2 cropped to the middle half
// of its height, 0.25 to 0.75, becomes 2 * 1 / 0.5 = 4.
double TorxProject::GetPanoramaAspectRatio(bool withCrop)
{
    TbqReadLocker read(this);
    const TorxOutputSettings& o = outputSettings;
    double aspect = PanoramaAspectRatio(o.projection, o.hfov, o.vfov, o.GetCompressionX(), o.GetCompressionY());
    if (withCrop)
        aspect *= (o.cropRight - o.cropLeft) / (o.cropBottom - o.cropTop);
    return aspect;
}

// Finds the size at the cropped aspect ratio that comes near pixelCount; an unusable ratio yields
// 1 by 1.
void TorxProject::GetSizeForPixelCount(double pixelCount, int& width, int& height)
{
    const double aspect = GetPanoramaAspectRatio(true);
    if (!IsUsableAspect(aspect))
    {
        width = height = 1;
        return;
    }
    if (aspect > 1)
    {
        // The shorter side is fixed first, so the second rounding falls on the longer side, where
        // it disturbs the ratio less. Taking off 0.5 pulls it towards the whole number below:
        // 21000 pixels at aspect 2 give 102.47 - 0.5 = 101.97, so height 102 and width 204.
        height = AtLeastOne(RoundSingleToInt(std::sqrt(pixelCount / aspect) - 0.5));
        width = AtLeastOne(RoundSingleToInt(aspect * height));
    }
    else
    {
        width = AtLeastOne(RoundSingleToInt(std::sqrt(aspect * pixelCount) - 0.5));
        height = AtLeastOne(RoundSingleToInt(width / aspect));
    }
}

void TorxProject::GetPanoramaGeometry(TvkWarpImageParams& params, bool forPreview)
{
    TbqReadLocker read(this);
    if (forPreview)
        outputSettings.GetPanoramaWarpParams(params, previewWidth, previewHeight, true);
    else
        outputSettings.GetPanoramaWarpParams(params, outputWidth, outputHeight, true);
}

void TorxProject::UpdateVfovFromHfov()
{
    TbqUpdateLocker update(this);
    const TorxOutputSettings& o = outputSettings;
    const double vfov = HfovToVfov(ToWarperProjection(o.projection), o.hfov, outputWidth, outputHeight,
                                   o.GetCompressionX(), o.GetCompressionY());
    // Falls back to the smallest field of view when the conversion gives nothing positive, so the
    // setting stays above zero.
    SetDouble(&outputSettings.vfov, RoundToSignificantDigits(vfov > 0 ? vfov : kSmallestFieldOfView, 5));
}

void TorxProject::UpdateHfovFromVfov()
{
    TbqUpdateLocker update(this);
    const TorxOutputSettings& o = outputSettings;
    const double hfov = VfovToHfov(ToWarperProjection(o.projection), o.vfov, outputWidth, outputHeight,
                                   o.GetCompressionX(), o.GetCompressionY());
    SetDouble(&outputSettings.hfov, RoundToSignificantDigits(hfov > 0 ? hfov : kSmallestFieldOfView, 5));
}

void TorxProject::UpdateOutputHeightFromWidth()
{
    SetSideAtAspect(&outputHeight, &outputWidth, true);
}

void TorxProject::UpdateOutputWidthFromHeight()
{
    SetSideAtAspect(&outputWidth, &outputHeight, false);
}

void TorxProject::UpdatePreviewHeightFromWidth()
{
    SetSideAtAspect(&previewHeight, &previewWidth, true);
}

void TorxProject::UpdatePreviewWidthFromHeight()
{
    SetSideAtAspect(&previewWidth, &previewHeight, false);
}

// Both pointers refer to this project's own size fields. At aspect 2, a width of 3000 gives height
// 1500, and a height of 1500 gives width 3000; an unusable ratio changes nothing.
void TorxProject::SetSideAtAspect(std::int32_t* side, const std::int32_t* otherSide, bool sideIsHeight)
{
    TbqUpdateLocker update(this);
    const double aspect = GetPanoramaAspectRatio(true);
    if (!IsUsableAspect(aspect))
        return;
    const double value = sideIsHeight ? *otherSide / aspect : aspect * *otherSide;
    SetInt(side, AtLeastOne(RoundDoubleToInt(value)));
}

void TorxProject::UpdatePreviewSizeForAspect()
{
    TbqUpdateLocker update(this);
    const double aspect = GetPanoramaAspectRatio(true);
    if (!IsUsableAspect(aspect))
        return;
    // The preview keeps its pixel count.
    const double pixels = static_cast<double>(previewWidth) * previewHeight;
    // Both sides are worked out before either is stored. A 400 by 200 preview at aspect 1 has
    // 80000 pixels, whose root 282.8 rounds to 283, giving 283 by 283.
    const int height = AtLeastOne(RoundDoubleToInt(std::sqrt(pixels / aspect)));
    const int width = AtLeastOne(RoundDoubleToInt(height * aspect));
    SetInt(&previewHeight, height);
    SetInt(&previewWidth, width);
}

void TorxProject::SetOutputSizeForPixelCount(double pixelCount)
{
    TbqUpdateLocker update(this);
    int width, height;
    GetSizeForPixelCount(pixelCount, width, height);
    // An unchanged size returns here, before fixAspect is touched.
    if (width == outputWidth && height == outputHeight)
        return;
    // Both sizes are set together, so the size reactions must not refit one to the other.
    const bool wasFixed = fixAspect;
    SetBool(&fixAspect, true);
    SetIntPairUnlocked(&outputWidth, width, &outputHeight, height);
    SetBool(&fixAspect, wasFixed);
}

// The pixel count at which the panorama matches the finest image, measured in pixels per degree.
double TorxProject::GetOptimumPixelCount()
{
    TbqReadLocker read(this);
    double pixelsPerDegree = 0;
    for (const auto& image : images)
        pixelsPerDegree = std::max(pixelsPerDegree, image->GetPixelsPerDegree());
    // With no image, or none with a usable resolution, the present output size stands.
    if (!(pixelsPerDegree > 0))
        return static_cast<double>(outputWidth) * outputHeight;
    // 20 pixels per degree means 0.05 degrees, or about 0.00087 radians, per pixel.
    const double radiansPerPixel = kPi / (pixelsPerDegree * 180);
    const TorxOutputSettings& o = outputSettings;
    const double fullWidth =
        ProjectionScaleForward(ToWarperProjection(o.projection), o.hfov, radiansPerPixel, o.GetCompressionX());
    const double croppedWidth = fullWidth * (o.cropRight - o.cropLeft);
    // Width squared over the cropped aspect ratio is width times height: 4000 wide at aspect 2
    // gives 8,000,000 pixels, a 4000 by 2000 panorama.
    return croppedWidth * croppedWidth / GetPanoramaAspectRatio(true);
}

void TorxProject::GetOptimumSize(int& width, int& height)
{
    // Only computes the size; SetOutputSizeForPixelCount is the one that stores it.
    GetSizeForPixelCount(GetOptimumPixelCount(), width, height);
}
