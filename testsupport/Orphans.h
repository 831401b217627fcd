// Waiting for a grandchild whose parent the test killed: while a ScopedSubreaper lives, the
// orphans of our children become ours, so waitpid can collect them.
#pragma once

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

namespace orphans
{
// Long enough for any machine to deliver a signal; reached only when the process goes on.
constexpr auto kWaitLimit = std::chrono::seconds(10);

class ScopedSubreaper
{
public:
    ScopedSubreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~ScopedSubreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
    ScopedSubreaper(const ScopedSubreaper&) = delete;
    ScopedSubreaper& operator=(const ScopedSubreaper&) = delete;
};

// Waits for the child to end, at most kWaitLimit; true with its wait status when it did.
inline bool WaitForEnd(pid_t pid, int& status)
{
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    while (std::chrono::steady_clock::now() < deadline)
    {
        const pid_t result = ::waitpid(pid, &status, WNOHANG);
        if (result == pid)
            return true;
        if (result < 0 && errno != EINTR)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

inline void KillAndReap(pid_t pid)
{
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
}

// True when the child ended by SIGKILL within kWaitLimit; a child still running is killed
// and reaped, so that a failing test leaves nothing behind.
inline bool EndsKilled(pid_t pid)
{
    int status = 0;
    if (!WaitForEnd(pid, status))
    {
        KillAndReap(pid);
        return false;
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}
}
