// The files named on the main program's command line, checked before any is opened.
#pragma once

#include <wx/string.h>

#include <vector>

class TorxDataUnit;

// Opens the arguments (those after the program name) through the data unit's dropped-files
// command when every one is an existing file named by an absolute path; otherwise shows the
// first problem as a warning and opens nothing. A switch that reached the window is an
// unrecognised option. No arguments: nothing happens.
void OpenCommandLineFiles(TorxDataUnit& dataUnit, const std::vector<wxString>& arguments);
