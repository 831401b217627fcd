// The mask builder: seam masks with feathered edges written into every layer's alpha.
#pragma once

#include "StitchState.h"

namespace weft
{
// 0, or -1 after a reported failure or a cancel. Colour samples are never changed.
int BuildSeamMasks(const std::vector<std::string>& layers, int featherWidth);
}
