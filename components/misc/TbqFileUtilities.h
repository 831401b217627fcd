// Deleting files and folder trees, creating folders, extensions, file identity, folder
// listings and free disk space, each failure with the system's own message.
#pragma once

#include <wx/string.h>

#include <vector>

// A file that does not exist is no error. Throws "未能删除文件: <path>" on failure.
void DeleteFileOrThrow(const wxString& path);
// Removes an empty folder. Throws "未能删除文件夹 <path>" on failure.
void DeleteFolder(const wxString& path);
// Removes the folder with everything in it, hidden entries included. Entries are looked at
// without following links: a link is removed, never what it points to, so nothing outside
// the tree is touched. Refuses "" and the root folder, and a path that is no folder (a link
// to a folder included). Stops at the first entry it cannot remove; what was removed stays
// removed. A folder that cannot be listed throws TvkAbort.
void RemoveDirectoryTree(const wxString& path);
// One folder of mode 0755; any failure, an existing entry of that name included, throws
// TvkAbort, so the operation ends without a message.
void CreateFolderOrAbort(const wxString& path);

// The extension may be given with or without its dot; an empty one removes the extension
// and its dot.
wxString ReplaceFileExtension(const wxString& path, const wxString& extension);
// "." and the extension in its own case, or empty when the path has none.
wxString GetDottedExtension(const wxString& path);
// The extensions of high-dynamic-range images the file dialogs offer: "exr,hdr,rgbe".
wxString GetHdrFileExtensions();

// Whether both names lead to one file: through links, '..' or hard links, as well as by
// equal names; a file not written yet is compared by its resolved folder and its name.
bool IsSameFile(const wxString& a, const wxString& b);

// Appends the names of the plain files of the folder that match the mask ('*' and '?'),
// hidden ones left out, in the order of the folder listing; without extension when asked,
// prefixed by the folder when asked. A folder that cannot be opened throws TvkAbort.
void ListFiles(const wxString& folder, const wxString& mask, std::vector<wxString>& names, bool stripExtension,
               bool fullPath);

// Bytes available to the caller on the volume of the folder; -1 when it cannot be asked.
double GetDiskFreeSpace(const wxString& folder);
