// The batch stitcher of a start in batch mode: its window where the start has a display, its
// console host elsewhere.
#pragma once

#include <wx/string.h>

#include <vector>

class TorxDataUnit;

// What main installs with SetBatchStitcherRunner. With windows it shows the batch stitcher
// window over the data unit, serves socketPath under the lock lockFd as the console host does,
// and runs the event loop until the window is gone; returns the process's exit status.
int RunBatchStitcher(TorxDataUnit& dataUnit, const std::vector<wxString>& arguments, const wxString& socketPath,
                     int lockFd);
