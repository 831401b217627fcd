// The parked row band workers run every job of a pass exactly once, with no more helpers at a
// time than the pass allows, while passes of several calling threads share them; a pass
// without helpers stays on its calling thread; the first failure of a pass reaches its caller,
// no job of the pass starts after it, and the workers serve the next pass as before; slots of
// a pass are held by one running job at a time.
#include "TvkRowBandWorkers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{
struct PassCase
{
    const char* what; // the case's test name
    int callers; // threads running a pass each at once
    int count;
    int helpers;
};

const PassCase kCases[] = {
    {"NoJobs", 1, 0, 3},
    {"OneJob", 1, 1, 7},
    {"CallerAlone", 1, 40, 0},
    {"OneHelper", 1, 40, 1},
    {"MoreHelpersThanJobs", 1, 3, 7},
    {"FourCallersSharingSevenHelpers", 4, 60, 7},
    {"EightCallersOfOneHelperEach", 8, 25, 1},
};

class RowBandWorkersPasses : public testing::TestWithParam<PassCase>
{
};

TEST_P(RowBandWorkersPasses, EveryJobRunsOnceWithinTheHelperLimit)
{
    const PassCase& c = GetParam();
    TvkRowBandWorkers workers;
    const auto pass = [&](std::vector<int>& runs, int& mostAtOnce, std::set<std::thread::id>& threads) {
        std::mutex lock;
        int running = 0;
        workers.Run(c.count, c.helpers, [&](int job) {
            {
                std::scoped_lock held(lock);
                ++runs[static_cast<std::size_t>(job)];
                mostAtOnce = std::max(mostAtOnce, ++running);
                threads.insert(std::this_thread::get_id());
            }
            // Long enough for the helpers to join in.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            std::scoped_lock held(lock);
            --running;
        });
    };
    const auto callers = static_cast<std::size_t>(c.callers);
    std::vector<std::vector<int>> runs(callers, std::vector<int>(static_cast<std::size_t>(c.count), 0));
    std::vector<int> mostAtOnce(callers, 0);
    std::vector<std::set<std::thread::id>> threads(callers);
    std::vector<std::thread::id> callerIds(callers);
    std::vector<std::thread> callerThreads;
    for (std::size_t i = 0; i < callers; ++i)
        callerThreads.emplace_back([&, i] {
            callerIds[i] = std::this_thread::get_id();
            pass(runs[i], mostAtOnce[i], threads[i]);
        });
    for (std::thread& thread : callerThreads)
        thread.join();
    for (std::size_t i = 0; i < callers; ++i)
    {
        EXPECT_EQ(std::count(runs[i].begin(), runs[i].end(), 1), c.count) << c.what << ", caller " << i;
        EXPECT_LE(mostAtOnce[i], c.helpers + 1) << c.what << ", caller " << i;
        if (c.helpers == 0 && c.count > 0)
        {
            EXPECT_EQ(threads[i], std::set<std::thread::id>{callerIds[i]}) << c.what;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Passes, RowBandWorkersPasses, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PassCase>& info) { return std::string(info.param.what); });

// On the calling thread alone the jobs run in order, so none after the failing one starts; with
// helpers the jobs handed out before the failure may still end, and the pass still rethrows.
TEST(RowBandWorkersFailures, TheFirstFailureReachesTheCallerAndTheWorkersGoOn)
{
    TvkRowBandWorkers workers;
    for (const int helpers : {0, 3})
    {
        std::atomic<int> ran{0};
        EXPECT_THROW(workers.Run(200, helpers,
                                 [&](int job) {
                                     ++ran;
                                     if (job == 5)
                                         throw std::runtime_error("job failed");
                                     // Slow enough that the failure is seen long before the last job.
                                     std::this_thread::sleep_for(std::chrono::microseconds(50));
                                 }),
                     std::runtime_error)
            << helpers << " helpers";
        if (helpers == 0)
        {
            EXPECT_EQ(ran.load(), 6);
        }
        EXPECT_LT(ran.load(), 200) << helpers << " helpers";
        std::atomic<int> next{0};
        workers.Run(50, helpers, [&](int) { ++next; });
        EXPECT_EQ(next.load(), 50) << helpers << " helpers";
    }
}
}

// Slots serve what one thread may use at a time: no two running jobs of a pass hold one, every
// slot lies within the helpers and the caller, slot 0 is the calling thread's alone, and after
// a failing job, whose slot stays taken, the jobs still running never run short of slots.
TEST(RowBandWorkersSlots, NoTwoRunningJobsHoldOneSlot)
{
    TvkRowBandWorkers workers;
    for (const int failing : {-1, 5})
        for (const int helpers : {0, 1, 3, 7})
        {
            std::mutex lock;
            std::vector<int> holders(static_cast<std::size_t>(helpers) + 1, 0);
            int clashes = 0;
            int outside = 0;
            std::atomic<int> ran{0};
            std::atomic<int> callerSlotsElsewhere{0};
            const std::thread::id caller = std::this_thread::get_id();
            const auto pass = [&] {
                workers.RunInSlots(120, helpers, [&](int job, int slot) {
                    callerSlotsElsewhere += (slot == 0) != (std::this_thread::get_id() == caller);
                    if (slot < 0 || slot > helpers)
                    {
                        const std::scoped_lock held(lock);
                        ++outside;
                        return;
                    }
                    {
                        const std::scoped_lock held(lock);
                        clashes += holders[static_cast<std::size_t>(slot)]++ > 0;
                    }
                    if (job == failing)
                        throw std::runtime_error("job failed");
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
                    const std::scoped_lock held(lock);
                    --holders[static_cast<std::size_t>(slot)];
                    ++ran;
                });
            };
            if (failing < 0)
            {
                pass();
                EXPECT_EQ(ran.load(), 120) << helpers << " helpers";
            }
            else
            {
                EXPECT_THROW(pass(), std::runtime_error) << helpers << " helpers";
            }
            EXPECT_EQ(clashes, 0) << helpers << " helpers, failing job " << failing;
            EXPECT_EQ(outside, 0) << helpers << " helpers, failing job " << failing;
            EXPECT_EQ(callerSlotsElsewhere.load(), 0) << helpers << " helpers, failing job " << failing;
        }
}

