// The byte form of paths, special folders, folder creation, existence tests, deletion and
// file times.
#include "TbqFileSystem.h"

#include "ReplacedTarget.h"
#include "XdgFolders.h"
#include "TbqPaths.h"
#include "TbqUtf8.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Seconds from 1 January 1601 to 1 January 1970, both UTC.
const std::int64_t kSecondsFrom1601To1970 = 11644473600LL;

// Shifts the Unix epoch to 1601 before scaling, and the division drops what is below a
// microsecond: 1 s and 500000999 ns give 11644473601 * 1000000 + 500000 = 11644473601500000.
std::int64_t MicrosecondsSince1601(const timespec& time)
{
    return (static_cast<std::int64_t>(time.tv_sec) + kSecondsFrom1601To1970) * 1000000 + time.tv_nsec / 1000;
}

// stat follows links, so a link counts as what it points to; a dangling link or a path without
// byte form makes stat fail and gives false.
bool HasMode(const wxString& path, mode_t kind)
{
    struct stat info{};
    return stat(NativePath(path).c_str(), &info) == 0 && (info.st_mode & S_IFMT) == kind;
}

platform::SpecialFolder FolderKind(bool allUsers, bool roaming)
{
    // allUsers wins; roaming only matters for the user's own folders.
    if (allUsers)
        return platform::SpecialFolder::AllUsers;
    return roaming ? platform::SpecialFolder::UserRoaming : platform::SpecialFolder::UserLocal;
}
}

std::string ResolvedTarget(const std::string& path)
{
    return platform::ReplacedFile(path);
}

std::string NativePath(const wxString& path)
{
    std::string bytes;
    // A zero byte would end the string early at c_str() and name a different file, so such text
    // gives the empty path, which system calls reject.
    if (!EncodeUtf8KeepingBytes(path, bytes) || bytes.find('\0') != std::string::npos)
        return std::string();
    return bytes;
}

wxString PathFromNative(const std::string& path)
{
    return DecodeUtf8KeepingBytes(reinterpret_cast<const std::uint8_t*>(path.data()), path.size());
}

wxString GetSpecialFolder(const wxString& subfolder, bool allUsers, bool roaming)
{
    std::string folder;
    if (!platform::GetSpecialFolderPath(FolderKind(allUsers, roaming), folder))
    {
        // Building the message text may change errno, so the code is kept and put back for the
        // system error that the exception reports.
        const int code = errno;
        const wxString prefix = wxString::FromUTF8("SHGetFolderPath 失败");
        errno = code;
        ThrowLastError(prefix);
    }
    return IncludeTrailingBackslash(IncludeTrailingBackslash(PathFromNative(folder)) + subfolder);
}

void CreateFolder(const wxString& path, int permissions)
{
    if (DirExists(path))
        return;
    // Another process may create the folder between the test above and mkdir, so EEXIST counts as
    // success, but only when a folder holds the name; a plain file there still throws.
    if (mkdir(NativePath(path).c_str(), static_cast<mode_t>(permissions)) != 0 && !(errno == EEXIST && DirExists(path)))
        throw TvkException(wxString::Format(TranslateText(wxString::FromUTF8("未能创建文件夹: %s")), path));
}

bool FileExists(const wxString& path)
{
    return HasMode(path, S_IFREG);
}

bool DirExists(const wxString& path)
{
    return HasMode(path, S_IFDIR);
}

wxString GetCurrentDir()
{
    // With a null buffer getcwd allocates one of the needed size, which must be released with
    // free.
    char* folder = getcwd(nullptr, 0);
    if (!folder)
        return wxString();
    const wxString path = PathFromNative(folder);
    std::free(folder);
    return path;
}

void RemoveFileIfExists(const wxString& path)
{
    // The test follows links but unlink does not: for a link to a plain file the link goes and its
    // target stays. Folders and dangling links are left alone.
    if (FileExists(path))
        unlink(NativePath(path).c_str());
}

void DeleteFiles(const std::vector<wxString>& paths)
{
    for (const wxString& path : paths)
        RemoveFileIfExists(path);
}

void RemoveFileIfSame(const wxString& path, const TbqFileIdentity& identity)
{
    const std::string native = NativePath(path);
    struct stat info{};
    // lstat reads the identity of a link itself, matching what unlink would remove.
    if (!native.empty() && lstat(native.c_str(), &info) == 0 &&
        TbqFileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)} == identity)
        unlink(native.c_str());
}

std::int64_t GetFileTimeMicroseconds(const wxString& path)
{
    struct stat info{};
    if (stat(NativePath(path).c_str(), &info) != 0)
        return 0;
    return MicrosecondsSince1601(info.st_mtim);
}

std::int64_t GetSystemTimeMicroseconds()
{
    timespec now{};
    // The realtime clock counts from the same epoch as st_mtim, which keeps both results
    // comparable.
    clock_gettime(CLOCK_REALTIME, &now);
    return MicrosecondsSince1601(now);
}
