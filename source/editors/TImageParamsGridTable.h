// The image parameters grid: orientation, lens, shift, shear, exposure and viewpoint of every image.
#pragma once

#include "TorxProjectGrid.h"

class TImageParamsGridTable : public TorxProjectGrid
{
public:
    TImageParamsGridTable(TorxProject* project, TorxProjectBitmapCollection* bitmaps);
    // 0 the thumbnail column shows no picture, 1 the image's thumbnail.
    void SetImageLevel(int level);
};
