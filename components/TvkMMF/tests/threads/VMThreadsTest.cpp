// The virtual-memory system under concurrent use: shared descriptors, shared arrays, paging and background write-back.
#include "VMTestSupport.h"

#include "SanitizerBuild.h"
#include "TbqAlignedMemory.h"
#include "TvkVMTempFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <latch>
#include <random>
#include <string>
#include <thread>

using namespace vmtest;

namespace
{
constexpr std::int64_t kHundredMiB = 104857600;

// Runs work(t) for t = 0 .. count - 1, each on a thread of its own, and waits for them all.
void RunOnThreads(int count, const std::function<void(int)>& work)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < count; ++t)
        threads.emplace_back(work, t);
    for (std::thread& thread : threads)
        thread.join();
}

// Each thread's write stays inside the file layer until the other's has arrived there too.
TEST(SwapFileThreads, TwoWritersShareTheOneDescriptorAtOnce)
{
    TemporaryFolder folder;
    auto spy = std::make_shared<SpyFileLayer>();
    std::latch bothInside(2);
    spy->onWrite = [&](const SpyFileLayer::Call&) { bothInside.arrive_and_wait(); };
    TvkVMTempFile file(spy, false);
    file.Create(MakeSwapFileName(SwapFolder(folder)), 4 * 4096);

    auto writeChunk = [&](int chunk) {
        auto* buffer = static_cast<std::uint8_t*>(AlignedMalloc(4096, 4096));
        std::memset(buffer, 0x40 + chunk, 4096);
        file.Write(chunk * 4096, 4096, buffer);
        AlignedFree(buffer);
    };
    std::thread first(writeChunk, 1);
    std::thread second(writeChunk, 3);
    first.join();
    second.join();

    EXPECT_EQ(spy->WriteDescriptors(), std::set<int>{file.GetDescriptor()});
    std::vector<std::uint8_t> back(4096);
    for (int chunk : {1, 3})
    {
        file.Read(chunk * 4096, 4096, back.data());
        EXPECT_EQ(std::count(back.begin(), back.end(), 0x40 + chunk), 4096) << chunk;
    }
}

// Eight threads write and check their own rows of four shared arrays, each through its own
// accessors, with a budget of 1 MiB for 4 MB of rows. The lazy writer sees 100 MiB of
// dirty rows elsewhere, so it writes back at full speed all the time.
TEST(VirtualMemoryThreads, SharedArraysKeepEveryRowUnderPagingAndWriteBack)
{
    constexpr int kThreads = 8;
    constexpr int kArrays = 4;
    constexpr std::int32_t kRows = 256;
    constexpr std::int32_t kRowBytes = 4000;
    constexpr int kSteps = 1200;

    TestMachine machine;
    TvkVMServices services = machine.Services();
    services.totalPhysicalMemory = [] { return std::uint64_t{2} * 1024 * 1024; };
    TvkVirtualMemoryManagerV2 manager(services);
    {
        std::vector<std::unique_ptr<TestRecord>> records;
        for (int a = 0; a < kArrays; ++a)
        {
            records.push_back(std::make_unique<TestRecord>(manager));
            (*records.back())->SetTargetChunkBytes(32768);
            (*records.back())->SetSize(kRows, kRowBytes);
        }
        manager.ChangeCounters({.dirty = kHundredMiB});

        // generation[a][row]: last pattern written, -1 = never; each row belongs to one thread.
        std::vector<std::vector<int>> generation(kArrays, std::vector<int>(kRows, -1));
        std::atomic<int> failures{0};
        std::latch start(kThreads);
        auto work = [&](int t) {
            std::vector<TvkVMAccessor> accessors(kArrays);
            for (int a = 0; a < kArrays; ++a)
                accessors[a].Attach(&(*records[a]).Array());
            std::mt19937 random(1000 + t);
            start.arrive_and_wait();
            for (int step = 0; step < kSteps; ++step)
            {
                const int a = static_cast<int>(random() % kArrays);
                const std::int32_t row = static_cast<std::int32_t>(random() % (kRows / kThreads)) * kThreads + t;
                TvkVMAccessor& accessor = accessors[a];
                accessor.KeepRowsMapped(row, -1);
                if (step % 4 == 3)
                {
                    if (!RowHolds(accessor, row, generation[a][row]))
                        ++failures;
                }
                else
                    WriteRow(accessor, row, generation[a][row] = (generation[a][row] + 1) % 200);
            }
            for (TvkVMAccessor& accessor : accessors)
                accessor.Release();
        };
        RunOnThreads(kThreads, work);
        EXPECT_EQ(failures.load(), 0);

        for (int a = 0; a < kArrays; ++a)
        {
            TvkVMAccessor checker;
            checker.Attach(&(*records[a]).Array());
            for (std::int32_t row = 0; row < kRows; ++row)
            {
                checker.KeepRowsMapped(row, -1);
                EXPECT_TRUE(RowHolds(checker, row, generation[a][row])) << a << " " << row;
            }
            checker.Release();
        }
        EXPECT_GT(manager.GetStatistics().onDisk, 0);
        manager.StopLazyWriter();
        manager.ChangeCounters({.dirty = -kHundredMiB});
    }
    EXPECT_TRUE(StatisticsAreZero(manager));
}

