// Point mapping between pictures, directions and the panorama, and image bounds.
#include "TvkPointMapping.h"

#include "TvkFieldOfView.h"
#include "TvkProjectionsImpl.h"
#include "TvkWarpNumericImpl.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr double degreesToRadians = std::numbers::pi / 180;

struct AngularBox
{
    double lonMin, latMin, lonMax, latMax; // degrees
};

struct Bounds
{
    double xMin, yMin, xMax, yMax; // panorama pixels
};

// The fallback when tighter bounds cannot be worked out: it may be larger than needed.
TvkRect WholePanorama(const TvkWarpImageParams& panorama)
{
    return {0, 0, ClampTruncToInt(panorama.width), ClampTruncToInt(panorama.height)};
}

AngularBox SourceBoxInPanoramaFrame(const TvkWarpImageParams& source, const TvkProjectionTraits& panorama)
{
    // In a transverse cylinder every source counts as reaching the whole crop.
    if (panorama.bounds == TvkBoundsLaw::cylinder && panorama.transverse)
        return {-90, -180, 90, 180};
    AngularBox box;
    // An empty or inverted crop counts as one pixel wide or high, so the extent is not computed
    // from a zero or negative size.
    GetImageAngularExtent(source.yaw, source.pitch, source.hfov, source.GetVerticalFov(),
                          std::max(source.cropRight - source.cropLeft, 1.0),
                          std::max(source.cropBottom - source.cropTop, 1.0), source.shiftD, source.shiftE, box.lonMin,
                          box.latMin, box.lonMax, box.latMax);
    return box;
}

// The six probes of the clipped box: its corners and the middles of its upper and lower
// edges, where those edges bulge. False when a probe has no finite pixel.
bool RectilinearBounds(const TvkWarpImageParams& panorama, AngularBox box, double hh, double hv, Bounds& bounds)
{
    // The caller has already turned away boxes that miss the field of view, so limiting the box
    // here keeps the part that overlaps it.
    box.lonMin = std::clamp(box.lonMin, -hh, hh);
    box.lonMax = std::clamp(box.lonMax, -hh, hh);
    box.latMin = std::clamp(box.latMin, -hv, hv);
    box.latMax = std::clamp(box.latMax, -hv, hv);
    // The two probes at longitude 0 are taken even if the box does not contain it; they can widen
    // the bounds but not shrink them.
    const double probes[6][2] = {{box.lonMin, box.latMin}, {box.lonMin, box.latMax}, {box.lonMax, box.latMin},
                                 {box.lonMax, box.latMax}, {0, box.latMin},          {0, box.latMax}};
    const TvkSphereToPixel<double> toPanorama(panorama);
    // Starting from inverted infinite bounds lets the first probe set all four sides.
    bounds = {INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const auto& probe : probes)
    {
        const double longitude = probe[0] * degreesToRadians, latitude = probe[1] * degreesToRadians;
        double x, y;
        if (!toPanorama.Map(std::sin(longitude) * std::cos(latitude), std::cos(longitude) * std::cos(latitude),
                            std::sin(latitude), x, y) ||
            !std::isfinite(x) || !std::isfinite(y))
            return false;
        bounds = {std::min(bounds.xMin, x), std::min(bounds.yMin, y), std::max(bounds.xMax, x),
                  std::max(bounds.yMax, y)};
    }
    return true;
}

// Cylindrical, equirectangular and Mercator panoramas and their transverse forms: the box
// in normalised units (one unit = half the crop width, y upwards), then in pixels.
Bounds CylinderBounds(const TvkWarpImageParams& panorama, const TvkProjectionTraits& traits, const AngularBox& box)
{
    // The vertical range starts as plus and minus height over width, the crop's edges in these
    // units: 0.5 for a 4000 x 2000 crop. The horizontal range starts as -1 to 1.
    const double s = panorama.cropRight - panorama.cropLeft;
    const double r = panorama.cropBottom - panorama.cropTop;
    double xMin = -1, xMax = 1, yMin = -r / s, yMax = r / s;
    if (traits.transverse)
        AngularRangeToPanoramaExtentTransverse(panorama.GetVerticalFov(), traits.extentKind, box.lonMin, box.latMin,
                                               box.lonMax, box.latMax, xMin, yMin, xMax, yMax, r / s);
    else
        AngularRangeToPanoramaExtent(panorama.hfov, traits.extentKind, box.lonMin, box.latMin, box.lonMax,
                                     box.latMax, xMin, yMin, xMax, yMax, 1);
    // The y axis turns over, so yMax gives the upper pixel edge. For a 4000 x 2000 crop at the
    // origin, xMin = -0.5 becomes 1000 and yMax = 0.25 becomes 500.
    return {(xMin + 1) * s / 2 + panorama.cropLeft, (r - s * yMax) / 2 + panorama.cropTop,
            (xMax + 1) * s / 2 + panorama.cropLeft, (r - s * yMin) / 2 + panorama.cropTop};
}

