// The camera data of one photograph, from its EXIF data or the project file.
#pragma once

#include "TvkPixelFormat.h"

#include <cstdint>

class TbqLockableObservable;

struct TorxImageMetadata
{
    TorxImageMetadata() = default;

    // f-number, seconds and ISO speed; -1.0 unknown.
    double aperture = -1.0;
    double exposureTime = -1.0;
    double iso = -1.0;
    // Exposure compensation in EV.
    double exposureBias = 0.0;
    // Milliseconds since 1970 of the EXIF wall-clock time taken as UTC (never through the
    // local zone, so it reads back the same on every machine); -1 unknown.
    std::int64_t captureTime = -1;
    // The pixel format of the source file.
    TvkPixelFormat pixelFormat{3, vkpf8BitInt};
    // 0 automatic, 1 manual, -1 unknown.
    std::int32_t whiteBalance = -1;
    // The EXIF colour-space value; -1 unknown.
    std::int32_t colorSpace = -1;
    // 98 for the interoperability index "R98", 3 for "R03", -1 otherwise.
    std::int32_t interoperability = -1;
    double gpsLongitude = 0.0;
    bool gpsLongitudeValid = false;
    double gpsLatitude = 0.0;
    bool gpsLatitudeValid = false;
    double gpsAltitude = 0.0;
    bool gpsAltitudeValid = false;
    // The pixel data are linear, not gamma encoded.
    bool linear = false;
    // Millimetres; -1.0 unknown.
    double focalLength = -1.0;

    // Every field back to its default except the capture time.
    void Clear();
    // Copies every field, each notified through the owner (or none: a plain copy) when it changes.
    void Assign(const TorxImageMetadata& source, TbqLockableObservable* owner);
};
