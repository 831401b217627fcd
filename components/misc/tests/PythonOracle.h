// Runs a Python oracle under Debian's own interpreter (the one with numpy) without a shell.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace oracle
{
inline const char* PythonPath()
{
    return "/usr/bin/python3";
}

// The exit status of the interpreter started with the arguments, or -1 when it could not run.
inline int RunPython(const std::vector<std::string>& arguments)
{
    std::vector<std::string> words{PythonPath()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, PythonPath(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Empty when numpy can be used; otherwise the reason to skip.
inline std::string NumpyMissingReason()
{
    if (access(PythonPath(), X_OK) != 0)
        return "/usr/bin/python3 is missing (scripts/install-deps.sh installs it)";
    if (RunPython({"-c", "import numpy"}) != 0)
        return "python3-numpy is missing (scripts/install-deps.sh installs it)";
    return {};
}

inline std::string OracleScript(const char* name)
{
    return std::string(ORVEX_SOURCE_DIR) + "/components/misc/tests/oracles/" + name;
}
}
