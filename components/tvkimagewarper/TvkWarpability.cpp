// Whether the warper can render a picture at all.
#include "TvkWarpability.h"

#include "TvkPixelSphereTransforms.h"

#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace
{
// Farther than rounding in single precision takes any pixel of a picture of sensible size.
constexpr double kTolerance = 0.5;

using Direction = std::array<double, 3>;

enum class Probe
{
    returns,
    strays,
    // The pixel shows no direction (a viewpoint-corrected ray beside its plane) or none of its
    // own: the warp leaves it empty, as it leaves any pixel outside the crop.
    showsNothing,
};

// None for a vector without a direction (0, infinite or NaN).
std::optional<Direction> Normalised(const Direction& d)
{
    const double length = std::hypot(d[0], d[1], d[2]);
    if (!(length > 0) || !std::isfinite(length))
        return std::nullopt;
    return Direction{d[0] / length, d[1] / length, d[2] / length};
}

// The unit direction of a pixel; none when it has none.
std::optional<Direction> DirectionOf(const TvkPixelToSphere<double>& toSphere, double x, double y)
{
    Direction d;
    if (!toSphere.Map(x, y, d[0], d[1], d[2]))
        return std::nullopt;
    return Normalised(d);
}

double AngleBetween(const Direction& a, const Direction& b)
{
    const Direction cross{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    return std::atan2(std::hypot(cross[0], cross[1], cross[2]), a[0] * b[0] + a[1] * b[1] + a[2] * b[2]);
}

// Where the position came back to shows the same direction, within what half a pixel spans
// there: near a pole of a full sphere a whole row of pixels shows one direction, so the
// warp may return anywhere along that row. Half a pixel narrower than single precision
// tells directions apart is no pixel the warp can place.
bool ShowsTheSameDirection(const TvkPixelToSphere<double>& toSphere, const Direction& direction, double x, double y,
                           double backX, double backY)
{
    const std::optional<Direction> back = DirectionOf(toSphere, backX, backY);
    const std::optional<Direction> halfPixelOn = DirectionOf(toSphere, x + kTolerance, y + kTolerance);
    if (!back || !halfPixelOn)
        return false;
    const double halfPixel = AngleBetween(direction, *halfPixelOn);
    return halfPixel > std::numeric_limits<float>::epsilon() && AngleBetween(direction, *back) <= halfPixel;
}

// Whether the position that a direction of pixel (x, y) maps to shows that direction again.
template <typename Real>
bool MapsBack(const TvkPixelToSphere<double>& toSphere, const TvkSphereToPixel<Real>& toPicture,
              const Direction& direction, double x, double y)
{
    Real backX, backY;
    if (!toPicture.Map(static_cast<Real>(direction[0]), static_cast<Real>(direction[1]),
                       static_cast<Real>(direction[2]), backX, backY) ||
        !std::isfinite(backX) || !std::isfinite(backY))
        return false;
    if (std::abs(backX - x) <= kTolerance && std::abs(backY - y) <= kTolerance)
        return true;
    return ShowsTheSameDirection(toSphere, direction, x, y, backX, backY);
}

// The direction of the pixel, exact, and back, exactly and through the warp's own arithmetic.
Probe RoundTrip(const TvkPixelToSphere<double>& toSphere, const TvkSphereToPixel<double>& toPictureExact,
                const TvkSphereToPixel<float>& toPicture, double x, double y)
{
    Direction exact;
    if (!toSphere.Map(x, y, exact[0], exact[1], exact[2]))
        return Probe::showsNothing;
    // The warp hands on directions of about unit length, whatever length this one has.
    const std::optional<Direction> direction = Normalised(exact);
    if (!direction)
        return Probe::strays;
    // Beyond the fold of a lens curve that turns back (a strong lens term far out in a
    // narrow crop) the direction belongs to a pixel nearer the centre; this one never shows.
    if (!MapsBack(toSphere, toPictureExact, *direction, x, y))
        return Probe::showsNothing;
    return MapsBack(toSphere, toPicture, *direction, x, y) ? Probe::returns : Probe::strays;
}
}

bool CanWarpPicture(const TvkWarpImageParams& picture)
{
    const double width = picture.cropRight - picture.cropLeft;
    const double height = picture.cropBottom - picture.cropTop;
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height) || !(picture.hfov > 0))
        return false;
    const TvkPixelToSphere<double> toSphere(picture);
    const TvkSphereToPixel<double> toPictureExact(picture);
    const TvkSphereToPixel<float> toPicture(picture);
    const double centreX = picture.cropLeft + width / 2;
    const double centreY = picture.cropTop + height / 2;
    // The centre, where lens terms vanish, and four points half way to the corners, where they
    // count but even a fisheye's or a full sphere's directions are still unambiguous.
    const double probes[5][2] = {{0, 0}, {-0.25, -0.25}, {0.25, -0.25}, {-0.25, 0.25}, {0.25, 0.25}};
    bool showsSomething = false;
    for (const auto& probe : probes)
        switch (RoundTrip(toSphere, toPictureExact, toPicture, centreX + probe[0] * width, centreY + probe[1] * height))
        {
        case Probe::strays:
            return false;
        case Probe::returns:
            showsSomething = true;
            break;
        case Probe::showsNothing:
            break;
        }
    return showsSomething;
}
