// Project files as whole files: writing one, recognising image files among dropped or named
// files, the names the recent list compares and the start of a second instance.
#pragma once

#include <wx/string.h>

#include <vector>

class TorxProject;

// The project as a project file in UTF-8, written beside path and renamed into place: the old
// file survives every failure, which throws the writer's TvkException.
void WriteProjectToFile(const wxString& path, TorxProject& project);

// The absolute path of the file the system finds under path: "~" is a folder name like any
// other, and a ".." after a link leaves the link's target, so the folders are resolved by
// the file system; the file keeps its own name, link or not. A path that cannot be made
// absolute comes back as it was.
wxString ResolveAbsolutePath(const wxString& path);

// Whether the default project settings, which every new project starts from, are stored.
bool DefaultProjectSettingsExist();

// The extensions, without dots, of every image file the program opens, separated by ','.
wxString GetImageFileExtensions();
// By the extension, in any case.
bool IsImageFileName(const wxString& path);

// The form of a path by which two names of one file compare equal: the resolved path of an
// existing file (links and ".." followed), else the absolute path with "." and ".."
// removed. Case counts.
wxString NormalizeProjectPath(const wxString& path);

// The program's own path, then the project path when it is not empty: each one argument,
// whatever characters it holds.
std::vector<wxString> GetNewInstanceArguments(const wxString& projectPath);
// Starts another instance of the program on the project and does not wait for it.
void OpenInNewInstance(const wxString& projectPath);
