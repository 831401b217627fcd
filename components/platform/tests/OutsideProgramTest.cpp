// The process spawner and the test harness's runner of outside programs: a child begins with
// the signal state of a fresh start, whatever the starting program ignores or blocks. A run
// that outlives its limit is killed with everything that keeps it from ending.
#include "OutsideProgram.h"
#include "PosixProcess.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace
{
// The mask of a "SigXxx:" line of the status that grep printed (hexadecimal, bit n - 1 for
// signal n); all ones when the line is missing.
std::uint64_t StatusMask(const std::string& status, const std::string& key)
{
    const std::size_t at = status.find(key + ":\t");
    if (at == std::string::npos)
        return ~std::uint64_t{0};
    return std::stoull(status.substr(at + key.size() + 2, 16), nullptr, 16);
}

// Runs the program through the process spawner and returns what it wrote.
std::string SpawnAndRead(const std::vector<std::string>& arguments)
{
    const platform::ChildProcess child = platform::SpawnChild(arguments, true, 65536);
    std::string output;
    char buffer[4096];
    for (bool ended = false; !ended;)
    {
        const std::size_t count = platform::ReadAvailable(child.stdOutFd, buffer, sizeof buffer, ended);
        output.append(buffer, count);
        if (count == 0 && !ended)
            platform::WaitForInput(&child.stdOutFd, 1, 1000);
    }
    platform::ClosePipe(child.stdOutFd);
    platform::ClosePipe(child.stdErrFd);
    waitpid(child.pid, nullptr, 0);
    return output;
}

TEST(OutsideProgram, AChildStartsWithNoSignalIgnoredOrBlocked)
{
    struct Starter
    {
        const char* name;
        std::function<std::string(const std::vector<std::string>&)> run;
    };
    const Starter starters[] = {
        {"process spawner", SpawnAndRead},
        {"test runner", [](const std::vector<std::string>& arguments) { return oracle::Execute(arguments).output; }},
    };
    for (const Starter& starter : starters)
    {
        SCOPED_TRACE(starter.name);
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        struct sigaction previous = {};
        ASSERT_EQ(sigaction(SIGTERM, &ignore, &previous), 0);
        sigset_t blocked;
        sigset_t before;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGUSR1);
        ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &before), 0);
        // grep reads its own status: the child's state, not the test program's.
        const std::string status = starter.run({"grep", "-E", "^Sig(Blk|Ign)", "/proc/self/status"});
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        sigaction(SIGTERM, &previous, nullptr);
        EXPECT_EQ(StatusMask(status, "SigBlk"), 0u) << status;
        // The C library's spawn leaves its own two thread signals (32 and 33, below SIGRTMIN)
        // ignored; the library of the new program installs their handlers when it starts.
        const std::uint64_t standard = (std::uint64_t{1} << 31) - 1;
        EXPECT_EQ(StatusMask(status, "SigIgn") & standard, 0u) << status;
    }
}

// A launcher's way: the program ends at once and what it started goes on, in a session of its
// own, holding the output; or the program closes its output and never ends.
TEST(OutsideProgram, ARunPastItsLimitIsKilledWithWhatHoldsItsOutput)
{
    struct Case
    {
        const char* name;
        const char* script; // prints the id of the process that keeps the run going, if not its own
        bool onTerminal;
    };
    const Case cases[] = {
        {"a started program holds the pipe", "setsid sleep 600 & echo $!", false},
        {"a started program holds the terminal", "setsid sleep 600 & echo $!", true},
        {"the program closes its output", "exec >&-; exec sleep 600", false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        const oracle::Outcome run =
            oracle::Execute({"sh", "-c", test.script}, {}, {}, test.onTerminal, std::chrono::seconds(1));
        EXPECT_TRUE(run.timedOut);
        EXPECT_EQ(run.exitCode, -1);
        const std::string note = std::string("sh -c ") + test.script + " did not end within 1 s and was killed";
        EXPECT_NE(run.errorOutput.find(note), std::string::npos) << run.errorOutput;
        if (run.output.empty())
        {
            EXPECT_FALSE(oracle::IsRunning(run.pid));
            continue;
        }
        const pid_t holder = std::stoi(run.output);
        EXPECT_NE(run.errorOutput.find("; process " + std::to_string(holder) + " still held its output: "),
                  std::string::npos)
            << run.errorOutput;
        EXPECT_FALSE(oracle::IsRunning(holder)) << holder;
    }
}
}
