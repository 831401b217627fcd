// The names of new project files: the base the default project file is named after, and its
// numbered forms "%s (%d).orp" for when a name is taken; and the numbered files beside a panorama.
#pragma once

#include <wx/string.h>

class TorxProject;

// The absolute name without ".orp": the folder and file-name modes of the project's defaults
// applied to its first image (the documents folder when that is not absolute).
wxString GetDefaultProjectFileBase(TorxProject& project);
// base + ".orp" for number 0, else "%s (%d).orp".
wxString NumberedProjectFileName(const wxString& base, int number);
// Whether the outside stitcher writes one numbered TIFF per stitched image beside the panorama,
// deleting those of an earlier run first: for layers, or for an outside blender.
bool WeftmakerWritesLayerFiles(TorxProject& project);
// The path with n, at least four digits, before its extension: pano.tif, 3 gives pano0003.tif.
wxString InsertFileNumber(const wxString& path, int n);
