// The layers as one layered Photoshop file.
#pragma once

#include <string>
#include <vector>

namespace weft
{
// Writes every layer, reduced to 8 bits, into target; deletes the layers. 0, or -1 after
// failure (then shown as well).
int WriteLayeredPhotoshop(const std::vector<std::string>& layers, const std::string& target, const std::string& failure);
}
