// Runs an outside program (PROJ, Debian's Python with numpy and scipy) as an oracle: an
// argument vector, no shell, text on standard input and standard output captured.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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

// The standard output of program run with arguments and input on its standard input;
// nothing when it could not be started or did not exit with 0. Standard input comes from
// a private temporary file, so a long output never blocks the writer.
inline std::optional<std::string> Run(const std::string& program, const std::vector<std::string>& arguments,
                                      const std::string& input)
{
    char inputName[] = "/tmp/orvex-oracle-XXXXXX";
    const int inputFd = mkstemp(inputName);
    if (inputFd < 0)
        return std::nullopt;
    unlink(inputName);
    bool written = write(inputFd, input.data(), input.size()) == static_cast<ssize_t>(input.size()) &&
                   lseek(inputFd, 0, SEEK_SET) == 0;
    int pipeFds[2];
    if (!written || pipe2(pipeFds, O_CLOEXEC) != 0)
    {
        close(inputFd);
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inputFd, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(inputFd);
    close(pipeFds[1]);
    std::string output;
    if (spawned == 0)
    {
        char buffer[65536];
        for (ssize_t count; (count = read(pipeFds[0], buffer, sizeof buffer)) != 0;)
        {
            if (count > 0)
                output.append(buffer, static_cast<std::size_t>(count));
            else if (errno != EINTR)
                break;
        }
    }
    close(pipeFds[0]);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return output;
}

inline const char* PythonPath()
{
    return "/usr/bin/python3";
}

// Empty when Debian's Python with numpy and scipy can run oracles; otherwise why not.
inline std::string PythonMissingReason()
{
    if (access(PythonPath(), X_OK) != 0)
        return "/usr/bin/python3 is missing (scripts/install-deps.sh installs it)";
    if (!Run(PythonPath(), {"-c", "import numpy, scipy"}, ""))
        return "python3-numpy or python3-scipy is missing (scripts/install-deps.sh installs them)";
    return {};
}

// Runs a Python program given as text on the input; its output, or nothing on failure.
inline std::optional<std::string> RunPython(const std::string& program, const std::string& input)
{
    return Run(PythonPath(), {"-c", program}, input);
}
}
