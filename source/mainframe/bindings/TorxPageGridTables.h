// The tables of the main window's seven project grids.
#pragma once

class TorxDataUnit;
class wxWindow;

// Each grid found below frame gets its table (the grid owns it), cell selection, the data
// unit's undo handler and its column set-up; the image-parameter and source-image grids keep
// their layouts under "ImageParams" and "SourceImages" in the data unit's options.
void AttachPageGridTables(wxWindow& frame, TorxDataUnit& dataUnit);
// The tables stop listening to the project and its bitmaps. A grid deletes its table inside
// its own destruction, when the table's derived part is already gone: a worker still telling
// the table of a change then would meet a half-destroyed object.
void DetachPageGridTables(wxWindow& frame);
// For a command that runs while a cell of a grid below frame is being edited: what its editor
// holds is stored, as leaving the cell would. False when the cell refused it (its message
// shown, the cell's stored value back and the focus on it).
bool CommitPageGridEditors(wxWindow& frame);
