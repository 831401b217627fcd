// A listener list notified by several threads: a removal waits for the removed listener's
// calls under way on other threads, and adding, removing and notifying at once stay sound.
#include "TbqListenerList.h"
#include "TvkException.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace
{
// How often a wait looks before it gives up: seconds, far beyond what the exchanges need.
constexpr long kLooks = 10000000;

struct Entry
{
    int id;
    bool operator==(const Entry&) const = default;
};

void CallEvery(const std::vector<Entry>& entries, std::vector<Entry>& calls)
{
    calls = entries;
}

template <typename Condition>
bool WaitFor(Condition condition)
{
    for (long i = 0; i < kLooks && !condition(); ++i)
        std::this_thread::yield();
    return condition();
}

TEST(ListenerListThreads, ARemovalReturnsOnlyAfterTheCallUnderWayOnAnotherThread)
{
    TbqListenerList<Entry> list;
    list.Add({1});
    list.Add({2});
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::atomic<bool> callEnded{false};
    std::atomic<bool> endedBeforeRemoval{false};
    std::jthread notifier([&] {
        list.Notify(CallEvery, [&](const Entry& entry) {
            if (entry.id != 2)
                return;
            held = true;
            WaitFor([&] { return release.load(); });
            callEnded = true;
        });
    });
    ASSERT_TRUE(WaitFor([&] { return held.load(); }));
    std::atomic<bool> removed{false};
    std::jthread remover([&] {
        list.Remove({2});
        endedBeforeRemoval = callEnded.load();
        removed = true;
    });
    EXPECT_TRUE(WaitFor([&] { return list.GetWaitingRemovals() == 1; }));
    EXPECT_FALSE(removed.load());
    release = true;
    remover.join();
    EXPECT_TRUE(endedBeforeRemoval.load());
    EXPECT_EQ(list.GetEntries(), std::vector<Entry>{{1}});
    EXPECT_EQ(list.GetWaitingRemovals(), 0);
}

TEST(ListenerListThreads, AnEntryAlreadyCalledOrNotChosenIsRemovedAtOnce)
{
    TbqListenerList<Entry> list;
    list.Add({1});
    list.Add({2});
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::jthread notifier([&] {
        // Only 1 and 2 are chosen, and 2 holds the notification: 1 has been called.
        list.Notify(CallEvery, [&](const Entry& entry) {
            if (entry.id != 2)
                return;
            held = true;
            WaitFor([&] { return release.load(); });
        });
    });
    ASSERT_TRUE(WaitFor([&] { return held.load(); }));
    list.Add({3});
    list.Remove({1});
    list.Remove({3});
    EXPECT_EQ(list.GetEntries(), std::vector<Entry>{{2}});
    release = true;
}

// A listener that changes what it listens to notifies again on the same thread: a removal on
// another thread waits for the nested call and for the outer one still to come; a removal on
// the nesting thread itself, from inside the nested call, returns at once.
TEST(ListenerListThreads, NestedNotificationsOfOneThreadAreAllWaitedFor)
{
    TbqListenerList<Entry> list;
    list.Add({1});
    list.Add({2});
    list.Add({3});
    std::atomic<int> depth{0};
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::atomic<bool> removed{false};
    std::atomic<int> callsOfTwo{0};
    std::atomic<int> callsOfTwoAfterRemoval{0};
    std::atomic<bool> selfRemovalReturned{false};
    std::function<void(const Entry&)> call = [&](const Entry& entry) {
        if (entry.id == 1 && depth == 0)
        {
            ++depth;
            list.Notify(CallEvery, call);
            --depth;
        }
        if (entry.id == 2)
        {
            ++callsOfTwo;
            if (removed)
                ++callsOfTwoAfterRemoval;
            if (depth == 1 && !held.exchange(true))
                WaitFor([&] { return release.load(); });
        }
        if (entry.id == 3 && depth == 1)
        {
            list.Remove({3});
            selfRemovalReturned = true;
        }
    };
    std::jthread notifier([&] { list.Notify(CallEvery, call); });
    ASSERT_TRUE(WaitFor([&] { return held.load(); }));
    std::jthread remover([&] {
        list.Remove({2});
        removed = true;
    });
    ASSERT_TRUE(WaitFor([&] { return list.GetWaitingRemovals() == 1; }));
    release = true;
    remover.join();
    notifier.join();
    EXPECT_EQ(callsOfTwo, 2) << "the nested call and the outer one";
    EXPECT_EQ(callsOfTwoAfterRemoval, 0);
    EXPECT_TRUE(selfRemovalReturned);
    EXPECT_EQ(list.GetEntries(), std::vector<Entry>{{1}});
}

// A listener that removes another listener, which a second thread is calling, waits for that
// call; so does a removal made from inside a call on a third thread.
TEST(ListenerListThreads, ARemovalFromInsideACallWaitsForTheOtherThreadsCall)
{
    TbqListenerList<Entry> list;
    list.Add({1});
    list.Add({2});
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::atomic<bool> callOfTwoEnded{false};
    std::atomic<bool> endedBeforeRemoval{false};
    std::jthread holder([&] {
        list.Notify([](const std::vector<Entry>&, std::vector<Entry>& calls) { calls = {{2}}; },
                    [&](const Entry&) {
                        held = true;
                        WaitFor([&] { return release.load(); });
                        callOfTwoEnded = true;
                    });
    });
    ASSERT_TRUE(WaitFor([&] { return held.load(); }));
    std::jthread remover([&] {
        list.Notify([](const std::vector<Entry>&, std::vector<Entry>& calls) { calls = {{1}}; },
                    [&](const Entry&) {
                        list.Remove({2});
                        endedBeforeRemoval = callOfTwoEnded.load();
                    });
    });
    ASSERT_TRUE(WaitFor([&] { return list.GetWaitingRemovals() == 1; }));
    release = true;
    remover.join();
    EXPECT_TRUE(endedBeforeRemoval);
}

// Two threads, each inside a call, remove the entry the other one is calling: both would wait
// for ever. The removal that closes the circle is refused with an assertion failure and keeps
// its entry; the failure ends its notification, and the other removal returns.
TEST(ListenerListThreads, RemovalsWaitingForEachOthersCallsAreRefusedWhenTheCircleCloses)
{
    TbqListenerList<Entry> list;
    list.Add({1});
    list.Add({2});
    std::atomic<int> inside{0};
    std::atomic<int> removed{0};
    std::atomic<int> refused{0};
    std::atomic<bool> named{false};
    const auto notify = [&](int own, int other) {
        try
        {
            list.Notify([own](const std::vector<Entry>&, std::vector<Entry>& calls) { calls = {{own}}; },
                        [&, other](const Entry&) {
                            ++inside;
                            WaitFor([&] { return inside.load() == 2; });
                            list.Remove({other});
                            ++removed;
                        });
        }
        catch (const TvkException& failure)
        {
            ++refused;
            named = failure.GetMessage().Find("!ClosesACircle(self, entry)") != wxNOT_FOUND;
        }
    };
    {
        std::jthread first(notify, 1, 2);
        std::jthread second(notify, 2, 1);
    }
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(refused, 1);
    EXPECT_TRUE(named);
    EXPECT_EQ(list.GetEntries().size(), 1u) << "the refused removal keeps its entry";
    EXPECT_EQ(list.GetWaitingRemovals(), 0);
}

TEST(ListenerListThreads, NotifyingAddingAndRemovingAtOnce)
{
    TbqListenerList<Entry> list;
    std::atomic<int> calls{0};
    std::vector<std::jthread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < 2000; ++round)
                list.Notify(CallEvery, [&](const Entry&) { ++calls; });
        });
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&list, t] {
            for (int round = 0; round < 2000; ++round)
            {
                list.Add({t});
                list.Remove({t});
            }
        });
    threads.clear();
    EXPECT_TRUE(list.GetEntries().empty());
    EXPECT_EQ(list.GetWaitingRemovals(), 0);
}
} // namespace
