// The probe of image files that the project model calls: size, orientation and camera data
// of a file without loading its pixels. The image-file subsystem installs the real probe.
#pragma once

#include "TorxImageMetadata.h"

#include <wx/string.h>

// What the probe found of a file: its size, its EXIF turn in degrees and its camera data.
struct TorxImageFileFacts
{
    int width = 0;
    int height = 0;
    int rotation = 0;
    TorxImageMetadata metadata;
};

// Fills the outputs that are given (null pointers are allowed); true once the size is
// known. Must not throw.
using TorxImageInfoFunction = bool (*)(const wxString& path, int* width, int* height, int* rotation,
                                       bool applyExifRotation, TorxImageMetadata* metadata);

// Replaces the installed probe (null: none); returns the one installed before.
TorxImageInfoFunction SetImageInfoFunction(TorxImageInfoFunction function);

// Zeroes the given sizes and rotation and clears the metadata, then asks the installed
// probe. Never throws: without a probe, or when the probe throws, the result is false.
bool GetImageInfo(const wxString& path, int* width, int* height, int* rotation, bool applyExifRotation,
                  TorxImageMetadata* metadata);

// GetImageInfo of a file the caller needs: one that cannot be probed throws
// "未能打开文件 <path> 对于读取".
TorxImageFileFacts GetReadableImageInfo(const wxString& path, bool applyExifRotation);

// The roll in degrees that undoes a clockwise EXIF rotation of 0, 90, 180 or 270, in [-180, 180).
double RollForRotation(int rotation);
