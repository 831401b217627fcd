// The developer's check of the Gaussian expand streamer on a picture made for it.
#pragma once

#include <wx/string.h>

// Writes a 1000 x 500 RGBA picture as a TIFF file into folder (a name ending in '/'), expands
// it into a second TIFF file there and removes both files, also when a step fails.
void RunStreamerSelfTest(const wxString& folder);
