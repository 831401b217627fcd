// A paused progress object leaves its wait when another thread aborts it.
#include "FakeProgressClock.h"
#include "TvkException.h"
#include "TvkMultiLevelProgress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

namespace
{
std::latch* g_Waiting = nullptr;
std::latch* g_Aborted = nullptr;
std::atomic<int> g_Waits{0};

// The first wait hands over to the aborting thread and waits for it; every wait then
// lets more than one report interval pass.
void WaitForTheAbort()
{
    if (g_Waits++ == 0)
    {
        g_Waiting->count_down();
        g_Aborted->wait();
    }
    FakeProgressClock::Advance(51);
}

TEST(ProgressThreads, AbortFromAnotherThreadEndsThePauseOnce)
{
    FakeProgressClock clock;
    std::latch waiting(1), aborted(1);
    g_Waiting = &waiting;
    g_Aborted = &aborted;
    g_Waits = 0;
    FakeProgressClock::SetPauseWait(&WaitForTheAbort);
    std::atomic<bool> paused{true};
    TvkMultiLevelProgress progress;
    progress.SetPauseFlag(&paused);

    std::thread canceller([&] {
        waiting.wait();
        progress.Abort();
        aborted.count_down();
    });
    int aborts = 0;
    try
    {
        progress.CheckAbort();
    }
    catch (const TvkAbort&)
    {
        ++aborts;
    }
    canceller.join();
    EXPECT_EQ(aborts, 1);
    EXPECT_EQ(g_Waits.load(), 1);
    paused = false;
    EXPECT_NO_THROW(progress.CheckAbort(true)); // the request was consumed by the throw
}
}
