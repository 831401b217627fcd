/*
 * Joins the source image columns to the base table and switches its thumbnail drawing on.
 */
#include "TorxSourceImagesGridTable.h"

#include "TorxGridColumns.h"

TorxSourceImagesGridTable::TorxSourceImagesGridTable(TorxProject* project, TorxProjectBitmapCollection* bitmaps)
    : TorxProjectGrid(project, bitmaps, SourceImagesColumns())
{
    SetThumbnailLevel(1);
}

