// The wake of a waiting thread: by another thread, by an earlier post and by a signal handler.
#include "SanitizerBuild.h"
#include "SignalSafeWake.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <thread>

namespace
{
// A deadline no test reaches: a wait that returns before it was ended by its post.
std::chrono::steady_clock::time_point FarAway()
{
    return std::chrono::steady_clock::now() + std::chrono::hours(24);
}

enum class Sender
{
    OtherThread,
    EarlierPost,
    SignalHandler,
};

struct WakeCase
{
    const char* what;
    Sender sender;
};

void PrintTo(const WakeCase& c, std::ostream* out)
{
    *out << c.what;
}

// A signal handler receives no context of its own, so the wake to post reaches it through this
// global.
platform::SignalSafeWake* g_Handled = nullptr;
// Atomic because the handler raises it on the waiting thread while the test reads it from its own.
std::atomic<int> g_Signals{0};

void PostFromHandler(int)
{
    ++g_Signals;
    g_Handled->Post();
}

// Routes SIGUSR1 to PostFromHandler for its lifetime.
class HandlerScope
{
public:
    // The pointer and the count are set before the handler is installed, so a signal that arrives
    // at once already finds a wake to post.
    explicit HandlerScope(platform::SignalSafeWake& wake)
    {
        g_Handled = &wake;
        g_Signals = 0;
        struct sigaction action = {};
        action.sa_handler = &PostFromHandler;
        sigemptyset(&action.sa_mask);
        sigaction(SIGUSR1, &action, &m_Previous);
    }
    // The reverse order of the constructor: the previous action returns first, so PostFromHandler
    // is no longer installed when the pointer becomes null.
    ~HandlerScope()
    {
        sigaction(SIGUSR1, &m_Previous, nullptr);
        g_Handled = nullptr;
    }
    // A copy would restore the previous action a second time and clear the pointer while the first
    // object still needs it.
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

private:
    struct sigaction m_Previous = {};
};

class SignalSafeWakeSenders : public testing::TestWithParam<WakeCase>
{
};

// Each wait would last a day unless the post ends it; the test would time out.
TEST_P(SignalSafeWakeSenders, PostEndsAWaitOfADay)
{
    if (GetParam().sender == Sender::SignalHandler && kUnderThreadSanitizer)
        GTEST_SKIP() << "ThreadSanitizer runs no handler during sem_clockwait";
    platform::SignalSafeWake wake;
    HandlerScope handler(wake);
    if (GetParam().sender == Sender::EarlierPost)
        wake.Post();
    // Shows only that the thread has started, not that it is already inside WaitUntil. The result
    // is the same either way, since a post that comes first must end the wait as well.
    std::latch waiting(1);
    bool woken = false;
    std::thread waiter([&] {
        waiting.count_down();
        woken = wake.WaitUntil(FarAway());
    });
    waiting.wait();
    if (GetParam().sender == Sender::OtherThread)
        wake.Post();
    // Aimed at the waiting thread, so the handler interrupts that thread and posts from there. It
    // must precede the join, after which the handle is no longer valid.
    if (GetParam().sender == Sender::SignalHandler)
        pthread_kill(waiter.native_handle(), SIGUSR1);
    waiter.join();
    EXPECT_TRUE(woken);
    // Confirms the route of the wake: the handler ran once in the signal case and not at all in
    // the others.
    EXPECT_EQ(g_Signals.load(), GetParam().sender == Sender::SignalHandler ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Wake, SignalSafeWakeSenders,
                         testing::Values(WakeCase{"another thread", Sender::OtherThread},
                                         WakeCase{"a post before the wait", Sender::EarlierPost},
                                         WakeCase{"a signal handler on the waiting thread", Sender::SignalHandler}));

TEST(SignalSafeWake, DeadlinePassedWithoutPostIsNoWake)
{
    platform::SignalSafeWake wake;
    EXPECT_FALSE(wake.WaitUntil(std::chrono::steady_clock::now()));
}

TEST(SignalSafeWake, EachPostEndsOneWait)
{
    platform::SignalSafeWake wake;
    wake.Post();
    wake.Post();
    EXPECT_TRUE(wake.WaitUntil(FarAway()));
    EXPECT_TRUE(wake.WaitUntil(FarAway()));
    // Posts are counted, not merged: two of them ended two waits, and none is left for a third,
    // whose deadline has already passed.
    EXPECT_FALSE(wake.WaitUntil(std::chrono::steady_clock::now()));
}
}
