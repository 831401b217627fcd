// The optimiser grid: which values of every image the optimiser may change.
#pragma once

#include "TorxProjectGrid.h"

class TOptimizerGridTable : public TorxProjectGrid
{
public:
    explicit TOptimizerGridTable(TorxProject* project);
};
