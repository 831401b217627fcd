// A control point: a pair of matching pixels in two images of a project.
#pragma once

#include <cstdint>

struct TorxControlPoint
{
    // Image indices and positions in pixels of the uncropped source images.
    std::int32_t image1 = 0;
    std::int32_t image2 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    std::int32_t x2 = 0;
    std::int32_t y2 = 0;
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
