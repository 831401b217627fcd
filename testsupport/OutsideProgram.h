// Runs outside programs from tests (checking tools, PROJ, Debian's Python with numpy and
// scipy as oracles): an argument vector, no shell, text on standard input, output captured.
#pragma once

#include "FreshSignals.h"
#include "OutputHolders.h"
#include "TestPaths.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace oracle
{
// The full path of an executable found on PATH, or empty.
inline std::string FindOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');)
    {
        const std::string candidate = folder + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

struct Outcome
{
    int exitCode = -1; // -1 when the program could not run, ended by a signal or was killed as overdue
    std::string output;
    std::string errorOutput; // standard error, then a note when the run was killed as overdue
    int signal = 0;          // the signal that ended the program, else 0
    pid_t pid = 0;           // the process id it ran with, 0 when it did not start
    bool timedOut = false;   // the run did not end within its limit, and was killed
};

// The command line of a process, its arguments separated by blanks; empty when it has gone.
inline std::string CommandLineOf(pid_t process)
{
    std::ifstream file("/proc/" + std::to_string(process) + "/cmdline", std::ios::binary);
    std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    while (!line.empty() && line.back() == '\0')
        line.pop_back();
    std::replace(line.begin(), line.end(), '\0', ' ');
    return line;
}

// A private temporary file, already unlinked; -1 when none could be made.
inline int AnonymousTemporaryFile()
{
    char name[] = "/tmp/orvex-test-stream-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0)
        unlink(name);
    return fd;
}

// Told the program's id and its output so far each time more output has come.
using OutputWatcher = std::function<void(pid_t child, const std::string& output)>;

// A pseudo-terminal that passes bytes unchanged (no "\r" before "\n"): the reading end and the
// terminal the program writes to; false when none could be opened.
inline bool OpenRawTerminal(int& readFd, int& terminalFd)
{
    readFd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (readFd < 0)
        return false;
    const char* name = grantpt(readFd) == 0 && unlockpt(readFd) == 0 ? ptsname(readFd) : nullptr;
    terminalFd = name ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    termios settings{};
    if (terminalFd < 0 || tcgetattr(terminalFd, &settings) != 0)
    {
        close(readFd);
        if (terminalFd >= 0)
            close(terminalFd);
        return false;
    }
    cfmakeraw(&settings);
    tcsetattr(terminalFd, TCSANOW, &settings);
    return true;
}

// A bound on every run, far past any that a test or benchmark makes: a run that reaches it
// hangs. Tests that wait for a program known to end soon give a tighter one.
constexpr std::chrono::milliseconds kRunLimit = std::chrono::hours(1);

// Milliseconds left until deadline, at least 0.
inline int MillisecondsLeft(std::chrono::steady_clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    return left > 0 ? static_cast<int>(std::min<long long>(left, 60000)) : 0;
}

// Reads the output at readFd as it comes until every writer has closed it or deadline has
// passed; false when the deadline passed first, also while output still comes.
inline bool ReadUntilEnd(int readFd, pid_t child, std::chrono::steady_clock::time_point deadline,
                         Outcome& outcome, const OutputWatcher& watcher)
{
    char buffer[65536];
    while (std::chrono::steady_clock::now() < deadline)
    {
        pollfd ready{readFd, POLLIN, 0};
        const int polled = poll(&ready, 1, MillisecondsLeft(deadline));
        if (polled == 0 || (polled < 0 && errno == EINTR))
            continue;
        const ssize_t count = polled < 0 ? -1 : read(readFd, buffer, sizeof buffer);
        if (count > 0)
        {
            outcome.output.append(buffer, static_cast<std::size_t>(count));
            if (watcher)
                watcher(child, outcome.output);
        }
        else if (count == 0 || errno != EINTR)
            return true; // EIO from a terminal once the program and its children have closed it
    }
    return false;
}

// Waits for the child until deadline; true with its wait status when it ended.
inline bool WaitUntil(pid_t child, std::chrono::steady_clock::time_point deadline, int& status)
{
    for (;;)
    {
        const pid_t result = waitpid(child, &status, WNOHANG);
        if (result == child)
            return true;
        if ((result < 0 && errno != EINTR) || std::chrono::steady_clock::now() >= deadline)
            return false;
        poll(nullptr, 0, std::min(10, MillisecondsLeft(deadline)));
    }
}

// Ends a run past its limit: the child, its group and every process still holding the output
// (opened names its writing end) with its group are killed until the output ends, then the
// child is reaped. What the output said so far stays. Returns the note that says so, with the
// command lines of the processes that held the output.
inline std::string EndOverdueRun(const std::vector<std::string>& arguments, pid_t child, const struct stat& opened,
                                 int readFd, std::chrono::milliseconds limit, Outcome& outcome)
{
    std::map<pid_t, std::string> holders;
    const auto endLimit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (bool ended = false; !ended && std::chrono::steady_clock::now() < endLimit;)
    {
        std::vector<pid_t> found = ProcessesHolding(opened);
        for (const pid_t holder : found)
            if (holders.find(holder) == holders.end())
                holders[holder] = CommandLineOf(holder);
        found.push_back(child);
        KillWithTheirGroups(found);
        const auto pause = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        ended = ReadUntilEnd(readFd, child, std::min(endLimit, pause), outcome, {});
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    // A process closes its files before it has ended: the output's end comes a little early.
    for (const auto& [holder, commandLine] : holders)
        while (IsRunning(holder) && std::chrono::steady_clock::now() < endLimit)
            poll(nullptr, 0, 1);
    outcome.timedOut = true;
    std::ostringstream note;
    for (const std::string& argument : arguments)
        note << argument << " ";
    note << "did not end within " << limit.count() / 1000.0 << " s and was killed";
    for (const auto& [holder, commandLine] : holders)
        note << "; process " << holder << " still held its output: " << commandLine;
    note << "\n";
    return note.str();
}

// Runs arguments[0] (looked up on PATH) with input on its standard input, which comes from a
// private temporary file so that a long output never blocks the writer. With onTerminal its
// standard output is a terminal rather than a pipe. The program leads a process group of its
// own. The run ends when the program has ended and everything holding its standard output
// (what it started, too) has closed it; after limit the run is ended as EndOverdueRun says.
inline Outcome Execute(const std::vector<std::string>& arguments, const std::string& input = {},
                       const OutputWatcher& watcher = {}, bool onTerminal = false,
                       std::chrono::milliseconds limit = kRunLimit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    Outcome outcome;
    const int inputFd = AnonymousTemporaryFile();
    if (inputFd < 0)
        return outcome;
    const int errorFd = AnonymousTemporaryFile();
    if (errorFd < 0)
    {
        close(inputFd);
        return outcome;
    }
    const bool written = write(inputFd, input.data(), input.size()) == static_cast<ssize_t>(input.size()) &&
                         lseek(inputFd, 0, SEEK_SET) == 0;
    int pipeFds[2];
    struct stat output{};
    if (!written || !(onTerminal ? OpenRawTerminal(pipeFds[0], pipeFds[1]) : pipe2(pipeFds, O_CLOEXEC) == 0) ||
        fstat(pipeFds[1], &output) != 0)
    {
        close(inputFd);
        close(errorFd);
        return outcome;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inputFd, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errorFd, STDERR_FILENO);
    std::vector<std::string> words = arguments;
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const FreshSignals signals(true);
    const int spawned = posix_spawnp(&child, argv[0], &actions, signals.Attributes(), argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(inputFd);
    close(pipeFds[1]);
    int status = 0;
    std::string overdue;
    if (spawned == 0)
    {
        outcome.pid = child;
        if (!ReadUntilEnd(pipeFds[0], child, deadline, outcome, watcher) || !WaitUntil(child, deadline, status))
            overdue = EndOverdueRun(arguments, child, output, pipeFds[0], limit, outcome);
        else if (WIFEXITED(status))
            outcome.exitCode = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            outcome.signal = WTERMSIG(status);
    }
    close(pipeFds[0]);
    char buffer[4096];
    lseek(errorFd, 0, SEEK_SET);
    for (ssize_t count; (count = read(errorFd, buffer, sizeof buffer)) > 0;)
        outcome.errorOutput.append(buffer, static_cast<std::size_t>(count));
    close(errorFd);
    outcome.errorOutput += overdue;
    return outcome;
}

// The standard output of program, or nothing when it could not run or did not exit with 0.
inline std::optional<std::string> Run(const std::string& program, const std::vector<std::string>& arguments,
                                      const std::string& input)
{
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    Outcome outcome = Execute(words, input);
    if (outcome.exitCode != 0)
        return std::nullopt;
    return std::move(outcome.output);
}

inline const char* PythonPath()
{
    return "/usr/bin/python3";
}

// Empty when Debian's Python can import the modules (a comma-separated list); otherwise why not.
inline std::string PythonModulesMissingReason(const std::string& modules)
{
    if (access(PythonPath(), X_OK) != 0)
        return "/usr/bin/python3 is missing (scripts/install-deps.sh installs it)";
    if (Execute({PythonPath(), "-c", "import " + modules}).exitCode != 0)
        return "python3 cannot import " + modules + " (scripts/install-deps.sh installs them)";
    return {};
}

inline std::string NumpyMissingReason()
{
    return PythonModulesMissingReason("numpy");
}

inline std::string PythonMissingReason()
{
    return PythonModulesMissingReason("numpy, scipy");
}

// Runs a Python script with its arguments; its exit status. What the script printed is shown
// when it fails, since that is where an oracle explains a disagreement.
inline int RunPython(const std::vector<std::string>& arguments)
{
    std::vector<std::string> words{PythonPath()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const Outcome outcome = Execute(words);
    if (outcome.exitCode != 0)
        std::cout << outcome.output << outcome.errorOutput;
    return outcome.exitCode;
}

// Runs a Python program given as text with input on its standard input; its output, or nothing on failure.
inline std::optional<std::string> RunPython(const std::string& program, const std::string& input)
{
    return Run(PythonPath(), {"-c", program}, input);
}

// A file of the source tree, by its path from the repository's top.
inline std::string SourcePath(const std::string& relative)
{
    return std::string(ORVEX_SOURCE_DIR) + "/" + relative;
}
}
