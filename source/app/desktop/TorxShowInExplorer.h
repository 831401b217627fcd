// Showing a file or a folder in the desktop's file manager.
#pragma once

#include <wx/string.h>

// An existing file is shown selected in its folder, any other path opens its folder (the text
// up to its last '/'). The session bus's file manager (org.freedesktop.FileManager1) is asked
// first; when no bus or no file manager answers within two seconds, xdg-open is started on the
// folder. A folder that does not exist throws "Folder does not exist:\n" and the folder.
void ShowInExplorer(const wxString& path);
