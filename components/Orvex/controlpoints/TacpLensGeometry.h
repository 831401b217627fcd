// Lens mathematics of rectilinear and equidistant fisheye crops for corner detection, in degrees.
#pragma once

#include "TvkWarpImageParams.h"

// Degrees: rectilinear 2 atan(tan(hfov/2) H / W); fisheye and equirectangular hfov H / W.
// "镜头类型不被支持" for any other lens type.
double GetVerticalFov(double hfov, double cropWidth, double cropHeight, int lensType);

// A direction (degrees, yaw right, pitch up) as a pixel relative to the crop origin, one
// scale W/2 for both axes. Rectilinear and fisheye only ("不被支持的镜头类型").
void AnglesToImagePixel(int lensType, double yaw, double pitch, double hfov, double cropWidth, double cropHeight,
                        double& x, double& y);
// The inverse of AnglesToImagePixel; the crop centre of a fisheye is (0, 0).
void ImagePixelToAngles(int lensType, double x, double y, double hfov, double cropWidth, double cropHeight,
                        double& yaw, double& pitch);

// Turns a direction about the horizontal axis; a positive angle raises a point of the
// centre meridian. Degrees, in place.
void RotatePitch(double& yaw, double& pitch, double angle);