// Passes in slots whose jobs run passes in slots of their own, from several callers, some inner
// jobs failing: every pass keeps its own slots, none held by two of its running jobs at once.
TEST(RowBandWorkersSlots, NestedPassesKeepSlotsOfTheirOwn)
{
    TvkRowBandWorkers workers;
    constexpr int kCallers = 4;
    std::atomic<int> clashes{0};
    std::atomic<int> outside{0};
    // Holders per slot of one pass, checked when a job takes its slot.
    const auto takeSlot = [&](std::vector<std::atomic<int>>& holders, int slot) {
        if (slot < 0 || slot >= static_cast<int>(holders.size()))
        {
            ++outside;
            return false;
        }
        clashes += holders[static_cast<std::size_t>(slot)]++ > 0;
        return true;
    };
    std::vector<std::thread> callers;
    for (int i = 0; i < kCallers; ++i)
        callers.emplace_back([&, i] {
            for (int round = 0; round < 5; ++round)
            {
                std::vector<std::atomic<int>> outerHolders(8);
                try
                {
                    workers.RunInSlots(12, 7, [&](int outer, int outerSlot) {
                        if (!takeSlot(outerHolders, outerSlot))
                            return;
                        std::vector<std::atomic<int>> innerHolders(4);
                        workers.RunInSlots(10, 3, [&](int inner, int innerSlot) {
                            if (!takeSlot(innerHolders, innerSlot))
                                return;
                            if (i == 0 && outer == 3 && inner == 4)
                                throw std::runtime_error("inner job failed");
                            std::this_thread::sleep_for(std::chrono::microseconds(20));
                            --innerHolders[static_cast<std::size_t>(innerSlot)];
                        });
                        --outerHolders[static_cast<std::size_t>(outerSlot)];
                    });
                }
                catch (const std::runtime_error&)
                {
                }
            }
        });
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(clashes.load(), 0);
    EXPECT_EQ(outside.load(), 0);
}

// Jobs that run passes of their own on the same workers, from several callers at once, one of
// whose inner passes fails: a worker waiting for its inner pass never waits for itself or for a
// worker that waits for it, every job of the other passes runs once, and the failing caller
// alone sees the failure.
TEST(RowBandWorkersNesting, InnerPassesOfSeveralCallersEndAndKeepTheirFailures)
{
    TvkRowBandWorkers workers;
    constexpr int kCallers = 4;
    constexpr int kOuter = 12;
    constexpr int kInner = 10;
    std::vector<std::vector<std::atomic<int>>> runs(kCallers);
    for (auto& caller : runs)
        caller = std::vector<std::atomic<int>>(kOuter * kInner);
    std::vector<int> failures(kCallers, 0);
    std::vector<std::thread> callers;
    for (int i = 0; i < kCallers; ++i)
        callers.emplace_back([&, i] {
            try
            {
                workers.Run(kOuter, 7, [&](int outer) {
                    workers.Run(kInner, 3, [&](int inner) {
                        if (i == 0 && outer == 4 && inner == 6)
                            throw std::runtime_error("inner job failed");
                        ++runs[static_cast<std::size_t>(i)][static_cast<std::size_t>(outer * kInner + inner)];
                    });
                });
            }
            catch (const std::runtime_error&)
            {
                ++failures[static_cast<std::size_t>(i)];
            }
        });
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(failures, (std::vector<int>{1, 0, 0, 0}));
    for (std::size_t i = 0; i < runs.size(); ++i)
        for (std::size_t job = 0; job < runs[i].size(); ++job)
        {
            EXPECT_LE(runs[i][job].load(), 1) << "caller " << i << ", job " << job;
            if (i > 0)
            {
                EXPECT_EQ(runs[i][job].load(), 1) << "caller " << i << ", job " << job;
            }
        }
}

// exit() on one thread while another goes on running passes on the process's workers (a
// stitch thread still blending when the application quits): the process ends with exit's code,
// the workers neither joined from under a pass nor used after they are gone.
TEST(RowBandWorkersLifetime, ExitWhileAnotherThreadRunsPassesEndsCleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atomic<int> passes{0};
            std::thread([&] {
                for (;;)
                {
                    TvkRowBandWorkers::Shared().Run(16, 3, [](int) {
                        volatile double sum = 0;
                        for (int k = 0; k < 20000; ++k)
                            sum = sum + k;
                    });
                    ++passes;
                }
            }).detach();
            while (passes.load() < 3)
                std::this_thread::yield();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}