// One pixel of margin on every side, clipped to the panorama.
TvkRect ToPanoramaRect(const Bounds& bounds, const TvkWarpImageParams& panorama)
{
    // Bounds from 10.4 to 20.2 give x = 9 and an end of 22, so a width of 13. Ends are limited to
    // int before the subtraction, and the saturating difference covers the case where they lie too
    // far apart for an int width.
    const int x = ClampTruncToInt(std::floor(bounds.xMin - 1));
    const int y = ClampTruncToInt(std::floor(bounds.yMin - 1));
    const TvkRect rect{x, y, SaturatingDifference(ClampTruncToInt(std::ceil(bounds.xMax + 1)), x),
                       SaturatingDifference(ClampTruncToInt(std::ceil(bounds.yMax + 1)), y)};
    const TvkRect whole{0, 0, ClampTruncToInt(std::ceil(panorama.width)), ClampTruncToInt(std::ceil(panorama.height))};
    TvkRect result;
    return TvkRect::Intersect(result, rect, whole);
}
}

// When the first transform fails, toX and toY are left unwritten. Callers should look at the
// result before they use them.
bool MapPixelBetween(const TvkPixelToSphere<double>& from, const TvkSphereToPixel<double>& to, double x, double y,
                     double& toX, double& toY)
{
    double X, Y, Z;
    if (!from.Map(x, y, X, Y, Z))
        return false;
    return to.Map(X, Y, Z, toX, toY);
}

// Prepares both transforms on each call. For many points between the same pictures, prepare them
// once and call MapPixelBetween.
bool MapPoint(const TvkWarpImageParams& from, const TvkWarpImageParams& to, double x, double y, double& toX,
              double& toY)
{
    return MapPixelBetween(TvkPixelToSphere<double>(from), TvkSphereToPixel<double>(to), x, y, toX, toY);
}

bool PixelToAngles(const TvkWarpImageParams& params, double x, double y, double& longitude, double& latitude)
{
    return PixelToAngles(TvkPixelToSphere<double>(params), x, y, longitude, latitude);
}

bool PixelToAngles(const TvkPixelToSphere<double>& transform, double x, double y, double& longitude,
                   double& latitude)
{
    double X, Y, Z;
    if (!transform.Map(x, y, X, Y, Z))
        return false;
    VectorToAngles(X, Y, Z, longitude, latitude);
    return true;
}

// Longitude and latitude are in radians here, unlike the degrees of AngularBox. Angles (0, 0) give
// the direction (0, 1, 0), straight ahead.
bool AnglesToPixel(const TvkWarpImageParams& params, double longitude, double latitude, double& x, double& y)
{
    const TvkSphereToPixel<double> transform(params);
    return transform.Map(std::sin(longitude) * std::cos(latitude), std::cos(longitude) * std::cos(latitude),
                         std::sin(latitude), x, y);
}

TvkRect GetImageBoundsInPanorama(const TvkWarpImageParams& source, const TvkWarpImageParams& panorama)
{
    // The angular box is worked out without the viewpoint values, so a source with such a
    // correction gets the whole panorama instead.
    if (source.HasViewpointCorrection())
        return WholePanorama(panorama);
    const TvkProjectionTraits& traits = GetProjectionTraits(panorama.projection);
    const AngularBox box = SourceBoxInPanoramaFrame(source, traits);
    const double hh = panorama.hfov * 0.5;
    const double hv = panorama.GetVerticalFov() * 0.5;
    // A box that merely touches the edge of the field of view still counts. With a field of 100
    // degrees, hh is 50 and a source from 60 to 90 gives an empty rectangle.
    if (box.lonMin > hh || box.lonMax < -hh || box.latMin > hv || box.latMax < -hv)
        return {};

    // These starting bounds are the answer for the wholePanorama law; the other laws replace them.
    Bounds bounds{0, 0, panorama.width, panorama.height};
    switch (traits.bounds)
    {
    case TvkBoundsLaw::probeDirections:
        if (!RectilinearBounds(panorama, box, hh, hv, bounds))
            return WholePanorama(panorama);
        break;
    case TvkBoundsLaw::cylinder: bounds = CylinderBounds(panorama, traits, box); break;
    case TvkBoundsLaw::wholePanorama: break;
    }
    return ToPanoramaRect(bounds, panorama);
}
