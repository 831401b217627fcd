// The warper's description of an image or panorama, its projection codes and the angle helpers.
#include "TvkWarpImageParams.h"

#include "TvkFieldOfView.h"
#include "TvkProjectionsImpl.h"
#include "TvkWarpNumericImpl.h"

#include <cmath>
#include <numbers>

namespace
{
// Holds the geometry bookkeeping for one picture and the angle arithmetic around it. The class
// methods keep size, crop and pixel-based shifts consistent, and measure the field of view on the
// crop rather than the image. The free functions normalize orientations and turn directions;
// GetImageAngularExtent combines them, with NormalizeAngles first and TiltDirection later, to
// bound where an image can lie on the sphere.
constexpr double degreesToRadians = std::numbers::pi / 180;

// Into [-180, 180); fmod keeps the sign of its first operand.
double WrapDegrees(double angle)
{
    // 190 gives fmod(370, 360) - 180 = -170. For -190 fmod returns -10, which leaves -190, and the
    // correction below makes it 170.
    double wrapped = std::fmod(angle + 180, 360) - 180;
    if (wrapped < -180)
        wrapped += 360;
    return wrapped;
}
}

void TvkWarpImageParams::CopySizeAndCrop(const TvkWarpImageParams& other)
{
    width = other.width;
    height = other.height;
    cropLeft = other.cropLeft;
    cropTop = other.cropTop;
    cropRight = other.cropRight;
    cropBottom = other.cropBottom;
}

void TvkWarpImageParams::ResetCrop()
{
    cropLeft = 0;
    cropTop = 0;
    cropRight = width;
    cropBottom = height;
}

void TvkWarpImageParams::SetCropRect(const TvkRect& rect)
{
    cropLeft = rect.x;
    cropTop = rect.y;
    // Widened to double before adding, so an edge beyond the int range does not overflow.
    cropRight = static_cast<double>(rect.x) + rect.width;
    cropBottom = static_cast<double>(rect.y) + rect.height;
}

TvkRect TvkWarpImageParams::GetCropRect() const
{
    const int left = ClampTruncToInt(cropLeft + 0.5);
    const int top = ClampTruncToInt(cropTop + 0.5);
    // The size is the difference of the rounded edges, not a rounded size: a crop from 10.4 to
    // 20.6 gives left 10 and width 21 - 10 = 11.
    return {left, top, SaturatingDifference(ClampTruncToInt(cropRight + 0.5), left),
            SaturatingDifference(ClampTruncToInt(cropBottom + 0.5), top)};
}

bool TvkWarpImageParams::IsInsideCrop(double x, double y) const
{
    // Written as a negated conjunction so that a NaN coordinate or edge counts as outside.
    if (!(cropLeft <= x && x < cropRight && cropTop <= y && y < cropBottom))
        return false;
    if (projection != vkwpCircularFisheye)
        return true;
    const double dx = x - (cropLeft + cropRight) / 2;
    const double dy = y - (cropTop + cropBottom) / 2;
    const double radius = (cropRight - cropLeft) / 2;
    return dx * dx + dy * dy < radius * radius;
}

bool TvkWarpImageParams::IsCropped() const
{
    // An exact comparison; a crop that reaches beyond the image counts as cropped too.
    return cropLeft != 0 || cropTop != 0 || cropRight != width || cropBottom != height;
}

void TvkWarpImageParams::Rescale(double newWidth, double newHeight)
{
    // Divides by the current size, which must therefore not be 0. From 4000 to 2000 wide, rx is
    // 0.5 and a shiftD of 20 becomes 10. Angles, lens coefficients and viewpoint fields keep their
    // values.
    const double rx = newWidth / width;
    const double ry = newHeight / height;
    cropLeft *= rx;
    cropRight *= rx;
    cropTop *= ry;
    cropBottom *= ry;
    shiftD *= rx;
    shiftE *= ry;
    // t enters the geometry as (t / W) x, a vertical displacement: it follows the height ratio.
    shearG *= rx;
    shearT *= ry;
    width = newWidth;
    height = newHeight;
}

bool TvkWarpImageParams::HasViewpointCorrection() const
{
    return viewpointOffsetX != 0 || viewpointOffsetZ != 0 || viewpointLogDistance != 0 || viewpointYaw != 0 ||
           viewpointPitch != 0;
}

void TvkWarpImageParams::ClearTransform()
{
    // Size, crop, projection, hfov and the compression values stay.
    yaw = roll = pitch = 0;
    lensA = lensB = lensC = 0;
    shiftD = shiftE = shearG = shearT = 0;
    viewpointOffsetX = viewpointOffsetZ = viewpointLogDistance = viewpointYaw = viewpointPitch = 0;
}

