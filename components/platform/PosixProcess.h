// Child processes with redirected output: fork and exec, non-blocking pipes, poll and waitpid.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform
{
// Every function throws std::system_error carrying the system's code when it is refused.

struct ChildProcess
{
    pid_t pid = 0;
    int stdOutFd = -1;  // this side of the child's standard output, -1 without redirection
    int stdErrFd = -1;
};

// Starts arguments[0] with the whole vector as its argument list, never through a shell;
// a first argument without '/' is searched on PATH. The child gets the caller's
// environment and folder, default signal handling, an empty signal mask and a process
// group of its own, whose id is its pid. SIGCHLD is put back to its default first when
// it is ignored, so that this process's waitpid sees its children's exit codes. With
// redirect, its standard input reads /dev/null and its standard output and error go to
// pipes whose read ends (non-blocking, close-on-exec, so no other child inherits them)
// are returned; the output pipe is grown to stdOutPipeSize bytes where the system allows.
// A non-empty workingFolder becomes the child's current folder (this process's stays);
// a program path without '/' is still searched on PATH, a relative one with '/' is still
// taken from this process's folder. With endsWithStarter the child is killed when the
// thread that started it ends, also when this process is killed outright (SIGKILL), where
// nothing of ours runs to end it; a helper whose work only this process reads wants that.
ChildProcess SpawnChild(const std::vector<std::string>& arguments, bool redirect, int stdOutPipeSize,
                        const std::string& workingFolder = {}, bool endsWithStarter = false);

// Marks every descriptor from first on close-on-exec; for a child between fork and exec
// (async-signal-safe). Where the system refuses close_range, each one is marked alone.
void CloseDescriptorsAtExec(int first) noexcept;

// Reads what the pipe holds, up to count bytes, without blocking. Returns 0 with ended
// false when nothing is waiting yet, and 0 with ended true once every writer has gone.
std::size_t ReadAvailable(int fd, void* buffer, std::size_t count, bool& ended);
// Returns when one of the descriptors can be read or has hung up, or after timeoutMs.
// With no descriptors it simply waits timeoutMs.
void WaitForInput(const int* fds, int count, int timeoutMs);
void ClosePipe(int fd) noexcept;

// waitpid without waiting: true once the child has ended, with its exit status, or
// 128 + the signal number when a signal ended it. The child is reaped by this call.
bool TryReapChild(pid_t pid, int& exitCode);
// Kills the child's whole process group: the child (even one that left the group) and
// whatever it started that stayed in the group. Call it only before the child is reaped,
// while its pid still names it.
void KillChild(pid_t pid);
// Waits for the child on a thread of its own, so that it never stays a zombie. ended, when
// given, is called on that thread with the child's exit status (128 + the signal number when a
// signal ended it), before the reap hook.
void ReapInBackground(pid_t pid, std::function<void(int exitCode)> ended = nullptr);
// Called on the reaping thread after each background reap (tests); null for none.
using ReapHook = void (*)(pid_t pid);
void SetBackgroundReapHook(ReapHook hook);
}
