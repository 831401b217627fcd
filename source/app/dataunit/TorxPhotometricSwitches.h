// What the exposure and colour optimisation fits, from the project's photometric modes and its
// images' camera data.
#pragma once

#include <set>

class TorxProject;

struct TorxPhotometricSwitches
{
    bool fitVignetting = false;
    bool fitResponse = false;
    bool fitExposureFull = false;
    bool fitExposure = false;
    bool fitWhiteBalance = false;
    bool fitFlare = false;
    // The modes that keep the project's values as they are.
    bool keepExposure = false;
    bool keepVignetting = false;
    bool keepWhiteBalance = false;
    bool keepFlare = false;
    // Camera curve mode "default": the curve starts from the default EMoR coefficients.
    bool defaultResponse = false;
    int imageCount = 0;
    // The images used in photometric optimisation.
    std::set<int> images;

    bool operator==(const TorxPhotometricSwitches&) const = default;
};

// Under the project's read lock.
TorxPhotometricSwitches GetPhotometricSwitches(TorxProject& project);
