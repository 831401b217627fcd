// The photometric correction of one source image as the warper and the display apply it.
#pragma once

#include "TorxCurve.h"

// Applied per pixel in the order response (pixel values to linear), multipliers,
// vignetting, offset, inverse response (linear back to pixel values). Every transform holds a table in each of the three curves, possibly empty; a
// table counts as present when its count is above 0. The tables are shared and never
// changed once published, so a transform may be copied to worker threads.
struct TvkPhotometricTransform
{
    TvkPhotometricTransform();

    // A red, green or blue multiplier other than 1 (NaN included).
    bool HasChannelMultipliers() const;
    // Whether applying the transform can change a pixel: exactly one of the two response
    // tables present (a pair is taken to cancel), channel multipliers, a vignetting table,
    // or an offset other than 0 (NaN included).
    bool NeedsCorrection() const;

    // Linear values to pixel values; applied last.
    TorxCurvePtr inverseResponse;
    // Pixel values to linear values; applied first.
    TorxCurvePtr response;
    // Looked up by the squared distance from the centre, normalised by the radius scale.
    TorxCurvePtr vignetting;
    float redMultiplier = 1.0f;
    float greenMultiplier = 1.0f;
    float blueMultiplier = 1.0f;
    // Added to the colour channels.
    float offset = 0.0f;
    // The distance from the vignetting centre that counts as normalised radius 1.
    float radiusScale = 1.0f;
    // In full-resolution source pixels.
    float centerX = 0.0f;
    float centerY = 0.0f;
    // Tables are read at the nearest entry instead of linearly between entries.
    bool nearestLookup = false;
};
