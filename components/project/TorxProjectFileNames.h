// The names of new project files: the base the default project file is named after, and its
// numbered forms "%s (%d).orp" for when a name is taken.
#pragma once

#include <wx/string.h>

class TorxProject;

// The absolute name without ".orp": the folder and file-name modes of the project's defaults
// applied to its first image (the documents folder when that is not absolute).
wxString GetDefaultProjectFileBase(TorxProject& project);
// base + ".orp" for number 0, else "%s (%d).orp".
wxString NumberedProjectFileName(const wxString& base, int number);
