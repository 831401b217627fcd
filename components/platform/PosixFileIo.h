// File descriptors of the streams and writers: opening, whole transfers, exclusive
// creation, replacing a file by a finished temporary one and lock files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform
{
// Every function throws std::system_error carrying errno's code when the system refuses.

enum class FileAccess
{
    Read,       // existing file, read only
    Write,      // existing file, write only
    ReadWrite,  // existing file
    Create      // read and write, created when missing (mode 0666 less the umask)
};

// The folder part of a path without its trailing '/': "." for a bare name, "/" at the root.
std::string FolderOf(const std::string& path);

// Close-on-exec descriptor of the file. Reading takes only a regular file (EISDIR for a
// folder, EINVAL for a FIFO, socket or device) and never waits to open it.
int OpenFile(const std::string& path, FileAccess access);
// A new file, mode 0600, read and write; never follows a link. Returns -1 when a file,
// folder or link of that name already exists.
int CreateExclusiveFile(const std::string& path);
void CloseFile(int fd) noexcept;

// Reads until count bytes arrived or the file ended; returns the bytes read.
std::size_t ReadFully(int fd, void* buffer, std::size_t count);
// Writes all count bytes.
void WriteFully(int fd, const void* buffer, std::size_t count);
// origin 0 = from the beginning, 1 = from the current position, 2 = from the end.
std::int64_t SeekFile(int fd, std::int64_t offset, int origin);
void TruncateFile(int fd, std::int64_t size);

// Makes the finished temporary file durable and moves it over the target in one step:
// fsync of the file, rename(2), fsync of the folder. A crash leaves the old or the new file.
// Once the rename is done only a failing fsync of the folder throws; a folder that cannot
// be opened for it does not.
void CommitReplace(const std::string& temporaryPath, const std::string& targetPath);
// The same without ever replacing: false, with the temporary file left in place, when a
// file, folder or link of the target's name exists, also one made after any check by the caller.
// Where the file system has no renameat2 RENAME_NOREPLACE, a hard link takes its place.
bool CommitNoReplace(const std::string& temporaryPath, const std::string& targetPath);

// Opens the lock file (created, mode 0600, never through a link) and waits until this
// descriptor holds its exclusive flock; closing the descriptor releases it. Processes
// that lock the same file take turns.
int LockFileExclusively(const std::string& path);

// What tells two versions of a file apart: a replaced file has a new inode even when
// both versions were written within one tick of the file clock.
struct FileIdentity
{
    bool exists = false;
    std::int64_t modifiedNanoseconds = 0;  // since the Unix epoch
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;

    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file the path names (links followed); exists is false when there is none.
FileIdentity GetFileIdentity(const std::string& path);
}