double TvkWarpImageParams::GetVerticalFov() const
{
    return HfovToVfov(projection, hfov, cropRight - cropLeft, cropBottom - cropTop, compression1, compression2);
}

TvkWarpProjection TransversePartner(TvkWarpProjection code)
{
    // A value outside the known codes comes back unchanged and never reaches the traits lookup.
    return IsProjectionCode(code) ? GetProjectionTraits(code).partner : code;
}

void NormalizeAngles(double& yaw, double& pitch, double& roll)
{
    pitch = WrapDegrees(pitch);
    if (pitch > 90 || pitch < -90)
    {
        // Pitch 100 looks over the zenith, the same view as pitch 80 with yaw and roll turned by
        // 180. Yaw and roll are wrapped afterwards because this may push them past 180.
        pitch = (pitch > 90 ? 180 : -180) - pitch;
        yaw += 180;
        roll += 180;
    }
    roll = WrapDegrees(roll);
    yaw = WrapDegrees(yaw);
}

void VectorToAngles(double x, double y, double z, double& longitude, double& latitude)
{
    // Longitude is measured from forward (y) towards right (x), hence x as the first argument. The
    // vector need not have unit length.
    longitude = (x == 0 && y == 0) ? 0 : std::atan2(x, y);
    latitude = std::atan2(z, std::hypot(x, y));
}

void TiltDirection(double angle, double& longitude, double& latitude)
{
    const double x = std::sin(longitude) * std::cos(latitude);
    const double y = std::cos(longitude) * std::cos(latitude);
    const double z = std::sin(latitude);
    // The turn leaves x alone, so the direction moves on a circle of radius rho in the forward-up
    // plane and only its elevation beta changes. Longitude 0, latitude 30 degrees and angle 10
    // give rho 1 and latitude 20.
    const double rho = std::sqrt(1 - x * x);
    const double beta = ((z == 0 && y == 0) ? 0 : std::atan2(z, y)) - angle * degreesToRadians;
    const double forward = rho * std::cos(beta);
    latitude = std::asin(std::sin(beta) * rho);
    longitude = (x == 0 && forward == 0) ? 0 : std::atan2(x, forward);
}

void GetImageAngularExtent(double yaw, double pitch, double hfov, double vfov, double cropWidth,
                           double cropHeight, double shiftD, double shiftE, double& yawMin, double& pitchMin,
                           double& yawMax, double& pitchMax)
{
    // The width is compared with the vertical shift and the height with the horizontal one.
    double angularWidth = 360, angularHeight = 180;
    if (!(cropWidth < std::fabs(shiftE) || cropHeight < std::fabs(shiftD)))
    {
        // A shift widens the field in proportion: hfov 50 with a shift of 100 on a crop 1000 wide
        // gives 55.
        angularWidth = (std::fabs(shiftD) / cropWidth + 1) * hfov;
        angularHeight = (std::fabs(shiftE) / cropHeight + 1) * vfov;
    }
    // The image's roll is not passed in, so the diagonal, with a 10 percent margin, stands for its
    // extent in every direction.
    const double diagonal = 1.1 * std::sqrt(angularWidth * angularWidth + angularHeight * angularHeight);
    const double half = diagonal / 2;
    double roll = 0;
    NormalizeAngles(yaw, pitch, roll);

    pitchMin = -90;
    pitchMax = 90;
    if (diagonal < 180)
    {
        pitchMin = pitch - half;
        pitchMax = pitch + half;
        if (pitchMax > 90)
        {
            // Beyond the pole the range comes down the far side: an upper limit of 107.4 returns
            // as 72.6, and the lower limit must include that as well.
            pitchMin = std::min(pitchMin, 180 - pitchMax);
            pitchMax = 90;
        }
        if (pitchMin < -90)
        {
            pitchMax = std::max(pitchMax, -180 - pitchMin);
            pitchMin = -90;
        }
    }

    double halfRange = 180;
    // If the range stays clear of both poles, the corner (half, half) is raised by the pitch and
    // its longitude bounds the box: half 30 at pitch 40 gives about 59.7. Otherwise every
    // longitude is possible and 180 stands.
    if (std::fabs(pitch) + half < 90)
    {
        double longitude = half * degreesToRadians, latitude = half * degreesToRadians;
        TiltDirection(-std::fabs(pitch), longitude, latitude);
        halfRange = longitude / degreesToRadians;
    }
    yawMin = yaw - halfRange;
    yawMax = yaw + halfRange;
    // One minimum and maximum cannot describe a range across the 180-degree seam, so such a box
    // covers all longitudes.
    if (yawMin <= -180 || yawMax >= 180)
    {
        yawMin = -180;
        yawMax = 180;
    }
}
