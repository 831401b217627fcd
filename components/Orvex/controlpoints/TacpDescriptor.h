// Rotation-invariant corner descriptors: the sample pattern and the 80-value brightness vectors.
#pragma once

#include <cstdint>

class TvkMemBitmap;

// The points of an n x n grid spanning [-r, r] that lie strictly inside the circle of
// radius r, ordered by x, then by y; the arrays hold at least n² values. Returns the count.
int MakeDescriptorSamples(double radius, double* xOffsets, double* yOffsets, int gridSize);

// What one descriptor disc tells about its corner.
struct TacpDiscFeature
{
    // Degrees: the direction of the brightness moment, along which the samples are turned.
    float orientation = 0;
    float strength = 0;
    float deviation = 0;
};

// The sample pattern and how the disc is judged.
struct TacpDescriptorPattern
{
    int count = 0;
    const double* xOffsets = nullptr;
    const double* yOffsets = nullptr;
    // Radius of the weighted window of every sample.
    double windowRadius = 0;
    double minContrast = 0;
};

// Describes the disc of radius discRadius around pixel (x, y) of a one-channel float bitmap:
// false when it leaves the bitmap, touches a pixel of the mask (when the mask has alpha)
// below half alpha, lacks contrast or has too weak a moment; otherwise values[count] holds
// the unit-length vector of mean-free brightness samples turned to the orientation.
// "像素格式应该是 pfFloat!" for any other format.
bool GetFloatFeatureVector(TvkMemBitmap& bitmap, int x, int y, int discRadius, const TacpDescriptorPattern& pattern,
                           TvkMemBitmap* mask, TacpDiscFeature& feature, float* values);
// The same, each value clamped to [-1, 1] and stored as round(32767 v); the values matter
// only when the result is true.
bool GetFeatureVector(TvkMemBitmap& bitmap, int x, int y, int discRadius, const TacpDescriptorPattern& pattern,
                      TvkMemBitmap* mask, TacpDiscFeature& feature, std::int16_t* values);

// Scales the values to unit length unless their length is at most 0.0001.
void NormalizeVector(float* values, int count);
