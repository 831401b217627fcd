/*
 * Shows four per-image flags through the shared project grid, without thumbnails.
 */
#include "TIndividualParamsTable.h"

#include "TorxGridColumns.h"

TIndividualParamsTable::TIndividualParamsTable(TorxProject* project) : TorxProjectGrid(project, nullptr, IndividualParamsColumns())
{
}

