// The bitmap viewer's display transform: curves and channel multipliers that show an image as
// it looks after photometric correction, per bitmap and per pixel, and the contrast decisions
// built on it.
#pragma once

#include "TorxCurve.h"
#include "TvkPhotometricTransform.h"
#include "TvkPixelFormat.h"

#include <wx/colour.h>

#include <cstdint>

class TvkMemBitmap;


struct TvkDisplaySettings
{
    // Linear values to display values, applied last.
    TorxCurvePtr responseCurve = NewSharedCurve();
    // Display values to linear values, applied first unless the data is linear already.
    TorxCurvePtr inverseCurve = NewSharedCurve();
    float red = 1.0f;
    float green = 1.0f;
    float blue = 1.0f;
    bool linearData = false;

    // Whether drawing through the transform can change a pixel: a multiplier other than 1 or
    // linear data, and both curves holding entries.
    bool NeedsTransform() const;
    // The transform in the order ApplyPhotometricCorrection applies its members: the inverse
    // curve goes into response (first), the response curve into inverseResponse (last).
    TvkPhotometricTransform MakeTransform() const;
};

// One pixel's red, green and blue (0 to 1) through the transform, each curve looked up at the
// nearest entry; a curve of fewer than 2 entries leaves the values.
void DisplayPixel(const TvkPhotometricTransform& transform, float rgb[3]);

// The bitmap as it is shown: the transform applied into 8-bit samples when it can change
// pixels, else 8-bit samples (RGB, with alpha when it has alpha, for other data types),
// sharing the bitmap when it has them.
TvkMemBitmap MakeDisplayBitmap(TvkMemBitmap& bitmap, const TvkDisplaySettings& settings);

// Red, green, blue and alpha of pixel x of a row as values from 0 to 1: grey repeats its
// one channel, no alpha channel gives 1.
void ReadPixelValues(const std::uint8_t* line, int x, const TvkPixelFormat& format, float rgba[4]);

// Whether a pixel shows dark: not when nearly transparent (alpha below 0.3), else when its
// displayed r + 1.5 g + b is below 1.18.
bool IsDarkPixel(const float rgba[4], const TvkPhotometricTransform& transform);

// Black on colours brighter than r + 1.5 g + b = 300, white on the others.
wxColour ContrastColour(const wxColour& colour);
