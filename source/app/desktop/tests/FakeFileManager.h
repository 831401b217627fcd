// The desktop's file manager stood in for by fake_file_manager.py on a private session bus
// (dbus-run-session): the bus address is set in the environment while it lives, and every call
// it took can be read back.
#pragma once

#include "FileTestSupport.h"
#include "OutsideProgram.h"
#include "PosixProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

class FakeFileManager
{
public:
    // One call: "ShowItems" or "ShowFolders", the URI and the path the URI names.
    struct Call
    {
        std::string method;
        std::string uri;
        std::string path;

        bool operator==(const Call&) const = default;
    };

    // Empty when the bus and the stand-in can run; otherwise why not.
    static std::string MissingReason()
    {
        if (oracle::FindOnPath("dbus-run-session").empty())
            return "dbus-run-session is missing (scripts/install-deps.sh installs dbus)";
        return oracle::PythonModulesMissingReason("gi.repository.Gio");
    }

    explicit FakeFileManager(const std::string& recordPath) : m_Record(recordPath)
    {
        m_Session = platform::SpawnChild({"dbus-run-session", "--", oracle::PythonPath(),
                                          oracle::SourcePath("source/app/desktop/tests/fake_file_manager.py"),
                                          recordPath},
                                         true, 0);
        const std::string line = ReadFirstLine();
        const std::size_t blank = line.find(' ');
        if (blank == std::string::npos)
            return;
        m_ServicePid = std::stoi(line.substr(0, blank));
        m_Environment.Set("DBUS_SESSION_BUS_ADDRESS", line.substr(blank + 1).c_str());
    }

    ~FakeFileManager()
    {
        if (m_ServicePid > 0)
            kill(m_ServicePid, SIGTERM);
        else
            kill(m_Session.pid, SIGTERM);
        int status = 0;
        waitpid(m_Session.pid, &status, 0);
        close(m_Session.stdOutFd);
        close(m_Session.stdErrFd);
    }

    FakeFileManager(const FakeFileManager&) = delete;
    FakeFileManager& operator=(const FakeFileManager&) = delete;

    bool Running() const { return m_ServicePid > 0; }

    std::vector<Call> Calls() const
    {
        std::vector<Call> calls;
        std::ifstream record(m_Record);
        std::string line;
        while (std::getline(record, line))
        {
            const std::size_t first = line.find('\t');
            const std::size_t second = line.find('\t', first + 1);
            calls.push_back({line.substr(0, first), line.substr(first + 1, second - first - 1), line.substr(second + 1)});
        }
        return calls;
    }

private:
    // The stand-in's first line; empty when it ends or stays silent for 20 s.
    std::string ReadFirstLine()
    {
        std::string text;
        for (;;)
        {
            pollfd watched{m_Session.stdOutFd, POLLIN, 0};
            if (poll(&watched, 1, 20000) <= 0)
                return std::string();
            char buffer[256];
            const ssize_t count = read(m_Session.stdOutFd, buffer, sizeof buffer);
            if (count < 0 && errno == EAGAIN)
                continue;
            if (count <= 0)
                return std::string();
            text.append(buffer, static_cast<std::size_t>(count));
            if (const std::size_t end = text.find('\n'); end != std::string::npos)
                return text.substr(0, end);
        }
    }

    std::string m_Record;
    platform::ChildProcess m_Session;
    pid_t m_ServicePid = -1;
    ScopedEnvironment m_Environment;
};
