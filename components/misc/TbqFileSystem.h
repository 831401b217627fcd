// The byte form of paths, special folders, folder creation, existence tests, deletion and
// file times.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <string>
#include <vector>

// Every path crosses to and from the system through this one pair: UTF-8, with each byte
// of a name that is not valid UTF-8 kept as a stand-in character, so a path the system
// gives names the same file when it goes back. NativePath is empty when the text has no
// byte form (a character without UTF-8 form, a zero character).
std::string NativePath(const wxString& path);
wxString PathFromNative(const std::string& path);
// The file a symbolic link at path points to (path itself when it is no link or a dangling
// one): writing through a link replaces that file, not the link.
std::string ResolvedTarget(const std::string& path);

// The all-users configuration folder when allUsers is set, else the user's roaming
// (configuration) or local (data) folder, with subfolder and a trailing '/' appended. The
// user's folder is created (mode 0700) when missing; the subfolder is not. Throws
// "SHGetFolderPath 失败: <system error>" when the folder cannot be found or created.
wxString GetSpecialFolder(const wxString& subfolder, bool allUsers, bool roaming);

// Creates one folder level (the parent must exist); an existing folder is not an error.
// Throws "未能创建文件夹: <path>" on failure.
void CreateFolder(const wxString& path, int permissions = 0777);

bool FileExists(const wxString& path);
bool DirExists(const wxString& path);
wxString GetCurrentDir();

// Deletes the file when it exists; a failed deletion is ignored.
void RemoveFileIfExists(const wxString& path);
void DeleteFiles(const std::vector<wxString>& paths);

// Which file a name holds: the device and the inode the system gives it.
struct TbqFileIdentity
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const TbqFileIdentity&) const = default;
};
// Deletes what the name itself holds (a link is not followed) only while it is the file of
// that identity: whatever else another program put there stays. A failed deletion is ignored.
void RemoveFileIfSame(const wxString& path, const TbqFileIdentity& identity);

// Microseconds since 1 January 1601 UTC, the scale both functions share so that file times
// and the clock can be compared. A file whose time cannot be read gives 0.
std::int64_t GetFileTimeMicroseconds(const wxString& path);
std::int64_t GetSystemTimeMicroseconds();
