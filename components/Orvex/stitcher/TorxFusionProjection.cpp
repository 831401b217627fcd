// The exposure fuser's wrap round a full panorama.
#include "TorxFusionProjection.h"

#include "TorxOutputSettings.h"
#include "TorxProjectionTable.h"

#include <cmath>

// Starts from default parameters and fills in wrapping just for a full-circle panorama, so a
// narrower one gets the defaults back.
TvkPyramidProjectionParams FusionProjectionParams(const TorxOutputSettings& output, int width)
{
    TvkPyramidProjectionParams params;
    if (output.hfov >= 359.99)
    {
        params.horzstretchmode = WrapModeForProjection(output.projection);
        // 360 degrees at width 8000 gives floor(8000.5), a turn of 8000 pixels.
        if (params.horzstretchmode != 0)
            params.full360width = static_cast<std::int32_t>(std::floor(width * 360.0 / output.hfov + 0.5));
        params.northpolewrap = params.southpolewrap = output.projection == 2 && output.vfov >= 179.99;
    }
    return params;
}
