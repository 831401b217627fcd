// One detected corner of an image and its rotation-invariant descriptor.
#pragma once

#include <array>
#include <cstdint>

class TacpImageCornerFinder;

// Descriptor length: the sample pattern of radius r on a 10 x 10 grid keeps 80 points.
inline constexpr int kDescriptorLength = 80;

struct TacpCorner
{
    float response = 0;
    // Position in the source bitmap, pixels.
    float x = 0;
    float y = 0;
    int strip = 0;
    int stripX = 0;
    int stripY = 0;
    // Degrees.
    float orientation = 0;
    float strength = 0;
    float deviation = 0;
    // The unit-length descriptor times 32767.
    std::array<std::int16_t, kDescriptorLength> descriptor{};
    TacpImageCornerFinder* finder = nullptr;
    // Position in its image's list after sorting and capping.
    int index = 0;
};
