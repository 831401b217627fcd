// The lines a real orvex process writes to the descriptor ORVEX_TEST_REPORT_FD names, here its
// standard output (the only descriptors a started program inherits are the standard ones),
// read with every wait bounded; and the processes of the program this one started.
#pragma once

#include "EventPump.h"
#include "FileTestSupport.h"
#include "PosixProcess.h"
#include "SanitizerBuild.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

class ProgramReport
{
public:
    // The programs write their report to their standard output.
    ProgramReport() { m_Environment.Set("ORVEX_TEST_REPORT_FD", "1"); }
    ~ProgramReport()
    {
        if (m_Owned >= 0)
            close(m_Owned);
    }
    ProgramReport(const ProgramReport&) = delete;
    ProgramReport& operator=(const ProgramReport&) = delete;

    // Reads the standard output of a child started with redirection; the caller closes it.
    void Follow(int fd) { m_Read = fd; }

    // Calls start with this process's standard output going into a pipe that the report then
    // reads: what start runs inherits it, and only that keeps it open.
    template <class Start>
    auto WhileStandardOutputIsTheReport(Start start)
    {
        int ends[2] = {-1, -1};
        EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
        std::fflush(stdout);
        const int saved = fcntl(1, F_DUPFD_CLOEXEC, 3);
        dup2(ends[1], 1);
        const auto result = start();
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
        close(ends[1]);
        m_Owned = m_Read = ends[0];
        return result;
    }

    // Reads until the line came; false when the report ends or stays silent for the hang bound.
    bool WaitFor(const std::string& line)
    {
        for (;;)
        {
            for (; m_Seen < lines.size(); ++m_Seen)
                if (lines[m_Seen] == line)
                {
                    ++m_Seen;
                    return true;
                }
            if (!ReadMore())
                return false;
        }
    }
    // Reads until every writer has gone (the program ended); false when silent for the hang bound.
    bool WaitForEnd()
    {
        while (ReadMore())
        {
        }
        return m_Ended;
    }

    std::vector<std::string> lines;

private:
    bool ReadMore()
    {
        pollfd ready{m_Read, POLLIN, 0};
        if (poll(&ready, 1, kHangMilliseconds) != 1)
            return false;
        char buffer[4096];
        const ssize_t n = read(m_Read, buffer, sizeof buffer);
        if (n <= 0)
        {
            m_Ended = n == 0;
            return false;
        }
        m_Partial.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = m_Partial.find('\n')) != std::string::npos; m_Partial.erase(0, end + 1))
            lines.push_back(m_Partial.substr(0, end));
        return true;
    }

    int m_Read = -1;
    int m_Owned = -1;
    std::string m_Partial;
    std::size_t m_Seen = 0;
    bool m_Ended = false;
    ScopedEnvironment m_Environment;
};

// The argument lists of this process's living children started as program.
inline std::vector<std::pair<pid_t, std::vector<std::string>>> ChildrenRunning(const std::string& program)
{
    std::vector<std::pair<pid_t, std::vector<std::string>>> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc"))
    {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const std::size_t close = text.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(text.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        fields >> state >> parent;
        if (parent != getpid() || state == 'Z')
            continue;
        std::ifstream cmdline(entry.path() / "cmdline");
        std::vector<std::string> arguments;
        for (std::string argument; std::getline(cmdline, argument, '\0');)
            arguments.push_back(argument);
        if (!arguments.empty() && arguments.front() == program)
            children.emplace_back(static_cast<pid_t>(std::stol(name)), arguments);
    }
    return children;
}

// Waits for the started program to end and returns its exit status.
inline int ReapProgram(pid_t pid)
{
    int exitCode = -1;
    while (!platform::TryReapChild(pid, exitCode))
        platform::WaitForInput(nullptr, 0, 10);
    return exitCode;
}

// The sanitizers own the process's exit: a windowed program ends with their status there.
inline void ExpectWindowedExitStatus(int status, int expected)
{
#if defined(ORVEX_ADDRESS_SANITIZER)
    static_cast<void>(status);
    static_cast<void>(expected);
#else
    EXPECT_EQ(status, expected);
#endif
}
