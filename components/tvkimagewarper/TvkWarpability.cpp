// Whether the warper can render a picture at all.
#include "TvkWarpability.h"

#include "TvkPixelSphereTransforms.h"

#include <cmath>

namespace
{
// Farther than rounding in single precision takes any pixel of a picture of sensible size.
constexpr double kTolerance = 0.5;

// The direction of the pixel, exact, and back through the warp's own arithmetic.
bool ReturnsToItself(const TvkPixelToSphere<double>& toSphere, const TvkSphereToPixel<float>& toPicture, double x,
                     double y)
{
    double X, Y, Z;
    if (!toSphere.Map(x, y, X, Y, Z))
        return false;
    // The warp hands on directions of about unit length, whatever length this one has.
    const double length = std::sqrt(X * X + Y * Y + Z * Z);
    if (!(length > 0) || !std::isfinite(length))
        return false;
    float backX, backY;
    if (!toPicture.Map(static_cast<float>(X / length), static_cast<float>(Y / length), static_cast<float>(Z / length),
                       backX, backY))
        return false;
    return std::abs(backX - x) <= kTolerance && std::abs(backY - y) <= kTolerance;
}
}

bool CanWarpPicture(const TvkWarpImageParams& picture)
{
    const double width = picture.cropRight - picture.cropLeft;
    const double height = picture.cropBottom - picture.cropTop;
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height) || !(picture.hfov > 0))
        return false;
    const TvkPixelToSphere<double> toSphere(picture);
    const TvkSphereToPixel<float> toPicture(picture);
    const double centreX = picture.cropLeft + width / 2;
    const double centreY = picture.cropTop + height / 2;
    // The centre, where lens terms vanish, and four points half way to the corners, where they
    // count but even a fisheye's or a full sphere's directions are still unambiguous.
    const double probes[5][2] = {{0, 0}, {-0.25, -0.25}, {0.25, -0.25}, {-0.25, 0.25}, {0.25, 0.25}};
    for (const auto& probe : probes)
        if (!ReturnsToItself(toSphere, toPicture, centreX + probe[0] * width, centreY + probe[1] * height))
            return false;
    return true;
}
