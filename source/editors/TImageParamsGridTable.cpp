/*
 * Hands the image parameter columns to the shared project grid and redraws it when the thumbnail
 * level changes.
 */
#include "TImageParamsGridTable.h"

#include "TorxGridColumns.h"

TImageParamsGridTable::TImageParamsGridTable(TorxProject* project, TorxProjectBitmapCollection* bitmaps)
    : TorxProjectGrid(project, bitmaps, ImageParamsColumns())
{
}

void TImageParamsGridTable::SetImageLevel(int level)
{
    SetThumbnailLevel(level);
    RefreshAll();
}
