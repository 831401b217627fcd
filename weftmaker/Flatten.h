// Flattening: the layers composited from the top into one panorama that replaces layer 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace weft
{
// One pixel of n layers (file order red, green, blue, alpha; 8 or 16 bits) into out.
void CompositePixel8(const std::uint8_t* const* layers, int n, std::uint8_t* out);
void CompositePixel16(const std::uint16_t* const* layers, int n, std::uint16_t* out);

// 0, or -1 after a reported failure or a cancel. On success layer 0's file holds the flat
// panorama and the other layer files are gone.
int FlattenLayers(std::vector<std::string>& layers);
}
