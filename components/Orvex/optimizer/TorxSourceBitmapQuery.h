// What the stitch asks of a cache of already loaded source images.
#pragma once

#include "TvkMemBitmap.h"

// Implemented by whoever keeps full-size sources in memory (the preview cache). Called from
// several worker threads at once; the implementation guards its own data.
class TorxSourceBitmapQuery
{
public:
    // The full-size source of project image imageIndex as loaded, sharing the cached pixels;
    // an empty bitmap when it is not in memory.
    virtual TvkMemBitmap GetSourceBitmap(int imageIndex) = 0;

    virtual ~TorxSourceBitmapQuery() = default;
};
