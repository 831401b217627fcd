// The test harness's runner of outside programs: a child begins with the signal state of a
// fresh start, whatever the test program ignores or blocks when it starts it.
#include "OutsideProgram.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <cstdint>
#include <string>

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

TEST(OutsideProgram, AChildStartsWithNoSignalIgnoredOrBlocked)
{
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
    const oracle::Outcome outcome = oracle::Execute({"grep", "-E", "^Sig(Blk|Ign)", "/proc/self/status"});
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    sigaction(SIGTERM, &previous, nullptr);
    EXPECT_EQ(StatusMask(outcome.output, "SigBlk"), 0u) << outcome.output << outcome.errorOutput;
    // The C library's spawn leaves its own two thread signals (32 and 33, below SIGRTMIN)
    // ignored; the library of the new program installs their handlers when it starts.
    const std::uint64_t standard = (std::uint64_t{1} << 31) - 1;
    EXPECT_EQ(StatusMask(outcome.output, "SigIgn") & standard, 0u) << outcome.output;
}
}
