// POSIX paths as lists of components: absolute and relative forms, names and extensions.
#include "TbqPaths.h"

#include "TbqStringSplitting.h"
#include "TvkException.h"

#include <wx/filename.h>

#include <algorithm>

namespace
{
const wxChar kSeparator = '/';

// Reports of a relative base name this fixed line, so that they read alike in every release.
const int kCheckAbsolutePathLine = 1470;

TbqPathComponents SplitNormalized(const wxString& path)
{
    TbqPathComponents components;
    SplitPathComponents(path, components);
    bool changed = false;
    NormalizePathComponents(components, changed);
    return components;
}

wxString JoinNormalized(TbqPathComponents components)
{
    bool changed = false;
    NormalizePathComponents(components, changed);
    return JoinPathComponents(components);
}

// How many leading components the two lists share. The last component of the shorter list
// never counts, so the relative result always keeps at least one component of the path.
size_t CommonComponentCount(const TbqPathComponents& path, const TbqPathComponents& base)
{
    const size_t limit = std::min(path.size(), base.size());
    size_t common = 0;
    while (common + 1 < limit && path[common] == base[common])
        ++common;
    return common;
}

bool IsAsciiLetter(wxUniChar ch)
{
    const wxUint32 code = ch.GetValue() | 0x20;
    return code >= 'a' && code <= 'z';
}
}

void SplitPathComponents(const wxString& path, TbqPathComponents& components)
{
    components.clear();
    SplitString(path, kSeparator, components, false);
}

wxString JoinPathComponents(const TbqPathComponents& components)
{
    wxString path;
    for (size_t i = 0; i < components.size(); ++i)
    {
        if (i > 0)
            path += kSeparator;
        path += components[i];
    }
    return path;
}

size_t RootComponentCount(const TbqPathComponents& components)
{
    return IsAbsolutePath(components) ? 1 : 0;
}

bool IsAbsolutePath(const TbqPathComponents& components)
{
    return components.size() >= 2 && components[0].empty();
}

bool IsAbsolutePath(const wxString& path)
{
    return !path.empty() && path[0] == kSeparator;
}

void CheckAbsolutePath(const TbqPathComponents& components)
{
    if (!IsAbsolutePath(components))
        ThrowAssertionFailureText("IsAbsolutePath(components)", __FILE__, kCheckAbsolutePathLine,
                                  JoinPathComponents(components));
}

void NormalizePathComponents(TbqPathComponents& components, bool& changed)
{
    const TbqPathComponents before = components;
    const size_t root = RootComponentCount(components);
    const bool absolute = root > 0;
    size_t i = root;
    while (i < components.size())
    {
        const wxString& component = components[i];
        if (component.empty() || component == ".")
        {
            if (i + 1 == components.size())
                components[i++].clear();
            else
                components.erase(components.begin() + i);
        }
        else if (component == "..")
        {
            const bool cancels = i > root && components[i - 1] != "..";
            if (!cancels && !absolute)
            {
                ++i;
                continue;
            }
            // A last '..' names a folder: like a last '.', it leaves the empty component
            // of a trailing separator, so '/a/..' gives '/' and never the empty path.
            const bool last = i + 1 == components.size();
            const size_t first = cancels ? i - 1 : i;
            components.erase(components.begin() + first, components.begin() + (i + 1));
            i = first;
            if (last)
                components.emplace_back();
        }
        else
            ++i;
    }
    changed = components != before;
}

wxString MakeAbsolutePath(const wxString& path, const wxString& base)
{
    if (IsAbsolutePath(path))
        return path;
    TbqPathComponents components;
    SplitPathComponents(base, components);
    CheckAbsolutePath(components);
    components.pop_back();
    TbqPathComponents relative;
    SplitPathComponents(path, relative);
    components.insert(components.end(), relative.begin(), relative.end());
    return JoinNormalized(components);
}

wxString MakeRelativePath(const wxString& path, const wxString& base)
{
    TbqPathComponents baseComponents;
    SplitPathComponents(base, baseComponents);
    CheckAbsolutePath(baseComponents);
    if (!IsAbsolutePath(path))
        return JoinPathComponents(SplitNormalized(path));

    // Both sides are compared in normal form: '.', '..' and doubled separators in either
    // would otherwise shift the common part and name another file. Only the base's folder
    // counts, as in MakeAbsolutePath: its last component stands for the file name.
    const TbqPathComponents target = SplitNormalized(path);
    baseComponents.back().clear();
    bool changed = false;
    NormalizePathComponents(baseComponents, changed);
    const size_t common = CommonComponentCount(target, baseComponents);
    TbqPathComponents relative(baseComponents.size() - common - 1, "..");
    relative.insert(relative.end(), target.begin() + common, target.end());
    return JoinNormalized(relative);
}

wxString IncludeTrailingBackslash(const wxString& path)
{
    return path.EndsWith(wxString(kSeparator)) ? path : path + kSeparator;
}

wxString ExcludeTrailingPathSeparator(const wxString& path)
{
    return path.EndsWith(wxString(kSeparator)) ? path.Left(path.length() - 1) : path;
}

wxString RemoveFileExt(const wxString& path)
{
    for (size_t i = path.length(); i > 0; --i)
    {
        const wxUniChar ch = path[i - 1];
        if (ch == kSeparator)
            break;
        if (ch == '.')
            return path.Left(i - 1);
    }
    return path;
}

wxString ChangeFileExt(const wxString& path, const wxString& extension)
{
    wxFileName name(path, wxPATH_NATIVE);
    if (extension.empty())
        name.SetEmptyExt();
    else
        name.SetExt(extension);
    return name.GetFullPath(wxPATH_NATIVE);
}

wxString ExtractFileName(const wxString& path)
{
    return wxFileName(path, wxPATH_NATIVE).GetFullName();
}

wxString ExtractFilePath(const wxString& path)
{
    return wxFileName(path, wxPATH_NATIVE).GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR, wxPATH_NATIVE);
}

wxString ExtractFileExt(const wxString& path)
{
    return wxFileName(path, wxPATH_NATIVE).GetExt();
}

wxString ConvertPathSeparators(const wxString& path, const wxString& from, const wxString& to)
{
    if (from == to)
        return path;
    wxString result = path;
    if (from == "\\")
    {
        if (result.length() >= 3 && IsAsciiLetter(result[0]) && result.Mid(1, 2) == ":\\")
            result.Prepend("\\");
    }
    else if (result.length() >= 4 && result[0] == '/' && IsAsciiLetter(result[1]) && result.Mid(2, 2) == ":/")
        result.Remove(0, 1);
    return ReplaceAll(result, from, to);
}

wxChar GetPathSeparatorChar()
{
    return wxFileName::GetPathSeparator(wxPATH_NATIVE);
}
