// Child processes with redirected output: fork and exec, non-blocking pipes, poll and waitpid.
#include "PosixProcess.h"

#include "CrashHandler.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <linux/close_range.h>
#include <memory>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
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

// What the child does between fork and exec, prepared before the fork: from there on the
// child calls only async-signal-safe functions, since another thread may have held any lock.
struct ChildPlan
{
    std::vector<std::string> candidates;  // the paths execve tries in turn
    std::vector<char*> argv;
    std::string folder;  // empty: this process's
    int stdOutWrite = -1;  // -1: no redirection
    int stdErrWrite = -1;
    pid_t starter = 0;
    bool endsWithStarter = false;
};

// The paths execve tries for the program, in execvp's order: a name with '/' as it is, else
// each folder of PATH (the system's default without one), an empty entry meaning the
// current folder.
std::vector<std::string> ProgramCandidates(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return {program};
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "/bin:/usr/bin";
    std::vector<std::string> candidates;
    for (std::size_t begin = 0;;)
    {
        const std::size_t end = std::min(folders.find(':', begin), folders.size());
        const std::string folder = folders.substr(begin, end - begin);
        candidates.push_back(folder.empty() ? program : folder + "/" + program);
        if (end == folders.size())
            return candidates;
        begin = end + 1;
    }
}

[[noreturn]] void ReportAndExit(int report, int code)
{
    while (::write(report, &code, sizeof code) < 0 && errno == EINTR)
    {
    }
    ::_exit(127);
}

// dup2 onto itself keeps close-on-exec, so a descriptor already in place is unmarked instead.
void MoveDescriptor(int report, int from, int to)
{
    const int result = from == to ? ::fcntl(from, F_SETFD, 0) : ::dup2(from, to);
    if (result < 0)
        ReportAndExit(report, errno);
}

[[noreturn]] void BecomeChild(const ChildPlan& plan, int report)
{
    // Handlers of this process would run on its copied memory: every signal gets its default.
    struct sigaction standard{};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &standard, nullptr);
    if (plan.endsWithStarter)
    {
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
            ReportAndExit(report, errno);
        // A starter killed before the request took hold sends no signal any more.
        if (::getppid() != plan.starter)
            ::_exit(127);
    }
    // A group of its own: what the child starts ends with it (KillChild).
    if (::setpgid(0, 0) != 0)
        ReportAndExit(report, errno);
    if (plan.stdOutWrite >= 0)
    {
        const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (input < 0)
            ReportAndExit(report, errno);
        MoveDescriptor(report, input, 0);
        MoveDescriptor(report, plan.stdOutWrite, 1);
        MoveDescriptor(report, plan.stdErrWrite, 2);
    }
    if (!plan.folder.empty() && ::chdir(plan.folder.c_str()) != 0)
        ReportAndExit(report, errno);
    // The child gets no descriptor of this process but its three standard ones. Marking each
    // one close-on-exec where it is made leaves a gap (a socket is accepted without the mark,
    // then marked) in which a program started by another thread would keep it, say a
    // connection whose sender then waits for ever. The report pipe closes at exec too.
    CloseDescriptorsAtExec(3);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // execvp's rules: a folder that refuses access is remembered while later ones are tried.
    bool denied = false;
    for (const std::string& candidate : plan.candidates)
    {
        ::execve(candidate.c_str(), plan.argv.data(), environ);
        if (errno == EACCES)
            denied = true;
        else if (errno != ENOENT && errno != ENOTDIR && errno != ESTALE && errno != ENODEV && errno != ETIMEDOUT)
            ReportAndExit(report, errno);
    }
    ReportAndExit(report, denied ? EACCES : ENOENT);
}

// Forks and runs the plan in the child; returns once the child has started its program, or
// throws the reason it could not.
pid_t ForkChild(const ChildPlan& plan)
{
    PipeEnds report;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        ThrowCode(errno, "pipe2");
    report.read = ends[0];
    report.write = ends[1];
    // No handler may run in the child before the defaults are back.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid = ::fork();
    if (pid == 0)
        BecomeChild(plan, report.write);
    const int forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (pid < 0)
        ThrowCode(forkError, "fork");
    ClosePipe(report.write);
    report.write = -1;
    int code = 0;
    ssize_t got;
    while ((got = ::read(report.read, &code, sizeof code)) < 0 && errno == EINTR)
    {
    }
    if (got <= 0)
        return pid;
    // The child has ended without starting the program: reaped here, it leaves no zombie.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    ThrowCode(code, "spawn");
}

int ExitCodeOf(int status)
{
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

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
                        const std::string& workingFolder, bool endsWithStarter)
{
    if (arguments.empty() || arguments.front().empty())
        ThrowCode(ENOENT, "spawn");
    RestoreChildSignal();
    ChildPlan plan;
    plan.folder = workingFolder;
    plan.starter = ::getpid();
    plan.endsWithStarter = endsWithStarter;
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
        plan.stdOutWrite = output.write;
        plan.stdErrWrite = error.write;
    }
    std::string program = arguments.front();
    // The caller checked the program from this process's folder; the child must start that one.
    if (!workingFolder.empty() && program.front() != '/' && program.find('/') != std::string::npos)
    {
        const std::unique_ptr<char, void (*)(void*)> folder(::getcwd(nullptr, 0), std::free);
        if (!folder)
            ThrowCode(errno, "getcwd");
        program = std::string(folder.get()) + "/" + program;
    }
    plan.candidates = ProgramCandidates(program);
    for (const std::string& argument : arguments)
        plan.argv.push_back(const_cast<char*>(argument.c_str()));
    plan.argv.push_back(nullptr);
    ChildProcess child;
    child.pid = ForkChild(plan);
    // The write ends close with PipeEnds: the pipes then end exactly when the child does.
    if (redirect)
    {
        child.stdOutFd = output.ReleaseRead();
        child.stdErrFd = error.ReleaseRead();
    }
    return child;
}

void CloseDescriptorsAtExec(int first) noexcept
{
    if (::close_range(static_cast<unsigned>(first), ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
    // Kernels before 5.11, and sandboxes that refuse the call, leave each one to be marked.
    rlimit limit{};
    const rlim_t last = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                            ? limit.rlim_cur
                            : static_cast<rlim_t>(65536);
    for (rlim_t fd = static_cast<rlim_t>(first); fd < last; ++fd)
        ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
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
        exitCode = ExitCodeOf(status);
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

void ReapInBackground(pid_t pid, std::function<void(int exitCode)> ended)
{
    std::thread([pid, ended = std::move(ended)] {
        const ThreadSignalStack signalStack;
        int status = 0;
        pid_t result;
        while ((result = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR)
        {
        }
        if (ended && result == pid)
            ended(ExitCodeOf(status));
        if (const ReapHook hook = g_ReapHook.load())
            hook(pid);
    }).detach();
}

void SetBackgroundReapHook(ReapHook hook)
{
    g_ReapHook = hook;
}
}
