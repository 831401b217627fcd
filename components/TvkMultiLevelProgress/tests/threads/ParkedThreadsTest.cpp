// The parked threads that carry pool workers: reuse, bodies side by side, and each body's start as on a new thread.
#include "FunctionPool.h"
#include "PosixThreads.h"
#include "Random15.h"
#include "SanitizerBuild.h"
#include "TvkParkedThreads.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <latch>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xmmintrin.h>

namespace
{
// Runs body on a parked thread and waits for it; returns the thread's kernel id.
template <class Body>
std::uint32_t RunParked(Body body)
{
    std::uint32_t threadId = 0;
    TvkParkedThreads::Run run = TvkParkedThreads::Shared().Start([&] {
        threadId = platform::CurrentThreadId();
        body();
    });
    run.Wait();
    return threadId;
}

TEST(ParkedThreads, ABodyRunsOnTheThreadTheLastOneLeft)
{
    const std::uint32_t first = RunParked([] {});
    const std::uint32_t second = RunParked([] {});
    EXPECT_NE(first, platform::CurrentThreadId());
    EXPECT_EQ(second, first);
}

TEST(ParkedThreads, BodiesRunningAtOnceGetThreadsOfTheirOwn)
{
    // Each body waits for the other: on one thread they would never end.
    std::latch bothRunning(2);
    std::uint32_t ids[2] = {0, 0};
    TvkParkedThreads::Run runs[2];
    for (int i = 0; i < 2; ++i)
        runs[i] = TvkParkedThreads::Shared().Start([&, i] {
            ids[i] = platform::CurrentThreadId();
            bothRunning.arrive_and_wait();
        });
    for (TvkParkedThreads::Run& run : runs)
    {
        EXPECT_TRUE(run.IsPending());
        run.Wait();
        EXPECT_FALSE(run.IsPending());
    }
    EXPECT_NE(ids[0], ids[1]);
}

TEST(ParkedThreads, EveryBodyStartsAsOnANewThreadAndLeavesNoName)
{
    int freshDraw = -1;
    std::thread([&] { freshDraw = platform::NextRandom15(); }).join();
    const std::uint32_t used = RunParked([] {
        platform::SetThreadName(platform::CurrentThreadId(), "Used body");
        platform::NextRandom15();
        platform::NextRandom15();
    });
    EXPECT_EQ(ThreadNamesOfProcess().count("Used body"), 0u);
    int draw = -1;
    EXPECT_EQ(RunParked([&] { draw = platform::NextRandom15(); }), used);
    EXPECT_EQ(draw, freshDraw);
}

// A per-thread state that a new thread takes from the thread that starts it, in three
// variants: 0 the default, 1 the starter's, 2 the one an earlier body leaves behind.
struct InheritedState
{
    const char* name;
    void (*set)(int variant);
    unsigned (*read)();
};

void PrintTo(const InheritedState& c, std::ostream* os)
{
    *os << c.name;
}

void SetRounding(int variant)
{
    const int modes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD};
    std::fesetround(modes[variant]);
}

unsigned ReadRounding()
{
    return static_cast<unsigned>(std::fegetround());
}

// Flush to zero (bit 15) or denormals are zero (bit 6) on top of the default control word.
void SetMxcsr(int variant)
{
    const unsigned words[] = {0x1F80u, 0x1F80u | 0x8000u, 0x1F80u | 0x0040u};
    _mm_setcsr(words[variant]);
}

// The control bits only: the six exception flags are raised by any arithmetic.
unsigned ReadMxcsr()
{
    return _mm_getcsr() & ~0x3Fu;
}

void SetSignalMask(int variant)
{
    sigset_t mask;
    sigemptyset(&mask);
    if (variant > 0)
        sigaddset(&mask, variant == 1 ? SIGUSR1 : SIGUSR2);
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
}

unsigned ReadSignalMask()
{
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    return (sigismember(&mask, SIGUSR1) == 1 ? 1u : 0u) | (sigismember(&mask, SIGUSR2) == 1 ? 2u : 0u);
}

class ParkedThreadsInherit : public testing::TestWithParam<InheritedState>
{
};

// A body sees what a new thread started by its caller would see, whatever the body before it
// on the same thread left behind.
TEST_P(ParkedThreadsInherit, BodyStartsWithTheStartersStateNotTheLastBodys)
{
    const InheritedState& c = GetParam();
    const std::uint32_t used = RunParked([&] { c.set(2); });
    c.set(1);
    unsigned onNewThread = 0;
    std::thread([&] { onNewThread = c.read(); }).join();
    unsigned onParked = 0;
    const std::uint32_t reused = RunParked([&] { onParked = c.read(); });
    c.set(0);
    EXPECT_EQ(reused, used);
    EXPECT_EQ(onParked, onNewThread);
    // Nothing of the starter's state stays with the thread either.
    unsigned afterwards = 0;
    RunParked([&] { afterwards = c.read(); });
    EXPECT_EQ(afterwards, c.read());
}

INSTANTIATE_TEST_SUITE_P(ParkedThreads, ParkedThreadsInherit,
                         testing::Values(InheritedState{"rounding", &SetRounding, &ReadRounding},
                                         InheritedState{"mxcsr", &SetMxcsr, &ReadMxcsr},
                                         InheritedState{"signalmask", &SetSignalMask, &ReadSignalMask}),
                         [](const auto& info) { return std::string(info.param.name); });

// A forked child has only the thread that forked: a body started there must not be handed to
// a thread parked in the parent, which would never run it.
TEST(ParkedThreads, ForkedChildRunsBodiesOnThreadsOfItsOwn)
{
    if (kUnderThreadSanitizer)
        GTEST_SKIP() << "ThreadSanitizer lets no forked child of a threaded process start a thread";
    RunParked([] {});
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // Only a guard against hanging the test run: a working child ends at once.
        alarm(60);
        bool ran = false;
        RunParked([&] { ran = true; });
        _exit(ran ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "the child hung or was killed, status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
}
