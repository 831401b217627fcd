// Runs outside programs from tests (checking tools, PROJ, Debian's Python with numpy and
// scipy as oracles): an argument vector, no shell, text on standard input, output captured.
#pragma once

#include "FreshSignals.h"
#include "TestPaths.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <iostream>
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
    int exitCode = -1; // -1 when the program could not run or ended by a signal
    std::string output;
    std::string errorOutput; // standard error
    int signal = 0;          // the signal that ended the program, else 0
    pid_t pid = 0;           // the process id it ran with, 0 when it did not start
};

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

// Runs arguments[0] (looked up on PATH) with input on its standard input, which comes from a
// private temporary file so that a long output never blocks the writer. With onTerminal its
// standard output is a terminal rather than a pipe.
inline Outcome Execute(const std::vector<std::string>& arguments, const std::string& input = {},
                       const OutputWatcher& watcher = {}, bool onTerminal = false)
{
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
    if (!written || !(onTerminal ? OpenRawTerminal(pipeFds[0], pipeFds[1]) : pipe2(pipeFds, O_CLOEXEC) == 0))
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
    const FreshSignals signals;
    const int spawned = posix_spawnp(&child, argv[0], &actions, signals.Attributes(), argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(inputFd);
    close(pipeFds[1]);
    if (spawned == 0)
    {
        outcome.pid = child;
        char buffer[65536];
        for (ssize_t count; (count = read(pipeFds[0], buffer, sizeof buffer)) != 0;)
        {
            if (count > 0)
            {
                outcome.output.append(buffer, static_cast<std::size_t>(count));
                if (watcher)
                    watcher(child, outcome.output);
            }
            else if (errno != EINTR)
                break; // EIO from a terminal once the program and its children have closed it
        }
    }
    close(pipeFds[0]);
    int status = 0;
    if (spawned == 0 && waitpid(child, &status, 0) == child)
    {
        if (WIFEXITED(status))
            outcome.exitCode = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            outcome.signal = WTERMSIG(status);
    }
    char buffer[4096];
    lseek(errorFd, 0, SEEK_SET);
    for (ssize_t count; (count = read(errorFd, buffer, sizeof buffer)) > 0;)
        outcome.errorOutput.append(buffer, static_cast<std::size_t>(count));
    close(errorFd);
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
