// The exposure values of a project's images, taken from aperture, exposure time and ISO,
// and their write-back into the images.
#pragma once

#include <set>
#include <vector>

class TorxProject;

struct TorxExposureInfo
{
    // Every image has a value above 0; a factor is used only when all images have it.
    bool allHaveExposureTime = false;
    bool allHaveIso = false;
    bool allHaveAperture = false;
    // The extreme values relative to their middle.
    double minimum = 0.0;
    double maximum = 0.0;
    int distinctCount = 0;
    bool hasFloatImages = false;
    bool hasIntegerImages = false;
    std::set<double> distinctValues;
    // Relative value of every image, in image order.
    std::vector<double> imageValues;

    bool operator==(const TorxExposureInfo&) const = default;
};

// log2(aperture^2 / time / ISO) of every image, moved so that the extremes lie symmetric
// about 0, under the project's read lock; info is replaced. A project without images
// leaves info as it was.
void CalculateExposureInfo(TorxProject& project, TorxExposureInfo& info);
// Under the write lock: the relative values become the images' exposure values, each marked
// known; one structure event 4 (image -1) for the value field when any value changed and
// one for the known flag when any flag changed.
void WriteExposureValues(TorxProject& project, const TorxExposureInfo& info);
void UpdateExposureValues(TorxProject& project);
