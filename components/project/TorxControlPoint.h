// A control point: a pair of matching pixels in two images of a project.
#pragma once

#include <cstdint>

struct TorxControlPoint
{
    // Image indices, and positions in pixels of the uncropped source images. The positions keep the
    // fraction of a pixel that the generator's fine-tuning found, so that pruning and optimisation
    // work on the points it placed; files, scripts and views get WholePixelOf them.
    std::int32_t image1 = 0;
    std::int32_t image2 = 0;
    double x1 = 0.0;
    double y1 = 0.0;
    double x2 = 0.0;
    double y2 = 0.0;
    // 0 normal point, 1 vertical line, 2 horizontal line, n >= 3 a line of group n.
    std::int32_t type = 0;
    // Between the two ends after the last optimisation; -1.0 when not known.
    double distance = -1.0;
    // Takes part in position optimisation.
    bool active = true;
    // Used for morph-to-fit when the project's morph mode asks for the points' own flags.
    bool morph = false;

    friend bool operator==(const TorxControlPoint&, const TorxControlPoint&) = default;
};

// The whole pixel a control point's position is written and shown as: a half goes up, as the
// generator stored its points when they held whole pixels (for every position from -0.5 on, the
// only ones it places) and as the readers round, and whole positions stay, so files keep their
// bytes. Positions beyond the 32-bit range saturate; NaN gives 0.
std::int32_t WholePixelOf(double position);
