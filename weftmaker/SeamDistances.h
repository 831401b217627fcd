// Seam masks: every pixel's distance to its layer's nearest transparent pixel, and the choice
// of the layer that shows where layers overlap.
#pragma once

#include <cstdint>
#include <vector>

namespace weft
{
// Distances of one layer from its alpha (not 0 = opaque), row-major; counters saturate at
// 65535. The smaller of the column distance (outside rows transparent) and the row distance
// with the row closed into a ring (its ends are no borders).
std::vector<std::uint16_t> LayerDistances(const std::vector<bool>& opaque, int width, int height);

// The layer that shows at a pixel: the largest distance, the lower layer on a tie.
int WinningLayer(const std::uint16_t* distances, int n);
}
