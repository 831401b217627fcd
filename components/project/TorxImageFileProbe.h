// The image probe behind GetImageInfo: size, turn and camera data of an image file, read from its header and EXIF data.
#pragma once

#include <wx/string.h>

struct TorxImageMetadata;

// Zeroes the given outputs and clears the metadata (its capture time too), then fills them
// from the file: the size and pixel format from its header (for OpenEXR files the display
// window, as linear float RGBA), the EXIF turn and camera data for TIFF and JPEG files.
// With applyExifRotation the size is given upright and the turn as 0. Never throws: true once the size is known, whatever failed after that. A path
// that is not a regular file gives false without being opened.
bool ProbeImageFile(const wxString& path, int* width, int* height, int* rotation, bool applyExifRotation,
                    TorxImageMetadata* metadata);

// Puts ProbeImageFile behind GetImageInfo; programs call it at start.
void InstallImageInfoProbe();
