// The grid of the images' own lens, shift, shear and crop flags.
#pragma once

#include "TorxProjectGrid.h"

class TIndividualParamsTable : public TorxProjectGrid
{
public:
    explicit TIndividualParamsTable(TorxProject* project);
};
