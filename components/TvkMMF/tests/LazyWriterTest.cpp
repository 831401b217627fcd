// The lazy writer's choice of work and its pacing, with the clock moved by the writes and sleeps recorded.
#include "VMTestSupport.h"

#include "TvkVMLazyWriterThreadPool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace vmtest;

namespace
{
// Drives the lazy writer's job choice and its pacing by hand, on the test's own thread. The
// fixture builds a manager with little memory, fills arrays with dirty rows and stops the
// manager's own writer, so that a locally made pool is the one that writes. GetNextJob is then
// asked what to do at given dirty counts, and DoJob is run against a clock that moves only as the
// test says. The last test instead lets the manager start its real thread and looks for it by
// name.
constexpr std::int64_t kMiB = 1048576;
// Rows of 65,505 bytes have a stride of 65,536 bytes.
constexpr std::int32_t kWideRowBytes = 65505;
// 65505 + 31 is 65536, already a multiple of 16. Whole rows therefore fill a chunk without padding
// for units up to 65536, and dirty counts are exact multiples of this value.
constexpr std::int64_t kWideStride = 65536;

// 512 MiB of memory: a budget of 256 MiB, half of it 128 MiB.
class LazyWriter : public testing::Test
{
protected:
    LazyWriter()
    {
        TvkVMServices services = m_Machine.Services();
        services.totalPhysicalMemory = [] { return std::uint64_t{512} * kMiB; };
        m_Manager = std::make_unique<TvkVirtualMemoryManagerV2>(services);
    }
    // The arrays go first, while their manager still exists; the writer is stopped before the
    // members it works with are destroyed.
    ~LazyWriter() override
    {
        m_Records.clear();
        m_Manager->StopLazyWriter();
    }

    // An array of one chunk per rowsPerChunk rows, every row written.
    TvkVMArray& DirtyArray(std::int32_t chunks, std::int32_t rowsPerChunk)
    {
        m_Records.push_back(std::make_unique<TestRecord>(*m_Manager));
        TvkVMArray& array = m_Records.back()->Array();
        // The target is an exact multiple of the stride, so a chunk gets just the rows asked for:
        // 32 rows make 2097152 bytes.
        array.SetTargetChunkBytes(static_cast<std::int32_t>(rowsPerChunk * kWideStride));
        array.SetSize(chunks * rowsPerChunk, kWideRowBytes);
        TvkVMAccessor accessor;
        accessor.Attach(&array);
        for (std::int32_t row = 0; row < chunks * rowsPerChunk; ++row)
            WriteRow(accessor, row, 1);
        accessor.Release();
        // The manager's own writer started with the first dirty chunk; the test plays it.
        m_Manager->StopLazyWriter();
        return array;
    }

