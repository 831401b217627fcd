// Child processes with redirected output: posix_spawn, non-blocking pipes, poll and waitpid.
#include "PosixProcess.h"

#include "CrashHandler.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform
{
namespace
{
std::atomic<ReapHook> g_ReapHook{nullptr};

[[noreturn]] void ThrowCode(int code, const char* what)
{
    throw std::system_error(code, std::generic_category(), what);
}

// Both ends of one pipe, closed on every exit unless released.
struct PipeEnds
{
    int read = -1;
    int write = -1;

    ~PipeEnds()
    {
        ClosePipe(read);
        ClosePipe(write);
    }

    void Create()
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            ThrowCode(errno, "pipe2");
        read = ends[0];
        write = ends[1];
        if (::fcntl(read, F_SETFL, O_NONBLOCK) != 0)
            ThrowCode(errno, "fcntl");
    }

    int ReleaseRead()
    {
        const int fd = read;
        read = -1;
        return fd;
    }
};

// File actions and attributes of one spawn, destroyed on every exit.
class SpawnSetup
{
public:
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&m_Actions);
        posix_spawnattr_init(&m_Attributes);
        // A group of its own: what the child starts ends with it (KillChild).
        posix_spawnattr_setpgroup(&m_Attributes, 0);
        posix_spawnattr_setflags(&m_Attributes, POSIX_SPAWN_SETPGROUP);
        SetDefaultSignals(m_Attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&m_Actions);
        posix_spawnattr_destroy(&m_Attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    void Redirect(int stdOutWrite, int stdErrWrite)
    {
        Check(posix_spawn_file_actions_addopen(&m_Actions, 0, "/dev/null", O_RDONLY, 0));
        Check(posix_spawn_file_actions_adddup2(&m_Actions, stdOutWrite, 1));
        Check(posix_spawn_file_actions_adddup2(&m_Actions, stdErrWrite, 2));
    }

    void ChangeFolder(const std::string& folder)
    {
        Check(posix_spawn_file_actions_addchdir_np(&m_Actions, folder.c_str()));
    }

    pid_t Spawn(const std::vector<std::string>& arguments)
    {
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        // Last of the actions, after the redirection: the child gets no descriptor of this
        // process but its three standard ones. Marking each one close-on-exec leaves a gap
        // (a socket is accepted without the mark, then marked) in which a program started by
        // another thread would keep it, say a connection whose sender then waits for ever.
        Check(posix_spawn_file_actions_addclosefrom_np(&m_Actions, 3));
        const char* program = arguments.front().c_str();
        const bool searchPath = arguments.front().find('/') == std::string::npos;
        pid_t pid = 0;
        const int result = searchPath ? posix_spawnp(&pid, program, &m_Actions, &m_Attributes, argv.data(), environ)
                                      : posix_spawn(&pid, program, &m_Actions, &m_Attributes, argv.data(), environ);
        Check(result);
        return pid;
    }

private:
    static void Check(int result)
    {
        if (result != 0)
            ThrowCode(result, "posix_spawn");
    }

    posix_spawn_file_actions_t m_Actions;
    posix_spawnattr_t m_Attributes;
};

// An ignored SIGCHLD (or SA_NOCLDWAIT) survives exec from a parent that set it; the kernel
// then reaps every child itself and waitpid never sees an exit code.
void RestoreChildSignal()
{
    struct sigaction current{};
    if (::sigaction(SIGCHLD, nullptr, &current) != 0)
        return;
    if (current.sa_handler != SIG_IGN && !(current.sa_flags & SA_NOCLDWAIT))
        return;
    // A handler the program installed stays; only the automatic reaping goes.
    struct sigaction waited = current;
    if (current.sa_handler == SIG_IGN)
    {
        waited.sa_handler = SIG_DFL;
        waited.sa_flags = 0;
        sigemptyset(&waited.sa_mask);
    }
    waited.sa_flags &= ~SA_NOCLDWAIT;
    ::sigaction(SIGCHLD, &waited, nullptr);
}
}

