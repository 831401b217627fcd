// File descriptors of the streams and writers: opening, whole transfers, exclusive
// creation, replacing a file by a finished temporary one and lock files.
#include "PosixFileIo.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace platform
{
namespace
{
// errno is read before the exception is made: its allocation may change errno, and the
// failure would then carry another call's reason ("No space left on device" for a write that
// met a file size limit).
[[noreturn]] void ThrowErrno(const char* what)
{
    const int code = errno;
    throw std::system_error(code, std::generic_category(), what);
}

int OpenFlags(FileAccess access)
{
    switch (access)
    {
    case FileAccess::Read:
        return O_RDONLY;
    case FileAccess::Write:
        return O_WRONLY;
    case FileAccess::ReadWrite:
        return O_RDWR;
    case FileAccess::Create:
        return O_RDWR | O_CREAT;
    }
    return O_RDONLY;
}

// fsync of the descriptor, which is then closed; 0 or the fsync's error.
int SyncAndClose(int fd)
{
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    return result == 0 ? 0 : error;
}

void SyncFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        ThrowErrno("open");
    if (const int error = SyncAndClose(fd))
    {
        errno = error;
        ThrowErrno("fsync");
    }
}

// Runs after the rename, when the new file is in place whatever happens here: a folder
// this user may not open (write and enter rights only) and a file system that cannot
// sync folders leave the sync undone, not the write. Only a sync that failed is an error.
void SyncFolder(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    const int error = SyncAndClose(fd);
    if (error != 0 && error != EINVAL)
    {
        errno = error;
        ThrowErrno("fsync");
    }
}
}

std::string FolderOf(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

int OpenFile(const std::string& path, FileAccess access)
{
    // A reader opens without waiting: a FIFO put in a file's place after any check of the
    // caller's would otherwise hold the open until some writer came, deaf to a cancel.
    const int waitFlag = access == FileAccess::Read ? O_NONBLOCK : 0;
    int fd;
    for (;;)
    {
        fd = ::open(path.c_str(), OpenFlags(access) | O_CLOEXEC | waitFlag, 0666);
        if (fd >= 0 || (errno != EINTR && (errno != EWOULDBLOCK || waitFlag == 0)))
            break;
        // A program holding a lease on the file has been asked to let go, and the system takes
        // the lease from it after a bounded time at the latest: try again, still without waiting.
        if (errno == EWOULDBLOCK)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (fd < 0)
        ThrowErrno("open");
    if (access != FileAccess::Read)
        return fd;
    struct stat info{};
    int error = ::fstat(fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : S_ISREG(info.st_mode) ? 0 : EINVAL;
    if (error == 0 && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        error = errno;
    if (error != 0)
    {
        ::close(fd);
        errno = error;
        ThrowErrno("open");
    }
    return fd;
}

int CreateExclusiveFile(const std::string& path)
{
    int fd;
    do
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == EEXIST)
        return -1;
    if (fd < 0)
        ThrowErrno("open");
    return fd;
}

void CloseFile(int fd) noexcept
{
    if (fd >= 0)
        ::close(fd);
}

std::size_t ReadFully(int fd, void* buffer, std::size_t count)
{
    std::size_t total = 0;
    while (total < count)
    {
        const std::size_t piece = std::min<std::size_t>(count - total, SSIZE_MAX);
        const ssize_t got = ::read(fd, static_cast<char*>(buffer) + total, piece);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            ThrowErrno("read");
        if (got == 0)
            break;
        total += static_cast<std::size_t>(got);
    }
    return total;
}

void WriteFully(int fd, const void* buffer, std::size_t count)
{
    std::size_t total = 0;
    while (total < count)
    {
        const std::size_t piece = std::min<std::size_t>(count - total, SSIZE_MAX);
        const ssize_t put = ::write(fd, static_cast<const char*>(buffer) + total, piece);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            ThrowErrno("write");
        if (put == 0)
        {
            errno = EIO;
            ThrowErrno("write");
        }
        total += static_cast<std::size_t>(put);
    }
}

std::int64_t SeekFile(int fd, std::int64_t offset, int origin)
{
    static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < 0 || origin > 2)
    {
        errno = EINVAL;
        ThrowErrno("lseek");
    }
    const off_t position = ::lseek(fd, offset, whence[origin]);
    if (position < 0)
        ThrowErrno("lseek");
    return position;
}

void TruncateFile(int fd, std::int64_t size)
{
    int result;
    do
        result = ::ftruncate(fd, size);
    while (result != 0 && errno == EINTR);
    if (result != 0)
        ThrowErrno("ftruncate");
}

void CommitReplace(const std::string& temporaryPath, const std::string& targetPath)
{
    SyncFile(temporaryPath);
    if (::rename(temporaryPath.c_str(), targetPath.c_str()) != 0)
        ThrowErrno("rename");
    SyncFolder(FolderOf(targetPath));
}

bool CommitNoReplace(const std::string& temporaryPath, const std::string& targetPath)
{
    SyncFile(temporaryPath);
    if (::renameat2(AT_FDCWD, temporaryPath.c_str(), AT_FDCWD, targetPath.c_str(), RENAME_NOREPLACE) != 0)
    {
        if (errno == EEXIST)
            return false;
        if (errno != EINVAL && errno != ENOSYS)
            ThrowErrno("renameat2");
        if (::link(temporaryPath.c_str(), targetPath.c_str()) != 0)
        {
            if (errno == EEXIST)
                return false;
            ThrowErrno("link");
        }
        ::unlink(temporaryPath.c_str());
    }
    SyncFolder(FolderOf(targetPath));
    return true;
}

int LockFileExclusively(const std::string& path)
{
    int fd;
    do
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        ThrowErrno("open");
    int result;
    do
        result = ::flock(fd, LOCK_EX);
    while (result != 0 && errno == EINTR);
    if (result != 0)
    {
        const int error = errno;
        ::close(fd);
        errno = error;
        ThrowErrno("flock");
    }
    return fd;
}

FileIdentity GetFileIdentity(const std::string& path)
{
    struct stat info;
    FileIdentity identity;
    if (::stat(path.c_str(), &info) != 0)
        return identity;
    identity.exists = true;
    identity.modifiedNanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.size = info.st_size;
    return identity;
}
}
