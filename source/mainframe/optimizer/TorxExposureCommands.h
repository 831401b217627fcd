// What the Exposure/HDR page's commands read from and store into the project before their
// dialogs open.
#pragma once

class TorxProject;

// Chooses the wording of the photometric settings dialog's notes.
struct TorxExposureDataFacts
{
    // Some image has no EXIF exposure time (0 or less).
    bool exposureTimeMissing = false;
    // Some image was taken with automatic white balance (EXIF mode 0).
    bool automaticWhiteBalance = false;
};

TorxExposureDataFacts ReadExposureDataFacts(TorxProject& project);

// The tone-mapping dialog mirrors the panorama as it is: whether it closes on itself (a
// horizontal field of view above 359.9 degrees) and its projection. Both are stored inside
// one write scope, telling no listener, since the dialog alone reads them.
void PrepareToneMapping(TorxProject& project);