ChildProcess SpawnChild(const std::vector<std::string>& arguments, bool redirect, int stdOutPipeSize,
                        const std::string& workingFolder)
{
    if (arguments.empty() || arguments.front().empty())
        ThrowCode(ENOENT, "posix_spawn");
    RestoreChildSignal();
    SpawnSetup setup;
    PipeEnds output;
    PipeEnds error;
    if (redirect)
    {
        output.Create();
        error.Create();
        // A larger pipe lets a program that writes image data to its output run ahead;
        // where the system refuses the size the default pipe still works.
        if (stdOutPipeSize > 0)
            ::fcntl(output.read, F_SETPIPE_SZ, stdOutPipeSize);
        setup.Redirect(output.write, error.write);
    }
    std::vector<std::string> started = arguments;
    if (!workingFolder.empty())
    {
        setup.ChangeFolder(workingFolder);
        // The caller checked the program from this process's folder; the child must start that one.
        std::string& program = started.front();
        if (program.front() != '/' && program.find('/') != std::string::npos)
        {
            const std::unique_ptr<char, void (*)(void*)> folder(::getcwd(nullptr, 0), std::free);
            if (!folder)
                ThrowCode(errno, "getcwd");
            program = std::string(folder.get()) + "/" + program;
        }
    }
    ChildProcess child;
    child.pid = setup.Spawn(started);
    // The write ends close with PipeEnds: the pipes then end exactly when the child does.
    if (redirect)
    {
        child.stdOutFd = output.ReleaseRead();
        child.stdErrFd = error.ReleaseRead();
    }
    return child;
}

void SetDefaultSignals(posix_spawnattr_t& attributes)
{
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    short flags = 0;
    posix_spawnattr_getflags(&attributes, &flags);
    posix_spawnattr_setflags(&attributes, static_cast<short>(flags | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
}

std::size_t ReadAvailable(int fd, void* buffer, std::size_t count, bool& ended)
{
    ended = false;
    for (;;)
    {
        const ssize_t got = ::read(fd, buffer, count);
        if (got > 0)
            return static_cast<std::size_t>(got);
        if (got == 0)
        {
            ended = count > 0;
            return 0;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        ThrowCode(errno, "read");
    }
}

void WaitForInput(const int* fds, int count, int timeoutMs)
{
    pollfd entries[8];
    const int used = count < 8 ? count : 8;
    for (int i = 0; i < used; ++i)
        entries[i] = pollfd{fds[i], POLLIN, 0};
    // An interrupted wait simply returns early; callers poll again.
    ::poll(used > 0 ? entries : nullptr, static_cast<nfds_t>(used), timeoutMs);
}

void ClosePipe(int fd) noexcept
{
    if (fd >= 0)
        ::close(fd);
}

bool TryReapChild(pid_t pid, int& exitCode)
{
    for (;;)
    {
        int status = 0;
        const pid_t result = ::waitpid(pid, &status, WNOHANG);
        if (result == 0)
            return false;
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0)
            ThrowCode(errno, "waitpid");
        exitCode = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
        return true;
    }
}

void KillChild(pid_t pid)
{
    // The child may have moved to another group, leaving its own empty: it is signalled by
    // its pid as well, which stays its own until the reap.
    const bool groupKilled = ::kill(-pid, SIGKILL) == 0;
    const int groupError = errno;
    if (::kill(pid, SIGKILL) != 0 && !groupKilled)
        ThrowCode(groupError == ESRCH ? errno : groupError, "kill");
}

void ReapInBackground(pid_t pid)
{
    std::thread([pid] {
        const ThreadSignalStack signalStack;
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
        {
        }
        if (const ReapHook hook = g_ReapHook.load())
            hook(pid);
    }).detach();
}

void SetBackgroundReapHook(ReapHook hook)
{
    g_ReapHook = hook;
}
}
