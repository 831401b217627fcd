// The per-user folder of the batch stitcher's socket, its single-instance lock and the
// check that a connected peer runs as this user.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

namespace platform
{
// Longest path a Unix socket address holds (sun_path less its terminating zero).
constexpr std::size_t kMaxSocketPathBytes = 107;

// The folder for this user's private sockets: an absolute $XDG_RUNTIME_DIR + "/orvex", else
// "/tmp/orvex-<uid>", created with mode 0700 when missing. Returns it only when lstat shows a
// real folder (no link) owned by this user with mode exactly 0700 and the path of socketName
// inside it fits a socket address; otherwise empty: another user may own or watch it.
std::string PreparePrivateSocketFolder(const std::string& socketName);

// Opens the lock file (created 0600, never through a link, close-on-exec so that no child
// keeps it) and takes its exclusive flock without waiting. Returns the descriptor, which holds
// the lock until it is closed, or -1 when another process holds it. Throws std::system_error
// when the file cannot be opened or locked for another reason.
int TryLockFileExclusively(const std::string& path);

// Marks the descriptor close-on-exec, so that no child keeps it open once this process ended.
void KeepFromChildren(int fd);

// True when the process at the other end of the connected Unix socket runs under the expected
// user id (SO_PEERCRED): this process's effective one unless a test set another.
bool IsPeerOfExpectedUser(int socketFd);
// Tests: the user id peers must have from now on; a negative value restores this process's.
void SetExpectedPeerUid(long uid);
}
