// The tables of the main window's seven project grids.
#pragma once

class TorxDataUnit;
class wxWindow;

// Each grid found below frame gets its table (the grid owns it), cell selection, the data
// unit's undo handler and its column set-up; the image-parameter and source-image grids keep
// their layouts under "ImageParams" and "SourceImages" in the data unit's options.
void AttachPageGridTables(wxWindow& frame, TorxDataUnit& dataUnit);
