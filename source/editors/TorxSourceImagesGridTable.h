// The source images grid: thumbnail, file and size of every image, read-only.
#pragma once

#include "TorxProjectGrid.h"

class TorxSourceImagesGridTable : public TorxProjectGrid
{
public:
    TorxSourceImagesGridTable(TorxProject* project, TorxProjectBitmapCollection* bitmaps);
};
