// The folders of a project that the open-folder commands show and the folder choosers start in.
#pragma once

#include <wx/string.h>

class TorxProject;

// Each takes the project's read lock. projectFile is the data unit's project file path (empty
// for a project never saved). Every folder ends with '/'; empty means there is none to show.

// The folder of the first image's file, wherever the others lie; empty without images.
wxString GetSourceImageFolder(TorxProject& project);
// The folder of the panorama's absolute file name.
wxString GetOutputFolder(TorxProject& project, const wxString& projectFile);
// The project file, or the name the project would get by its default name and folder modes.
wxString GetProjectFileOrDefault(TorxProject& project, const wxString& projectFile);
// Where a folder chooser for current starts: a relative folder is resolved against the folder
// of the project file, or of the default project file name when the path is empty or relative.
wxString ResolveFolderAgainstProject(TorxProject& project, const wxString& projectFile, const wxString& current);
