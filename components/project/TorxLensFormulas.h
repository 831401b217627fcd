// Closed-form lens formulas (focal length, field of view, sensor size), aspect fitting and the
// panorama's aspect ratio. Angles in degrees. Out-of-range inputs give -1, 0 or false, never
// an exception.
#pragma once

// Focal length in the units of width: rectilinear width / (2 tan(hfov / 2)) for
// 0 < hfov < 180, fisheye width / (4 sin(hfov / 4)) for 0 < hfov < 720; else -1.
double FocalLengthPixelsFromHfov(bool fisheye, double hfov, double width);
// Rectilinear 2 atan(width / 2f); fisheye 4 asin(width / 4f) while width < 4f; else -1.
double HfovFromFocalLength(bool fisheye, double focalLength, double width);
// The sensor of a camera with that crop factor and image aspect, in mm of a 36 x 24 mm
// frame's diagonal; false when any input is <= 0.
bool SensorSizeFromMultiplier(double multiplier, double imageWidth, double imageHeight, double& sensorWidth,
                              double& sensorHeight);
// The largest size of aspect (width / height) inside the box; zeros for an empty box or aspect.
void FitToAspect(double& width, double& height, double maxWidth, double maxHeight, double aspect);
// Width / height of the full panorama of a project projection code.
double PanoramaAspectRatio(int projection, double hfov, double vfov, double compressionX, double compressionY);
