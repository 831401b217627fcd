// Real batch stitchers for the process tests: one orvex process with its output read as it
// comes, and a fixture that gives every test its own runtime and configuration folders.
#pragma once

#include "FileTestSupport.h"
#include "PosixProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

inline constexpr char kIdle[] = "空闲\n";

// One orvex process with its output read as it comes.
class BatchProcess
{
public:
    // workingFolder, when not empty, is the process's current folder.
    explicit BatchProcess(const std::vector<std::string>& arguments, const std::string& workingFolder = {})
    {
        std::vector<std::string> command = {ORVEX_PROGRAM};
        command.insert(command.end(), arguments.begin(), arguments.end());
        m_Child = platform::SpawnChild(command, true, 65536, workingFolder);
    }
    ~BatchProcess()
    {
        if (!m_Reaped)
        {
            platform::KillChild(m_Child.pid);
            Wait();
        }
    }
    BatchProcess(const BatchProcess&) = delete;
    BatchProcess& operator=(const BatchProcess&) = delete;

    // Reads until the standard output holds text after what earlier calls consumed; false
    // when the process ended or 20 s passed first.
    bool ReadUntil(const std::string& text)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;)
        {
            const std::size_t found = output.find(text, m_Consumed);
            if (found != std::string::npos)
            {
                m_Consumed = found + text.size();
                return true;
            }
            if (m_Ended || std::chrono::steady_clock::now() > deadline)
                return false;
            ReadSome();
        }
    }

    // What Wait returns for a process not ended within its bound, and killed for it.
    static constexpr int kHung = -1;

    // Reads to the end; the exit status (128 + signal when killed), or kHung. A batch stitcher
    // that never closes as asked fails its test instead of holding it up for good.
    int Wait(std::chrono::seconds bound = std::chrono::minutes(2))
    {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (!m_Ended)
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                // What it started in a group of its own may still hold its output: the reading
                // stops with the kill.
                if (!m_Reaped)
                {
                    platform::KillChild(m_Child.pid);
                    m_Hung = true;
                }
                break;
            }
            ReadSome();
        }
        while (!m_Reaped)
        {
            m_Reaped = platform::TryReapChild(m_Child.pid, m_ExitCode);
            if (!m_Reaped)
                platform::WaitForInput(nullptr, 0, 10);
        }
        return m_Hung ? kHung : m_ExitCode;
    }

    void Signal(int signal) { ::kill(m_Child.pid, signal); }
    bool HasEnded() { return platform::TryReapChild(m_Child.pid, m_ExitCode) ? (m_Reaped = true) : m_Reaped; }

    std::string output;
    std::string errors;

private:
    void ReadSome()
    {
        const int fds[] = {m_Child.stdOutFd, m_Child.stdErrFd};
        platform::WaitForInput(fds, 2, 100);
        char buffer[4096];
        bool outEnded = false;
        bool errEnded = false;
        output.append(buffer, platform::ReadAvailable(m_Child.stdOutFd, buffer, sizeof buffer, outEnded));
        errors.append(buffer, platform::ReadAvailable(m_Child.stdErrFd, buffer, sizeof buffer, errEnded));
        m_Ended = outEnded && errEnded;
    }

    platform::ChildProcess m_Child;
    std::size_t m_Consumed = 0;
    bool m_Ended = false;
    bool m_Reaped = false;
    bool m_Hung = false;
    int m_ExitCode = -1;
};

// With a display batch mode opens its window: the console host's runs start without one.
inline void UnsetDisplay(ScopedEnvironment& environment)
{
    environment.Set("DISPLAY", nullptr);
    environment.Set("WAYLAND_DISPLAY", nullptr);
}

// The test's folder is the runtime folder (so the batch stitcher's socket lies in it) and
// holds the configuration folder "config".
class BatchProcessTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Environment.Set("XDG_RUNTIME_DIR", m_Folder.Native().c_str());
        m_Environment.Set("XDG_CONFIG_HOME", m_Folder.Native("config").c_str());
        UnsetDisplay(m_Environment);
    }

    int RunToEnd(const std::vector<std::string>& arguments, std::string* errors = nullptr, std::string* output = nullptr)
    {
        BatchProcess process(arguments);
        const int status = process.Wait();
        if (errors)
            *errors = process.errors;
        if (output)
            *output = process.output;
        return status;
    }

    TemporaryFolder m_Folder;
    ScopedEnvironment m_Environment;
};
