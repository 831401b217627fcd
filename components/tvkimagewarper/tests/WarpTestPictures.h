// Pictures for the warper's tests: an uncropped picture of a projection, field of view and size.
#pragma once

#include "TvkWarpImageParams.h"

inline TvkWarpImageParams Picture(TvkWarpProjection code, double hfov, double width, double height)
{
    TvkWarpImageParams params;
    params.projection = code;
    params.hfov = hfov;
    params.width = width;
    params.height = height;
    params.ResetCrop();
    return params;
}
