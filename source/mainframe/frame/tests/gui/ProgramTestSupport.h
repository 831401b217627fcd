// The built program run as a real process on the test display with a private configuration
// (licence accepted), driven with xdotool as a user drives it: the fixture of the program tests.
#pragma once

#include "AcceptedLicence.h"
#include "FileTestSupport.h"
#include "OutsideProgram.h"
#include "PosixProcess.h"
#include "ProgramReport.h"
#include "Xdotool.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// What a run of the program left: the report's lines and its standard error.
struct ProgramRun
{
    std::vector<std::string> lines;
    std::string errors;
};

// Reads a started program's standard error while the test drives it: a program that writes more
// than the pipe holds (GTK's messages while a window scrolls, say) would otherwise stop at its
// next line and wait for a reader.
class ErrorOutputReader
{
public:
    explicit ErrorOutputReader(int fd) : m_Thread([this, fd] { Read(fd); }) {}
    ~ErrorOutputReader() { Stop(); }
    ErrorOutputReader(const ErrorOutputReader&) = delete;
    ErrorOutputReader& operator=(const ErrorOutputReader&) = delete;

    // Reads what the pipe still holds, stops, and gives the whole text read.
    std::string Stop()
    {
        m_Stopping = true;
        if (m_Thread.joinable())
            m_Thread.join();
        return m_Text;
    }

private:
    void Read(int fd)
    {
        char buffer[4096];
        for (;;)
        {
            // Asked before the look, so that what came before the stop is read.
            const bool stopping = m_Stopping;
            pollfd ready{fd, POLLIN, 0};
            if (poll(&ready, 1, stopping ? 0 : 50) != 1)
            {
                if (stopping)
                    return;
                continue;
            }
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0)
                return;
            m_Text.append(buffer, static_cast<std::size_t>(n));
        }
    }

    std::atomic<bool> m_Stopping{false};
    std::string m_Text;
    std::thread m_Thread;
};

class ProgramTest : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* folder : {"run", "config", "tmp", "data"})
            std::filesystem::create_directory(m_Folder.Native(folder));
        m_Environment.Set("XDG_RUNTIME_DIR", m_Folder.Native("run").c_str());
        m_Environment.Set("XDG_CONFIG_HOME", m_Folder.Native("config").c_str());
        m_Environment.Set("XDG_DATA_HOME", m_Folder.Native("data").c_str());
        m_Environment.Set("TMPDIR", m_Folder.Native("tmp").c_str());
        AcceptLicenceIn(m_Folder.Native("config"));
    }

    // Starts the program with the arguments, waits for the report's line awaited, lets act drive
    // its windows (given the program's process id), then waits for its end with status 0.
    ProgramRun RunProgram(const std::vector<std::string>& arguments, const std::string& awaited,
                          const std::function<void(const std::string& pid)>& act)
    {
        ProgramReport report;
        std::vector<std::string> command{ORVEX_PROGRAM};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const platform::ChildProcess program = platform::SpawnChild(command, true, 65536);
        report.Follow(program.stdOutFd);
        ErrorOutputReader errors(program.stdErrFd);
        if (!report.WaitFor(awaited))
        {
            ADD_FAILURE() << "the program never reported " << awaited;
            kill(program.pid, SIGKILL);
        }
        else
        {
            act(std::to_string(program.pid));
            if (!report.WaitForEnd())
            {
                ADD_FAILURE() << "the program did not end";
                kill(program.pid, SIGKILL);
            }
        }
        ProgramRun run{report.lines, errors.Stop()};
        platform::ClosePipe(program.stdOutFd);
        platform::ClosePipe(program.stdErrFd);
        ExpectWindowedExitStatus(ReapProgram(program.pid), 0);
        return run;
    }

    TemporaryFolder m_Folder;
    ScopedEnvironment m_Environment;
};
