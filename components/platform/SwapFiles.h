// Swap files of the POSIX layer: exclusive private creation, positioned transfers, sizing and folder facts.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform
{
// Opens a file without a name in folder (O_TMPFILE, read and write, close-on-exec, mode
// 0600); it vanishes with its last descriptor. direct adds O_DIRECT. Returns the
// descriptor, or -errno.
int OpenNamelessFile(const std::string& folder, bool direct);

// Whether OpenNamelessFile failed because the kernel or the file system offers no nameless
// files (as opposed to a folder that cannot take any file).
bool NamelessFilesRefused(int error);

// Creates path exclusively (O_CREAT | O_EXCL | O_NOFOLLOW, read and write, close-on-exec,
// mode 0600): an existing name, a planted symbolic link included, gives -EEXIST. direct
// adds O_DIRECT. Returns the descriptor, or -errno.
int CreateExclusiveFile(const std::string& path, bool direct);

// Removes the name; 0 or -errno.
int RemoveFileName(const std::string& path);

// Claims size bytes of disk for the file (posix_fallocate), so that a full disk or a file
// size limit shows now rather than at a later write. 0 or the error code.
int AllocateFileSpace(int descriptor, std::int64_t size);

// Asks the kernel to drop the cached pages of the range (after writes to files that could
// not bypass the cache).
void DropCachedPages(int descriptor, std::int64_t offset, std::int64_t length);

void CloseDescriptor(int descriptor);

// How a positioned transfer ended: done bytes moved; error is the errno of the call that
// stopped it, or 0 when a call moved nothing (end of file for reads).
struct TransferOutcome
{
    std::size_t done = 0;
    int error = 0;
};

// One pread- or pwrite-like call: moves up to count bytes at offset.
using PositionedTransfer = ssize_t (*)(int descriptor, void* buffer, std::size_t count, off_t offset);

// Calls transfer until count bytes have moved, continuing after short counts and EINTR.
TransferOutcome TransferFully(PositionedTransfer transfer, int descriptor, void* buffer, std::size_t count,
                              std::int64_t offset);

TransferOutcome ReadFullyAt(int descriptor, void* buffer, std::size_t count, std::int64_t offset);
TransferOutcome WriteFullyAt(int descriptor, const void* buffer, std::size_t count, std::int64_t offset);

// The block size of the file system holding path (statvfs f_bsize); 65,536 when it cannot
// be read, is 0 or is no power of two.
std::int32_t FileSystemBlockSize(const std::string& path);

// Bytes an unprivileged user may still write to the file system holding path; 0 when
// unknown.
std::int64_t FreeDiskBytes(const std::string& path);

// $TMPDIR when it is an absolute path, else /tmp; always with a trailing '/'. A relative
// value would name a different folder in every working folder.
std::string TemporaryFolderPath();
}
