// The parked threads that carry pool workers: reuse, bodies side by side, and each body's start as on a new thread.
#include "FunctionPool.h"
#include "PosixThreads.h"
#include "Random15.h"
#include "TvkParkedThreads.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <latch>
#include <thread>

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
}
