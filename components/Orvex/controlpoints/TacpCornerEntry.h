// One corner of a run with the nearest corners the matcher found for it.
#pragma once

#include "TacpCorner.h"

#include <cstdint>
#include <vector>

// Its index in the run's list is its key in the descriptor tree.
struct TacpCornerEntry
{
    // Owned by its finder.
    TacpCorner* corner = nullptr;
    // Position of the corner's image in the run's lists.
    int image = 0;
    // Entry indexes in ascending descriptor distance, and the distances in int16 units.
    std::vector<std::int32_t> neighbourKeys;
    std::vector<float> neighbourDistances;
};
