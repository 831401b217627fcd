// The shooting information that dcraw reports for a raw camera file.
#pragma once

#include <wx/string.h>

#include <cstdint>

// Fields dcraw does not report stay at their cleared values: -1, or empty texts.
struct TvkRawFileInfo
{
    TvkRawFileInfo() { Clear(); }
    void Clear();

    // Wall-clock milliseconds with the fields taken as UTC (TbqWallClock); -1 unset.
    std::int64_t captureTime;
    wxString camera;
    double isoSpeed;
    double shutterTime; // seconds
    double aperture;    // f-number
    double focalLength; // millimetres
    int outputWidth;
    int outputHeight;
    int rawColors;
    wxString filterPattern;
    double daylightMultipliers[3];
    double cameraMultipliers[4];
};