    // The declaration order matters: members are destroyed in reverse, so the manager goes before
    // the machine whose services it was given.
    TestMachine m_Machine;
    std::unique_ptr<TvkVirtualMemoryManagerV2> m_Manager;
    std::vector<std::unique_ptr<TestRecord>> m_Records;
};

struct WorkCase
{
    const char* name;
    std::int64_t otherDirty; // added to the one dirty row of the test's array
    bool hasWork;
    // Job 1 is the paced one, job 0 full speed; the value is not compared when hasWork is false.
    int job;
};

class LazyWriterWork : public LazyWriter, public testing::WithParamInterface<WorkCase>
{
};

// The one real dirty row adds 65536 bytes, which is why the table subtracts kWideStride. A total
// of 104857600 gives no work and one byte more gives job 1. At 134217728, half the budget, the
// choice turns to job 0.
TEST_P(LazyWriterWork, StartsAbove100MiBAndGoesFullSpeedFromHalfTheBudget)
{
    const WorkCase& c = GetParam();
    DirtyArray(1, 1);
    m_Manager->ChangeCounters({.dirty = c.otherDirty});
    TvkVMLazyWriterThreadPool writer(*m_Manager);
    int job = -1;
    bool noMoreJobs = false;
    writer.GetNextJob(job, &noMoreJobs);
    EXPECT_EQ(noMoreJobs, !c.hasWork);
    if (c.hasWork)
    {
        EXPECT_EQ(job, c.job);
    }
    // Takes back the bytes that belong to no array, leaving the counter at what the array really
    // holds.
    m_Manager->ChangeCounters({.dirty = -c.otherDirty});
}

INSTANTIATE_TEST_SUITE_P(
    Dirty, LazyWriterWork,
    testing::Values(WorkCase{"little", 0, false, 0},
                    WorkCase{"exactly_100MiB", 100 * kMiB - kWideStride, false, 0},
                    WorkCase{"just_above_100MiB", 100 * kMiB - kWideStride + 1, true, 1},
                    WorkCase{"just_below_half_budget", 128 * kMiB - kWideStride - 1, true, 1},
                    WorkCase{"half_budget", 128 * kMiB - kWideStride, true, 0},
                    WorkCase{"above_half_budget", 300 * kMiB, true, 0}),
    CaseName<WorkCase>);

TEST_F(LazyWriter, NoDirtyArrayMeansNoWorkWhateverTheCount)
{
    // The count alone would call for full speed, but with no array to take a chunk from there is
    // no job.
    m_Manager->ChangeCounters({.dirty = 300 * kMiB});
    TvkVMLazyWriterThreadPool writer(*m_Manager);
    int job = -1;
    bool noMoreJobs = false;
    writer.GetNextJob(job, &noMoreJobs);
    EXPECT_TRUE(noMoreJobs);
    m_Manager->ChangeCounters({.dirty = -300 * kMiB});
}

struct PaceCase
{
    const char* name;
    int job;
    std::int32_t chunks;
    std::int32_t rowsPerChunk;
    std::int64_t millisecondsPerWrite;
    std::int64_t written;
    // Expected rests in milliseconds, in order; an empty list means no sleep at all.
    std::vector<int> sleeps;
};

class LazyWriterPace : public LazyWriter, public testing::WithParamInterface<PaceCase>
{
};

// The rest is the bytes' time at that rate less the time the writes took, at most 500 ms. 2 MiB is
// due 500 ms, so 100 ms of writing leaves 400. With chunks of 131072 bytes, two are needed to pass
// 200000 bytes; their 62.5 ms less 2 * 10 ms leaves 42, and the third chunk stays dirty.
TEST_P(LazyWriterPace, RestsForTheTimeTheBytesTakeAt4MiBPerSecond)
{
    const PaceCase& c = GetParam();
    if (c.chunks > 0)
        DirtyArray(c.chunks, c.rowsPerChunk);
    // Set after the rows are written, so only writes made by the job below move the clock through
    // it.
    m_Machine.spy->onWrite = [&](const SpyFileLayer::Call&) { m_Machine.clock.Advance(c.millisecondsPerWrite); };
    const std::int64_t dirtyBefore = m_Manager->GetStatistics().dirty;
    TvkVMLazyWriterThreadPool writer(*m_Manager);
    writer.DoJob(c.job, nullptr);
    EXPECT_EQ(dirtyBefore - m_Manager->GetStatistics().dirty, c.written);
    EXPECT_EQ(m_Machine.sleepLog.Get(), c.sleeps);
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, LazyWriterPace,
    testing::Values(PaceCase{"2MiB_in_100ms_rests_400ms", 1, 1, 32, 100, 2 * kMiB, {400}},
                    PaceCase{"4MiB_in_200ms_rests_500ms_not_800", 1, 1, 64, 200, 4 * kMiB, {500}},
                    PaceCase{"small_chunks_write_at_least_200000_bytes", 1, 3, 2, 10, 4 * kWideStride, {42}},
                    PaceCase{"slow_writes_need_no_rest", 1, 1, 32, 600, 2 * kMiB, {}},
                    PaceCase{"full_speed_never_rests", 0, 1, 64, 0, 4 * kMiB, {}},
                    PaceCase{"nothing_to_write", 1, 0, 0, 0, 0, {}}),
    CaseName<PaceCase>);

TEST_F(LazyWriter, FailedWriteCostsOneRestAndNoError)
{
    TvkVMArray& array = DirtyArray(1, 4);
    m_Machine.spy->failingWrites = 1;
    TvkVMLazyWriterThreadPool writer(*m_Manager);
    writer.DoJob(1, nullptr);
    // This is not the paced rest, which for 262144 bytes would be at most 62 ms. Only one write is
    // set to fail and the chunk is still dirty afterwards, so the job does not retry it itself.
    EXPECT_EQ(m_Machine.sleepLog.Get(), std::vector<int>{200});
    EXPECT_TRUE(array.GetChunkState(0).dirty);
    EXPECT_EQ(m_Manager->GetStatistics().dirty, 4 * kWideStride);
}

// The kernel keeps 15 bytes of a thread's name: "LazyWriter (#0)" fits exactly.
TEST_F(LazyWriter, StartsWithTheFirstDirtyChunkAsANamedThreadAndStopsOnce)
{
    EXPECT_FALSE(m_Manager->HasLazyWriter());
    // Stopping with no writer running must be accepted, as it is again after the real stop at the
    // end.
    m_Manager->StopLazyWriter();
    m_Records.push_back(std::make_unique<TestRecord>(*m_Manager));
    TvkVMArray& array = m_Records.back()->Array();
    array.SetSize(10, 100);
    TvkVMAccessor accessor;
    accessor.Attach(&array);
    EXPECT_TRUE(RowHolds(accessor, 0, -1));
    accessor.UnmapAll();
    EXPECT_FALSE(m_Manager->HasLazyWriter()) << "clean chunks need no writer";
    WriteRow(accessor, 0, 1);
    accessor.Release();
    EXPECT_TRUE(m_Manager->HasLazyWriter());

    int named = 0;
    // Linux lists a process's threads here, one directory each, with the thread's name in comm.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        named += name == "LazyWriter (#0)";
    }
    EXPECT_EQ(named, 1);
    m_Manager->StopLazyWriter();
    EXPECT_FALSE(m_Manager->HasLazyWriter());
    m_Manager->StopLazyWriter();
}
}
