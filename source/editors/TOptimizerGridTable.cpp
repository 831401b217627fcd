/*
 * Shows per-image optimiser flags through the shared project grid, without thumbnails.
 */
#include "TOptimizerGridTable.h"

#include "TorxGridColumns.h"

TOptimizerGridTable::TOptimizerGridTable(TorxProject* project) : TorxProjectGrid(project, nullptr, OptimizerColumns())
{
}