// With a budget of 0 every chunk load evicts some other thread's clean chunk, while that
// thread resizes its array between two chunk sizes: each eviction must count the size of the
// buffer it freed, not the size the array has since been given.
TEST(VirtualMemoryThreads, EvictionsCountTheBufferTheyFreeWhileOwnersResize)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 300;

    TestMachine machine;
    TvkVMServices services = machine.Services();
    services.totalPhysicalMemory = [] { return std::uint64_t{0}; };
    TvkVirtualMemoryManagerV2 manager(services);
    std::latch start(kThreads);
    auto work = [&](int t) {
        TestRecord record(manager);
        record->SetTargetChunkBytes(512);
        TvkVMAccessor accessor;
        accessor.Attach(&record.Array());
        start.arrive_and_wait();
        for (int round = 0; round < kRounds; ++round)
        {
            // Strides of 316 and 616 bytes: one row a chunk, of 512 or 1024 bytes.
            record->SetSize(8 + t, round % 2 == 0 ? 300 : 600);
            accessor.MapAll();
            accessor.UnmapAll();
        }
        accessor.Release();
    };
    RunOnThreads(kThreads, work);
    EXPECT_TRUE(StatisticsAreZero(manager)) << "mapped " << manager.GetStatistics().mapped;
}

// Writers lock and unlock dirty chunks, and each such change may start the lazy writer,
// while another thread stops it again and again: a start must never wake a pool that the
// stop has already deleted.
TEST(VirtualMemoryThreads, StartingTheLazyWriterWhileItIsStoppedIsSafe)
{
    constexpr int kWriters = 4;
    constexpr int kRounds = 400;

    TestMachine machine;
    TvkVirtualMemoryManagerV2 manager(machine.Services());
    std::atomic<int> running{kWriters};
    auto work = [&] {
        TestRecord record(manager);
        record->SetTargetChunkBytes(4096);
        // Strides of 316 bytes: rows 0, 12, 24 and 36 start the four chunks.
        record->SetSize(48, 300);
        TvkVMAccessor accessor;
        accessor.Attach(&record.Array());
        for (int round = 0; round < kRounds; ++round)
        {
            for (std::int32_t row : {0, 12, 24, 36})
                WriteRow(accessor, row, round % 200);
            accessor.UnmapAll();
        }
        accessor.Release();
        --running;
    };
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back(work);
    while (running > 0)
        manager.StopLazyWriter();
    for (std::thread& writer : writers)
        writer.join();
    manager.StopLazyWriter();
    EXPECT_TRUE(StatisticsAreZero(manager));
}

