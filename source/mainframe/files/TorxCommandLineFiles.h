// The files named on the main program's command line, checked before any is opened.
#pragma once

#include <wx/string.h>

#include <vector>

class TorxDataUnit;

// Opens the arguments (those after the program name) through the data unit's dropped-files
// command when every one is an existing file; a relative name is made absolute against the
// current folder first. Otherwise shows the first problem, naming the argument as given, as a
// warning and opens nothing; a name that stays relative (no current folder) is refused. A
// switch that reached the window is an unrecognised option. No arguments: nothing happens.
void OpenCommandLineFiles(TorxDataUnit& dataUnit, const std::vector<wxString>& arguments);
