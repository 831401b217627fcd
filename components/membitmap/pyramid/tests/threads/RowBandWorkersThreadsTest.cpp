// The parked row band workers run every job of a pass exactly once, with no more helpers at a
// time than the pass allows, while passes of several calling threads share them; a pass
// without helpers stays on its calling thread; the first failure of a pass reaches its caller,
// no job of the pass starts after it, and the workers serve the next pass as before.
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
