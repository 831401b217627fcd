/*
 * Hands the base table one flag column and no bitmap collection, so no thumbnails are observed.
 */
#include "TorxSingleCheckboxGridTable.h"

#include "TorxGridColumns.h"

TorxSingleCheckboxGridTable::TorxSingleCheckboxGridTable(TorxProject* project, bool TorxImage::*flag, const wxString& title)
    : TorxProjectGrid(project, nullptr, SingleCheckboxColumns(flag, title))
{
}

