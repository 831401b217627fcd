// A project's shared lens from a focal length and a sensor size, and the guess whether a
// camera's lens is a fisheye.
#pragma once

class TorxProject;

// Under the project's write lock: the crop factor sqrt(1872) / sensorDiagonal, no radial
// distortion, "use camera data" on, and lens type and field of view from the focal length
// (mm) and the first image's size (640 x 480 without images). A fisheye whose image circle is
// smaller than the image diagonal becomes a circular fisheye with a centred square crop on
// every image; wider ones and rectilinear lenses crop nothing, unless the first image has no
// width to take a field of view from (then field of view and crops stay). Both lengths must be
// positive and finite (an assertion failure otherwise, nothing changed).
void InitializeLensFromFocalLength(TorxProject& project, double focalLength, bool fisheye, double sensorDiagonal);

// The limits under which a camera's lens counts as a fisheye, in the options' units.
struct TorxFisheyeLimits
{
    int maxFocalLength = 15;
    int maxEquivFocalLength = 15;
    double maxMultiplier = 1.85;
};

// A short lens on a small crop factor, or a short 35 mm equivalent (focal length x converter
// factor x crop factor).
bool AssumeFisheyeLens(double focalLength, double focalMultiplier, double sensorDiagonal,
                       const TorxFisheyeLimits& limits);

// Positive and finite: a camera value that can be computed with.
bool IsUsableCameraLength(double millimetres);
