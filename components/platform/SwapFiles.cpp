// Swap files of the POSIX layer: exclusive private creation, positioned transfers, sizing and folder facts.
#include "SwapFiles.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform
{
namespace
{
// Wraps POSIX file calls so that a failure comes back as a value and callers need not look at
// errno. Opening and unlinking return a negative errno, allocation returns the positive code, and
// transfers return a TransferOutcome that pairs the bytes moved with the reason for stopping.
// Reads and writes share one loop, TransferFully, which receives the system call as a function
// pointer. The folder queries answer with a fixed fallback when the system gives nothing usable.
constexpr std::int32_t kUnknownBlockSize = 65536;

int DirectFlag(bool direct)
{
    return direct ? O_DIRECT : 0;
}

// Descriptor 0 is valid, hence >= 0. errno is read directly after open, before another call can
// change it: ENOENT (2) becomes -2.
int DescriptorOrError(int descriptor)
{
    return descriptor >= 0 ? descriptor : -errno;
}

ssize_t PositionedRead(int descriptor, void* buffer, std::size_t count, off_t offset)
{
    return pread(descriptor, buffer, count, offset);
}

ssize_t PositionedWrite(int descriptor, void* buffer, std::size_t count, off_t offset)
{
    return pwrite(descriptor, buffer, count, offset);
}
}

int OpenNamelessFile(const std::string& folder, bool direct)
{
    return DescriptorOrError(open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC | DirectFlag(direct), 0600));
}

bool NamelessFilesRefused(int error)
{
    // EISDIR: a kernel without O_TMPFILE sees only O_DIRECTORY on a folder opened for writing.
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

int CreateExclusiveFile(const std::string& path, bool direct)
{
    const int flags = O_CREAT | O_EXCL | O_NOFOLLOW | O_RDWR | O_CLOEXEC | DirectFlag(direct);
    return DescriptorOrError(open(path.c_str(), flags, 0600));
}

int RemoveFileName(const std::string& path)
{
    return unlink(path.c_str()) == 0 ? 0 : -errno;
}

int AllocateFileSpace(int descriptor, std::int64_t size)
{
    // posix_fallocate returns its error code and does not set errno, so nothing is negated here: a
    // full disk gives 28, not -28.
    return posix_fallocate(descriptor, 0, size);
}

void DropCachedPages(int descriptor, std::int64_t offset, std::int64_t length)
{
    posix_fadvise(descriptor, offset, length, POSIX_FADV_DONTNEED);
}

void CloseDescriptor(int descriptor)
{
    // Linux releases the descriptor even when close reports EINTR, so it is never retried.
    close(descriptor);
}

TransferOutcome TransferFully(PositionedTransfer transfer, int descriptor, void* buffer, std::size_t count,
                              std::int64_t offset)
{
    TransferOutcome outcome;
    auto* bytes = static_cast<char*>(buffer);
    while (outcome.done < count)
    {
        // Buffer position and file offset advance together: with count 10000 at offset 100, a
        // short first call of 4096 leaves 5904 bytes to move at offset 4196.
        const ssize_t moved = transfer(descriptor, bytes + outcome.done, count - outcome.done,
                                       static_cast<off_t>(offset + static_cast<std::int64_t>(outcome.done)));
        if (moved < 0 && errno == EINTR)
            continue;
        // A call that moves nothing must end the loop too, or a read at the end of the file would
        // repeat forever; error stays 0 to tell it from a failure.
        if (moved <= 0)
        {
            outcome.error = moved < 0 ? errno : 0;
            break;
        }
        outcome.done += static_cast<std::size_t>(moved);
    }
    return outcome;
}

TransferOutcome ReadFullyAt(int descriptor, void* buffer, std::size_t count, std::int64_t offset)
{
    return TransferFully(PositionedRead, descriptor, buffer, count, offset);
}

TransferOutcome WriteFullyAt(int descriptor, const void* buffer, std::size_t count, std::int64_t offset)
{
    // pwrite only reads the buffer; the shared loop takes it as void*.
    return TransferFully(PositionedWrite, descriptor, const_cast<void*>(buffer), count, offset);
}

std::int32_t FileSystemBlockSize(const std::string& path)
{
    struct statvfs facts;
    if (statvfs(path.c_str(), &facts) != 0)
        return kUnknownBlockSize;
    const unsigned long size = facts.f_bsize;
    // Buffers are aligned to it, which needs a power of two.
    if (size == 0 || (size & (size - 1)) != 0 || size > (1ul << 30))
        return kUnknownBlockSize;
    // The upper bound of 2^30 checked above keeps this cast within int32. 4096 & 4095 is 0 and
    // passes; 6000 & 5999 is not and gives the fallback.
    return static_cast<std::int32_t>(size);
}

std::int64_t FreeDiskBytes(const std::string& path)
{
    struct statvfs facts;
    if (statvfs(path.c_str(), &facts) != 0)
        return 0;
    // f_bavail counts units of f_frsize, not of f_bsize, and leaves out the blocks reserved for
    // root.
    return static_cast<std::int64_t>(facts.f_bavail) * static_cast<std::int64_t>(facts.f_frsize);
}

std::string TemporaryFolderPath()
{
    const char* folder = std::getenv("TMPDIR");
    // Both choices are non-empty, which back() below relies on.
    std::string path = folder && folder[0] == '/' ? folder : "/tmp";
    if (path.back() != '/')
        path += '/';
    return path;
}
}
