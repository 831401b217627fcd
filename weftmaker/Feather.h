// The feather that softens the seams of a winner mask into alpha ramps.
#pragma once

#include <cstdint>
#include <vector>

namespace weft
{
// One line of alpha values, changed in place; w the feather width (not 0), maxAlpha 255 or
// 65535. Noise comes from the 15-bit generator, one draw per changed value.
void FeatherLine(std::vector<int>& alpha, int w, int maxAlpha);

// Feathers the alpha of an alpha-first image (rows, then columns of the result), then sets
// every alpha of 1 to 0. Width 0 only does the last step.
void FeatherAlpha(std::uint8_t* pixels, int width, int height, std::size_t bytesPerLine, int bitsPerSample, int w);
}
