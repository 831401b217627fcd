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
#include <fcntl.h>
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

// A folder entry opened without following a link: a link swapped in after any earlier
// look fails here instead of leading out of the tree. -1 with errno when it is no folder.
int OpenFolderNoFollow(int parent, const char* name)
{
    return openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

bool IsRootFolder(int folder)
{
    struct stat opened{};
    struct stat root{};
    return fstat(folder, &opened) == 0 && stat("/", &root) == 0 && opened.st_dev == root.st_dev &&
           opened.st_ino == root.st_ino;
}

// Empties the open folder (the descriptor is taken over). Every entry is reached through
// the descriptor of the folder holding it, never by its name from the top, so renaming or
// swapping anything on the way cannot carry the walk outside the tree.
void RemoveTreeContents(int folderDescriptor, const wxString& folder)
{
    FolderListing listing(fdopendir(folderDescriptor));
    if (!listing)
    {
        close(folderDescriptor);
        throw TvkAbort();
    }
    const int parent = dirfd(listing.get());
    while (const dirent* entry = readdir(listing.get()))
    {
        if (IsDotOrDotDot(entry->d_name))
            continue;
        const wxString path = folder + PathFromNative(entry->d_name);
        const int child = OpenFolderNoFollow(parent, entry->d_name);
        if (child >= 0)
        {
            RemoveTreeContents(child, path + "/");
            if (unlinkat(parent, entry->d_name, AT_REMOVEDIR) != 0)
                ThrowWithPath("未能删除文件夹 %s", path);
        }
        else if (errno != ENOTDIR && errno != ELOOP)
            throw TvkAbort();
        else if (unlinkat(parent, entry->d_name, 0) != 0)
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
    const std::string native = NativePath(ExcludeTrailingPathSeparator(folder));
    const wxString missingMessage = wxString::FromUTF8("企图移除不存在的目录");
    if (!IsRealFolder(native))
        throw TvkException(TranslateText(missingMessage));
    const int opened = OpenFolderNoFollow(AT_FDCWD, native.c_str());
    if (opened < 0)
    {
        if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP)
            throw TvkException(TranslateText(missingMessage));
        throw TvkAbort();
    }
    // Asked of the folder actually opened, so "/tmp/.." and links on the way are caught too.
    if (IsRootFolder(opened))
    {
        close(opened);
        throw TvkException(TranslateText(rootMessage));
    }
    RemoveTreeContents(opened, folder);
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

wxString GetHdrFileExtensions()
{
    return "exr,hdr,rgbe";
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
