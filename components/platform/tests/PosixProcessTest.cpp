// Child processes: a helper program started to end with its starter goes when the starter is
// killed outright; one started on its own goes on; a child reaped in the background tells how it
// ended.
#include "Orphans.h"
#include "PosixProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <future>
#include <memory>
#include <string>

namespace
{
// The first line the child writes on its standard output; empty when none comes in time.
std::string FirstLine(const platform::ChildProcess& child)
{
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + orphans::kWaitLimit;
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline)
    {
        char buffer[64];
        bool ended = false;
        line.append(buffer, platform::ReadAvailable(child.stdOutFd, buffer, sizeof buffer, ended));
        if (ended)
            break;
        platform::WaitForInput(&child.stdOutFd, 1, 100);
    }
    return line.substr(0, line.find('\n'));
}

TEST(SpawnChild, AChildEndsWithItsStarterKilledOutrightUnlessStartedAlone)
{
    const orphans::ScopedSubreaper subreaper;
    for (const bool ends : {true, false})
    {
        SCOPED_TRACE(ends);
        const platform::ChildProcess starter =
            platform::SpawnChild({ORVEX_STARTER_HELPER, ends ? "ends" : "outlives", "sleep", "60"}, true, 0);
        const std::string line = FirstLine(starter);
        platform::ClosePipe(starter.stdOutFd);
        platform::ClosePipe(starter.stdErrFd);
        orphans::KillAndReap(starter.pid);
        ASSERT_FALSE(line.empty()) << "the starter named no child";
        const pid_t child = std::stoi(line);
        if (ends)
        {
            EXPECT_TRUE(orphans::EndsKilled(child)) << "the child outlived its starter";
        }
        else
        {
            // Once the starter is reaped its end has been dealt with: no signal came.
            int status = 0;
            EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0);
            orphans::KillAndReap(child);
        }
    }
}

// The exit status as waitpid gives it: the program's own, or 128 + the signal that ended it.
TEST(ReapInBackground, TellsTheExitStatusOnTheReapingThread)
{
    const std::pair<const char*, int> cases[] = {{"exit 0", 0}, {"exit 3", 3}, {"kill -9 $$", 128 + SIGKILL}};
    for (const auto& [script, status] : cases)
    {
        SCOPED_TRACE(script);
        const auto ended = std::make_shared<std::promise<int>>();
        std::future<int> told = ended->get_future();
        platform::ReapInBackground(platform::SpawnChild({"/bin/sh", "-c", script}, false, 0).pid,
                                   [ended](int exitCode) { ended->set_value(exitCode); });
        ASSERT_EQ(told.wait_for(orphans::kWaitLimit), std::future_status::ready);
        EXPECT_EQ(told.get(), status);
    }
}
}
