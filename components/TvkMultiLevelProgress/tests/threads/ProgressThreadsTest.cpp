// A paused or sleeping progress object leaves its wait when another thread or a signal
// handler aborts it.
#include "FakeProgressClock.h"
#include "PosixThreads.h"
#include "SanitizerBuild.h"
#include "TvkException.h"
#include "TvkMultiLevelProgress.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <latch>
#include <string>
#include <thread>
#include <vector>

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

TvkMultiLevelProgress* g_Interrupted = nullptr;

// What a console's interrupt handler does.
void AbortFromHandler(int)
{
    g_Interrupted->Abort();
}

// The sleep lasts a day unless the abort wakes it: the test would time out. The sleeper
// then finds the abort pending, as a worker's next check does.
TEST(ProgressThreads, AbortEndsASleepOfADayAndStaysPending)
{
    for (const bool fromSignalHandler : {false, true})
    {
        if (fromSignalHandler && kUnderThreadSanitizer)
            GTEST_SKIP() << "ThreadSanitizer runs no handler during sem_clockwait";
        SCOPED_TRACE(fromSignalHandler ? "a signal handler on the sleeping thread" : "another thread");
        TvkMultiLevelProgress progress;
        progress.SetPumpMessages(false);
        g_Interrupted = &progress;
        struct sigaction action = {}, previous = {};
        action.sa_handler = &AbortFromHandler;
        sigemptyset(&action.sa_mask);
        sigaction(SIGUSR1, &action, &previous);
        std::latch sleeping(1);
        bool sawAbort = false;
        std::thread sleeper([&] {
            sleeping.count_down();
            progress.SleepUnlessAborted(std::chrono::hours(24));
            try
            {
                progress.CheckAbort(true);
            }
            catch (const TvkAbort&)
            {
                sawAbort = true;
            }
        });
        sleeping.wait();
        if (fromSignalHandler)
            pthread_kill(sleeper.native_handle(), SIGUSR1);
        else
            progress.Abort();
        sleeper.join();
        sigaction(SIGUSR1, &previous, nullptr);
        g_Interrupted = nullptr;
        EXPECT_TRUE(sawAbort);
    }
}

// Whether a thread of this process is blocked in the kernel (state 'S' in /proc): a sleeper
// whose sleep would not end for a day is then inside its wait.
bool IsBlocked(std::uint32_t threadId)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(threadId) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t end = line.rfind(')');
    return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'S';
}

// Any thread may sleep on a progress object, several at once: one abort ends every sleep,
// each of which would otherwise last a day (the test would time out), and stays pending for
// the owner's check.
TEST(ProgressThreads, OneAbortEndsTheSleepOfEverySleeper)
{
    constexpr int kSleepers = 3;
    TvkMultiLevelProgress progress;
    progress.SetPumpMessages(false);
    std::vector<std::atomic<std::uint32_t>> ids(kSleepers);
    std::latch named(kSleepers);
    std::vector<std::thread> sleepers;
    for (int i = 0; i < kSleepers; ++i)
        sleepers.emplace_back([&, i] {
            ids[i] = platform::CurrentThreadId();
            named.count_down();
            progress.SleepUnlessAborted(std::chrono::hours(24));
        });
    named.wait();
    // All inside the wait, so that none finds the abort before it sleeps.
    for (const auto& id : ids)
        while (!IsBlocked(id))
            std::this_thread::yield();
    progress.Abort();
    for (std::thread& sleeper : sleepers)
        sleeper.join();
    EXPECT_THROW(progress.CheckAbort(true), TvkAbort);
}
}
