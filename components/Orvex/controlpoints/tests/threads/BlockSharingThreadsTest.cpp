// Sharing blocks of one image's work with helper threads: every block once, workers apart, failures passed on.
#include "TacpBlockSharing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

// Checks how ShareBlocks hands out numbered blocks to numbered workers. The callbacks only record
// what they see, in atomics and one plain vector, and the expectations are evaluated after the
// call has returned. The second test throws from one block and counts the callbacks still running
// when the exception arrives.
TEST(BlockSharingThreads, EveryBlockRunsOnceOnAWorkerOfItsOwn)
{
    struct Case
    {
        int blocks;
        int threads;
    };
    // Covers no blocks, fewer blocks than threads, a single thread, and a thread count of 0, for
    // which one worker is expected.
    const Case cases[] = {{0, 4}, {1, 8}, {5, 1}, {200, 3}, {7, 16}, {64, 0}};
    for (const Case& c : cases)
    {
        std::vector<std::atomic<int>> calls(static_cast<std::size_t>(c.blocks));
        const int workers = std::max(1, c.threads);
        std::vector<std::atomic<bool>> busy(static_cast<std::size_t>(workers));
        std::atomic<bool> overlapped{false};
        std::atomic<bool> outOfRange{false};
        std::vector<int> firstWorkerBlocks;
        ShareBlocks(c.blocks, c.threads, [&](int block, int worker) {
            if (worker < 0 || worker >= workers)
            {
                outOfRange = true;
                return;
            }
            // The exchange returns the previous value, so true means another call with this worker
            // number has not ended.
            if (busy[worker].exchange(true))
                overlapped = true;
            ++calls[block];
            // The vector has no lock and relies on calls of one worker never overlapping.
            if (worker == 0)
                firstWorkerBlocks.push_back(block);
            busy[worker] = false;
        });
        EXPECT_FALSE(outOfRange) << c.blocks << " blocks, " << c.threads << " threads";
        EXPECT_FALSE(overlapped) << c.blocks << " blocks, " << c.threads << " threads";
        for (int block = 0; block < c.blocks; ++block)
            EXPECT_EQ(calls[block].load(), 1) << "block " << block << " of " << c.blocks << ", " << c.threads << " threads";
        EXPECT_TRUE(std::is_sorted(firstWorkerBlocks.begin(), firstWorkerBlocks.end()));
    }
}

TEST(BlockSharingThreads, FirstFailureIsRethrownOnceEveryCallHasEnded)
{
    for (int threads : {1, 4})
    {
        std::atomic<int> running{0};
        std::atomic<int> runningAtEnd{-1};
        try
        {
            ShareBlocks(1000, threads, [&](int block, int) {
                ++running;
                if (block == 3)
                {
                    // Counted down before the throw, or the count would stay at 1.
                    --running;
                    throw std::runtime_error("block 3");
                }
                --running;
            });
            ADD_FAILURE() << "no failure passed on, " << threads << " threads";
        }
        catch (const std::runtime_error& error)
        {
            // A helper still inside its callback would show here as a count above 0.
            runningAtEnd = running.load();
            EXPECT_STREQ(error.what(), "block 3");
        }
        EXPECT_EQ(runningAtEnd.load(), 0) << threads << " threads";
    }
}
