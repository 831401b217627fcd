// Single geometric questions answered with the double-precision transforms: a pixel of one
// picture in another, pixels and directions, and the rectangle an image covers in the
// panorama. Pixel centres lie at +0.5; longitude and latitude in radians, longitude 0
// straight ahead and positive to the right, latitude positive upwards.
#pragma once

#include "TvkPixelSphereTransforms.h"
#include "TvkRect.h"
#include "TvkWarpImageParams.h"

// False, with the outputs untouched, when from has no direction for the pixel; false, with
// meaningless outputs, when to cannot show the direction.
bool MapPixelBetween(const TvkPixelToSphere<double>& from, const TvkSphereToPixel<double>& to, double x, double y,
                     double& toX, double& toY);
// Prepares both transforms afresh for every call; TvkImageTransforms shares them among points.
bool MapPoint(const TvkWarpImageParams& from, const TvkWarpImageParams& to, double x, double y, double& toX,
              double& toY);
// False, with the outputs untouched, when the pixel has no direction.
bool PixelToAngles(const TvkWarpImageParams& params, double x, double y, double& longitude, double& latitude);
bool PixelToAngles(const TvkPixelToSphere<double>& transform, double x, double y, double& longitude,
                   double& latitude);
// False, with meaningless outputs, when the picture cannot show the direction.
bool AnglesToPixel(const TvkWarpImageParams& params, double longitude, double latitude, double& x, double& y);
// The rectangle of the panorama's pixel grid that the source can cover, with one pixel of
// margin, clipped to the panorama; empty when the source lies outside it, the whole
// panorama when the source has viewpoint correction or the bounds cannot be probed.
TvkRect GetImageBoundsInPanorama(const TvkWarpImageParams& source, const TvkWarpImageParams& panorama);
