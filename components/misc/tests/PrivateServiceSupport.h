// Serving a private service on this process's event loop while another instance, a child
// process (BatchSendHelper.cpp), talks to it.
#pragma once

#include "PosixProcess.h"

#include <wx/app.h>
#include <wx/evtloop.h>

#include <chrono>
#include <string>

namespace servicetest
{
// The socket events come as pending events of the application, so the loop runs here until
// the child's output ends or, when given, holds until.
inline std::string ServeWhileReading(const platform::ChildProcess& child, const std::string& until = {})
{
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (bool ended = false;
         !ended && (until.empty() || output.find(until) == std::string::npos) && std::chrono::steady_clock::now() < deadline;)
    {
        loop.DispatchTimeout(20);
        wxTheApp->ProcessPendingEvents();
        char buffer[4096];
        output.append(buffer, platform::ReadAvailable(child.stdOutFd, buffer, sizeof buffer, ended));
    }
    return output;
}

inline void EndChild(const platform::ChildProcess& child)
{
    platform::ClosePipe(child.stdOutFd);
    platform::ClosePipe(child.stdErrFd);
    platform::KillChild(child.pid);
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    int exitCode = 0;
    while (!platform::TryReapChild(child.pid, exitCode))
        loop.DispatchTimeout(20);
    wxTheApp->ProcessPendingEvents();
}

// What the sender printed with the argument, served meanwhile.
inline std::string RunSender(const std::string& sender, const std::string& argument)
{
    const platform::ChildProcess child = platform::SpawnChild({sender, argument}, true, 65536);
    const std::string output = ServeWhileReading(child);
    EndChild(child);
    return output;
}
}
