// A grid of one check-box column over one flag of every image.
#pragma once

#include "TorxProjectGrid.h"

class TorxSingleCheckboxGridTable : public TorxProjectGrid
{
public:
    TorxSingleCheckboxGridTable(TorxProject* project, bool TorxImage::*flag, const wxString& title);
};
