// How far an alignment of a generated scene lies from the scene's truth: the orientations
// after the one rotation that best carries the found ones onto the true ones, the field of
// view, and the exposures as ratios of stored values.
#pragma once

#include <array>
#include <vector>

class TorxProject;

namespace scenes
{
struct Orientation
{
    double yaw = 0, pitch = 0, roll = 0; // degrees, as the project's images hold them
};

// The largest absolute difference of each angle over the shots, in degrees.
struct AngleErrors
{
    double yaw = 0, pitch = 0, roll = 0;
    double Worst() const;
};

// found[i] against truth[i] (same length, at least one) once the common rotation that fits
// the found orientations best to the true ones in the least-squares sense is taken out: a
// whole panorama turned or levelled differently is no error, one shot out of place is.
AngleErrors WorstAfterCommonRotation(const std::vector<Orientation>& truth, const std::vector<Orientation>& found);

// The orientation of a camera whose rotation takes its x right, y down, z forward axes to a
// world frame as column vectors (row-major 3x3), in the project's terms: up to the common
// rotation, which the comparison above removes.
Orientation FromCameraRotation(const std::array<double, 9>& rotation);

// The field of view a camera's EXIF data gives for a true one: a 35 mm equivalent focal length
// in whole millimetres, as the scene generator writes it, so that a scene's lens starts a
// little off.
double CameraDataFov(double fov);

// |found / truth - 1| in percent.
double PercentError(double found, double truth);

// The factor by which image's stored values exceed image 0's at stored value v under the
// project's exposures and camera curve (what a scene's exposure factors describe).
double StoredValueRatio(TorxProject& project, int image, double v);
}
