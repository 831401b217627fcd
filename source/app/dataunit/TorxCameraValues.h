// The camera values of one image file that set a project's lens: focal length, sensor size,
// converter factor, make and model.
#pragma once

#include <wx/string.h>

struct TorxCameraValues
{
    // Millimetres; -1 when the file does not tell.
    double focalLength = -1.0;
    double sensorDiagonal = -1.0;
    // The factor of a recognised lens converter, else 1; -1 when the file cannot be read.
    double focalMultiplier = -1.0;
    // Empty when absent.
    wxString make;
    wxString model;
};

// Raw camera files through the raw-file information, JPEG and TIFF files through their EXIF
// data. Never throws: what cannot be read keeps its unknown value.
void GetImageFocalLengthInfo(const wxString& path, TorxCameraValues& values);