// Handles leave their arrays with dirty chunks still mapped, so the leave unlocks them under
// the array's lock and starts the lazy writer from there, while the writer flushes those arrays,
// every load evicts another thread's chunk and the main thread stops the writer again and
// again: no two of these may take the array, manager and pool locks in opposite orders.
TEST(VirtualMemoryThreads, LeavingWithDirtyChunksWhileTheWriterFlushesAndStops)
{
    constexpr int kWriters = 4;
    constexpr int kRounds = 150;

    TestMachine machine;
    TvkVMServices services = machine.Services();
    services.totalPhysicalMemory = [] { return std::uint64_t{0}; };
    TvkVirtualMemoryManagerV2 manager(services);
    // Keeps the writer at full speed, as if dirty rows lay elsewhere.
    manager.ChangeCounters({.dirty = kHundredMiB});
    std::atomic<int> running{kWriters};
    auto work = [&](int w) {
        TestRecord record(manager);
        record->SetTargetChunkBytes(512);
        record->SetSize(16, 300 + 8 * w);
        for (int round = 0; round < kRounds; ++round)
        {
            TvkVMAccessor accessor;
            accessor.Attach(&record.Array());
            for (std::int32_t row = round % 3; row < 16; row += 3)
                WriteRow(accessor, row, round % 200);
            accessor.Release();
        }
        --running;
    };
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back(work, w);
    while (running > 0)
        manager.StopLazyWriter();
    for (std::thread& writer : writers)
        writer.join();
    manager.StopLazyWriter();
    manager.ChangeCounters({.dirty = -kHundredMiB});
    EXPECT_TRUE(StatisticsAreZero(manager));
}
}

namespace
{
// The process's anonymous resident memory in bytes, from /proc/self/status; -1 when unknown.
std::int64_t AnonymousResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("RssAnon:", 0) == 0)
            return std::stoll(line.substr(8)) * 1024;
    return -1;
}

// A large block freed, as a program frees its decoders' and warpers' buffers: the heap then
// serves blocks of up to that size from its arenas.
void FreeALargeBlock(std::size_t bytes)
{
    void* volatile block = std::malloc(bytes);
    std::memset(block, 1, bytes);
    std::free(block);
}
}

// Four threads page 64 MiB of rows through a budget of 16 MiB, each keeping a small block
// after every row it writes, as a program keeps small blocks alive between large ones. Once
// the arrays are gone and the kept buffers freed, the budget counts nothing: the process must
// hold no more than the small blocks. Chunk buffers from the heap stay with the process here
// (freed on other threads, between blocks that live on), beyond any budget.
TEST(VirtualMemoryThreads, ChunkBuffersLeaveTheProcessOnceTheBudgetNoLongerCountsThem)
{
    constexpr int kThreads = 4;
    constexpr std::int32_t kRows = 256;
    constexpr std::int32_t kRowBytes = 65536;
    constexpr std::int64_t kMiB = 1024 * 1024;

    TestMachine machine;
    TvkVMServices services = machine.Services();
    services.totalPhysicalMemory = [] { return std::uint64_t{32} * 1024 * 1024; };
    TvkVirtualMemoryManagerV2 manager(services);
    ASSERT_EQ(manager.GetBudget(), 16 * kMiB);
    std::vector<std::vector<std::unique_ptr<std::string>>> smallBlocks(kThreads);
    FreeALargeBlock(8 * kMiB);
    const std::int64_t before = AnonymousResidentBytes();
    ASSERT_GT(before, 0);
    {
        std::vector<std::unique_ptr<TestRecord>> records;
        for (int t = 0; t < kThreads; ++t)
        {
            records.push_back(std::make_unique<TestRecord>(manager));
            (*records.back())->SetTargetChunkBytes(static_cast<std::int32_t>(kMiB));
            (*records.back())->SetSize(kRows, kRowBytes);
        }
        RunOnThreads(kThreads, [&](int t) {
            TvkVMAccessor accessor;
            accessor.Attach(&(*records[t]).Array());
            for (std::int32_t row = 0; row < kRows; ++row)
            {
                accessor.KeepRowsMapped(row, -1);
                WriteRow(accessor, row, 0);
                smallBlocks[t].push_back(std::make_unique<std::string>(100, 'x'));
            }
            accessor.Release();
        });
        EXPECT_GT(manager.GetStatistics().onDisk, 0);
        manager.StopLazyWriter();
    }
    manager.SetMemoryFraction(0);
    EXPECT_EQ(manager.GetKeptBufferBytes(), 0);
    EXPECT_TRUE(StatisticsAreZero(manager));
    // The sanitizers' own allocators and shadow memory decide what stays resident there.
    if (!kUnderSanitizer)
    {
        EXPECT_LT(AnonymousResidentBytes() - before, 4 * kMiB);
    }
}
