// Panorama pixels and yaw/pitch directions (degrees) of a panorama of the project's
// projection at a given size, uncropped and upright.
#pragma once

struct TorxOutputSettings;

// False, with both outputs 0, when the pixel shows no direction.
bool PanoramaPixelToAngles(double x, double y, double& yaw, double& pitch, const TorxOutputSettings& settings,
                           double width, double height);
// False, with both outputs 0, when the panorama cannot show the direction.
bool AnglesToPanoramaPixel(double& x, double& y, double yaw, double pitch, const TorxOutputSettings& settings,
                           double width, double height);
// The pixel offset from the first direction to the second; for cylindrical and
// equirectangular panoramas dxWrapped goes the other way round the full circle.
void GetPanoramaPixelOffset(double& dx, double& dxWrapped, double& dy, double yaw1, double pitch1, double yaw2,
                            double pitch2, const TorxOutputSettings& settings, double width, double height);
// Moves a direction by (dx, dy) panorama pixels.
void OffsetAnglesByPixels(double dx, double dy, double& yaw, double& pitch, const TorxOutputSettings& settings,
                          double width, double height);
