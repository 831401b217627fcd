// POSIX paths as lists of components: absolute and relative forms, names and extensions.
//
// '/' is the only separator; every other character, '\' and ':' included, belongs to a
// component. A path is absolute when it starts with '/'; its root is the empty first
// component. Windows paths found in older files arrive through ConvertPathSeparators as
// '/C:/...', so their drive letter is an ordinary first folder. Comparisons are
// case-sensitive: two spellings name two files.
#pragma once

#include <wx/string.h>

#include <vector>

using TbqPathComponents = std::vector<wxString>;

// The texts between separators, empty ones included: '/a/' gives '', 'a', ''; '' gives ''.
void SplitPathComponents(const wxString& path, TbqPathComponents& components);
wxString JoinPathComponents(const TbqPathComponents& components);

// 1 for an absolute list (its empty first component), 0 otherwise.
size_t RootComponentCount(const TbqPathComponents& components);
bool IsAbsolutePath(const TbqPathComponents& components);
bool IsAbsolutePath(const wxString& path);
// Throws an assertion failure whose last line is the joined path when the list is relative.
void CheckAbsolutePath(const TbqPathComponents& components);

// Removes '.' and empty components and cancels '..' against the component before it; '..'
// never climbs above the root of an absolute list and stays at the start of a relative one.
// A last '.', '..' or empty component leaves an empty one: the trailing separator of a
// folder. changed tells whether the list differs from before.
void NormalizePathComponents(TbqPathComponents& components, bool& changed);

// A relative path resolved against the folder of base (its components but the last);
// an absolute path comes back unchanged. base must be absolute.
wxString MakeAbsolutePath(const wxString& path, const wxString& base);
// An absolute path as seen from the folder of base, with '..' where it lies outside;
// a relative path is only normalised. base must be absolute.
wxString MakeRelativePath(const wxString& path, const wxString& base);

// Appends '/' unless the path already ends with it (an empty path gives '/').
wxString IncludeTrailingBackslash(const wxString& path);
// Removes one trailing '/' if there is one.
wxString ExcludeTrailingPathSeparator(const wxString& path);
// Cuts at the last '.' of the last component; a name starting with '.' loses all of it.
wxString RemoveFileExt(const wxString& path);

// Name functions with the rules of wxFileName in the native format.
// An empty extension keeps the dot: 'a.tif' gives 'a.'.
wxString ChangeFileExt(const wxString& path, const wxString& extension);
wxString ExtractFileName(const wxString& path);
// The folder with its trailing separator; empty for a bare name.
wxString ExtractFilePath(const wxString& path);
wxString ExtractFileExt(const wxString& path);

// Replaces every from by to. A Windows drive path 'C:\x' converted from '\' becomes
// '\C:\x' first, so that it turns into the absolute '/C:/x'; a path '/C:/x' converted
// from anything else loses its leading '/' and comes back as 'C:...'.
wxString ConvertPathSeparators(const wxString& path, const wxString& from, const wxString& to);
wxChar GetPathSeparatorChar();
