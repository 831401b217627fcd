// The zoom and projection drop-down lists that the main window, the panorama editor and the
// preview windows share. A zoom code 0 fits the picture to the window, -n shows it at 1/n of
// its size and n at n times its size.
#pragma once

class wxChoice;

// "适合" followed by the 19 zoom levels from "5 %" to "2000 %", translated.
void FillZoomChoice(wxChoice* choice);
// The code of the selected entry; 0 for the first entry and for no selection.
int GetZoomFromChoice(const wxChoice* choice);
// Selects the entry of the code; a code without an entry selects none.
void SelectZoomInChoice(wxChoice* choice, int code);
// The next level above (larger) or below the code; the end of the list stays where it is.
int NextZoomStep(int code, bool larger);

// The names of the projections 0 to 12, with their hints when asked; the list is rebuilt only
// when the names differ from its entries.
void FillProjectionChoice(wxChoice* choice, bool withHints);
