// Chunk buffers kept for reuse while arrays of two chunk sizes come and go on many threads.
#include "VMTestSupport.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>

using namespace vmtest;

namespace
{
// Each thread makes arrays, checks that their rows start as zeros, writes them, reads them
// back after other threads' loads have paged them out, and drops the array: with a budget of
// 1 MiB for 1.5 MB of rows, loads take buffers that other arrays let go of, evict chunks
// that then go to the kept list, and read swap files into reused buffers.
TEST(KeptBuffersThreads, ArraysComingAndGoingNeverShowEachOthersRows)
{
    constexpr int kThreads = 6;
    constexpr int kRounds = 25;
    constexpr std::int32_t kRows = 64;

    TestMachine machine;
    TvkVMServices services = machine.Services();
    services.totalPhysicalMemory = [] { return std::uint64_t{2} * 1024 * 1024; };
    TvkVirtualMemoryManagerV2 manager(services);
    std::atomic<int> foreignRows{0};
    std::atomic<int> lostRows{0};
    std::latch start(kThreads);
    auto work = [&](int t) {
        start.arrive_and_wait();
        for (int round = 0; round < kRounds; ++round)
        {
            TestRecord record(manager);
            record->SetTargetChunkBytes(32768);
            // Strides of 4016 and 3024 bytes: chunks of 32256 and 30720 bytes.
            record->SetSize(kRows, (t + round) % 2 == 0 ? 4000 : 3000);
            const int generation = (t * kRounds + round) % 200;
            TvkVMAccessor accessor;
            accessor.Attach(&record.Array());
            for (std::int32_t row = 0; row < kRows; ++row)
            {
                if (!RowHolds(accessor, row, -1))
                    ++foreignRows;
                WriteRow(accessor, row, generation);
                accessor.UnmapAll();
            }
            for (std::int32_t row = 0; row < kRows; ++row)
            {
                if (!RowHolds(accessor, row, generation))
                    ++lostRows;
                accessor.UnmapAll();
            }
            accessor.Release();
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(work, t);
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(foreignRows.load(), 0);
    EXPECT_EQ(lostRows.load(), 0);
    EXPECT_TRUE(StatisticsAreZero(manager));
    EXPECT_GT(manager.GetKeptBufferBytes(), 0);
    EXPECT_LE(manager.GetKeptBufferBytes(), manager.GetBudget());
}
}
