// The shooting information that dcraw reports for a raw camera file.
#include "TvkRawFileInfo.h"

#include <algorithm>
#include <iterator>

void TvkRawFileInfo::Clear()
{
    captureTime = -1;
    camera.clear();
    isoSpeed = -1.0;
    shutterTime = -1.0;
    aperture = -1.0;
    focalLength = -1.0;
    outputWidth = -1;
    outputHeight = -1;
    rawColors = -1;
    filterPattern.clear();
    std::fill(std::begin(daylightMultipliers), std::end(daylightMultipliers), -1.0);
    std::fill(std::begin(cameraMultipliers), std::end(cameraMultipliers), -1.0);
}
