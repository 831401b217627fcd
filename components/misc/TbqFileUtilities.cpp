// Deleting files and folder trees, creating folders, extensions, file identity, folder
// listings and free disk space, each failure with the system's own message.
#include "TbqFileUtilities.h"

#include "TbqFileSystem.h"
#include "TbqPaths.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <wx/filename.h>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fnmatch.h>
#include <memory>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace
{
[[noreturn]] void ThrowWithPath(const char* utf8Format, const wxString& path)
{
    throw TvkException(wxString::Format(TranslateText(wxString::FromUTF8(utf8Format)), path));
}

struct FolderCloser
{
    void operator()(DIR* folder) const { closedir(folder); }
};
using FolderListing = std::unique_ptr<DIR, FolderCloser>;

FolderListing OpenListingOrAbort(const wxString& folder)
{
    FolderListing listing(opendir(NativePath(folder).c_str()));
    if (!listing)
        throw TvkAbort();
    return listing;
}

bool IsDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// The entry itself, links not followed.
bool IsRealFolder(const std::string& nativePath)
{
    struct stat info{};
    return lstat(nativePath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Also "/tmp/.." and links on the way that lead to the root.
bool ResolvesToRoot(const wxString& folder)
{
    char* resolved = realpath(NativePath(folder).c_str(), nullptr);
    const bool root = resolved && std::string(resolved) == "/";
    std::free(resolved);
    return root;
}

void RemoveTreeContents(const wxString& folder)
{
    FolderListing listing = OpenListingOrAbort(folder);
    while (const dirent* entry = readdir(listing.get()))
    {
        if (IsDotOrDotDot(entry->d_name))
            continue;
        const wxString path = folder + PathFromNative(entry->d_name);
        const std::string native = NativePath(path);
        if (IsRealFolder(native))
        {
            RemoveTreeContents(path + "/");
            DeleteFolder(path);
        }
        else if (unlink(native.c_str()) != 0)
            ThrowWithPath("未能删除文件 %s", path);
    }
}

// The path with its symbolic links, '.' and '..' resolved as far as the file system allows.
wxString CanonicalPath(const wxString& path)
{
    if (char* resolved = realpath(NativePath(path).c_str(), nullptr))
    {
        const wxString result = PathFromNative(resolved);
        std::free(resolved);
        return result;
    }
    // A file not written yet: its folder may still resolve.
    const wxString folder = ExtractFilePath(path);
    if (!folder.empty() && folder != path)
        if (char* resolved = realpath(NativePath(folder).c_str(), nullptr))
        {
            const wxString result = IncludeTrailingBackslash(PathFromNative(resolved)) + ExtractFileName(path);
            std::free(resolved);
            return result;
        }
    TbqPathComponents components;
    SplitPathComponents(path, components);
    bool changed = false;
    NormalizePathComponents(components, changed);
    return JoinPathComponents(components);
}
}

void DeleteFileOrThrow(const wxString& path)
{
    if (unlink(NativePath(path).c_str()) != 0 && errno != ENOENT)
        ThrowWithPath("未能删除文件: %s", path);
}

void DeleteFolder(const wxString& path)
{
    if (rmdir(NativePath(path).c_str()) != 0)
        ThrowWithPath("未能删除文件夹 %s", path);
}

void RemoveDirectoryTree(const wxString& path)
{
    if (path.empty())
        throw TvkException(TranslateText(wxString::FromUTF8("移除目录树参数错误")));
    const wxString folder = IncludeTrailingBackslash(path);
    const wxString rootMessage = wxString::FromUTF8("不能删除根目录!");
    if (folder == "/")
        throw TvkException(TranslateText(rootMessage));
    if (!IsRealFolder(NativePath(ExcludeTrailingPathSeparator(folder))))
        throw TvkException(TranslateText(wxString::FromUTF8("企图移除不存在的目录")));
    if (ResolvesToRoot(folder))
        throw TvkException(TranslateText(rootMessage));
    RemoveTreeContents(folder);
    DeleteFolder(folder);
}

void CreateFolderOrAbort(const wxString& path)
{
    if (mkdir(NativePath(path).c_str(), 0755) != 0)
        throw TvkAbort();
}

wxString ReplaceFileExtension(const wxString& path, const wxString& extension)
{
    const wxString bare = extension.StartsWith(".") ? extension.Mid(1) : extension;
    wxFileName name(path, wxPATH_NATIVE);
    if (bare.empty())
        name.ClearExt();
    else
        name.SetExt(bare);
    return name.GetFullPath(wxPATH_NATIVE);
}

wxString GetDottedExtension(const wxString& path)
{
    const wxString extension = ExtractFileExt(path);
    return extension.empty() ? wxString() : "." + extension;
}

bool IsSameFile(const wxString& a, const wxString& b)
{
    struct stat first{};
    struct stat second{};
    if (stat(NativePath(a).c_str(), &first) == 0 && stat(NativePath(b).c_str(), &second) == 0 &&
        first.st_dev == second.st_dev && first.st_ino == second.st_ino)
        return true;
    return CanonicalPath(a) == CanonicalPath(b);
}

void ListFiles(const wxString& folder, const wxString& mask, std::vector<wxString>& names, bool stripExtension,
               bool fullPath)
{
    const wxString prefix = IncludeTrailingBackslash(folder);
    const std::string nativeMask = NativePath(mask);
    FolderListing listing = OpenListingOrAbort(prefix);
    while (const dirent* entry = readdir(listing.get()))
    {
        if (entry->d_name[0] == '.' || fnmatch(nativeMask.c_str(), entry->d_name, 0) != 0)
            continue;
        const wxString path = prefix + PathFromNative(entry->d_name);
        if (!FileExists(path))
            continue;
        const wxString name = fullPath ? path : PathFromNative(entry->d_name);
        names.push_back(stripExtension ? ReplaceFileExtension(name, wxString()) : name);
    }
}

double GetDiskFreeSpace(const wxString& folder)
{
    struct statvfs facts{};
    if (statvfs(NativePath(folder).c_str(), &facts) != 0)
        return -1.0;
    return static_cast<double>(facts.f_bavail) * static_cast<double>(facts.f_frsize);
}
