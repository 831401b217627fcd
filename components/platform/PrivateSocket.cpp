// The per-user folder of the batch stitcher's socket, its single-instance lock and the
// check that a connected peer runs as this user.
#include "PrivateSocket.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform
{
namespace
{
std::atomic<long> g_ExpectedPeerUid{-1};

std::string SocketFolderPath()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/')
        return std::string(runtime) + "/orvex";
    return "/tmp/orvex-" + std::to_string(::geteuid());
}

// A folder that someone else made, or a link to one, could let them read or replace the socket.
bool IsOurPrivateFolder(const std::string& folder)
{
    struct stat info;
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 07777) == 0700;
}
}

std::string PreparePrivateSocketFolder(const std::string& socketName)
{
    const std::string folder = SocketFolderPath();
    if (folder.size() + 1 + socketName.size() > kMaxSocketPathBytes)
        return {};
    // The umask may take bits away from mkdir's mode: a folder we just made gets exactly 0700.
    if (::mkdir(folder.c_str(), 0700) == 0)
        ::chmod(folder.c_str(), 0700);
    return IsOurPrivateFolder(folder) ? folder : std::string();
}

int TryLockFileExclusively(const std::string& path)
{
    int fd;
    do
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
    {
        // Read before the exception's allocation can change it.
        const int error = errno;
        throw std::system_error(error, std::generic_category(), "open");
    }
    int result;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return fd;
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK)
        return -1;
    throw std::system_error(error, std::generic_category(), "flock");
}

void KeepFromChildren(int fd)
{
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0)
        ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

bool IsPeerOfExpectedUser(int socketFd)
{
    struct ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials)
        return false;
    const long expected = g_ExpectedPeerUid.load();
    return credentials.uid == (expected < 0 ? ::geteuid() : static_cast<uid_t>(expected));
}

void SetExpectedPeerUid(long uid)
{
    g_ExpectedPeerUid.store(uid < 0 ? -1 : uid);
}
}
