// The output stage: the format word of the script's panorama line decides what is written
// from the layers. Every final file is written beside its target and renamed into place.
#pragma once

#include "StitchState.h"

namespace weft
{
// 0, or -1 after a reported failure.
int WriteOutput(StitchState& state);

}
