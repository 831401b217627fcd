// Panorama pixels and yaw/pitch directions.
#include "TorxPanoramaCoordinates.h"

#include "TorxOutputSettings.h"
#include "TvkPointMapping.h"

namespace
{
// Callers pass and receive degrees, while the point mapping works in radians, so every yaw and
// pitch is converted on its way in or out here.
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;

// Directions are measured from the panorama's own centre, also for the downward stereographic.
TvkWarpImageParams UprightPanorama(const TorxOutputSettings& settings, double width, double height)
{
    // Pitch is cleared only after the settings have filled the parameters, because an earlier zero
    // could be overwritten by that call.
    TvkWarpImageParams params;
    settings.GetPanoramaWarpParams(params, width, height, false);
    params.pitch = 0;
    return params;
}
}

bool PanoramaPixelToAngles(double x, double y, double& yaw, double& pitch, const TorxOutputSettings& settings,
                           double width, double height)
{
    double longitude = 0, latitude = 0;
    if (!PixelToAngles(UprightPanorama(settings, width, height), x, y, longitude, latitude))
    {
        // Direction (0, 0) is also a valid result, so only the return value tells a failure from a
        // real hit.
        yaw = pitch = 0;
        return false;
    }
    yaw = longitude * kDegreesPerRadian;
    pitch = latitude * kDegreesPerRadian;
    return true;
}

bool AnglesToPanoramaPixel(double& x, double& y, double yaw, double pitch, const TorxOutputSettings& settings,
                           double width, double height)
{
    if (!AnglesToPixel(UprightPanorama(settings, width, height), yaw * kRadiansPerDegree, pitch * kRadiansPerDegree,
                       x, y))
    {
        x = y = 0;
        return false;
    }
    return true;
}

void GetPanoramaPixelOffset(double& dx, double& dxWrapped, double& dy, double yaw1, double pitch1, double yaw2,
                            double pitch2, const TorxOutputSettings& settings, double width, double height)
{
    // These need no initial values, because AnglesToPanoramaPixel sets both outputs even when it
    // fails.
    double x1, y1, x2, y2;
    AnglesToPanoramaPixel(x1, y1, yaw1, pitch1, settings, width, height);
    AnglesToPanoramaPixel(x2, y2, yaw2, pitch2, settings, width, height);
    dx = x2 - x1;
    dy = y2 - y1;
    dxWrapped = dx;
    const bool wraps = settings.projection == 1 || settings.projection == 2;
    // Written as a negation so that a NaN field of view also leaves here, as zero does before it
    // could become a divisor; dxWrapped then equals dx.
    if (!wraps || !(settings.hfov > 0))
        return;
    // A width of 2000 at hfov 180 gives a full circle of 4000 pixels, so a dx of 300 becomes a
    // dxWrapped of -3700. A dx of 0 stays 0 in both.
    const double fullCircle = width * 360 / settings.hfov;
    if (dx < 0)
        dxWrapped = dx + fullCircle;
    else if (dx > 0)
        dxWrapped = dx - fullCircle;
}

void OffsetAnglesByPixels(double dx, double dy, double& yaw, double& pitch, const TorxOutputSettings& settings,
                          double width, double height)
{
    double x, y;
    // The old direction must become a pixel first, since the second call overwrites yaw and pitch.
    // If the moved pixel shows no direction, both end up 0.
    AnglesToPanoramaPixel(x, y, yaw, pitch, settings, width, height);
    PanoramaPixelToAngles(x + dx, y + dy, yaw, pitch, settings, width, height);
}
